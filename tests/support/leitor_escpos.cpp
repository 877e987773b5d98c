#include "support/leitor_escpos.h"

#include <QStringDecoder>

#include <map>
#include <memory>

namespace corvane::test {

QStringList PapelEscPos::textos() const
{
    QStringList r;
    for (const Linha &l : linhas)
        r << l.texto;
    return r;
}

qsizetype PapelEscPos::acha(const QString &parte, qsizetype de) const
{
    for (qsizetype i = qMax<qsizetype>(de, 0); i < linhas.size(); ++i) {
        if (linhas[i].texto.contains(parte))
            return i;
    }
    return -1;
}

namespace {

// The decoder of an ESC/POS character table (nullptr for a table the reader does not know).
QStringDecoder *decodificador(int tabela)
{
    static std::map<int, std::unique_ptr<QStringDecoder>> decodificadores;
    auto it = decodificadores.find(tabela);
    if (it == decodificadores.end()) {
        const char *nome = tabela == 0 ? "IBM437" : tabela == 2 ? "IBM850" : tabela == 16 ? "windows-1252" : nullptr;
        std::unique_ptr<QStringDecoder> d;
        if (nome) {
            d = std::make_unique<QStringDecoder>(nome);
            if (!d->isValid())
                d.reset();
        }
        it = decodificadores.emplace(tabela, std::move(d)).first;
    }
    return it->second.get();
}

} // namespace

PapelEscPos LeEscPos(const QByteArray &b)
{
    PapelEscPos r;
    r.linhas.append(PapelEscPos::Linha{});
    int tabela = 0;
    bool enfase = false, duplo = false, modo = false; // ESC E, ESC G, ESC ! bit 3
    const auto byte = [&b](qsizetype i) { return i < b.size() ? uchar(b.at(i)) : 0; };
    const auto imprime = [&](uchar c) {
        QStringDecoder *d = decodificador(tabela);
        if (!d) {
            if (r.erro.isEmpty())
                r.erro = QStringLiteral("tabela de caracteres %1").arg(tabela);
            return;
        }
        const QString ch = d->decode(QByteArray(1, char(c)));
        PapelEscPos::Linha &l = r.linhas.last();
        l.texto += ch;
        l.negrito += (enfase || duplo || modo) ? ch : QString(ch.size(), QLatin1Char(' '));
    };
    for (qsizetype i = 0; i < b.size();) {
        const uchar c = byte(i);
        if (c == 0x1B) {
            const uchar cmd = byte(i + 1);
            const uchar n = byte(i + 2);
            switch (cmd) {
            case '@': // initialise
                tabela = 0;
                enfase = duplo = modo = false;
                i += 2;
                break;
            case 't':
                tabela = n;
                i += 3;
                break;
            case 'E':
                enfase = n & 1;
                i += 3;
                break;
            case 'G':
                duplo = n & 1;
                i += 3;
                break;
            case '!':
                modo = n & 0x08;
                i += 3;
                break;
            // One parameter: spacing, underline, line spacing, feed, font, country, justification,
            // feed n lines, upside down, paper sensors, panel buttons, rotation.
            case ' ': case '-': case '3': case 'J': case 'M': case 'R': case 'a': case 'd':
            case '{': case 'c': case 'V': case 'U': case 'e': case 'r':
                i += (cmd == 'c') ? 4 : 3; // ESC c 3/4/5 n
                break;
            case '$': case '\\': // two-byte positions
                i += 4;
                break;
            case 'p': // drawer pulse: m t1 t2
                i += 5;
                break;
            case '2': case '<': case 'i': case 'm': // no parameter
                i += 2;
                break;
            default:
                r.desconhecidos << QStringLiteral("ESC %1").arg(cmd);
                i += 2;
                break;
            }
        } else if (c == 0x1D) {
            const uchar cmd = byte(i + 1);
            if (cmd == 'V') {
                ++r.cortes;
                const uchar m = byte(i + 2);
                i += (m == 'A' || m == 'B' || m == 65 || m == 66) ? 4 : 3;
            } else if (cmd == 'v' && byte(i + 2) == '0') {
                const int largura = byte(i + 4) | (byte(i + 5) << 8);
                const int altura = byte(i + 6) | (byte(i + 7) << 8);
                i += 8 + qsizetype(largura) * altura;
            } else if (cmd == '(') {
                i += 5 + (byte(i + 3) | (byte(i + 4) << 8));
            } else {
                i += 3; // GS ! n, GS B n, GS h n, GS w n, GS H n, GS f n
            }
        } else if (c == '\n') {
            r.linhas.append(PapelEscPos::Linha{});
            ++i;
        } else if (c < 0x20 || c == 0x7F) {
            ++i; // CR, SO, SI, DC2, DC4, FF...: no character
        } else {
            imprime(c);
            ++i;
        }
    }
    return r;
}

} // namespace corvane::test
