#include "backoffice/receivables/tfrmcontasreceber_pgto.h"
#include "core/relogio.h"

#include "backoffice/till/janelacaixa.h"
#include "backoffice/receivables/tfrmcontasreceber_banco.h"
#include "core/money.h"
#include "platform/ui/dialogservice.h"
#include "platform/ui/substituiaodigitar.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>
#include <optional>

namespace corvane::backoffice::receivables {

namespace {
const char *const NomesMeios[] = {"Dinheiro/Outros:", "Cheque à Vista:", "Cheque à Prazo:", "Cartão:",
                                  "Boleto/Depósito:"};
double c2(double v)
{
    return core::arredondaABNT(v, 2);
}

// An amount field of the window. What is typed replaces the amount shown, however the field got
// the keyboard (ui::substituiAoDigitar). It keeps every key typed, left with Enter or a click too, and
// reads its text by the till's one reader of typed amounts (core::leValorDigitado) with no more
// decimals than the field shows: "1e300", "12abc", "0,001" or an amount beyond the largest typed
// are never taken from the digits they hold, but stay as typed for "Gravar" to refuse whole.
// Its value is the last amount it held; recusa() says whether the text is still that amount.
class CampoValorRecebimento : public QDoubleSpinBox
{
public:
    using QDoubleSpinBox::QDoubleSpinBox;

    // Why the text is refused ("Valor inválido! ...", "Valor acima do permitido! ..."); a
    // negative amount too when `positivo`. Empty when it is taken.
    QString recusa(bool positivo) const
    {
        const std::optional<double> v = le(text());
        if (v && (!positivo || *v >= 0))
            return {};
        if (v) // a negative amount is no payment: refused as no amount is
            return recusaValorDigitado(QStringLiteral("-"));
        return recusaValorDigitado(semSufixo(text()));
    }

protected:
    QValidator::State validate(QString &texto, int &) const override
    {
        return le(texto) ? QValidator::Acceptable : QValidator::Intermediate;
    }
    double valueFromText(const QString &texto) const override { return le(texto).value_or(value()); }
    void fixup(QString &) const override {}
    void focusOutEvent(QFocusEvent *ev) override
    {
        if (le(text())) {
            QDoubleSpinBox::focusOutEvent(ev);
            return;
        }
        if (semSufixo(text()).trimmed().isEmpty()) {
            // Emptied: no amount in this means, as the field showed before anything was typed.
            setValue(0);
            QDoubleSpinBox::focusOutEvent(ev);
            return;
        }
        // Not an amount: the text stays as typed, never put back to the last amount.
        QCoreApplication::sendEvent(lineEdit(), ev);
        QWidget::focusOutEvent(ev);
    }

private:
    QString semSufixo(const QString &texto) const
    {
        return !suffix().isEmpty() && texto.endsWith(suffix()) ? texto.chopped(suffix().size()) : texto;
    }
    std::optional<double> le(const QString &texto) const
    {
        const std::optional<double> v = core::leValorDigitado(semSufixo(texto));
        if (!v)
            return std::nullopt;
        const double escala = std::pow(10.0, decimals());
        if (std::fabs(*v * escala - std::round(*v * escala)) > 1e-6)
            return std::nullopt; // more decimals than the field keeps
        return v;
    }
};
} // namespace

QDoubleSpinBox *Tfrmcontasreceber_pgto::campoValor(const QString &nome, int casas)
{
    auto *c = new CampoValorRecebimento(this);
    c->setObjectName(nome);
    c->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    c->setDecimals(casas);
    c->setRange(-core::ValorMaximoDigitado, core::ValorMaximoDigitado);
    c->setButtonSymbols(QAbstractSpinBox::NoButtons);
    c->setGroupSeparatorShown(true);
    c->setAlignment(Qt::AlignRight);
    ui::substituiAoDigitar(c);
    c->installEventFilter(this);
    return c;
}

Tfrmcontasreceber_pgto::Tfrmcontasreceber_pgto(Ambiente &ambiente, QWidget *parent, QSqlDatabase servidor,
                                               QSqlDatabase local, DadosPagamento dados)
    : QDialog(parent), m_ambiente(ambiente), m_servidor(std::move(servidor)), m_local(std::move(local)), m_dados(std::move(dados))
{
    setObjectName(QStringLiteral("frmcontasreceber_pgto"));
    setWindowTitle(QStringLiteral("CONTAS A RECEBER | Recebimento"));
    auto *raiz = new QVBoxLayout(this);
    raiz->addWidget(criaTitulo(QStringLiteral("Recebimento de Prestações"), this));

    auto *g = new QGridLayout;
    int l = 0;
    auto linha = [&](const QString &rotulo, QWidget *campo, QWidget *extra = nullptr) {
        g->addWidget(new QLabel(rotulo, this), l, 0);
        g->addWidget(campo, l, 1);
        if (extra)
            g->addWidget(extra, l, 2);
        ++l;
    };
    m_liquido = campoValor(QStringLiteral("ed_liquido"));
    m_liquido->setReadOnly(true);
    m_liquido->setFocusPolicy(Qt::NoFocus);
    linha(QStringLiteral("Líquido:"), m_liquido);
    m_percentual = campoValor(QStringLiteral("ed_desconto_percentual"), 3);
    m_percentual->setSuffix(QStringLiteral(" %"));
    m_desconto = campoValor(QStringLiteral("ed_desconto"));
    linha(QStringLiteral("Desconto:"), m_percentual, m_desconto);
    m_juros = campoValor(QStringLiteral("ed_juros"));
    m_juros->setEnabled(false);
    linha(QStringLiteral("Juros:"), m_juros);
    m_total = campoValor(QStringLiteral("ed_total"));
    m_total->setReadOnly(true);
    m_total->setFocusPolicy(Qt::NoFocus);
    linha(QStringLiteral("Total:"), m_total);
    m_dias = new QSpinBox(this);
    m_dias->setObjectName(QStringLiteral("ed_dias"));
    m_dias->setRange(0, 99999);
    m_dias->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_dias->setAlignment(Qt::AlignRight);
    ui::substituiAoDigitar(m_dias);
    m_dias->installEventFilter(this);
    linha(QStringLiteral("Dias a mais:"), m_dias);
    // The day the customer pays: today by the program's clock. The server's till row keeps the
    // date the back office opened it with, which nothing at this till's opening moves on.
    m_pagamentoMostrado = core::hoje();
    m_pagamento = new QDateEdit(m_pagamentoMostrado, this);
    m_pagamento->setObjectName(QStringLiteral("ed_pagamento"));
    m_pagamento->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    m_pagamento->installEventFilter(this);
    linha(QStringLiteral("Pagamento:"), m_pagamento);
    auto *destino = new QHBoxLayout;
    m_caixa = new QRadioButton(QStringLiteral("Caixa"), this);
    m_caixa->setObjectName(QStringLiteral("rb_caixa"));
    m_banco = new QRadioButton(QStringLiteral("Banco"), this);
    m_banco->setObjectName(QStringLiteral("rb_banco"));
    m_caixa->setChecked(true);
    m_caixa->installEventFilter(this);
    m_banco->installEventFilter(this);
    destino->addWidget(m_caixa);
    destino->addWidget(m_banco);
    destino->addStretch();
    g->addWidget(new QLabel(QStringLiteral("Para crédito no:"), this), l, 0);
    g->addLayout(destino, l++, 1, 1, 2);
    raiz->addLayout(g);

    m_painelMeios = new QGroupBox(this);
    m_painelMeios->setObjectName(QStringLiteral("pnl_meios"));
    auto *gm = new QGridLayout(m_painelMeios);
    gm->addWidget(new QLabel(QStringLiteral("<b>TIPO</b>"), m_painelMeios), 0, 0);
    gm->addWidget(new QLabel(QStringLiteral("<b>VALOR-R$</b>"), m_painelMeios), 0, 1, Qt::AlignRight);
    for (int i = 0; i < 5; ++i) {
        m_meios[i] = campoValor(QStringLiteral("ed_meio%1").arg(i + 1));
        gm->addWidget(new QLabel(QString::fromUtf8(NomesMeios[i]), m_painelMeios), i + 1, 0);
        gm->addWidget(m_meios[i], i + 1, 1);
    }
    m_somatorio = campoValor(QStringLiteral("ed_somatorio"));
    m_somatorio->setReadOnly(true);
    m_somatorio->setFocusPolicy(Qt::NoFocus);
    m_restante = campoValor(QStringLiteral("ed_restante"));
    m_restante->setReadOnly(true);
    m_restante->setFocusPolicy(Qt::NoFocus);
    gm->addWidget(new QLabel(QStringLiteral("<b>SOMATÓRIO:</b>"), m_painelMeios), 6, 0);
    gm->addWidget(m_somatorio, 6, 1);
    gm->addWidget(new QLabel(QStringLiteral("<b>RESTANTE:</b>"), m_painelMeios), 7, 0);
    gm->addWidget(m_restante, 7, 1);
    raiz->addWidget(m_painelMeios);

    auto *botoes = new QHBoxLayout;
    m_alterar = criaBotao(QStringLiteral("F7 | Alterar"), QStringLiteral("bt_alterar"), this);
    m_gravar = criaBotao(QStringLiteral("Gravar"), QStringLiteral("bt_gravar"), this);
    m_cancelar = criaBotao(QStringLiteral("ESC | Cancelar"), QStringLiteral("bt_cancelar"), this);
    botoes->addWidget(m_alterar);
    botoes->addStretch();
    botoes->addWidget(m_gravar);
    botoes->addWidget(m_cancelar);
    raiz->addLayout(botoes);
    setMinimumWidth(560);

    // Enter on a focused button confirms it ("Boleto/Depósito:" and "Banco" hand Enter to "Gravar").
    for (QPushButton *b : {m_alterar, m_gravar, m_cancelar})
        enterClica(b);
    connect(m_alterar, &QPushButton::clicked, this, [this] { alterarClick(); });
    connect(m_gravar, &QPushButton::clicked, this, [this] { gravarClick(); });
    connect(m_cancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_caixa, &QRadioButton::toggled, this, [this] { destinoMudou(); });

    m_liquido->setValue(m_dados.selecao.somaLiquido);
    m_juros->setValue(m_dados.selecao.somaJuros);
    m_total->setValue(m_dados.selecao.total);
    meiosExit();
}

void Tfrmcontasreceber_pgto::showEvent(QShowEvent *ev)
{
    QDialog::showEvent(ev);
    m_jurosIniciais = m_juros->value();
    m_jurosAbatidos = 0;
    m_taxaJurosAdicional = 0;
    m_percentual->setFocus();
    m_percentual->selectAll();
}

void Tfrmcontasreceber_pgto::calculaTotal()
{
    m_total->setValue(c2(m_liquido->value() - m_desconto->value() + m_juros->value()));
    meiosExit();
}

namespace {

// Whether `campo` holds a text typed that is no amount (kept for "Gravar" to refuse).
bool naoEValor(const QDoubleSpinBox *campo)
{
    return !static_cast<const CampoValorRecebimento *>(campo)->recusa(false).isEmpty();
}

// `campo` shows `valor`, unless it holds a text typed that is no amount: what the cashier typed
// is never replaced by a figure worked out from another field.
void poeValor(QDoubleSpinBox *campo, double valor)
{
    if (!naoEValor(campo))
        campo->setValue(valor);
}

} // namespace

void Tfrmcontasreceber_pgto::percentualExit()
{
    if (m_percentual->value() != 0)
        poeValor(m_desconto, c2(m_liquido->value() * m_percentual->value() / 100.0));
    calculaTotal();
}

void Tfrmcontasreceber_pgto::descontoExit()
{
    if (m_liquido->value() != 0)
        poeValor(m_percentual, m_desconto->value() * 100.0 / m_liquido->value());
    calculaTotal();
}

void Tfrmcontasreceber_pgto::diasExit()
{
    const double somaJuros = m_dados.selecao.somaJuros;
    poeValor(m_juros, somaJuros);
    m_taxaJurosAdicional = 0;
    const int dias = m_dias->value();
    if (dias != 0 && m_dados.config.taxaJuros() != 0) {
        // Money mode: days × money per day; percent mode: liquid × days × rate / 100.
        const double adicional = jurosDias(m_liquido->value(), dias, m_dados.config);
        m_taxaJurosAdicional = m_liquido->value() != 0 ? adicional / m_liquido->value() : 0;
        poeValor(m_juros, c2(adicional + somaJuros));
    }
    calculaTotal();
}

void Tfrmcontasreceber_pgto::jurosExit()
{
    const double juros = c2(m_juros->value());
    if (juros != m_jurosAoEntrar) {
        if (juros != 0 && m_liquido->value() != 0)
            m_taxaJurosAdicional = (juros - m_dados.selecao.somaJuros) / m_liquido->value();
        m_jurosAbatidos = c2(m_jurosIniciais - juros);
    }
    calculaTotal();
}

void Tfrmcontasreceber_pgto::meiosExit()
{
    double soma = 0;
    for (QDoubleSpinBox *m : m_meios)
        soma += m->value();
    m_somatorio->setValue(c2(soma));
    m_restante->setValue(c2(m_total->value() - soma));
}

void Tfrmcontasreceber_pgto::destinoMudou()
{
    m_painelMeios->setVisible(m_caixa->isChecked());
    adjustSize();
}

void Tfrmcontasreceber_pgto::alterarClick()
{
    if (m_ambiente.aprovacao().aprova(QStringLiteral("Alterar juros do recebimento"))) {
        m_juros->setEnabled(true);
        m_juros->setFocus();
        m_juros->selectAll();
        return;
    }
    ui::dialogs().message({QStringLiteral("Atenção!"), QStringLiteral("Não autorizado!"), ui::MessageIcon::Error,
                           ui::MessageButtons::Ok});
    m_meios[0]->setFocus();
}

EntradaRecebimento Tfrmcontasreceber_pgto::entrada() const
{
    EntradaRecebimento e;
    e.liquido = m_liquido->value();
    e.descontoPct = m_percentual->value();
    e.desconto = m_desconto->value();
    e.juros = m_juros->value();
    e.total = m_total->value();
    e.meios = {m_meios[0]->value(), m_meios[1]->value(), m_meios[2]->value(), m_meios[3]->value(),
               m_meios[4]->value()};
    e.destino = m_banco->isChecked() ? Destino::Banco : Destino::Caixa;
    e.pagamento = m_pagamento->date();
    e.somaCredito = m_dados.selecao.somaCredito;
    e.taxaJurosAdicional = m_taxaJurosAdicional;
    e.jurosAbatidos = m_jurosAbatidos;
    return e;
}

bool Tfrmcontasreceber_pgto::valoresDigitados()
{
    // Every field the cashier types an amount in; the means take no negative amount.
    QList<std::pair<QDoubleSpinBox *, bool>> campos{{m_percentual, false}, {m_desconto, false}, {m_juros, false}};
    for (QDoubleSpinBox *m : m_meios)
        campos.append({m, true});
    for (const auto &[campo, positivo] : campos) {
        const QString recusa = static_cast<CampoValorRecebimento *>(campo)->recusa(positivo);
        if (recusa.isEmpty())
            continue;
        ui::dialogs().error(QStringLiteral("Erro"), recusa);
        ui::devolveTeclado(campo);
        return false;
    }
    return true;
}

void Tfrmcontasreceber_pgto::gravarClick()
{
    // Amounts typed are taken whole or not at all: nothing is written over a text that is none.
    if (!valoresDigitados())
        return;
    // A payment date left as the window showed it is the day the receipt is recorded: the window
    // opened before midnight and confirmed after it records the new day. A date the cashier typed
    // stays as typed.
    if (m_pagamento->date() == m_pagamentoMostrado && core::hoje() != m_pagamentoMostrado) {
        m_pagamentoMostrado = core::hoje();
        m_pagamento->setDate(m_pagamentoMostrado);
    }
    // A field left by a click on "Gravar" has its value taken as leaving it would.
    meiosExit();
    ServicosBaixa s;
    s.supervisor = [this] { return m_ambiente.aprovacao().aprova(QStringLiteral("Desconto no recebimento")); };
    s.banco = [this](const QDate &data, const QString &historico) -> std::optional<LancamentoBanco> {
        TfrmContasreceber_banco janela(this, m_servidor, data, historico);
        ui::dialogs().exec(janela);
        return janela.resultado();
    };
    BaixaRecebimento baixa(m_ambiente, m_servidor, m_local, s);
    switch (baixa.grava(entrada(), m_dados.lista, m_dados.cliente, m_dados.textoCliente)) {
    case BaixaRecebimento::Resultado::Gravado:
        m_gravado = true;
        accept();
        return;
    case BaixaRecebimento::Resultado::Falhou:
        reject();
        return;
    case BaixaRecebimento::Resultado::Parado:
        if (baixa.foco() == BaixaRecebimento::Foco::Percentual)
            m_percentual->setFocus();
        else if (baixa.foco() == BaixaRecebimento::Foco::Desconto)
            m_desconto->setFocus();
        return;
    }
}

void Tfrmcontasreceber_pgto::keyPressEvent(QKeyEvent *ev)
{
    if (ev->key() == Qt::Key_F7) {
        alterarClick();
        return;
    }
    if (ev->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(ev);
}

bool Tfrmcontasreceber_pgto::eventFilter(QObject *obj, QEvent *ev)
{
    if (ev->type() == QEvent::FocusIn) {
        if (obj == m_juros)
            m_jurosAoEntrar = c2(m_juros->value());
        if (auto *w = qobject_cast<QWidget *>(obj))
            w->setStyleSheet(QStringLiteral("background: #ffff99;"));
    } else if (ev->type() == QEvent::FocusOut) {
        if (auto *w = qobject_cast<QWidget *>(obj))
            w->setStyleSheet(QString());
        // A field left with a text that is no amount works nothing out from it.
        auto *campo = qobject_cast<QDoubleSpinBox *>(obj);
        if (campo && naoEValor(campo))
            return QDialog::eventFilter(obj, ev);
        if (obj == m_percentual)
            percentualExit();
        else if (obj == m_desconto)
            descontoExit();
        else if (obj == m_dias)
            diasExit();
        else if (obj == m_juros)
            jurosExit();
        else
            for (QDoubleSpinBox *m : m_meios)
                if (obj == m)
                    meiosExit();
    } else if (ev->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent *>(ev)->key();
        if (k == Qt::Key_F7) {
            alterarClick();
            return true;
        }
        if (k != Qt::Key_Return && k != Qt::Key_Enter)
            return QDialog::eventFilter(obj, ev);
        if (obj == m_percentual)
            m_desconto->setFocus();
        else if (obj == m_desconto)
            m_juros->isEnabled() ? m_juros->setFocus() : m_dias->setFocus();
        else if (obj == m_juros || obj == m_dias)
            m_caixa->setFocus();
        else if (obj == m_caixa)
            m_meios[0]->setFocus();
        else if (obj == m_banco || obj == m_meios[4])
            m_gravar->setFocus();
        else if (obj == m_pagamento)
            m_caixa->setFocus();
        else
            for (int i = 0; i < 4; ++i)
                if (obj == m_meios[i])
                    m_meios[i + 1]->setFocus();
        return true;
    }
    return QDialog::eventFilter(obj, ev);
}

} // namespace corvane::backoffice::receivables
