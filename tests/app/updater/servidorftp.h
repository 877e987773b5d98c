// A real FTP server on 127.0.0.1 (tests/support/servidor_ftp.py, pyftpdlib) serving a folder
// the test fills with the update server's three folders, and helpers for the files in it.
#pragma once

#include "app/updater/clienteftp.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace corvane::test {

class ServidorFtp
{
public:
    // `nomeEstranho`: a name every listing adds, that no file has ("\\x00" escapes allowed);
    // `argumentos`: more of the server's options (such as --tamanho-falso, servidor_ftp.py).
    explicit ServidorFtp(const QString &nomeEstranho = QString(), const QStringList &mais = {})
    {
        QDir().mkpath(raiz());
        QStringList argumentos{QStringLiteral(CORVANE_SOURCE_DIR "/tests/support/servidor_ftp.py"),
                               QStringLiteral("--pasta"), raiz(), QStringLiteral("--usuario"),
                               QStringLiteral("atualiza"), QStringLiteral("--senha"), QStringLiteral("s3nha")};
        if (!nomeEstranho.isEmpty())
            argumentos << QStringLiteral("--nome-estranho") << nomeEstranho;
        argumentos << mais;
        m_processo.start(QStringLiteral("/usr/bin/python3"), argumentos);
        // As long as the server takes to start: it prints its port, or ends.
        if (m_processo.waitForReadyRead(-1))
            m_porta = m_processo.readLine().trimmed().toInt();
    }
    ~ServidorFtp()
    {
        m_processo.closeWriteChannel();
        if (!m_processo.waitForFinished(5000)) {
            m_processo.kill();
            m_processo.waitForFinished(2000);
        }
    }

    bool ativo() const { return m_porta > 0; }
    int porta() const { return m_porta; }
    QString raiz() const { return m_dir.path() + QStringLiteral("/ftp"); }

    app::ContaFtp conta(const QString &senha = QStringLiteral("s3nha")) const
    {
        app::ContaFtp c;
        c.host = QStringLiteral("127.0.0.1");
        c.porta = m_porta;
        c.usuario = QStringLiteral("atualiza");
        c.senha = senha;
        c.limiteSeg = 10;
        return c;
    }

    // Writes a file of the server (path below /Downloads/atualizacao) with the given UTC date.
    void poe(const QString &caminho, const QByteArray &conteudo, const QDateTime &data) const
    {
        const QString arquivo = raiz() + QStringLiteral("/Downloads/atualizacao/") + caminho;
        escreve(arquivo, conteudo, data);
    }

    static void escreve(const QString &arquivo, const QByteArray &conteudo, const QDateTime &data)
    {
        QDir().mkpath(QFileInfo(arquivo).absolutePath());
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(conteudo);
        f.flush(); // a write at close would stamp the file with the time of now
        ASSERT_TRUE(f.setFileTime(data, QFileDevice::FileModificationTime));
    }

    static QByteArray le(const QString &arquivo)
    {
        QFile f(arquivo);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<ausente>");
    }

    // A ZIP archive with the given entries (stored names as given, ".." and absolute ones too).
    static QByteArray zip(const QList<QPair<QString, QByteArray>> &entradas)
    {
        QTemporaryDir d;
        const QString arquivo = d.path() + QStringLiteral("/a.zip");
        QString codigo = QStringLiteral("import zipfile,sys\nz=zipfile.ZipFile(sys.argv[1],'w')\n");
        for (const auto &e : entradas)
            codigo += QStringLiteral("z.writestr(%1, bytes.fromhex('%2'))\n")
                          .arg(QString::fromLatin1(QByteArray("'") + e.first.toUtf8() + "'"),
                               QString::fromLatin1(e.second.toHex()));
        codigo += QStringLiteral("z.close()\n");
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), codigo, arquivo});
        p.waitForFinished(-1);
        return le(arquivo);
    }

    // An archive forged by a Python script that writes it to sys.argv[1] (zipfile and tarfile
    // entries no ordinary tool makes: links, huge files of zeros).
    static QByteArray forjado(const QString &codigo)
    {
        QTemporaryDir d;
        const QString arquivo = d.path() + QStringLiteral("/a.zip");
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral("-c"), QStringLiteral("import io,sys,tarfile,zipfile\n") + codigo, arquivo});
        p.waitForFinished(-1);
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return le(arquivo);
    }

private:
    QTemporaryDir m_dir;
    QProcess m_processo;
    int m_porta = 0;
};

} // namespace corvane::test
