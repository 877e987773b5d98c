// The messages of the protocol query by access key, layout 4.00: consSitNFe (TConsSitNFe) and
// retConsSitNFe (TRetConsSitNFe). The answer reader also reads the synchronous authorisation
// answer once its root is renamed retConsSitNFe. It carries the note's protocol, an old-style
// cancellation answer (infCanc) and the note's events (procEventoNFe).
//
// TRetEventoNFe here reads what a query answer holds of one event (the request's infEvento and
// the authority's retEvento items); the event service's own messages build on it.
#pragma once

#include "nfce/emission/webservices/respostaautoridade.h"
#include "nfce/model/enums/conversao.h"
#include "nfce/model/gerador.h"
#include "nfce/model/leitor.h"
#include "nfce/model/procnfe.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <vector>

namespace corvane::nfce {

class TConsSitNFe
{
public:
    TGerador &Gerador() { return FGerador; }
    TTipoAmbiente tpAmb = taHomologacao;
    QString chNFe;
    QString Versao;

    // True when the writer raised no alert (chNFe must be 44 digits).
    bool GerarXML();
    // The digits of chNFe + "-ped-sit.xml".
    QString ObterNomeArquivo() const;

private:
    TGerador FGerador;
};

class TRetCancNFe
{
public:
    QString versao;
    TTipoAmbiente tpAmb = taProducao;
    QString verAplic;
    int cStat = 0;
    QString xMotivo;
    int cUF = 0;
    QString chNFE;
    QDateTime dhRecbto;
    QString nProt;
};

// detEvento of an event request, as far as a query answer reports it.
class TDetEventoLido
{
public:
    QString versao;
    QString descEvento;
    QString xCorrecao;
    QString xCondUso;
    QString nProt;
    QString xJust;
};

class TInfEventoLido
{
public:
    QString id;
    int cOrgao = 0;
    TTipoAmbiente tpAmb = taProducao;
    QString CNPJ;
    QString chNFe;
    QDateTime dhEvento;
    TTpEvento tpEvento = teNaoMapeado;
    int nSeqEvento = 0;
    QString versaoEvento;
    TDetEventoLido detEvento;
};

// One retEvento item of the authority.
class TRetInfEvento
{
public:
    QString Id;
    TTipoAmbiente tpAmb = taProducao;
    QString verAplic;
    int cOrgao = 0;
    int cStat = 0;
    QString xMotivo;
    QString chNFe;
    TTpEvento tpEvento = teNaoMapeado;
    QString xEvento;
    int nSeqEvento = 0;
    QString CNPJDest;
    QString emailDest;
    QDateTime dhRegEvento;
    QString nProt;
    QString XML;         // the whole retEvento element
    QString NomeArquivo; // where the event send saved the registered-event document
};

class TRetEventoNFe
{
public:
    TLeitor &Leitor() { return FLeitor; }
    // Reads one procEventoNFe (or envEvento / retEnvEvento) text set in Leitor().Arquivo.
    bool LerXml();

    QString idLote;
    TTipoAmbiente tpAmb = taProducao;
    QString verAplic;
    int cOrgao = 0;
    int cStat = 0;
    QString xMotivo;
    QString XML;
    TInfEventoLido InfEvento;
    std::vector<TRetInfEvento> retEvento;

private:
    TLeitor FLeitor;
};

class TRetEventoNFeCollectionItem
{
public:
    TRetEventoNFe &RetEventoNFe() { return FRetEventoNFe; }
    const TRetEventoNFe &RetEventoNFe() const { return FRetEventoNFe; }

private:
    TRetEventoNFe FRetEventoNFe;
};

class TRetEventoNFeCollection
{
public:
    int Count() const { return int(m_items.size()); }
    TRetEventoNFeCollectionItem &Items(int index) { return *m_items.at(size_t(index)); }
    const TRetEventoNFeCollectionItem &Items(int index) const { return *m_items.at(size_t(index)); }
    TRetEventoNFeCollectionItem *New();
    void Clear() { m_items.clear(); }

private:
    std::vector<std::unique_ptr<TRetEventoNFeCollectionItem>> m_items;
};

class TRetConsSitNFe : public RespostaAutoridade
{
public:
    bool LerXml();

    QDateTime dhRecbto;
    QString chNfe;
    QString nRec;
    QString XMLprotNFe; // the whole protNFe element as received
    TProcNFe &protNFe() { return FprotNFe; }
    TRetCancNFe &retCancNFe() { return FretCancNFe; }
    TRetEventoNFeCollection &procEventoNFe() { return *FprocEventoNFe; }

private:
    TProcNFe FprotNFe;
    TRetCancNFe FretCancNFe;
    std::unique_ptr<TRetEventoNFeCollection> FprocEventoNFe = std::make_unique<TRetEventoNFeCollection>();
};

} // namespace corvane::nfce
