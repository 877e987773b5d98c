// Speed of the NFC-e model's building blocks: access keys, and tagged fields written with
// TGerador and read back with TLeitor (a note walked item by item must cost time in proportion
// to its size).
#include "nfce/model/chave.h"
#include "nfce/model/gerador.h"
#include "nfce/model/leitor.h"

#include <QDateTime>

#include <benchmark/benchmark.h>

using namespace corvane::nfce;

namespace {

// 100,000 access keys per iteration.
void BM_MontarChaveAcesso100k(benchmark::State &state)
{
    // The date and CNPJ are built once, outside the timed loop, so each iteration measures only
    // key assembly. The CNPJ is passed formatted, punctuation included.
    const QDateTime when(QDate(2024, 1, 15), QTime(10, 0));
    const QString cnpj = QStringLiteral("11.222.333/0001-81");
    for (auto _ : state) {
        for (int n = 1; n <= 100000; ++n) {
            // Both n and 10000000 + n change on every pass, so each of the 100,000 keys is
            // different.
            QString key = MontarChaveAcesso(35, cnpj, 1, when, n, 1, 10000000 + n, 65);
            // Keeps the key observable, so the compiler cannot drop the call as unused.
            benchmark::DoNotOptimize(key);
        }
    }
    // Items reported are iterations × 100,000, so the output reads as keys per second. For
    // example, 3 iterations count 300,000 keys.
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_MontarChaveAcesso100k)->Unit(benchmark::kMillisecond);

// A note-like document: `items` groups "det" of ten fields each.
QString writeItems(int items)
{
    TGerador g;
    g.wGrupo(QStringLiteral("infNFe versao=\"4.00\""));
    for (int i = 1; i <= items; ++i) {
        // Items are numbered from 1, the same index readItems passes to rExtrai for the i-th det.
        g.wGrupo(QStringLiteral("det nItem=\"%1\"").arg(i));
        g.wCampo(tcStr, QStringLiteral("I02"), QStringLiteral("cProd"), 1, 60, 1, QString::number(i));
        g.wCampo(tcStr, QStringLiteral("I03"), QStringLiteral("cEAN"), 0, 14, 1, QStringLiteral("SEM GTIN"));
        // The text has an ampersand and accented letters, so however the writer handles such
        // characters falls inside the timing.
        g.wCampo(tcStr, QStringLiteral("I04"), QStringLiteral("xProd"), 1, 120, 1, QStringLiteral("Pão de queijo & café"));
        g.wCampo(tcStr, QStringLiteral("I05"), QStringLiteral("NCM"), 2, 8, 1, QStringLiteral("19059090"));
        g.wCampo(tcInt, QStringLiteral("I08"), QStringLiteral("CFOP"), 4, 4, 1, 5102);
        g.wCampo(tcStr, QStringLiteral("I09"), QStringLiteral("uCom"), 1, 6, 1, QStringLiteral("UN"));
        g.wCampo(tcDe4, QStringLiteral("I10"), QStringLiteral("qCom"), 1, 15, 1, 2.0);
        g.wCampo(tcDe10, QStringLiteral("I10a"), QStringLiteral("vUnCom"), 1, 21, 1, 4.99);
        g.wCampo(tcDe2, QStringLiteral("I11"), QStringLiteral("vProd"), 1, 15, 1, 9.98);
        g.wCampo(tcInt, QStringLiteral("I17b"), QStringLiteral("indTot"), 1, 1, 1, 1);
        g.wGrupo(QStringLiteral("/det"));
    }
    g.wGrupo(QStringLiteral("/infNFe"));
    // The whole document is the generator's accumulated text once the root group is closed.
    return g.ArquivoFormatoXML;
}

double readItems(const QString &xml, int items)
{
    TLeitor l;
    l.setArquivo(xml);
    // The root group is extracted first, and each det below is then taken at level 2.
    l.rExtrai(1, QStringLiteral("infNFe"));
    double total = 0;
    for (int i = 1; i <= items; ++i) {
        l.rExtrai(2, QStringLiteral("det"), QString(), i);
        // Every read is summed into total so the reads cannot be discarded. The sum itself means
        // nothing.
        total += l.rCampo(tcStr, QStringLiteral("cProd")).toString().size();
        total += l.rCampo(tcStr, QStringLiteral("cEAN")).toString().size();
        total += l.rCampo(tcStr, QStringLiteral("xProd")).toString().size();
        total += l.rCampo(tcStr, QStringLiteral("NCM")).toString().size();
        total += l.rCampo(tcInt, QStringLiteral("CFOP")).toLongLong();
        total += l.rCampo(tcStr, QStringLiteral("uCom")).toString().size();
        total += l.rCampo(tcDe4, QStringLiteral("qCom")).toDouble();
        total += l.rCampo(tcDe10, QStringLiteral("vUnCom")).toDouble();
        // vProd goes through rCampoDecimal rather than rCampo, so that path is measured too.
        total += l.rCampoDecimal(QStringLiteral("vProd")).toDouble();
        total += l.rCampo(tcInt, QStringLiteral("indTot")).toLongLong();
    }
    return total;
}

// 10,000 tagged fields (1,000 items of ten fields) written and read back per iteration.
void BM_EscreverELer10kCampos(benchmark::State &state)
{
    for (auto _ : state) {
        // Writing happens inside the loop, so each iteration pays for both writing and reading.
        const QString xml = writeItems(1000);
        benchmark::DoNotOptimize(readItems(xml, 1000));
    }
    // Ten fields per item × 1,000 items gives 10,000 items per iteration.
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_EscreverELer10kCampos)->Unit(benchmark::kMillisecond);

// Reading only, for notes of growing size: the time per item must stay flat.
void BM_LerNotaPorItens(benchmark::State &state)
{
    const int items = int(state.range(0));
    // The document is written once, before the loop, so only reading is timed.
    const QString xml = writeItems(items);
    for (auto _ : state)
        benchmark::DoNotOptimize(readItems(xml, items));
    // N is the item count, so Complexity() can fit time against size across the four Args, each
    // four times the previous.
    state.SetComplexityN(items);
    state.SetItemsProcessed(state.iterations() * items);
}
BENCHMARK(BM_LerNotaPorItens)->Arg(250)->Arg(1000)->Arg(4000)->Arg(16000)->Complexity()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
