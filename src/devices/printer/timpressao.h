// TImpressao: the receipt printer, a plain line printer reached through a port name.
//
// It prints one line at a time with a set of text attributes (TFonte), in the ESC/POS command
// set: the selection of the text's code page first — code page 437 (ESC t 0) for text laid out
// in 48 columns and converted to the printer's code page (the set holds a layout element),
// Windows-1252 (ESC t 16) for the rest — so that whatever code page the last document left the
// printer in, every line prints its own letters; then the attribute codes, the text, the end of
// what the line turned on that the reset does not end (emphasis, the font), the reset sequence
// 1B 48 14 1B 35 and CR LF. A command that takes a parameter always carries it, so no letter of
// the text is ever taken for one. After each line it pauses
// (`PausaLinha`, 50 ms) with the event loop running, so slow printers are not overrun.
//
// The port name resolves through the port map (platform/ports/portmap.h). Nothing is
// thrown: a port that cannot be opened, written or closed makes the call answer false
// with the error text in `erro`; the port is then left closed, so the next call opens it
// again. With `Concomitante` set every call opens, writes and closes the port.
//
// ImprimeLinhas prints several lines as one job: their bytes reach the port in one write,
// under the port's job lock, so nothing printed from a timer or a click can land between
// them; the pauses of all its lines follow the write. ImprimeDocumento does the same and cuts
// the paper after the lines (SequenciaCorte): the end of a document the customer takes away.
//
// Between IniciaTrabalho and ConcluiTrabalho nothing reaches the port: the lines printed are
// gathered and ConcluiTrabalho writes them as one job (DescartaTrabalho drops them), so a
// process that dies meanwhile has printed none of them, and one that dies after has printed
// them all.
//
// The port is closed (and flushed) when the object goes.
#pragma once

#include "platform/ports/portwriter.h"

#include <QByteArray>
#include <QFlags>
#include <QList>
#include <QString>

#include <functional>

namespace corvane::devices {

enum ElementoFonte : unsigned {
    fNegrito = 0x001,   // ESC/POS emphasis: 1B 45 01 before the text, 1B 45 00 after it
    fItalico = 0x002,   // 1B 34, italic
    t10cpi = 0x004,     // 12 (DC2)
    t12cpi = 0x008,     // the smaller font: 1B 4D 01 before the text, 1B 4D 00 after it
    t17cpi = 0x010,     // 0F (SI, condensed)
    tExp = 0x020,       // 0E (SO, expanded)
    Justif = 0x040,     // 1B 61 33
    Esquerda = 0x080,   // text converted, left-aligned in 48 columns
    Centraliza = 0x100, // text converted, centred in 48 columns
    Direita = 0x200,    // text converted, right-aligned in 48 columns
    // The text as written, its markers as commands: "<e>"/"</e>" expanded on/off (0E / 14),
    // "<b>"/"</b>" bold on/off (ESC/POS emphasis, 1B 45 01 / 1B 45 00), the whole after the
    // selection of its code page, Windows-1252 (SelecionaWindows1252). Not combined with the
    // layout elements.
    Marcas = 0x400,
};
Q_DECLARE_FLAGS(TFonte, ElementoFonte)
Q_DECLARE_OPERATORS_FOR_FLAGS(TFonte)

// One line of a job.
struct LinhaImpressao
{
    QString texto;
    TFonte fonte;
};

class TImpressao
{
public:
    static constexpr int LarguraLinha = 48;

    TImpressao();
    ~TImpressao();
    TImpressao(const TImpressao &) = delete;
    TImpressao &operator=(const TImpressao &) = delete;

    // The port name; a change takes effect at the next opening. "LPT1" at construction.
    QString Porta() const { return FPorta; }
    void setPorta(const QString &porta) { FPorta = porta; }
    // Close the port after every call. False at construction.
    bool Concomitante() const { return FConcomitante; }
    void setConcomitante(bool valor) { FConcomitante = valor; }
    // Final feed lines less one (Expulsa and the printer layer's feeds). 0 at construction.
    int LinhasFinal() const { return FLinhasFinal; }
    void setLinhasFinal(int valor) { FLinhasFinal = valor; }
    // The pause after each printed line, in milliseconds (50; 0 for none).
    int PausaLinha() const { return FPausaLinha; }
    void setPausaLinha(int ms) { FPausaLinha = ms; }
    // Runs `aceito` once, as soon as the port accepted the bytes of the next write (before its
    // pause); the writes after it do not run it. An empty function drops one not run yet.
    void setAoAceitar(std::function<void()> aceito) { FAoAceitar = std::move(aceito); }

    bool ImpressaoAberta() const { return FImpressaoAberta; }
    // Whether the port is open on `alvo` as the port map and the file system name it now.
    bool AbertaEm(const ports::PortTarget &alvo) const { return FImpressaoAberta && FArquivo.isOpenOn(alvo); }

    // Opens `Porta` (a file standing for a port name is emptied, see portmap.h).
    bool AbreImpressao(QString *erro = nullptr);
    // Closes the port, flushing what was written. A closed port answers true.
    bool FechaImpressao(QString *erro = nullptr);

    // Prints one line (the empty set prints the text unchanged).
    bool Imprime(const QString &sTexto, TFonte Fonte = {}, QString *erro = nullptr);
    // Prints the lines as one job.
    bool ImprimeLinhas(const QList<LinhaImpressao> &linhas, QString *erro = nullptr);
    // Prints the lines and the paper cut as one job.
    bool ImprimeDocumento(const QList<LinhaImpressao> &linhas, QString *erro = nullptr);
    // Ejects the paper: LinhasFinal + 1 lines, each a form feed (0C) and CR LF; nothing when
    // LinhasFinal is negative.
    bool Expulsa(QString *erro = nullptr);

    // Gathering (see above). ConcluiTrabalho answers like a print: false with the port's error
    // when the job could not be written (nothing of it kept).
    void IniciaTrabalho();
    bool ConcluiTrabalho(QString *erro = nullptr);
    void DescartaTrabalho();
    bool Juntando() const { return FJuntando; }

    // The bytes of one printed line.
    static QByteArray MontaLinha(const QString &sTexto, TFonte Fonte);
    // The receipt text laid out in `largura` columns by one layout element, converted to the
    // printer's code page (ConverteTextoImpressora), filled with `preenchimento`.
    static QString Alinha(const QString &sTexto, int largura, ElementoFonte elemento,
                          const QString &preenchimento);
    // A text as the bytes sent to the printer: characters up to U+00FF as that byte (the
    // code-page bytes ConverteTextoImpressora produced, and Windows-1252 = Latin-1 above A0),
    // the rest in Windows-1252 ("?" when it has no byte there).
    static QByteArray BytesImpressora(const QString &texto);

    static const QByteArray SequenciaReset; // 1B 48 14 1B 35
    // ESC t 16: the ESC/POS character table WPC1252, the code page of the text not converted.
    static const QByteArray SelecionaWindows1252;
    // ESC t 0: the ESC/POS character table PC437, the code page of the converted text.
    static const QByteArray SelecionaPagina437;
    // ESC E 1 / ESC E 0: ESC/POS emphasis on and off (bold).
    static const QByteArray LigaEnfase;
    static const QByteArray DesligaEnfase;
    // GS V 66 0: feed to the cutter and cut (partial cut), as the DANFE's print ends.
    static const QByteArray SequenciaCorte;

private:
    bool escreve(const QByteArray &bytes, int linhas, QString *erro);
    void pausa(int linhas);

    QString FPorta;
    bool FImpressaoAberta = false;
    bool FConcomitante = false;
    int FLinhasFinal = 0;
    int FPausaLinha = 50;
    ports::PortWriter FArquivo;
    bool FJuntando = false;
    QByteArray FTrabalho;    // the gathered bytes
    int FLinhasTrabalho = 0; // and their lines (for the pause)
    std::function<void()> FAoAceitar;
};

} // namespace corvane::devices
