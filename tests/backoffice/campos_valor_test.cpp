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
