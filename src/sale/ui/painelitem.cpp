#include "sale/ui/painelitem.h"

#include "core/money.h"
#include "platform/ui/focus.h"
#include "platform/ui/substituiaodigitar.h"
#include "platform/ui/validadorvalor.h"
#include "sale/core/formatos.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QTableView>
#include <QTimer>

#include <cmath>
#include <limits>

namespace corvane::sale {

namespace {

QLineEdit *edicao(QWidget *pai, const char *nome, bool somenteLeitura)
{
    auto *e = new QLineEdit(pai);
    e->setObjectName(QLatin1String(nome));
    e->setReadOnly(somenteLeitura);
    e->setAlignment(Qt::AlignRight);
    ui::aceitaSoValor(e);
    // A quantity or price retyped replaces the one shown, however the edit got the keyboard.
    ui::substituiAoDigitar(e);
    return e;
}

// A key the code field accepts: digits, letters, "*", ",", ".", "-", the blank; control keys
// pass. A point or a sign typed in a quantity reaches the lookup, which reads or refuses it:
// dropped, "1.5*code" would sell 15 and "-1*code" one.
bool teclaAceitaNoCodigo(const QKeyEvent *e)
{
    const QString t = e->text();
    if (t.isEmpty())
        return true;
    const QChar c = t.at(0);
    if (c == QLatin1Char('\b') || c == QChar(7) || c == QLatin1Char(' ') || c == QLatin1Char('\r'))
        return true;
    return c.isLetterOrNumber() || c == QLatin1Char('*') || c == QLatin1Char(',') || c == QLatin1Char('.')
           || c == QLatin1Char('-');
}

// What an item edit holds; not a number for a text that is none (the session refuses it).
double valorEdicao(const QLineEdit *e)
{
    return core::leValorDigitado(e->text(), {core::CasasUnitario, TotalItemMaximo})
        .value_or(std::numeric_limits<double>::quiet_NaN());
}

} // namespace

PainelItem::PainelItem(SessaoVenda &sessao, QTableView *grid, QWidget *parent)
    : QWidget(parent), m_sessao(sessao), m_grid(grid)
{
    setObjectName(QStringLiteral("painel_item"));
    m_grade = new QGridLayout(this);
    m_grade->setContentsMargins(0, 0, 0, 0);
    m_foto = new QLabel(this);
    m_foto->setObjectName(QStringLiteral("img_foto_produto"));
    m_foto->hide();
    m_barra = new QLineEdit(this);
    m_barra->setObjectName(QStringLiteral("ed_barra"));
    m_barra->setAlignment(Qt::AlignCenter);
    m_qtde = edicao(this, "ed_qtde", true);
    m_unitario = edicao(this, "ed_unitario", true);
    m_total = edicao(this, "ed_total_item", true);
    int linha = 0;
    m_grade->addWidget(m_foto, linha++, 0, 1, 2);
    const struct
    {
        const char *legenda;
        QLineEdit *campo;
    } campos[] = {{"Código", m_barra}, {"Quantidade", m_qtde}, {"Preço unitário", m_unitario}, {"Total do item", m_total}};
    for (const auto &c : campos) {
        auto *rotulo = new QLabel(QString::fromUtf8(c.legenda), this);
        m_rotulos << rotulo;
        m_grade->addWidget(rotulo, linha, 0);
        m_grade->addWidget(c.campo, linha++, 1);
    }

    connect(&m_sessao, &SessaoVenda::valoresItem, this, &PainelItem::mostraValores);
    connect(&m_sessao, &SessaoVenda::fotoMudou, this, [this] {
        QPixmap foto;
        if (!m_sessao.FotoProduto.isEmpty() && foto.loadFromData(m_sessao.FotoProduto)) {
            m_foto->setPixmap(foto.scaled(160, 160, Qt::KeepAspectRatio));
            m_foto->show();
        } else {
            m_foto->hide();
        }
    });
    connect(&m_sessao, &SessaoVenda::itemEmEdicao, this,
            [this](double, double, double, bool qtde, bool unitario, bool total) {
                m_qtde->setReadOnly(!qtde);
                m_unitario->setReadOnly(!unitario);
                m_total->setReadOnly(!total);
                ui::focusControl(m_qtde);
            });

    connect(m_barra, &QLineEdit::returnPressed, this, &PainelItem::confirmaCodigo);
    connect(m_qtde, &QLineEdit::returnPressed, this, [this] { ui::focusControl(m_unitario); });
    connect(m_unitario, &QLineEdit::returnPressed, this, [this] { ui::focusControl(m_total); });
    connect(m_total, &QLineEdit::returnPressed, this, &PainelItem::confirmaEdicao);
    for (QLineEdit *e : {m_qtde, m_unitario}) {
        connect(e, &QLineEdit::editingFinished, this, [this] {
            const double total = valorEdicao(m_unitario) * valorEdicao(m_qtde);
            if (std::isfinite(total))
                m_total->setText(QStringLiteral("R$ ") + core::formataValor(total, m_sessao.casasFormato()));
        });
    }
}

void PainelItem::setLarguraRotulos(int largura)
{
    m_grade->setColumnMinimumWidth(0, largura);
}

void PainelItem::mostraValores(double qtde, double unitario, double total)
{
    const int casas = m_sessao.casasFormato();
    m_qtde->setText(core::formataValor(qtde, 3));
    m_unitario->setText(QStringLiteral("R$ ") + core::formataValor(unitario, casas));
    m_total->setText(QStringLiteral("R$ ") + core::formataValor(total, casas));
}

void PainelItem::confirmaCodigo()
{
    const QString texto = m_barra->text();
    // A new code: the last item's quantity, price and total do not stand beside it while it is
    // looked up (its price table, its search); the session shows the new item's values.
    if (!texto.trimmed().isEmpty())
        for (QLineEdit *e : {m_qtde, m_unitario, m_total})
            e->clear();
    const SessaoVenda::ResultadoEntrada r = m_sessao.EntradaCodigo(texto);
    switch (r) {
    case SessaoVenda::ResultadoEntrada::Registrado:
        // Straight back to the code field: the item is registered, so the entering's own work
        // (nothing pending, the text selected) has nothing to do, and a detour through the grid
        // would only repaint all of it twice.
        m_barra->clear();
        ui::focusControl(m_barra);
        break;
    case SessaoVenda::ResultadoEntrada::NaoEncontrado:
    case SessaoVenda::ResultadoEntrada::Recusado:
    case SessaoVenda::ResultadoEntrada::NaoAbriu:
        m_barra->selectAll();
        break;
    case SessaoVenda::ResultadoEntrada::Edicao:
        break;
    case SessaoVenda::ResultadoEntrada::Nada:
        ui::focusControl(m_barra);
        break;
    }
    emit codigoTratado(r);
}

void PainelItem::confirmaEdicao()
{
    const auto r =
        m_sessao.ConfirmaItemEditado(valorEdicao(m_qtde), valorEdicao(m_unitario), valorEdicao(m_total));
    if (r == SessaoVenda::ResultadoEntrada::Registrado) {
        m_barra->clear();
        for (QLineEdit *e : {m_qtde, m_unitario, m_total})
            e->setReadOnly(true);
        ui::focusControl(m_barra);
    }
}

void PainelItem::limpa()
{
    m_barra->clear();
}

void PainelItem::codigoRecebeFoco(const QFocusEvent *evento)
{
    // Entering the code field: what was looked up before can no longer be confirmed in the
    // item edits, and the text is selected for the next code. The focus coming back with the
    // window (after a dialog) is no entering.
    const Qt::FocusReason motivo = evento->reason();
    if (motivo != Qt::ActiveWindowFocusReason && motivo != Qt::PopupFocusReason) {
        m_sessao.CodigoEntrou();
        m_barra->selectAll();
    }
}

bool PainelItem::tecla(QObject *alvo, const QKeyEvent *tecla)
{
    if (alvo == m_barra && !teclaAceitaNoCodigo(tecla))
        return true;
    if (alvo == m_unitario && m_sessao.ItemAtual.promocao && !tecla->text().isEmpty()
        && tecla->text().at(0).isDigit()) {
        m_sessao.Imprime_display(QStringLiteral("PRODUTO EM PROMOÇÃO!"), CorMensagem::Vermelho);
        QTimer::singleShot(1500, this, [this] { m_sessao.Imprime_display_anterior(); });
        return true;
    }
    return false;
}

} // namespace corvane::sale
