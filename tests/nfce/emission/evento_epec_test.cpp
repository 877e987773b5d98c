// The EPEC event's detail as the event batch writes it: for an NFC-e the recipient group without
// values followed by the note's total and ICMS, for an NF-e the recipient group with its values;
// each valid under its official detail schema.
#include "ws_support.h"

#include "nfce/emission/component/eventonfe.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace corvane::nfce;

namespace {

// A valid key of model `modelo` for the shop of the test certificate (MT).
QString chaveDe(int modelo)
{
    // The 43 digits before the check digit: state 51, year-month 2405, CNPJ, model, series 001,
    // number 000000123, emission type 4 and code 12345678 (2+4+14+2+3+9+1+8).
    QString sem = QStringLiteral("51") + QStringLiteral("2405") + QStringLiteral("12345678000195")
                  + QString::number(modelo) + QStringLiteral("001") + QStringLiteral("000000123")
                  + QStringLiteral("4") + QStringLiteral("12345678");
    // Modulo 11 check digit: weights 2 to 9 run from the rightmost digit and start over at 2 after
    // 9. A remainder of 0 or 1 gives digit 0; any other remainder r gives 11 − r.
    int soma = 0, peso = 2;
    for (int i = sem.size() - 1; i >= 0; --i) {
        soma += sem.at(i).digitValue() * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int resto = soma % 11;
    return sem + QString::number(resto < 2 ? 0 : 11 - resto);
}

// Builds a one-event EPEC batch for the given model and generates its XML. Returns only the inside
// of detEvento, rewrapped with the version and namespace so the fragment can be checked on its own
// against the detail schema.
QString detalhe(int modelo)
{
    TEventoNFe lote;
    lote.Versao = QStringLiteral("1.00");
    lote.idLote = 1;
    TInfEvento &e = lote.Evento.New()->InfEvento;
    e.tpAmb = taHomologacao;
    e.CNPJ = QStringLiteral("12345678000195");
    e.chNFe = chaveDe(modelo);
    e.dhEvento = QDateTime(QDate(2024, 5, 17), QTime(10, 30, 0));
    e.tpEvento = teEPECNFe;
    e.nSeqEvento = 1;
    TDetEvento &d = e.detEvento;
    d.cOrgaoAutor = 51;
    d.verAplic = QStringLiteral("Corvane 1.0");
    d.dhEmi = QDateTime(QDate(2024, 5, 17), QTime(10, 29, 0));
    d.IE = QStringLiteral("00130000019");
    // Both the recipient's values and the note's totals are filled for either model; the model
    // decides which of them the writer puts out, as the cases below check.
    d.dest.UF = QStringLiteral("MT");
    // Given with punctuation; the cases expect it written as 11 bare digits inside CPF.
    d.dest.CNPJCPF = QStringLiteral("529.982.247-25");
    d.dest.vNF = *Decimal4::fromString(QStringLiteral("150.00"));
    d.dest.vICMS = *Decimal4::fromString(QStringLiteral("27.00"));
    d.vNF = *Decimal4::fromString(QStringLiteral("7.50"));
    d.vICMS = *Decimal4::fromString(QStringLiteral("0.00"));
    // EXPECT rather than ASSERT: on failure the alerts are printed, but the fragment is still
    // returned and checked.
    EXPECT_TRUE(lote.GerarXML()) << lote.Gerador().ListaDeAlertas.join(QLatin1Char('|')).toStdString();
    // Greedy, with dots matching newlines, so the capture runs from the first detEvento start tag
    // to the last end tag.
    static const QRegularExpression re(QStringLiteral("<detEvento[^>]*>(.*)</detEvento>"),
                                       QRegularExpression::DotMatchesEverythingOption);
    return QStringLiteral("<detEvento versao=\"1.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">")
           + re.match(lote.Gerador().ArquivoFormatoXML).captured(1) + QStringLiteral("</detEvento>");
}

} // namespace

TEST(EventoEPEC, TheDetailOfAnNFCeAndOfAnNFeIsValidUnderItsSchema)
{
    // Holds the files written for schema validation; it is removed with them at the end of the
    // test.
    QTemporaryDir dir;
    struct Caso
    {
        int modelo;
        const char *schema;
        // presente must appear and ausente must not. For model 65 the totals follow dest and no
        // vST is written. For 55 the values, vST included, sit inside dest and no total follows
        // it.
        const char *presente;
        const char *ausente;
    } casos[] = {
        {65, "e110140NFCe_v1.00.xsd", "<dest><UF>MT</UF><CPF>52998224725</CPF></dest><vNF>7.50</vNF><vICMS>0.00</vICMS>",
         "<vST>"},
        {55, "e110140NFe_v1.00.xsd",
         "<dest><UF>MT</UF><CPF>52998224725</CPF><vNF>150.00</vNF><vICMS>27.00</vICMS><vST>0.00</vST></dest>", "</dest><vNF>"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.modelo);
        const QString xml = detalhe(c.modelo);
        EXPECT_TRUE(xml.contains(QString::fromLatin1(c.presente))) << xml.toStdString();
        EXPECT_FALSE(xml.contains(QString::fromLatin1(c.ausente))) << xml.toStdString();
        // Fields written the same for both models: tpAutor and tpNF are fixed at 1, and dhEmi
        // comes from the detail's emission time, not the event time.
        EXPECT_TRUE(xml.contains(QStringLiteral("<descEvento>EPEC</descEvento><cOrgaoAutor>51</cOrgaoAutor><tpAutor>1</tpAutor>"
                                                "<verAplic>Corvane 1.0</verAplic><dhEmi>2024-05-17T10:29:00")))
            << xml.toStdString();
        EXPECT_TRUE(xml.contains(QStringLiteral("</dhEmi><tpNF>1</tpNF><IE>00130000019</IE>")))
            << xml.toStdString();
        const QString arquivo = dir.filePath(QStringLiteral("epec%1.xml").arg(c.modelo));
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(xml.toUtf8());
        f.close();
        QByteArray saida;
        // validarSchema returns 0 when the file is valid under the named schema; otherwise its
        // output is printed.
        EXPECT_EQ(wstest::validarSchema(arquivo, QString::fromLatin1(c.schema), &saida), 0) << saida.toStdString();
    }
}
