// The amount fields of the back office's windows shown by a real X server (Xvfb), clicked with
// the server's pointer and typed through its XTest keyboard: every amount field of the
// instalment receipt window (discount in % and in money, interest unlocked with F7, extra days,
// the five payment means), of the supply and of the withdrawal, clicked at its left, in its middle
// and at its right, whether the click gave it the keyboard or it had the keyboard already. The
// amount typed then replaces the one shown ("20" is 20,00, "0,99" is 0,99; 20 days). In the
// receipt window "Gravar" then records the amount so typed: no credit asked, the instalment
// partly paid.
//
// The window runs in a child process (this test program in the role of the till) on the X
// server. After each case this process presses F12, which the child takes for itself: all keys
// and clicks before it were handled when it comes (the server keeps the order of its events);
// the child answers with what the field holds and sets up the next case.
#include "backoffice/fixture_caixa.h"
#include "backoffice/receivables/fixture_receber.h"
#include "app/venda/servidor_x.h"
#include "app/venda/teclado_xtest.h"

#include "backoffice/receivables/tfrmcontasreceber_pgto.h"
#include "backoffice/till/campovalor.h"
#include "backoffice/till/tfrmsangria.h"
#include "backoffice/till/tfrmsuprimento.h"
#include "core/aprovacaosupervisor.h"
#include "platform/ui/focus.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

using corvane::sale::teste::ProcessoNoServidorX;
using corvane::sale::teste::ServidorX;
using corvane::sale::teste::TecladoXTest;
using corvane::sale::teste::diz;
using corvane::sale::teste::geometria;
namespace bo = corvane::backoffice;
namespace rec = corvane::backoffice::receivables;

namespace {

const char *const PapelJanela = "--corvane-campos-valor-x";

enum class Janela { Recebimento, Suprimento, Sangria };
enum class Onde { Esquerda, Meio, Direita };

// One click and what is typed after it.
struct Caso
{
    QString campo;   // the field's object name
    bool jaTinha;    // the field had the keyboard before the click (else another field had it)
    Onde onde;
    QString teclas;
    QString valor;   // the amount the window reads then, "%.2f"
};

// The receipt window's fields; `inteiro`: the extra days, a count.
const struct
{
    const char *nome;
    bool inteiro;
} CamposRecebimento[] = {
    {"ed_desconto_percentual", false}, {"ed_desconto", false}, {"ed_juros", false}, {"ed_dias", true},
    {"ed_meio1", false},               {"ed_meio2", false},    {"ed_meio3", false}, {"ed_meio4", false},
    {"ed_meio5", false},
};

// The same list in the child and in this process.
QList<Caso> casos(Janela j)
{
    QList<Caso> lista;
    const auto porCampo = [&lista](const QString &campo, bool inteiro) {
        for (const bool jaTinha : {false, true})
            for (const Onde onde : {Onde::Esquerda, Onde::Meio, Onde::Direita}) {
                lista << Caso{campo, jaTinha, onde, QStringLiteral("20"), QStringLiteral("20.00")};
                if (!inteiro)
                    lista << Caso{campo, jaTinha, onde, QStringLiteral("0,99"), QStringLiteral("0.99")};
            }
    };
    if (j == Janela::Recebimento)
        for (const auto &c : CamposRecebimento)
            porCampo(QString::fromLatin1(c.nome), c.inteiro);
    else
        porCampo(QStringLiteral("ed_valor"), false);
    return lista;
}

using Marca = corvane::sale::teste::MarcaF12;

// --- the child: the window on the X server ---

int janelaNoServidorX(Janela j)
{
    const QList<Caso> lista = casos(j);
    std::unique_ptr<rec::teste::FixtureReceber> fr;
    std::unique_ptr<bo::teste::FixtureCaixa> fc;
    std::unique_ptr<QDialog> janela;
    rec::Tfrmcontasreceber_pgto *pgto = nullptr;
    bo::CampoValor *valorCaixa = nullptr;
    QWidget *outroCaixa = nullptr;
    corvane::core::AprovacaoPorFuncao aprova([](const QString &) { return true; });
    corvane::core::UsaAprovacao usa(aprova);
    if (j == Janela::Recebimento) {
        // One open instalment of 81,65, as the receivables window hands it over.
        fr = std::make_unique<rec::teste::FixtureReceber>();
        fr->parcela(QStringLiteral("000488/02"), 81.65, 5);
        rec::ReceberStore s(fr->servidor);
        rec::DadosPagamento d;
        d.config = fr->config();
        d.lista = s.parcelasCliente(QStringLiteral("000002"), rec::FiltroSituacao::Abertas, fr->hoje(), d.config);
        d.selecao.marcaTodas(d.lista);
        d.cliente = *s.cliente(QStringLiteral("000002"));
        d.textoCliente = d.cliente.nome;
        d.dataCaixa = fr->hoje();
        auto *p = new rec::Tfrmcontasreceber_pgto(fr->ambiente, nullptr, fr->servidor, fr->local, d);
        janela.reset(p);
        pgto = p;
    } else {
        fc = std::make_unique<bo::teste::FixtureCaixa>();
        if (j == Janela::Suprimento) {
            auto *s = new bo::TfrmSuprimento(fc->ambiente, nullptr, fc->db);
            s->setFormas(bo::teste::FixtureCaixa::formas());
            valorCaixa = s->ed_valor();
            outroCaixa = s->edt_retirada();
            janela.reset(s);
        } else {
            auto *s = new bo::TfrmSangria(fc->ambiente, nullptr, fc->db);
            valorCaixa = s->ed_valor();
            outroCaixa = s->edt_retirada();
            janela.reset(s);
        }
    }
    janela->move(40, 40);
    janela->show();
    janela->activateWindow();
    if (pgto)
        pgto->alterarClick(); // F7: the interest unlocked
    QElapsedTimer limite;
    limite.start();
    while (QGuiApplication::focusWindow() != janela->windowHandle() && limite.elapsed() < 60000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    if (QGuiApplication::focusWindow() != janela->windowHandle()) {
        diz(QStringLiteral("FALHA a janela não teve o teclado"));
        return 1;
    }
    const auto campo = [&](const QString &nome) -> QWidget * {
        return nome == QLatin1String("ed_valor") ? valorCaixa : janela->findChild<QWidget *>(nome);
    };
    // What the window reads from the field.
    const auto lido = [&](const QString &nome) -> double {
        if (!pgto)
            return valorCaixa->valor().value_or(-1);
        const rec::EntradaRecebimento e = pgto->entrada();
        const QHash<QString, double> v{{QStringLiteral("ed_desconto_percentual"), e.descontoPct},
                                       {QStringLiteral("ed_desconto"), e.desconto},
                                       {QStringLiteral("ed_juros"), e.juros},
                                       {QStringLiteral("ed_dias"), double(pgto->dias()->value())},
                                       {QStringLiteral("ed_meio1"), e.meios.dinheiro},
                                       {QStringLiteral("ed_meio2"), e.meios.chequeAV},
                                       {QStringLiteral("ed_meio3"), e.meios.chequeAP},
                                       {QStringLiteral("ed_meio4"), e.meios.cartao},
                                       {QStringLiteral("ed_meio5"), e.meios.boleto}};
        return v.value(nome, -1);
    };
    // Each field shows 5 (a case's field), or nothing paid (the closing "Gravar"); the keyboard
    // where the next case wants it.
    const auto prepara = [&](int n) {
        const bool gravar = n >= lista.size();
        for (QWidget *w : janela->findChildren<QWidget *>()) {
            if (!w->objectName().startsWith(QLatin1String("ed_")))
                continue;
            if (auto *d = qobject_cast<QDoubleSpinBox *>(w); d && !d->isReadOnly())
                d->setValue(gravar ? 0 : 5);
            if (auto *s = qobject_cast<QSpinBox *>(w))
                s->setValue(gravar ? 0 : 5);
        }
        if (valorCaixa)
            valorCaixa->setValue(5);
        if (pgto)
            pgto->meiosExit();
        QWidget *alvo = gravar ? static_cast<QWidget *>(pgto->caixa()) : campo(lista[n].campo);
        QWidget *outro = pgto ? (alvo == pgto->meio(0) ? pgto->meio(1) : pgto->meio(0)) : outroCaixa;
        corvane::ui::focusControl(!gravar && lista[n].jaTinha ? alvo : outro);
        if (gravar)
            corvane::ui::focusControl(alvo);
    };

    Marca marca;
    marca.f12 = TecladoXTest(qEnvironmentVariable("DISPLAY")).codigo(QStringLiteral("F12"));
    if (marca.f12 == 0) {
        diz(QStringLiteral("FALHA o servidor X não tem F12"));
        return 1;
    }
    qApp->installNativeEventFilter(&marca);
    prepara(0);
    for (int n = 0; n < 5; ++n)
        QApplication::processEvents();
    QStringList geometrias;
    for (const Caso &c : lista)
        if (!geometrias.join(QLatin1Char(' ')).contains(c.campo + QLatin1Char('=')))
            geometrias << c.campo + QLatin1Char('=') + geometria(campo(c.campo));
    if (pgto)
        geometrias << QStringLiteral("bt_gravar=") + geometria(pgto->btnGravar());
    diz(QStringLiteral("PRONTO ") + geometrias.join(QLatin1Char(' ')));

    const int ultima = int(lista.size()) + (pgto ? 1 : 0);
    int marcas = 0;
    while (limite.elapsed() < 240000 && marcas < ultima) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
        if (!marca.marca)
            continue;
        marca.marca = false;
        QWidget *foco = QApplication::focusWidget();
        if (marcas < lista.size()) {
            const Caso &c = lista[marcas];
            QWidget *w = campo(c.campo);
            const QString texto = qobject_cast<QAbstractSpinBox *>(w) ? qobject_cast<QAbstractSpinBox *>(w)->text()
                                                                      : qobject_cast<QLineEdit *>(w)->text();
            diz(QStringLiteral("ESTADO%1 foco=%2 texto=%3 valor=%4")
                    .arg(marcas + 1)
                    .arg(foco ? foco->objectName() : QStringLiteral("-"))
                    .arg(QString(texto).replace(QLatin1Char(' '), QLatin1Char('_')))
                    .arg(lido(c.campo), 0, 'f', 2));
        } else {
            // After "Gravar": what was recorded and whether a credit was asked.
            rec::teste::FixtureReceber &f = *fr;
            diz(QStringLiteral("ESTADO%1 gravado=%2 pago=%3 troco=%4 credito=%5 situacao=%6 valorpago=%7")
                    .arg(marcas + 1)
                    .arg(pgto->gravado() ? 1 : 0)
                    .arg(f.valor(f.servidor, QStringLiteral("SELECT SUM(VALOR_PAGO) FROM C000050")).toDouble(), 0, 'f', 2)
                    .arg(f.valor(f.servidor, QStringLiteral("SELECT SUM(TROCO) FROM C000050")).toDouble(), 0, 'f', 2)
                    .arg(f.dialogos.messageTexts().filter(QStringLiteral("crédito")).size())
                    .arg(f.valor(f.servidor, QStringLiteral("SELECT SITUACAO FROM C000049 WHERE CODIGO = '000488/02'"))
                             .toInt())
                    .arg(f.valor(f.servidor, QStringLiteral("SELECT VALOR_PAGO FROM C000049 WHERE CODIGO = '000488/02'"))
                             .toDouble(),
                         0, 'f', 2));
        }
        ++marcas;
        if (marcas <= lista.size() && (marcas < lista.size() || pgto))
            prepara(marcas);
    }
    qApp->removeNativeEventFilter(&marca);
    janela->hide();
    janela.reset();
    return 0;
}

bool papelDeJanela()
{
    const QStringList args = QCoreApplication::arguments();
    const int papel = args.indexOf(QString::fromLatin1(PapelJanela));
    if (papel < 0)
        return false;
    EXPECT_EQ(janelaNoServidorX(Janela(args.value(papel + 1).toInt())), 0);
    return true;
}

QHash<QString, QString> campos(const QString &linha)
{
    QHash<QString, QString> c;
    for (const QString &par : linha.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const qsizetype igual = par.indexOf(QLatin1Char('='));
        if (igual > 0)
            c.insert(par.left(igual), par.mid(igual + 1));
    }
    return c;
}

class CampoClicadoNoServidorX : public testing::TestWithParam<Janela>
{
};

TEST_P(CampoClicadoNoServidorX, OValorDigitadoSubstituiOMostrado)
{
    if (papelDeJanela())
        return;
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh installs it): a click through a real X server is "
                        "not tried";
    const Janela j = GetParam();
    ServidorX servidor;
    ASSERT_FALSE(servidor.display().isEmpty()) << "Xvfb did not start";
    TecladoXTest teclado(servidor.display());
    ASSERT_TRUE(teclado.pronto()) << "the X server has no XTest";
    ProcessoNoServidorX tela(servidor.display(), {QString::fromLatin1(PapelJanela), QString::number(int(j))});
    const std::optional<QString> pronto = tela.espera(QStringLiteral("PRONTO"), 180000);
    ASSERT_TRUE(pronto) << tela.relato().toStdString();
    const QHash<QString, QString> g = campos(*pronto);
    const auto clica = [&](const QString &nome, Onde onde) {
        const QStringList r = g.value(nome).split(QLatin1Char(','));
        if (r.size() != 4)
            return false;
        const int x = r[0].toInt(), y = r[1].toInt(), w = r[2].toInt(), h = r[3].toInt();
        const int dx = onde == Onde::Esquerda ? 4 : onde == Onde::Meio ? w / 2 : w - 4;
        return teclado.clica(x + dx, y + h / 2);
    };
    int marcas = 0;
    const auto estado = [&]() -> std::optional<QHash<QString, QString>> {
        if (!teclado.aperta(QStringLiteral("F12")))
            return std::nullopt;
        const std::optional<QString> l = tela.espera(QStringLiteral("ESTADO%1 ").arg(++marcas), 120000);
        if (!l)
            return std::nullopt;
        return campos(*l);
    };

    for (const Caso &c : casos(j)) {
        SCOPED_TRACE((c.campo + (c.jaTinha ? QStringLiteral(", it had the keyboard, ") : QStringLiteral(", clicked from another field, "))
                      + (c.onde == Onde::Esquerda ? QStringLiteral("left, ") : c.onde == Onde::Meio ? QStringLiteral("middle, ") : QStringLiteral("right, "))
                      + c.teclas)
                         .toStdString());
        ASSERT_TRUE(clica(c.campo, c.onde));
        ASSERT_TRUE(teclado.digita(c.teclas, 30));
        const auto s = estado();
        ASSERT_TRUE(s) << tela.relato().toStdString();
        EXPECT_EQ(s->value(QStringLiteral("foco")), c.campo);
        EXPECT_EQ(s->value(QStringLiteral("valor")), c.valor) << s->value(QStringLiteral("texto")).toStdString();
    }
    if (j == Janela::Recebimento) {
        // The cashier's case: "20" in the middle of "Dinheiro/Outros", then "Gravar" clicked.
        ASSERT_TRUE(clica(QStringLiteral("ed_meio1"), Onde::Meio));
        ASSERT_TRUE(teclado.digita(QStringLiteral("20"), 30));
        ASSERT_TRUE(clica(QStringLiteral("bt_gravar"), Onde::Meio));
        const auto s = estado();
        ASSERT_TRUE(s) << tela.relato().toStdString();
        EXPECT_EQ(s->value(QStringLiteral("gravado")), QStringLiteral("1"));
        EXPECT_EQ(s->value(QStringLiteral("pago")), QStringLiteral("20.00"));
        EXPECT_EQ(s->value(QStringLiteral("troco")), QStringLiteral("0.00"));
        EXPECT_EQ(s->value(QStringLiteral("credito")), QStringLiteral("0"));
        EXPECT_EQ(s->value(QStringLiteral("situacao")), QStringLiteral("1")); // still open: partly paid
        EXPECT_EQ(s->value(QStringLiteral("valorpago")), QStringLiteral("20.00"));
    }
    EXPECT_TRUE(tela.terminou(60000));
}

INSTANTIATE_TEST_SUITE_P(CamposDeValorNoXvfb, CampoClicadoNoServidorX,
                         testing::Values(Janela::Recebimento, Janela::Suprimento, Janela::Sangria),
                         [](const testing::TestParamInfo<Janela> &i) {
                             return std::string(i.param == Janela::Recebimento ? "Recebimento"
                                                : i.param == Janela::Suprimento ? "Suprimento"
                                                                                : "Sangria");
                         });

} // namespace
