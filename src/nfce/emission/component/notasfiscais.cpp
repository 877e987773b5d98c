/*
 * Keeps a list of notes, each of which can be built, signed, checked, saved and printed. Each
 * NotaFiscal holds one TNFe tree, with a writer and a reader bound to that same tree, so reading
 * fills what writing later emits. TNotasFiscais owns its notes through unique_ptr and reaches the
 * configuration, signer, DANFE and file writing through its TFiscalNFe. Inside a note, three
 * pieces of state tie the steps together: the written text and the signed text, the signer's
 * generation number, and the record of files already written. Assinar passes that generation
 * number to Validar, so a note is written or read before it is signed, and signed before it is
 * validated.
 */
#include "nfce/emission/component/notasfiscais.h"
#include "core/relogio.h"

#include "nfce/emission/component/fiscalnfe.h"
#include "nfce/model/chave.h"
#include "nfce/model/datetime.h"
#include "nfce/model/ini/nfeini.h"
#include "nfce/model/leitor.h"
#include "nfce/model/nfe/nfer.h"
#include "nfce/model/nfe/nfew.h"
#include "nfce/model/validation.h"
#include "platform/core/paths.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringDecoder>

#include <optional>
#include <utility>

namespace corvane::nfce {

namespace {

const QString kDeclaracaoUTF8 = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
const QString kXmlnsNFe = QStringLiteral(" xmlns=\"http://www.portalfiscal.inf.br/nfe\"");

// Looks only at the first 50 characters, lowercased, and needs "utf-8" somewhere after "encoding".
// The declaration kDeclaracaoUTF8 is 38 characters long, so it passes; a text with no declaration
// fails.
bool declaraUTF8(const QString &texto)
{
    const QString inicio = texto.left(50).toLower();
    const int enc = inicio.indexOf(QLatin1String("encoding"));
    return enc >= 0 && inicio.indexOf(QLatin1String("utf-8"), enc) >= 0;
}

// The text without its leading XML declaration (and the blanks around it).
QString semDeclaracao(const QString &texto)
{
    // A text that does not start with "<?xml", or whose declaration never closes with "?>", is
    // returned whole, only trimmed.
    const QString t = texto.trimmed();
    if (!t.startsWith(QLatin1String("<?xml")))
        return t;
    const int fim = t.indexOf(QLatin1String("?>"));
    return fim < 0 ? t : t.mid(fim + 2).trimmed();
}

// A name holding either kind of slash is taken to carry its own folder, and
// CalcularNomeArquivoCompleto then returns it unchanged.
bool temPasta(const QString &nome)
{
    return nome.contains(QLatin1Char('/')) || nome.contains(QLatin1Char('\\'));
}

// "notas" becomes "notas/". A folder ending in either separator, such as "c:\x\", is returned as
// it is.
QString comSeparador(const QString &pasta)
{
    if (pasta.endsWith(QLatin1Char('/')) || pasta.endsWith(QLatin1Char('\\')))
        return pasta;
    return pasta + QLatin1Char('/');
}

// File bytes as text: UTF-8, with or without a byte-order mark. A byte that is not UTF-8 is
// named with its position; the file is left as it is.
QString decodificar(const QByteArray &bytes, const QString &origem)
{
    // -1 means every byte decoded; DecodificarUTF8 sets the offending position otherwise.
    qsizetype invalido = -1;
    const QString texto = DecodificarUTF8(bytes, &invalido);
    if (invalido >= 0)
        throw EFiscalNFeException(QStringLiteral("%1 não está em UTF-8: byte inválido na posição %2.")
                                      .arg(origem)
                                      .arg(invalido));
    return texto;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// NotaFiscal

NotaFiscal::NotaFiscal(TNotasFiscais &lista)
    : m_lista(lista)
    , m_nfe(std::make_unique<TNFe>())
    , m_writer(std::make_unique<TNFeW>(m_nfe.get()))
    , m_reader(std::make_unique<TNFeR>(m_nfe.get()))
{
    // The defaults come from the configuration as it is at construction time, so later
    // configuration changes do not reach a note that already exists.
    const TConfiguracoesNFe &cfg = config();
    m_nfe->Ide.modelo = cfg.Geral().ModeloDFCodigo();
    m_nfe->infNFe.setVersao(VersaoDFToDbl(cfg.Geral().VersaoDF()));
    m_nfe->Ide.tpNF = tnSaida;
    m_nfe->Ide.indPag = ipVista;
    m_nfe->Ide.verProc = QStringLiteral("FiscalNFe");
    m_nfe->Ide.tpAmb = cfg.WebServices().Ambiente();
    m_nfe->Ide.tpEmis = cfg.Geral().FormaEmissao();
    // The print type comes from the DANFE only when one is attached at the moment the note is
    // created.
    if (IDANFeNFe *danfe = fiscal().DANFE())
        m_nfe->Ide.tpImp = danfe->TipoDANFE();
    m_nfe->Emit.EnderEmit.xPais = QStringLiteral("BRASIL");
    m_nfe->Emit.EnderEmit.cPais = 1058;
    m_nfe->Emit.EnderEmit.nro = QStringLiteral("SEM NUMERO");
    m_nfe->Dest.EnderDest.xPais = QStringLiteral("BRASIL");
    m_nfe->Dest.EnderDest.cPais = 1058;
}

NotaFiscal::~NotaFiscal() = default;

TFiscalNFe &NotaFiscal::fiscal() const
{
    return m_lista.FiscalNFe();
}

TConfiguracoesNFe &NotaFiscal::config() const
{
    return m_lista.Configuracoes();
}

// The signer's in-memory document and the record of written files belong to the source note. So
// the copy starts with generation 0, which makes Validar go through the text, and with an empty
// record, which makes its first gravar write to disk.
void NotaFiscal::Assign(const NotaFiscal &source)
{
    if (this == &source)
        return;
    m_nfe->Assign(*source.m_nfe);
    NomeArq = source.NomeArq;
    m_xmlOriginal = source.m_xmlOriginal;
    m_xmlAssinado = source.m_xmlAssinado;
    m_geracaoAssinado = 0;
    m_gravados.clear();
    m_alertas = source.m_alertas;
    m_erroValidacao = source.m_erroValidacao;
    m_erroValidacaoCompleto = source.m_erroValidacaoCompleto;
    m_erroRegrasdeNegocios = source.m_erroRegrasdeNegocios;
}

// Every text set here cancels in-memory validation. A declaration that does not say UTF-8 is
// replaced: "<?xml version="1.0" encoding="ISO-8859-1"?><NFe>" becomes kDeclaracaoUTF8 followed by
// "<NFe>". An unsigned text clears the signed one, so XMLAssinado signs again.
void NotaFiscal::SetXMLOriginal(const QString &value)
{
    m_geracaoAssinado = 0;
    m_xmlOriginal = declaraUTF8(value) ? value : kDeclaracaoUTF8 + semDeclaracao(value);
    if (XmlEstaAssinado(m_xmlOriginal))
        m_xmlAssinado = m_xmlOriginal;
    else
        m_xmlAssinado.clear();
}

// Signs on demand, only when no signed text is stored yet.
QString NotaFiscal::XMLAssinado()
{
    if (m_xmlAssinado.isEmpty())
        Assinar();
    return m_xmlAssinado;
}

int NotaFiscal::cStat() const
{
    return m_nfe->procNFe.cStat;
}

QString NotaFiscal::Msg() const
{
    return m_nfe->procNFe.xMotivo;
}

// These three states come from the cStat stored in the tree's procNFe, classified by TFiscalNFe's
// static cStat tests.
bool NotaFiscal::GetConfirmada() const
{
    return TFiscalNFe::CstatConfirmada(m_nfe->procNFe.cStat);
}

bool NotaFiscal::Processada() const
{
    return TFiscalNFe::CstatProcessado(m_nfe->procNFe.cStat);
}

bool NotaFiscal::Cancelada() const
{
    return TFiscalNFe::CstatCancelada(m_nfe->procNFe.cStat);
}

// "NFe3519…" gives "3519…". An empty ID gives an empty string, which CalcularNomeArquivo refuses.
QString NotaFiscal::NumID() const
{
    return SoDigitos(m_nfe->infNFe.ID);
}

// Copies the configuration into the writer on every generation, so a changed setting applies from
// the next text written.
void NotaFiscal::prepararWriter(bool txt)
{
    TConfiguracoesNFe &cfg = config();
    TGeradorOpcoes &opcoes = m_writer->Gerador().Opcoes;
    opcoes.FormatoAlerta = cfg.Geral().FormatoAlerta();
    opcoes.RetirarAcentos = cfg.Geral().RetirarAcentos();
    opcoes.RetirarEspacos = cfg.Geral().RetirarEspacos();
    opcoes.IdentarXML = cfg.Geral().IdentarXML();
    m_writer->Opcoes.NormatizarMunicipios = cfg.Arquivos().NormatizarMunicipios();
    m_writer->Opcoes.PathArquivoMunicipios = cfg.Arquivos().PathArquivoMunicipios();
    m_writer->Opcoes.CamposFatObrigatorios = cfg.Geral().CamposFatObrigatorios();
    m_writer->Opcoes.ForcarGerarTagRejeicao938 = cfg.Geral().ForcarGerarTagRejeicao938();
    m_writer->Opcoes.GerarTXTSimultaneamente = txt;
    // Only the XML pass sets the global time zone and the technical-responsible CSRT values.
    if (!txt) {
        TimeZoneConfGlobal().Assign(cfg.WebServices().TimeZoneConf());
        m_writer->IdCSRT = cfg.RespTec().IdCSRT();
        m_writer->CSRT = cfg.RespTec().CSRT();
    }
    // Emptied so that a text left over from an earlier generation is never taken as this one's
    // output.
    m_writer->Gerador().ArquivoFormatoXML.clear();
    m_writer->Gerador().ArquivoFormatoTXT.clear();
}

QString NotaFiscal::GerarXML()
{
    // The writer can recompute the ID (the access key). A saved name built from the old key is
    // renamed in its own folder, for example "/x/<old>-nfe.xml" becomes "/x/<new>-nfe.xml".
    const QString idAnterior = m_nfe->infNFe.ID;
    prepararWriter(false);
    m_writer->GerarXml();
    SetXMLOriginal(m_writer->Gerador().ArquivoFormatoXML);

    if (!NomeArq.isEmpty() && m_nfe->infNFe.ID != idAnterior)
        NomeArq = comSeparador(QFileInfo(NomeArq).path()) + CalcularNomeArquivo();

    m_alertas = m_writer->Gerador().ListaDeAlertas.join(QStringLiteral("\r\n"));
    return m_xmlOriginal;
}

// Same steps as GerarXML, with the writer also producing TXT. The XML original is refreshed as
// well; the TXT text is what gets returned.
QString NotaFiscal::GerarTXT()
{
    const QString idAnterior = m_nfe->infNFe.ID;
    prepararWriter(true);
    m_writer->GerarXml();
    SetXMLOriginal(m_writer->Gerador().ArquivoFormatoXML);
    if (!NomeArq.isEmpty() && m_nfe->infNFe.ID != idAnterior)
        NomeArq = comSeparador(QFileInfo(NomeArq).path()) + CalcularNomeArquivo();
    m_alertas = m_writer->Gerador().ListaDeAlertas.join(QStringLiteral("\r\n"));
    return m_writer->Gerador().ArquivoFormatoTXT;
}

// A note signed before carries its old signature and QR code in the tree; both are dropped
// first, so the text signed holds no signature and the new one is the only one. The QR group,
// which needs the signature's digest, and the signature then go into the text written for
// signing, as the writer would give them from the tree: the note is written once. An NFC-e
// asks the signer for the signature element alone, so the signed document is not written out
// either; a signer that gives only whole texts signs as before.
void NotaFiscal::Assinar()
{
    // When AntesDeAssinar answers false, the emitter's CNPJ/CPF is handed to
    // ValidarCNPJCertificado before any signing.
    TFiscalNFe &fiscalNFe = fiscal();
    TDFeSSL &ssl = fiscalNFe.SSL();
    if (!ssl.AntesDeAssinar())
        ssl.ValidarCNPJCertificado(m_nfe->Emit.CNPJCPF);

    m_nfe->signature.Clear();
    m_nfe->infNFeSupl.qrCode.clear();
    m_nfe->infNFeSupl.urlChave.clear();
    const QString xml = GerarXML();

    // If the signer's generation does not move during signing, geracao stays 0, meaning there is
    // no in-memory signed document to validate.
    const quint64 geracaoAntes = ssl.GeracaoAssinado();
    const bool nfce = m_nfe->Ide.modelo == 65;
    // Only model 65 with a text that can be completed asks for the signature alone. An empty
    // answer falls back to signing the whole text.
    const QString assinatura = nfce && podeCompletar(xml)
        ? ssl.AssinaturaDe(xml, QStringLiteral("NFe"), QStringLiteral("infNFe"))
        : QString();
    if (!assinatura.isEmpty()) {
        lerAssinatura(assinatura);
    } else {
        // The whole signed text becomes both the original and the signed text. lerAssinatura then
        // copies the digest into the tree, where the QR code needs it.
        const QString assinado = ssl.Assinar(xml, QStringLiteral("NFe"), QStringLiteral("infNFe"));
        SetXMLOriginal(assinado);
        m_xmlAssinado = m_xmlOriginal;
        lerAssinatura(m_xmlAssinado);
    }
    const quint64 geracao = ssl.GeracaoAssinado() != geracaoAntes ? ssl.GeracaoAssinado() : 0;

    // The QR code uses the signature's digest, so it can only be built after signing. The
    // recipient is the foreign id when filled, else the CNPJ/CPF; both are trimmed and may end up
    // empty.
    if (nfce) {
        const TNFe &n = *m_nfe;
        const QString destinatario = !n.Dest.idEstrangeiro.trimmed().isEmpty() ? n.Dest.idEstrangeiro.trimmed()
                                                                               : n.Dest.CNPJCPF.trimmed();
        const double versao = n.infNFe.Versao();
        m_nfe->infNFeSupl.qrCode = fiscalNFe.GetURLQRCode(n.Ide.cUF, n.Ide.tpAmb, NumID(), destinatario, n.Ide.dEmi,
                                                          n.Total.ICMSTot.vNF, n.Total.ICMSTot.vICMS,
                                                          n.signature.DigestValue, versao);
        // Only layout version 4 and later carry the consultation URL.
        if (versao >= 4)
            m_nfe->infNFeSupl.urlChave = fiscalNFe.GetURLConsultaNFCe(n.Ide.cUF, n.Ide.tpAmb, versao);
        // When the text cannot take the group and signature, writing from the tree again gives the
        // full note, with the signature and QR code now in the tree.
        if (!completarAssinado(xml, geracao))
            GerarXML();
    } else {
        // An NF-e keeps the signer's generation so that Validar can check the document in memory.
        m_geracaoAssinado = geracao;
    }

    const TArquivosConfNFe &arquivos = config().Arquivos();
    // Saves the signed text here only when saving is on and not limited to processed notes,
    // synchronising the write.
    if (arquivos.Salvar() && !arquivos.SalvarApenasNFeProcessadas()) {
        const QString nome = NomeArq.isEmpty() ? CalcularNomeArquivoCompleto() : NomeArq;
        gravar(nome, m_xmlAssinado, true);
    }
}

// The signature's values as the signed text holds them (its Signature element is the last one).
void NotaFiscal::lerAssinatura(QStringView texto)
{
    // Prefers a Signature tag with attributes and falls back to a bare one. When neither is found,
    // the position clamps to 0 and the whole text is searched.
    qsizetype assinatura = texto.lastIndexOf(u"<Signature ");
    if (assinatura < 0)
        assinatura = qMax<qsizetype>(0, texto.lastIndexOf(u"<Signature>"));
    const QStringView sig = texto.mid(assinatura);
    // Tag search is case-insensitive. A missing opening or closing tag gives an empty value, and
    // entities in the value are restored.
    auto campo = [&sig](QLatin1StringView tag) {
        const QString abre = QStringLiteral("<%1>").arg(tag);
        const qsizetype ini = sig.indexOf(abre, 0, Qt::CaseInsensitive);
        if (ini < 0)
            return QString();
        const qsizetype fim = sig.indexOf(QStringLiteral("</%1>").arg(tag), ini + abre.size(), Qt::CaseInsensitive);
        if (fim < 0)
            return QString();
        return RestaurarTextoXML(sig.mid(ini + abre.size(), fim - ini - abre.size()).trimmed().toString());
    };
    QString uri;
    const qsizetype ref = sig.indexOf(u"Reference URI=");
    if (ref >= 0) {
        // "Reference URI=" is 14 characters long, so this position holds the opening quote. Either
        // quote kind is accepted, and the value ends at the matching one.
        const qsizetype aspas = ref + 14;
        if (aspas < sig.size() && (sig[aspas] == u'"' || sig[aspas] == u'\'')) {
            const qsizetype fim = sig.indexOf(sig[aspas], aspas + 1);
            if (fim > aspas)
                uri = RestaurarTextoXML(sig.mid(aspas + 1, fim - aspas - 1).toString());
        }
    }
    m_nfe->signature.URI = uri;
    m_nfe->signature.DigestValue = campo(QLatin1StringView("DigestValue"));
    m_nfe->signature.SignatureValue = campo(QLatin1StringView("SignatureValue"));
    m_nfe->signature.X509Certificate = campo(QLatin1StringView("X509Certificate"));
}

// The text written for signing can take the supplement group and the signature right after
// infNFe when it ends there, is not indented, holds no line break (the signer signs the text
// without them) and is no authorised envelope.
bool NotaFiscal::podeCompletar(const QString &escrito) const
{
    // Indented output, or a note that already holds a protocol number, always goes back to a full
    // rewrite.
    if (m_writer->Gerador().Opcoes.IdentarXML || !m_nfe->procNFe.nProt.isEmpty())
        return false;
    const qsizetype fimInf = escrito.lastIndexOf(QLatin1String("</infNFe>"));
    // 9 is the length of "</infNFe>"; what follows it must be exactly "</NFe>".
    if (fimInf < 0 || QStringView(escrito).mid(fimInf + 9) != u"</NFe>")
        return false;
    return !escrito.contains(u'\n') && !escrito.contains(u'\r');
}

// The text written for signing with the supplement group and the signature after infNFe, as
// the writer gives them from the tree. False when that text cannot take them so: the caller
// writes the whole note again. The signer's document in memory takes the group too, for the
// validation that follows.
bool NotaFiscal::completarAssinado(const QString &escrito, quint64 geracao)
{
    if (!podeCompletar(escrito))
        return false;
    // The pieces are spliced in schema order: everything through "</infNFe>", then infNFeSupl,
    // then Signature, then "</NFe>".
    const qsizetype fimInf = escrito.lastIndexOf(QLatin1String("</infNFe>"));
    const QString supl = m_writer->GerarInfNFeSuplXml();
    const QString assinatura = m_writer->GerarSignatureXml();
    QString texto;
    texto.reserve(escrito.size() + supl.size() + assinatura.size());
    texto += QStringView(escrito).left(fimInf + 9);
    texto += supl;
    texto += assinatura;
    texto += u"</NFe>";
    // SetXMLOriginal resets the generation to 0, so it comes back only if the signer accepts the
    // supplement group into its in-memory document.
    SetXMLOriginal(texto);
    m_xmlAssinado = m_xmlOriginal;
    m_alertas = m_writer->Gerador().ListaDeAlertas.join(QStringLiteral("\r\n"));
    if (geracao != 0 && fiscal().SSL().AcrescentarAoAssinado(geracao, supl, QStringLiteral("infNFe")))
        m_geracaoAssinado = geracao;
    return true;
}

bool NotaFiscal::LerArqIni(const QString &AIniString)
{
    QString texto;
    // Text containing '[', ']' and '=' is read as INI content itself. Anything else must look like
    // a file name: non-empty, under 255 characters, and not markup.
    if (AIniString.contains(u'[') && AIniString.contains(u']') && AIniString.contains(u'=')) {
        texto = AIniString;
    } else {
        const bool nomeDeArquivo = !AIniString.isEmpty() && AIniString.size() < 255
                                   && !(AIniString.contains(u'<') && AIniString.contains(u'>'));
        if (!nomeDeArquivo)
            throw EFiscalNFeException(QStringLiteral("String INI informada não é válida."));
        QFile arquivo(localPath(AIniString));
        if (!arquivo.exists())
            throw EFiscalNFeException(QStringLiteral("Arquivo: %1 não encontrado.").arg(AIniString));
        if (!arquivo.open(QIODevice::ReadOnly))
            throw EFiscalNFeException(QStringLiteral("Arquivo: %1 não pode ser lido.").arg(AIniString));
        const QByteArray bytes = arquivo.readAll();
        // A byte-order mark says UTF-8 or UTF-16; without one, UTF-8 when the bytes are valid
        // UTF-8, else the Windows Latin text of older peers. Nothing is narrowed to a code page.
        if (auto bom = QStringConverter::encodingForData(bytes)) {
            QStringDecoder dec(*bom);
            texto = dec.decode(bytes);
        } else {
            QStringDecoder utf8(QStringDecoder::Utf8);
            // A single invalid UTF-8 byte makes the whole file be read again as Latin-1.
            texto = utf8.decode(bytes);
            if (utf8.hasError())
                texto = QString::fromLatin1(bytes);
        }
        // Drops a byte-order mark left at the start of the decoded text.
        if (texto.startsWith(QChar(0xFEFF)))
            texto.remove(0, 1);
    }

    const TConfiguracoesNFe &cfg = config();
    // The configuration supplies the version, emission form and environment for fields the INI
    // leaves out.
    PadroesNFeIni padroes;
    padroes.versao = VersaoDFToDbl(cfg.Geral().VersaoDF());
    padroes.tpEmis = QString::number(cfg.Geral().FormaEmissaoCodigo());
    padroes.tpAmb = TpAmbToStr(cfg.WebServices().Ambiente());
    try {
        LerNFeIni(*m_nfe, IniTexto(texto), padroes);
    } catch (const EFiscalNFeException &) {
        throw;
    } catch (const EFiscalDFeException &e) {
        throw EFiscalNFeException(e.message());
    }
    // Writes the XML right away, so the note's text matches what the INI filled in.
    GerarXML();
    return true;
}

QString NotaFiscal::GerarNFeIni() const
{
    // Only the digits of the ID are checked as an access key. A note that was never written has no
    // valid key and cannot be exported.
    const QString chave = QString(m_nfe->infNFe.ID).remove(QRegularExpression(QStringLiteral("\\D")));
    if (!ValidarChaveAcesso(chave))
        throw EFiscalNFeException(ModeloDFToPrefixo(config().Geral().ModeloDF())
                                  + QStringLiteral(" Inconsistente para gerar INI. Chave Inválida."));
    return corvane::nfce::GerarNFeIni(*m_nfe);
}

QString NotaFiscal::textoParaValidar() const
{
    // Prefers the signed text. It keeps the span from "<NFe xmlns" through "</NFe>" (6
    // characters), so an nfeProc envelope is left out, and it puts a UTF-8 declaration back in
    // front.
    const QString texto = m_xmlAssinado.isEmpty() ? m_xmlOriginal : m_xmlAssinado;
    const int ini = texto.indexOf(QLatin1String("<NFe xmlns"));
    const int fim = texto.indexOf(QLatin1String("</NFe>"), ini < 0 ? 0 : ini);
    // If either mark is missing, the text is validated whole.
    if (ini < 0 || fim < 0)
        return texto;
    return kDeclaracaoUTF8 + texto.mid(ini, fim + 6 - ini);
}

void NotaFiscal::Validar()
{
    TFiscalNFe &fiscalNFe = fiscal();
    bool ok = false;
    const TVersaoDF versao = DblToVersaoDF(ok, m_nfe->infNFe.Versao());
    const TModeloDF modelo = m_nfe->Ide.modelo == 65 ? moNFCe : moNFe;
    // EhAutorizacao picks between the authorisation layout and the reception layout, and the
    // schema file name follows from that choice.
    const TLayOut layout = TFiscalNFe::EhAutorizacao(versao, modelo, m_nfe->Ide.cUF) ? LayNfeAutorizacao
                                                                                    : LayNfeRecepcao;
    const QString arquivoSchema = fiscalNFe.GerarNomeArqSchema(layout, m_nfe->infNFe.Versao());

    // The signed document still in the signer's memory is validated there; a refusal is looked
    // at again through the text, whose messages name lines and positions.
    QString erro;
    if (m_geracaoAssinado != 0) {
        // The generation is taken only once, so a second Validar goes through the text. An empty
        // optional or a refusal also falls through to the text check.
        const quint64 geracao = std::exchange(m_geracaoAssinado, 0);
        const std::optional<bool> valido = fiscalNFe.SSL().ValidarAssinado(geracao, arquivoSchema, erro);
        if (valido && *valido)
            return;
    }
    if (fiscalNFe.SSL().Validar(textoParaValidar(), arquivoSchema, erro))
        return;

    // The short message names the note number and the writer's alerts. The complete one also adds
    // the schema error; ExibirErroSchema picks which one is raised.
    m_erroValidacao = QStringLiteral("Falha na validação dos dados da nota: ") + QString::number(m_nfe->Ide.nNF)
        + QStringLiteral("\r\n") + m_alertas;
    m_erroValidacaoCompleto = m_erroValidacao + QStringLiteral("\r\n") + erro;
    throw EFiscalNFeException(config().Geral().ExibirErroSchema() ? m_erroValidacaoCompleto : m_erroValidacao);
}

bool NotaFiscal::VerificarAssinatura()
{
    QString erro;
    // A failed check does not raise. It leaves the message in ErroValidacao, which
    // TNotasFiscais::VerificarAssinatura collects.
    const bool ok = fiscal().SSL().VerificarAssinatura(textoParaValidar(), erro, QStringLiteral("infNFe"));
    if (!ok)
        m_erroValidacao = QStringLiteral("Falha na validação da assinatura da nota: ")
            + QString::number(m_nfe->Ide.nNF) + QStringLiteral("\r\n") + erro;
    return ok;
}

// The reader decodes the character entities of each field itself; the text is not decoded as a
// whole first, which would turn an escaped "&lt;" in a product name into markup.
bool NotaFiscal::LerXML(const QString &AXML)
{
    // The text is stored before reading starts, so it stays set even when the reader then fails.
    SetXMLOriginal(AXML);
    QString texto = AXML;
    // Removes every exact occurrence of the namespace attribute, which starts with a space and
    // uses double quotes. A namespace written with single quotes stays.
    texto.remove(kXmlnsNFe);
    m_reader->Leitor().setArquivo(texto);
    return m_reader->LerXml();
}

QString NotaFiscal::CalcularNomeArquivo() const
{
    // An ID "NFe123…" gives "123…-nfe.xml".
    const QString chave = NumID();
    if (chave.isEmpty())
        throw EFiscalNFeException(QStringLiteral("ID Inválido. Impossível Salvar XML"));
    return chave + QStringLiteral("-nfe.xml");
}

QString NotaFiscal::CalcularPathArquivo()
{
    TConfiguracoesNFe &cfg = config();
    // Uses the issue date only when EmissaoPathNFe is set and the date is valid; otherwise it uses
    // today's date from core::hoje.
    const QDate data = cfg.Arquivos().EmissaoPathNFe() && m_nfe->Ide.dEmi.isValid() ? m_nfe->Ide.dEmi.date()
                                                                                    : core::hoje();
    return comSeparador(
        cfg.Arquivos().GetPathNFe(data, m_nfe->Emit.CNPJCPF, m_nfe->Emit.IE, m_nfe->Ide.modelo));
}

// A name that already carries a folder ignores PathArquivo. An empty path uses the configured
// folder for the note.
QString NotaFiscal::CalcularNomeArquivoCompleto(QString NomeArquivo, QString PathArquivo)
{
    if (NomeArquivo.trimmed().isEmpty())
        NomeArquivo = CalcularNomeArquivo();
    if (temPasta(NomeArquivo))
        return NomeArquivo;
    PathArquivo = PathArquivo.trimmed().isEmpty() ? CalcularPathArquivo() : comSeparador(PathArquivo);
    return PathArquivo + NomeArquivo;
}

bool NotaFiscal::GravarXML(const QString &NomeArquivo, const QString &PathArquivo, bool Sincronizar)
{
    // Writes the text only when none exists yet. After Assinar the original and the signed text
    // are the same text, so the signed note is what gets saved.
    if (m_xmlOriginal.isEmpty())
        GerarXML();
    NomeArq = CalcularNomeArquivoCompleto(NomeArquivo, PathArquivo);
    return gravar(NomeArq, m_xmlOriginal, Sincronizar);
}

bool NotaFiscal::gravar(const QString &caminho, const QString &texto, bool sincronizar)
{
    // Skips the disk when this path already got this same text, the file still exists, and either
    // that write was synchronised or none is asked now. For example, an unsynchronised earlier
    // write followed by a synchronised request writes again.
    const auto feito = m_gravados.constFind(caminho);
    if (feito != m_gravados.cend() && (feito->sincronizado || !sincronizar) && feito->texto == texto
        && QFileInfo::exists(localPath(caminho)))
        return true;
    const bool gravou = fiscal().Gravar(caminho, texto, QString(), true, sincronizar);
    // Only successful writes are recorded.
    if (gravou)
        m_gravados.insert(caminho, Gravado{texto, sincronizar});
    return gravou;
}

bool NotaFiscal::GravarTXT(const QString &NomeArquivo, const QString &PathArquivo)
{
    const QString texto = GerarTXT();
    QString caminho = localPath(CalcularNomeArquivoCompleto(NomeArquivo, PathArquivo));
    const QFileInfo info(caminho);
    // Swaps the extension: "a/b/123-nfe.xml" becomes "a/b/123-nfe.txt", and the folder is created
    // when missing.
    caminho = comSeparador(info.path()) + info.completeBaseName() + QStringLiteral(".txt");
    QDir().mkpath(info.path());
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EFiscalNFeException(QStringLiteral("Erro ao salvar.\r\n") + arquivo.errorString());
    // The TXT output is always generated again first, and it is written as UTF-8.
    return arquivo.write(texto.toUtf8()) >= 0;
}

bool NotaFiscal::GravarStream(QIODevice &AStream)
{
    if (m_xmlOriginal.isEmpty())
        GerarXML();
    // Buffers and files are emptied and rewound, so they end up holding this note alone. Any other
    // device is written at its current position.
    if (auto *buffer = qobject_cast<QBuffer *>(&AStream)) {
        buffer->buffer().clear();
        buffer->seek(0);
    } else if (auto *arquivo = qobject_cast<QFileDevice *>(&AStream)) {
        arquivo->resize(0);
        arquivo->seek(0);
    }
    AStream.write(m_xmlOriginal.toUtf8());
    return true;
}

void NotaFiscal::Imprimir()
{
    // Raises when no DANFE is attached; the message uses the model's name.
    IDANFeNFe *danfe = fiscal().DANFE();
    if (!danfe)
        throw EFiscalNFeException(QStringLiteral("Componente DA") + fiscal().GetNomeModeloDFe()
                                  + QStringLiteral(" não associado."));
    danfe->ImprimirDANFE(m_nfe.get());
}

void NotaFiscal::ImprimirPDF()
{
    IDANFeNFe *danfe = fiscal().DANFE();
    if (!danfe)
        throw EFiscalNFeException(QStringLiteral("Componente DA") + fiscal().GetNomeModeloDFe()
                                  + QStringLiteral(" não associado."));
    danfe->ImprimirDANFEPDF(m_nfe.get());
}

void NotaFiscal::EnviarEmail(const QString &sPara, const QString &sAssunto, const QStringList &sMensagem,
                             bool EnviaPDF, const QStringList &sCC, const QStringList &Anexos,
                             const QStringList &sReplyTo)
{
    // Raises every time, whatever the arguments.
    Q_UNUSED(sPara) Q_UNUSED(sAssunto) Q_UNUSED(sMensagem) Q_UNUSED(EnviaPDF) Q_UNUSED(sCC) Q_UNUSED(Anexos)
    Q_UNUSED(sReplyTo)
    throw EFiscalNFeException(QStringLiteral("Componente FiscalMail não associado"));
}

// ---------------------------------------------------------------------------------------------
// TNotasFiscais

TNotasFiscais::TNotasFiscais(TFiscalDFe *AOwner)
    : m_fiscal(dynamic_cast<TFiscalNFe *>(AOwner))
{
    // The list needs TFiscalNFe's configuration and DANFE, so any other owner type is refused at
    // construction.
    if (!m_fiscal)
        throw EFiscalNFeException(QStringLiteral("AOwner deve ser do tipo TFiscalNFe"));
}

TNotasFiscais::~TNotasFiscais() = default;

TConfiguracoesNFe &TNotasFiscais::Configuracoes() const
{
    return m_fiscal->Configuracoes();
}

NotaFiscal *TNotasFiscais::Add()
{
    // Each note holds a reference to this list. Its address stays the same as the vector grows,
    // until the note is removed or Clear runs.
    m_items.push_back(std::make_unique<NotaFiscal>(*this));
    return m_items.back().get();
}

NotaFiscal *TNotasFiscais::Insert(int Index)
{
    // The position is clamped: -3 becomes 0, and 99 with two notes becomes 2, which appends.
    const int pos = qBound(0, Index, Count());
    auto it = m_items.insert(m_items.begin() + pos, std::make_unique<NotaFiscal>(*this));
    return it->get();
}

NotaFiscal *TNotasFiscais::GetItem(int Index) const
{
    // An index out of range gives nullptr, and SetItem then does nothing.
    return (Index < 0 || Index >= Count()) ? nullptr : m_items[size_t(Index)].get();
}

void TNotasFiscais::SetItem(int Index, const NotaFiscal &Value)
{
    if (NotaFiscal *nota = GetItem(Index))
        nota->Assign(Value);
}

void TNotasFiscais::Clear()
{
    m_items.clear();
}

void TNotasFiscais::GerarNFe()
{
    // These loops stop at the first note that raises. Notes before it keep what they got.
    for (auto &nota : m_items)
        nota->GerarXML();
}

void TNotasFiscais::Assinar()
{
    for (auto &nota : m_items)
        nota->Assinar();
}

void TNotasFiscais::Validar()
{
    for (auto &nota : m_items)
        nota->Validar();
}

bool TNotasFiscais::VerificarAssinatura(QString &Erros)
{
    // On an empty list Erros is replaced. Otherwise every note is checked even after a failure,
    // and messages are added to what Erros already holds.
    if (m_items.empty()) {
        Erros = QStringLiteral("Nenhuma ") + m_fiscal->GetNomeModeloDFe() + QStringLiteral(" carregada");
        return false;
    }
    bool ok = true;
    for (auto &nota : m_items) {
        if (!nota->VerificarAssinatura()) {
            ok = false;
            Erros += nota->ErroValidacao() + QStringLiteral("\r\n");
        }
    }
    return ok;
}

namespace {
IDANFeNFe &danfeDe(TFiscalNFe &fiscal)
{
    // Raises when no DANFE is attached, before any print call is made.
    if (!fiscal.DANFE())
        throw EFiscalNFeException(QStringLiteral("Componente DANFE não associado."));
    return *fiscal.DANFE();
}
} // namespace

void TNotasFiscais::Imprimir() { danfeDe(*m_fiscal).ImprimirDANFE(nullptr); }
void TNotasFiscais::ImprimirCancelado() { danfeDe(*m_fiscal).ImprimirDANFECancelado(nullptr); }
void TNotasFiscais::ImprimirResumido() { danfeDe(*m_fiscal).ImprimirDANFEResumido(nullptr); }
void TNotasFiscais::ImprimirPDF() { danfeDe(*m_fiscal).ImprimirDANFEPDF(nullptr); }
void TNotasFiscais::ImprimirResumidoPDF() { danfeDe(*m_fiscal).ImprimirDANFEResumidoPDF(nullptr); }

bool TNotasFiscais::LoadFromFile(const QString &CaminhoArquivo, bool AGerarNFe)
{
    QFile arquivo(localPath(CaminhoArquivo));
    if (!arquivo.open(QIODevice::ReadOnly))
        throw EFiscalNFeException(QStringLiteral("Não foi possível abrir o arquivo ") + CaminhoArquivo
                                  + QStringLiteral(": ") + arquivo.errorString());
    // Unlike an INI file, a note file is accepted only as valid UTF-8.
    const QString texto = decodificar(arquivo.readAll(), QStringLiteral("Arquivo ") + CaminhoArquivo);
    const int antes = Count();
    const bool resultado = LoadFromString(texto, AGerarNFe);
    // Only the notes this load added get the file path as NomeArq. If reading raises, this loop
    // never runs.
    for (int i = antes; i < Count(); ++i)
        m_items[size_t(i)]->NomeArq = CaminhoArquivo;
    return resultado;
}

bool TNotasFiscais::LoadFromIni(const QString &AIniString)
{
    NotaFiscal *nota = Add();
    // A note the reading could not finish is no note of the list.
    auto retira = qScopeGuard([this, nota] {
        for (auto it = m_items.begin(); it != m_items.end(); ++it) {
            if (it->get() == nota) {
                m_items.erase(it);
                break;
            }
        }
    });
    nota->LerArqIni(AIniString);
    retira.dismiss();
    return Count() > 0;
}

QString TNotasFiscais::GerarIni() const
{
    // Exports the first note only; an empty list gives an empty string.
    return m_items.empty() ? QString() : m_items.front()->GerarNFeIni();
}

bool TNotasFiscais::LoadFromStream(QIODevice &AStream, bool AGerarNFe)
{
    // Rewinds first, so the whole device is read whatever its current position.
    AStream.seek(0);
    return LoadFromString(decodificar(AStream.readAll(), QStringLiteral("Conteúdo")), AGerarNFe);
}

// A piece ends at the closing tag of its own envelope: "</nfeProc>" (or "</procNFe>") when the
// envelope opens before the note's "</NFe>", else "</NFe>". A note that cannot be read is taken
// out of the list again before the reader's error passes on.
bool TNotasFiscais::LoadFromString(QString AXMLString, bool AGerarNFe)
{
    // Example: "<nfeProc><NFe>…</NFe><protNFe>…</protNFe></nfeProc><NFe>…</NFe>" splits into two
    // pieces, the first ending at "</nfeProc>" and the second at "</NFe>". Text after the last
    // "</NFe>" is dropped.
    QString resto = semDeclaracao(AXMLString);
    const QString fimNFe = QStringLiteral("</NFe>");
    while (resto.contains(fimNFe)) {
        const int posNFe = resto.indexOf(fimNFe);
        QString fimPeca = fimNFe;
        int posFim = posNFe;
        for (const auto &envelope : {QStringLiteral("nfeProc"), QStringLiteral("procNFe")}) {
            const int abre = resto.indexOf(u'<' + envelope);
            // The opening tag is searched from the start of what remains, and the closing tag from
            // the note's own "</NFe>" onward.
            const int fecha = resto.indexOf(QStringLiteral("</") + envelope + u'>', posNFe);
            if (abre >= 0 && abre < posNFe && fecha >= 0) {
                fimPeca = QStringLiteral("</") + envelope + u'>';
                posFim = fecha;
                break;
            }
        }
        const int corte = posFim + int(fimPeca.size());
        const QString peca = resto.left(corte);
        resto = resto.mid(corte).trimmed();

        NotaFiscal *nota = Add();
        // The note that failed is the last one in the list. Notes read earlier in the same call
        // stay.
        auto retira = qScopeGuard([this] { m_items.pop_back(); });
        nota->LerXML(peca);
        if (AGerarNFe)
            nota->GerarXML();
        retira.dismiss();
    }
    return Count() > 0;
}

bool TNotasFiscais::GravarXML(const QString &PathNomeArquivo)
{
    // Backslashes become '/'. The name is taken after the last '/', and the folder up to and
    // including it. So "c:\saida\" gives an empty name, and each note then computes its own.
    const QString caminho = QString(PathNomeArquivo).replace(QLatin1Char('\\'), QLatin1Char('/'));
    const int barra = caminho.lastIndexOf(QLatin1Char('/'));
    const QString nome = caminho.mid(barra + 1);
    const QString pasta = barra >= 0 ? caminho.left(barra + 1) : QString();
    bool resultado = false;
    // Stops at the first note that fails to save. An empty list returns false.
    for (auto &nota : m_items) {
        resultado = nota->GravarXML(nome, pasta);
        if (!resultado)
            break;
    }
    return resultado;
}

bool TNotasFiscais::GravarTXT(const QString &PathNomeArquivo)
{
    QStringList linhas;
    int notas = 0;
    for (auto &nota : m_items) {
        const QString txt = nota->GerarTXT();
        ++notas;
        // Blank lines are dropped, and the lines of all notes are joined into a single file.
        for (const QString &linha : txt.split(QRegularExpression(QStringLiteral("\r\n|\n"))))
            if (!linha.trimmed().isEmpty())
                linhas.append(linha);
    }
    if (notas == 0)
        return false;
    // The header line gives the note count, for example "NOTA FISCAL|2". Each line is then written
    // with CRLF, as UTF-8.
    linhas.prepend(QStringLiteral("NOTA FISCAL|") + QString::number(notas));

    // With no path given, the file goes to the configured save folder as "NFe.TXT".
    const QString caminho = PathNomeArquivo.trimmed().isEmpty()
        ? m_fiscal->Configuracoes().Arquivos().PathSalvar() + QStringLiteral("NFe.TXT")
        : localPath(PathNomeArquivo);
    QDir().mkpath(QFileInfo(caminho).path());
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EFiscalNFeException(QStringLiteral("Erro ao salvar.\r\n") + arquivo.errorString());
    arquivo.write((linhas.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    return true;
}

} // namespace corvane::nfce
