#include "devices/printer/timpressao.h"

#include "devices/printer/textoimpressora.h"
#include "platform/core/beforeoutput.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <utility>

namespace corvane::devices {

namespace {

// Windows-1252 bytes 80-9F and the characters they stand for (81, 8D, 8F, 90, 9D unused).
constexpr char16_t cp1252Alto[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,
    0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A,
    0x0153, 0, 0x017E, 0x0178,
};

char byteDe(QChar c)
{
    const char16_t u = c.unicode();
    // Text is printable only: a control character in data (a product or customer name, a card
    // receipt) would be a printer command. The commands come from the line's font.
    if (u < 0x20 || u == 0x7F)
        return ' ';
    if (u <= 0xFF)
        return char(u);
    for (int i = 0; i < 32; ++i) {
        if (cp1252Alto[i] == u)
            return char(0x80 + i);
    }
    return '?';
}

// The four markers a line may carry and the printer's commands they stand for; the line's reset
// sequence ends whatever a line left on. Bold is ESC/POS emphasis with its parameter (ESC E 1 /
// ESC E 0): a command that takes a parameter never swallows the letter after it.
struct Marca
{
    QLatin1StringView texto;
    QByteArray comando;
};
const Marca TodasAsMarcas[] = {{QLatin1StringView("<e>"), QByteArray("\x0E", 1)},
                              {QLatin1StringView("</e>"), QByteArray("\x14", 1)},
                              {QLatin1StringView("<b>"), QByteArray("\x1B\x45\x01", 3)},
                              {QLatin1StringView("</b>"), QByteArray("\x1B\x45\x00", 3)}};

// The text's bytes with its markers turned into commands; nothing else becomes a command.
QByteArray comMarcas(const QString &texto)
{
    QByteArray bytes;
    qsizetype inicio = 0;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        if (texto.at(i) != QLatin1Char('<'))
            continue;
        for (const Marca &m : TodasAsMarcas) {
            if (QStringView(texto).mid(i).startsWith(m.texto)) {
                bytes += TImpressao::BytesImpressora(texto.mid(inicio, i - inicio));
                bytes += m.comando;
                i += m.texto.size() - 1;
                inicio = i + 1;
                break;
            }
        }
    }
    bytes += TImpressao::BytesImpressora(texto.mid(inicio));
    return bytes;
}

} // namespace

const QByteArray TImpressao::SequenciaReset = QByteArray("\x1B\x48\x14\x1B\x35", 5);
const QByteArray TImpressao::SelecionaWindows1252 = QByteArray("\x1B\x74\x10", 3);
const QByteArray TImpressao::SelecionaPagina437 = QByteArray("\x1B\x74\x00", 3);
const QByteArray TImpressao::LigaEnfase = QByteArray("\x1B\x45\x01", 3);
const QByteArray TImpressao::DesligaEnfase = QByteArray("\x1B\x45\x00", 3);
const QByteArray TImpressao::SequenciaCorte = QByteArray("\x1D\x56\x42\x00", 4);

TImpressao::TImpressao()
    : FPorta(QStringLiteral("LPT1"))
{
}

TImpressao::~TImpressao()
{
    FechaImpressao();
}

bool TImpressao::AbreImpressao(QString *erro)
{
    if (FImpressaoAberta)
        FechaImpressao();
    if (!FArquivo.open(ports::resolvePort(FPorta), erro))
        return false;
    FImpressaoAberta = true;
    return true;
}

bool TImpressao::FechaImpressao(QString *erro)
{
    FImpressaoAberta = false;
    return FArquivo.close(erro);
}

QByteArray TImpressao::BytesImpressora(const QString &texto)
{
    QByteArray bytes(texto.size(), Qt::Uninitialized);
    char *p = bytes.data();
    for (const QChar c : texto)
        *p++ = byteDe(c);
    return bytes;
}

QString TImpressao::Alinha(const QString &sTexto, int largura, ElementoFonte elemento,
                           const QString &preenchimento)
{
    switch (elemento) {
    case Esquerda:
        return devices::AlinhaTexto(sTexto, largura, preenchimento, 0);
    case Direita:
        return devices::AlinhaTexto(sTexto, largura, preenchimento, 1);
    case Centraliza:
        return devices::AlinhaTexto(sTexto, largura, preenchimento, 2);
    default:
        return devices::ConverteTextoImpressora(sTexto);
    }
}

QByteArray TImpressao::MontaLinha(const QString &sTexto, TFonte Fonte)
{
    const bool convertido = !(Fonte & Marcas) && (Fonte & (Esquerda | Centraliza | Direita));
    // The code page of the text first, whatever code page the last document (a DANFE) left the
    // printer in: code page 437 for the converted text, Windows-1252 for the rest.
    QByteArray linha = convertido ? SelecionaPagina437 : SelecionaWindows1252;
    // The pitch codes follow the expanded code. The commands that take a parameter are given
    // one, so that the text's first letter is never taken for it.
    if (Fonte & fNegrito)
        linha += LigaEnfase;
    if (Fonte & fItalico)
        linha += "\x1B\x34";
    if (Fonte & tExp)
        linha += '\x0E';
    if (Fonte & t10cpi)
        linha += '\x12';
    if (Fonte & t12cpi)
        linha += QByteArray("\x1B\x4D\x01", 3);
    if (Fonte & t17cpi)
        linha += '\x0F';
    if (Fonte & Justif)
        linha += "\x1B\x61\x33";
    if (Fonte & Marcas) {
        linha += comMarcas(sTexto);
    } else {
        QString texto = sTexto;
        for (ElementoFonte e : {Esquerda, Centraliza, Direita}) {
            if (Fonte & e)
                texto = Alinha(texto, LarguraLinha, e, QStringLiteral(" "));
        }
        linha += BytesImpressora(texto);
    }
    // What the reset sequence does not end on an ESC/POS printer ends with the line.
    if (Fonte & t12cpi)
        linha += QByteArray("\x1B\x4D\x00", 3);
    if (Fonte & fNegrito)
        linha += DesligaEnfase;
    linha += SequenciaReset;
    linha += "\r\n";
    return linha;
}

bool TImpressao::Imprime(const QString &sTexto, TFonte Fonte, QString *erro)
{
    return escreve(MontaLinha(sTexto, Fonte), 1, erro);
}

bool TImpressao::ImprimeLinhas(const QList<LinhaImpressao> &linhas, QString *erro)
{
    QByteArray trabalho;
    for (const LinhaImpressao &l : linhas)
        trabalho += MontaLinha(l.texto, l.fonte);
    return escreve(trabalho, int(linhas.size()), erro);
}

bool TImpressao::ImprimeDocumento(const QList<LinhaImpressao> &linhas, QString *erro)
{
    QByteArray trabalho;
    for (const LinhaImpressao &l : linhas)
        trabalho += MontaLinha(l.texto, l.fonte);
    trabalho += SequenciaCorte;
    return escreve(trabalho, int(linhas.size()), erro);
}

bool TImpressao::Expulsa(QString *erro)
{
    if (FLinhasFinal < 0)
        return true;
    QByteArray trabalho;
    for (int i = 0; i <= FLinhasFinal; ++i)
        trabalho += "\x0C\r\n";
    return escreve(trabalho, FLinhasFinal + 1, erro);
}

void TImpressao::IniciaTrabalho()
{
    FJuntando = true;
    FTrabalho.clear();
    FLinhasTrabalho = 0;
}

bool TImpressao::ConcluiTrabalho(QString *erro)
{
    if (!FJuntando)
        return true;
    FJuntando = false;
    const QByteArray trabalho = std::exchange(FTrabalho, QByteArray());
    const int linhas = std::exchange(FLinhasTrabalho, 0);
    return trabalho.isEmpty() || escreve(trabalho, linhas, erro);
}

void TImpressao::DescartaTrabalho()
{
    FJuntando = false;
    FTrabalho.clear();
    FLinhasTrabalho = 0;
}

bool TImpressao::escreve(const QByteArray &bytes, int linhas, QString *erro)
{
    if (FJuntando) {
        FTrabalho += bytes;
        FLinhasTrabalho += linhas;
        return true;
    }
    beforeOutput(); // the logs that gather their lines write them first
    if (!FImpressaoAberta && !AbreImpressao(erro))
        return false;
    if (!FArquivo.write(bytes, erro)) {
        // Leave the port closed: the next call opens it again (the device may be back).
        FImpressaoAberta = false;
        FArquivo.close();
        return false;
    }
    if (FConcomitante && !FechaImpressao(erro))
        return false;
    // On paper from here on: told before the pause, whose event loop may run anything.
    if (FAoAceitar)
        std::exchange(FAoAceitar, {})();
    pausa(linhas);
    return true;
}

void TImpressao::pausa(int linhas)
{
    const int ms = FPausaLinha * linhas;
    if (ms <= 0)
        return;
    if (!QCoreApplication::instance()) {
        QThread::msleep(ulong(ms));
        return;
    }
    // The event loop keeps running: timers fire, the window repaints.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace corvane::devices
