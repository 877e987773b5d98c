// Every amount field a cashier reaches in the receivables and till windows, reached as the
// cashier reaches it (Enter from the field before, the window's first field, or back after a
// refused amount), takes the amount typed in place of the one it shows: "20" typed is 20,00.
// What is typed there, key by key, is read whole: refused with its message, or taken exactly,
// never an amount made of part of it.
#include "fixture_caixa.h"
#include "receivables/fixture_receber.h"

#include "backoffice/receivables/tfrmcontasreceber_pgto.h"
#include "backoffice/till/campovalor.h"
#include "backoffice/till/tfrmsangria.h"
#include "backoffice/till/tfrmsuprimento.h"
#include "core/aprovacaosupervisor.h"
#include "platform/ui/focus.h"
#include "platform/ui/substituiaodigitar.h"
#include "support/teclas.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <gtest/gtest.h>

#include "core/money.h"

#include <functional>

using namespace corvane::test;

namespace corvane::backoffice::teste {
namespace {

// The window up and holding the keyboard, as a modal window of the program does.
void abre(QDialog &janela)
{
    janela.show();
    janela.activateWindow();
    QElapsedTimer espera;
    espera.start();
    while (QApplication::activeWindow() != &janela && espera.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    QApplication::processEvents();
}

// Types `texto` once the event loop has run as it does between the cashier's keys; answers
// whether `campo` held the keyboard.
bool digitaEm(QWidget *campo, const QString &texto)
{
    QApplication::processEvents();
    QWidget *foco = QApplication::focusWidget();
    if (foco)
        digita(foco, texto);
    return foco == campo;
}

// The receipt window over one open instalment of 100,00, as the receivables window opens it.
struct JanelaRecebimento
{
    receivables::teste::FixtureReceber f;
    std::unique_ptr<receivables::Tfrmcontasreceber_pgto> p;

    JanelaRecebimento()
    {
        f.parcela(QStringLiteral("000631/01"), 100, 5);
        receivables::ReceberStore s(f.servidor);
        receivables::DadosPagamento d;
        d.config = f.config();
        d.lista = s.parcelasCliente(QStringLiteral("000002"), receivables::FiltroSituacao::Abertas, f.hoje(),
                                    d.config);
        d.selecao.marcaTodas(d.lista);
        d.cliente = *s.cliente(QStringLiteral("000002"));
        d.textoCliente = d.cliente.nome;
        d.dataCaixa = f.hoje();
        p = std::make_unique<receivables::Tfrmcontasreceber_pgto>(f.ambiente, nullptr, f.servidor, f.local, d);
        abre(*p);
    }
    // Enter on `campo`, which the cashier reached before.
    void enterEm(QWidget *campo)
    {
        ui::focusControl(campo);
        QApplication::processEvents();
        tecla(campo, Qt::Key_Return);
    }
};

// What the window's confirm action reads from the field after "20" was typed, and whether the
// field held the keyboard.
struct Lido
{
    double valor = -1;
    bool noCampo = false;
};

double valorDe(const CampoValor *c)
{
    const std::optional<double> v = c->valor();
    return v ? *v : -1;
}

using receivables::Tfrmcontasreceber_pgto;
using Pgto = Tfrmcontasreceber_pgto;

TEST(CamposDeValor, AlcancadosComEnterTomamOValorDigitado)
{
    const QString vinte = QStringLiteral("20");
    // The receipt window: the field before (Enter there reaches the field; none: the field the
    // window opens on), the field, and what "Gravar" reads of it.
    const struct
    {
        const char *nome;
        std::function<QWidget *(Pgto &)> anterior, campo;
        std::function<double(Pgto &)> le;
        bool jurosLiberados;
    } recebimento[] = {
        {"desconto %, ao abrir", {}, &Pgto::percentual, [](Pgto &p) { return p.entrada().descontoPct; }, false},
        {"desconto R$", &Pgto::percentual, &Pgto::desconto, [](Pgto &p) { return p.entrada().desconto; }, false},
        {"juros liberados (F7)", &Pgto::desconto, &Pgto::juros, [](Pgto &p) { return p.entrada().juros; }, true},
        {"dias a mais", &Pgto::desconto, &Pgto::dias, [](Pgto &p) { return double(p.dias()->value()); }, false},
        {"dinheiro", &Pgto::caixa, [](Pgto &p) { return p.meio(0); },
         [](Pgto &p) { return p.entrada().meios.dinheiro; }, false},
        {"cheque à vista", [](Pgto &p) { return p.meio(0); }, [](Pgto &p) { return p.meio(1); },
         [](Pgto &p) { return p.entrada().meios.chequeAV; }, false},
        {"cheque a prazo", [](Pgto &p) { return p.meio(1); }, [](Pgto &p) { return p.meio(2); },
         [](Pgto &p) { return p.entrada().meios.chequeAP; }, false},
        {"cartão", [](Pgto &p) { return p.meio(2); }, [](Pgto &p) { return p.meio(3); },
         [](Pgto &p) { return p.entrada().meios.cartao; }, false},
        {"boleto/depósito", [](Pgto &p) { return p.meio(3); }, [](Pgto &p) { return p.meio(4); },
         [](Pgto &p) { return p.entrada().meios.boleto; }, false},
    };
    for (const auto &c : recebimento) {
        SCOPED_TRACE(c.nome);
        JanelaRecebimento j;
        Pgto &p = *j.p;
        core::AprovacaoPorFuncao aprova([](const QString &) { return true; });
        core::UsaAprovacao usa(aprova);
        if (c.jurosLiberados)
            tecla(p.percentual(), Qt::Key_F7);
        if (c.anterior)
            j.enterEm(c.anterior(p));
        EXPECT_TRUE(digitaEm(c.campo(p), vinte)) << "the field did not hold the keyboard";
        EXPECT_DOUBLE_EQ(c.le(p), 20);
    }

    // The till's amount fields.
    const struct
    {
        const char *nome;
        std::function<Lido(FixtureCaixa &)> digita; // opens the window, reaches the field, types
    } caixa[] = {
        {"suprimento: valor, Enter na forma depois de 5,00 digitado",
         [&](FixtureCaixa &f) {
             TfrmSuprimento s(f.ambiente, nullptr, f.db);
             s.setFormas(FixtureCaixa::formas());
             abre(s);
             digitaEm(s.ed_valor(), QStringLiteral("5"));
             ui::focusControl(s.list_Forma());
             QApplication::processEvents();
             tecla(s.list_Forma(), Qt::Key_Return);
             const bool noCampo = digitaEm(s.ed_valor(), vinte);
             return Lido{valorDe(s.ed_valor()), noCampo};
         }},
        {"sangria: valor, de volta depois de um valor recusado",
         [&](FixtureCaixa &f) {
             TfrmSangria s(f.ambiente, nullptr, f.db);
             abre(s);
             digitaEm(s.ed_valor(), QStringLiteral("0"));
             tecla(s.ed_valor(), Qt::Key_Return);
             tecla(QApplication::focusWidget(), Qt::Key_Return); // "MAIOR que ZERO": back to the value
             const bool noCampo = digitaEm(s.ed_valor(), vinte);
             return Lido{valorDe(s.ed_valor()), noCampo};
         }},
    };
    for (const auto &c : caixa) {
        SCOPED_TRACE(c.nome);
        FixtureCaixa f;
        const Lido l = c.digita(f);
        EXPECT_TRUE(l.noCampo) << "the field did not hold the keyboard";
        EXPECT_DOUBLE_EQ(l.valor, 20);
    }
}

// How the field got the keyboard before the click.
enum class Entrada {
    PeloClique,  // the click itself, another field having had the keyboard
    JaTinha,     // the window's road (Enter, Tab, a refusal) gave it; then the click in it
};

const struct
{
    const char *teclas;
    double valor;
} Digitacoes[] = {{"20", 20}, {"0,99", 0.99}};

// A click in an amount field at its left, in its middle or at its right, whether the click gave it
// the keyboard or it had it already: "20" typed then is 20,00 and "0,99" is 0,99 (never 520,00,
// 0,0020 or 200,00), in every amount field of the receipt window (and its extra days: 20), the
// supply and the withdrawal. The receipt window records the amount so typed: a part of the
// instalment, no credit asked.
TEST(CamposDeValor, ValorDigitadoDepoisDeUmCliqueSubstituiOMostrado)
{
    const Clique posicoes[] = {Clique::Esquerda, Clique::Meio, Clique::Direita};
    const Entrada entradas[] = {Entrada::PeloClique, Entrada::JaTinha};
    const auto nomeCaso = [](Clique c, Entrada e, const char *teclas) {
        return std::string(c == Clique::Esquerda ? "left" : c == Clique::Meio ? "middle" : "right") +
               (e == Entrada::PeloClique ? ", the click gave the keyboard, " : ", it had the keyboard, ") + teclas;
    };
    {
        // The receipt window: each field showing 5 (5,00; 5,000 %; 5 days) before the click.
        JanelaRecebimento j;
        Pgto &p = *j.p;
        core::AprovacaoPorFuncao aprova([](const QString &) { return true; });
        core::UsaAprovacao usa(aprova);
        p.alterarClick(); // F7: the interest unlocked
        const struct
        {
            const char *nome;
            std::function<QAbstractSpinBox *(Pgto &)> campo;
            std::function<double(Pgto &)> le;
            bool inteiro;
        } campos[] = {
            {"desconto %", &Pgto::percentual, [](Pgto &p) { return p.entrada().descontoPct; }, false},
            {"desconto R$", &Pgto::desconto, [](Pgto &p) { return p.entrada().desconto; }, false},
            {"juros", &Pgto::juros, [](Pgto &p) { return p.entrada().juros; }, false},
            {"dias a mais", &Pgto::dias, [](Pgto &p) { return double(p.dias()->value()); }, true},
            {"dinheiro", [](Pgto &p) { return p.meio(0); }, [](Pgto &p) { return p.entrada().meios.dinheiro; }, false},
            {"cheque à vista", [](Pgto &p) { return p.meio(1); }, [](Pgto &p) { return p.entrada().meios.chequeAV; }, false},
            {"cheque a prazo", [](Pgto &p) { return p.meio(2); }, [](Pgto &p) { return p.entrada().meios.chequeAP; }, false},
            {"cartão", [](Pgto &p) { return p.meio(3); }, [](Pgto &p) { return p.entrada().meios.cartao; }, false},
            {"boleto/depósito", [](Pgto &p) { return p.meio(4); }, [](Pgto &p) { return p.entrada().meios.boleto; }, false},
        };
        for (const auto &c : campos) {
            QAbstractSpinBox *campo = c.campo(p);
            for (const Clique onde : posicoes)
                for (const Entrada e : entradas)
                    for (const auto &d : Digitacoes) {
                        if (c.inteiro && d.valor != 20)
                            continue;
                        SCOPED_TRACE(std::string(c.nome) + ": " + nomeCaso(onde, e, d.teclas));
                        // Another field has the keyboard; this one shows 5.
                        ui::focusControl(campo == p.meio(0) ? static_cast<QWidget *>(p.meio(1)) : p.meio(0));
                        QApplication::processEvents();
                        if (auto *dias = qobject_cast<QSpinBox *>(campo))
                            dias->setValue(5);
                        else
                            qobject_cast<QDoubleSpinBox *>(campo)->setValue(5);
                        if (e == Entrada::JaTinha) {
                            ui::focusControl(campo);
                            QApplication::processEvents();
                        }
                        clica(campo, onde);
                        QApplication::processEvents();
                        EXPECT_TRUE(digitaEm(campo, QString::fromLatin1(d.teclas))) << "the field did not hold the keyboard";
                        EXPECT_DOUBLE_EQ(c.le(p), d.valor) << campo->text().toStdString();
                    }
        }
    }
    {
        // 20,00 in cash, typed after a click in the middle of "Dinheiro/Outros", for an instalment
        // of 100,00: recorded as 20,00 paid, no credit asked, the instalment still open.
        JanelaRecebimento j;
        Pgto &p = *j.p;
        ui::focusControl(p.caixa());
        QApplication::processEvents();
        clica(p.meio(0), Clique::Meio);
        QApplication::processEvents();
        EXPECT_TRUE(digitaEm(p.meio(0), QStringLiteral("20")));
        EXPECT_EQ(p.somatorio()->text(), QStringLiteral("0,00")); // worked out when the field is left
        p.gravarClick();
        EXPECT_TRUE(p.gravado());
        EXPECT_TRUE(j.f.dialogos.messageTexts().filter(QStringLiteral("crédito")).isEmpty())
            << j.f.dialogos.messageTexts().join('|').toStdString();
        EXPECT_DOUBLE_EQ(j.f.valor(j.f.servidor, QStringLiteral("SELECT SUM(VALOR_PAGO) FROM C000050")).toDouble(), 20);
        EXPECT_DOUBLE_EQ(j.f.valor(j.f.servidor, QStringLiteral("SELECT SUM(TROCO) FROM C000050")).toDouble(), 0);
        EXPECT_EQ(j.f.conta(j.f.servidor, QStringLiteral("SELECT COUNT(*) FROM C000049 WHERE CODIGO = '000631/01' AND "
                                                         "SITUACAO = 1")),
                  1);
    }
    // Supply and withdrawal: the value field showing 5,00 (typed before and left, or refused and
    // given back).
    const struct
    {
        const char *nome;
        bool suprimento;
    } janelas[] = {{"suprimento", true}, {"sangria", false}};
    for (const auto &jn : janelas) {
        FixtureCaixa f;
        TfrmSuprimento suprimento(f.ambiente, nullptr, f.db);
        TfrmSangria sangria(f.ambiente, nullptr, f.db);
        suprimento.setFormas(FixtureCaixa::formas());
        QDialog &janela = jn.suprimento ? static_cast<QDialog &>(suprimento) : sangria;
        CampoValor *campo = jn.suprimento ? suprimento.ed_valor() : sangria.ed_valor();
        QWidget *outro = jn.suprimento ? suprimento.edt_retirada() : sangria.edt_retirada();
        abre(janela);
        for (const Clique onde : posicoes)
            for (const Entrada e : entradas)
                for (const auto &d : Digitacoes) {
                    SCOPED_TRACE(std::string(jn.nome) + ": " + nomeCaso(onde, e, d.teclas));
                    ui::focusControl(campo);
                    QApplication::processEvents();
                    campo->clear();
                    digitaEm(campo, QStringLiteral("5,00"));
                    ui::focusControl(outro);
                    QApplication::processEvents();
                    if (e == Entrada::JaTinha) {
                        ui::devolveTeclado(campo); // as a refused amount is given back
                        QApplication::processEvents();
                    }
                    clica(campo, onde);
                    QApplication::processEvents();
                    EXPECT_TRUE(digitaEm(campo, QString::fromLatin1(d.teclas))) << "the field did not hold the keyboard";
                    EXPECT_DOUBLE_EQ(valorDe(campo), d.valor) << campo->text().toStdString();
                }
    }
}

const QString Invalido = QStringLiteral("Valor inválido! Digite somente o valor, por exemplo 12,50.");
const QString Acima = QStringLiteral("Valor acima do permitido! O maior valor aceito é R$ 999.999.999,99.");
const QString Zero = QStringLiteral("Favor informar um valor MAIOR que ZERO!");

// Texts typed key by key in an amount field: the message that refuses it (none: taken), and the
// amount taken.
const struct
{
    const char *texto;
    QString recusa;       // till windows
    QString recusaReceber; // the receipt window's cash field
    double valor;
} Digitados[] = {
    {"1e300", Invalido, Invalido, 0},
    {"12abc", Invalido, Invalido, 0},
    {"1,5e3", Invalido, Invalido, 0},
    {"-5", Zero, Invalido, 0},
    {"1.000,00", {}, {}, 1000},
    {"0,001", Zero, Invalido, 0},
    {"  7 ", {}, {}, 7},
    {"9999999999", Acima, Acima, 0},
};

TEST(CamposDeValor, TextoDigitadoRecusadoComSuaMensagemOuTomadoExato)
{
    for (const auto &c : Digitados) {
        const QString texto = QString::fromUtf8(c.texto);
        SCOPED_TRACE(c.texto);
        {
            SCOPED_TRACE("suprimento e sangria");
            FixtureCaixa f;
            TfrmSuprimento suprimento(f.ambiente, nullptr, f.db);
            suprimento.setFormas(FixtureCaixa::formas());
            suprimento.list_Forma()->setCurrentRow(0);
            abre(suprimento);
            ui::focusControl(suprimento.ed_valor());
            EXPECT_TRUE(digitaEm(suprimento.ed_valor(), texto));
            suprimento.bt_ok()->click();
            if (c.recusa.isEmpty()) {
                EXPECT_TRUE(f.mensagens().isEmpty()) << f.mensagens().join('|').toStdString();
                EXPECT_DOUBLE_EQ(f.valor(QStringLiteral("SELECT VALOR FROM NAO_FISCAL")).toDouble(), c.valor);
                TfrmSangria sangria(f.ambiente, nullptr, f.db);
                abre(sangria);
                ui::focusControl(sangria.ed_valor());
                EXPECT_TRUE(digitaEm(sangria.ed_valor(), texto));
                sangria.bt_ok()->click();
                EXPECT_TRUE(f.mensagens().isEmpty()) << f.mensagens().join('|').toStdString();
                EXPECT_DOUBLE_EQ(
                    f.valor(QStringLiteral("SELECT SUM(VALOR) FROM NAO_FISCAL")).toDouble(), 2 * c.valor);
                continue;
            }
            TfrmSangria sangria(f.ambiente, nullptr, f.db);
            abre(sangria);
            ui::focusControl(sangria.ed_valor());
            EXPECT_TRUE(digitaEm(sangria.ed_valor(), texto));
            sangria.bt_ok()->click();
            EXPECT_EQ(f.mensagens().join('|').toStdString(), (c.recusa + QLatin1Char('|') + c.recusa).toStdString());
            EXPECT_EQ(suprimento.ed_valor()->text().toStdString(), c.texto);
            EXPECT_EQ(sangria.ed_valor()->text().toStdString(), c.texto);
            EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM NAO_FISCAL")), 0);
        }
        {
            SCOPED_TRACE("recebimento: dinheiro");
            JanelaRecebimento j;
            Pgto &p = *j.p;
            j.enterEm(p.caixa());
            const QString antes = j.f.fotografia();
            EXPECT_TRUE(digitaEm(p.meio(0), texto));
            if (c.recusaReceber.isEmpty()) {
                EXPECT_DOUBLE_EQ(p.entrada().meios.dinheiro, c.valor);
                p.gravarClick();
                EXPECT_EQ(j.f.dialogos.messageTexts().filter(QStringLiteral("Valor")), QStringList{})
                    << j.f.dialogos.messageTexts().join('|').toStdString();
                EXPECT_DOUBLE_EQ(
                    j.f.valor(j.f.servidor, QStringLiteral("SELECT SUM(DINHEIRO) FROM C000050")).toDouble(), c.valor);
                continue;
            }
            p.gravarClick();
            EXPECT_EQ(j.f.dialogos.messageTexts().join('|').toStdString(), c.recusaReceber.toStdString());
            EXPECT_EQ(j.f.fotografia(), antes);
            EXPECT_TRUE(p.isVisible() && !p.gravado());
            EXPECT_EQ(p.meio(0)->text().toStdString(), texto.toStdString());
            EXPECT_EQ(QApplication::focusWidget(), p.meio(0));
        }
    }
}

// Every amount the cashier types in the receipt window keeps its letters, left by Enter too, and
// "Gravar" refuses the text whole, naming nothing recorded.
TEST(CamposDeValor, RecebimentoRecusaLetrasEmCadaCampoDeValor)
{
    const std::function<QWidget *(Pgto &)> campos[] = {
        &Pgto::percentual, &Pgto::desconto, [](Pgto &p) { return p.meio(1); }, [](Pgto &p) { return p.meio(2); },
        [](Pgto &p) { return p.meio(3); }, [](Pgto &p) { return p.meio(4); },
    };
    for (const auto &campo : campos) {
        JanelaRecebimento j;
        Pgto &p = *j.p;
        QWidget *c = campo(p);
        SCOPED_TRACE(c->objectName().toStdString());
        const QString antes = j.f.fotografia();
        ui::focusControl(c);
        EXPECT_TRUE(digitaEm(c, QStringLiteral("12abc")));
        tecla(c, Qt::Key_Return); // on to the next field
        p.gravarClick();
        EXPECT_EQ(j.f.dialogos.messageTexts().join('|').toStdString(), Invalido.toStdString());
        EXPECT_EQ(j.f.fotografia(), antes);
        EXPECT_FALSE(p.gravado());
        EXPECT_TRUE(qobject_cast<QDoubleSpinBox *>(c)->text().startsWith(QStringLiteral("12abc")))
            << qobject_cast<QDoubleSpinBox *>(c)->text().toStdString();
    }
}

} // namespace
} // namespace corvane::backoffice::teste
