// The run's DANFE printer reads its template file at the first sale and keeps it: the next sales
// print from the template kept, until the file is changed in place or replaced by another, which
// the next sale reads and prints. The opens of the file are counted by the kernel (inotify), and
// the printed text shows which template each sale used.
#include "danfe_support.h"
#include "escpos_decodificador.h"

#include "nfce/emission/danfe/impressaovenda.h"

#include <QFile>

#include <sys/inotify.h>
#include <unistd.h>

namespace corvane::nfce::teste {
namespace {

// The opens of one file, as the kernel reports them.
class AberturasDoArquivo
{
public:
    explicit AberturasDoArquivo(const QString &arquivo) : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        vigia(arquivo);
    }
    ~AberturasDoArquivo() { ::close(m_fd); }
    // Watches `arquivo` (again, after it was replaced by another file).
    void vigia(const QString &arquivo)
    {
        EXPECT_GE(inotify_add_watch(m_fd, QFile::encodeName(arquivo).constData(), IN_OPEN), 0);
    }
    // The opens since the last call (the kernel queued them when they happened).
    int novas()
    {
        int n = 0;
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t lidos = ::read(m_fd, buffer, sizeof buffer);
            if (lidos <= 0)
                return n;
            for (ssize_t i = 0; i < lidos;) {
                const auto *e = reinterpret_cast<const inotify_event *>(buffer + i);
                if (e->mask & IN_OPEN)
                    ++n;
                i += ssize_t(sizeof(inotify_event) + e->len);
            }
        }
    }

private:
    int m_fd;
};

bool grava(const QString &arquivo, const QByteArray &conteudo)
{
    QFile f(arquivo);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(conteudo) == conteudo.size();
}

TEST(DanfeModelo, LidoNaPrimeiraVendaEDeNovoSoQuandoOArquivoMudaOuEhTrocado)
{
    QTemporaryDir pasta;
    const QString modelo = pasta.path() + QStringLiteral("/DANFeNFCe.fr3");
    QFile original(PastaModelos() + QStringLiteral("DANFeNFCe.fr3"));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray texto = original.readAll();
    const QByteArray titulo = "Documento Auxiliar da Nota Fiscal";
    ASSERT_TRUE(texto.contains(titulo));
    ASSERT_TRUE(grava(modelo, texto));

    ImpressoraDANFE impressora;
    NotaDANFE(impressora.fiscal.NotasFiscais().Add()->NFe(), Situacao::Autorizada);
    ImpressaoDANFEVenda venda;
    venda.modelo = modelo;
    AberturasDoArquivo aberturas(modelo);
    // One sale's DANFE: the text it printed.
    const auto vende = [&] {
        impressora.impressos.clear();
        ImprimirDANFEVenda(impressora.danfe, impressora.fiscal.NotasFiscais(), venda);
        EXPECT_EQ(impressora.impressos.size(), 1);
        const Impressao lida = Decodificar(impressora.impressos.join());
        EXPECT_TRUE(lida.erro.isEmpty()) << lida.erro.toStdString();
        return lida.texto;
    };

    const QString primeira = vende();
    EXPECT_TRUE(primeira.contains(QString::fromLatin1(titulo)));
    EXPECT_EQ(aberturas.novas(), 1);
    for (int venda = 2; venda <= 3; ++venda) {
        EXPECT_EQ(vende(), primeira) << venda;
        EXPECT_EQ(aberturas.novas(), 0) << venda; // the template kept serves
    }

    // Changed in place (a longer title): the next sale reads it and prints the new text.
    ASSERT_TRUE(grava(modelo, QByteArray(texto).replace(titulo, "Documento Auxiliar (alterado) da NF")));
    aberturas.novas();
    EXPECT_TRUE(vende().contains(QStringLiteral("Documento Auxiliar (alterado) da NF")));
    EXPECT_EQ(aberturas.novas(), 1);
    EXPECT_TRUE(vende().contains(QStringLiteral("Documento Auxiliar (alterado) da NF")));
    EXPECT_EQ(aberturas.novas(), 0);

    // Replaced by another file of the very same size (written beside it and renamed over it, as
    // an update installs it): read and printed too.
    const QByteArray trocado = QByteArray(texto).replace(titulo, "DOCUMENTO AUXILIAR DA NOTA FISCAL");
    ASSERT_EQ(trocado.size(), texto.size());
    ASSERT_TRUE(grava(modelo + QStringLiteral(".novo"), trocado));
    ASSERT_EQ(::rename(QFile::encodeName(modelo + QStringLiteral(".novo")).constData(),
                       QFile::encodeName(modelo).constData()),
              0);
    aberturas.vigia(modelo);
    aberturas.novas();
    const QString depois = vende();
    EXPECT_TRUE(depois.contains(QStringLiteral("DOCUMENTO AUXILIAR DA NOTA FISCAL"))) << depois.toStdString();
    EXPECT_EQ(aberturas.novas(), 1);

    // Another template named for the sale is read; going back reads the first again.
    venda.modelo = PastaModelos() + QStringLiteral("DANFeNFCe 48mm.fr3");
    const QString outro = vende();
    EXPECT_TRUE(outro.contains(QStringLiteral("Documento Auxiliar"))) << outro.toStdString();
    EXPECT_FALSE(outro.contains(QStringLiteral("DOCUMENTO AUXILIAR")));
    venda.modelo = modelo;
    EXPECT_TRUE(vende().contains(QStringLiteral("DOCUMENTO AUXILIAR DA NOTA FISCAL")));
    EXPECT_EQ(aberturas.novas(), 1);
}

} // namespace
} // namespace corvane::nfce::teste
