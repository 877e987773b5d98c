// The closing as a resumable state machine: stops at every stage, then CONFIRMAR again.

#include "dobras_fechamento.h"

#include "sale/closing/comprovantevenda.h"
#include "core/relogio.h"

#include <gtest/gtest.h>

namespace corvane::sale::teste {
namespace {

FamiliasFormas familias()
{
    FamiliasFormas f;
    f.dinheiro = {QStringLiteral("Dinheiro")};
    f.cartaoDebito = {QStringLiteral("Cartão Débito")};
    f.cartaoCredito = {QStringLiteral("Cartão Crédito")};
    f.crediario = {QStringLiteral("Crediário")};
    f.cheque = {QStringLiteral("Cheque")};
    return f;
}

// Cash 20 + debit card 30 + store credit 50 on a total of 95 (change 5).
VendaFechamento vendaMista()
{
    VendaFechamento v;
    v.serieCaixa = QStringLiteral("CX001");
    v.codCaixa = 1;
    v.numeroCupom = QStringLiteral("000123");
    v.numeroCCF = v.numeroCupom;
    v.dataMovimento = QDate(2024, 1, 31);
    v.horaCupom = QTime(10, 0);
    v.itens = {{1, 1, QStringLiteral("ARROZ"), QStringLiteral("UN"), 2, 25, 0, 0, 50, QStringLiteral("060"), 0, false, {}, {}, false, {}},
               {2, 2, QStringLiteral("FEIJAO"), QStringLiteral("UN"), 1, 10, 0, 0, 10, QStringLiteral("060"), 0, true, {}, {}, false, {}},
               {3, 5, QStringLiteral("AGUA"), QStringLiteral("UN"), 9, 5, 0, 0, 45, QStringLiteral("060"), 0, false, {}, {}, false, {}}};
    v.totalCupom = 95;
    v.totalPagar = 95;
    v.pagamentos = {{{QStringLiteral("Dinheiro"), 20}, {QStringLiteral("Cartão Débito"), 30},
                     {QStringLiteral("Crediário"), 50}}};
    v.totalizador = 100;
    v.troco = 5;
    return v;
}

struct Bancada
{
    const core::RelogioInstalado relogio{[] { return QDateTime(QDate(2024, 1, 31), QTime(10, 5)); }};
    ImpressoraDobra impressora;
    CartaoDobra cartao;
    EmissorDobra emissor;
    RegistroDobra registro;
    GravacaoDobra gravacao;
    OperadorDobra operador;
    ConfigFechamento cfg;
    QStringList log;
    int proximo = 500;

    Bancada()
    {
        gravacao.registro = &registro;
        cfg.familias = familias();
        cfg.habTef = true;
        cfg.cadastraCred = true;
        cfg.comprovanteCrediario = 1;
        cfg.comprovanteCrediarioProduto = 1;
        cfg.log = [this](const QString &t) { log << t; };
        cfg.proximoNumero = [this] { return std::optional<QString>(QString::number(proximo++).rightJustified(6, '0')); };
    }
    SequenciaFechamento sequencia()
    {
        return SequenciaFechamento(cfg, {&impressora, &cartao, &emissor, &gravacao, &registro, &operador});
    }
    SequenciaFechamento::Resultado confirma(const VendaFechamento &v = vendaMista()) { return sequencia().confirma(v); }

    // The sale's effects happened exactly once.
    void confereUmaVez()
    {
        EXPECT_EQ(gravacao.cupons.size(), 1);
        EXPECT_EQ(emissor.emissoes, 1);
        EXPECT_EQ(emissor.impressoes, 1);
        EXPECT_EQ(cartao.cobrancas(), 1);
        EXPECT_EQ(cartao.log.filter(QStringLiteral("CONFIRMA")).size(), 1);
        EXPECT_EQ(impressora.conta(QStringLiteral("TOTAIS")), 1);
        EXPECT_EQ(impressora.conta(QStringLiteral("FORMA")), 3);
        EXPECT_EQ(impressora.conta(QStringLiteral("FECHAMENTO")), 1);
        EXPECT_EQ(impressora.conta(QStringLiteral("CENTRALIZADO")), 1);
        EXPECT_EQ(impressora.conta(QStringLiteral("TEXTO")), 5); // card receipt, second copy, 3 debit slips
        EXPECT_EQ(impressora.conta(QStringLiteral("AVANCO")), 1);
        EXPECT_TRUE(gravacao.pendentes.isEmpty());
        EXPECT_TRUE(registro.json.isEmpty());
    }
};

TEST(SequenciaFechamento, VendaCompletaNumaPassada)
{
    Bancada b;
    const auto r = b.confirma();
    ASSERT_EQ(r.fim, SequenciaFechamento::Fim::Gravada) << r.mensagem.toStdString();
    b.confereUmaVez();
    EXPECT_EQ(b.operador.formularios, 1);
    const RegistroFechamento &gravado = b.gravacao.registros.first();
    EXPECT_EQ(gravado.parcelasCrediario, 3);
    EXPECT_TRUE(gravado.comprovanteCrediarioImpresso);
    EXPECT_EQ(gravado.cooCrediario, QStringLiteral("000123"));
    EXPECT_EQ(b.gravacao.vendas.first().cliente.nome, QStringLiteral("MARIA SILVA"));
    // Confirmed only after the store.
    EXPECT_EQ(b.cartao.log.last(), QStringLiteral("CONFIRMA 100"));
}

// A stop at each printer step (the operator answers No to "try again", or the totalize step
// refuses): the next CONFIRMAR resumes without a second document, card charge or slip.
// With the totals, payments and finish joined in one print job, a failed job prints nothing and
// the steps then run one by one: the same stops and resumptions.
TEST(SequenciaFechamento, ParadaEmCadaEtapaRetomaSemRepetir)
{
    const char *etapas[] = {"TOTAIS", "FORMA", "FECHAMENTO", "CENTRALIZADO", "TEXTO", "AVANCO"};
    for (const bool juntos : {false, true})
    for (const char *etapa : etapas) {
        SCOPED_TRACE(juntos ? "um trabalho" : "passo a passo");
        Bancada b;
        b.impressora.juntaTrabalhos = juntos;
        // "TEXTO": the card receipt (told, not retried) and then the second copy fail.
        b.impressora.falhas[QString::fromLatin1(etapa)] = qstrcmp(etapa, "TEXTO") == 0 ? 2 : 1;
        b.operador.respostas = {false};
        const auto primeira = b.confirma();
        const QString e = QString::fromLatin1(etapa);
        const bool slip = e == "CENTRALIZADO" || e == "TEXTO" || e == "AVANCO";
        if (slip) {
            // A store-credit slip abandoned: the sale is still stored, the slips not repeated.
            EXPECT_EQ(primeira.fim, SequenciaFechamento::Fim::Gravada) << etapa;
            EXPECT_TRUE(b.log.contains(QStringLiteral("Erro na impressaão do crediário!"))) << etapa;
            EXPECT_FALSE(b.gravacao.registros.first().comprovanteCrediarioImpresso) << etapa;
            continue;
        }
        ASSERT_EQ(primeira.fim, SequenciaFechamento::Fim::Parada) << etapa;
        EXPECT_EQ(primeira.mensagem, QStringLiteral("Impressora desligada")) << etapa;
        EXPECT_TRUE(b.gravacao.cupons.isEmpty()) << etapa;
        EXPECT_FALSE(b.cartao.log.join(' ').contains(QStringLiteral("DESFAZ"))) << etapa;
        // Another attempt with different values on the panel: the recorded sale is closed.
        VendaFechamento outra = vendaMista();
        outra.pagamentos[0].valor = 999;
        const auto segunda = b.confirma(outra);
        ASSERT_EQ(segunda.fim, SequenciaFechamento::Fim::Gravada) << etapa << segunda.mensagem.toStdString();
        EXPECT_DOUBLE_EQ(b.gravacao.vendas.first().pagamentos[0].valor, 20) << etapa;
        b.confereUmaVez();
        EXPECT_EQ(b.operador.formularios, 1) << etapa;
    }
}

// The grid's closing rows follow the printer steps once, also across a stop and a second
// CONFIRMAR: the totals with the coupon discount, each payment, the change, the customer.
TEST(SequenciaFechamento, LinhasDaGradeUmaVezPorEtapa)
{
    VendaFechamento v = vendaMista();
    v.tipoAjuste = DescontoPercentual;
    v.valorAjuste = 10;
    v.descontoFechamento = 9.5;
    v.totalPagar = 85.5;
    v.pagamentos[0].valor = 10.5;
    v.totalizador = 90.5;
    const QString tracos(62, QLatin1Char('-'));
    const QStringList esperadas = {
        tracos,
        QStringLiteral("</i><b>TOTAL DOS PRODUTOS R$                             95,00</b>"),
        QStringLiteral("</b></i><FONT color=\"#FF0000\">DESCONTO R$                                       -9,50</FONT></b></i>"),
        QStringLiteral("                                        ----------------"),
        QStringLiteral("<b></i>T O T A L   D O   C U P O M   R$                  85,50</b>"),
        QStringLiteral("</b></i>DINHEIRO                                          10,50</b></i>"),
        QStringLiteral("</b></i>CARTÃO DÉBITO                                     30,00</b></i>"),
        QStringLiteral("</b></i>CREDIÁRIO                                         50,00</b></i>"),
        QStringLiteral("</b></i><FONT color=\"#FF0000\">T R O C O   R$                                     5,00</b></i></FONT>"),
        tracos,
        QStringLiteral("Cliente MARIA SILVA                                    "),
        QStringLiteral("Endere: RUA A, 1                                       "),
        QStringLiteral("Cid/UF: NITEROI/RJ 24000-000                           "),
        QStringLiteral("CPF...: 12345678909                                    "),
        tracos,
        QStringLiteral("              Obrigado!!! Volte Sempre!!!               "),
    };
    for (const bool juntos : {false, true}) {
        SCOPED_TRACE(juntos ? "um trabalho" : "passo a passo");
        Bancada b;
        b.impressora.juntaTrabalhos = juntos;
        QStringList linhas;
        b.cfg.grade = [&](const QStringList &l) { linhas << l; };
        ASSERT_EQ(b.confirma(v).fim, SequenciaFechamento::Fim::Gravada);
        EXPECT_EQ(linhas, esperadas);
    }
    for (const bool juntos : {false, true}) {
        SCOPED_TRACE(juntos ? "um trabalho" : "passo a passo");
        // Payment 2 refused and not retried: the rows so far stay; the second CONFIRMAR adds the rest.
        Bancada b;
        b.impressora.juntaTrabalhos = juntos;
        QStringList linhas;
        b.cfg.grade = [&](const QStringList &l) { linhas << l; };
        b.impressora.falhas[QStringLiteral("FORMA")] = 1;
        b.impressora.antes[QStringLiteral("FORMA")] = 1;
        b.operador.respostas = {false};
        ASSERT_EQ(b.confirma(v).fim, SequenciaFechamento::Fim::Parada);
        EXPECT_EQ(linhas, esperadas.mid(0, 6));
        ASSERT_EQ(b.confirma(v).fim, SequenciaFechamento::Fim::Gravada);
        EXPECT_EQ(linhas, esperadas);
    }
}

// The totals, the payments and the finish as one print job: one record save marks them begun
// instead of one per step, and the job prints each of them once, in order.
TEST(SequenciaFechamento, TotaisFormasEFechamentoNumTrabalhoComUmaMarca)
{
    Bancada porPasso;
    ASSERT_EQ(porPasso.confirma().fim, SequenciaFechamento::Fim::Gravada);
    Bancada juntos;
    juntos.impressora.juntaTrabalhos = true;
    ASSERT_EQ(juntos.confirma().fim, SequenciaFechamento::Fim::Gravada);
    juntos.confereUmaVez();
    EXPECT_EQ(juntos.impressora.trabalhos, 1);
    EXPECT_EQ(juntos.impressora.log, porPasso.impressora.log);
    EXPECT_EQ(porPasso.registro.gravacoes - juntos.registro.gravacoes, 4); // 5 steps, 1 mark

    // A job the port refused printed nothing: the steps go one by one.
    Bancada recusado;
    recusado.impressora.juntaTrabalhos = true;
    recusado.impressora.falhas[QStringLiteral("FECHAMENTO")] = 1;
    ASSERT_EQ(recusado.confirma().fim, SequenciaFechamento::Fim::Gravada);
    recusado.confereUmaVez();
    EXPECT_EQ(recusado.impressora.trabalhos, 0);
    EXPECT_EQ(recusado.impressora.log, porPasso.impressora.log);
}

// The closing stopped right after a printer step printed, before its answer was recorded (a
// printer that failed beyond its answer, or a kill): the next CONFIRMAR prints that step again under one "REIMPRESSÃO" line (the receipt's closing block,
// the card receipt, a store-credit slip), or asks the operator before the DANFE of the note is
// printed again. Nothing else is printed twice, and with no stop nothing is marked or asked.
TEST(SequenciaFechamento, EtapaInterrompidaSaiDeNovoSobReimpressaoOuPerguntada)
{
    for (const char *etapa : {"TOTAIS", "FORMA", "FECHAMENTO", "TEXTO", "AVANCO"}) {
        SCOPED_TRACE(etapa);
        Bancada b;
        b.impressora.morre = QString::fromLatin1(etapa);
        ASSERT_EQ(b.confirma().fim, SequenciaFechamento::Fim::Parada); // the record as the stop left it
        const qsizetype antes = b.impressora.log.size();
        ASSERT_EQ(b.confirma().fim, SequenciaFechamento::Fim::Gravada);
        const QStringList depois = b.impressora.log.mid(antes);
        ASSERT_EQ(depois.count(QStringLiteral("CENTRALIZADO REIMPRESSÃO")), 1) << depois.join(" | ").toStdString();
        const qsizetype marca = depois.indexOf(QStringLiteral("CENTRALIZADO REIMPRESSÃO"));
        ASSERT_LT(marca + 1, depois.size());
        EXPECT_EQ(depois.at(marca + 1), b.impressora.log.at(antes - 1)); // the step cut short, again
        EXPECT_EQ(b.gravacao.cupons.size(), 1);
        EXPECT_EQ(b.emissor.impressoes, 1);
        EXPECT_TRUE(b.operador.perguntas.isEmpty());
    }
    for (const bool imprimir : {true, false}) {
        SCOPED_TRACE(imprimir ? "DANFE impresso de novo" : "DANFE não");
        Bancada b;
        b.emissor.morre = true;
        ASSERT_EQ(b.confirma().fim, SequenciaFechamento::Fim::Parada); // the record as the stop left it
        b.operador.respostas = {imprimir};
        ASSERT_EQ(b.confirma().fim, SequenciaFechamento::Fim::Gravada);
        EXPECT_EQ(b.operador.perguntas,
                  QStringList{QStringLiteral("O DANFE da nota 1001 pode não ter sido impresso: imprimir?")});
        EXPECT_EQ(b.emissor.impressoes, imprimir ? 2 : 1);
        EXPECT_FALSE(b.impressora.log.contains(QStringLiteral("CENTRALIZADO REIMPRESSÃO")));
        EXPECT_EQ(b.gravacao.cupons.size(), 1);
    }
    Bancada semQueda;
    ASSERT_EQ(semQueda.confirma().fim, SequenciaFechamento::Fim::Gravada);
    EXPECT_FALSE(semQueda.impressora.log.contains(QStringLiteral("CENTRALIZADO REIMPRESSÃO")));
    EXPECT_TRUE(semQueda.operador.perguntas.isEmpty());
}

// The printer steps' marks lost (their file damaged): the operator is told, and every step not
// recorded done in the database may be on paper already: printed again under the line, the DANFE
// asked.
TEST(SequenciaFechamento, MarcasDanificadasAvisamEReimprimemOQueNaoConstaFeito)
{
    Bancada b;
    b.impressora.morre = QStringLiteral("FECHAMENTO");
    ASSERT_EQ(b.confirma().fim, SequenciaFechamento::Fim::Parada); // the record as the stop left it
    // The record as the database held it before the marks: the steps of the job unknown.
    RegistroFechamento r = RegistroFechamento::deJson(b.registro.json);
    for (const QString &e : {Etapa::Totalizado, Etapa::Pago(1), Etapa::Pago(2), Etapa::Pago(3), Etapa::Finalizado})
        r.etapas.remove(e);
    b.registro.json = r.paraJson();
    b.registro.danificadas = true;
    const qsizetype antes = b.impressora.log.size();
    ASSERT_EQ(b.confirma().fim, SequenciaFechamento::Fim::Gravada);
    ASSERT_EQ(b.operador.avisos.size(), 1);
    EXPECT_TRUE(b.operador.avisos.first().startsWith(QStringLiteral("As marcas de impressão do cupom 000123 estão "
                                                                     "danificadas")))
        << b.operador.avisos.first().toStdString();
    const QStringList depois = b.impressora.log.mid(antes);
    ASSERT_FALSE(depois.isEmpty());
    EXPECT_EQ(depois.first(), QStringLiteral("CENTRALIZADO REIMPRESSÃO"));
    EXPECT_EQ(depois.at(1), b.impressora.log.first()); // the totals again, under the line
    EXPECT_EQ(b.operador.perguntas,
              QStringList{QStringLiteral("O DANFE da nota 1001 pode não ter sido impresso: imprimir?")});
    EXPECT_EQ(b.gravacao.cupons.size(), 1);
}

TEST(SequenciaFechamento, TotalizacaoQueFalhaEhTentadaDeNovo)
{
    Bancada b;
    b.impressora.falhas[QStringLiteral("TOTAIS")] = 1;
    EXPECT_EQ(b.confirma().fim, SequenciaFechamento::Fim::Parada);
    EXPECT_FALSE(RegistroFechamento::deJson(b.registro.json).feita(Etapa::Totalizado));
    EXPECT_EQ(b.confirma().fim, SequenciaFechamento::Fim::Gravada);
    EXPECT_EQ(b.impressora.conta(QStringLiteral("TOTAIS")), 1);
}

TEST(SequenciaFechamento, CartaoRecusadoDesfazOsAprovadosENaoEmiteDocumento)
{
    Bancada b;
    VendaFechamento v = vendaMista();
    v.pagamentos[2] = {QStringLiteral("Cartão Crédito"), 50};
    b.cartao.recusar = {2};
    const auto r = b.confirma(v);
    EXPECT_EQ(r.fim, SequenciaFechamento::Fim::Recusada);
    EXPECT_EQ(r.mensagem, QStringLiteral("Todas as operações foram canceladas, favor tentar novamente."));
    EXPECT_EQ(r.titulo, QStringLiteral("TEF"));
    EXPECT_EQ(b.cartao.log, QStringList({QStringLiteral("PAGA 100/1 30"), QStringLiteral("DESFAZ 100")}));
    EXPECT_EQ(b.emissor.emissoes, 0);
    EXPECT_FALSE(b.gravacao.temporarias);
    // The next CONFIRMAR charges both cards afresh; one charge each is left.
    ASSERT_EQ(b.confirma(v).fim, SequenciaFechamento::Fim::Gravada);
    EXPECT_EQ(b.cartao.cobrancas(), 2);
}

// A slot with the form "TEF" takes the card payment on a terminal without TEF for that sale
// only: the next sale's card slot is not charged through the card client.
TEST(SequenciaFechamento, FormaTEFLigaOCartaoSoParaAVendaQueAUsa)
{
    Bancada b;
    b.cfg.habTef = false;
    b.cfg.cadastraCred = false;
    SequenciaFechamento sequencia = b.sequencia();
    VendaFechamento v = vendaMista();
    v.pagamentos[0] = {QStringLiteral("TEF"), 20};
    v.pagamentos[2] = {QStringLiteral("Dinheiro"), 50};
    ASSERT_EQ(sequencia.confirma(v).fim, SequenciaFechamento::Fim::Gravada);
    EXPECT_EQ(b.cartao.log, QStringList({QStringLiteral("PAGA 100/1 30"), QStringLiteral("CONFIRMA 100")}));

    VendaFechamento outra = vendaMista();
    outra.numeroCupom = outra.numeroCCF = QStringLiteral("000124");
    outra.pagamentos[2] = {QStringLiteral("Dinheiro"), 50};
    ASSERT_EQ(sequencia.confirma(outra).fim, SequenciaFechamento::Fim::Gravada);
    EXPECT_EQ(b.cartao.chamadas, 1);
    EXPECT_EQ(b.gravacao.cupons.size(), 2);
}

TEST(SequenciaFechamento, CartaoAprovadoSemComprovanteEhCanceladoPeloOperador)
{
    Bancada b;
    b.cartao.semComprovantes = true;
    const auto r = b.confirma();
    EXPECT_EQ(r.fim, SequenciaFechamento::Fim::Recusada);
    EXPECT_EQ(r.mensagem, QStringLiteral("Todas as operações foram canceladas, favor tentar novamente."));
    EXPECT_EQ(b.cartao.log, QStringList({QStringLiteral("PAGA 100/1 30"), QStringLiteral("DESFAZ 100")}));
    EXPECT_TRUE(b.log.contains(QStringLiteral("Operação Cancelada: ' Pelo Operador'")));
    EXPECT_EQ(b.emissor.emissoes, 0);
    EXPECT_EQ(b.impressora.log.size(), 0);
}

TEST(SequenciaFechamento, DocumentoRecusadoDesfazCartoesERemoveFormasTemporarias)
{
    Bancada b;
    b.emissor.falha = true;
    const auto r = b.confirma();
    EXPECT_EQ(r.fim, SequenciaFechamento::Fim::Recusada);
    EXPECT_EQ(r.mensagem, QStringLiteral("Erro na Sefaz, Favor tentar novamente"));
    EXPECT_EQ(b.cartao.cobrancas(), 0);
    EXPECT_FALSE(b.gravacao.temporarias);
    b.emissor.falha = false;
    EXPECT_EQ(b.confirma().fim, SequenciaFechamento::Fim::Gravada);
    EXPECT_EQ(b.emissor.emissoes, 1);
}

TEST(SequenciaFechamento, NaPartidaOsCartoesDoCupomAbertoSaoDesfeitosECobradosDeNovo)
{
    Bancada b;
    // A record left by a process that died after the document, one card approved and one
    // asked without an answer recorded.
    VendaFechamento v = vendaMista();
    v.pagamentos[0] = {QStringLiteral("Cartão Crédito"), 20};
    v.troco = 0;
    v.totalizador = 95;
    v.pagamentos[2].valor = 45;
    RegistroFechamento r;
    r.venda = v;
    r.documento = DocumentoEmitido{QStringLiteral("NFCE"), 1001, {}, {}, 0};
    r.cartoes = {{2, 30, QStringLiteral("77"), 1, true, {}, 1, {}, {}, {}, {}, {}}, {1, 20, QStringLiteral("77"), 2, false, {}, 0, {}, {}, {}, {}, {}}};
    b.registro.json = r.paraJson();
    b.emissor.emitido = r.documento;
    b.sequencia().recuperaCartoes();
    EXPECT_EQ(b.cartao.log, QStringList{QStringLiteral("DESFAZ 77")});
    ASSERT_EQ(b.confirma().fim, SequenciaFechamento::Fim::Gravada);
    EXPECT_EQ(b.cartao.log, QStringList({QStringLiteral("DESFAZ 77"), QStringLiteral("PAGA 100/1 30"),
                                         QStringLiteral("PAGA 100/2 20"), QStringLiteral("CONFIRMA 100")}));
    EXPECT_EQ(b.emissor.emissoes, 0); // the recorded document, not a new one
    EXPECT_DOUBLE_EQ(b.gravacao.vendas.first().pagamentos[0].valor, 20);
}

TEST(SequenciaFechamento, EmissaoInterrompidaRetomaComAVendaRegistradaNaoComAdoPainel)
{
    Bancada b;
    // The program stopped while the note of a cash sale was being issued (signed, its answer not
    // recorded); after the restart the panel holds other payments.
    VendaFechamento registrada = vendaMista();
    registrada.pagamentos = {{{QStringLiteral("Dinheiro"), 100}, {}, {}}};
    RegistroFechamento r;
    r.venda = registrada;
    r.emitindo = true;
    b.registro.json = r.paraJson();

    ASSERT_EQ(b.confirma(vendaMista()).fim, SequenciaFechamento::Fim::Gravada);
    ASSERT_TRUE(b.emissor.pedida.has_value());
    ASSERT_EQ(b.gravacao.vendas.size(), 1);
    for (const VendaFechamento &v : {*b.emissor.pedida, b.gravacao.vendas.first()})
        for (int n = 0; n < 3; ++n) {
            EXPECT_EQ(v.pagamentos[n].forma, registrada.pagamentos[n].forma) << n;
            EXPECT_DOUBLE_EQ(v.pagamentos[n].valor, registrada.pagamentos[n].valor) << n;
        }
    EXPECT_TRUE(b.cartao.log.isEmpty()); // the panel's card was never charged
}

TEST(SequenciaFechamento, ConfirmacoesPendentesDeCupomGravadoSaoEnviadasNaPartida)
{
    Bancada b;
    b.gravacao.pendentes = {{2, 30, QStringLiteral("88"), 1, true, {}, 1, QStringLiteral("K"), {}, {}, {}, {}},
                            {3, 10, QStringLiteral("88"), 2, true, {}, 1, QStringLiteral("K"), {}, {}, {}, {}}};
    b.sequencia().recuperaCartoes();
    EXPECT_EQ(b.cartao.log, QStringList{QStringLiteral("CONFIRMA 88")});
    EXPECT_TRUE(b.gravacao.pendentes.isEmpty());
}

TEST(SequenciaFechamento, GravacaoQueFalhaTemLimiteEDepoisRetoma)
{
    Bancada b;
    b.gravacao.falhas = 5;
    const auto r = b.confirma();
    ASSERT_EQ(r.fim, SequenciaFechamento::Fim::Parada);
    EXPECT_TRUE(r.mensagem.startsWith(QStringLiteral("Erro encontrado: lock conflict")));
    EXPECT_TRUE(r.mensagem.endsWith(QStringLiteral("Favor entrar em contato com o suporte se persistir.")));
    EXPECT_EQ(b.log.filter(QStringLiteral("Erro na venda: ")).size(), 3);
    // The finish step and the slips were not printed again on the later passes.
    EXPECT_EQ(b.impressora.conta(QStringLiteral("FECHAMENTO")), 1);
    EXPECT_EQ(b.impressora.conta(QStringLiteral("TEXTO")), 5);
    ASSERT_EQ(b.confirma().fim, SequenciaFechamento::Fim::Gravada);
    b.confereUmaVez();
}

TEST(SequenciaFechamento, NumeroJaGravadoPorOutraVendaRecebeOProximoLivre)
{
    Bancada b;
    b.gravacao.outrasVendas = {vendaMista().chaveCupom()};
    const auto r = b.confirma();
    ASSERT_EQ(r.fim, SequenciaFechamento::Fim::Gravada);
    EXPECT_EQ(r.venda.numeroCupom, QStringLiteral("000500"));
    EXPECT_EQ(b.gravacao.cupons.size(), 1);
}

TEST(SequenciaFechamento, CrediarioCanceladoParaERetomaNoFormulario)
{
    Bancada b;
    b.operador.credito.reset();
    EXPECT_EQ(b.confirma().fim, SequenciaFechamento::Fim::Parada);
    EXPECT_EQ(b.emissor.emissoes, 1);
    EXPECT_EQ(b.impressora.conta(QStringLiteral("TOTAIS")), 0);
    b.operador.credito = OperadorDobra().credito;
    ASSERT_EQ(b.confirma().fim, SequenciaFechamento::Fim::Gravada);
    b.confereUmaVez();
}

// Without a card the issued note's save marks its print begun ahead of the printer steps; a sale
// on store credit whose form the operator leaves has printed nothing: at the next CONFIRMAR the
// DANFE is printed, not taken as printed.
TEST(SequenciaFechamento, CrediarioSemCartaoDeixadoNoFormularioImprimeODocumentoDepois)
{
    Bancada b;
    VendaFechamento v = vendaMista();
    v.pagamentos = {{{QStringLiteral("Dinheiro"), 50}, {QStringLiteral("Crediário"), 50}, {}}};
    b.operador.credito.reset();
    EXPECT_EQ(b.confirma(v).fim, SequenciaFechamento::Fim::Parada);
    EXPECT_EQ(b.emissor.emissoes, 1);
    EXPECT_EQ(b.emissor.impressoes, 0);
    b.operador.credito = OperadorDobra().credito;
    ASSERT_EQ(b.confirma(v).fim, SequenciaFechamento::Fim::Gravada);
    EXPECT_EQ(b.emissor.emissoes, 1);
    EXPECT_EQ(b.emissor.impressoes, 1);
    EXPECT_EQ(b.gravacao.cupons.size(), 1);
}

TEST(SequenciaFechamento, RecusaDeValoresNaoMudaNada)
{
    Bancada b;
    VendaFechamento v = vendaMista();
    v.pagamentos[0] = {QStringLiteral("Cheque"), 20}; // change without cash
    const auto r = b.confirma(v);
    EXPECT_EQ(r.fim, SequenciaFechamento::Fim::Recusada);
    EXPECT_EQ(r.mensagem, QStringLiteral("Troco somente com formas em dinheiro"));
    EXPECT_TRUE(b.registro.json.isEmpty());
    EXPECT_TRUE(b.cartao.log.isEmpty());
}

TEST(ComprovanteVenda, NumeroDoCupomSemChave)
{
    ImpressoraDobra imp;
    ComprovanteVenda c(&imp);
    QString erro;
    const auto d = c.emite(vendaMista(), &erro);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->numero, 123);
    EXPECT_EQ(d->offline, 2);
    EXPECT_TRUE(d->chave.isEmpty());
    VendaFechamento semNumero = vendaMista();
    semNumero.numeroCupom = QStringLiteral("ABC");
    EXPECT_FALSE(c.emite(semNumero, &erro));
    EXPECT_FALSE(erro.isEmpty());
}

// The print question and the copies: none asked prints the copies; No prints nothing and
// opens the drawer; no copies set still prints one. The PDF is written whatever the answer.
TEST(ComprovanteVenda, PerguntaECopias)
{
    struct Caso
    {
        const char *nome;
        int copias;
        bool pergunta;
        bool sim;
        int impressoes;
        int gavetas;
    } casos[] = {
        {"sem pergunta, 2 cópias", 2, false, false, 2, 0},
        {"sem pergunta, 0 cópias", 0, false, false, 1, 0},
        {"pergunta, Sim", 3, true, true, 3, 0},
        {"pergunta, Não", 3, true, false, 0, 1},
    };
    for (const Caso &k : casos) {
        ImpressoraDobra imp;
        int perguntas = 0;
        int gavetas = 0;
        ImpressaoComprovante cfg;
        cfg.copias = k.copias;
        cfg.perguntaImpressao = k.pergunta;
        cfg.pergunta = [&](const QString &texto, const QString &titulo) {
            ++perguntas;
            EXPECT_EQ(texto, QStringLiteral("Deseja imprimir o cupom?"));
            EXPECT_EQ(titulo, QStringLiteral("Corvanetek"));
            return k.sim;
        };
        cfg.abreGaveta = [&] { ++gavetas; };
        int pdfs = 0;
        cfg.pdf = [&](const VendaFechamento &, const DocumentoEmitido &) { ++pdfs; };
        ComprovanteVenda c(&imp, cfg);
        QString erro;
        const auto d = c.emite(vendaMista(), &erro);
        ASSERT_TRUE(d);
        EXPECT_EQ(c.imprime(vendaMista(), *d), RespostaImpressoraOK) << k.nome;
        EXPECT_EQ(imp.conta(QStringLiteral("TEXTO")), k.impressoes) << k.nome;
        EXPECT_EQ(perguntas, k.pergunta ? 1 : 0) << k.nome;
        EXPECT_EQ(gavetas, k.gavetas) << k.nome;
        EXPECT_EQ(pdfs, 1) << k.nome;
    }
}

} // namespace
} // namespace corvane::sale::teste
