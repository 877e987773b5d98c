// TEventoNFe: the component's event batch (cancellation and other events of notes) as data.
//
// This holds the fields the component fills before an event send (EnviarEvento, Cancelamento);
// GerarXML writes the request envEvento from it (one evento per event, unsigned: the event send
// signs each one), and the event send writes each event's answer back into RetInfEvento.
#pragma once

#include "nfce/emission/webservices/msgconssitnfe.h"
#include "nfce/model/core/decimal4.h"
#include "nfce/model/enums/conversao.h"
#include "nfce/model/gerador.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <vector>

namespace corvane::nfce {

// The fixed conditions of use of a correction letter, written when none is given.
extern const QString kCondicaoUsoCCe;

class TitemPedido
{
public:
    int numItem = 0;
    Decimal4 qtdeItem;
};

// The recipient of an EPEC (contingency prior-registration event).
class TDestEvento
{
public:
    QString UF;
    QString CNPJCPF;
    QString idEstrangeiro;
    QString IE;
    Decimal4 vNF;
    Decimal4 vICMS;
    Decimal4 vST;
};

class TDetEvento
{
public:
    QString versao;
    QString descEvento;
    QString xCorrecao;
    QString xCondUso;             // see SetxCondUso
    QString nProt;
    QString xJust;
    int cOrgaoAutor = 0;
    QString verAplic;
    QString IE;
    QString idPedidoCancelado;
    QString chNFeRef;
    std::vector<TitemPedido> itemPedido;
    // EPEC: the author's kind, the note's issue time and kind, its recipient and amounts.
    TTipoAutor tpAutor = taEmpresaEmitente;
    QDateTime dhEmi;
    TTipoNFe tpNF = tnSaida;
    TDestEvento dest;
    Decimal4 vNF;
    Decimal4 vICMS;

    // A blank text stores the correction letter's fixed conditions of use.
    void SetxCondUso(const QString &v) { xCondUso = v.trimmed().isEmpty() ? kCondicaoUsoCCe : v; }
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

    // The stored authority code, or the key's first two digits when it is 0.
    int GetcOrgao() const;
    // The six-digit code of the type; blank for a type without one.
    QString TipoEvento() const;
    QString DescEvento() const { return DescEventoDe(tpEvento); }

    static QString DescEventoDe(TTpEvento tipo);
    // The long description of a six-digit type code ("Não Definido" for an unknown one).
    static QString DescricaoTipoEvento(const QString &TipoEvento);
};

class TInfEventoCollectionItem
{
public:
    TInfEvento InfEvento;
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

private:
    TGerador FGerador;
};

} // namespace corvane::nfce
