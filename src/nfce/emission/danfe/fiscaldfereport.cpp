/*
 * Formats numbers with decimal masks, keeps the PDF folder and document name, links a DANFE report
 * to its emission component, and builds the printed texts of a note's fields. SetPathPDF splits
 * its text into a folder and a file name and passes the name to SetNomeDocumento, which can also
 * move the folder. GetPathPDF falls back to the application's "pdf" folder and, when
 * UsaSeparadorPathPDF is set, passes the folder through the virtual CompletarPathPDF. The DANFE
 * override of CompletarPathPDF builds the folder from the first note of the linked component.
 * SetFiscalNFe and the destructor keep the component's DANFE pointer in step with this report, and
 * the base print operations raise until a printer overrides them.
 */
#include "nfce/emission/danfe/fiscaldfereport.h"
#include "core/relogio.h"

#include "nfce/emission/component/fiscalnfe.h"
#include "nfce/emission/danfe/formatacao.h"
#include "nfce/model/enums/impostos.h"
#include "nfce/model/enums/itens.h"
#include "nfce/model/nfe/nfe.h"
#include "platform/core/paths.h"
#include "report/numberformat.h"
#include "report/report.h"

#include <QFileInfo>
#include <QScopeGuard>

#include <qrencode.h>

#include <cmath>

namespace corvane::nfce {

// ---------------------------------------------------------------------------------------------
// Numbers

QString MascaraDeCasas(int casas)
{
    // Any count below 1 yields the integer mask; 3 yields ",0.000".
    if (casas < 1)
        return QStringLiteral("0");
    return QStringLiteral(",0.") + QString(casas, u'0');
}

QString FormatarMascara(double valor, const QString &mascara)
{
    // An empty mask falls back to two decimals.
    return report::formatMask(valor, mascara.isEmpty() ? QStringLiteral(",0.00") : mascara);
}

// ---------------------------------------------------------------------------------------------
// TFiscalDFeReport

TFiscalDFeReport::TFiscalDFeReport() = default;
TFiscalDFeReport::~TFiscalDFeReport() = default;

void TFiscalDFeReport::SetNumCopias(int value)
{
    // Zero is accepted as a count.
    if (value >= 0)
        m_numCopias = value;
}

namespace {

// The separator a path already uses ("\" for a Windows path, else "/").
QChar separadorDe(const QString &caminho)
{
    // A path that holds both kinds of separator, or neither, gets "/"; "C:\pdf" gets "\".
    return caminho.contains(u'\\') && !caminho.contains(u'/') ? u'\\' : u'/';
}

QString comSeparadorFinal(const QString &pasta)
{
    if (pasta.endsWith(u'/') || pasta.endsWith(u'\\'))
        return pasta;
    return pasta + separadorDe(pasta);
}

// Splits at the last separator; folder without the separator.
void separar(const QString &caminho, QString &pasta, QString &arquivo)
{
    // lastIndexOf gives -1 when a separator is absent, so qMax takes the later of the two and
    // mixed paths split correctly: in "a\b/c.pdf", i is 3.
    const qsizetype i = qMax(caminho.lastIndexOf(u'/'), caminho.lastIndexOf(u'\\'));
    // With no separator the whole text is the file name and the folder is empty.
    pasta = i < 0 ? QString() : caminho.left(i);
    arquivo = i < 0 ? caminho : caminho.mid(i + 1);
}

} // namespace

void TFiscalDFeReport::SetPathPDF(const QString &value)
{
    // The comparison uses the untrimmed value against the stored folder, which already ends with a
    // separator.
    if (value == m_pathPDF)
        return;
    QString pasta = value.trimmed();
    QString arquivo;
    // Only a trailing ".pdf" names a file: a dotted folder ("/srv/pdv.v2") stays a folder.
    if (pasta.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) {
        QString p;
        // "/srv/nfce/nota.pdf" gives the folder "/srv/nfce" and the file "nota.pdf".
        separar(pasta, p, arquivo);
        pasta = p;
    }
    // An empty folder, as with a bare "nota.pdf" or a blank value, leaves the stored folder as it
    // is.
    if (!pasta.isEmpty())
        m_pathPDF = comSeparadorFinal(pasta);
    // The file part no longer has a separator, so SetNomeDocumento only sets the name.
    if (!arquivo.isEmpty())
        SetNomeDocumento(arquivo);
}

void TFiscalDFeReport::SetNomeDocumento(const QString &value)
{
    if (value == m_nomeDocumento)
        return;
    QString pasta;
    QString nome;
    // A name that carries a folder also moves the PDF folder: "/tmp/x/nota" sets the folder
    // "/tmp/x/" and the name "nota.pdf".
    separar(value.trimmed(), pasta, nome);
    if (!pasta.isEmpty())
        m_pathPDF = comSeparadorFinal(pasta);
    // A value ending in a separator has no name part and keeps the previous name.
    if (nome.isEmpty())
        return;
    // ".pdf" is added only when there is no suffix, so "nota.v2" and "nota.txt" stay as given.
    if (QFileInfo(nome).suffix().isEmpty())
        nome += QStringLiteral(".pdf");
    m_nomeDocumento = nome;
}

QString TFiscalDFeReport::GetPathPDF() const
{
    QString pasta = m_pathPDF.trimmed();
    // The fallback already ends with "/", so it is usable even when the flag below is off.
    if (pasta.isEmpty())
        pasta = PastaAplicativo() + QStringLiteral("/pdf/");
    // Only with the flag does the folder go through the virtual CompletarPathPDF and then get its
    // trailing separator back.
    if (UsaSeparadorPathPDF)
        pasta = comSeparadorFinal(CompletarPathPDF(pasta));
    return pasta;
}

QString TFiscalDFeReport::FormatarQuantidade(double dValor, bool dForcarDecimais) const
{
    double inteira = 0;
    const double fracao = std::modf(dValor, &inteira);
    // A value with no fraction, such as 3.0, prints as "3" only when the caller passes false; the
    // default forces decimals.
    if (!(std::fabs(fracao) > 0) && !dForcarDecimais)
        return QString::number(qlonglong(inteira));
    // With tdetMascara the user's mask is used; otherwise the count, bounded to 0..4 by
    // TCasasDecimais, builds it.
    if (m_casas.Formato == tdetMascara)
        return FormatarMascara(dValor, m_casas.MaskqCom);
    return FormatarMascara(dValor, MascaraDeCasas(m_casas.qCom()));
}

QString TFiscalDFeReport::FormatarValorUnitario(double dValor) const
{
    if (m_casas.Formato == tdetMascara)
        return FormatarMascara(dValor, m_casas.MaskvUnCom);
    // The unit-price count is bounded to 0..10 by TCasasDecimais.
    return FormatarMascara(dValor, MascaraDeCasas(m_casas.vUnCom()));
}

// ---------------------------------------------------------------------------------------------
// TFiscalDFeDANFeReport

TFiscalDFeDANFeReport::TFiscalDFeDANFeReport() = default;

TFiscalDFeDANFeReport::~TFiscalDFeDANFeReport()
{
    // The component is unlinked only if it still points at this report, so destroying a report
    // that was replaced leaves the new link intact.
    if (m_fiscalNFe && m_fiscalNFe->DANFE() == this)
        m_fiscalNFe->SetDANFE(nullptr);
}

void TFiscalDFeDANFeReport::SetFiscalNFe(TFiscalDFe *componente)
{
    // A null component is allowed and just unlinks; dynamic_cast yields null for any other kind.
    auto *nfe = dynamic_cast<TFiscalNFe *>(componente);
    // The error is raised before anything changes, so the old link stays.
    if (componente && !nfe)
        throw EFiscalNFeException(QStringLiteral("FiscalDANFE.NFE deve ser do tipo TFiscalNFe"));
    if (nfe == m_fiscalNFe)
        return;
    // The previous component is unlinked before this report is attached to the new one.
    if (m_fiscalNFe && m_fiscalNFe->DANFE())
        m_fiscalNFe->SetDANFE(nullptr);
    m_fiscalNFe = nfe;
    if (m_fiscalNFe)
        m_fiscalNFe->SetDANFE(this);
}

void TFiscalDFeDANFeReport::NaoImplementado(const QString &operacao) const
{
    // NomeClasse is virtual, so the message names the concrete printer class.
    throw EFiscalNFeException(operacao + QStringLiteral(" não implementado em: ") + NomeClasse());
}

void TFiscalDFeDANFeReport::ImprimirDANFE(TNFe *) { NaoImplementado(QStringLiteral("ImprimirDANFE")); }

void TFiscalDFeDANFeReport::ImprimirDANFECancelado(TNFe *ANFe)
{
    Cancelada = true;
    // The guard resets Cancelada even when ImprimirDANFE raises, for instance through
    // NaoImplementado.
    const auto fim = qScopeGuard([this] { Cancelada = false; });
    ImprimirDANFE(ANFe);
}

void TFiscalDFeDANFeReport::ImprimirDANFEResumido(TNFe *)
{
    NaoImplementado(QStringLiteral("ImprimirDANFEResumido"));
}
void TFiscalDFeDANFeReport::ImprimirDANFEPDF(TNFe *) { NaoImplementado(QStringLiteral("ImprimirDANFEPDF")); }
void TFiscalDFeDANFeReport::ImprimirDANFEResumidoPDF(TNFe *)
{
    NaoImplementado(QStringLiteral("ImprimirDANFEResumidoPDF"));
}
void TFiscalDFeDANFeReport::ImprimirEVENTO(TNFe *) { NaoImplementado(QStringLiteral("ImprimirEVENTO")); }
void TFiscalDFeDANFeReport::ImprimirEVENTOPDF(TNFe *) { NaoImplementado(QStringLiteral("ImprimirEVENTOPDF")); }
void TFiscalDFeDANFeReport::ImprimirINUTILIZACAO(TNFe *)
{
    NaoImplementado(QStringLiteral("ImprimirINUTILIZACAO"));
}
void TFiscalDFeDANFeReport::ImprimirINUTILIZACAOPDF(TNFe *)
{
    NaoImplementado(QStringLiteral("ImprimirINUTILIZACAOPDF"));
}

QString TFiscalDFeDANFeReport::CompletarPathPDF(const QString &pasta) const
{
    // Without a component or notes, the folder passes through unchanged.
    if (!m_fiscalNFe || m_fiscalNFe->NotasFiscais().Count() == 0)
        return pasta;
    // Only the first note decides the folder.
    const TNFe &nfe = m_fiscalNFe->NotasFiscais().Items(0)->NFe();
    TArquivosConfNFe &arquivos = m_fiscalNFe->Configuracoes().Arquivos();
    // EmissaoPathNFe chooses the note's issue date over today's date.
    const QDate data = arquivos.EmissaoPathNFe() ? nfe.Ide.dEmi.date() : core::hoje();
    QString literal;
    // Model 55 gives "NFe", 65 gives "NFCe", and 0 takes the component's model name; any other
    // model leaves the literal empty.
    if (arquivos.AdicionarLiteral()) {
        if (nfe.Ide.modelo == 55)
            literal = QStringLiteral("NFe");
        else if (nfe.Ide.modelo == 65)
            literal = QStringLiteral("NFCe");
        else if (nfe.Ide.modelo == 0)
            literal = m_fiscalNFe->GetNomeModeloDFe();
    }
    // Returns what the files configuration's GetPath makes of the folder, the literal, the
    // issuer's CNPJ/CPF and IE, and the chosen date.
    return arquivos.GetPath(localPath(pasta), literal, nfe.Emit.CNPJCPF, nfe.Emit.IE, data, literal);
}

QString TFiscalDFeDANFeReport::SeparadorDetalhamentos() const
{
    return QuebraLinhaEmDetalhamentos ? QStringLiteral("\r\n") : QStringLiteral(" - ");
}

QString TFiscalDFeDANFeReport::ManterCodigo(const QString &scEAN, const QString &scProd) const
{
    const QString ean = scEAN.trimmed();
    // The EAN is used only when the flag is on, it is non-blank and it is not "SEM GTIN";
    // otherwise the product code is used.
    if (ImprimeCodigoEan && !ean.isEmpty() && ean != u"SEM GTIN")
        return ean;
    return scProd.trimmed();
}

QString TFiscalDFeDANFeReport::ManterNomeImpresso(const QString &sXNome, const QString &sXFant) const
{
    // The trade name is used only when the flag is on and the name is non-empty.
    return ImprimeNomeFantasia && !sXFant.isEmpty() ? sXFant : sXNome;
}

QString TFiscalDFeDANFeReport::ManterUnidades(const QString &sUCom, const QString &sUTrib) const
{
    QString r = sUCom.trimmed();
    // The tax unit is added on a new line only when it is non-blank.
    if (!sUTrib.trimmed().isEmpty())
        r += QStringLiteral("\r\n") + sUTrib.trimmed();
    return r;
}

QString TFiscalDFeDANFeReport::ManterQuantidades(double dQCom, double dQTrib) const
{
    QString r = FormatarQuantidade(dQCom);
    // A zero or negative tax quantity is left out; both quantities force decimals.
    if (dQTrib > 0)
        r += QStringLiteral("\r\n") + FormatarQuantidade(dQTrib);
    return r;
}

QString TFiscalDFeDANFeReport::ManterValoresUnitarios(double dVCom, double dVTrib) const
{
    QString r = FormatarValorUnitario(dVCom);
    if (dVTrib > 0)
        r += QStringLiteral("\r\n") + FormatarValorUnitario(dVTrib);
    return r;
}

QString TFiscalDFeDANFeReport::ManterInfAdFisco(const TNFe &ANFe) const
{
    const QString &fisco = ANFe.InfAdic.infAdFisco;
    if (fisco.isEmpty())
        return QString();
    // "; " is added only when complementary text follows and the fisco text does not already end
    // with ';': "A" becomes "A; ".
    if (ANFe.InfAdic.infCpl.isEmpty() || fisco.endsWith(u';'))
        return fisco;
    return fisco + QStringLiteral("; ");
}

QString TFiscalDFeDANFeReport::TrataDocumento(const QString &sCNPJCPF) const
{
    if (sCNPJCPF.isEmpty())
        return QString();
    // A length of 14 is taken as CNPJ and any other length as CPF; the label starts with a space.
    return (sCNPJCPF.size() == 14 ? QStringLiteral(" CNPJ: ") : QStringLiteral(" CPF: "))
           + FormatarCNPJouCPF(sCNPJCPF);
}

QString TFiscalDFeDANFeReport::ManterinfAdProd(const TNFe &aNFE, int inItem) const
{
    // Returns empty unless the mode is infDescricao and the index is in range.
    if (ExibeInforAdicProduto != infDescricao || inItem < 0 || inItem >= aNFE.Det.Count())
        return QString();
    QString r = aNFE.Det.Items(inItem)->infAdProd.trimmed();
    // Each ';' becomes the detail separator, "a;b" becoming "a\r\nb", and the separator is then
    // put in front so the text follows the product name in ManterXProd.
    r.replace(u";"_qs, SeparadorDetalhamentos());
    if (!r.isEmpty())
        r = SeparadorDetalhamentos() + r;
    return r;
}

QString TFiscalDFeDANFeReport::ManterInfCompl(const TNFe &ANFe) const { return ANFe.InfAdic.infCpl; }

namespace {

template <typename Lista>
QString listaObservacoes(const Lista &lista)
{
    if (lista.Count() == 0)
        return QString();
    QString r;
    for (int i = 0; i < lista.Count(); ++i) {
        // Entries are joined by ';' with no space, and the list ends with "; ": two entries give
        // "A: x;B: y; ".
        r += lista.Items(i)->xCampo + QStringLiteral(": ") + lista.Items(i)->xTexto;
        if (i < lista.Count() - 1)
            r += u';';
    }
    return r + QStringLiteral("; ");
}

} // namespace

QString TFiscalDFeDANFeReport::ManterInfContr(const TNFe &ANFe) const
{
    return ImprimeInfContr ? listaObservacoes(ANFe.InfAdic.obsCont) : QString();
}

QString TFiscalDFeDANFeReport::ManterObsFisco(const TNFe &ANFe) const
{
    return listaObservacoes(ANFe.InfAdic.obsFisco);
}

QString TFiscalDFeDANFeReport::ManterProcreferenciado(const TNFe &ANFe) const
{
    const auto &lista = ANFe.InfAdic.procRef;
    if (lista.Count() == 0)
        return QString();
    QString r;
    for (int i = 0; i < lista.Count(); ++i) {
        // Uses the same joining as the observation lists, with the process number and its origin.
        r += QStringLiteral("PROCESSO OU ATO CONCESSÓRIO Nº: ") + lista.Items(i)->nProc
             + QStringLiteral(" - ORIGEM: ") + IndProcToDescStr(lista.Items(i)->indProc);
        if (i < lista.Count() - 1)
            r += u';';
    }
    return r + QStringLiteral("; ");
}

QString TFiscalDFeDANFeReport::ManterVprod(double dVProd, double dvDesc) const
{
    // When ImprimeTotalLiquido is on, the discount is taken off.
    return FormatarMascara(ImprimeTotalLiquido ? dVProd - dvDesc : dVProd, QStringLiteral(",0.00"));
}

QString TFiscalDFeDANFeReport::ManterCst(TCRT dCRT, TCSOSNIcms dCSOSN, TCSTIcms dCST) const
{
    // Simples Nacional issuers show the CSOSN; every other CRT shows the ICMS CST.
    return dCRT == crtSimplesNacional ? CSOSNToStr(dCSOSN) : CSTICMSToStr(dCST);
}

QString TFiscalDFeDANFeReport::ManterdvTotTrib(double dvTotTrib) const
{
    // When the flag is off this prints "0,00" rather than an empty text.
    return FormatarMascara(ExibeTotalTributosItem ? dvTotTrib : 0, QStringLiteral(",0.00"));
}

QString TFiscalDFeDANFeReport::ManterXProd(const TNFe &aNFE, int inItem) const
{
    if (inItem < 0 || inItem >= aNFE.Det.Count())
        return QString();
    return aNFE.Det.Items(inItem)->Prod.xProd + ManterinfAdProd(aNFE, inItem);
}

// ---------------------------------------------------------------------------------------------

void DesenharQRCode(const QString &texto, report::Picture &picture)
{
    const QByteArray dados = texto.toUtf8(); // UTF-8, no byte-order mark
    // Version 0 lets libqrencode pick the smallest version that fits, at error-correction level M.
    QRcode *qr = QRcode_encodeData(int(dados.size()), reinterpret_cast<const unsigned char *>(dados.constData()),
                                   0, QR_ECLEVEL_M);
    // libqrencode returns null on failure, and that becomes an exception.
    if (!qr)
        throw EFiscalNFeException(QStringLiteral("Não foi possível gerar o QR Code da NFC-e."));
    const int lado = qr->width + 2; // quiet zone of one module
    QImage img(lado, lado, QImage::Format_RGB32);
    // The background starts white, so only dark modules need setting.
    img.fill(0xFFFFFFFF);
    for (int y = 0; y < qr->width; ++y)
        for (int x = 0; x < qr->width; ++x)
            if (qr->data[y * qr->width + x] & 1)
                img.setPixel(x + 1, y + 1, 0xFF000000);
    // The code is freed once the image holds a copy of its modules.
    QRcode_free(qr);
    picture.image = img;
    picture.qrText = texto;
    picture.modules = true;
}

} // namespace corvane::nfce
