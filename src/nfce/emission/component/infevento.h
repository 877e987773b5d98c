// An event about a note as data: TInfEvento (the event and its detail TDetEvento) and its
// companions. The event batch (eventonfe.h) writes them into envEvento; the event-answer reader
// (msgconssitnfe.h) fills one from an evento or procEventoNFe text.
#pragma once

#include "core/decimal4.h"
#include "nfce/model/enums/conversao.h"

#include <QDateTime>
#include <QString>

#include <vector>

namespace corvane::nfce {

using core::Decimal4;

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
    Decimal4 vST;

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

} // namespace corvane::nfce
