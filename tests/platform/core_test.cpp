/*
 * Tests the platform core: the mapping of Windows-style paths under the program folder,
 * case-insensitive file lookup, the INI reader and writer, and the allocator setting.
 * ProgramFolderTest points the process-wide program folder at a temporary PDV folder with a Report
 * subfolder before each test and clears it afterwards. The IniFile tests load from text or from a
 * file, then check reads, writes, saving, copying and section lookup after changes.
 */
#include "platform/core/inifile.h"
#include "platform/core/memoria.h"
#include "platform/core/paths.h"
#include "support/heap.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using corvane::IniFile;

namespace {

class ProgramFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        QDir(m_root.path()).mkpath(QStringLiteral("PDV/Report"));
        corvane::setProgramFolder(m_root.path() + QStringLiteral("/PDV"));
    }
    // The program folder is process-wide state. Clearing it keeps later tests from resolving paths
    // into a removed temporary folder.
    void TearDown() override { corvane::setProgramFolder(QString()); }
    QTemporaryDir m_root;
};

TEST_F(ProgramFolderTest, WindowsPathsMapBelowTheProductRoot)
{
    const QString pdv = m_root.path() + QStringLiteral("/PDV");
    struct Row { const char *given; QString expected; };
    // Windows paths ending in PDV\Report map under the program folder whatever the drive or letter
    // case. The Backup path outside that tree lands beside PDV under the root, relative paths go
    // under PDV, and Unix paths and empty text pass through unchanged.
    const Row rows[] = {
        {"C:\\Corvanetek\\PDV\\Report", pdv + "/Report"},
        {"c:/corvanetek/PDV/Report/", pdv + "/Report"},
        {"D:\\Outra\\Backup", m_root.path() + "/Backup"},
        {"Report\\DANFeNFCe.fr3", pdv + "/Report/DANFeNFCe.fr3"},
        {"/var/tmp/x", "/var/tmp/x"},
        {"", ""},
    };
    for (const Row &row : rows)
        EXPECT_EQ(corvane::localPath(QString::fromUtf8(row.given)), row.expected) << row.given;
    EXPECT_EQ(corvane::programPath(QStringLiteral("BD\\DATPDV.FDB")), pdv + "/BD/DATPDV.FDB");
}

TEST_F(ProgramFolderTest, FileLookupIgnoresLetterCase)
{
    QFile f(m_root.path() + QStringLiteral("/PDV/Report/DANFeNFCe.fr3"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // The folder is taken relative to the program folder, and the returned name is the file's real
    // spelling. An unknown file or folder gives empty text.
    EXPECT_EQ(corvane::findFileIgnoringCase(QStringLiteral("Report"), QStringLiteral("danfenfce.FR3")),
              f.fileName());
    EXPECT_TRUE(corvane::findFileIgnoringCase(QStringLiteral("Report"), QStringLiteral("none.fr3")).isEmpty());
    EXPECT_TRUE(corvane::findFileIgnoringCase(QStringLiteral("Missing"), QStringLiteral("x")).isEmpty());
}

TEST(IniFileTest, ReadsSectionsAndKeysIgnoringCase)
{
    IniFile ini;
    // Sections and keys match case-insensitively, and blanks around = are dropped. A value keeps
    // any later =, and readInteger falls back to its default on non-numeric text.
    ini.loadFromText(QStringLiteral("; comment\r\n[TEF]\r\nSequencial = 41\r\nAtivo=1\r\n"
                                    "Texto=a=b\r\n\r\n[Certificado]\r\nSenha=s3nh@\r\n"));
    EXPECT_EQ(ini.readInteger(QStringLiteral("tef"), QStringLiteral("SEQUENCIAL")), 41);
    EXPECT_TRUE(ini.readBool(QStringLiteral("TEF"), QStringLiteral("Ativo")));
    EXPECT_EQ(ini.readString(QStringLiteral("TEF"), QStringLiteral("Texto")), QStringLiteral("a=b"));
    EXPECT_EQ(ini.readString(QStringLiteral("Certificado"), QStringLiteral("Senha")), QStringLiteral("s3nh@"));
    EXPECT_EQ(ini.readInteger(QStringLiteral("TEF"), QStringLiteral("Texto"), 7), 7);
    EXPECT_EQ(ini.readString(QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("d")), QStringLiteral("d"));
    // sections() keeps the file's order and spelling.
    EXPECT_EQ(ini.sections(), QStringList({QStringLiteral("TEF"), QStringLiteral("Certificado")}));
}

TEST(IniFileTest, WritesBackKeepingOrderAndComments)
{
    QTemporaryDir dir;
    // The CFG folder does not exist yet, so save must create it.
    const QString path = dir.path() + QStringLiteral("/CFG/cfg.ini");
    IniFile ini(path);
    ini.loadFromText(QStringLiteral("; keep me\n[TEF]\nSequencial=1\n\n[Outro]\nA=1\n"));
    ini.writeInteger(QStringLiteral("tef"), QStringLiteral("sequencial"), 2);
    ini.writeString(QStringLiteral("TEF"), QStringLiteral("Novo"), QStringLiteral("ção"));
    ini.writeString(QStringLiteral("Nova"), QStringLiteral("K"), QStringLiteral("V"));
    ASSERT_TRUE(ini.save());

    IniFile again(path);
    EXPECT_EQ(again.readInteger(QStringLiteral("TEF"), QStringLiteral("Sequencial")), 2);
    EXPECT_EQ(again.readString(QStringLiteral("TEF"), QStringLiteral("Novo")), QStringLiteral("ção"));
    EXPECT_EQ(again.readString(QStringLiteral("Nova"), QStringLiteral("K")), QStringLiteral("V"));
    // The output uses CR LF and comments survive. A new key goes at the end of its section before
    // the blank line, and a new section goes at the end with no blank line before it.
    EXPECT_EQ(again.toText(),
              QStringLiteral("; keep me\r\n[TEF]\r\nSequencial=2\r\nNovo=ção\r\n\r\n[Outro]\r\nA=1\r\n"
                             "[Nova]\r\nK=V\r\n"));
}

// Sections are found by name after each change of the file's sections: the first of two of one
// name, one added by a write, those after an erased one, and in a copy.
TEST(IniFileTest, SectionsAreFoundAfterEveryChange)
{
    IniFile ini;
    // There are two sections named b and B: lookups use the first, and erasing by name removes
    // both.
    ini.loadFromText(QStringLiteral("[A]\nK=1\n[b]\nK=2\n[B]\nK=3\n[C]\nK=4\n"));
    EXPECT_EQ(ini.readInteger(QStringLiteral("b"), QStringLiteral("K")), 2);
    ini.writeString(QStringLiteral("Nova"), QStringLiteral("K"), QStringLiteral("5"));
    EXPECT_EQ(ini.readInteger(QStringLiteral("NOVA"), QStringLiteral("k")), 5);
    ini.eraseSection(QStringLiteral("A"));
    EXPECT_FALSE(ini.sectionExists(QStringLiteral("a")));
    EXPECT_EQ(ini.readInteger(QStringLiteral("c"), QStringLiteral("K")), 4);
    EXPECT_EQ(ini.readInteger(QStringLiteral("nova"), QStringLiteral("K")), 5);
    ini.eraseSection(QStringLiteral("B")); // both of the name
    EXPECT_FALSE(ini.sectionExists(QStringLiteral("b")));
    ini.writeString(QStringLiteral("b"), QStringLiteral("K"), QStringLiteral("6"));
    // The copy must find its sections by itself after the erase and the new write.
    const IniFile copia = ini;
    EXPECT_EQ(copia.readInteger(QStringLiteral("B"), QStringLiteral("K")), 6);
    EXPECT_EQ(copia.sections(), QStringList({QStringLiteral("C"), QStringLiteral("Nova"), QStringLiteral("b")}));
    // Reloading replaces every section.
    ini.loadFromText(QStringLiteral("[D]\nK=7\n"));
    EXPECT_FALSE(ini.sectionExists(QStringLiteral("C")));
    EXPECT_EQ(ini.readInteger(QStringLiteral("d"), QStringLiteral("K")), 7);
}

TEST(IniFileTest, Latin1FilesFromWindowsAreRead)
{
    QTemporaryDir dir;
    QFile f(dir.path() + QStringLiteral("/x.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // These raw bytes are not valid UTF-8, so reading must fall back to Latin-1.
    f.write("[A]\r\nNome=Jo\xe3o\r\n");
    f.close();
    IniFile ini(f.fileName());
    EXPECT_EQ(ini.readString(QStringLiteral("A"), QStringLiteral("Nome")), QStringLiteral("João"));
    // A missing file reads as empty instead of failing.
    EXPECT_FALSE(IniFile(dir.path() + QStringLiteral("/missing.ini")).sectionExists(QStringLiteral("A")));
}

} // namespace

// Without the settings each block of 256 KiB is mapped and unmapped, and the heap shrinks as soon
// as its top is free: the next note pays for fresh pages again.
TEST(AlocadorTest, TheHeapIsKeptForTheNextPieceOfWork)
{
    // After ajustaAlocador, the heap must be kept between pieces of work, as heapGuardado reports.
    corvane::ajustaAlocador();
    EXPECT_TRUE(corvane::testes::heapGuardado());
}
