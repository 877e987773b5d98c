/*
 * Implements four SOAP services over TNFeWebService: a register lookup, NFC-e CSC administration,
 * national document distribution and a generic send; TWebServices wrappers fill a service's inputs
 * and run it. Each service sets its status, layout and file suffixes in Clear, builds its message
 * in DefinirDadosMsg and reads the answer in TratarResposta, whose result is the service's
 * success. Distribution reads each answer twice: a first pass names every document and refuses the
 * answer before anything is written, and a second pass validates each document and files it or
 * sets it apart as it is unpacked. A file already kept is never written over by a different
 * document of the same name.
 */
#include "nfce/emission/webservices/servicosdfe.h"
#include "core/relogio.h"

#include "nfce/emission/webservices/msgconsstatserv.h"
#include "nfce/model/validation.h"
#include "platform/core/log.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace corvane::nfce {

namespace {

QString formatar(QString formato, const QStringList &valores)
{
    // Each value replaces the first "%s" left, in order; values beyond the placeholders are
    // dropped and placeholders beyond the values stay: "a %s b %s" with {"1"} gives "a 1 b %s".
    for (const QString &v : valores) {
        const qsizetype at = formato.indexOf(QStringLiteral("%s"));
        if (at < 0)
            break;
        formato.replace(at, 2, v);
    }
    return formato;
}

QString somenteDigitos(const QString &texto)
{
    QString d;
    for (QChar c : texto)
        if (c.isDigit() && c.unicode() < 128)
            d += c;
    return d;
}

bool soDigitos(const QString &texto, int tamanho)
{
    // Exact length and only ASCII digits: a 44-digit key passes; 43 digits, or a key with a space,
    // fails.
    return texto.size() == tamanho && somenteDigitos(texto) == texto;
}

} // namespace

// ---------------------------------------------------------------------------------------------
TNFeConsultaCadastro::TNFeConsultaCadastro(TDFeWebServiceOwner *AOwner) : TNFeWebService(AOwner)
{
    TNFeConsultaCadastro::Clear();
}

void TNFeConsultaCadastro::Clear()
{
    TNFeWebService::Clear();
    FPStatus = stNFeCadastro;
    FPLayout = LayNfeCadastro;
    FPArqEnv = QStringLiteral("ped-cad");
    FPArqResp = QStringLiteral("cad");
    FverAplic.clear();
    FxMotivo.clear();
    Fversao.clear();
    FcStat = 0;
    FdhCons = QDateTime();
    // The answer's state code starts as the configured state's until an answer replaces it.
    FcUF = Config().WebServices().UFCodigo();
    // A fresh answer object, so no field of an earlier lookup remains.
    FRetConsCad = std::make_unique<TRetConsCad>();
}

void TNFeConsultaCadastro::SetIE(const QString &v)
{
    FIE = v;
    // The three identifiers are exclusive: a non-empty one clears the other two, while an empty
    // one clears nothing.
    if (!v.isEmpty()) {
        FCNPJ.clear();
        FCPF.clear();
    }
}

void TNFeConsultaCadastro::SetCNPJ(const QString &v)
{
    FCNPJ = v;
    if (!v.isEmpty()) {
        FIE.clear();
        FCPF.clear();
    }
}

void TNFeConsultaCadastro::SetCPF(const QString &v)
{
    FCPF = v;
    if (!v.isEmpty()) {
        FIE.clear();
        FCNPJ.clear();
    }
}

void TNFeConsultaCadastro::PrepararServico()
{
    TNFeWebService::PrepararServico();
    // The body element is saved so EncerrarServico can restore it; without that pairing the MT
    // body element would carry into the next run.
    FOldBodyElement = FPBodyElement;
    if (Config().Geral().VersaoDF() == ve400 && FUF.toUpper() == QStringLiteral("MT"))
        FPBodyElement = QStringLiteral("consultaCadastro");
}

void TNFeConsultaCadastro::EncerrarServico()
{
    TNFeWebService::EncerrarServico();
    FPBodyElement = FOldBodyElement;
}

void TNFeConsultaCadastro::DefinirURL()
{
    LimparServico();
    // An empty state falls back to the configured one, which is then kept in FUF.
    if (FUF.isEmpty())
        FUF = Config().WebServices().UF();
    double versao = VersaoDFToDbl(Config().Geral().VersaoDF());
    FPDFeOwner->LerServicoDeParams(ModeloDFToPrefixo(Config().Geral().ModeloDF()), FUF,
                                   Config().WebServices().Ambiente(), LayOutToServico(LayNfeCadastro), versao, FPURL,
                                   FPServico, FPSoapAction);
    // Two decimals: 4.0 gives "4.00".
    FPVersaoServico = QString::number(versao, 'f', 2);
}

void TNFeConsultaCadastro::DefinirServicoEAction()
{
    // Layouts before 4.00 use the version-2 service name as the SOAP action too; 4.00 appends the
    // operation through CompletarServicoEAction.
    if (Config().Geral().VersaoDF() < ve400) {
        FPServico = GerarNameSpaceWSDL() + QStringLiteral("CadConsultaCadastro2");
        FPSoapAction = FPServico;
    } else {
        CompletarServicoEAction(QStringLiteral("CadConsultaCadastro4"), QStringLiteral("/consultaCadastro"));
    }
}

QString TNFeConsultaCadastro::MontarCUFSoap()
{
    // The state is trimmed and put in capitals first, so " sp " is looked up as "SP".
    return QStringLiteral("<cUF>") + QString::number(UFparaCodigo(FUF.trimmed().toUpper())) + QStringLiteral("</cUF>");
}

void TNFeConsultaCadastro::DefinirDadosMsg()
{
    TConsCad cons;
    cons.UF = FUF.trimmed().toUpper(); // the schema knows the states in capitals only
    cons.IE = FIE;
    cons.CNPJ = FCNPJ;
    cons.CPF = FCPF;
    const bool mt = FUF.toUpper() == QStringLiteral("MT");
    // The register message has one layout, 2.00, whatever the service's version: a ConsCad
    // carrying the service's 4.00 is refused by its schema.
    cons.Versao = QStringLiteral("2.00");
    FPDadosMsg = EscreverMensagem(cons);
    // With version 4.00 in MT the message is wrapped in nfeDadosMsg, matching the consultaCadastro
    // body element chosen in PrepararServico.
    if (Config().Geral().VersaoDF() == ve400 && mt)
        FPDadosMsg = QStringLiteral("<nfeDadosMsg>") + FPDadosMsg + QStringLiteral("</nfeDadosMsg>");
}

bool TNFeConsultaCadastro::TratarResposta()
{
    // The answer is extracted from whichever of these elements it arrives in.
    ExtrairRetorno({QStringLiteral("consultaCadastro2Result"), QStringLiteral("nfeResultMsg"),
                    QStringLiteral("consultaCadastro4Result")});
    // Replaced before reading so fields of an earlier answer never mix in.
    FRetConsCad = std::make_unique<TRetConsCad>();
    LerRetorno(*FRetConsCad);
    Fversao = FRetConsCad->versao;
    FverAplic = FRetConsCad->verAplic;
    FcStat = FRetConsCad->cStat;
    FxMotivo = FRetConsCad->xMotivo;
    FdhCons = FRetConsCad->dhCons;
    FcUF = FRetConsCad->cUF;
    FPMsg = FxMotivo;
    // Only cStat 111 or 112 counts as success; FPMsg holds xMotivo either way.
    return FcStat == 111 || FcStat == 112;
}

QString TNFeConsultaCadastro::MontarMsgLog()
{
    // Printed when the answer had no valid dhCons, so the log line always shows a date.
    const QDateTime zero(QDate(1899, 12, 30), QTime(0, 0));
    const QDateTime dh = FRetConsCad->dhCons.isValid() ? FRetConsCad->dhCons : zero;
    return formatar(QStringLiteral("Versão Layout: %s \r\nVersão Aplicativo: %s \r\nStatus Código: %s \r\nStatus "
                                   "Descrição: %s \r\nUF: %s \r\nConsulta: %s \r\n"),
                    {FRetConsCad->versao, FRetConsCad->verAplic, QString::number(FRetConsCad->cStat),
                     FRetConsCad->xMotivo, CodigoParaUF(FRetConsCad->cUF),
                     dh.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"))});
}

// ---------------------------------------------------------------------------------------------
TAdministrarCSCNFCe::TAdministrarCSCNFCe(TDFeWebServiceOwner *AOwner) : TNFeWebService(AOwner)
{
    TAdministrarCSCNFCe::Clear();
}

void TAdministrarCSCNFCe::Clear()
{
    TNFeWebService::Clear();
    FPStatus = stAdmCSCNFCe;
    FPLayout = LayAdministrarCSCNFCe;
    FPArqEnv = QStringLiteral("ped-csc");
    FPArqResp = QStringLiteral("csc");
    FretAdmCSCNFCe = std::make_unique<TRetAdmCSCNFCe>();
}

void TAdministrarCSCNFCe::DefinirServicoEAction()
{
    FPServico = GerarNameSpaceWSDL() + QStringLiteral("CscNFCe");
    FPSoapAction = FPServico + QStringLiteral("/admCscNFCe");
}

void TAdministrarCSCNFCe::DefinirDadosMsg()
{
    TAdmCSCNFCe adm;
    adm.tpAmb = Config().WebServices().Ambiente();
    adm.raizCNPJ = RaizCNPJ;
    adm.indOP = indOP;
    adm.idCsc = idCsc;
    adm.codigoCsc = codigoCsc;
    // The message carries FPVersaoServico, so the service version must be set before the message
    // is built.
    adm.Versao = FPVersaoServico;
    FPDadosMsg = EscreverMensagem(adm);
}

bool TAdministrarCSCNFCe::TratarResposta()
{
    ExtrairRetorno({QStringLiteral("cscNFCeResult"), QStringLiteral("nfeResultMsg")});
    FretAdmCSCNFCe = std::make_unique<TRetAdmCSCNFCe>();
    LerRetorno(*FretAdmCSCNFCe);
    FPMsg = FretAdmCSCNFCe->xMotivo;
    // Success is any cStat from 150 to 153 inclusive.
    return FretAdmCSCNFCe->cStat >= 150 && FretAdmCSCNFCe->cStat <= 153;
}

QString TAdministrarCSCNFCe::MontarMsgLog()
{
    return formatar(QStringLiteral("Versão Layout: %s \r\nAmbiente: %s \r\nStatus Código: %s \r\nStatus Descrição: %s "
                                   "\r\n"),
                    {FretAdmCSCNFCe->versao, TpAmbToStr(FretAdmCSCNFCe->tpAmb),
                     QString::number(FretAdmCSCNFCe->cStat), FretAdmCSCNFCe->xMotivo});
}

QString TAdministrarCSCNFCe::MontarMsgErro(const std::exception *)
{
    // The same text whatever the exception.
    return QStringLiteral("WebService Administrar CSC da NFC-e:\r\n- Inativo ou Inoperante tente novamente.");
}

// ---------------------------------------------------------------------------------------------
TDistribuicaoDFe::TDistribuicaoDFe(TDFeWebServiceOwner *AOwner) : TNFeWebService(AOwner)
{
    TDistribuicaoDFe::Clear();
}

void TDistribuicaoDFe::Clear()
{
    TNFeWebService::Clear();
    FPStatus = stDistDFeInt;
    FPLayout = LayDistDFeInt;
    FPArqEnv = QStringLiteral("con-dist-dfe");
    FPArqResp = QStringLiteral("dist-dfe");
    // The distribution answer comes in a nfeDistDFeInteresse body and has no SOAP header element.
    FPBodyElement = QStringLiteral("nfeDistDFeInteresse");
    FPHeaderElement.clear();
    FretDistDFeInt = std::make_unique<TRetDistDFeInt>(QStringLiteral("NFe"));
    FlistaArqs.clear();
}

void TDistribuicaoDFe::DefinirURL()
{
    LimparServico();
    double versao = VersaoDFToDbl(Config().Geral().VersaoDF());
    // The fixed "AN" replaces the state in the service lookup.
    FPDFeOwner->LerServicoDeParams(ModeloDFToPrefixo(Config().Geral().ModeloDF()), QStringLiteral("AN"),
                                   Config().WebServices().Ambiente(), LayOutToServico(LayDistDFeInt), versao, FPURL,
                                   FPServico, FPSoapAction);
    FPVersaoServico = QString::number(versao, 'f', 2);
}

void TDistribuicaoDFe::DefinirServicoEAction()
{
    FPServico = GerarNameSpaceWSDL() + QStringLiteral("NFeDistribuicaoDFe");
    FPSoapAction = FPServico + QStringLiteral("/nfeDistDFeInteresse");
}

void TDistribuicaoDFe::DefinirDadosMsg()
{
    TDistDFeInt dist(FPVersaoServico, true, QStringLiteral("chNFe"), QStringLiteral("consChNFe"),
                     QStringLiteral("nfeDadosMsg"), NameSpaceNFeAtributo());
    dist.tpAmb = Config().WebServices().Ambiente();
    dist.cUFAutor = cUFAutor;
    dist.CNPJCPF = CNPJCPF;
    // Trimmed so a value of only spaces is empty; TDistDFeInt chooses consNSU, the key query or
    // distNSU by which of NSU and Chave are filled.
    dist.ultNSU = ultNSU.trimmed();
    dist.NSU = NSU.trimmed();
    dist.Chave = chNFe.trimmed();
    FPDadosMsg = EscreverMensagem(dist);
}

QString TDistribuicaoDFe::NomeDocumento(const TdocZipCollectionItem &item, TCamposDFe &campos) const
{
    QString elemento;
    // Each kind maps to the element whose fields give its name; any other schema gets an empty
    // name, and its document is skipped later.
    switch (item.schema) {
    case schresNFe: elemento = QStringLiteral("resNFe"); break;
    case schresEvento: elemento = QStringLiteral("resEvento"); break;
    case schprocNFe: elemento = QStringLiteral("infNFe"); break;
    case schprocEventoNFe: elemento = QStringLiteral("infEvento"); break;
    default: return QString();
    }
    // A document of a known kind whose element cannot be read is refused by exception, which ends
    // the reading of the whole answer.
    if (!LerCamposDFe(item.XML, elemento, campos))
        throw EFiscalDFeException(QStringLiteral("Documento NSU %1 recusado: não traz um único %2 legível que lhe dê "
                                                 "nome de arquivo.")
                                      .arg(item.NSU, elemento));
    return NomeDosCampos(item, campos);
}

QString TDistribuicaoDFe::NomeDosCampos(const TdocZipCollectionItem &item, const TCamposDFe &campos)
{
    auto recusar = [&item](const QString &oque, const QString &valor) {
        return EFiscalDFeException(QStringLiteral("Documento NSU %1 recusado: %2 \"%3\" não é válido para nome de "
                                                  "arquivo.")
                                       .arg(item.NSU, oque, valor.left(80)));
    };
    // The key must be exactly 44 ASCII digits before it goes into a path, so no separator or dot
    // reaches the file name.
    if (!soDigitos(campos.chave, 44))
        throw recusar(QStringLiteral("chave"), campos.chave);
    switch (item.schema) {
    case schresNFe: return campos.chave + QStringLiteral("-resNFe.xml");
    case schprocNFe: return campos.chave + QStringLiteral("-nfe.xml");
    default: break;
    }
    // rightJustified pads but never cuts: "1" becomes "01", while "123" stays three digits and
    // fails the check below.
    const QString sequencia = campos.nSeqEvento.rightJustified(2, u'0');
    if (!soDigitos(campos.tpEvento, 6) || !soDigitos(sequencia, 2))
        throw recusar(QStringLiteral("evento"), campos.tpEvento + u' ' + campos.chave + u' ' + campos.nSeqEvento);
    // Example: tpEvento "123456", a key K and sequence "1" in a procEventoNFe give "123456" + K +
    // "01-procEventoNFe.xml".
    return campos.tpEvento + campos.chave + sequencia
           + (item.schema == schresEvento ? QStringLiteral("-resEventoNFe.xml") : QStringLiteral("-procEventoNFe.xml"));
}

QString TDistribuicaoDFe::FalhaDoDocumento(const TdocZipCollectionItem &item, TCamposDFe *verificados)
{
    // The schema each kind of document is read by, and the element its issuer's signature signs.
    const char *schema = nullptr;
    const char *assinado = nullptr;
    // Unknown kinds have no schema and report no failure.
    switch (item.schema) {
    case schresNFe: schema = "resNFe_v1.01.xsd"; break;
    case schresEvento: schema = "resEvento_v1.01.xsd"; break;
    case schprocNFe: schema = "procNFe_v4.00.xsd"; assinado = "infNFe"; break;
    case schprocEventoNFe: schema = "procEventoNFe_v1.00.xsd"; assinado = "infEvento"; break;
    default: return QString();
    }
    QString pasta = Config().Arquivos().PathSchemas();
    // Either separator counts, so a configured folder without a trailing one still joins with the
    // schema's file name.
    if (!pasta.endsWith(u'/') && !pasta.endsWith(u'\\'))
        pasta += u'/';
    QString msg;
    try {
        // The schema is checked first; the signature is checked only for a document that passes
        // it.
        if (!FPDFeOwner->SSL().Validar(item.XML, pasta + QLatin1String(schema), msg))
            return QStringLiteral("schema ") + QLatin1String(schema) + QStringLiteral(": ") + msg;
        // A signed kind (its schema requires the signature) is trusted only when its issuer's own
        // signature covers the element kept, verifies with a certificate that chains to the
        // authorities the program trusts, and that certificate is the issuer's (the author's).
        if (assinado
            && !FPDFeOwner->SSL().VerificarAssinaturaEmitente(item.XML, QLatin1String(assinado), msg, verificados))
            return QStringLiteral("assinatura: ") + msg;
    } catch (const std::exception &e) {
        // An exception from validation becomes the failure text instead of escaping, so one bad
        // document is set apart rather than ending the reading.
        return QString::fromUtf8(e.what());
    }
    return QString();
}

QString TDistribuicaoDFe::PastaDistribuicao(const TdocZipCollectionItem &item, const TCamposDFe &campos)
{
    TArquivosConfNFe &arq = Config().Arquivos();
    QDateTime data = core::agora();
    // With EmissaoPathNFe the document's own ISO date and time picks the folder; an empty or
    // unreadable one leaves the current time.
    if (arq.EmissaoPathNFe()) {
        const QDateTime escrita = QDateTime::fromString(campos.dataHora.trimmed(), Qt::ISODate);
        if (escrita.isValid())
            data = escrita;
    }
    bool ok = false;
    switch (item.schema) {
    case schresEvento:
    case schprocEventoNFe:
        // The event type text is converted for the folder, and the conversion's success flag is
        // not checked.
        return arq.GetPathDownloadEvento(StrToTpEventoDFe(ok, campos.tpEvento, QStringLiteral("NFe")), QString(),
                                         campos.CNPJCPF, QString(), data.date());
    case schresNFe:
    case schprocNFe:
        return arq.GetPathDownload(campos.xNome, campos.CNPJCPF, campos.IE, data.date());
    default:
        return QString();
    }
}

namespace {

// A document's text as it is compared with a file kept: without its XML declaration.
QString semDeclaracaoXml(QString texto)
{
    texto.remove(QStringLiteral("<-><->"));
    if (texto.startsWith(QStringLiteral("<?xml"))) {
        const qsizetype fim = texto.indexOf(QStringLiteral("?>"));
        texto = fim < 0 ? QString() : texto.mid(fim + 2);
    }
    return texto.trimmed();
}

} // namespace

bool TDistribuicaoDFe::GuardarSemSubstituir(const QString &pasta, const QString &nome, const QString &xml)
{
    // Backslashes become slashes before QDir joins the folder and the file name.
    const QString caminho = QDir(QString(pasta).replace(u'\\', u'/')).filePath(nome);
    QFile existente(caminho);
    // An existing file is never replaced. The result is true only when that file holds the same
    // document apart from its declaration and surrounding whitespace, and false when it differs or
    // cannot be opened.
    if (existente.exists()) {
        if (!existente.open(QIODevice::ReadOnly))
            return false;
        return semDeclaracaoXml(QString::fromUtf8(existente.readAll())) == semDeclaracaoXml(xml);
    }
    // Only a name not yet taken is written.
    FPDFeOwner->Gravar(nome, xml, pasta, true);
    return true;
}

bool TDistribuicaoDFe::TratarResposta()
{
    ExtrairRetorno({QStringLiteral("nfeDistDFeInteresseResult"), QStringLiteral("nfeResultMsg")});

    // Every name first: a document the answer would name from anything but its digits refuses
    // the whole answer before a file is written. Each reading hands the documents over one at a
    // time and lets each go before the next is unpacked, so the answer never holds more than one.
    QStringList nomes;
    // Names and fields per document, in reading order; the second pass finds them by position.
    QList<TCamposDFe> lidos;
    FretDistDFeInt = std::make_unique<TRetDistDFeInt>(QStringLiteral("NFe"));
    FretDistDFeInt->Leitor().setArquivo(FPRetWS);
    // NomeDocumento throws on an unusable name, so the first pass aborts the answer before
    // anything is saved; an entry with empty XML gets an empty name.
    FretDistDFeInt->AoLerDocumento = [this, &nomes, &lidos](TdocZipCollectionItem &item) {
        TCamposDFe campos;
        nomes << (item.XML.isEmpty() ? QString() : NomeDocumento(item, campos));
        lidos << campos;
    };
    // The result is ignored: this pass only collects names, and the answer proper is read below.
    FretDistDFeInt->LerXml();

    FlistaArqs.clear();
    const TArquivosConfNFe &arq = Config().Arquivos();
    int i = 0;
    FretDistDFeInt = std::make_unique<TRetDistDFeInt>(QStringLiteral("NFe"));
    FretDistDFeInt->AoLerDocumento = [&](TdocZipCollectionItem &item) {
        // i counts callbacks, matching each document to the name found at the same position in the
        // first pass; value() gives an empty name past the end, so such a document is skipped.
        FNomeArq = nomes.value(i);
        TCamposDFe campos = lidos.value(i);
        ++i;
        if (FNomeArq.isEmpty())
            return;
        const bool evento = item.schema == schresEvento || item.schema == schprocEventoNFe;
        // With saving off, or event saving off for an event, the name is listed but nothing is
        // checked or written.
        if (!arq.Salvar() || (evento && !arq.SalvarEvento())) {
            FlistaArqs << FNomeArq;
            return;
        }
        // A document that fails its schema or its signature is kept apart, never with the
        // documents the shop trusts; a signed one that passes is named and filed by the fields
        // of the element its signature covers.
        TCamposDFe verificados;
        QString falha = FalhaDoDocumento(item, &verificados);
        // A signed kind that verified returns the fields of its signed element. Those replace the
        // first pass's fields, so the name and folder follow what the signature covers.
        if (falha.isEmpty() && !verificados.chave.isEmpty()) {
            campos = verificados;
            FNomeArq = NomeDosCampos(item, campos);
        }
        FlistaArqs << FNomeArq;
        const QString pasta = PastaDistribuicao(item, campos);
        if (falha.isEmpty()) {
            // Saved, or already present with the same content, ends the work; a different file
            // under the name becomes a failure, and the document goes apart.
            if (GuardarSemSubstituir(pasta, FNomeArq, item.XML))
                return;
            falha = QStringLiteral("já há outro documento guardado como %1 em %2, que fica como está")
                        .arg(FNomeArq, pasta);
        }
        // With no folder for its kind, the document goes into the Recusados folder under
        // PathSalvar.
        QString apartada = pasta.isEmpty() ? Config().Arquivos().PathSalvar() : pasta;
        if (!apartada.endsWith(u'/'))
            apartada += u'/';
        apartada += QStringLiteral("Recusados/");
        // Apart, a name taken by another document gives way to the same name after the NSU, so
        // that nothing kept apart is replaced either, nor anything lost.
        QString nomeApartado = FNomeArq;
        bool guardado = GuardarSemSubstituir(apartada, nomeApartado, item.XML);
        // The NSU prefix is tried only for a 15-digit NSU, so the new name is those digits, a dash
        // and the original name: "000000000000123-" + name.
        if (!guardado && soDigitos(item.NSU, 15)) {
            nomeApartado = item.NSU + u'-' + FNomeArq;
            guardado = GuardarSemSubstituir(apartada, nomeApartado, item.XML);
        }
        // Told in the operator's log (logPDV.txt), and to whoever listens to the component.
        const QString linha =
            guardado ? QStringLiteral("Documento NSU %1 (%2) guardado à parte em %3: %4").arg(item.NSU, nomeApartado, apartada, falha)
                     : QStringLiteral("Documento NSU %1 (%2) não guardado: já há outro documento com esse nome em %3: %4")
                           .arg(item.NSU, FNomeArq, apartada, falha);
        // The same line goes to the program log and to the component's own log.
        corvane::LogSemFalha(linha);
        FazerLog(linha, false);
    };
    // LerRetorno runs the second reading, and the callback fires for each document as it is
    // unpacked.
    LerRetorno(*FretDistDFeInt);
    // The callback holds references to this method's locals; clearing it keeps the answer stored
    // in FretDistDFeInt from reaching them after return.
    FretDistDFeInt->AoLerDocumento = nullptr;
    FPMsg = FretDistDFeInt->xMotivo;
    // Success only for cStat 137 or 138.
    return FretDistDFeInt->cStat == 137 || FretDistDFeInt->cStat == 138;
}

QString TDistribuicaoDFe::MontarMsgLog()
{
    const TRetDistDFeInt &r = *FretDistDFeInt;
    return formatar(QStringLiteral("Versão Layout: %s \r\nAmbiente: %s \r\nVersão Aplicativo: %s \r\nStatus Código: "
                                   "%s \r\nStatus Descrição: %s \r\nResposta: %s \r\nÚltimo NSU: %s \r\nMáximo NSU: "
                                   "%s \r\n"),
                    {r.versao, TpAmbToStr(r.tpAmb), r.verAplic, QString::number(r.cStat), r.xMotivo,
                     r.dhResp.isValid() ? r.dhResp.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) : QString(),
                     r.ultNSU, r.maxNSU});
}

QString TDistribuicaoDFe::MontarMsgErro(const std::exception *)
{
    return QStringLiteral("WebService Distribuição de DFe:\r\n- Inativo ou Inoperante tente novamente.");
}

// ---------------------------------------------------------------------------------------------
TNFeEnvioWebService::TNFeEnvioWebService(TDFeWebServiceOwner *AOwner) : TNFeWebService(AOwner)
{
    TNFeEnvioWebService::Clear();
}

void TNFeEnvioWebService::Clear()
{
    TNFeWebService::Clear();
    FPStatus = stEnvioWebService;
    FVersao.clear();
}

void TNFeEnvioWebService::DefinirURL()
{
    // URLEnvio is taken as given, and an empty one passes the check.
    FPURL = URLEnvio;
    // The shop's certificate goes with the request: never to a plain-text address.
    if (!FPURL.isEmpty() && !FPURL.trimmed().startsWith(QStringLiteral("https://"), Qt::CaseInsensitive))
        throw EFiscalDFeException(QStringLiteral("URL de envio recusada: somente endereços https são aceitos (")
                                  + FPURL + u')');
}

void TNFeEnvioWebService::DefinirServicoEAction()
{
    FPSoapAction = SoapActionEnvio;
    FPServico = FPSoapAction;
}

void TNFeEnvioWebService::DefinirDadosMsg()
{
    // Static, so the pattern is built once. It takes the first versao attribute in either quote
    // style: versao="4.00" gives "4.00", and none leaves FVersao empty.
    static const QRegularExpression versao(QStringLiteral("versao\\s*=\\s*[\"']([^\"']*)[\"']"));
    const QRegularExpressionMatch m = versao.match(XMLEnvio);
    FVersao = m.hasMatch() ? m.captured(1) : QString();
    FPDadosMsg = XMLEnvio;
}

QString TNFeEnvioWebService::GerarVersaoDadosSoap()
{
    // Uses the version DefinirDadosMsg found, so it must run after it.
    return QStringLiteral("<versaoDados>") + FVersao + QStringLiteral("</versaoDados>");
}

bool TNFeEnvioWebService::TratarResposta()
{
    ExtrairRetorno({QStringLiteral("soap:Body")});
    // Always true: the body is extracted and no status is judged.
    return true;
}

QString TNFeEnvioWebService::MontarMsgErro(const std::exception *)
{
    return QStringLiteral("WebService: ") + FPServico + QStringLiteral("\r\n- Inativo ou Inoperante tente novamente.");
}

// ---------------------------------------------------------------------------------------------
bool TWebServices::AdministrarCSCExecutar(const QString &ARaizCNPJ, TIndOperacao AIndOP, int AIdCSC,
                                          const QString &ACodigoCSC)
{
    TAdministrarCSCNFCe &s = *FAdministrarCSCNFCe;
    s.RaizCNPJ = ARaizCNPJ;
    s.indOP = AIndOP;
    s.idCsc = AIdCSC;
    s.codigoCsc = ACodigoCSC;
    return s.Executar();
}

QString TWebServices::AdministrarCSCMsg() const
{
    return FAdministrarCSCNFCe->Msg();
}

bool TWebServices::DistribuicaoDFeExecutar(int AcUFAutor, const QString &ACNPJCPF, const QString &AultNSU,
                                           const QString &ANSU, const QString &AchNFe)
{
    TDistribuicaoDFe &s = *FDistribuicaoDFe;
    s.cUFAutor = AcUFAutor;
    s.CNPJCPF = ACNPJCPF;
    s.ultNSU = AultNSU;
    s.NSU = ANSU;
    s.chNFe = AchNFe;
    return s.Executar();
}

QString TWebServices::DistribuicaoDFeMsg() const
{
    return FDistribuicaoDFe->Msg();
}

} // namespace corvane::nfce
