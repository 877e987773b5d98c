// The web services beside the main road: the taxpayer register query (TNFeConsultaCadastro), the
// NFC-e security code administration (TAdministrarCSCNFCe), the national document distribution
// (TDistribuicaoDFe) and the free-form send of a ready message (TNFeEnvioWebService). They run
// through the same frame as the others (fiscalnfewebservices.h) and TWebServices owns one of each.
//
// Callers may rely on:
//  - the distribution saves a document only under a name made of the digits of its access key
//    (44) or of its event (52); an answer whose document would be named from anything else is
//    refused whole with a message naming the document's NSU, before any file is written;
//  - a document is named and filed by the fields of its own element, read by libxml2 (never by a
//    search of its text): a note by its key and its issuer, an event by its tpEvento, chNFe and
//    nSeqEvento; a note or event kept with the trusted documents by the fields of the very element
//    its issuer's signature covers (TDFeSSL::VerificarAssinaturaEmitente);
//  - a document kept is never replaced: one that would take the name of a different document
//    already kept is kept apart, or not at all when that name is taken there too, with a line in
//    the operator's log; the same document again leaves the file as it is;
//  - a distributed note or event is kept with the trusted documents only when it passes its
//    schema and its issuer's own signature over it holds (TDFeSSL::VerificarAssinaturaEmitente:
//    the reference is the note's or event's element, the certificate that verifies chains to the
//    authorities the program trusts, TDFeSSL::CABundle, and is the issuer's or the author's); any
//    other is kept apart in a "Recusados" folder with a line in the operator's log (logPDV.txt);
//  - the distribution's NSU inputs keep their fifteen digits;
//  - the free-form send only goes to an https address (it presents the shop's certificate);
//  - the register request is always written in its layout's version, 2.00, which its schema
//    demands, whatever version the services table gives the service.
#pragma once

#include "nfce/emission/webservices/fiscalnfewebservices.h"
#include "nfce/emission/webservices/msgadmcscnfce.h"
#include "nfce/emission/webservices/msgconscad.h"
#include "nfce/emission/webservices/msgdistdfeint.h"

#include <QStringList>

#include <memory>

namespace corvane::nfce {

class TNFeConsultaCadastro : public TNFeWebService
{
public:
    explicit TNFeConsultaCadastro(TDFeWebServiceOwner *AOwner);
    QString ClassName() const override { return QStringLiteral("TNFeConsultaCadastro"); }
    void Clear() override;

    QString UF() const { return FUF; }
    void SetUF(const QString &v) { FUF = v; }
    QString IE() const { return FIE; }
    QString CNPJ() const { return FCNPJ; }
    QString CPF() const { return FCPF; }
    // A non-empty value empties the other two keys, so that one key is sent.
    void SetIE(const QString &v);
    void SetCNPJ(const QString &v);
    void SetCPF(const QString &v);

    QString versao() const { return Fversao; }
    QString verAplic() const { return FverAplic; }
    int cStat() const { return FcStat; }
    QString xMotivo() const { return FxMotivo; }
    int cUF() const { return FcUF; }
    QDateTime DhCons() const { return FdhCons; }
    TRetConsCad &RetConsCad() { return *FRetConsCad; }

protected:
    void PrepararServico() override;
    void EncerrarServico() override;
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    QString MontarCUFSoap() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString MontarMsgLog() override;

private:
    QString FOldBodyElement;
    QString Fversao;
    QString FverAplic;
    int FcStat = 0;
    QString FxMotivo;
    QString FUF;
    QString FIE;
    QString FCNPJ;
    QString FCPF;
    int FcUF = 0;
    QDateTime FdhCons;
    std::unique_ptr<TRetConsCad> FRetConsCad;
};

class TAdministrarCSCNFCe : public TNFeWebService
{
public:
    explicit TAdministrarCSCNFCe(TDFeWebServiceOwner *AOwner);
    QString ClassName() const override { return QStringLiteral("TAdministrarCSCNFCe"); }
    void Clear() override;

    QString RaizCNPJ;
    TIndOperacao indOP = ioConsultaCSC;
    int idCsc = 0;
    QString codigoCsc;
    TRetAdmCSCNFCe &retAdmCSCNFCe() { return *FretAdmCSCNFCe; }

protected:
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString MontarMsgLog() override;
    QString MontarMsgErro(const std::exception *E) override;

private:
    std::unique_ptr<TRetAdmCSCNFCe> FretAdmCSCNFCe;
};

class TDistribuicaoDFe : public TNFeWebService
{
public:
    explicit TDistribuicaoDFe(TDFeWebServiceOwner *AOwner);
    QString ClassName() const override { return QStringLiteral("TDistribuicaoDFe"); }
    void Clear() override;

    int cUFAutor = 0;
    QString CNPJCPF;
    QString ultNSU;
    QString NSU;
    QString chNFe;
    // The name given to the last document handled, and the names of the last answer's documents.
    QString NomeArq() const { return FNomeArq; }
    const QStringList &ListaArqs() const { return FlistaArqs; }
    TRetDistDFeInt &retDistDFeInt() { return *FretDistDFeInt; }

protected:
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString MontarMsgLog() override;
    QString MontarMsgErro(const std::exception *E) override;

private:
    // The file name of a document from the fields of its element ("" for a schema that is not
    // saved); raises for a document without that element, or whose key or event is not made of
    // its digits.
    QString NomeDocumento(const TdocZipCollectionItem &item, TCamposDFe &campos) const;
    // The file name those fields give a document of that kind; raises as NomeDocumento.
    static QString NomeDosCampos(const TdocZipCollectionItem &item, const TCamposDFe &campos);
    QString PastaDistribuicao(const TdocZipCollectionItem &item, const TCamposDFe &campos);
    // Why a document is not to be trusted (its schema or its issuer's signature); "" when sound,
    // `verificados` then holding the fields of the element the signature covers (a signed kind).
    QString FalhaDoDocumento(const TdocZipCollectionItem &item, TCamposDFe *verificados);
    // Writes the document into `pasta` unless that name is taken there: true when it was
    // written or the same document is there already; false when a different one is.
    bool GuardarSemSubstituir(const QString &pasta, const QString &nome, const QString &xml);

    QString FNomeArq;
    QStringList FlistaArqs;
    std::unique_ptr<TRetDistDFeInt> FretDistDFeInt;
};

class TNFeEnvioWebService : public TNFeWebService
{
public:
    explicit TNFeEnvioWebService(TDFeWebServiceOwner *AOwner);
    QString ClassName() const override { return QStringLiteral("TNFeEnvioWebService"); }
    void Clear() override;

    QString XMLEnvio;
    QString URLEnvio;
    QString SoapActionEnvio;
    QString Versao() const { return FVersao; }

protected:
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    QString GerarVersaoDadosSoap() override;
    bool TratarResposta() override;
    QString MontarMsgErro(const std::exception *E) override;

private:
    QString FVersao;
};

} // namespace corvane::nfce
