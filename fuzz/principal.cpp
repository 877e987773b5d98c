// Runs every file named on the command line once through the readers of this program (the
// entry point a fuzzing engine would call) and says how many it read. A crash
// or a sanitizer's finding ends the program with an error.
#include <QCoreApplication>
#include <QFile>

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *dados, std::size_t tamanho);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int lidos = 0;
    for (int i = 1; i < argc; ++i) {
        QFile f(QString::fromLocal8Bit(argv[i]));
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "%s: não foi possível abrir\n", argv[i]);
            return 2;
        }
        const QByteArray dados = f.readAll();
        std::fprintf(stderr, "%s (%lld bytes)\n", argv[i], static_cast<long long>(dados.size()));
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t *>(dados.constData()),
                               static_cast<std::size_t>(dados.size()));
        ++lidos;
    }
    std::fprintf(stderr, "%d arquivo(s) lido(s)\n", lidos);
    return 0;
}
