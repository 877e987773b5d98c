// Golden files: bytes a test compares with a file kept in the source tree (a receipt's printer
// bytes, an export), so that a change to them is seen and reviewed.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <gtest/gtest.h>

namespace corvane::test {

// Compares `bytes` with the file `caminho` (relative to the source tree's tests/ folder); with
// CORVANE_UPDATE_GOLDEN=1 in the environment it writes the file instead.
inline void comparaGolden(const QString &caminho, const QByteArray &bytes)
{
    const QString arquivo = QStringLiteral(CORVANE_SOURCE_DIR "/tests/") + caminho;
    if (qEnvironmentVariableIntValue("CORVANE_UPDATE_GOLDEN") == 1) {
        QDir().mkpath(QFileInfo(arquivo).absolutePath());
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << arquivo.toStdString();
        f.write(bytes);
        return;
    }
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << arquivo.toStdString();
    EXPECT_TRUE(f.readAll() == bytes) << caminho.toStdString()
                                      << " differs from what the test made (CORVANE_UPDATE_GOLDEN=1 rewrites it)";
}

} // namespace corvane::test
