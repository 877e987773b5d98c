// Time to write and to read the XML of a 100-item NFC-e (goal: well under a millisecond each).

#include "../tests/nfce/model/nfe_notas.h"

#include "nfce/model/nfe/nfer.h"
#include "nfce/model/nfe/nfew.h"

#include <benchmark/benchmark.h>

using namespace corvane::nfce;

namespace {

// The main-road NFC-e with its four items repeated up to 100 items.
void Nota100(TNFe &nfe)
{
    teste::NotaNFCe(nfe, taProducao, false, true);
    // The copy is taken before growing, so modelo keeps the original items to repeat.
    const TNFe modelo = nfe;
    while (nfe.Det.Count() < 100) {
        TDetCollectionItem *det = nfe.Det.New();
        // Count() already includes the new item. With four originals, the fifth copies index 1,
        // then 2, 3, 0, and so on in turn.
        det->Assign(*modelo.Det.Items(nfe.Det.Count() % 4));
        // The added items are numbered 5 to 100 in order.
        det->Prod.nItem = nfe.Det.Count();
    }
}

void BM_EscreverNota100Itens(benchmark::State &state)
{
    TNFe nfe;
    Nota100(nfe);
    TNFeW escritor(&nfe);
    // This first write is untimed and only checks for alerts.
    if (!escritor.GerarXml())
        state.SkipWithError("alerts while writing");
    for (auto _ : state) {
        escritor.GerarXml();
        benchmark::DoNotOptimize(escritor.Gerador().ArquivoFormatoXML.size());
    }
    // The counter gives the UTF-8 size of the last XML written.
    state.counters["bytes"] = double(escritor.Gerador().ArquivoFormatoXML.toUtf8().size());
}
BENCHMARK(BM_EscreverNota100Itens)->Unit(benchmark::kMicrosecond);

void BM_LerNota100Itens(benchmark::State &state)
{
    TNFe nfe;
    Nota100(nfe);
    TNFeW escritor(&nfe);
    escritor.GerarXml();
    const QString xml = escritor.Gerador().ArquivoFormatoXML;
    TNFe lida;
    for (auto _ : state) {
        TNFeR leitor(&lida);
        leitor.Leitor().setArquivo(xml);
        leitor.LerXml();
        benchmark::DoNotOptimize(lida.Det.Count());
    }
    // The check runs after the loop, on the note the last iteration read.
    if (lida.Det.Count() != 100)
        state.SkipWithError("items lost while reading");
}
BENCHMARK(BM_LerNota100Itens)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
