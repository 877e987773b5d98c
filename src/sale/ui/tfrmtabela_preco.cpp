/*
 * Shows the ten prices of a product's price table as F1 to F10 buttons beside read-only fields and
 * records the one chosen. Function keys and button clicks both end in PrecoTabelaF, which stores
 * the price at that position and accepts, or clears it and rejects for any position outside 1 to
 * 10. reject also clears the price, so every exit without a choice leaves PrecoTabela at 0. On
 * show the window covers the owner's screen and takes the keyboard itself.
 */
#include "sale/ui/tfrmtabela_preco.h"

#include "core/money.h"
#include "sale/ui/estilojanelas.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvane::sale {

Tfrmtabela_preco::Tfrmtabela_preco(QWidget *parent, const TabelaPrecoProduto &tabela)
    : QDialog(parent), m_tabela(tabela)
{
    setObjectName(QStringLiteral("frmtabela_preco"));
    setStyleSheet(QLatin1String(EstiloJanelaVenda));
    setWindowTitle(QStringLiteral("TABELA DE PREÇOS"));
    setWindowFlag(Qt::FramelessWindowHint, true);
    auto *layout = new QVBoxLayout(this);
    auto *topo = new QHBoxLayout;
    auto *titulo = new QLabel(QStringLiteral("TABELA DE PREÇOS"), this);
    titulo->setStyleSheet(QStringLiteral("font-size: 20pt; font-weight: bold;"));
    topo->addWidget(titulo, 1);
    m_fechar = new QToolButton(this);
    m_fechar->setObjectName(QStringLiteral("Image1"));
    m_fechar->setText(QStringLiteral("Fechar"));
    m_fechar->setFocusPolicy(Qt::NoFocus);
    topo->addWidget(m_fechar);
    layout->addLayout(topo);
    m_lbProduto = new QLabel(tabela.nome, this);
    m_lbProduto->setObjectName(QStringLiteral("lbProduto"));
    m_lbProduto->setStyleSheet(QStringLiteral("font-size: 18pt; font-weight: bold; color: #1f3b5a;"));
    layout->addWidget(m_lbProduto);

    auto *grade = new QGridLayout;
    grade->addWidget(new QLabel(QStringLiteral("Varejo"), this), 0, 0, 1, 2);
    grade->addWidget(new QLabel(QStringLiteral("Atacado"), this), 0, 2, 1, 2);
    // Positions 1 to 5 fill the Varejo pair (grid columns 0 and 1), 6 to 10 the Atacado pair
    // (columns 2 and 3), in row 1 + i % 5; e.g. i = 7 (F8) goes to row 3, button in column 2,
    // price in column 3.
    for (int i = 0; i < 10; ++i) {
        auto *botao = new QPushButton(QStringLiteral("F%1").arg(i + 1), this);
        botao->setObjectName(QStringLiteral("SpeedButton%1").arg(i + 1));
        botao->setFocusPolicy(Qt::NoFocus);
        botao->setAutoDefault(false);
        botao->setMinimumSize(96, 60);
        botao->setStyleSheet(QStringLiteral("font-size: 16pt; font-weight: bold;"));
        // Money with its cents; a price kept to a tenth of a cent shows that third place.
        const double preco = tabela.precos[size_t(i)];
        auto *valor = new QLineEdit(QStringLiteral("R$ ") + core::formataValor(preco, core::temTerceiraCasa(preco) ? 3 : 2),
                                    this);
        valor->setObjectName(QStringLiteral("edPreco%1").arg(i + 1));
        valor->setReadOnly(true);
        valor->setFocusPolicy(Qt::NoFocus);
        valor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        valor->setMinimumHeight(60);
        valor->setStyleSheet(QStringLiteral("font-size: 22pt;"));
        const int linha = 1 + i % 5;
        const int coluna = i < 5 ? 0 : 2;
        grade->addWidget(botao, linha, coluna);
        grade->addWidget(valor, linha, coluna + 1);
        m_botoes[i] = botao;
        m_precos[i] = valor;
        // i is captured by value, so each button passes its own position.
        connect(botao, &QPushButton::clicked, this, [this, i] { PrecoTabelaF(i + 1); });
    }
    grade->setVerticalSpacing(16);
    grade->setHorizontalSpacing(12);
    layout->addSpacing(12);
    layout->addLayout(grade);
    layout->addStretch(1);
    layout->addWidget(new QLabel(QStringLiteral("F1 a F10 escolhe o preço    ESC sem preço"), this));
    connect(m_fechar, &QToolButton::clicked, this, &Tfrmtabela_preco::reject);
    // The buttons take no focus: the window itself holds the keyboard for F1 to F10 and Esc.
    setFocusPolicy(Qt::StrongFocus);
}

void Tfrmtabela_preco::showEvent(QShowEvent *event)
{
    // The whole screen from its top left corner, over the sale it interrupts.
    const QWidget *dono = parentWidget() ? parentWidget()->window() : nullptr;
    // The owner window's screen is used, or the dialog's own when it has no parent;
    // availableGeometry leaves out taskbars and docks.
    if (const QScreen *tela = dono ? dono->screen() : screen())
        setGeometry(tela->availableGeometry());
    QDialog::showEvent(event);
    // Focus is taken after showing, so keyPressEvent receives the function keys.
    setFocus(Qt::OtherFocusReason);
}

void Tfrmtabela_preco::PrecoTabelaF(int botao)
{
    // Any position outside 1 to 10, such as 11 from Esc, gives price 0 and a rejection.
    m_preco = botao >= 1 && botao <= 10 ? m_tabela.precos[size_t(botao - 1)] : 0;
    if (botao >= 1 && botao <= 10)
        QDialog::accept();
    else
        QDialog::reject();
}

void Tfrmtabela_preco::keyPressEvent(QKeyEvent *event)
{
    const int tecla = event->key();
    // Qt's codes for F1 to F10 are consecutive, so F1 maps to 1 and F10 to 10.
    if (tecla >= Qt::Key_F1 && tecla <= Qt::Key_F10) {
        PrecoTabelaF(tecla - Qt::Key_F1 + 1);
        return;
    }
    if (tecla == Qt::Key_Escape) {
        PrecoTabelaF(11);
        return;
    }
    // QDialog's own handling is skipped, so Enter triggers no default button, and accepting the
    // event keeps it from reaching the parent.
    event->accept(); // other keys are ignored
}

void Tfrmtabela_preco::reject()
{
    // Every way out without a choice is Esc: no price.
    m_preco = 0;
    QDialog::reject();
}

} // namespace corvane::sale
