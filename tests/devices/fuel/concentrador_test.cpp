// The concentrator's frames (decoding, state letters), the reader that cuts the line
// into frames, and the serial link over a real pseudo-terminal.
#include "devices/fuel/linkconcentrador.h"
#include "devices/fuel/quadroconcentrador.h"
#include "support/emulador_concentrador.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>

#include <gtest/gtest.h>

using namespace corvane::devices::combustivel;

namespace {

TEST(QuadroConcentrador, AbastecimentoDecodificado)
{
    // 45.50 for 7.712 l at 5.899 on nozzle 03, fuelling 0042, totalizer 123456.78.
    const QByteArray q = montaAbastecimento(4550, 7712, 5899, 3, 42, 12345678);
    // The spoiled-frame cases below show this size is 52 bytes closed by ')': the 51-byte case is
    // one short and the last case replaces that ')'.
    ASSERT_EQ(q.size(), TamanhoQuadroAbastecimento);
    const auto a = decodificaAbastecimento(q);
    ASSERT_TRUE(a.has_value());
    EXPECT_DOUBLE_EQ(a->total, 45.50);
    EXPECT_DOUBLE_EQ(a->volume, 7.712);
    EXPECT_DOUBLE_EQ(a->unitario, 5.899);
    EXPECT_EQ(a->bico, QStringLiteral("03"));
    EXPECT_EQ(a->numero, QStringLiteral("0042"));
    EXPECT_DOUBLE_EQ(a->encerrante, 123456.78);

    // A zero fuelling still decodes, with a volume of exactly 0.0.
    const auto zero = decodificaAbastecimento(montaAbastecimento(0, 0, 5899, 1, 7, 1000));
    ASSERT_TRUE(zero.has_value());
    EXPECT_EQ(zero->volume, 0.0);

    // Positions 18-23, 26-33 and 48-51 are not read: whatever a concentrator puts there.
    QByteArray outro = q;
    // Offsets here are 0-based: replace(17, 6) covers positions 18 to 23.
    outro.replace(17, 6, "ABCDEF");
    outro.replace(25, 8, "--------");
    outro.replace(47, 4, "ZZ9Z");
    const auto lido = decodificaAbastecimento(outro);
    ASSERT_TRUE(lido.has_value());
    EXPECT_DOUBLE_EQ(lido->total, 45.50);
    EXPECT_DOUBLE_EQ(lido->encerrante, 123456.78);
}

// The demo's emulator (scripts/fuel_emulator.py) speaks the same frames.
TEST(QuadroConcentrador, EmuladorDaDemoFalaOsMesmosQuadros)
{
    // Runs python3 with the scripts folder under CORVANE_SOURCE_DIR on its path and prints one
    // frame; both sides must build the same bytes from the same six numbers.
    QProcess py;
    py.start(QStringLiteral("python3"),
             {QStringLiteral("-c"),
              QStringLiteral("import sys; sys.path.insert(0, '" CORVANE_SOURCE_DIR "/scripts'); import fuel_emulator as f; "
                             "print(f.fuelling_frame(4549, 7712, 5899, 3, 42, 12345678))")});
    ASSERT_TRUE(py.waitForFinished(120000));
    const QByteArray quadro = py.readAllStandardOutput().trimmed();
    EXPECT_EQ(quadro, montaAbastecimento(4549, 7712, 5899, 3, 42, 12345678));
    EXPECT_TRUE(decodificaAbastecimento(quadro).has_value());
}

TEST(QuadroConcentrador, QuadrosEstragadosSaoRecusados)
{
    const QByteArray bom = montaAbastecimento(4550, 7712, 5899, 3, 42, 12345678);
    // Overwrites from a 1-based position, matching the field positions used in the cases below.
    const auto com = [&bom](int posicao, const char *texto) {
        QByteArray q = bom;
        q.replace(posicao - 1, int(qstrlen(texto)), texto);
        return q;
    };
    const struct
    {
        const char *nome;
        QByteArray quadro;
    } casos[] = {
        {"letter in the total", com(3, "X")},
        {"letter in the volume", com(10, "X")},
        {"letter in the price", com(15, " ")},
        {"letter in the nozzle", com(24, "A")},
        {"letter in the fuelling number", com(35, "?")},
        {"letter in the end totalizer", com(47, "-")},
        {"51 characters", bom.left(50) + ")"},
        {"no closing", bom.left(51) + "X"},
    };
    // Each spoiled frame must yield no value and a non-empty error text.
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        QString erro;
        EXPECT_FALSE(decodificaAbastecimento(c.quadro, &erro).has_value());
        EXPECT_FALSE(erro.isEmpty());
    }
}

TEST(QuadroConcentrador, LetrasDeEstado)
{
    // The expected texts pair with the letters from L onwards, so the leading S is not returned as
    // a state; X is no known state and its text is empty.
    const auto letras = letrasEstado("(SLPFCABEX)");
    ASSERT_TRUE(letras.has_value());
    const QStringList esperado = {"LIVRE", "PRONTA", "FALHA", "CONCLUIU", "ABASTECENDO", "BLOQUEDA", "AGUARDANDO", ""};
    for (int i = 0; i < letras->size(); ++i)
        EXPECT_EQ(textoEstado(letras->at(i)), esperado.at(i)) << i;
    // A digit is no state letter, so the frame is refused.
    EXPECT_FALSE(letrasEstado("(0)").has_value());
}

TEST(LeitorQuadros, CortaQuadrosEmPedacosERessincroniza)
{
    LeitorQuadros l;
    // Noise before a frame, a frame split over three reads, two frames in one read.
    EXPECT_TRUE(l.recebe("xx\r\n(SL").isEmpty());
    EXPECT_TRUE(l.recebe("PF").isEmpty());
    EXPECT_EQ(l.recebe(")(0)(SA"), (QList<QByteArray>{"(SLPF)", "(0)"}));
    // A "(" restarts: the unfinished frame is dropped.
    EXPECT_EQ(l.recebe("(0)"), QList<QByteArray>{"(0)"});
    // No ")" for longer than any frame: dropped whole, and the buffer never grows past the cap.
    EXPECT_TRUE(l.recebe("(" + QByteArray(10 * TamanhoMaximoQuadro, '9')).isEmpty());
    EXPECT_LE(l.buffer().size(), TamanhoMaximoQuadro);
    // The whole run of 10 × TamanhoMaximoQuadro digits counts as one dropped frame.
    EXPECT_EQ(l.descartados(), 1);
    EXPECT_TRUE(l.recebe("99)").isEmpty()); // the tail of the dropped frame
    // After the drop the reader is back in step and the next complete frame comes through.
    EXPECT_EQ(l.recebe("(SL)"), QList<QByteArray>{"(SL)"});
}

TEST(LinkConcentrador, ComandoEQuadroPeloTerminal)
{
    corvane::test::EmuladorConcentrador emulador;
    ASSERT_TRUE(emulador.iniciado()) << emulador.erro().toStdString();
    // The emulator answers the states command with these letters, as the frame "(SLPA)".
    emulador.setEstados("LPA");
    LinkConcentrador link;
    ASSERT_TRUE(link.abre(emulador.porta())) << link.erro().toStdString();
    QList<QByteArray> quadros;
    QObject::connect(&link, &LinkConcentrador::quadro, [&](const QByteArray &q) { quadros << q; });
    ASSERT_TRUE(link.envia(ComandoEstados));
    // Frames come through the quadro signal as the port's data is read in the event loop, so the
    // test pumps events in 20 ms slices for up to 3 s.
    const QDeadlineTimer prazo(3000);
    while (quadros.isEmpty() && !prazo.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(quadros, QList<QByteArray>{"(SLPA)"});

    LinkConcentrador semPorta;
    // A port name with no [Portas] mapping fails to open, and sending on a link that never opened
    // fails too.
    EXPECT_FALSE(semPorta.abre(QStringLiteral("LPT9")));
    EXPECT_TRUE(semPorta.erro().contains(QStringLiteral("[Portas]")));
    EXPECT_FALSE(semPorta.envia(ComandoEstados));
}

} // namespace
