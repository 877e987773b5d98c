// The till's closing window mailing its report through the program's own mail call, against the
// local SMTP server.
#include "../backoffice/till/fixture_fechamento.h"

#include "app/email.h"
#include "backoffice/till/tfrmcaixa_fechamento.h"
#include "support/servidor_smtp.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::backoffice::till;
using corvane::backoffice::teste::FixtureFechamento;
using corvane::backoffice::teste::logDe;

// Against the local SMTP server, through the program's own mail call and CFG/cfg.ini: a refused
// password is told after the closing is recorded, and the operator's second try (with the account
// mended meanwhile) delivers the report.
TEST(CaixaFechamento, EmailRecusadoETentadoDeNovoPeloOperadorChega)
{
    test::ServidorSmtp servidor;
    ASSERT_GT(servidor.porta(), 0);
    FixtureFechamento f;
    f.ambiente.EnviaEmailFechamento = true;
    f.ambiente.EmailDestinatario = QStringLiteral("gerente@loja.com.br");
    const auto configura = [&](const char *senha) {
        QDir().mkpath(f.pasta.path() + QStringLiteral("/CFG"));
        QFile cfg(f.pasta.path() + QStringLiteral("/CFG/cfg.ini"));
        ASSERT_TRUE(cfg.open(QIODevice::WriteOnly));
        cfg.write(QStringLiteral("[Email]\nHost=127.0.0.1\nPorta=%1\nUsuario=%2\nSenha=%3\nCABundle=%4\n")
                      .arg(servidor.porta())
                      .arg(QLatin1String(test::ServidorSmtp::Usuario), QLatin1String(senha), servidor.certificado())
                      .toUtf8());
    };
    configura("errada");
    auto j = f.janela(true, true);
    // The program's own mail call; the account is mended after the first try.
    const EnvioEmail doPrograma = [&f](const QString &titulo, const QString &corpo, const QString &anexo) {
        return app::EnviarFEmail(app::ContaEmail::configurada(), f.ambiente.EmailDestinatario, titulo, corpo, anexo);
    };
    int tentativas = 0;
    j->enviaEmail = [&](const QString &titulo, const QString &corpo, const QString &anexo) {
        const QString r = doPrograma(titulo, corpo, anexo);
        if (++tentativas == 1)
            configura(test::ServidorSmtp::Senha);
        return r;
    };
    f.respondeKDialog(true);  // send again
    f.respondeKDialog(true);  // done
    f.respondeKDialog(false); // switch the computer off?
    j->bt_finalizar()->click();
    EXPECT_TRUE(j->finalizado());
    EXPECT_EQ(tentativas, 2);
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM FECHAMENTOS")), 1);
    ASSERT_GE(f.kdialogs.size(), 2);
    EXPECT_TRUE(f.kdialogs[0].contains(QStringLiteral("usuário ou senha recusados"))) << f.kdialogs[0].toStdString();
    EXPECT_EQ(f.kdialogs[1], QStringLiteral("Procedimento concluído com sucesso!"));
    const QStringList recebidas = servidor.recebidas();
    ASSERT_EQ(recebidas.size(), 1);
    EXPECT_TRUE(recebidas[0].contains(QStringLiteral("Subject: Corvane - Fechamento de Caixa")));
    EXPECT_TRUE(recebidas[0].contains(QStringLiteral("filename=\"Attach.pdf\"")));
    const QString log = logDe(f);
    EXPECT_TRUE(log.contains(QStringLiteral("Fechamento gravado sem o envio do e-mail")));
    EXPECT_TRUE(log.contains(QStringLiteral("Fechamento: relatório enviado por e-mail.")));
}

