/*
 * Grows a window drawn for the 1366×768 design screen to a larger screen and keeps any window
 * inside its screen's available area. ajustaJanelaATela picks the screen (telaDaJanela) and the
 * factor (escalaDaTela), then reads every own piece's font and sheet before scaling anything. It
 * scales the window's font and sheet, each piece, and the window's size and place, and marks the
 * window with the factor so a later call only fits it. cabeNaTela then shrinks and moves it into
 * the available area on every call.
 */
#include "platform/ui/escalatela.h"

#include <QAbstractScrollArea>
#include <QGuiApplication>
#include <QLayout>
#include <QRegularExpression>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace corvane::ui {

namespace {

// Marks a window already scaled, with the scale it got.
constexpr const char *EscalaAplicada = "escalaAplicada";

// Rounds to the nearest pixel, halves away from zero: 15 at f = 1.5 is 22.5, which gives 23.
int escala(int valor, double f)
{
    return int(std::lround(valor * f));
}

QSize escala(QSize tamanho, double f)
{
    return {escala(tamanho.width(), f), escala(tamanho.height(), f)};
}

QFont fonteNaEscala(QFont fonte, double f)
{
    // Pixel sizes stay whole and at least 1; point sizes grow fractionally; a font with neither
    // size set comes back unchanged.
    if (fonte.pixelSize() > 0)
        fonte.setPixelSize(qMax(1, escala(fonte.pixelSize(), f)));
    else if (fonte.pointSizeF() > 0)
        fonte.setPointSizeF(fonte.pointSizeF() * f);
    return fonte;
}

// The font sizes a style sheet sets ("font-size: 12pt", "font: bold 14px"), grown by `f`.
QString folhaNaEscala(const QString &folha, double f)
{
    // Captures the number and its unit: at f = 1.5, "14px" becomes "21px" and "12pt" becomes
    // "18.0pt" (points keep one decimal).
    static const QRegularExpression tamanho(QStringLiteral("(\\d+(?:\\.\\d+)?)\\s*(pt|px)\\b"));
    // Only a font or font-size declaration, up to the next ';' or '}', is rewritten, so sizes of
    // other properties such as widths keep their values.
    static const QRegularExpression declaracaoFonte(QStringLiteral("font(?:-size)?\\s*:[^;}]*"));
    QString r;
    qsizetype pos = 0;
    // Text between font declarations is copied unchanged; inside each declaration only the pt/px
    // numbers are replaced.
    for (auto d = declaracaoFonte.globalMatch(folha); d.hasNext();) {
        const auto m = d.next();
        r += folha.mid(pos, m.capturedStart() - pos);
        QString declaracao = m.captured();
        QString nova;
        qsizetype p = 0;
        for (auto t = tamanho.globalMatch(declaracao); t.hasNext();) {
            const auto n = t.next();
            nova += declaracao.mid(p, n.capturedStart() - p);
            const double valor = n.captured(1).toDouble() * f;
            nova += (n.captured(2) == QLatin1String("px") ? QString::number(std::lround(valor))
                                                           : QString::number(valor, 'f', 1))
                    + n.captured(2);
            p = n.capturedEnd();
        }
        r += nova + declaracao.mid(p);
        pos = m.capturedEnd();
    }
    return r + folha.mid(pos);
}

// Searches nested layouts recursively; a null layout answers false.
bool noLayout(const QLayout *layout, const QWidget *w)
{
    for (int i = 0; layout && i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget() == w || noLayout(item->layout(), w))
            return true;
    }
    return false;
}

// A piece Qt puts inside a compound control (a scroll area's viewport, a spin box's editor):
// the control lays it out itself.
bool pecaInterna(const QWidget *w, const QWidget &janela)
{
    // Pieces named with the "qt_" prefix, or lying under such a piece, belong to a compound
    // control.
    if (w->objectName().startsWith(QLatin1String("qt_")))
        return true;
    for (const QWidget *p = w->parentWidget(); p && p != &janela; p = p->parentWidget())
        if (p->objectName().startsWith(QLatin1String("qt_")))
            return true;
    const QWidget *pai = w->parentWidget();
    // A direct child of a scroll area other than the window itself, such as its viewport.
    return pai && pai != &janela && qobject_cast<const QAbstractScrollArea *>(pai) != nullptr;
}

void escalaPeca(QWidget *w, const QFont &original, const QString &folha, double f)
{
    // Only a piece that set its own font carrying a size is scaled, from the font read before the
    // window changed. Any other piece inherits the already grown window font; scaling it again
    // would grow it twice.
    if (w->testAttribute(Qt::WA_SetFont) && (original.resolveMask() & QFont::SizeResolved))
        w->setFont(fonteNaEscala(original, f));
    if (!folha.isEmpty())
        w->setStyleSheet(folhaNaEscala(folha, f));
    const QSize minimo = w->minimumSize();
    const QSize maximo = w->maximumSize();
    // A minimum is scaled only when one was set, and an unbounded maximum side (QWIDGETSIZE_MAX)
    // stays unbounded.
    if (minimo.width() > 0 || minimo.height() > 0)
        w->setMinimumSize(escala(minimo, f));
    if (maximo.width() < QWIDGETSIZE_MAX || maximo.height() < QWIDGETSIZE_MAX)
        w->setMaximumSize(maximo.width() < QWIDGETSIZE_MAX ? escala(maximo.width(), f) : QWIDGETSIZE_MAX,
                          maximo.height() < QWIDGETSIZE_MAX ? escala(maximo.height(), f) : QWIDGETSIZE_MAX);
    // A piece placed by hand (outside any layout) keeps its place in the grown window.
    const QWidget *pai = w->parentWidget();
    // A piece at (10,20) sized 100×30 becomes (15,30) sized 150×45 at f = 1.5.
    if (pai && !noLayout(pai->layout(), w))
        w->setGeometry(QRect(QPoint(escala(w->x(), f), escala(w->y(), f)), escala(w->size(), f)));
}

bool tamanhoFixo(const QWidget &w)
{
    // A window whose minimum equals its maximum with a positive width, as setFixedSize leaves it.
    return w.minimumSize() == w.maximumSize() && w.minimumWidth() > 0;
}

} // namespace

double escalaDaTela(const QScreen *tela)
{
    if (!tela)
        return 1;
    const QSize s = tela->geometry().size();
    // 1920×1080 gives min(1.405, 1.406) = 1.405; 1280×1024 gives min(0.937, 1.333) = 0.937, raised
    // to 1 below.
    const double f = qMin(double(s.width()) / TelaProjeto.width(), double(s.height()) / TelaProjeto.height());
    return qMax(1.0, f);
}

QScreen *telaDaJanela(const QWidget &janela)
{
    // The owner's top-level window decides, so a dialog opens on its owner's screen.
    if (const QWidget *dono = janela.parentWidget())
        if (QScreen *tela = dono->window()->screen())
            return tela;
    return janela.screen() ? janela.screen() : QGuiApplication::primaryScreen();
}

void ajustaJanelaATela(QWidget &janela)
{
    QScreen *tela = telaDaJanela(janela);
    if (!tela)
        return;
    const double f = escalaDaTela(tela);
    // Skipped for self-scaling windows and for windows already scaled; the 1.001 threshold keeps
    // factors at or near 1 from rescaling.
    if (!janela.property(EscalaPropria).toBool() && !janela.property(EscalaAplicada).isValid() && f > 1.001) {
        // Centred means explicitly moved with its centre within 3 pixels (Manhattan) of the
        // screen's or the available area's centre.
        const bool centrada =
            janela.testAttribute(Qt::WA_Moved)
            && ((janela.geometry().center() - tela->geometry().center()).manhattanLength() <= 3
                || (janela.geometry().center() - tela->availableGeometry().center()).manhattanLength() <= 3);
        // Every piece's font and sheet are read before any changes: a child's font follows its
        // window's unless it set a size of its own.
        struct Peca
        {
            QWidget *w;
            QFont fonte;
            QString folha;
        };
        QList<Peca> pecas;
        // Skips widgets of other top-level windows, such as child dialogs, which scale themselves
        // when shown.
        for (QWidget *w : janela.findChildren<QWidget *>()) {
            if (w->window() != &janela || pecaInterna(w, janela))
                continue;
            pecas.append({w, w->font(), w->styleSheet()});
        }
        janela.setFont(fonteNaEscala(janela.font(), f));
        if (!janela.styleSheet().isEmpty())
            janela.setStyleSheet(folhaNaEscala(janela.styleSheet(), f));
        for (const Peca &p : pecas)
            escalaPeca(p.w, p.fonte, p.folha, f);
        // A fixed window stays fixed at the new size; a freely sized one is resized only if its
        // size was set explicitly, otherwise its layout decides.
        if (tamanhoFixo(janela))
            janela.setFixedSize(escala(janela.size(), f));
        else if (janela.testAttribute(Qt::WA_Resized))
            janela.resize(escala(janela.size(), f));
        if (centrada) {
            janela.move(tela->availableGeometry().center() - janela.rect().center());
        } else if (janela.testAttribute(Qt::WA_Moved)) {
            // The offset from the screen's corner grows: (100,50) at f = 1.5 lands at (150,75).
            const QPoint origem = tela->geometry().topLeft();
            const QPoint p = janela.pos() - origem;
            janela.move(origem + QPoint(escala(p.x(), f), escala(p.y(), f)));
        }
        // The stored factor makes the condition above fail on later calls.
        janela.setProperty(EscalaAplicada, f);
    }
    cabeNaTela(janela);
}

void cabeNaTela(QWidget &janela)
{
    QScreen *tela = telaDaJanela(janela);
    if (!tela)
        return;
    const QRect area = tela->availableGeometry();
    // A 1500×800 window on a 1366×728 area is cut to 1366×728.
    if (janela.width() > area.width() || janela.height() > area.height()) {
        const QSize cabe = janela.size().boundedTo(area.size());
        if (tamanhoFixo(janela))
            janela.setFixedSize(cabe);
        else
            janela.resize(cabe);
    }
    if (janela.testAttribute(Qt::WA_Moved)) {
        // Keeps the window's left and top edges between the area's start and end minus the
        // window's size; qMax puts a window exactly as wide as the area at the area's left edge.
        const QPoint p(qBound(area.left(), janela.x(), qMax(area.left(), area.right() + 1 - janela.width())),
                       qBound(area.top(), janela.y(), qMax(area.top(), area.bottom() + 1 - janela.height())));
        if (p != janela.pos())
            janela.move(p);
    }
}

} // namespace corvane::ui
