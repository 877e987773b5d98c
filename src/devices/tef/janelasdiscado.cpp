/*
 * Builds the two dial-up TEF windows and maps each card network to its exchange folder. The
 * network dialog creates one radio button per row of the option table and tags each button with
 * its enum value in a dynamic property. A key filter on every button turns Enter, Return or Escape
 * into a choice: it sets BandeiraTEF and DiretorioTrocaTEF through PastaTrocaBandeira, then
 * accepts. Showing the dialog releases the input lock and moves focus to the first button, or to
 * the second. The message window only lays out four centred labels and fills them in order.
 */
#include "devices/tef/janelasdiscado.h"

#include "platform/ui/inputlock.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace corvane::tef {

namespace {
// One row of the option table: the button text, which also gives the button its object name, and
// the network the button stands for.
struct Opcao
{
    const char *texto;
    Tbandeira_tef bandeira;
};
// In the order of their tags (1 to 6).
constexpr Opcao Opcoes[] = {
    {"Visanet", Tef_Visanet},     {"Redecard", Tef_Redecard},   {"American Express", Tef_Amex},
    {"TecBan", Tef_TecBan},       {"Hipercard", Tef_Hipercard}, {"Tribanco", Tef_Tribanco},
};
} // namespace

QString PastaTrocaBandeira(Tbandeira_tef bandeira)
{
    // Two networks share one folder and one network has its own. Every other value, including any
    // int outside the enum, falls to the default folder.
    switch (bandeira) {
    case Tef_TecBan:
    case Tef_Tribanco:
        return QStringLiteral("\\TEF_DISC\\");
    case Tef_Hipercard:
        return QStringLiteral("\\HiperTEF\\HiperLINK\\");
    default:
        return QStringLiteral("\\TEF_DIAL\\");
    }
}

TfrmTef_Bandeira::TfrmTef_Bandeira(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmTef_Bandeira"));
    setWindowTitle(QStringLiteral("TEF - Bandeiras"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint);
    auto *corpo = new QVBoxLayout(this);
    auto *rotulo = new QLabel(QStringLiteral("Esolha a Bandeira do TEF:"), this);
    QFont f = rotulo->font();
    f.setBold(true);
    rotulo->setFont(f);
    corpo->addWidget(rotulo);
    for (const Opcao &o : Opcoes) {
        auto *rb = new QRadioButton(QString::fromLatin1(o.texto), this);
        // The object name is "rb" plus the text with its spaces removed, e.g. a text "Ab Cd" gives
        // "rbAbCd".
        rb->setObjectName(QStringLiteral("rb") + QString::fromLatin1(o.texto).remove(QLatin1Char(' ')));
        // The enum value rides on the button as an int property. botao and escolher read it back,
        // so the table order need not follow the enum values.
        rb->setProperty("bandeira", int(o.bandeira));
        // The dialog filters each button's keys itself. Escape is therefore taken as a choice and
        // never reaches QDialog's own reject handling.
        rb->installEventFilter(this);
        corpo->addWidget(rb);
        m_botoes << rb;
    }
    // The first row starts checked. escolher later checks whichever button the key came from.
    m_botoes.first()->setChecked(true);
    setMinimumWidth(260);
}

QRadioButton *TfrmTef_Bandeira::botao(Tbandeira_tef bandeira) const
{
    // Linear search over the buttons by their property; returns nullptr when no button carries
    // that value.
    for (QRadioButton *b : m_botoes) {
        if (b->property("bandeira").toInt() == bandeira)
            return b;
    }
    return nullptr;
}

void TfrmTef_Bandeira::preparar()
{
    ui::InputLock::release();
    QRadioButton *inicial = m_botoes[0]->isEnabled() ? m_botoes[0] : m_botoes[1];
    inicial->setFocus();
}

void TfrmTef_Bandeira::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Runs after the base class has shown the window, so the focus set in preparar lands on a
    // visible widget.
    preparar();
}

bool TfrmTef_Bandeira::eventFilter(QObject *objeto, QEvent *evento)
{
    if (evento->type() == QEvent::KeyPress) {
        // The cast holds because this filter is installed only on the radio buttons built in the
        // constructor.
        const int tecla = static_cast<QKeyEvent *>(evento)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter || tecla == Qt::Key_Escape) {
            escolher(static_cast<QRadioButton *>(objeto));
            return true;
        }
    }
    return QDialog::eventFilter(objeto, evento);
}

void TfrmTef_Bandeira::escolher(QRadioButton *botao)
{
    botao->setChecked(true);
    // Reads the network back from the property and derives its folder from it, so the two public
    // fields agree after every choice.
    BandeiraTEF = Tbandeira_tef(botao->property("bandeira").toInt());
    DiretorioTrocaTEF = PastaTrocaBandeira(BandeiraTEF);
    accept();
}

TfrmMensagem::TfrmMensagem(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("TfrmMensagem"));
    setWindowTitle(QStringLiteral(" Mensagem do TEF"));
    auto *corpo = new QVBoxLayout(this);
    // Builds four labels and shows only the last. The first three still take text from setLinhas,
    // so callers pass all four lines.
    for (int i = 0; i < 4; ++i) {
        auto *l = new QLabel(this);
        l->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        l->setVisible(i == 3);
        l->setAlignment(Qt::AlignCenter);
        corpo->addWidget(l);
        m_linhas << l;
    }
    QFont f = m_linhas[3]->font();
    // The fourth label gets 1.8 times the default size, e.g. 9 pt becomes 16.2 pt, bold and
    // word-wrapped.
    f.setPointSizeF(f.pointSizeF() * 1.8);
    f.setBold(true);
    m_linhas[3]->setFont(f);
    m_linhas[3]->setWordWrap(true);
    setMinimumSize(420, 120);
}

void TfrmMensagem::setLinhas(const QString &l1, const QString &l2, const QString &l3, const QString &l4)
{
    // Fills by position, l1 into the first label. It relies on the four labels built in the
    // constructor.
    m_linhas[0]->setText(l1);
    m_linhas[1]->setText(l2);
    m_linhas[2]->setText(l3);
    m_linhas[3]->setText(l4);
}

} // namespace corvane::tef
