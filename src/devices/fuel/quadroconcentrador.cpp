/*
 * Encodes and decodes the concentrator's frames and splits the received stream into them.
 * decodificaAbastecimento checks the 52-character frame, reads each digit group through digitos
 * and scales it into money and litres. montaAbastecimento builds the same layout, with somaBytes
 * filling the check characters. letrasEstado and textoEstado read state frames letter by letter.
 * LeitorQuadros::recebe keeps its partial frame and the in-frame flag across calls, so a frame
 * split over several reads comes out whole.
 */
#include "devices/fuel/quadroconcentrador.h"

namespace corvane::devices::combustivel {

namespace {

// Digits of positions [de, ate] (1-based) as a number; nothing when any is not a digit.
std::optional<qint64> digitos(const QByteArray &q, int de, int ate)
{
    // The caller must guarantee that the frame reaches position ate: q.at is not bounds-checked
    // here. decodificaAbastecimento checks the length first. Example: "000150" at 2-7 gives 150.
    qint64 v = 0;
    for (int i = de - 1; i < ate; ++i) {
        const char c = q.at(i);
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

QByteArray somaBytes(const QByteArray &quadro)
{
    unsigned soma = 0;
    // Index 1 to 48 are positions 2 to 49; the opening "(" and everything after position 49 are
    // left out of the sum.
    for (int i = 1; i < 49 && i < quadro.size(); ++i)
        soma += static_cast<unsigned char>(quadro.at(i));
    // Example: bytes summing to 499 give 499 % 256 = 243, written "F3"; a sum of 261 gives 5,
    // padded to "05".
    return QByteArray::number(soma % 256, 16).toUpper().rightJustified(2, '0');
}

} // namespace

std::optional<AbastecimentoQuadro> decodificaAbastecimento(const QByteArray &q, QString *erro)
{
    auto falha = [erro](const QString &t) -> std::optional<AbastecimentoQuadro> {
        if (erro)
            *erro = t;
        return std::nullopt;
    };
    // The length and both brackets are checked before any digit group is read, so digitos never
    // reads past the end.
    if (q.size() != TamanhoQuadroAbastecimento || q.front() != '(' || q.back() != ')')
        return falha(QStringLiteral("quadro de abastecimento com %1 caracteres").arg(q.size()));
    const auto total = digitos(q, 2, 7);
    const auto volume = digitos(q, 8, 13);
    const auto preco = digitos(q, 14, 17);
    const auto bico = digitos(q, 24, 25);
    const auto numero = digitos(q, 34, 37);
    const auto ef = digitos(q, 38, 47);
    if (!total || !volume || !preco || !bico || !numero || !ef)
        return falha(QStringLiteral("campo não numérico no quadro de abastecimento"));
    AbastecimentoQuadro a;
    // Example: total "000150" is 1.50, volume "001000" is 1.000 litre, price "5990" is 5.990 per
    // litre, totalizer "0000123456" is 1234.56 litres.
    a.total = *total / 100.0;
    a.volume = *volume / 1000.0;
    a.unitario = *preco / 1000.0;
    // The nozzle and fuelling number are kept as the text at positions 24-25 and 34-37, so leading
    // zeros such as "07" or "0042" survive.
    a.bico = QString::fromLatin1(q.mid(23, 2));
    a.numero = QString::fromLatin1(q.mid(33, 4));
    a.encerrante = *ef / 100.0;
    return a;
}

QByteArray montaAbastecimento(int totalCentavos, int volumeMilesimos, int precoMilesimos, int bico, int numero,
                              qint64 encerranteCentesimos)
{
    // Each number is padded with zeros to its field width; the zero runs fill the time and date
    // fields the till does not read.
    QByteArray q = "(";
    q += QByteArray::number(totalCentavos).rightJustified(6, '0');
    q += QByteArray::number(volumeMilesimos).rightJustified(6, '0');
    q += QByteArray::number(precoMilesimos).rightJustified(4, '0');
    q += "000000";
    q += QByteArray::number(bico).rightJustified(2, '0');
    q += "00000000";
    q += QByteArray::number(numero).rightJustified(4, '0');
    q += QByteArray::number(encerranteCentesimos).rightJustified(10, '0');
    q += "00";
    // At this point q holds 49 characters, so the two extra zeros sit beyond the summed range and
    // do not change the sum. The two hex digits plus ")" then bring the frame to 52.
    q += somaBytes(q + "00");
    q += ")";
    return q;
}

std::optional<QByteArray> letrasEstado(const QByteArray &quadro)
{
    // Example: "(SLLP)" gives "LLP"; "(S)" passes and gives no letters; "(0)" or a fuelling frame
    // gives nothing.
    if (quadro.size() < 3 || !quadro.startsWith("(S") || quadro.back() != ')')
        return std::nullopt;
    return quadro.mid(2, quadro.size() - 3);
}

QString textoEstado(char letra)
{
    switch (letra) {
    case 'L':
        return QStringLiteral("LIVRE");
    case 'P':
        return QStringLiteral("PRONTA");
    case 'F':
        return QStringLiteral("FALHA");
    case 'C':
        return QStringLiteral("CONCLUIU");
    case 'A':
        return QStringLiteral("ABASTECENDO");
    case 'B':
        return QStringLiteral("BLOQUEDA");
    case 'E':
        return QStringLiteral("AGUARDANDO");
    default:
        return {};
    }
}

QList<QByteArray> LeitorQuadros::recebe(const QByteArray &dados)
{
    QList<QByteArray> quadros;
    for (const char c : dados) {
        // A "(" always restarts the buffer, even inside a frame, so an unfinished frame is lost
        // without being counted in m_descartados.
        if (c == '(') {
            m_buffer = "(";
            m_dentro = true;
            continue;
        }
        if (!m_dentro)
            continue; // noise between frames
        m_buffer += c;
        // The size is checked before the ")", so a frame of exactly 128 characters is kept but one
        // of 129 is dropped even if it ends in ")".
        if (m_buffer.size() > TamanhoMaximoQuadro) {
            // No ")" in sight: drop what came and wait for the next "(".
            m_buffer.clear();
            m_dentro = false;
            ++m_descartados;
            continue;
        }
        // Example: "xx(0)(S" yields "(0)" and leaves "(S" in the buffer with m_dentro true for the
        // next call.
        if (c == ')') {
            quadros << m_buffer;
            m_buffer.clear();
            m_dentro = false;
        }
    }
    return quadros;
}

} // namespace corvane::devices::combustivel
