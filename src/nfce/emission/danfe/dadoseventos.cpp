// Filling the data sets of the event and number-voiding prints.
#include "nfce/emission/component/eventonfe.h"
#include "nfce/emission/danfe/fiscalnfefr.h"
#include "nfce/emission/danfe/formatacao.h"
#include "nfce/model/chave.h"
#include "nfce/model/enums/eventos.h"

namespace corvane::nfce {

namespace {

// Any tpAmb other than taHomologacao gets the production label, so both data sets below print one
// of only these two texts.
QString ambiente(TTipoAmbiente tpAmb)
{
    return tpAmb == taHomologacao ? QStringLiteral("HOMOLOGAÇÃO - SEM VALOR FISCAL") : QStringLiteral("PRODUÇÃO");
}

} // namespace

// The field list is defined before the Evento check, so the report finds every column even when
// there is nothing to print. Each event in the collection becomes one row, in collection order.
void TFiscalNFeFRClass::CarregaDadosEventos()
{
    using report::FieldType;
    report::DataSet &ds = DataSet(QStringLiteral("Eventos"));
    ds.defineFields({{QStringLiteral("DescricaoTipoEvento"), FieldType::Text, 150},
                     {QStringLiteral("Modelo"), FieldType::Text, 2},
                     {QStringLiteral("Serie"), FieldType::Text, 3},
                     {QStringLiteral("Numero"), FieldType::Text, 9},
                     {QStringLiteral("MesAno"), FieldType::Text, 5},
                     {QStringLiteral("Barras"), FieldType::Text, 44},
                     {QStringLiteral("ChaveAcesso"), FieldType::Text, 60},
                     {QStringLiteral("cOrgao"), FieldType::Integer, 0},
                     {QStringLiteral("tpAmb"), FieldType::Text, 100},
                     {QStringLiteral("dhEvento"), FieldType::DateTime, 0},
                     {QStringLiteral("TipoEvento"), FieldType::Text, 6},
                     {QStringLiteral("DescEvento"), FieldType::Text, 100},
                     {QStringLiteral("nSeqEvento"), FieldType::Integer, 0},
                     {QStringLiteral("versaoEvento"), FieldType::Text, 10},
                     {QStringLiteral("cStat"), FieldType::Integer, 0},
                     {QStringLiteral("xMotivo"), FieldType::Text, 100},
                     {QStringLiteral("nProt"), FieldType::Text, 20},
                     {QStringLiteral("dhRegEvento"), FieldType::DateTime, 0},
                     {QStringLiteral("xJust"), FieldType::Blob, 0},
                     {QStringLiteral("xCondUso"), FieldType::Blob, 0},
                     {QStringLiteral("xCorrecao"), FieldType::Blob, 0}});
    // With no event collection the data set keeps its fields but gets no rows.
    if (!Evento)
        return;
    for (int i = 0; i < Evento->Evento.Count(); ++i) {
        const TInfEvento &ev = Evento->Evento.Items(i)->InfEvento;
        const QString &chave = ev.chNFe;
        ds.append();
        ds.set(QStringLiteral("DescricaoTipoEvento"), TpEventoToDescStr(ev.tpEvento));
        // Model, series and number are fixed slices of the access key: characters 20–21, 22–24 and
        // 25–33. MesAno puts characters 4–5 before 2–3, so a key holding "2403" at positions 2–5
        // gives "03/24". A shorter key yields shorter or empty slices rather than an error.
        ds.set(QStringLiteral("Modelo"), chave.mid(20, 2));
        ds.set(QStringLiteral("Serie"), chave.mid(22, 3));
        ds.set(QStringLiteral("Numero"), chave.mid(25, 9));
        ds.set(QStringLiteral("MesAno"), chave.mid(4, 2) + u'/' + chave.mid(2, 2));
        // Barras takes the raw key for the barcode, while ChaveAcesso takes the grouped form for
        // reading.
        ds.set(QStringLiteral("Barras"), chave);
        ds.set(QStringLiteral("ChaveAcesso"), FormatarChaveAcesso(chave));
        ds.set(QStringLiteral("cOrgao"), ev.cOrgao);
        ds.set(QStringLiteral("tpAmb"), ambiente(ev.tpAmb));
        ds.set(QStringLiteral("dhEvento"), ev.dhEvento);
        ds.set(QStringLiteral("TipoEvento"), TpEventoToStr(ev.tpEvento));
        ds.set(QStringLiteral("DescEvento"), ev.detEvento.descEvento);
        ds.set(QStringLiteral("nSeqEvento"), ev.nSeqEvento);
        ds.set(QStringLiteral("versaoEvento"), ev.versaoEvento);
        // The authority's answer to this event, as the event send wrote it back.
        const TRetInfEvento &r = Evento->Evento.Items(i)->RetInfEvento;
        // A cStat of zero is read as "no answer recorded", so cStat, xMotivo, nProt and
        // dhRegEvento stay unset on that row. dhRegEvento is also skipped when the date is
        // invalid.
        if (r.cStat != 0) {
            ds.set(QStringLiteral("cStat"), r.cStat);
            ds.set(QStringLiteral("xMotivo"), r.xMotivo);
            ds.set(QStringLiteral("nProt"), r.nProt);
            if (r.dhRegEvento.isValid())
                ds.set(QStringLiteral("dhRegEvento"), r.dhRegEvento);
        }
        // For a correction letter, carriage returns are inserted so the report breaks the text
        // into lines. In the conditions of use, a break goes before the "I" after "com:" and after
        // each ";", and the semicolon is kept. In the correction, each ";" is replaced by the
        // break. The Blob fields take the text as UTF-8 bytes.
        if (ev.tpEvento == teCCe) {
            QString uso = ev.detEvento.xCondUso;
            uso.replace(QStringLiteral("com: I"), QStringLiteral("com:\r I"));
            uso.replace(QStringLiteral(";"), QStringLiteral(";\r"));
            QString correcao = ev.detEvento.xCorrecao;
            correcao.replace(u';', u'\r');
            ds.set(QStringLiteral("xCondUso"), uso.toUtf8());
            ds.set(QStringLiteral("xCorrecao"), correcao.toUtf8());
        } else {
            // Every other event type prints its justification instead, so xCondUso and xCorrecao
            // stay unset on those rows.
            ds.set(QStringLiteral("xJust"), ev.detEvento.xJust.toUtf8());
        }
    }
}

// The parameters set is reloaded first, and the fields are defined before the null check, as for
// events. At most one row is written.
void TFiscalNFeFRClass::CarregaDadosInutilizacao()
{
    using report::FieldType;
    CarregaParametros();
    report::DataSet &ds = DataSet(QStringLiteral("Inutilizacao"));
    ds.defineFields({{QStringLiteral("ID"), FieldType::Text, 44},
                     {QStringLiteral("CNPJ"), FieldType::Text, 20},
                     {QStringLiteral("nProt"), FieldType::Text, 20},
                     {QStringLiteral("Modelo"), FieldType::Integer, 0},
                     {QStringLiteral("Serie"), FieldType::Integer, 0},
                     {QStringLiteral("Ano"), FieldType::Integer, 0},
                     {QStringLiteral("nNFIni"), FieldType::Integer, 0},
                     {QStringLiteral("nNFFin"), FieldType::Integer, 0},
                     {QStringLiteral("xJust"), FieldType::Text, 50},
                     {QStringLiteral("versao"), FieldType::Text, 20},
                     {QStringLiteral("TpAmb"), FieldType::Text, 32},
                     {QStringLiteral("verAplic"), FieldType::Text, 20},
                     {QStringLiteral("cStat"), FieldType::Integer, 0},
                     {QStringLiteral("xMotivo"), FieldType::Text, 50},
                     {QStringLiteral("cUF"), FieldType::Text, 2},
                     {QStringLiteral("dhRecbto"), FieldType::DateTime, 0}});
    if (!Inutilizacao)
        return;
    const TRetInutilizacaoDANFE &r = *Inutilizacao;
    QString id;
    // Only the digits of Id are kept, so a letter prefix drops out: "AB123" becomes "123".
    for (const QChar c : r.Id)
        if (c.isDigit())
            id += c;
    ds.append();
    ds.set(QStringLiteral("ID"), id);
    // The CNPJ is left-padded with zeros to 14 characters before formatting. rightJustified does
    // not cut longer values, and an empty CNPJ reaches the formatter as an empty string.
    ds.set(QStringLiteral("CNPJ"), FormatarCNPJouCPF(r.CNPJ.isEmpty() ? QString() : r.CNPJ.rightJustified(14, u'0')));
    ds.set(QStringLiteral("nProt"), r.nProt);
    ds.set(QStringLiteral("Modelo"), r.modelo);
    ds.set(QStringLiteral("Serie"), r.serie);
    ds.set(QStringLiteral("Ano"), r.ano);
    ds.set(QStringLiteral("nNFIni"), r.nNFIni);
    ds.set(QStringLiteral("nNFFin"), r.nNFFin);
    ds.set(QStringLiteral("xJust"), r.xJust);
    ds.set(QStringLiteral("versao"), r.versao);
    ds.set(QStringLiteral("TpAmb"), ambiente(r.tpAmb));
    ds.set(QStringLiteral("verAplic"), r.verAplic);
    ds.set(QStringLiteral("cStat"), r.cStat);
    ds.set(QStringLiteral("xMotivo"), r.xMotivo);
    // The numeric state code is printed as its state abbreviation.
    ds.set(QStringLiteral("cUF"), CUFtoUF(r.cUF));
    ds.set(QStringLiteral("dhRecbto"), r.dhRecbto);
}

} // namespace corvane::nfce
