// The scripted card client: dialogues through the callbacks, its outcomes and return codes, and
// the log of charges, confirmations and undos that outlives a killed process.
#include "devices/tef/simuladortef.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <deque>
#include <sys/wait.h>
#include <unistd.h>

using namespace corvane::tef;

namespace {

// Callbacks answering from queues and recording what the client asked.
class EventosRoteirizados : public EventosClienteTEF
{
public:
    std::deque<std::pair<Continuacao, QString>> menus;   // continuation and chosen option
    std::deque<std::pair<Continuacao, QString>> valores;
    std::deque<bool> booleanas;
    int interromperApos = -1;   // the n-th InterromperColetaDados answers interrupt (from 0)
    // Counts InterromperColetaDados calls, from 0, for comparison with interromperApos.
    int consultas = 0;
    QStringList log;

    void ExibirMensagem(bool, bool, const QString &m) override { log << "msg:" + m; }
    void LimparMensagem(bool, bool) override { log << "limpar"; }
    void AguardarTeclaOperador(const QString &m) override { log << "tecla:" + m; }
    bool LerRespostaBooleana(const QString &m) override
    {
        log << "pergunta:" + m;
        // With no queued answer the question is answered yes.
        bool r = booleanas.empty() ? true : booleanas.front();
        if (!booleanas.empty())
            booleanas.pop_front();
        return r;
    }
    Continuacao ExibirMenuOpcoesOperador(const QString &t, const QStringList &, QString &o) override
    {
        log << "menu:" + t;
        return tirar(menus, o);
    }
    Continuacao LerValor(const QString &m, int, int, QString &v) override
    {
        log << "valor:" + m;
        return tirar(valores, v);
    }
    Continuacao LerDadosDiversos(const QString &m, TipoDado, QString &d) override
    {
        log << "dados:" + m;
        return tirar(valores, d);
    }
    Continuacao InterromperColetaDados() override
    {
        // Interrupts exactly once, on the call whose index equals interromperApos. The default of
        // -1 never matches.
        return consultas++ == interromperApos ? Continuacao::Interromper : Continuacao::Continuar;
    }
    bool ImprimirLeituraX() override { return true; }
    bool VerificarCupomFiscalAberto() override { return true; }

private:
    // An empty queue answers Interromper, so any unscripted menu or value cancels the transaction.
    static Continuacao tirar(std::deque<std::pair<Continuacao, QString>> &fila, QString &saida)
    {
        if (fila.empty())
            return Continuacao::Interromper;
        auto [c, texto] = fila.front();
        fila.pop_front();
        saida = texto;
        return c;
    }
};

class SimuladorTEFTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString registro = dir.filePath("tef/simulador.log");
    EventosRoteirizados eventos;

    // Charges a coupon with a fixed restriction string, time and date. The error text is copied
    // out only when a pointer is given.
    int cobrar(SimuladorTEF &tef, const QByteArray &cupom, double valor, QString *erro = nullptr)
    {
        QString e;
        const int r = tef.executarFuncaoSiTef(FuncaoSiTef::fcsPadrao, cupom, e, "TEF",
                                              "{TipoTratamento=4}", QTime(10, 0), QDate(2026, 12, 12),
                                              valor);
        if (erro)
            *erro = e;
        return r;
    }
    // Produces "EVENT transaction coupon" lines, for example "APROVADA 1 000042", with names
    // indexed by the record's event number.
    QStringList eventosDoLog() const
    {
        QStringList s;
        for (const RegistroTEF &r : SimuladorTEF::lerRegistro(registro)) {
            static const char *nomes[] = {"APROVADA", "CONFIRMADA", "DESFEITA", "NEGADA"};
            s << QStringLiteral("%1 %2 %3").arg(nomes[r.evento]).arg(r.transacao)
                     .arg(QString::fromLatin1(r.cupomFiscal));
        }
        return s;
    }
};

} // namespace

TEST_F(SimuladorTEFTest, ApprovedPaymentRunsTheDialogueAndStaysPendingUntilConfirmedOnce)
{
    SimuladorTEF tef(registro);
    tef.setEventos(&eventos);
    tef.enfileirar(RoteiroTEF::aprovar({
        PassoRoteiro::mensagem("Insira o cartão"),
        PassoRoteiro::menu("Forma de pagamento", {"1:A vista", "2:Parcelado"}),
        PassoRoteiro::valor("Numero de parcelas", 1, 2),
    }));
    // One scripted answer for the menu and one for the number of installments, used in order.
    eventos.menus.push_back({Continuacao::Continuar, "2:Parcelado"});
    eventos.valores.push_back({Continuacao::Continuar, "3"});

    tef.iniciarTransacaoTEF();
    EXPECT_EQ(cobrar(tef, "000042", 50.0), RetornoCliSiTef::Ok);
    EXPECT_TRUE(tef.transacaoAprovada());
    EXPECT_EQ(eventos.log, QStringList({"msg:Insira o cartão", "menu:Forma de pagamento",
                                        "valor:Numero de parcelas"}));
    // Each operator answer is recorded with the kind of step it answered.
    EXPECT_EQ(tef.respostas(), QStringList({"menu:2:Parcelado", "valor:3"}));
    EXPECT_EQ(tef.retornosPadrao().valorCampo100(), "02");
    EXPECT_FALSE(tef.retornosPadrao().valorCampo133().isEmpty());
    ASSERT_EQ(tef.cuponsDisponiveis().size(), 2);
    EXPECT_TRUE(tef.comprovanteTEF1aVia().join('\n').contains("VIA CLIENTE"));
    EXPECT_TRUE(tef.comprovanteTEF2aVia().join('\n').contains("VALOR: R$ 50,00"));
    // The approved charge stays pending until it is confirmed.
    EXPECT_EQ(SimuladorTEF::pendentes(registro).size(), 1);

    tef.confirmacaoVendaImpressaoCupom("000042", 0, QTime(10, 0), QDate(2026, 12, 12));
    // A second confirmation of the same coupon adds no log event.
    tef.confirmacaoVendaImpressaoCupom("000042", 0, QTime(10, 0), QDate(2026, 12, 12));
    tef.cancelarVendasPendentes();   // nothing left to undo
    EXPECT_EQ(eventosDoLog(), QStringList({"APROVADA 1 000042", "CONFIRMADA 1 000042"}));
    EXPECT_TRUE(SimuladorTEF::pendentes(registro).isEmpty());
}

TEST_F(SimuladorTEFTest, EveryOutcomeOtherThanApprovalAnswersItsCodeAndChargesNothing)
{
    const QList<PassoRoteiro> menu = {PassoRoteiro::menu("Menu", {"1:Credito"})};
    struct Caso
    {
        const char *nome;
        RoteiroTEF roteiro;
        std::function<void(EventosRoteirizados &)> preparar;
        int codigo;
        QString erro;
    };
    // A refusal code is passed through when given, and NegadaServidor is used when it is not.
    // Timeout gives SemComunicacao. interromperApos 0 cancels at the first poll, and 2 cancels
    // during the wait. A hundred back answers on the only menu end as an operator cancel.
    const QList<Caso> casos = {
        {"recusada pela autorizadora", RoteiroTEF::recusar("Cartao vencido", 51), {}, 51,
         "Cartao vencido"},
        {"recusada sem texto", RoteiroTEF::recusar(QString()), {}, RetornoCliSiTef::NegadaServidor, ""},
        {"tempo esgotado", RoteiroTEF::tempoEsgotado(), {}, RetornoCliSiTef::SemComunicacao,
         "Sem comunicação com o SiTef."},
        {"erro do pinpad", RoteiroTEF::erro(RetornoCliSiTef::ErroPinpad), {}, RetornoCliSiTef::ErroPinpad,
         ""},
        {"menu fechado pelo operador", RoteiroTEF::aprovar(menu),
         [](EventosRoteirizados &e) { e.menus.push_back({Continuacao::Interromper, ""}); },
         RetornoCliSiTef::CanceladaOperador, "Operação cancelada pelo operador."},
        {"botao cancelar entre passos", RoteiroTEF::aprovar(menu),
         [](EventosRoteirizados &e) { e.interromperApos = 0; }, RetornoCliSiTef::CanceladaOperador,
         "Operação cancelada pelo operador."},
        {"cancelar durante a espera", RoteiroTEF::aprovar({PassoRoteiro::aguardar(5000)}),
         [](EventosRoteirizados &e) { e.interromperApos = 2; }, RetornoCliSiTef::CanceladaOperador,
         "Operação cancelada pelo operador."},
        {"pergunta respondida nao", RoteiroTEF::aprovar({PassoRoteiro::pergunta("Confirma?")}),
         [](EventosRoteirizados &e) { e.booleanas.push_back(false); }, RetornoCliSiTef::CanceladaOperador,
         "Operação cancelada pelo operador."},
        {"voltar sem fim", RoteiroTEF::aprovar(menu),
         [](EventosRoteirizados &e) {
             for (int i = 0; i < 100; ++i)
                 e.menus.push_back({Continuacao::MenuAnterior, ""});
         },
         RetornoCliSiTef::CanceladaOperador, "Operação cancelada pelo operador."},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        QFile::remove(registro);
        EventosRoteirizados ev;
        if (caso.preparar)
            caso.preparar(ev);
        SimuladorTEF tef(registro);
        tef.setEventos(&ev);
        tef.enfileirar(caso.roteiro);
        tef.iniciarTransacaoTEF();
        // Preset to "x" to prove the error is always overwritten, even with an empty string.
        QString erro = "x";
        EXPECT_EQ(cobrar(tef, "7", 10.0, &erro), caso.codigo);
        EXPECT_EQ(erro, caso.erro);
        EXPECT_FALSE(tef.transacaoAprovada());
        EXPECT_TRUE(tef.cuponsDisponiveis().isEmpty());
        // Every non-approval logs exactly one NEGADA, for transaction 1, and leaves nothing
        // pending.
        EXPECT_EQ(eventosDoLog(), QStringList({"NEGADA 1 7"}));
        EXPECT_TRUE(SimuladorTEF::pendentes(registro).isEmpty());
    }
}

TEST_F(SimuladorTEFTest, BackGoesToThePreviousMenu)
{
    SimuladorTEF tef(registro);
    tef.setEventos(&eventos);
    tef.enfileirar(RoteiroTEF::aprovar({PassoRoteiro::menu("Primeiro", {"1:a"}),
                                        PassoRoteiro::menu("Segundo", {"1:b"})}));
    // Back on the second menu shows the first menu again, so four menu calls are made in total.
    eventos.menus = {{Continuacao::Continuar, "1:a"}, {Continuacao::MenuAnterior, ""},
                     {Continuacao::Continuar, "1:a"}, {Continuacao::Continuar, "1:b"}};
    EXPECT_EQ(cobrar(tef, "1", 5.0), RetornoCliSiTef::Ok);
    EXPECT_EQ(eventos.log, QStringList({"menu:Primeiro", "menu:Segundo", "menu:Primeiro",
                                        "menu:Segundo"}));
}

TEST_F(SimuladorTEFTest, TwoCardsOfOneCouponAreConfirmedTogetherAndOtherCouponsAreLeftAlone)
{
    // No callbacks are set, so the default approval runs without any dialogue.
    SimuladorTEF tef(registro);
    tef.iniciarTransacaoTEF();
    tef.setNumeroDeCartoes(2);
    ASSERT_EQ(cobrar(tef, "9", 1.0), 0);    // an earlier coupon left pending
    tef.iniciarTransacaoTEF();
    // Coupon 10 gets transactions 2 and 3 after coupon 9's transaction 1.
    ASSERT_EQ(cobrar(tef, "10", 30.0), 0);
    ASSERT_EQ(cobrar(tef, "10", 20.0), 0);
    // Four receipts, two for each of the charges made since the last start.
    EXPECT_EQ(tef.cuponsDisponiveis().size(), 4);

    // Confirms both charges of coupon 10 together. The undo call below then touches only coupon 9.
    tef.confirmacaoVendaImpressaoCupomMultiplosCartoes("10", 0, QTime(), QDate());
    tef.cancelarVendasPendentes();
    EXPECT_EQ(eventosDoLog(), QStringList({"APROVADA 1 9", "APROVADA 2 10", "APROVADA 3 10",
                                           "CONFIRMADA 2 10", "CONFIRMADA 3 10", "DESFEITA 1 9"}));
}

TEST_F(SimuladorTEFTest, PendingChargeOfAKilledProcessIsSeenByTheNextRunAndUndoneOnce)
{
    const pid_t filho = fork();
    ASSERT_GE(filho, 0);
    // The child charges once and kills itself with SIGKILL, so no destructor or cleanup runs after
    // the approval is logged.
    if (filho == 0) {
        SimuladorTEF tef(registro);
        QString erro;
        tef.executarFuncaoSiTef(FuncaoSiTef::fcsPadrao, "000077", erro, "TEF", "", QTime(), QDate(), 12.5);
        ::kill(::getpid(), SIGKILL);
        _exit(0);
    }
    int estado = 0;
    ASSERT_EQ(waitpid(filho, &estado, 0), filho);
    ASSERT_TRUE(WIFSIGNALED(estado));

    // The pending charge is recovered from the log file alone, with its coupon and value.
    const QList<RegistroTEF> abertas = SimuladorTEF::pendentes(registro);
    ASSERT_EQ(abertas.size(), 1);
    EXPECT_EQ(abertas[0].cupomFiscal, "000077");
    EXPECT_DOUBLE_EQ(abertas[0].valor, 12.5);

    SimuladorTEF proximo(registro);
    proximo.naoConfirmacaoVendaImpressaoCupom("000077", 0, QTime(), QDate());
    // Undoing the same coupon twice logs DESFEITA only once.
    proximo.naoConfirmacaoVendaImpressaoCupom("000077", 0, QTime(), QDate());
    EXPECT_EQ(eventosDoLog(), QStringList({"APROVADA 1 000077", "DESFEITA 1 000077"}));
    // Numbering goes on after the killed run's transaction.
    ASSERT_EQ(cobrar(proximo, "000078", 1.0), 0);
    // The new run reads the log and numbers its charge 2, after the killed run's transaction 1.
    EXPECT_EQ(SimuladorTEF::pendentes(registro).value(0).transacao, 2);
}
