// Note ready -> DANFE NFC-e: the receipt-printer bytes and the PDF, for 1, 10 and 50 items.
// Goals: under 20 ms to the bytes and under 50 ms to the PDF for 50 items.
// Also the word wrap of one long field (a note's additional information), and of texts of short
// words or frequent line breaks: linear in the length whatever the shape, goal under 50 ms for
// 1 MB.
#include "nfce/emission/component/fiscalnfe.h"
#include "nfce/emission/danfe/fiscalnfedanfce.h"
#include "nfce/model/chave.h"
#include "nfce/model/nfe_notas.h"
#include "platform/core/memoria.h"
#include "report/report.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace corvane::nfce;

namespace {

void Nota(TNFe &n, int itens)
{
    teste::NotaNFCe(n, taProducao, false, true);
    while (n.Det.Count() < itens) {
        teste::Item(n, "010", "PRODUTO DE TESTE COM DESCRIÇÃO LONGA", "2", 3.5, "7.00");
    }
    const QString chave = MontarChaveAcesso(35, n.Emit.CNPJCPF, 1, n.Ide.dEmi, 1234, 1, 24681357, 65);
    n.infNFe.ID = QStringLiteral("NFe") + chave;
    n.infNFeSupl.qrCode = QStringLiteral("https://www.nfce.fazenda.sp.gov.br/qrcode?p=") + chave
                          + QStringLiteral("|2|1|1|3C9F1B0E7A5D2C4B6E8F0A1B2C3D4E5F60718293");
    n.infNFeSupl.urlChave = QStringLiteral("https://www.nfce.fazenda.sp.gov.br/consulta");
    n.procNFe.nProt = QStringLiteral("135240000012345");
    n.procNFe.dhRecbto = n.Ide.dEmi;
    n.procNFe.cStat = 100;
}

struct Impressora
{
    TFiscalNFe fiscal;
    TFiscalNFeDANFCEFR danfe;
    TNFe *nfe;
    explicit Impressora(int itens)
    {
        danfe.SetFiscalNFe(&fiscal);
        danfe.MostraPreview = false;
        danfe.SetFastFile(QStringLiteral(CORVANE_SOURCE_DIR "/report/DANFeNFCe.fr3"));
        nfe = &fiscal.NotasFiscais().Add()->NFe();
        Nota(*nfe, itens);
    }
};

void BytesImpressora(benchmark::State &state)
{
    Impressora i(int(state.range(0)));
    QByteArray bytes;
    i.danfe.Driver().Imprimir = [&](const corvane::report::PreparedReport &) { bytes = i.danfe.Driver().BytesImpressora(); };
    for (auto _ : state) {
        i.danfe.ImprimirDANFE(i.nfe);
        benchmark::DoNotOptimize(bytes.size());
    }
}

void Pdf(benchmark::State &state)
{
    Impressora i(int(state.range(0)));
    QTemporaryDir pasta;
    i.danfe.SetPathPDF(pasta.path());
    for (auto _ : state)
        i.danfe.ImprimirDANFEPDF(i.nfe);
}

// A field of `range` KB without a blank, wrapped at 48 columns.
void QuebraCampoLongo(benchmark::State &state)
{
    const QString campo(int(state.range(0)) * 1024, QLatin1Char('x'));
    for (auto _ : state)
        benchmark::DoNotOptimize(corvane::report::wrapText(campo, 48).size());
}

// `range` KB of a text of another shape, wrapped at 48 columns: 0 short words, 1 a line break
// (CR LF) every 26 characters, 2 a one-letter line after another.
void QuebraFormas(benchmark::State &state)
{
    const char *formas[] = {"ab cd ", "abcdefghijklmnopqrstuvwx\r\n", "a\n"};
    const QString forma = QString::fromLatin1(formas[state.range(1)]);
    QString texto;
    while (texto.size() < state.range(0) * 1024)
        texto += forma;
    for (auto _ : state)
        benchmark::DoNotOptimize(corvane::report::wrapText(texto, 48).size());
}

} // namespace

BENCHMARK(QuebraCampoLongo)->Arg(64)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(QuebraFormas)->ArgsProduct({{256, 1024}, {0, 1, 2}})->Unit(benchmark::kMillisecond);
BENCHMARK(BytesImpressora)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(Pdf)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);

// The allocator set up as the till's start-up sets it: both sides run in this process with it.
int main(int argc, char **argv)
{
    corvane::ajustaAlocador();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
