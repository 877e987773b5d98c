/*
 * A credit-sale dialog: the operator types a customer code, CPF or name and Enter looks it up;
 * exactly one match fills the customer's data and limits, while none or several open the customer
 * search so one can be picked. Enter then moves through the instalment count and, when
 * setModoPosto shows them, the vehicle's km, plate and salesperson fields, until it reaches
 * Confirmar. Confirmar refuses a blocked customer and, when the customer's situation or the sale
 * total against the available credit calls for it, asks the closing's supervisor approval. Only
 * then does it store a CrediarioConfirmado in m_resultado and accept the dialog. m_cliente holds
 * the single customer found; every failed lookup clears it, and Confirmar does nothing without it.
 */
#include "sale/ui/tfrmvenda_crediario.h"

#include "sale/closing/montagemfechamento.h"

#include "core/aprovacaosupervisor.h"

#include "platform/ui/kdialog.h"
#include "core/money.h"
#include "sale/ui/estilojanelas.h"
#include "sale/ui/janelasvenda.h"
#include "sale/ui/tfrmcliente_consulta.h"
#include "platform/ui/dialogservice.h"
#include "platform/ui/substituiaodigitar.h"

#include <QFormLayout>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace corvane::sale {

// The stores are taken by value and moved in; totalCrediario is the amount Confirmar compares with
// the customer's available credit.
TfrmVenda_Crediario::TfrmVenda_Crediario(ArmazemVenda armazem, double totalCrediario, QWidget *parent)
    : QDialog(parent), m_armazem(std::move(armazem)), m_total(totalCrediario)
{
    setObjectName(QStringLiteral("TfrmVenda_Crediario"));
    setWindowTitle(QStringLiteral("Crediário"));
    setStyleSheet(QString::fromLatin1(EstiloJanelaVenda));
    auto *layout = new QVBoxLayout(this);
    // The caption bar: the form opens over the closing panel, without a frame of its own.
    auto *titulo = new QLabel(QStringLiteral("Crediário"), this);
    titulo->setObjectName(QStringLiteral("pnl_titulo"));
    titulo->setAlignment(Qt::AlignCenter);
    titulo->setStyleSheet(QStringLiteral("background: #1F3A5F; color: white; font-weight: bold; padding: 8px;"));
    layout->addWidget(titulo);
    auto *entrada = new QFormLayout;
    ed_cred_cliente = new QLineEdit(this);
    ed_cred_cliente->setObjectName(QStringLiteral("ed_cred_cliente"));
    ed_cred_prestacao = new QSpinBox(this);
    ed_cred_prestacao->setObjectName(QStringLiteral("ed_cred_prestacao"));
    // From 1 to 100 instalments, starting at 1.
    ed_cred_prestacao->setRange(1, 100);
    ed_cred_prestacao->setValue(1);
    // The count typed replaces the one shown ("3" over "1" is 3, never 13 or 31).
    ui::substituiAoDigitar(ed_cred_prestacao);
    entrada->addRow(QStringLiteral("Cliente (código, CPF ou nome):"), ed_cred_cliente);
    layout->addLayout(entrada);

    // pn_tampa shows the customer found, and PreencherDadosCliente disables it while there is
    // none.
    pn_tampa = new QFrame(this);
    pn_tampa->setObjectName(QStringLiteral("pn_tampa"));
    pn_tampa->setFrameShape(QFrame::StyledPanel);
    auto *dados = new QFormLayout(pn_tampa);
    auto novo = [this](const char *nome) {
        auto *l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(nome));
        return l;
    };
    lb_cred_codigo = novo("lb_cred_codigo");
    lb_cred_nome = novo("lb_cred_nome");
    lb_cred_endereco = novo("lb_cred_endereco");
    lb_cred_cidade = novo("lb_cred_cidade");
    lb_cred_cpf = novo("lb_cred_cpf");
    lb_cred_situacao = novo("lb_cred_situacao");
    lb_cred_limite = novo("lb_cred_limite");
    lb_cred_utilizado = novo("lb_cred_utilizado");
    lb_cred_disponivel = novo("lb_cred_disponivel");
    dados->addRow(QStringLiteral("Código:"), lb_cred_codigo);
    dados->addRow(QStringLiteral("Nome:"), lb_cred_nome);
    dados->addRow(QStringLiteral("Endereço:"), lb_cred_endereco);
    dados->addRow(QStringLiteral("Cidade/UF:"), lb_cred_cidade);
    dados->addRow(QString(), lb_cred_cpf);
    dados->addRow(QStringLiteral("Situação:"), lb_cred_situacao);
    dados->addRow(QStringLiteral("Limite:"), lb_cred_limite);
    dados->addRow(QStringLiteral("Utilizado:"), lb_cred_utilizado);
    dados->addRow(QStringLiteral("Disponível:"), lb_cred_disponivel);
    layout->addWidget(pn_tampa);
    auto *parcelas = new QFormLayout;
    parcelas->addRow(QStringLiteral("Prestações:"), ed_cred_prestacao);
    layout->addLayout(parcelas);
    // The vehicle fields start hidden; setModoPosto shows them, and Confirmar reads them only
    // while they are visible.
    pn_veiculo = new QFrame(this);
    pn_veiculo->setObjectName(QStringLiteral("pn_veiculo"));
    pn_veiculo->setFrameShape(QFrame::StyledPanel);
    auto *veiculo = new QFormLayout(pn_veiculo);
    ed_consumid_km = new QLineEdit(this);
    ed_consumid_km->setObjectName(QStringLiteral("ed_consumid_km"));
    ed_consumid_km->setMaxLength(10);
    ed_consumid_placa = new QLineEdit(this);
    ed_consumid_placa->setObjectName(QStringLiteral("ed_consumid_placa"));
    ed_consumid_placa->setMaxLength(10);
    ed_consumid_vendedor = new QLineEdit(this);
    ed_consumid_vendedor->setObjectName(QStringLiteral("ed_consumid_vendedor"));
    ed_consumid_vendedor->setMaxLength(50);
    veiculo->addRow(QStringLiteral("KM:"), ed_consumid_km);
    veiculo->addRow(QStringLiteral("Placa:"), ed_consumid_placa);
    veiculo->addRow(QStringLiteral("Vendedor:"), ed_consumid_vendedor);
    layout->addWidget(pn_veiculo);
    pn_veiculo->hide();
    lb_aviso = new QLabel(this);
    layout->addWidget(lb_aviso);
    layout->addStretch(1);
    bt_gravar_crediario = new QPushButton(QStringLiteral("Confirmar"), this);
    bt_gravar_crediario->setObjectName(QStringLiteral("bt_gravar_crediario"));
    bt_cancelar_crediario = new QPushButton(QStringLiteral("ESC Cancelar"), this);
    bt_cancelar_crediario->setObjectName(QStringLiteral("bt_cancelar_crediario"));
    auto *botoes = new QHBoxLayout;
    botoes->addWidget(bt_gravar_crediario);
    botoes->addWidget(bt_cancelar_crediario);
    layout->addLayout(botoes);
    connect(bt_gravar_crediario, &QPushButton::clicked, this, &TfrmVenda_Crediario::bt_gravar_crediarioClick);
    connect(bt_cancelar_crediario, &QPushButton::clicked, this, &QDialog::reject);
    ed_cred_cliente->installEventFilter(this);
    ed_cred_prestacao->installEventFilter(this);
    bt_gravar_crediario->installEventFilter(this);
    bt_cancelar_crediario->installEventFilter(this);
    ed_consumid_km->installEventFilter(this);
    ed_consumid_placa->installEventFilter(this);
    ed_consumid_vendedor->installEventFilter(this);
    // The dialog opens with no customer: blank data labels and zero in the three money labels.
    PreencherDadosCliente(nullptr);
    resize(520, 420);
}

// A null customer blanks the text labels, shows zero in the money labels and clears their colours.
void TfrmVenda_Crediario::PreencherDadosCliente(const ClienteCrediario *c)
{
    const auto dinheiro = [](double v) { return QStringLiteral("R$ ") + core::formataValor(v, 2); };
    lb_cred_codigo->setText(c ? c->codigo : QString());
    lb_cred_nome->setText(c ? c->nome : QString());
    lb_cred_endereco->setText(c ? c->endereco + (c->bairro.isEmpty() ? QString() : QStringLiteral(" - ") + c->bairro)
                                : QString());
    lb_cred_cidade->setText(c ? c->cidade + QStringLiteral("/") + c->uf + QStringLiteral(" ") + c->cep : QString());
    lb_cred_cpf->setText(c ? QStringLiteral("CPF/CNPJ: ") + c->cpf : QString());
    lb_cred_situacao->setText(c ? c->situacao : QString());
    // Situation "1" is blue, "3" (which Confirmar refuses) is red, and any other value is black.
    lb_cred_situacao->setStyleSheet(!c ? QString()
                                    : c->situacao == QLatin1String("1") ? QStringLiteral("color: blue;")
                                    : c->situacao == QLatin1String("3") ? QStringLiteral("color: red;")
                                                                        : QStringLiteral("color: black;"));
    lb_cred_limite->setText(dinheiro(c ? c->limite : 0));
    lb_cred_utilizado->setText(dinheiro(c ? c->utilizado : 0));
    lb_cred_disponivel->setText(dinheiro(c ? c->disponivel : 0));
    // Available credit of zero or less is red and any positive amount green, so 0 is red and 0.01
    // is green.
    lb_cred_disponivel->setStyleSheet(!c ? QString()
                                      : c->disponivel <= 0 ? QStringLiteral("color: red;")
                                                           : QStringLiteral("color: green;"));
    pn_tampa->setEnabled(c != nullptr);
}

// Returns 1 for exactly one match, which is kept in m_cliente while the typed text is cleared; it
// returns 0 for no match and 2 for several, both of which clear the customer shown.
int TfrmVenda_Crediario::LocalizarCliente()
{
    const QList<ClienteCrediario> achados = m_armazem.clientesCrediario(ed_cred_cliente->text());
    if (achados.size() != 1) {
        m_cliente.reset();
        PreencherDadosCliente(nullptr);
        return achados.isEmpty() ? 0 : 2;
    }
    m_cliente = achados.first();
    PreencherDadosCliente(&*m_cliente);
    ed_cred_cliente->clear();
    return 1;
}

void TfrmVenda_Crediario::bt_gravar_crediarioClick()
{
    if (!m_cliente)
        return;
    const ClienteCrediario &c = *m_cliente;
    // A blocked customer (situation "3") stops here, and the dialog stays open.
    if (c.situacao == QLatin1String("3")) {
        ui::KDialog(QStringLiteral("Cliente com crédito bloqueado! Impossível prosseguir!"), QStringLiteral("Erro"), 1);
        return;
    }
    // Situation "2" always needs a supervisor, whatever the limit.
    bool supervisor = c.situacao == QLatin1String("2");
    // A limit of 0 skips this check. For example, with a limit of 500, 120 available and a total
    // of 150, the operator is asked; answering no leaves the dialog open, and answering yes
    // requires a supervisor.
    if (c.limite > 0 && c.disponivel < m_total) {
        if (!ui::KDialog(QStringLiteral("Este cliente necessita de autorização para efetuar compra no crediário!\r"
                                         "Verifique o limite/situação do cadastro!\rDeseja prosseguir?"),
                          QStringLiteral("Atenção"), 0))
            return;
        supervisor = true;
    }
    if (supervisor) {
        // The closing's approval: the supervisor password form in the running program.
        core::AprovacaoSupervisor *aprovacao = montagemFechamento().aprovacao();
        // With no approval object, or a refused password, nothing is stored and the dialog stays
        // open.
        if (!aprovacao || !aprovacao->aprova(QStringLiteral("Crediário"))) {
            ui::KDialog(QStringLiteral("Não autorizado!"), QStringLiteral("Erro"), 1);
            return;
        }
    }
    CrediarioConfirmado r;
    // The vehicle fields start empty and are filled only in service-station mode, each cut to the
    // same length its field allows.
    r.cliente = {c.codigo, c.nome, c.endereco, c.cidade, c.uf, c.cep, c.cpf, {}, {}, {}};
    if (!pn_veiculo->isHidden()) {
        r.cliente.placa = ed_consumid_placa->text().trimmed().left(10);
        r.cliente.km = ed_consumid_km->text().trimmed().left(10);
        r.cliente.vendedorVeiculo = ed_consumid_vendedor->text().trimmed().left(50);
    }
    r.parcelas = ed_cred_prestacao->value();
    m_resultado = r;
    accept();
}

bool TfrmVenda_Crediario::eventFilter(QObject *o, QEvent *e)
{
    // The focus hints go to the mensagem callback only when one is set; the event is not consumed
    // here, so key handling below still sees it.
    if (e->type() == QEvent::FocusIn && mensagem) {
        if (o == ed_cred_cliente)
            mensagem(QStringLiteral("Informe o CODIGO/CPF ou NOME do cliente"));
        else if (o == ed_cred_prestacao)
            mensagem(QStringLiteral("Informe a quantidade de prestações"));
        else if (o == bt_gravar_crediario)
            mensagem(QStringLiteral("ENTER confirmar o cliente!"));
        else if (o == bt_cancelar_crediario)
            mensagem(QStringLiteral("ENTER cancelar o crediário!"));
    }
    if (e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(o, e);
    const int key = static_cast<QKeyEvent *>(e)->key();
    // Esc cancels the whole dialog only from the customer field; on other controls it is left to
    // the dialog's default handling.
    if (o == ed_cred_cliente && key == Qt::Key_Escape) {
        reject();
        return true;
    }
    // Only Enter is redirected below; any other key keeps its normal behaviour.
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return QDialog::eventFilter(o, e);
    if (o == ed_cred_cliente) {
        const QString texto = ed_cred_cliente->text().trimmed();
        if (texto.isEmpty()) {
            // Nothing typed: the customer shown (if any) stays.
            (m_cliente ? static_cast<QWidget *>(ed_cred_prestacao) : ed_cred_cliente)->setFocus();
            return true;
        }
        int achou = LocalizarCliente();
        if (achou != 1) {
            // None or several: the customer search, in its pick-and-return mode.
            TfrmCliente_consulta consulta(this, m_armazem.clientes());
            consulta.setSelecionaClienteDireto(true);
            consulta.ed_cliente()->setText(texto.toUpper());
            std::optional<LinhaCliente> escolhido;
            if (ui::dialogs().exec(consulta) == QDialog::Accepted)
                escolhido = consulta.clienteEscolhido();
            achou = 0;
            if (escolhido) {
                ed_cred_cliente->setText(QString::number(escolhido->codigo));
                achou = LocalizarCliente();
            }
        }
        // Success moves to the instalment count; failure clears the customer, the field and the
        // data, and says that no customer was chosen.
        if (achou == 1) {
            lb_aviso->clear();
            ed_cred_prestacao->setFocus();
        } else {
            m_cliente.reset();
            PreencherDadosCliente(nullptr);
            ed_cred_cliente->clear();
            lb_aviso->setText(QStringLiteral("Nenhum cliente escolhido."));
            ed_cred_cliente->setFocus();
        }
        return true;
    }
    // Enter moves from the instalments to km, or straight to Confirmar when the vehicle panel is
    // hidden; from km it goes to the plate, then to the salesperson, then to Confirmar.
    if (o == ed_cred_prestacao) {
        (pn_veiculo->isHidden() ? static_cast<QWidget *>(bt_gravar_crediario) : ed_consumid_km)->setFocus();
        return true;
    }
    if (o == ed_consumid_km || o == ed_consumid_placa) {
        (o == ed_consumid_km ? ed_consumid_placa : ed_consumid_vendedor)->setFocus();
        return true;
    }
    if (o == ed_consumid_vendedor) {
        bt_gravar_crediario->setFocus();
        return true;
    }
    return QDialog::eventFilter(o, e);
}

// Showing the vehicle fields makes the dialog at least 520 pixels tall, while hiding them does not
// shrink it.
void TfrmVenda_Crediario::setModoPosto(bool posto)
{
    pn_veiculo->setVisible(posto);
    if (posto)
        resize(width(), qMax(height(), 520));
}

} // namespace corvane::sale
