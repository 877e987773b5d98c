// The recovery of a sale left open by a stopped program, as the running program shows it: the
// sale screen of the program's composition on a receipt printer port that keeps every job.
// What was recorded and never printed is printed then, once; and a scan typed while the recovery
// asks its question does not answer it: the code is registered once the cashier answered.
#include "../fixture_venda.h"
#include "teclado_sistema.h"

#include "platform/ui/kdialog.h"
#include "devices/printer/camadaimpressao.h"
#include "sale/closing/montagemfechamento.h"
#include "sale/store/linhaimpressa.h"
#include "sale/ui/tfrmvenda.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace corvane::sale::teste {
namespace {

struct Programa
{
    FixtureVenda f;
    QStringList perguntas;
    Programa()
    {
        // LPT1 is written to <program folder>/LPT1.txt and keeps every job, as paper does.
        f.exec(QStringLiteral("UPDATE PARAMETROS SET IMPRESSORA_PORTA = 'LPT1' WHERE COD_CAIXA = 1"));
        f.sessao->Inicializa();
        f.ambiente.CaixaAberto = true;
        f.compoe();
        // The cashier goes on with the recovered sale.
        f.dialogos.setDefaultFormHandler([this](QDialog &form) {
            if (auto *d = qobject_cast<ui::TfrmDialog *>(&form))
                perguntas << d->lb_mensagem()->text();
            return int(QDialog::Accepted);
        });
    }
    ~Programa()
    {
        janelasVenda().limpa();
        instalaMontagemFechamento(nullptr);
    }
    QByteArray papel() const
    {
        QFile arquivo(f.pasta.path() + QStringLiteral("/LPT1.txt"));
        return arquivo.open(QIODevice::ReadOnly) ? arquivo.readAll() : QByteArray();
    }
    // The sale screen as the sale entry shows it, once its showing (the recovery) is over.
    std::unique_ptr<TfrmVenda> mostraTela()
    {
        auto tela = std::make_unique<TfrmVenda>(nullptr, f.ambiente, f.db);
        tela->sessao().setEspera([](int) {});
        tela->sessao().setBalanca(nullptr);
        tela->show();
        tela->activateWindow();
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        return tela;
    }
};

int conta(const QByteArray &texto, const char *trecho)
{
    return int(texto.count(QByteArray(trecho)));
}

} // namespace

// A line is on paper once: what the printer printed is not printed again by the recovery, what
// was recorded and never printed (its mark still there, as after a kill between the two) is, under
// a "REIMPRESSO" line, and the cashier is told which lines and why. With the printed-line file
// damaged every marked line is printed so, and the cashier told of the damage.
TEST(RecuperacaoVenda, ImprimeOQueAguardavaAImpressoraUmaVez)
{
    struct Caso
    {
        const char *nome;
        QStringList codigos;   // scanned before the program stopped
        const char *marca;     // what the stop left marked (forged)
        bool item2Impresso;    // the printed-line file names item 2 (false: forged without it)
        const char *impresso;  // what the recovery must print (nullptr: nothing)
        bool danificado = false; // the printed-line file overwritten with garbage
    };
    const Caso casos[] = {
        // Both items printed: their marks stay, the printed-line file names them.
        {"tudo impresso", {QStringLiteral("7891000100202"), QStringLiteral("7891000100509")}, nullptr, true, nullptr},
        // Stopped between item 2's commit and its printing.
        {"item nao impresso",
         {QStringLiteral("7891000100202"), QStringLiteral("7891000100509")},
         nullptr,
         false,
         "000005 AGUA"},
        {"abertura nao impressa", {}, "UPDATE CUPOM_TEMP SET AGUARDA_IMPRESSORA = 'CABECALHO'", true, "No. 000042"},
        {"arquivo das linhas danificado",
         {QStringLiteral("7891000100202"), QStringLiteral("7891000100509")},
         nullptr,
         true,
         "000005 AGUA",
         true},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        Programa p;
        for (const QString &codigo : c.codigos)
            ASSERT_EQ(p.f.sessao->EntradaCodigo(codigo), SessaoVenda::ResultadoEntrada::Registrado);
        if (c.codigos.isEmpty()) {
            ASSERT_TRUE(p.f.sessao->Abre_Venda());
        }
        p.f.sessao.reset(); // the program stops
        // The opening's mark went once printed; the item lines printed keep theirs, only the
        // printed-line file tells they are on paper.
        EXPECT_EQ(p.f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_ITEM_TEMP WHERE AGUARDA_IMPRESSORA <> 0")),
                  c.codigos.size());
        EXPECT_EQ(p.f.valor(QStringLiteral("SELECT AGUARDA_IMPRESSORA FROM CUPOM_TEMP")).toString().trimmed(),
                  QString());
        if (c.marca)
            p.f.exec(QString::fromLatin1(c.marca));
        if (!c.item2Impresso) {
            // The file as the stop left it: item 1 printed, item 2 not yet.
            store::LinhaImpressa arquivo;
            ASSERT_TRUE(arquivo.esquece());
            ASSERT_TRUE(arquivo.grava(
                p.f.valor(QStringLiteral("SELECT CODIGO FROM CUPOM_ITEM_TEMP WHERE ITEM = 1")).toString()));
        }
        if (c.danificado) {
            QFile arquivo(store::LinhaImpressa().arquivo());
            ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate));
            arquivo.write("\x13\x88 garbage \x01");
        }
        p.f.ambiente.NumeroCupom.clear(); // a restarted program has no coupon number of its own
        const QByteArray antes = p.papel();

        const std::unique_ptr<TfrmVenda> tela = p.mostraTela();
        const QByteArray novo = p.papel().mid(antes.size());
        ASSERT_EQ(p.perguntas.size(), c.impresso ? 2 : 1);
        EXPECT_TRUE(p.perguntas.last().contains(QStringLiteral("Deseja prosseguir")));
        if (c.impresso) {
            const QString aviso = p.perguntas.first();
            EXPECT_TRUE(aviso.contains(QStringLiteral("impressas de novo sob a linha REIMPRESSO"))) << aviso.toStdString();
            EXPECT_EQ(aviso.contains(QStringLiteral("BD/linhaimpressa.txt")), c.danificado) << aviso.toStdString();
            EXPECT_TRUE(aviso.contains(QString::fromLatin1(c.impresso).mid(7)) || aviso.contains(QStringLiteral("abertura")))
                << aviso.toStdString();
            EXPECT_EQ(conta(novo, "REIMPRESSO"), 1) << novo.toStdString();
            EXPECT_LT(novo.indexOf("REIMPRESSO"), novo.indexOf(c.impresso)) << novo.toStdString();
        }
        EXPECT_TRUE(tela->sessao().EstadoCupom.aberto);
        EXPECT_EQ(tela->sessao().QtdeItens, c.codigos.size());
        if (c.impresso) {
            EXPECT_EQ(conta(novo, c.impresso), 1) << novo.toStdString();
            // Only that line: no item printed before is printed again (with the file damaged,
            // item 1 is one of those the file named, printed again under the same line).
            EXPECT_EQ(conta(novo, "000002 FEIJAO"), c.danificado ? 1 : 0) << novo.toStdString();
        } else {
            EXPECT_TRUE(novo.isEmpty()) << novo.toStdString();
        }
        // Printed: nothing is left marked for a later recovery to print again.
        EXPECT_EQ(p.f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_ITEM_TEMP WHERE AGUARDA_IMPRESSORA <> 0")), 0);
        EXPECT_EQ(p.f.valor(QStringLiteral("SELECT AGUARDA_IMPRESSORA FROM CUPOM_TEMP")).toString().trimmed(),
                  QString());
    }
}

// The recovery's question comes up as soon as the screen shows; the scanner is already reading
// the next customer's items. Its code and Enter do not answer the question: the cashier's Enter
// does, and the scanned item then joins the recovered sale after its items.
TEST(RecuperacaoVenda, CodigoLidoDuranteAPerguntaNaoARespondeEEntraDepois)
{
    Programa p;
    ASSERT_EQ(p.f.sessao->EntradaCodigo(QStringLiteral("7891000100202")), SessaoVenda::ResultadoEntrada::Registrado);
    p.f.sessao.reset(); // the program stops

    TecladoSistema teclado;
    bool abertaAposCodigo = false;
    int respostas = 0;
    p.f.dialogos.setDefaultFormHandler([&](QDialog &form) {
        auto *d = qobject_cast<ui::TfrmDialog *>(&form);
        if (!d)
            return int(QDialog::Rejected);
        p.perguntas << d->lb_mensagem()->text();
        QObject::connect(d, &QDialog::finished, [&] { ++respostas; });
        return comoModal(form, [&] {
            teclado.escaneia(QStringLiteral("7891000100509"));
            while (teclado.naFila() > 0)
                QApplication::processEvents(QEventLoop::AllEvents, 5);
            abertaAposCodigo = form.isVisible();
            teclado.digita(QStringLiteral("\r")); // the cashier: Enter, go on with the sale
        });
    });
    const std::unique_ptr<TfrmVenda> tela = p.mostraTela();
    QElapsedTimer limite;
    limite.start();
    while (tela->sessao().QtdeItens < 2 && limite.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);

    ASSERT_EQ(p.perguntas.size(), 1);
    EXPECT_TRUE(p.perguntas.first().contains(QStringLiteral("Deseja prosseguir")));
    EXPECT_TRUE(abertaAposCodigo);
    // The code and its Enter were typed into the question's window, which kept none of them.
    EXPECT_EQ(teclado.janelas().mid(0, 14), QStringList(14, QStringLiteral("corvane::ui::TfrmDialog")));
    EXPECT_EQ(respostas, 1);
    EXPECT_TRUE(tela->sessao().EstadoCupom.aberto);
    EXPECT_EQ(tela->sessao().QtdeItens, 2) << tela->sessao().mensagem().toStdString();
    EXPECT_EQ(p.f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_ITEM_TEMP")), 2);
    EXPECT_EQ(p.f.conta(QStringLiteral("SELECT COD_PRODUTO FROM CUPOM_ITEM_TEMP WHERE ITEM = 1")), FixtureVenda::Feijao);
    EXPECT_EQ(p.f.conta(QStringLiteral("SELECT COD_PRODUTO FROM CUPOM_ITEM_TEMP WHERE ITEM = 2")), FixtureVenda::Agua);
    EXPECT_TRUE(tela->ed_barra()->text().isEmpty());
}

} // namespace corvane::sale::teste
