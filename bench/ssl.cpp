// Signing and checking a 50-item note through the security facade, with the shop's set-up
// (xmlsec1 signer, certificate from the store folder) and with the libxml2 signer; and judging
// another issuer's note as the document distribution does, its authorities the system's whole
// trust store and the bench's CA (per note: an answer brings hundreds).
// The certificate is made with openssl in a scratch folder at start.
#include "nfce/emission/ssl/fiscaldfessl.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace corvane::nfce;

namespace {

// Returns the scratch folder; on the first call it also builds a CA, a shop key and certificate
// signed by that CA, and a PKCS#12 file with password 1234. Later calls return the same folder and
// never run openssl again.
QTemporaryDir &pasta()
{
    static QTemporaryDir dir;
    // feito is set before the work begins, so the chain is attempted only once even when openssl
    // fails.
    static bool feito = false;
    if (!feito) {
        feito = true;
        // Each openssl call runs in the scratch folder, so the relative file names resolve there.
        // A call waits up to 60 s and counts as a success only if it exits with code 0.
        auto run = [](const QStringList &args) {
            QProcess p;
            p.setWorkingDirectory(dir.path());
            p.start(QStringLiteral("openssl"), args);
            p.waitForFinished(60000);
            return p.exitCode() == 0;
        };
        // The extension file gives the shop certificate a subjectAltName otherName that carries
        // the same digits as its CN and the note's CNPJ.
        QFile ext(dir.path() + "/shop.ext");
        ext.open(QIODevice::WriteOnly);
        ext.write("subjectAltName=otherName:2.16.76.1.3.3;OCTETSTRING:12345678000195\n");
        ext.close();
        // The && chain stops at the first failed step, in this order: CA, shop key and request,
        // shop certificate signed by the CA, then the PFX with the CA added.
        const bool ok =
            run({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem", "-subj",
                 "/CN=AC Bench", "-days", "30"})
            && run({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "shop.key", "-out", "shop.csr", "-subj",
                    "/C=BR/CN=LOJA DEMO LTDA:12345678000195"})
            && run({"x509", "-req", "-in", "shop.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-set_serial",
                    "0x0A1B2C3D4E5F", "-days", "30", "-extfile", "shop.ext", "-out", "shop.pem"})
            && run({"pkcs12", "-export", "-in", "shop.pem", "-inkey", "shop.key", "-certfile", "ca.pem",
                    "-passout", "pass:1234", "-out", "shop.pfx"});
        // A failure is only reported on stderr, and the folder is returned with whatever files
        // exist.
        if (!ok)
            std::fprintf(stderr, "openssl failed\n");
    }
    return dir;
}

// Builds a note with 50 det items of 10.00 each, numbered 1 to 50, so vNF is 500.00. Its infNFe
// element, which carries the Id, is the one the benchmarks name when signing and checking.
QString nota50()
{
    QString det;
    for (int i = 1; i <= 50; ++i)
        det += QStringLiteral("<det nItem=\"%1\"><prod><cProd>%1</cProd><cEAN>SEM GTIN</cEAN>"
                              "<xProd>PRODUTO DE TESTE NUMERO %1</xProd><NCM>22021000</NCM><CFOP>5102</CFOP>"
                              "<uCom>UN</uCom><qCom>1.0000</qCom><vUnCom>10.0000000000</vUnCom><vProd>10.00</vProd>"
                              "<cEANTrib>SEM GTIN</cEANTrib><uTrib>UN</uTrib><qTrib>1.0000</qTrib>"
                              "<vUnTrib>10.0000000000</vUnTrib><indTot>1</indTot></prod><imposto><vTotTrib>1.50</vTotTrib>"
                              "<ICMS><ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102></ICMS>"
                              "<PIS><PISOutr><CST>99</CST><vBC>0.00</vBC><pPIS>0.0000</pPIS><vPIS>0.00</vPIS></PISOutr></PIS>"
                              "<COFINS><COFINSOutr><CST>99</CST><vBC>0.00</vBC><pCOFINS>0.0000</pCOFINS>"
                              "<vCOFINS>0.00</vCOFINS></COFINSOutr></COFINS></imposto></det>")
                   .arg(i);
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
                          "<infNFe Id=\"NFe35240112345678000195650010000000011000000019\" versao=\"4.00\">"
                          "<ide><cUF>35</cUF><mod>65</mod><nNF>1</nNF></ide>"
                          "<emit><CNPJ>12345678000195</CNPJ><xNome>LOJA DEMO LTDA</xNome></emit>")
           + det + QStringLiteral("<total><vNF>500.00</vNF></total></infNFe></NFe>");
}

// The libxml2 signer is paired with OpenSSL crypto, and any other signer with cryCapicom. The
// password must match the one given to openssl's pkcs12 export, and the certificate is loaded only
// after the password and file are set.
void configurar(TDFeSSL &ssl, TSSLXmlSignLib xs)
{
    ssl.SetSSLCryptLib(xs == xsLibXml2 ? cryOpenSSL : cryCapicom);
    ssl.SetSSLXmlSignLib(xs);
    ssl.SetSenha("1234");
    ssl.SetArquivoPFX(pasta().path() + "/shop.pfx");
    ssl.CarregarCertificado();
}

void BM_Assinar(benchmark::State &state)
{
    TDFeSSL ssl;
    // state.range(0) carries the TSSLXmlSignLib value from the BENCHMARK Args, and it is cast back
    // to that type here.
    configurar(ssl, TSSLXmlSignLib(state.range(0)));
    const QString nota = nota50();
    for (auto _ : state)
        benchmark::DoNotOptimize(ssl.Assinar(nota, "NFe", "infNFe"));
    state.SetLabel(state.range(0) == xsLibXml2 ? "libxml2" : "xmlsec1 (MsXmlCapicom)");
}

void BM_Verificar(benchmark::State &state)
{
    TDFeSSL ssl;
    configurar(ssl, TSSLXmlSignLib(state.range(0)));
    // The note is signed once before the loop, so the loop times only verification.
    const QString assinado = ssl.Assinar(nota50(), "NFe", "infNFe");
    QString msg;
    for (auto _ : state) {
        // A failed check reports the verifier's message as the run's error.
        if (!ssl.VerificarAssinatura(assinado, msg, "infNFe"))
            state.SkipWithError(msg.toUtf8().constData());
    }
    state.SetLabel(state.range(0) == xsLibXml2 ? "libxml2" : "xmlsec1 (MsXmlCapicom)");
}

// Checks the note as another issuer's would be checked, trusting a bundle made of the system's CA
// file followed by the bench CA, so the shop certificate can chain to a known authority.
void BM_VerificarEmitente(benchmark::State &state)
{
    TDFeSSL ssl;
    configurar(ssl, xsMsXmlCapicom);
    const QString assinado = ssl.Assinar(nota50(), "NFe", "infNFe");
    QFile sistema(QStringLiteral("/etc/ssl/certs/ca-certificates.crt"));
    QFile ca(pasta().path() + "/ca.pem");
    QFile bundle(pasta().path() + "/confiaveis.pem");
    // If any of the three files fails to open, the benchmark is skipped before the loop, for
    // instance on a system without that CA file.
    if (!sistema.open(QIODevice::ReadOnly) || !ca.open(QIODevice::ReadOnly) || !bundle.open(QIODevice::WriteOnly)) {
        state.SkipWithError("bundle");
        return;
    }
    // The bundle is rewritten on each run of this benchmark, and it is closed before SetCABundle
    // reads it by name.
    bundle.write(sistema.readAll() + ca.readAll());
    bundle.close();
    ssl.SetCABundle(bundle.fileName());
    QString msg;
    for (auto _ : state) {
        if (!ssl.VerificarAssinaturaEmitente(assinado, "infNFe", msg))
            state.SkipWithError(msg.toUtf8().constData());
    }
}

} // namespace

// Registration order sets the run order: the issuer check first, then signing and verifying, each
// once per signer.
BENCHMARK(BM_VerificarEmitente)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Assinar)->Arg(xsMsXmlCapicom)->Arg(xsLibXml2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Verificar)->Arg(xsMsXmlCapicom)->Arg(xsLibXml2)->Unit(benchmark::kMillisecond);

// BENCHMARK_MAIN supplies main, so no QApplication is created in this program.
BENCHMARK_MAIN();
