// One input through the readers of the companion order module's files: as an order, a
// preparation slip, a new customer and a command. A refusal is a reader's answer; only a crash or
// a sanitizer's finding is a fault.
#include "sale/module/arquivosmodulo.h"
#include "sale/module/pedidomodulo.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <exception>

using namespace corvane::sale::modulo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *dados, std::size_t tamanho)
{
    static QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("ENV1.xml"));
    {
        QFile f(arquivo);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char *>(dados), qint64(tamanho));
    }
    auto tenta = [](auto leitura) {
        try {
            leitura();
        } catch (const std::exception &) {
        }
    };
    tenta([&] { lePedido(arquivo); });
    tenta([&] { leItemPedido(arquivo); });
    tenta([&] { leClienteModulo(arquivo); });
    QString erro;
    tenta([&] { leComando(arquivo, &erro); });
    return 0;
}
