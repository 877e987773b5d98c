/*
 * Checks that the customer display gets text only while its state is open. A fake pole display
 * records each call, and DisplayCliente must then clear, write the first text without accents,
 * feed a line, return the carriage and write the second text.
 */
#include "devices/display/displaycliente.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace corvane::devices;

namespace {

class DisplayFalso : public DisplayPoste
{
public:
    QStringList ops;
    void OpenTec44() override { ops << "open"; }
    void CloseTec44() override { ops << "close"; }
    void FormFeed() override { ops << "ff"; }
    void LineFeed() override { ops << "lf"; }
    void CarRet() override { ops << "cr"; }
    void DispStr(const QByteArray &b) override { ops << "str:" + QString::fromLatin1(b); }
};

TEST(DisplayCliente, OnlyWhileOpen)
{
    DisplayFalso display;
    setDisplayPoste(&display);
    DisplayCliente(QStringLiteral("Pão"), QStringLiteral("R$ 1,00"));
    EXPECT_TRUE(display.ops.isEmpty());
    setEstadoDisplay(1);
    DisplayCliente(QStringLiteral("Pão"), QStringLiteral("R$ 1,00"));
    EXPECT_EQ(display.ops, QStringList({"ff", "str:Pao", "lf", "cr", "str:R$ 1,00"}));
    EXPECT_EQ(displayAberto(), &display);
    setEstadoDisplay(0);
    // Resets both state and pointer so no later test writes to this stack object.
    setDisplayPoste(nullptr);
}

} // namespace
