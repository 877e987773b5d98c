#include "sale/ui/painelsobreposto.h"

#include "sale/ui/tfrmvenda.h"

#include <QKeyEvent>

namespace corvane::sale {

PainelSobreposto::PainelSobreposto(TfrmVenda &tela, const QString &nome)
    : QFrame(&tela), m_tela(tela)
{
    setObjectName(nome);
    setFrameShape(QFrame::Panel);
    setStyleSheet(QStringLiteral("QFrame#%1 { background: #0b1f33; }").arg(nome));
}

bool PainelSobreposto::filtraTecla(QWidget *alvo, QEvent *evento)
{
    if (evento->type() == QEvent::KeyPress && tecla(alvo, static_cast<QKeyEvent *>(evento)))
        return true;
    if (evento->type() == QEvent::ShortcutOverride) {
        evento->accept();
        return true;
    }
    return false;
}

bool PainelSobreposto::teclaSemEfeito(const QKeyEvent *tecla)
{
    const int k = tecla->key();
    const bool atalho = (tecla->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) != Qt::NoModifier;
    return atalho || (k >= Qt::Key_F1 && k <= Qt::Key_F35);
}

} // namespace corvane::sale
