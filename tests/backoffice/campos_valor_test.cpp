// Every amount field a cashier reaches in the receivables and till windows, reached as the
// cashier reaches it (Enter from the field before, the window's first field, or back after a
// refused amount), takes the amount typed in place of the one it shows: "20" typed is 20,00.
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

} // namespace
} // namespace corvane::backoffice::teste
