// TEventoNFe: the component's event batch (cancellation and other events of notes) as data.
//
// This holds the fields the component fills before an event send (EnviarEvento, Cancelamento);
// the request message itself (envEvento, its signature and the authority's answers per event)
// belongs to the event send, which writes it from this batch.
#pragma once

#include "nfce/model/enums/conversao.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <vector>

namespace corvane::nfce {

class TDetEvento
{
public:
    QString versao;
    QString descEvento;
    QString xCorrecao;
    QString xCondUso;
    QString nProt;
    QString xJust;
};

class TInfEvento
{
public:
    QString id;                          // computed when the request is written
    TTipoAmbiente tpAmb = taProducao;
    QString CNPJ;                        // author's CNPJ (or CPF)
    int cOrgao = 0;                      // 0: the key's first two digits
    QString chNFe;
    QDateTime dhEvento;
    TTpEvento tpEvento = teNaoMapeado;
    int nSeqEvento = 0;
    QString versaoEvento;
    TDetEvento detEvento;
};

class TInfEventoCollectionItem
{
public:
    TInfEvento InfEvento;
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
};

} // namespace corvane::nfce
