/*
 * Builds the three modal operator windows of the card-payment dialogue on a shared borderless
 * frame and style. montarMoldura installs the outer layout, the title panel and the stylesheet,
 * and hands back the title label that setTitulo later changes; each window then fills its own body
 * layout. The option menu rebuilds its radio group on every setOpcoes and confirms through
 * ConfirmarOpcao. The value entry checks its minimum length in Confirmar and can swap in a proxy
 * style to mask input. The cheque window turns its eight fields into one zero-padded string.
 * "&Voltar" ends every window that has it with ResultadoVoltar.
 */
#include "devices/tef/janelastef.h"

#include "platform/ui/dialogservice.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace corvane::tef {

namespace {

const QString TituloPainel = QStringLiteral("CORVANETEK - TEF");

// The frame every window of the dialogue shares: borderless, a title panel on top.
QLabel *montarMoldura(QDialog *janela, QVBoxLayout *corpo)
{
    // The window is frameless, so the 2px stylesheet border and the title label are the only frame
    // it shows.
    janela->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    janela->setModal(true);
    janela->setObjectName(QString::fromLatin1(janela->metaObject()->className()));
    janela->setStyleSheet(QStringLiteral(
        "QDialog { background: #f4f6f8; border: 2px solid #1f3b5a; }"
        "QLabel#painelTitulo { background: #1f3b5a; color: white; font-weight: bold;"
        " padding: 6px; }"
        "QPushButton { min-width: 80px; min-height: 26px; }"));
    // The outer layout holds the title at full width with 2px margins, which keeps the border
    // visible. The caller's body layout goes under it with its own padding.
    auto *externo = new QVBoxLayout(janela);
    externo->setContentsMargins(2, 2, 2, 2);
    externo->setSpacing(0);
    auto *titulo = new QLabel(TituloPainel, janela);
    // This object name is what the stylesheet's QLabel#painelTitulo rule matches.
    titulo->setObjectName(QStringLiteral("painelTitulo"));
    titulo->setAlignment(Qt::AlignCenter);
    externo->addWidget(titulo);
    corpo->setContentsMargins(12, 10, 12, 12);
    corpo->setSpacing(8);
    externo->addLayout(corpo);
    janela->setWindowTitle(TituloPainel);
    return titulo;
}

QPushButton *botao(QDialog *janela, const QString &texto, const QString &nome)
{
    auto *b = new QPushButton(texto, janela);
    b->setObjectName(nome);
    // Auto-default is off, so Enter in a field or on a radio button does not click the focused
    // push button; each window routes Enter itself.
    b->setAutoDefault(false);
    return b;
}

// Masked characters show as "#".
class EstiloMascara : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *retorno) const override
    {
        // Only the password-character hint changes; every other hint goes to the base style.
        if (hint == SH_LineEdit_PasswordCharacter)
            return '#';
        return QProxyStyle::styleHint(hint, option, widget, retorno);
    }
};

void avisar(const QString &texto)
{
    ui::dialogs().message({QStringLiteral("Atenção"), texto, ui::MessageIcon::Warning,
                           ui::MessageButtons::Ok});
}

} // namespace

// --- option menu ---

TMenuOperadorForm::TMenuOperadorForm(QWidget *parent)
    : QDialog(parent)
{
    // Created without a parent. montarMoldura adds it to the outer layout, which takes ownership
    // of it.
    auto *corpo = new QVBoxLayout;
    m_titulo = montarMoldura(this, corpo);
    m_grupo = new QGroupBox(QStringLiteral("Opções"), this);
    m_grupo->setObjectName(QStringLiteral("rbOpcoes"));
    m_grupo->setLayout(new QGridLayout);
    // The group is exclusive, so at most one option is checked, and checkedButton in
    // ConfirmarOpcao relies on that.
    m_opcoes = new QButtonGroup(this);
    m_opcoes->setExclusive(true);
    corpo->addWidget(m_grupo);

    auto *botoes = new QHBoxLayout;
    auto *voltar = botao(this, QStringLiteral("&Voltar"), QStringLiteral("btnVoltar"));
    auto *ok = botao(this, QStringLiteral("&OK"), QStringLiteral("btnOK"));
    auto *fechar = botao(this, QStringLiteral("&Fechar"), QStringLiteral("btnFechar"));
    botoes->addWidget(voltar);
    botoes->addStretch();
    botoes->addWidget(ok);
    botoes->addWidget(fechar);
    corpo->addLayout(botoes);
    // Voltar ends with ResultadoVoltar and Fechar with reject. OK closes only through
    // ConfirmarOpcao's check.
    connect(voltar, &QPushButton::clicked, this, [this] { done(ResultadoVoltar); });
    connect(ok, &QPushButton::clicked, this, &TMenuOperadorForm::ConfirmarOpcao);
    connect(fechar, &QPushButton::clicked, this, &QDialog::reject);
    setMinimumWidth(460);
}

void TMenuOperadorForm::setTitulo(const QString &titulo)
{
    // An empty title falls back to the default panel text, in both the panel and the window title.
    m_titulo->setText(titulo.isEmpty() ? TituloPainel : titulo);
    setWindowTitle(titulo.isEmpty() ? TituloPainel : titulo);
}

void TMenuOperadorForm::setOpcoes(const QStringList &opcoes)
{
    // Old options are removed and deleted first, so a second setOpcoes replaces the list instead
    // of appending to it.
    for (QAbstractButton *b : m_opcoes->buttons()) {
        m_opcoes->removeButton(b);
        delete b;
    }
    auto *grade = static_cast<QGridLayout *>(m_grupo->layout());
    // Rows per column, rounded up. For example, 5 options give 3 rows: items 0 to 2 fill the first
    // column and items 3 and 4 the second.
    const int linhas = (int(opcoes.size()) + 1) / 2;
    for (int i = 0; i < opcoes.size(); ++i) {
        QString texto = opcoes[i];
        if (!texto.startsWith(QLatin1Char('&')))
            texto.prepend(QLatin1Char('&'));
        auto *rb = new QRadioButton(texto, m_grupo);
        rb->setObjectName(QStringLiteral("opcao%1").arg(i));
        m_opcoes->addButton(rb, i);
        // qMax keeps the divisor at 1 for an empty list. Each item goes to row i modulo rows and
        // column i divided by rows, e.g. with 3 rows item 4 lands at row 1, column 1.
        grade->addWidget(rb, i % qMax(1, linhas), i / qMax(1, linhas));
    }
}

void TMenuOperadorForm::ConfirmarOpcao()
{
    QAbstractButton *escolhido = m_opcoes->checkedButton();
    // With nothing checked, focus moves to the first option, or to the group when there are none,
    // before the warning, so the operator can pick with the keys.
    if (!escolhido) {
        if (!m_opcoes->buttons().isEmpty())
            m_opcoes->buttons().first()->setFocus();
        else
            m_grupo->setFocus();
        avisar(QStringLiteral("Por favor, escolha uma das opções."));
        return;
    }
    // Strips every '&', including any the client's own text carried, not only the one setOpcoes
    // added.
    Fopcao = escolhido->text().remove(QLatin1Char('&'));
    accept();
}

void TMenuOperadorForm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        ConfirmarOpcao();
        return;
    }
    // An option's access key picks it, with or without Alt, as in the till's other windows.
    const QString tecla = event->text().toUpper();
    // Matches only a single character typed without Ctrl, comparing upper case on both sides, e.g.
    // typing 'b' checks the first option whose character after '&' is 'B'.
    if (tecla.size() == 1 && !(event->modifiers() & Qt::ControlModifier)) {
        for (QAbstractButton *b : m_opcoes->buttons()) {
            const QString texto = b->text();
            // Only the first '&' counts, and it needs a character after it.
            const int marca = int(texto.indexOf(QLatin1Char('&')));
            if (marca >= 0 && marca + 1 < texto.size() && texto.at(marca + 1).toUpper() == tecla.at(0)) {
                b->setChecked(true);
                b->setFocus();
                return;
            }
        }
    }
    // Unmatched keys go on to QDialog, so Escape still rejects.
    QDialog::keyPressEvent(event);
}

// --- value entry ---

TValoresForm::TValoresForm(QWidget *parent)
    : QDialog(parent)
{
    auto *corpo = new QVBoxLayout;
    m_titulo = montarMoldura(this, corpo);
    m_msg = new QLabel(this);
    m_msg->setObjectName(QStringLiteral("lblMsg"));
    m_msg->setWordWrap(true);
    QFont f = m_msg->font();
    // The message and the field share one bold font at 1.2 times the default size.
    f.setPointSizeF(f.pointSizeF() * 1.2);
    f.setBold(true);
    m_msg->setFont(f);
    m_valor = new QLineEdit(this);
    m_valor->setObjectName(QStringLiteral("edtValor"));
    m_valor->setFont(f);
    corpo->addWidget(m_msg);
    corpo->addWidget(m_valor);

    auto *botoes = new QHBoxLayout;
    auto *ok = botao(this, QStringLiteral("&OK"), QStringLiteral("btnOK"));
    auto *fechar = botao(this, QStringLiteral("&Fechar"), QStringLiteral("btnFechar"));
    auto *voltar = botao(this, QStringLiteral("&Voltar"), QStringLiteral("btnVoltar"));
    botoes->addWidget(voltar);
    botoes->addStretch();
    botoes->addWidget(ok);
    botoes->addWidget(fechar);
    corpo->addLayout(botoes);
    connect(ok, &QPushButton::clicked, this, &TValoresForm::Confirmar);
    // Return in the field confirms through the same length check as OK.
    connect(m_valor, &QLineEdit::returnPressed, this, &TValoresForm::Confirmar);
    connect(fechar, &QPushButton::clicked, this, &QDialog::reject);
    connect(voltar, &QPushButton::clicked, this, [this] { done(ResultadoVoltar); });
    setMinimumWidth(420);
    // The window starts with an empty field that has focus.
    m_valor->clear();
    m_valor->setFocus();
}

void TValoresForm::setMensagem(const QString &mensagem)
{
    m_msg->setText(mensagem);
}

void TValoresForm::setTitulo(const QString &titulo)
{
    m_titulo->setText(titulo);
}

void TValoresForm::setTamanhoMaximo(int tamanho)
{
    // Zero or a negative value keeps QLineEdit's default maximum length.
    if (tamanho > 0)
        m_valor->setMaxLength(tamanho);
}

void TValoresForm::setMascarado(bool mascarado)
{
    m_valor->setEchoMode(mascarado ? QLineEdit::Password : QLineEdit::Normal);
    // The proxy style is created once and parented to the field, which deletes it. Turning masking
    // off later keeps the style, but Normal echo shows the text.
    if (mascarado && !m_mascara) {
        m_mascara = new EstiloMascara;
        m_mascara->setParent(m_valor);
        m_valor->setStyle(m_mascara);
    }
}

QString TValoresForm::valor() const
{
    return m_valor->text();
}

void TValoresForm::Confirmar()
{
    const QString texto = m_valor->text();
    // Empty input passes the check. With a minimum of 4, "" and "1234" close confirmed, while "12"
    // warns and keeps the window open.
    if (!texto.isEmpty() && texto.size() < FtamanhoMinimo) {
        m_valor->setFocus();
        avisar(QStringLiteral("Por favor, preencha corretamente o campo."));
        return;
    }
    accept();
}

// --- cheque data ---

namespace {
struct CampoCheque
{
    const char *rotulo;
    int largura;
};
// Label and digit width of each field, in display order. dadosCheque pads each value to the same
// width, matching by index.
constexpr CampoCheque CamposCheque[] = {
    {"Compensação", 3}, {"Banco", 3}, {"Agência", 4}, {"C1", 1},
    {"Conta Corrente", 10}, {"C2", 1}, {"Numero do Cheque", 6}, {"C3", 1},
};
} // namespace

TConsultaChequeF::TConsultaChequeF(QWidget *parent)
    : QDialog(parent)
{
    auto *corpo = new QVBoxLayout;
    m_titulo = montarMoldura(this, corpo);
    setWindowTitle(QStringLiteral("Consulta de Cheque"));
    m_msg = new QLabel(this);
    m_msg->setObjectName(QStringLiteral("lblMsg"));
    m_msg->setWordWrap(true);
    corpo->addWidget(m_msg);
    auto *grade = new QGridLayout;
    int coluna = 0;
    for (const CampoCheque &c : CamposCheque) {
        auto *rotulo = new QLabel(QString::fromUtf8(c.rotulo), this);
        auto *campo = new QLineEdit(this);
        campo->setMaxLength(c.largura);
        campo->setObjectName(QStringLiteral("edt%1").arg(m_campos.size()));
        // The width fits one more '0' than the field holds, plus 14 px, e.g. a 10-digit field gets
        // 11 zero widths.
        campo->setFixedWidth(campo->fontMetrics().horizontalAdvance(QLatin1Char('0')) * (c.largura + 1) + 14);
        // The buddy lets a label's access key move focus to its field.
        rotulo->setBuddy(campo);
        grade->addWidget(rotulo, 0, coluna);
        grade->addWidget(campo, 1, coluna);
        ++coluna;
        m_campos << campo;
    }
    corpo->addLayout(grade);
    auto *botoes = new QHBoxLayout;
    auto *ok = botao(this, QStringLiteral("&OK"), QStringLiteral("btnOK"));
    auto *fechar = botao(this, QStringLiteral("&Fechar"), QStringLiteral("btnFechar"));
    botoes->addStretch();
    botoes->addWidget(ok);
    botoes->addWidget(fechar);
    corpo->addLayout(botoes);
    // OK accepts without any check; dadosCheque turns empty or bad fields into zeros.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(fechar, &QPushButton::clicked, this, &QDialog::reject);
}

void TConsultaChequeF::setTitulo(const QString &titulo)
{
    m_titulo->setText(titulo);
}

void TConsultaChequeF::setMensagem(const QString &mensagem)
{
    m_msg->setText(mensagem);
}

QString TConsultaChequeF::dadosCheque() const
{
    // The result is the fixed "0:" prefix followed by 29 digits, the sum of the eight widths.
    QString dados = QStringLiteral("0:");
    for (int i = 0; i < m_campos.size(); ++i) {
        bool ok = false;
        // Non-numeric or negative text counts as 0. For example, Banco "1" becomes "001" and
        // Agência "abc" becomes "0000".
        qint64 numero = m_campos[i]->text().trimmed().toLongLong(&ok);
        if (!ok || numero < 0)
            numero = 0;
        // Index i pairs each field with its table row, because the constructor built the fields in
        // table order.
        dados += QStringLiteral("%1").arg(numero, CamposCheque[i].largura, 10, QLatin1Char('0'));
    }
    return dados;
}

} // namespace corvane::tef
