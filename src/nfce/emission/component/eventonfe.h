// TEventoNFe: the component's event batch (cancellation and other events of notes) as data.
//
// This holds the fields the component fills before an event send (EnviarEvento, Cancelamento);
// GerarXML writes the request envEvento from it (one evento per event, unsigned: the event send
// signs each one), and the event send writes each event's answer back into RetInfEvento.
#pragma once

#include "nfce/emission/component/infevento.h"
#include "nfce/emission/webservices/msgconssitnfe.h"
#include "core/decimal4.h"
#include "nfce/model/enums/conversao.h"
#include "nfce/model/gerador.h"
#include "nfce/model/signature.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <vector>

namespace corvane::nfce {

using core::Decimal4;

class TInfEventoCollectionItem
{
public:
    TInfEvento InfEvento;
    // The event's signature values: set (a reference URI) when the event was read signed, and
    // then written back after its infEvento.
    TSignature signature;
    // The authority's answer to this event; XML holds the registered-event document
    // (procEventoNFe) once registered, NomeArquivo where it was saved.
    TRetInfEvento RetInfEvento;
};

// Owns its items; a pointer from Add/New/Items stays valid until the item is removed or the list
// cleared.
class TInfEventoCollection
{
public:
    TInfEventoCollectionItem *Add() { return New(); }
    TInfEventoCollectionItem *New()
    {
        m_items.push_back(std::make_unique<TInfEventoCollectionItem>());
        return m_items.back().get();
    }
    int Count() const { return int(m_items.size()); }
    // nullptr outside the list.
    TInfEventoCollectionItem *Items(int index) const
    {
        return (index < 0 || index >= Count()) ? nullptr : m_items[size_t(index)].get();
    }
    TInfEventoCollectionItem *GetItem(int index) const { return Items(index); }
    void Clear() { m_items.clear(); }

private:
    std::vector<std::unique_ptr<TInfEventoCollectionItem>> m_items;
};

class TEventoNFe
{
public:
    int idLote = 0;
    TInfEventoCollection Evento;
    QString Versao;

    TGerador &Gerador() { return FGerador; }
    // Writes envEvento (every event's id is computed and stored); true when no alert was raised.
    bool GerarXML();

    // The file name of a batch of events of type `tpEvento`: "<idLote>-cce.xml",
    // "<idLote>-can-eve.xml" (cancellations), "<idLote>-man-des.xml" (recipient's
    // acknowledgements), "<chNFe>-ped-epec.xml", "<chNFe>-ped-prorr.xml", "<chNFe>-can-prorr.xml"
    // (of the first event). Any other type throws EFiscalDFeException.
    QString ObterNomeArquivo(TTpEvento tpEvento) const;
    // Appends the event of an evento, procEventoNFe or answer text to the batch, with its
    // signature values and, for an answer, the first answered item. False when the text holds
    // neither an event nor an answer (nothing is appended then).
    bool LerXMLFromString(const QString &AXML);
    // The same from a file (a missing or unreadable one throws EFiscalDFeException).
    bool LerXML(const QString &CaminhoArquivo);

private:
    TGerador FGerador;
};

} // namespace corvane::nfce
