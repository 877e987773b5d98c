// A scanner's code typed into a window the sale opened, read late by a busy program: the pause
// after a key is over by the program's own clock while the window system still has the next key
// of the code on its way. The characters wait for the window system's word that every key it
// read has come; a code that went on meanwhile is the sale's, whole. What a person types still
// reaches the window, and a word that comes after newer keys does not hand those to the window.
#include "sale/ui/leitorjanelas.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <functional>

using corvane::sale::LeitorJanelas;

namespace {

// A control of a window over the sale screen, the sale's held keys, and a window system whose
// answers the test gives.
struct Bancada
{
    QLineEdit janela;
    QString venda; // what went to the sale ("\n" for its Enter)
    LeitorJanelas leitor{[this](const QKeyEvent &k) {
        venda += k.key() == Qt::Key_Return ? QStringLiteral("\n") : k.text();
    }};
    QList<std::function<void()>> pedidos; // the window system's answers asked for, not given yet
    quint64 hora = 100000;                // the window system's clock (ms)

    Bancada()
    {
        leitor.setConfirmacao([this](std::function<void()> depois) { pedidos << std::move(depois); });
    }
    // A key press read `pausaMs` after the one before by the window system's times; a key the
    // reader does not take goes on to the window.
    void tecla(QChar c, int pausaMs)
    {
        hora += pausaMs;
        const bool enter = c == QLatin1Char('\n');
        QKeyEvent k(QEvent::KeyPress, enter ? Qt::Key_Return : Qt::Key_0 + c.digitValue(), Qt::NoModifier,
                    enter ? QStringLiteral("\r") : QString(c));
        k.setTimestamp(hora);
        if (!leitor.teclaDaJanela(&janela, k))
            QCoreApplication::sendEvent(&janela, &k);
    }
    // Until the pause is over by the program's clock and the reader asks the window system, or
    // the keys went to the window without asking (a wait for a result; its limit is far above
    // any load).
    bool esperaPrazo()
    {
        const QString antes = janela.text();
        QElapsedTimer limite;
        limite.start();
        while (pedidos.isEmpty() && janela.text() == antes && limite.elapsed() < 60000)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        return !pedidos.isEmpty();
    }
};

} // namespace

TEST(LeitorJanelas, TeclasLidasTardeSoVaoParaAJanelaQuandoOSistemaDeJanelasConfirma)
{
    struct Caso
    {
        const char *nome;
        // Keys 10 ms apart by the window system's times; '~' makes the next one come 300 ms
        // after (a person's pause); '|' waits until the program's pause is over; '!' gives the
        // window system's oldest answer asked for.
        const char *roteiro;
        const char *janela;
        const char *venda;
    };
    const Caso casos[] = {
        // The code went on before the window system answered: the next keys were on their way.
        {"scan read late", "789100|0100202\n!", "", "7891000100202\n"},
        // Nothing came: a person's characters reach the window.
        {"person typing", "1|!~2|!", "12", ""},
        // A scan that begins after a person's character: the answer given for that character
        // comes after the scan's first keys, which it does not hand to the window.
        {"answer older than the keys", "1|~789!1000100202\n", "1", "7891000100202\n"},
    };
    for (const Caso &c : casos) {
        Bancada b;
        int pausa = 10;
        for (const char *p = c.roteiro; *p; ++p) {
            if (*p == '~') {
                pausa = 300;
            } else if (*p == '|') {
                EXPECT_TRUE(b.esperaPrazo()) << c.nome << ": the window system was not asked";
            } else if (*p == '!') {
                if (!b.pedidos.isEmpty())
                    b.pedidos.takeFirst()();
            } else {
                b.tecla(QLatin1Char(*p), pausa);
                pausa = 10;
            }
        }
        EXPECT_EQ(b.janela.text().toStdString(), c.janela) << c.nome;
        EXPECT_EQ(b.venda.toStdString(), c.venda) << c.nome;
    }
}
