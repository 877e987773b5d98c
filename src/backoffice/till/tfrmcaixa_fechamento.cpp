/*
 * Drives the till or operator closing screen on top of a FechamentoCaixa object, which computes
 * the summaries, prints and records the closing. The first show creates that object for the
 * current Ambiente and fills the three grid pages from it. Leitura X prints a non-final reading. A
 * supervisor may switch to another period, which hides the finalising button. Finalizar needs a
 * supervisor, prints, records the closing, marks the till closed, optionally mails the report and
 * may power the machine off. Errors that FechamentoCaixa raises are shown and logged through
 * avisa, and the window stays usable.
 */
#include "backoffice/till/tfrmcaixa_fechamento.h"
#include "core/relogio.h"

#include "platform/ui/janelas.h"
#include "platform/ui/kdialog.h"
#include "devices/fiscal/unecf.h"
#include "backoffice/till/operacoescaixa.h"
#include "core/money.h"
#include "platform/ui/dialogservice.h"
#include "report/reporterror.h"

#include <QDateEdit>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QScreen>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <tuple>

namespace corvane::backoffice::till {

namespace {

// Shared by all instances, like the opening window's exit hook; when it is empty, Finalizar calls
// systemctl poweroff.
std::function<void()> &desligaComputador()
{
    static std::function<void()> desliga;
    return desliga;
}

// A read-only grid that selects whole rows, has no row numbers and stretches its last column.
QTableWidget *criaGrade(const QStringList &colunas)
{
    auto *g = new QTableWidget(0, int(colunas.size()));
    g->setHorizontalHeaderLabels(colunas);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->verticalHeader()->hide();
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

// The given horizontal alignment is always combined with vertical centring.
QTableWidgetItem *celula(const QString &texto, bool negrito, Qt::Alignment alinhamento = Qt::AlignLeft)
{
    auto *item = new QTableWidgetItem(texto);
    QFont f = item->font();
    f.setBold(negrito);
    item->setFont(f);
    item->setTextAlignment(alinhamento | Qt::AlignVCenter);
    return item;
}

// Fills the grid's first three columns (id, description, value) in the order of the list. The
// value is formatted to 2 decimals and right-aligned.
void preencheLinhas(QTableWidget *grade, const QList<LinhaGrade> &linhas)
{
    grade->setRowCount(int(linhas.size()));
    for (int i = 0; i < linhas.size(); ++i) {
        grade->setItem(i, 0, celula(linhas[i].id, false));
        grade->setItem(i, 1, celula(linhas[i].descricao, false));
        grade->setItem(i, 2, celula(core::formataValor(linhas[i].valor, 2), false, Qt::AlignRight));
    }
}

} // namespace

TfrmCaixa_Fechamento::TfrmCaixa_Fechamento(Ambiente &ambiente, QWidget *parent, QSqlDatabase db)
    : QDialog(parent), m_ambiente(ambiente), m_db(bancoCaixa(ambiente, db))
{
    setObjectName(QStringLiteral("frmCaixa_Fechamento"));
    // By default, mail goes through the Ambiente. The lambda keeps a reference to it, so the
    // Ambiente must outlive this window.
    enviaEmail = [&ambiente](const QString &titulo, const QString &corpo, const QString &anexo) {
        return ambiente.enviaEmail(titulo, corpo, anexo);
    };
    setWindowTitle(QStringLiteral("Caixa - Fechamento"));
    // Frameless: showEvent sizes the window to the screen itself.
    setWindowFlag(Qt::FramelessWindowHint);

    m_titulo = new QLabel(QStringLiteral("Fechamento do CAIXA"));
    m_titulo->setAlignment(Qt::AlignCenter);
    QFont ft = m_titulo->font();
    ft.setPointSize(ft.pointSize() + 8);
    ft.setBold(true);
    m_titulo->setFont(ft);

    m_data = new QLineEdit;
    m_operador = new QLineEdit;
    m_caixa = new QLineEdit;
    for (QLineEdit *e : {m_data, m_operador, m_caixa}) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
    }
    m_lbOperador = new QLabel(QStringLiteral("Operador:"));
    auto *cabecalho = new QHBoxLayout;
    cabecalho->addWidget(new QLabel(QStringLiteral("Data do Movimento:")));
    cabecalho->addWidget(m_data);
    cabecalho->addWidget(m_lbOperador);
    cabecalho->addWidget(m_operador, 2);
    cabecalho->addWidget(new QLabel(QStringLiteral("Número do Caixa:")));
    cabecalho->addWidget(m_caixa);

    m_gridFechamento = criaGrade({QStringLiteral("Forma"), QStringLiteral("Valor")});
    m_gridOutros = criaGrade({QStringLiteral("ID"), QStringLiteral("Descrição"), QStringLiteral("Valor-R$")});
    m_gridFormas = criaGrade({QStringLiteral("ID"), QStringLiteral("Descrição"), QStringLiteral("Valor-R$")});
    m_gridFechamento->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_gridFechamento->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    for (QTableWidget *g : {m_gridOutros, m_gridFormas})
        g->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_paginas = new QStackedWidget;
    m_paginas->addWidget(m_gridFechamento);
    m_paginas->addWidget(m_gridOutros);
    m_paginas->addWidget(m_gridFormas);

    auto *esquerda = new QVBoxLayout;
    // Each entry is a page button: its label, its object name and the grid it brings to the front.
    const std::tuple<const char *, const char *, QTableWidget *> paginas[] = {
        {"Fechamento", "bt_fechamento", m_gridFechamento},
        {"Outros", "bt_outros", m_gridOutros},
        {"Formas Pagto.", "bt_formas", m_gridFormas}};
    for (const auto &[nome, objeto, grade] : paginas) {
        auto *b = new QPushButton(QString::fromUtf8(nome));
        b->setObjectName(QLatin1String(objeto));
        b->setMinimumHeight(40);
        // The init-capture copies the grid pointer, so the lambda does not refer to the loop's
        // structured binding.
        connect(b, &QPushButton::clicked, this, [this, g = grade] { m_paginas->setCurrentWidget(g); });
        esquerda->addWidget(b);
    }
    esquerda->addStretch();

    m_btLeitura = new QPushButton(QStringLiteral("Leitura X"));
    m_btFinalizar = new QPushButton(QStringLiteral("F2 Fechar Caixa"));
    m_btOutroPeriodo = new QPushButton(QStringLiteral("Selecionar outro período..."));
    m_btSair = new QPushButton(QStringLiteral("ESC | &Sair"));
    m_btLeitura->setObjectName(QStringLiteral("bt_leitura"));
    m_btFinalizar->setObjectName(QStringLiteral("bt_finalizar"));
    m_btOutroPeriodo->setObjectName(QStringLiteral("bt_outro_periodo"));
    m_btSair->setObjectName(QStringLiteral("bt_sair"));
    connect(m_btLeitura, &QPushButton::clicked, this, &TfrmCaixa_Fechamento::LeituraX);
    connect(m_btFinalizar, &QPushButton::clicked, this, &TfrmCaixa_Fechamento::Finalizar);
    connect(m_btOutroPeriodo, &QPushButton::clicked, this, &TfrmCaixa_Fechamento::SelecionarOutroPeriodo);
    connect(m_btSair, &QPushButton::clicked, this, &QDialog::reject);

    m_boxPeriodo = new QGroupBox(QStringLiteral("Período "));
    m_de = new QDateEdit(core::hoje());
    m_ate = new QDateEdit(core::hoje());
    for (QDateEdit *d : {m_de, m_ate}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    }
    auto *filtrar = new QPushButton(QStringLiteral("Filtrar"));
    connect(filtrar, &QPushButton::clicked, this, &TfrmCaixa_Fechamento::Filtrar);
    auto *periodo = new QHBoxLayout(m_boxPeriodo);
    periodo->addWidget(new QLabel(QStringLiteral("De")));
    periodo->addWidget(m_de);
    periodo->addWidget(new QLabel(QStringLiteral("Até")));
    periodo->addWidget(m_ate);
    periodo->addWidget(filtrar);
    // Hidden until SelecionarOutroPeriodo; Filtrar does nothing while the box is hidden.
    m_boxPeriodo->hide();

    auto *botoes = new QHBoxLayout;
    for (QPushButton *b : {m_btLeitura, m_btFinalizar, m_btOutroPeriodo}) {
        b->setMinimumHeight(40);
        botoes->addWidget(b);
    }
    botoes->addWidget(m_boxPeriodo);
    botoes->addStretch();
    m_btSair->setMinimumHeight(40);
    botoes->addWidget(m_btSair);

    auto *meio = new QHBoxLayout;
    meio->addLayout(esquerda);
    meio->addWidget(m_paginas, 1);

    // The window's menu: the finalising key, the fiscal printer's totals (asked of the fiscal
    // printer layer with model 0: this till keeps no fiscal printer, so they answer empty), the
    // fiscal menu and the way out.
    auto *menu = new QMenuBar;
    menu->setObjectName(QStringLiteral("menu_fechamento"));
    QAction *fechamento = menu->addAction(QStringLiteral("Fechamento\tF2"));
    fechamento->setObjectName(QStringLiteral("mn_fechamento"));
    // Same visibility check as F2, so after another period was chosen the menu item does nothing
    // either.
    connect(fechamento, &QAction::triggered, this, [this] {
        if (m_btFinalizar->isVisible())
            Finalizar();
    });
    QMenu *ecf = menu->addMenu(QStringLiteral("Informações do ECF"));
    ecf->setObjectName(QStringLiteral("mn_ecf"));
    QAction *vendaBruta = ecf->addAction(QStringLiteral("Venda Bruta "));
    vendaBruta->setObjectName(QStringLiteral("mn_venda_bruta"));
    connect(vendaBruta, &QAction::triggered, this, &TfrmCaixa_Fechamento::VendaBruta);
    QAction *totalizador = ecf->addAction(QStringLiteral("Totalizador Geral"));
    totalizador->setObjectName(QStringLiteral("mn_totalizador_geral"));
    connect(totalizador, &QAction::triggered, this, &TfrmCaixa_Fechamento::TotalizadorGeral);
    QAction *menuFiscal = menu->addAction(QStringLiteral("Menu Fiscal\tF8"));
    menuFiscal->setObjectName(QStringLiteral("mn_menu_fiscal"));
    connect(menuFiscal, &QAction::triggered, this, &TfrmCaixa_Fechamento::MenuFiscal);
    QAction *cancelar = menu->addAction(QStringLiteral("Cancelar\tEsc"));
    cancelar->setObjectName(QStringLiteral("mn_cancelar"));
    connect(cancelar, &QAction::triggered, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->setMenuBar(menu);
    layout->addWidget(m_titulo);
    layout->addLayout(cabecalho);
    layout->addLayout(meio, 1);
    layout->addLayout(botoes);
}

TfrmCaixa_Fechamento::~TfrmCaixa_Fechamento() = default;

void TfrmCaixa_Fechamento::setDesligaComputador(std::function<void()> desliga)
{
    desligaComputador() = std::move(desliga);
}

void TfrmCaixa_Fechamento::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Runs only on the first show. Later shows keep the current closing object and the period the
    // user chose instead of rebuilding them.
    if (!m_mostrado) {
        m_mostrado = true;
        // Maximised, without a border: the whole screen, with or without a window manager.
        if (screen())
            setGeometry(screen()->availableGeometry());
        setWindowState(windowState() | Qt::WindowMaximized);
        FormShow();
    }
}

void TfrmCaixa_Fechamento::FormShow()
{
    // bFecharCaixa is read here, on the first show, and decides between a till closing and an
    // operator closing, so it must be set before the window is shown.
    m_fechamento = std::make_unique<FechamentoCaixa>(m_db, ContextoFechamento::de(m_ambiente, bFecharCaixa));
    m_btFinalizar->setText(bFecharCaixa ? QStringLiteral("F2 Fechar Caixa") : QStringLiteral("F2 Fechar Operador"));
    m_lbOperador->setVisible(!bFecharCaixa);
    m_operador->setVisible(!bFecharCaixa);
    m_titulo->setText(bFecharCaixa ? QStringLiteral("Fechamento do CAIXA") : QStringLiteral("Fechamento do OPERADOR"));
    try {
        // A failure to open is only reported; the fields and grids are still filled from whatever
        // the object holds.
        m_fechamento->abre(core::agora());
    } catch (const std::exception &e) {
        avisa(QString::fromStdString(e.what()));
    }
    m_data->setText(m_fechamento->periodo().inicio.toString(QStringLiteral("dd/MM/yyyy")));
    preencheGrades();
}

void TfrmCaixa_Fechamento::preencheGrades()
{
    const ContextoFechamento &c = m_fechamento->contexto();
    m_operador->setText(c.nomeUsuario);
    m_caixa->setText(QString::number(c.codCaixa));
    const QList<LinhaResumo> &resumo = m_fechamento->resumo();
    // The rows are sized first, then filled. Each grid takes ownership of the items it is given.
    m_gridFechamento->setRowCount(int(resumo.size()));
    for (int i = 0; i < resumo.size(); ++i) {
        m_gridFechamento->setItem(i, 0, celula(resumo[i].rotulo, resumo[i].negritoRotulo));
        m_gridFechamento->setItem(i, 1, celula(resumo[i].valor, resumo[i].negritoValor, Qt::AlignRight));
    }
    preencheLinhas(m_gridOutros, m_fechamento->outros());
    preencheLinhas(m_gridFormas, m_fechamento->formas());
    // Every refill returns to the "Fechamento" page.
    m_paginas->setCurrentWidget(m_gridFechamento);
}

void TfrmCaixa_Fechamento::enviaRelatorioPorEmail()
{
    // The closing is already recorded: a mail server that refuses or does not answer is told and
    // logged, and the operator may try again (a few times, each send bounded by its time-outs).
    for (int tentativa = 1;; ++tentativa) {
        const QString erro = m_fechamento->enviaPorEmail(enviaEmail);
        if (erro.isEmpty()) {
            registraLog(QStringLiteral("Fechamento: relatório enviado por e-mail."));
            return;
        }
        registraLog(QStringLiteral("Fechamento gravado sem o envio do e-mail: ") + erro);
        // Stops once TentativasEmail sends have failed, without asking again, or when the operator
        // declines another try.
        if (tentativa >= TentativasEmail
            || !ui::KDialog(QStringLiteral("O caixa foi fechado, mas o relatório não foi enviado por e-mail:\r")
                                 + erro + QStringLiteral("\r\rO arquivo Attach.pdf ficou na pasta do programa.\r"
                                                         "Deseja tentar enviar novamente?"),
                             QStringLiteral("Fechamento"), 0))
            return;
    }
}

void TfrmCaixa_Fechamento::avisa(const QString &texto)
{
    registraLog(QStringLiteral("Fechamento: ") + texto);
    ui::dialogs().message({QStringLiteral("Fechamento"), texto, ui::MessageIcon::Warning, ui::MessageButtons::Ok});
}

void TfrmCaixa_Fechamento::keyPressEvent(QKeyEvent *event)
{
    // F2 acts only without modifiers and only while the finalising button is visible. Any other
    // key, Esc included, goes to QDialog, which rejects on Esc.
    if (event->key() == Qt::Key_F2 && event->modifiers() == Qt::NoModifier) {
        if (m_btFinalizar->isVisible())
            Finalizar();
        return;
    }
    if (event->key() == Qt::Key_F8 && event->modifiers() == Qt::NoModifier) {
        MenuFiscal();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmCaixa_Fechamento::VendaBruta()
{
    ui::dialogs().message({windowTitle(), fiscal::VendaBrutaECF(0), ui::MessageIcon::None, ui::MessageButtons::Ok});
}

void TfrmCaixa_Fechamento::TotalizadorGeral()
{
    ui::dialogs().message(
        {windowTitle(), fiscal::DadosUltimaReducaoECF(0), ui::MessageIcon::None, ui::MessageButtons::Ok});
}

void TfrmCaixa_Fechamento::MenuFiscal()
{
    ui::Janelas::abrirModal(QStringLiteral("TfrmMenu_Fiscal"), this);
}

void TfrmCaixa_Fechamento::LeituraX()
{
    // Nothing to print before the first show has created the closing.
    if (!m_fechamento)
        return;
    try {
        m_fechamento->imprime(false);
    } catch (const std::exception &e) {
        avisa(QStringLiteral("A leitura não foi impressa: ") + QString::fromStdString(e.what()));
    }
}

void TfrmCaixa_Fechamento::SelecionarOutroPeriodo()
{
    // With no supervisor check installed, the request is refused.
    if (!autorizaSupervisor || !autorizaSupervisor())
        return;
    // Hiding the button also turns off F2 and the menu's "Fechamento", since both check its
    // visibility.
    m_btFinalizar->hide();
    m_de->setDate(core::hoje());
    m_ate->setDate(core::hoje());
    m_boxPeriodo->show();
}

void TfrmCaixa_Fechamento::Filtrar()
{
    if (!m_fechamento || !m_boxPeriodo->isVisible())
        return;
    // The summary grid is cleared first; preencheGrades refills all three grids after the filter,
    // even when the filter failed.
    m_gridFechamento->setRowCount(0);
    try {
        m_fechamento->filtra(m_de->date(), m_ate->date());
    } catch (const std::exception &e) {
        avisa(QString::fromStdString(e.what()));
    }
    // Shows the date held in the context after filtering, and not the period's start that FormShow
    // uses.
    m_data->setText(m_fechamento->contexto().dataUsuario.toString(QStringLiteral("dd/MM/yyyy")));
    preencheGrades();
}

void TfrmCaixa_Fechamento::Finalizar()
{
    // Refused before the first show, for another period, or once the button is hidden.
    if (!m_fechamento || m_fechamento->outroPeriodo() || !m_btFinalizar->isVisible())
        return;
    if (!autorizaSupervisor || !autorizaSupervisor())
        return;
    // Printed first: a closing that could not print leaves the till open.
    try {
        m_fechamento->imprime(true);
    } catch (const std::exception &e) {
        avisa(QStringLiteral("O caixa continua aberto: ") + QString::fromStdString(e.what()));
        return;
    }
    try {
        // A non-empty message is shown, but the closing goes on as recorded. Only an exception
        // leaves the till open.
        const QString erro = m_fechamento->finaliza(core::agora());
        if (!erro.isEmpty())
            ui::KDialog(QStringLiteral("Erro ao gravar fechamento: ") + erro, QString(), 2);
    } catch (const std::exception &e) {
        avisa(QString::fromStdString(e.what()));
        return;
    }
    m_finalizado = true;
    // Tells the rest of the program that the till is closed; the opening window is what sets this
    // flag to true again.
    m_ambiente.caixa().CaixaAberto = false;
    // The mail is sent only when the closing's context asks for it, and only after the closing was
    // recorded.
    if (m_fechamento->contexto().enviaEmail)
        enviaRelatorioPorEmail();
    ui::KDialog(QStringLiteral("Procedimento concluído com sucesso!"), QStringLiteral("Corvane"), 2);
    // The window closes before the power-off question, so that question comes with no closing
    // screen behind it.
    accept();
    // The power-off question is asked only for a till closing, never for an operator closing.
    if (bFecharCaixa && ui::KDialogPadraoNao(QStringLiteral("Deseja desligar o computador?"), QStringLiteral("Corvanetek"))) {
        if (desligaComputador())
            desligaComputador()();
        else
            QProcess::startDetached(QStringLiteral("systemctl"), {QStringLiteral("poweroff")});
    }
}

} // namespace corvane::backoffice::till
