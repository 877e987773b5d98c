// The messages of the authorisation road, layout 4.00: the asynchronous answer retEnviNFe
// (TretEnvNFe), the receipt query consReciNFe (TConsReciDFe) and its answer retConsReciNFe with
// one protNFe per note (TRetConsReciDFe). The batch request enviNFe itself is composed as text by
// the authorisation service; a synchronous answer is read as a query answer (msgconssitnfe.h).
#pragma once

#include "nfce/emission/webservices/respostaautoridade.h"
#include "nfce/model/enums/conversao.h"
#include "nfce/model/gerador.h"
#include "nfce/model/leitor.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <vector>

namespace corvane::nfce {

class TInfREC
{
public:
    QString nRec;
    QDateTime dhRecbto;
    int tMed = 0;
};

class TretEnvNFe : public RespostaAutoridade
{
public:
    // False when there is no retEnviNFe group; a field that cannot be read raises
    // EFiscalDFeException naming it.
    bool LerXml();

    TInfREC &infRec() { return FinfRec; }

private:
    TInfREC FinfRec;
};

class TConsReciDFe
{
public:
    TConsReciDFe(const QString &AVersao, const QString &ANameSpace, const QString &AtagGrupoMsg);

    TGerador &Gerador() { return FGerador; }
    TTipoAmbiente tpAmb = taHomologacao;
    QString nRec;

    // True when the writer raised no alert (nRec must be digits only).
    bool GerarXML();
    // The digits of nRec + "-ped-rec.xml".
    QString ObterNomeArquivo() const;

private:
    TGerador FGerador;
    QString FVersao;
    QString FNameSpace;
    QString FtagGrupoMsg;
};

// One protocol of a receipt-query answer.
class TProtDFeCollectionItem
{
public:
    QString Id;
    TTipoAmbiente tpAmb = taProducao;
    QString verAplic;
    QString chDFe;
    QDateTime dhRecbto;
    QString nProt;
    QString digVal;
    int cStat = 0;
    QString xMotivo;
    QString XMLprotDFe; // the whole protNFe element as received
    int cMsg = 0;
    QString xMsg;
};

// An owning list of protocols. Assigning copies the entries, so two lists never share one.
class TProtDFeCollection
{
public:
    int Count() const { return int(m_items.size()); }
    TProtDFeCollectionItem &Items(int index) { return *m_items.at(size_t(index)); }
    const TProtDFeCollectionItem &Items(int index) const { return *m_items.at(size_t(index)); }
    TProtDFeCollectionItem *New();
    void Clear() { m_items.clear(); }
    void Assign(const TProtDFeCollection &source);

private:
    std::vector<std::unique_ptr<TProtDFeCollectionItem>> m_items;
};

class TRetConsReciDFe : public RespostaAutoridade
{
public:
    explicit TRetConsReciDFe(const QString &AtagGrupoMsg);

    // False when there is no retConsReci group; a field that cannot be read raises
    // EFiscalDFeException naming it.
    bool LerXML();

    QString nRec;
    int cMsg = 0;
    QString xMsg;
    TProtDFeCollection &ProtDFe() { return FProtDFe; }
    const TProtDFeCollection &ProtDFe() const { return FProtDFe; }

private:
    TProtDFeCollection FProtDFe;
    QString FtagGrupoMsg;
};

} // namespace corvane::nfce
