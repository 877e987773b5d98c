/*
 * Turns a note, a note event or a numbering voiding into a prepared report and then shows, prints
 * or exports it. The constructor creates every named data set with its field layout and routes the
 * report's before-print callback to antesDeImprimir. Each Prepare* call enables the data sets,
 * loads its template, applies the owner's document name, fills data through the CarregaDados*
 * methods, prepares and forces the owner's margins. The NFe, Evento and Inutilizacao pointers and
 * m_report are shared by these steps, so a Prepare* call must come before mostrarOuImprimir,
 * exportarPDF or BytesImpressora. The owner passed in is not owned and supplies the settings,
 * printer and FiscalNFe component.
 */
#include "nfce/emission/danfe/fiscalnfefr.h"

#include "nfce/emission/component/fiscalnfe.h"
#include "nfce/emission/danfe/fiscalnfedanfce.h"
#include "nfce/emission/webservices/fiscalnfewebservices.h"
#include "nfce/model/nfe/nfe.h"
#include "platform/core/paths.h"
#include "platform/ports/portwriter.h"
#include "report/escpos.h"
#include "report/output.h"
#include "report/preview.h"
#include "report/reporterror.h"

#include <QDir>
#include <QFileInfo>

namespace corvane::nfce {

using report::FieldType;

namespace {

// The data sets in the order the driver creates them.
const QStringList &nomesCriacao()
{
    // 18 data sets. Every name in nomesRelatorio must also be here, or DataSet throws when
    // enabling it.
    static const QStringList nomes = {
        QStringLiteral("Identificacao"), QStringLiteral("Emitente"), QStringLiteral("Destinatario"),
        QStringLiteral("DadosProdutos"), QStringLiteral("Parametros"), QStringLiteral("Duplicatas"),
        QStringLiteral("CalculoImposto"), QStringLiteral("Transportador"), QStringLiteral("Veiculo"),
        QStringLiteral("Volumes"), QStringLiteral("Eventos"), QStringLiteral("ISSQN"),
        QStringLiteral("Fatura"), QStringLiteral("LocalRetirada"), QStringLiteral("LocalEntrega"),
        QStringLiteral("InformacoesAdicionais"), QStringLiteral("Pagamento"), QStringLiteral("Inutilizacao")};
    return nomes;
}

// The data sets in the order they are enabled on the report.
const QStringList &nomesRelatorio()
{
    // The same 18 names in the order the report sees them.
    static const QStringList nomes = {
        QStringLiteral("Identificacao"), QStringLiteral("Emitente"), QStringLiteral("Destinatario"),
        QStringLiteral("DadosProdutos"), QStringLiteral("CalculoImposto"), QStringLiteral("Transportador"),
        QStringLiteral("Veiculo"), QStringLiteral("Volumes"), QStringLiteral("Eventos"),
        QStringLiteral("ISSQN"), QStringLiteral("Fatura"), QStringLiteral("LocalRetirada"),
        QStringLiteral("LocalEntrega"), QStringLiteral("InformacoesAdicionais"), QStringLiteral("Pagamento"),
        QStringLiteral("Parametros"), QStringLiteral("Duplicatas"), QStringLiteral("Inutilizacao")};
    return nomes;
}

// Field builders: the size matters for text and picture fields; the other types get 0.
report::Field T(const char *n, int size) { return {QString::fromLatin1(n), FieldType::Text, size}; }
report::Field F(const char *n) { return {QString::fromLatin1(n), FieldType::Float, 0}; }
report::Field I(const char *n) { return {QString::fromLatin1(n), FieldType::Integer, 0}; }
report::Field D(const char *n) { return {QString::fromLatin1(n), FieldType::DateTime, 0}; }
report::Field B(const char *n) { return {QString::fromLatin1(n), FieldType::Blob, 0}; }
report::Field P(const char *n, int size) { return {QString::fromLatin1(n), FieldType::Picture, size}; }

// Twelve address fields. The recipient adds the consumer field, and the state registration is 18
// wide for the recipient and 15 for the issuer.
QList<report::Field> camposEndereco(bool comConsumidor, int tamanhoIE)
{
    QList<report::Field> c = {T("XLgr", 60), T("Nro", 60),  T("XCpl", 60),  T("XBairro", 60),
                              T("CMun", 7),  T("XMun", 60), T("UF", 2),     T("CEP", 9),
                              T("CPais", 4), T("XPais", 60), T("Fone", 15), T("IE", tamanhoIE)};
    if (comConsumidor)
        c.append(T("Consumidor", 150));
    return c;
}

QList<report::Field> camposDe(const QString &nome)
{
    if (nome == u"Identificacao")
        return {T("Id", 44),        F("Versao"),         T("Chave", 60),   T("cUF", 2),
                T("cNF", 9),        T("NatOp", 60),      T("IndPag", 1),   T("Mod_", 2),
                T("Serie", 3),      T("NNF", 11),        T("DEmi", 19),    T("DSaiEnt", 10),
                T("TpNF", 1),       T("CMunFG", 7),      T("TpImp", 1),    T("TpEmis", 1),
                T("CDV", 1),        T("TpAmb", 1),       T("FinNFe", 1),   T("ProcEmi", 1),
                T("VerProc", 6),    T("HoraSaida", 10),  T("MensagemFiscal", 200), T("URL", 1000)};
    if (nome == u"Emitente") {
        QList<report::Field> c = {T("CNPJ", 18), T("XNome", 60), T("XFant", 60)};
        c += camposEndereco(false, 15);
        c += {T("IM", 15), T("IEST", 15), T("CRT", 1), T("DESCR_CST", 30), T("DADOS_ENDERECO", 1000)};
        return c;
    }
    if (nome == u"Destinatario") {
        QList<report::Field> c = {T("CNPJCPF", 18), T("XNome", 60)};
        c += camposEndereco(true, 18);
        return c;
    }
    if (nome == u"DadosProdutos")
        return {T("ChaveNFe", 50), T("CProd", 60), T("cEAN", 60), T("XProd", 120), T("infAdProd", 1000),
                T("NCM", 9), T("EXTIPI", 8), T("genero", 8), T("CFOP", 4), T("UCom", 6), F("QCom"),
                F("VUnCom"), T("VProd", 18), T("cEANTrib", 60), T("UTrib", 6), F("QTrib"), F("vUnTrib"),
                T("vFrete", 18), T("vOutro", 18), T("vSeg", 18), T("vDesc", 18), T("ORIGEM", 1),
                T("CST", 3), T("vBC", 18), T("pICMS", 18), T("vICMS", 18), T("vIPI", 18), T("pIPI", 18),
                T("VTotTrib", 18), T("vISSQN", 18), T("vBcISSQN", 18), T("vBcST", 18), T("pMVAST", 18),
                T("pICMSST", 18), T("vICMSST", 18), T("DescricaoProduto", 2000), T("Unidade", 14),
                T("Quantidade", 50), T("ValorUnitario", 50), T("Valorliquido", 18),
                T("ValorAcrescimos", 18)};
    if (nome == u"Parametros")
        return {T("poscanhoto", 1), T("poscanhotolayout", 1), T("ResumoCanhoto", 200), T("Mensagem0", 60),
                T("Imagem", 256), T("Sistema", 300), T("Usuario", 60), T("Fax", 60), T("Site", 60),
                T("Email", 60), T("Desconto", 60), T("TotalLiquido", 60), T("ChaveAcesso_Descricao", 90),
                T("Contingencia_ID", 36), T("Contingencia_Descricao", 60), T("Contingencia_Valor", 60),
                I("LinhasPorPagina"), T("LogoExpandido", 1), T("DESCR_CST", 30),
                T("ConsultaAutenticidade", 300), T("sDisplayFormat", 25), I("iFormato"), I("Casas_qCom"),
                I("Casas_vUnCom"), T("Mask_qCom", 30), T("Mask_vUnCom", 30), B("LogoCarregado"),
                P("QrCodeCarregado", 1000), T("QrCodeLateral", 1), T("ImprimeEm1Linha", 1),
                T("ImprimeEmDuasLinhas", 1), T("DescricaoViaEstabelec", 30), T("Reimpressao", 30), I("QtdeItens"),
                T("ExpandirDadosAdicionaisAuto", 1), I("ImprimeDescAcrescItem"), T("nProt", 30),
                D("dhRecbto")};
    if (nome == u"Duplicatas")
        return {T("NDup", 60), T("DVenc", 10), F("VDup"), T("ChaveNFe", 50)};
    if (nome == u"CalculoImposto")
        return {F("VBC"), F("VICMS"), F("VBCST"), F("VST"), F("VProd"), F("VFrete"), F("VSeg"), F("VDesc"),
                F("vICMSDeson"), F("VII"), F("VIPI"), F("VPIS"), F("VCOFINS"), F("VOutro"), F("VNF"),
                F("VTotTrib"), F("VFCP"), F("VFCPST"), F("VFCPSTRet"), F("VIPIDevol"), F("ValorApagar"),
                F("VTribPerc"), T("VTribFonte", 100), F("vTroco"), F("vTotPago")};
    if (nome == u"Transportador")
        return {T("ModFrete", 20), T("CNPJCPF", 18), T("XNome", 60), T("IE", 15), T("XEnder", 60),
                T("XMun", 60), T("UF", 2)};
    if (nome == u"Veiculo")
        return {T("PLACA", 8), T("UF", 2), T("RNTC", 20)};
    if (nome == u"Volumes")
        return {F("QVol"), T("Esp", 60), T("Marca", 60), T("NVol", 60), F("PesoL"), F("PesoB")};
    if (nome == u"ISSQN")
        return {F("vSERV"), F("vBC"), F("vISS"), F("vDescIncond"), F("vISSRet")};
    if (nome == u"Fatura")
        return {I("iForma"), T("Pagamento", 20), T("nFat", 60), F("vOrig"), F("vDesc"), F("vLiq")};
    if (nome == u"LocalRetirada" || nome == u"LocalEntrega")
        return {T("CNPJ", 18), T("XLgr", 60), T("Nro", 60), T("XCpl", 60), T("XBairro", 60), T("CMun", 7),
                T("XMun", 60), T("UF", 2), T("XNome", 60), T("CEP", 9), T("CPais", 4), T("XPais", 60),
                T("Fone", 15), T("IE", 15)};
    if (nome == u"InformacoesAdicionais")
        return {T("OBS", 6900), I("LinhasOBS"), T("MensagemSEFAZ", 200)};
    if (nome == u"Pagamento")
        return {T("tPag", 50), F("vPag"), F("vTroco"), T("CNPJ", 50), T("tBand", 50), T("cAut", 20)};
    // Any unlisted name, including Eventos and Inutilizacao, starts with no fields.
    return {}; // Eventos and Inutilizacao get theirs when filled
}

bool terminaEmFr3(const QString &s)
{
    // Compares the last four characters as given, ignoring case, so "Modelo.FR3" counts as a file.
    return s.right(4).toUpper() == u".FR3";
}

} // namespace

// The data sets are created once here and live as long as the driver. Later preparations refill
// the same objects.
TFiscalNFeFRClass::TFiscalNFeFRClass(TFiscalDFeDANFeReport *owner) : m_owner(owner)
{
    for (const QString &nome : nomesCriacao()) {
        auto ds = std::make_unique<report::DataSet>(nome);
        ds->defineFields(camposDe(nome));
        m_dataSets.emplace(nome, std::move(ds));
    }
    // Every object about to be printed passes through antesDeImprimir with its name and, for
    // pictures, the picture.
    m_report.onBeforePrint = [this](const QString &objeto, report::Picture *picture) {
        antesDeImprimir(objeto, picture);
    };
}

TFiscalNFeFRClass::~TFiscalNFeFRClass() = default;

report::DataSet &TFiscalNFeFRClass::DataSet(const QString &nome)
{
    const auto it = m_dataSets.find(nome);
    // An unknown name throws ReportError rather than returning a null set.
    if (it == m_dataSets.end())
        throw report::ReportError(QStringLiteral("Conjunto de dados \"%1\" desconhecido.").arg(nome));
    return *it->second;
}

void TFiscalNFeFRClass::SetDataSetsToFrxReport()
{
    // Clears the report's list first, so repeated preparations do not enable a set twice.
    m_report.clearDataSets();
    for (const QString &nome : nomesRelatorio())
        m_report.enableDataSet(&DataSet(nome));
}

void TFiscalNFeFRClass::carregarModelo(const QString &arquivo, const QString &documento)
{
    // "do DANFE", "do EVENTO", but "de INUTILIZAÇÃO".
    const QString de = documento == QStringLiteral("INUTILIZAÇÃO") ? QStringLiteral("de") : QStringLiteral("do");
    // A blank template path throws with the document name in the message.
    if (arquivo.trimmed().isEmpty())
        throw EFiscalNFeDANFEFR(QStringLiteral("Caminho do arquivo de impressão %1 %2 não assinalado.")
                                    .arg(de, documento));
    // A value ending in .fr3 is a file resolved without regard to letter case. Any other value is
    // loaded as template text itself.
    if (terminaEmFr3(arquivo)) {
        // Template names follow the system's Windows paths; the lookup ignores letter case.
        const QString local = localPath(arquivo);
        const QFileInfo info(local);
        const QString achado = findFileIgnoringCase(info.absolutePath(), info.fileName());
        // A file that cannot be found throws with the path as it was given.
        if (achado.isEmpty())
            throw EFiscalNFeDANFEFR(QStringLiteral("Caminho do arquivo de impressão %1 %2 \"%3\" inválido.")
                                        .arg(de, documento, arquivo));
        m_report.loadFromFile(achado);
    } else {
        m_report.loadFromText(arquivo);
    }
}

void TFiscalNFeFRClass::aplicarOpcoes()
{
    if (!m_owner->NomeDocumento().isEmpty())
        m_report.setFileName(m_owner->NomeDocumento());
}

void TFiscalNFeFRClass::forcarMargens()
{
    // Order is top, bottom, left, right.
    const double margens[4] = {m_owner->MargemSuperior, m_owner->MargemInferior, m_owner->MargemEsquerda,
                               m_owner->MargemDireita};
    for (report::PreparedPage &page : m_report.prepared().pages)
        for (int i = 0; i < 4; ++i)
            if (margens[i] > 0)
                page.marginMm[i] = margens[i];
}

bool TFiscalNFeFRClass::PrepareReport(TNFe *ANFE)
{
    SetDataSetsToFrxReport();
    carregarModelo(FastFile, QStringLiteral("DANFE"));
    aplicarOpcoes();
    bool resultado = false;
    bool carregou = false;
    // With a note, only that note is prepared.
    if (ANFE) {
        NFe = ANFE;
        CarregaDadosNFe();
        carregou = true;
        resultado = m_report.prepare(true);
    } else {
        TFiscalNFe *fiscal = m_owner->FiscalNFe();
        if (!fiscal)
            throw EFiscalNFeDANFEFR(QStringLiteral("Propriedade FiscalNFe não assinalada."));
        // Without a note, every note of the component is prepared into one report. Earlier pages
        // are cleared first, and the flag is true only for the first note. The result is that of
        // the last prepare, NFe is left pointing at the last note, and an empty list returns false
        // without forcing margins.
        m_report.clearPrepared();
        TNotasFiscais &notas = fiscal->NotasFiscais();
        for (int i = 0; i < notas.Count(); ++i) {
            NFe = &notas.Items(i)->NFe();
            CarregaDadosNFe();
            carregou = true;
            resultado = m_report.prepare(i == 0);
        }
    }
    if (carregou)
        forcarMargens();
    return resultado;
}

const report::PreparedReport *TFiscalNFeFRClass::GetPreparedReport()
{
    // A blank template returns null before anything is prepared.
    if (FastFile.trimmed().isEmpty())
        return nullptr;
    // Always prepares every note of the component, since it passes no note.
    return PrepareReport(nullptr) ? &m_report.prepared() : nullptr;
}

const report::PreparedReport *TFiscalNFeFRClass::GetPreparedReportEvento()
{
    if (FastFileEvento.trimmed().isEmpty())
        return nullptr;
    return PrepareReportEvento(nullptr) ? &m_report.prepared() : nullptr;
}

const report::PreparedReport *TFiscalNFeFRClass::GetPreparedReportInutilizacao()
{
    if (FastFileInutilizacao.trimmed().isEmpty())
        return nullptr;
    return PrepareReportInutilizacao() ? &m_report.prepared() : nullptr;
}

void TFiscalNFeFRClass::antesDeImprimir(const QString &objeto, report::Picture *picture)
{
    // Nothing is adjusted while no note is loaded, as in an event report with no note.
    if (!NFe)
        return;
    const TNFe &nfe = *NFe;
    const report::DataSet &par = DataSet(QStringLiteral("Parametros"));
    const bool temImagem = !par.value(QStringLiteral("Imagem")).toString().isEmpty();
    // For model 55, only simplified printing is adjusted: the page header and logo show only when
    // Parametros has an image.
    if (nfe.Ide.modelo == 55) {
        if (nfe.Ide.tpImp != tiSimplificado)
            return;
        if (m_report.hasObject(QStringLiteral("PageHeader1"))) {
            m_report.setObjectVisible(QStringLiteral("PageHeader1"), temImagem);
            if (m_report.hasObject(QStringLiteral("ImgLogo")))
                m_report.setObjectVisible(QStringLiteral("ImgLogo"), temImagem);
        }
        return;
    }
    // Models other than 55 and 65 are left as the template defines them.
    if (nfe.Ide.modelo != 65)
        return;
    if (m_report.hasObject(QStringLiteral("ReportTitle1"))) {
        m_report.setObjectVisible(QStringLiteral("ReportTitle1"), temImagem);
        if (m_report.hasObject(QStringLiteral("ImgLogo")))
            m_report.setObjectVisible(QStringLiteral("ImgLogo"), temImagem);
    }
    // A picture whose object name starts with ImgQrCode, in any case, gets the QR code. The note's
    // own QR content is used when present; otherwise a URL is built from the key without its "NFe"
    // prefix, preferring the foreign ID over CNPJ/CPF.
    if (picture && objeto.left(9).compare(QStringLiteral("ImgQrCode"), Qt::CaseInsensitive) == 0) {
        QString qr = nfe.infNFeSupl.qrCode.trimmed();
        if (qr.isEmpty()) {
            TFiscalNFe *fiscal = m_owner->FiscalNFe();
            // Building the URL needs the component, so a missing component throws here.
            if (!fiscal)
                throw EFiscalNFeDANFEFR(QStringLiteral("Propriedade FiscalNFe não assinalada."));
            const QString dest = !nfe.Dest.idEstrangeiro.isEmpty() ? nfe.Dest.idEstrangeiro : nfe.Dest.CNPJCPF;
            QString chave = nfe.infNFe.ID;
            chave.remove(QStringLiteral("NFe"));
            qr = fiscal->GetURLQRCode(nfe.Ide.cUF, nfe.Ide.tpAmb, chave, dest, nfe.Ide.dEmi,
                                      nfe.Total.ICMSTot.vNF, nfe.Total.ICMSTot.vICMS,
                                      nfe.signature.DigestValue, nfe.infNFe.Versao());
        }
        DesenharQRCode(qr, *picture);
    }
    // The visibility checks read the current row of Parametros and CalculoImposto.
    if (m_report.hasObject(QStringLiteral("Memo25")))
        m_report.setObjectVisible(QStringLiteral("Memo25"),
                                  !par.value(QStringLiteral("Contingencia_Valor")).toString().isEmpty());
    if (m_report.hasObject(QStringLiteral("ValorTributos")))
        m_report.setObjectVisible(QStringLiteral("ValorTributos"),
                                  DataSet(QStringLiteral("CalculoImposto")).value(QStringLiteral("VTotTrib")).toDouble() > 0);
    // The contingency bands show for any emission type other than normal.
    const bool contingencia = nfe.Ide.tpEmis != teNormal;
    for (const QString &banda : {QStringLiteral("ChildContingenciaCabecalho"),
                                 QStringLiteral("ChildContingenciaIdentificacao")})
        if (m_report.hasObject(banda))
            m_report.setObjectVisible(banda, contingencia);
}

QByteArray TFiscalNFeFRClass::BytesImpressora() const
{
    report::ReceiptOptions opcoes;
    opcoes.qrMode = ModoQrCodeImpressora;
    // The receipt bytes repeat the owner's copy count.
    opcoes.copies = m_owner->NumCopias();
    return report::receiptBytes(m_report.prepared(), opcoes);
}

void TFiscalNFeFRClass::imprimirPadrao(const report::PreparedReport &r)
{
    // Fewer than one copy prints nothing and raises no error.
    if (m_owner->NumCopias() < 1)
        return; // no copies asked: nothing goes to the printer
    // A report aimed at the system printer goes through it. Any other target is sent as raw bytes
    // to the owner's printer name, or LPT1 when blank.
    if (r.target == u"printer") {
        report::printSystem(r, m_owner->Impressora, m_owner->NumCopias(), m_report.fileName());
        return;
    }
    const QString porta = m_owner->Impressora.isEmpty() ? QStringLiteral("LPT1") : m_owner->Impressora;
    QString erro;
    // A failed port write throws ReportError with the writer's message.
    if (!ports::writePortJob(porta, BytesImpressora(), &erro))
        throw report::ReportError(erro);
}

void TFiscalNFeFRClass::visualizarPadrao(const report::PreparedReport &r)
{
    // The print button's handler captures a copy of the prepared report and prints it through
    // imprimirPadrao.
    report::PreviewWindow janela(r, [this, r] { imprimirPadrao(r); });
    janela.exec();
}

void TFiscalNFeFRClass::mostrarOuImprimir()
{
    const report::PreparedReport &r = m_report.prepared();
    // The hook runs before any preview or print.
    if (AntesDeMostrarOuImprimir)
        AntesDeMostrarOuImprimir();
    // The owner's preview flag chooses between preview and print. A set Visualizar or Imprimir
    // callback replaces the built-in behaviour.
    if (m_owner->MostraPreview) {
        if (Visualizar)
            Visualizar(r);
        else
            visualizarPadrao(r);
    } else {
        if (Imprimir)
            Imprimir(r);
        else
            imprimirPadrao(r);
    }
}

void TFiscalNFeFRClass::ImprimirDANFE(TNFe *ANFE)
{
    if (PrepareReport(ANFE))
        mostrarOuImprimir();
}

// The summary DANFE goes through the same preparation and template as the full one.
void TFiscalNFeFRClass::ImprimirDANFEResumido(TNFe *ANFE) { ImprimirDANFE(ANFE); }

void TFiscalNFeFRClass::exportarPDF(const QString &arquivo, const QString &titulo)
{
    report::PdfInfo info;
    info.author = m_owner->Sistema;
    info.title = titulo;
    info.subject = titulo;
    info.keywords = titulo;
    const QString local = localPath(arquivo);
    const QFileInfo fi(local);
    // The target folder is created when missing; failure throws with the folder path.
    if (!QDir().mkpath(fi.absolutePath()))
        throw report::ReportError(QStringLiteral("Não foi possível criar a pasta \"%1\".").arg(fi.absolutePath()));
    // The exported path is recorded as given, not as the local form used to write the file.
    m_arquivoExportado = arquivo;
    report::exportPdf(m_report.prepared(), local, info);
}

namespace {

QString comBarra(const QString &pasta)
{
    // Examples: "C:\pdf" becomes "C:\pdf\", "/tmp/pdf" becomes "/tmp/pdf/", and a path that mixes
    // both separators gets '/'.
    if (pasta.endsWith(u'/') || pasta.endsWith(u'\\'))
        return pasta;
    return pasta + (pasta.contains(u'\\') && !pasta.contains(u'/') ? u'\\' : u'/');
}

QString soDigitos(const QString &s)
{
    QString d;
    for (const QChar c : s)
        if (c.isDigit())
            d += c;
    return d;
}

} // namespace

void TFiscalNFeFRClass::ImprimirDANFEPDF(TNFe *ANFE)
{
    // A failed preparation clears the last exported path so the owner does not see a stale file.
    if (!PrepareReport(ANFE)) {
        m_arquivoExportado.clear();
        return;
    }
    // The file name is the digits of the note's ID plus "-nfe.pdf". After a multi-note
    // preparation, that is the last note's ID.
    exportarPDF(comBarra(m_owner->GetPathPDF()) + soDigitos(NFe ? NFe->infNFe.ID : QString())
                    + QStringLiteral("-nfe.pdf"),
                QStringLiteral("Nota Fiscal Eletrônica"));
}

bool TFiscalNFeFRClass::PrepareReportEvento(TNFe *ANFE)
{
    SetDataSetsToFrxReport();
    carregarModelo(FastFileEvento, QStringLiteral("EVENTO"));
    aplicarOpcoes();
    TFiscalNFe *fiscal = m_owner->FiscalNFe();
    if (!fiscal)
        throw EFiscalNFeDANFEFR(QStringLiteral("Propriedade FiscalNFe não assinalada."));
    // The event always comes from the component, so a missing component throws first.
    Evento = &fiscal->EventoNFe();
    if (!Evento)
        throw EFiscalNFeDANFEFR(QStringLiteral("Evento não foi assinalado."));
    CarregaDadosEventos();
    TNFe *nota = ANFE;
    // Without a given note, the component's first note is used; with no notes at all, the event
    // prints alone.
    if (!nota && fiscal->NotasFiscais().Count() > 0)
        nota = &fiscal->NotasFiscais().Items(0)->NFe();
    // Variables are cleared on every call, so PossuiNFe exists only when a note was loaded. It
    // holds the quoted literal 'S', as a template expression.
    m_report.clearVariables();
    NFe = nota;
    if (nota) {
        m_report.setVariable(QStringLiteral("PossuiNFe"), QStringLiteral("'S'"));
        CarregaDadosNFe();
    }
    const bool r = m_report.prepare(true);
    // Margins are forced even when preparation fails.
    forcarMargens();
    return r;
}

bool TFiscalNFeFRClass::PrepareReportInutilizacao()
{
    SetDataSetsToFrxReport();
    carregarModelo(FastFileInutilizacao, QStringLiteral("INUTILIZAÇÃO"));
    aplicarOpcoes();
    if (!m_owner->FiscalNFe())
        throw EFiscalNFeDANFEFR(QStringLiteral("Propriedade FiscalNFe não assinalada."));
    // The component's voiding request, once it has the authority's answer, is the one printed.
    if (auto *ws = dynamic_cast<TWebServices *>(m_owner->FiscalNFe()->WebServices())) {
        TNFeInutilizacao &inu = ws->Inutilizacao();
        if (!inu.ID().isEmpty() && inu.cStat() != 0) {
            TRetInutilizacaoDANFE &r = m_inutilizacaoComponente;
            r.Id = inu.ID();
            r.CNPJ = inu.CNPJ;
            r.nProt = inu.Protocolo();
            r.modelo = inu.Modelo;
            r.serie = inu.Serie;
            r.ano = inu.Ano;
            r.nNFIni = inu.NumeroInicial;
            r.nNFFin = inu.NumeroFinal;
            r.xJust = inu.Justificativa();
            r.versao = inu.versao();
            r.tpAmb = inu.TpAmb();
            r.verAplic = inu.verAplic();
            r.cStat = inu.cStat();
            r.xMotivo = inu.xMotivo();
            r.cUF = inu.cUF();
            r.dhRecbto = inu.dhRecbto();
            Inutilizacao = &r;
        }
    }
    // With neither source available, the call throws.
    if (!Inutilizacao)
        throw EFiscalNFeDANFEFR(QStringLiteral("INUTILIZAÇÃO não foi assinalada."));
    CarregaDadosInutilizacao();
    const bool r = m_report.prepare(true);
    forcarMargens();
    return r;
}

void TFiscalNFeFRClass::ImprimirEVENTO(TNFe *)
{
    // The argument is ignored: the event prints with the component's first note, if any.
    if (PrepareReportEvento(nullptr))
        mostrarOuImprimir();
}

void TFiscalNFeFRClass::ImprimirEVENTOPDF(TNFe *ANFE)
{
    if (!PrepareReportEvento(ANFE)) {
        m_arquivoExportado.clear();
        return;
    }
    QString id;
    // The name comes from the first event's ID with its first "ID", in any case, removed, followed
    // by "-procEventoNFe.pdf". An event with no entries yields just the suffix.
    if (Evento && Evento->Evento.Count() > 0)
        id = Evento->Evento.Items(0)->InfEvento.id;
    const qsizetype pos = id.indexOf(QStringLiteral("ID"), 0, Qt::CaseInsensitive);
    if (pos >= 0)
        id.remove(pos, 2);
    exportarPDF(comBarra(m_owner->GetPathPDF()) + id + QStringLiteral("-procEventoNFe.pdf"),
                QStringLiteral("Eventos Nota Fiscal Eletrônica"));
}

void TFiscalNFeFRClass::ImprimirINUTILIZACAO(TNFe *)
{
    if (PrepareReportInutilizacao())
        mostrarOuImprimir();
}

void TFiscalNFeFRClass::ImprimirINUTILIZACAOPDF(TNFe *)
{
    if (!PrepareReportInutilizacao()) {
        m_arquivoExportado.clear();
        return;
    }
    // The file name is the digits of the voiding ID plus "-procInutNFe.pdf".
    exportarPDF(comBarra(m_owner->GetPathPDF()) + soDigitos(Inutilizacao->Id) + QStringLiteral("-procInutNFe.pdf"),
                QStringLiteral("Inutilização de Numeração"));
}

} // namespace corvane::nfce
