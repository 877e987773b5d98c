// The messages of the protocol query by access key, layout 4.00: consSitNFe (TConsSitNFe) and
// retConsSitNFe (TRetConsSitNFe). The answer reader also reads the synchronous authorisation
// answer once its root is renamed retConsSitNFe. It carries the note's protocol, an old-style
// cancellation answer (infCanc) and the note's events (procEventoNFe).
//
// TRetEventoNFe reads the event answers (the event send's answer, the events a query answer holds,
// an event or registered-event document).
#pragma once

#include "nfce/emission/component/infevento.h"
#include "nfce/emission/webservices/respostaautoridade.h"
#include "nfce/model/enums/conversao.h"
#include "nfce/model/gerador.h"
#include "nfce/model/leitor.h"
#include "nfce/model/procnfe.h"
#include "nfce/model/signature.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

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

// One answered event of the authority (an infEvento of retEnvEvento or retEvento).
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
    QString CNPJDest;    // also a recipient's CPF
    QString emailDest;
    int cOrgaoAutor = 0;
    QDateTime dhRegEvento;
    QString nProt;
    QStringList chNFePend; // access keys the authority still holds pending, in document order
    // As read: the answer's infEvento element, tags included. In the event batch the event send
    // puts the registered-event document (procEventoNFe) here once the event is registered.
    QString XML;
    QString NomeArquivo; // where the event send saved the registered-event document
};

// Reads, with one operation, the authority's answer to an event batch (retEnvEvento), a single
// registered answer (retEvento), and an event or a registered-event document (evento,
// procEventoNFe). Reading appends to retEvento: read each text with a fresh object.
class TRetEventoNFe
{
public:
    TLeitor &Leitor() { return FLeitor; }
    // Reads Leitor().Arquivo. False when the text holds neither an event nor an answer (the
    // fields then stay as they were); a field that cannot be read raises EFiscalDFeException
    // naming it.
    bool LerXml();

    int idLote = 0;
    QString versao;
    TTipoAmbiente tpAmb = taProducao;
    QString verAplic;
    int cOrgao = 0;
    int cStat = 0;
    QString xMotivo;
    QString XML; // filled by callers that keep the read document
    TInfEvento InfEvento;    // the event of an evento element
    TSignature signature;    // that event's signature values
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
    // False when there is no retConsSitNFe group; a field that cannot be read (its events'
    // included) raises EFiscalDFeException naming it.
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
