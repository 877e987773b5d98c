// The serial scale driver against an emulated scale on a pseudo-terminal pair (socat): every
// answer a scale may give, no answer, garbage, and the settings it refuses.
#include "devices/scale/balancaserial.h"
#include "support/emulador_balanca.h"
#include "support/test_database.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace corvane::devices;
using corvane::test::EmuladorBalanca;
namespace lb = corvane::devices::leitura_balanca;

namespace {

// One scripted answer of the emulated scale and what LePeso must make of it: the weight it returns
// and, when that weight is not positive, the code UltimaLeitura must then report.
struct CasoResposta
{
    const char *nome;
    QByteArray resposta;
    double peso;
    int codigo;
};

// Wraps a weight field in the emulator's frame, so each case names only the field the scale sends.
QByteArray quadro(const char *campo)
{
    return EmuladorBalanca::quadro(QByteArray(campo));
}

// A field without a point is read as grams, so 01250 gives 1.25, and one with a point as
// kilograms, so 02.500 gives 2.5. The cases run in this order on one activated driver, and the
// last leaves a request unanswered, which the check after the loop relies on.
const CasoResposta Casos[] = {
    {"estavel_em_gramas", quadro("01250"), 1.25, lb::Vazia},
    {"estavel_em_quilos", quadro("02.500"), 2.5, lb::Vazia},
    {"ruido_antes_do_quadro", QByteArray("\x7f\x00", 2) + quadro("00350"), 0.35, lb::Vazia},
    {"instavel", quadro("IIIII"), 0, lb::Instavel},
    {"negativo", quadro("NNNNN"), 0, lb::Negativo},
    {"negativo_com_sinal", quadro("-0.120"), 0, lb::Negativo},
    {"sobrepeso", quadro("SSSSS"), 0, lb::Sobrepeso},
    {"prato_vazio", quadro("00000"), 0, lb::Vazia},
    {"lixo_sem_quadro", QByteArray("\xff\x13garbage"), 0, lb::Invalida},
    {"lixo_no_quadro", quadro("12a45"), 0, lb::Invalida},
    {"sem_resposta", QByteArray(), 0, lb::SemResposta},
};

} // namespace

TEST(BalancaSerial, CadaRespostaDaBalancaNosDoisModelos)
{
    EmuladorBalanca emulador;
    ASSERT_TRUE(emulador.iniciado()) << emulador.erro().toStdString();
    // The same table must hold for both models, each with a fresh driver on the same
    // pseudo-terminal.
    for (const int modelo : {int(ModeloBalanca::Filizola), int(ModeloBalanca::Toledo)}) {
        BalancaSerial b;
        ASSERT_TRUE(b.setModelo(modelo));
        b.setVelocidade(9600);
        b.setPorta(emulador.porta());
        ASSERT_TRUE(b.Ativar()) << b.erro().toStdString();
        for (const CasoResposta &c : Casos) {
            SCOPED_TRACE(std::string(c.nome) + " modelo " + std::to_string(modelo));
            emulador.setResposta(c.resposta);
            const int antes = emulador.pedidos();
            // Waits long only where an answer comes (a busy machine may be slow to give it).
            const bool semQuadro = c.codigo == lb::SemResposta || !c.resposta.contains('\x03');
            // An answer with no end byte 0x03 can never complete a frame, so 300 ms is enough to
            // reach the timeout; "lixo_no_quadro" does hold a frame and gets the long wait.
            const double peso = b.LePeso(semQuadro ? 300 : 3000);
            EXPECT_DOUBLE_EQ(peso, c.peso);
            // A positive weight needs no code check; only readings of zero must say why.
            if (c.peso <= 0) {
                EXPECT_EQ(b.UltimaLeitura(), c.codigo);
            }
            // Each reading sends exactly one request, whether or not any answer comes back.
            EXPECT_EQ(emulador.pedidos(), antes + 1);
            if (c.codigo == lb::SemResposta || c.codigo == lb::Invalida) {
                EXPECT_FALSE(b.erro().isEmpty());
            }
        }
        // A late answer to the unanswered request is not taken for the next reading.
        emulador.setResposta(quadro("00500"));
        EXPECT_DOUBLE_EQ(b.LePeso(3000), 0.5);
        b.Desativar();
        EXPECT_FALSE(b.ativa());
    }
}

TEST(BalancaSerial, PortaDoCfgIniEReaberturaAoLer)
{
    EmuladorBalanca emulador;
    ASSERT_TRUE(emulador.iniciado()) << emulador.erro().toStdString();
    corvane::test::TestProgramFolder pasta;
    QDir().mkpath(pasta.path() + QStringLiteral("/CFG"));
    QFile ini(pasta.path() + QStringLiteral("/CFG/cfg.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // Maps the name COM2 in the [Portas] section of the scratch program folder's CFG/cfg.ini to
    // the emulator's pseudo-terminal path, which is how setPorta("COM2") reaches it.
    ini.write("[Portas]\nCOM2=" + emulador.porta().toLocal8Bit() + "\n");
    ini.close();

    BalancaSerial b;
    b.setModelo(int(ModeloBalanca::Toledo));
    b.setPorta(QStringLiteral("COM2"));
    emulador.setResposta(quadro("00750"));
    // Not activated: the reading opens the port.
    EXPECT_DOUBLE_EQ(b.LePeso(3000), 0.75);

    // An unmapped port name is no serial port here.
    BalancaSerial outra;
    outra.setModelo(int(ModeloBalanca::Filizola));
    outra.setPorta(QStringLiteral("COM9"));
    EXPECT_FALSE(outra.Ativar());
    // The refusal of an unmapped name must point to where mappings are looked up, the [Portas]
    // section.
    EXPECT_TRUE(outra.erro().contains(QStringLiteral("[Portas]"))) << outra.erro().toStdString();
    EXPECT_DOUBLE_EQ(outra.LePeso(100), 0);
    // With no port opened the reading returns 0 and reports Indisponivel rather than SemResposta.
    EXPECT_EQ(outra.UltimaLeitura(), lb::Indisponivel);
}

TEST(BalancaSerial, BalancaDesligadaEhDitaEAPortaReabertaNaLeituraSeguinte)
{
    EmuladorBalanca emulador;
    ASSERT_TRUE(emulador.iniciado()) << emulador.erro().toStdString();
    BalancaSerial b;
    b.setModelo(int(ModeloBalanca::Filizola));
    b.setPorta(emulador.porta());
    emulador.setResposta(quadro("00400"));
    ASSERT_DOUBLE_EQ(b.LePeso(3000), 0.4);
    // From here the scale answers nothing, as if switched off.
    emulador.desliga();
    EXPECT_DOUBLE_EQ(b.LePeso(300), 0);
    EXPECT_EQ(b.UltimaLeitura(), lb::SemResposta);
    // The failed port was closed: the next reading tries to open it and says why it cannot.
    EXPECT_DOUBLE_EQ(b.LePeso(300), 0);
    EXPECT_EQ(b.UltimaLeitura(), lb::Indisponivel);
    EXPECT_TRUE(b.erro().contains(QStringLiteral("Não foi possível abrir a porta"))) << b.erro().toStdString();
}

TEST(BalancaSerial, ModeloDesconhecidoRecusadoComMensagem)
{
    EmuladorBalanca emulador;
    ASSERT_TRUE(emulador.iniciado()) << emulador.erro().toStdString();
    emulador.setResposta(quadro("01000"));
    BalancaSerial b;
    // An unknown model is refused yet kept, so modelo() reports 7 and the message names both that
    // value and the accepted models.
    EXPECT_FALSE(b.setModelo(7));
    EXPECT_EQ(b.modelo(), 7);
    EXPECT_TRUE(b.erro().contains(QStringLiteral("7"))) << b.erro().toStdString();
    EXPECT_TRUE(b.erro().contains(QStringLiteral("1 Filizola, 2 Toledo"))) << b.erro().toStdString();
    b.setPorta(emulador.porta());
    EXPECT_FALSE(b.Ativar());
    EXPECT_DOUBLE_EQ(b.LePeso(200), 0);
    EXPECT_EQ(b.UltimaLeitura(), lb::Indisponivel);
    // No request at all: with an unknown model not even the reading LePeso tries reaches the
    // scale.
    EXPECT_EQ(emulador.pedidos(), 0);
    EXPECT_TRUE(nomeModeloBalanca(0).isEmpty());
}

TEST(BalancaSerial, QuadroIncompletoAindaNaoEhLeitura)
{
    const int f = int(ModeloBalanca::Filizola);
    // A start byte followed by only part of the field is not complete, which tells the caller to
    // keep reading rather than report a bad frame.
    EXPECT_FALSE(interpretaRespostaBalanca(f, QByteArray("\x02" "012", 4)).completa);
    const LeituraBalanca l = interpretaRespostaBalanca(f, QByteArray("\x02" "01250\x03", 7));
    EXPECT_TRUE(l.completa);
    EXPECT_DOUBLE_EQ(l.peso, 1.25);
    // An end byte without a start is a broken frame.
    const LeituraBalanca quebrado = interpretaRespostaBalanca(f, QByteArray("01250\x03", 6));
    EXPECT_TRUE(quebrado.completa);
    EXPECT_EQ(quebrado.codigo, lb::Invalida);
}
