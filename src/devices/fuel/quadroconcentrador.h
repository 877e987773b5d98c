// The pump concentrator's text protocol: the three commands the till sends, the frames it
// answers, and a reader that cuts the received characters into frames.
//
// Commands (sent as they are): "(&S)" nozzle states, "(&A)" the oldest fuelling not yet
// acknowledged, "(&I)" acknowledges that fuelling so the next "(&A)" answers the one after it.
//
// Answers are frames from "(" to ")":
//  - states: "(S" and one letter per nozzle position (1-based), ")";
//  - "(0)": no fuelling waiting;
//  - a fuelling: 52 characters, positions 1-based and counting the opening "(":
//      2-7    total in cents                    8-13  volume in thousandths of a litre
//      14-17  price per litre in thousandths    18-23 not read (end time hhmmss)
//      24-25  nozzle number                      26-33 not read (date ddmmyyyy)
//      34-37  fuelling number (the concentrator counts 0001-9999 and wraps)
//      38-47  end totalizer in hundredths of a litre
//      48-51  not read                           52    ")"
// A fuelling frame whose digit groups do not hold cannot be decoded: it is never recorded.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace corvane::devices::combustivel {

inline const QByteArray ComandoEstados = QByteArrayLiteral("(&S)");
inline const QByteArray ComandoAbastecimento = QByteArrayLiteral("(&A)");
inline const QByteArray ComandoAvanca = QByteArrayLiteral("(&I)");
inline const QByteArray RespostaSemAbastecimento = QByteArrayLiteral("(0)");

constexpr int TamanhoQuadroAbastecimento = 52;
// Longest frame the reader keeps: a state frame of 99 positions. Characters beyond it with no
// closing ")" are dropped and the reader waits for the next "(".
constexpr int TamanhoMaximoQuadro = 128;

// One fuelling as its frame reports it.
struct AbastecimentoQuadro
{
    double total = 0;    // R$
    double volume = 0;   // litres
    double unitario = 0; // R$ per litre
    QString bico;        // nozzle number, 2 characters as sent
    QString numero;      // fuelling number, 4 characters as sent
    double encerrante = 0; // end totalizer (EF), litres
};

// A 52-character fuelling frame decoded; nothing (with the reason in `erro`) when its length or
// any digit group it is read from is wrong.
std::optional<AbastecimentoQuadro> decodificaAbastecimento(const QByteArray &quadro, QString *erro = nullptr);

// Builds a fuelling frame (the emulator and the tests). Positions 48-51, which the till does not
// read, carry "00" and the sum of the bytes of positions 2 to 49 modulo 256 in hexadecimal, as
// the demo's emulator sends them.
QByteArray montaAbastecimento(int totalCentavos, int volumeMilesimos, int precoMilesimos, int bico, int numero,
                              qint64 encerranteCentesimos);

// The state letters of a "(S...)" frame, in nozzle-position order; nothing when the frame is
// not a state frame.
std::optional<QByteArray> letrasEstado(const QByteArray &quadro);

// The state text of a letter ("L" "LIVRE", "P" "PRONTA", "F" "FALHA", "C" "CONCLUIU",
// "A" "ABASTECENDO", "B" "BLOQUEDA", "E" "AGUARDANDO"); empty for any other letter.
QString textoEstado(char letra);

// Cuts received characters into frames. A "(" starts a frame (dropping any unfinished one),
// characters outside a frame are dropped, and a frame longer than TamanhoMaximoQuadro is
// dropped whole.
class LeitorQuadros
{
public:
    // The frames completed by `dados`, in order.
    QList<QByteArray> recebe(const QByteArray &dados);
    const QByteArray &buffer() const { return m_buffer; }
    // Frames dropped for overflowing the limit.
    int descartados() const { return m_descartados; }
    void limpa() { m_buffer.clear(); }

private:
    QByteArray m_buffer;
    bool m_dentro = false;
    int m_descartados = 0;
};

} // namespace corvane::devices::combustivel
