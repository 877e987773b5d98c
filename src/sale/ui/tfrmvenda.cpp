#include "sale/ui/tfrmvenda.h"

#include "app/funcoes.h"
#include "app/globais.h"
#include "app/janelas.h"
#include "app/kdialog.h"
#include "app/log.h"
#include "app/parametros.h"
#include "app/tfrmmodulo.h"
#include "app/displaycliente.h"
#include "app/tfrmmsg_operador.h"
#include "app/tfrmprincipal.h"
#include "app/tfrmsenha.h"
#include "nfce/emission/component/iwebservicesnfe.h"
#include "sale/core/balancavenda.h"
#include "devices/camadaimpressao.h"
#include "devices/tef/servicotef.h"
#include "platform/ui/dialogservice.h"
#include "platform/ui/focus.h"
#include "core/money.h"
#include "sale/core/formatos.h"
#include "sale/nfce/nfceprograma.h"
#include "sale/ui/janelasvenda.h"
#include "sale/ui/modelosvenda.h"
#include "platform/database/erro.h"
#include "sale/store/telavendastore.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace corvane::sale {

namespace {

// The screen's design size: fonts and fixed heights grow with the real screen from there.
constexpr int LarguraProjeto = 1024;
constexpr int AlturaProjeto = 768;
constexpr int LarguraMensagem = 668;
constexpr double FonteGrade = 10;
constexpr double FonteTotal = 28;
constexpr double FonteMensagem = 23;

QPixmap iconeImpressora(const QColor &cor)
{
    QPixmap p(32, 32);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setBrush(cor);
    g.setPen(Qt::black);
    g.drawRoundedRect(3, 10, 26, 14, 3, 3);
    g.setBrush(Qt::white);
    g.drawRect(8, 3, 16, 8);
    g.drawRect(8, 22, 16, 7);
    return p;
}

QLabel *rotulo(QWidget *pai, const char *nome, const QString &texto = QString())
{
    auto *l = new QLabel(texto, pai);
    l->setObjectName(QLatin1String(nome));
    return l;
}

QLineEdit *edicao(QWidget *pai, const char *nome, bool somenteLeitura)
{
    auto *e = new QLineEdit(pai);
    e->setObjectName(QLatin1String(nome));
    e->setReadOnly(somenteLeitura);
    e->setAlignment(Qt::AlignRight);
    return e;
}

// A key the code field accepts: digits, letters, "*", ",", the blank; control keys pass.
bool teclaAceitaNoCodigo(const QKeyEvent *e)
{
    const QString t = e->text();
    if (t.isEmpty())
        return true;
    const QChar c = t.at(0);
    if (c == QLatin1Char('\b') || c == QChar(7) || c == QLatin1Char(' ') || c == QLatin1Char('\r'))
        return true;
    return c.isLetterOrNumber() || c == QLatin1Char('*') || c == QLatin1Char(',');
}

// What an item edit holds; not a number for a text that is none (the session refuses it).
double valorEdicao(const QLineEdit *e)
{
    return valorDigitado(e->text()).value_or(std::numeric_limits<double>::quiet_NaN());
}

} // namespace

TfrmVenda::TfrmVenda(QWidget *parent, QSqlDatabase db) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmVenda"));
    setWindowTitle(QStringLiteral("Venda Balcão"));
    setWindowFlag(Qt::FramelessWindowHint, true);
    if (!db.isValid() && app::frmmodulo)
        db = app::frmmodulo->conexao();
    m_sessao = std::make_unique<SessaoVenda>(db, this);
    m_sessao->setDono(this);
    // Keys held back during a step are handled once it ended, after the screen's own follow-up
    // (the code field emptied, the focus back).
    connect(m_sessao.get(), &SessaoVenda::passoTerminou, this, &TfrmVenda::entregaTeclasRetidas,
            Qt::QueuedConnection);
    criaControles();
    FormCreate();
}

TfrmVenda::~TfrmVenda()
{
    qApp->removeEventFilter(this);
    if (m_telaTEF)
        tef::principalTEF().setTela(nullptr);
    devices::setFonteDadosVenda({});
    if (app::globais().frmVenda == this)
        app::globais().frmVenda = nullptr;
}

void TfrmVenda::criaControles()
{
    resize(LarguraProjeto, AlturaProjeto);
    m_fonteBase = font().pointSizeF() > 0 ? font().pointSizeF() : 10;
    auto *principal = new QVBoxLayout(this);

    auto *cabecalho = new QHBoxLayout;
    m_imgLogo = rotulo(this, "img_logo");
    m_lbModo = rotulo(this, "lbModo");
    m_lbCarga = rotulo(this, "lb_carga");
    m_lblHora = rotulo(this, "lblHoraAtual");
    m_imgImpressora = rotulo(this, "imgImpressora");
    cabecalho->addWidget(m_imgLogo);
    cabecalho->addWidget(m_lbModo);
    cabecalho->addStretch();
    cabecalho->addWidget(m_lbCarga);
    cabecalho->addWidget(m_lblHora);
    cabecalho->addWidget(m_imgImpressora);
    principal->addLayout(cabecalho);

    m_lbProduto = rotulo(this, "lb_produto", TextoCaixaLivre);
    m_lbProduto->setMinimumHeight(48);
    m_lbProduto->setStyleSheet(QStringLiteral("background: #0b1f33;"));
    principal->addWidget(m_lbProduto);

    auto *meio = new QHBoxLayout;
    auto *cupom = new QVBoxLayout;
    QFont fixa(QStringLiteral("Courier New"));
    fixa.setStyleHint(QFont::TypeWriter);
    fixa.setPointSize(10);
    m_gridTopo = new QListView(this);
    m_gridTopo->setObjectName(QStringLiteral("grid_topo"));
    m_modeloTopo = new ModeloTopoVenda(*m_sessao, this);
    m_gridTopo->setModel(m_modeloTopo);
    m_gridTopo->setItemDelegate(new DelegadoHtml(m_gridTopo));
    m_gridTopo->setFont(fixa);
    m_gridTopo->setFocusPolicy(Qt::NoFocus);
    m_gridTopo->setMaximumHeight(110);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("grid"));
    m_modeloGrid = new ModeloGridVenda(*m_sessao, this);
    m_grid->setModel(m_modeloGrid);
    m_grid->setItemDelegateForColumn(ModeloGridVenda::Texto, new DelegadoHtml(m_grid));
    m_grid->setFont(fixa);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->horizontalHeader()->hide();
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    for (int c = 1; c < ModeloGridVenda::NumeroColunas; ++c)
        m_grid->setColumnHidden(c, true);
    cupom->addWidget(m_gridTopo);
    cupom->addWidget(m_grid, 1);
    meio->addLayout(cupom, 3);

    auto *lado = new QGridLayout;
    m_imgFoto = rotulo(this, "img_foto_produto");
    m_imgFoto->hide();
    m_edBarra = new QLineEdit(this);
    m_edBarra->setObjectName(QStringLiteral("ed_barra"));
    m_edBarra->setAlignment(Qt::AlignCenter);
    m_edQtde = edicao(this, "ed_qtde", true);
    m_edUnitario = edicao(this, "ed_unitario", true);
    m_edTotal = edicao(this, "ed_total_item", true);
    m_lbTotal = rotulo(this, "lb_total", QStringLiteral("R$ 0,00"));
    QFont grande = m_lbTotal->font();
    grande.setPointSize(28);
    grande.setBold(true);
    m_lbTotal->setFont(grande);
    m_lbItem = rotulo(this, "lb_item", QStringLiteral("0"));
    int linha = 0;
    lado->addWidget(m_imgFoto, linha++, 0, 1, 2);
    lado->addWidget(new QLabel(QStringLiteral("Código"), this), linha, 0);
    lado->addWidget(m_edBarra, linha++, 1);
    lado->addWidget(new QLabel(QStringLiteral("Quantidade"), this), linha, 0);
    lado->addWidget(m_edQtde, linha++, 1);
    lado->addWidget(new QLabel(QStringLiteral("Preço unitário"), this), linha, 0);
    lado->addWidget(m_edUnitario, linha++, 1);
    lado->addWidget(new QLabel(QStringLiteral("Total do item"), this), linha, 0);
    lado->addWidget(m_edTotal, linha++, 1);
    lado->addWidget(new QLabel(QStringLiteral("Itens"), this), linha, 0);
    lado->addWidget(m_lbItem, linha++, 1);
    lado->addWidget(new QLabel(QStringLiteral("Total"), this), linha, 0);
    lado->addWidget(m_lbTotal, linha++, 1);
    lado->setRowStretch(linha, 1);
    meio->addLayout(lado, 2);
    principal->addLayout(meio, 1);

    auto *rodape = new QHBoxLayout;
    m_lbOperador = rotulo(this, "lb_operador");
    m_lbSerie = rotulo(this, "lb_numero_serie");
    m_lbEcf = rotulo(this, "lb_ecf_caixa", QStringLiteral("01"));
    m_lbVendedor = rotulo(this, "lbvendedor");
    m_lbConsumidor = rotulo(this, "lblconsumidor");
    for (QLabel *l : {m_lbOperador, m_lbSerie, m_lbEcf})
        rodape->addWidget(l);
    rodape->addStretch();
    // Salesperson and consumer on a line of their own: a long name never widens the screen.
    auto *pessoas = new QHBoxLayout;
    for (QLabel *l : {m_lbVendedor, m_lbConsumidor}) {
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        pessoas->addWidget(l, 1);
    }
    principal->addLayout(pessoas);
    // Touch labels repeating the main keys.
    const struct
    {
        const char *texto;
        Comando comando;
    } toques[] = {{"F1\r\nAjuda", Comando::Opcoes},          {"F2\r\nProdutos", Comando::PesquisaProdutos},
                  {"F3\r\nFecha Cupom", Comando::FecharCupom}, {"F4\r\nCancela Cupom", Comando::CancelarCupom},
                  {"F6\r\nPreço", Comando::ConsultaPrecos},    {"F11\r\nSair", Comando::Sair}};
    for (const auto &t : toques) {
        auto *b = new QPushButton(QString::fromUtf8(t.texto), this);
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        const Comando c = t.comando;
        connect(b, &QPushButton::clicked, this, [this, c] { executaComando(c); });
        rodape->addWidget(b);
    }
    principal->addLayout(rodape);

    criaPainelCancelarItem();
    criaPainelDescAcresItem();
    criaPainelNumeroCupom();
    criaPainelSenhaCancelar();

    // White text on the screen's dark blue, for the screen's own labels only: the windows the
    // screen owns (till, searches, supervisor) are drawn in their own colours.
    // Palettes, not a style sheet: a window does not inherit them, and the fonts still scale.
    QPalette fundo = palette();
    fundo.setColor(QPalette::Window, QColor(0x1f, 0x3a, 0x5f));
    setPalette(fundo);
    setAutoFillBackground(true);
    for (QLabel *l : findChildren<QLabel *>()) {
        QPalette branco = l->palette();
        branco.setColor(QPalette::WindowText, Qt::white);
        l->setPalette(branco);
    }

    m_popPrincipal = criaMenu(sale::pop_principal(), QStringLiteral("pop_principal"));
    m_popFechamento = criaMenu(sale::pop_fechamento(), QStringLiteral("pop_fechamento"));

    // The session drives the controls.
    connect(m_sessao.get(), &SessaoVenda::mensagemMudou, this, &TfrmVenda::mostraMensagem);
    connect(m_sessao.get(), &SessaoVenda::totaisMudaram, this, &TfrmVenda::atualizaTotais);
    connect(m_sessao.get(), &SessaoVenda::controlesLimpos, this, [this] {
        m_edBarra->clear();
        m_lbTotal->setText(QStringLiteral("R$ 0,00"));
        m_lbItem->setText(QStringLiteral("0"));
        ui::focusControl(m_edBarra);
    });
    connect(m_sessao.get(), &SessaoVenda::impressoraMudou, this, &TfrmVenda::atualizaImpressora);
    connect(m_sessao.get(), &SessaoVenda::vendedorMudou, m_lbVendedor, &QLabel::setText);
    connect(m_sessao.get(), &SessaoVenda::consumidorMudou, m_lbConsumidor, &QLabel::setText);
    connect(m_sessao.get(), &SessaoVenda::mostraLogo, this, &TfrmVenda::Mostra_Logo);
    connect(m_sessao.get(), &SessaoVenda::aberturaIniciada, &m_timerTroco, &QTimer::stop);
    connect(m_sessao.get(), &SessaoVenda::valoresItem, this, &TfrmVenda::mostraValores);
    connect(m_sessao.get(), &SessaoVenda::linhasInseridas, this, [this](int, int ultima) {
        m_grid->selectRow(ultima);
        m_grid->scrollToBottom();
    });
    connect(m_sessao.get(), &SessaoVenda::fotoMudou, this, [this] {
        QPixmap foto;
        if (!m_sessao->FotoProduto.isEmpty() && foto.loadFromData(m_sessao->FotoProduto)) {
            m_imgFoto->setPixmap(foto.scaled(160, 160, Qt::KeepAspectRatio));
            m_imgFoto->show();
        } else {
            m_imgFoto->hide();
        }
    });
    connect(m_sessao.get(), &SessaoVenda::itemEmEdicao, this,
            [this](double, double, double, bool qtde, bool unitario, bool total) {
                m_edQtde->setReadOnly(!qtde);
                m_edUnitario->setReadOnly(!unitario);
                m_edTotal->setReadOnly(!total);
                ui::focusControl(m_edQtde);
            });

    connect(m_edBarra, &QLineEdit::returnPressed, this, &TfrmVenda::ed_barraEnter);
    connect(m_edQtde, &QLineEdit::returnPressed, this, [this] { ui::focusControl(m_edUnitario); });
    connect(m_edUnitario, &QLineEdit::returnPressed, this, [this] { ui::focusControl(m_edTotal); });
    connect(m_edTotal, &QLineEdit::returnPressed, this, &TfrmVenda::ed_total_itemEnter);
    for (QLineEdit *e : {m_edQtde, m_edUnitario}) {
        connect(e, &QLineEdit::editingFinished, this, [this] {
            const double total = valorEdicao(m_edUnitario) * valorEdicao(m_edQtde);
            if (std::isfinite(total))
                m_edTotal->setText(QStringLiteral("R$ ") + core::formataValor(total, m_sessao->casasFormato()));
        });
    }
    // One application-wide filter is the screen's key preview: it sees every key of the
    // screen's controls before they do (and the focus entering the code field).
    qApp->installEventFilter(this);

    m_tmrHoraAtual.setInterval(1000);
    m_timerCarga.setInterval(60000);
    m_timerTroco.setInterval(20000);
    m_timerTroco.setSingleShot(true);
    m_timerResposta.setInterval(1000);
    m_tmrModulo.setInterval(500);
    m_timerBico.setInterval(2000);
    m_timerAbastecimento.setInterval(3000);
    connect(&m_tmrHoraAtual, &QTimer::timeout, this, &TfrmVenda::atualizaHora);
    connect(&m_timerCarga, &QTimer::timeout, this, &TfrmVenda::atualizaCarga);
    connect(&m_tmrModulo, &QTimer::timeout, this, &TfrmVenda::tmrModuloTimer);
    connect(&m_timerTroco, &QTimer::timeout, this,
            [this] { m_sessao->Imprime_display(TextoCaixaLivre, CorMensagem::Branco); });
    m_tmrHoraAtual.start();
    m_timerCarga.start();
}

QMenu *TfrmVenda::criaMenu(const QList<ItemMenu> &itens, const QString &nome)
{
    auto *menu = new QMenu(this);
    menu->setObjectName(nome);
    QHash<QString, QMenu *> submenus;
    for (const ItemMenu &i : itens) {
        QMenu *destino = menu;
        if (!i.submenu.isEmpty()) {
            destino = submenus.value(i.submenu);
            if (!destino) {
                destino = menu->addMenu(i.submenu);
                submenus.insert(i.submenu, destino);
            }
        }
        QAction *a = destino->addAction(i.legenda);
        a->setObjectName(i.nome);
        // The key is shown in the menu; the window's key preview fires it.
        a->setShortcut(i.tecla);
        a->setShortcutContext(Qt::WidgetShortcut);
        a->setShortcutVisibleInContextMenu(true);
        const Comando c = i.comando;
        connect(a, &QAction::triggered, this, [this, c] { executaComando(c); });
    }
    return menu;
}

void TfrmVenda::setItemOculto(const QString &nome, bool oculto)
{
    if (oculto)
        m_ocultos.insert(nome);
    else
        m_ocultos.remove(nome);
    for (QMenu *m : {m_popPrincipal, m_popFechamento}) {
        if (auto *a = m->findChild<QAction *>(nome))
            a->setVisible(!oculto);
    }
}

void TfrmVenda::FormCreate()
{
    app::Globais &g = app::globais();
    g.frmVenda = this;
    for (const QString &aviso : m_sessao->Inicializa())
        app::KDialog(aviso, QStringLiteral("Corvane"), 1);
    atualizaCarga();
    atualizaHora();
    // "Pré-vendas" is offered unless ATIVA_PRE_VENDA is 1; the service orders are not offered.
    try {
        const int preVenda = TelaVendaStore(m_sessao->banco()).ativaPreVenda(g.CodCaixa);
        setItemOculto(QStringLiteral("menu_Prevenda"), preVenda == 1);
    } catch (const db::DatabaseError &) {
        // Unreadable: the item stays.
    }
    setItemOculto(QStringLiteral("Menu_os"), true);
    Mostra_Logo(g.HabLogo);
    if (g.EstadoDisplay == 1) {
        if (app::DisplayPoste *d = app::displayPoste())
            d->OpenTec44();
        app::DisplayCliente(QStringLiteral("CORVANETEK"), QStringLiteral("Terminal iniciado com sucesso!"));
    }
    m_lbSerie->setText(g.SerieCaixa);
    m_lbOperador->setText(g.NomeUsuario.left(10));
    instalaBalanca();
    devices::setFonteDadosVenda([this] {
        devices::DadosVendaImpressao d;
        d.SubtotalVenda = m_sessao->SubtotalVenda();
        return d;
    });
    atualizaTotais();
    mostraMensagem(m_sessao->mensagem(), m_sessao->corMensagem());
}

void TfrmVenda::EstadoConexao()
{
    const app::Globais &g = app::globais();
    int ativaNFiscal = 0;
    try {
        ativaNFiscal = TelaVendaStore(m_sessao->banco()).ativaNFiscal(g.CodCaixa);
    } catch (const db::DatabaseError &e) {
        app::LogSemFalha(QStringLiteral("Venda: ATIVA_N_FISCAL ilegível: ") + e.message());
    }
    app::Tfrmmodulo *modulo = app::frmmodulo;
    try {
        if (modulo)
            modulo->ConfigurarNFCe();
    } catch (...) {
        app::LogSemFalha(QStringLiteral("Venda: ConfigurarNFCe: ") + modulo->RecusaConfiguracaoNFCe());
    }
    if (ativaNFiscal != g.ModoNFCe) {
        // A receipt terminal does not talk to the tax authority.
        m_lbModo->clear();
        return;
    }
    if (modulo && !modulo->NFCeConfigurada()) {
        // The component still holds its start-up state and environment: the operator learns
        // which value is wrong, and no note is issued until it is fixed.
        ui::dialogs().error(QStringLiteral("Atenção"),
                            QStringLiteral("A configuração da NFC-e deste caixa foi recusada:\n")
                                + modulo->RecusaConfiguracaoNFCe()
                                + QStringLiteral("\nNenhuma NFC-e será emitida até que o parâmetro seja corrigido."));
        m_lbModo->setText(QStringLiteral("NFC-e NÃO CONFIGURADA"));
        m_lbModo->setStyleSheet(QStringLiteral("color: red;"));
        return;
    }
    bool online = false;
    try {
        ::corvane::nfce::IWebServicesNFe *ws = modulo ? modulo->FiscalNFCe().WebServices() : nullptr;
        if (ws) {
            ws->StatusServicoExecutar();
            const int cStat = ws->StatusServicoCStat();
            online = cStat == 107;
            if (!online)
                app::LogSemFalha(QStringLiteral("Venda: status do serviço da SEFAZ: %1").arg(cStat));
        } else {
            app::LogSemFalha(QStringLiteral("Venda: status da SEFAZ não consultado: componente NFC-e ausente."));
        }
    } catch (const std::exception &e) {
        // No answer: offline on the screen, the reason in the log.
        app::LogSemFalha(QStringLiteral("Venda: status da SEFAZ sem resposta: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        app::LogSemFalha(QStringLiteral("Venda: status da SEFAZ sem resposta (erro desconhecido)."));
    }
    m_lbModo->setText(online ? QStringLiteral("SEFAZ ONLINE") : QStringLiteral("SEFAZ OFFLINE"));
    m_lbModo->setStyleSheet(online ? QStringLiteral("color: lime;") : QStringLiteral("color: red;"));
    m_lbModo->repaint();
    enviaContingencias(online);
}

void TfrmVenda::enviaContingencias(bool online)
{
    // Contingency notes left unsent go to the authority as soon as it answers; while it does
    // not, the program's sender knows they wait and sends them after the next note authorised.
    nfce::NFCePrograma *programa = nfce::NFCePrograma::doPrograma();
    if (!programa)
        return;
    try {
        if (programa->contaContingencias() == 0)
            return;
    } catch (const std::exception &e) {
        app::LogSemFalha(QStringLiteral("Venda: contagem das NFC-e em contingência: ") + QString::fromUtf8(e.what()));
        return;
    }
    programa->envio().ContingenciasAEnviar = true;
    if (!online)
        return;
    const QString anterior = m_sessao->mensagem();
    const CorMensagem cor = m_sessao->corMensagem();
    m_sessao->Imprime_display(QStringLiteral("          AGUARDE...  ENVIANDO NFC-E EM CONTINGÊNCIA"), CorMensagem::Branco);
    repaint();
    programa->TransmiteContingencias();
    m_sessao->Imprime_display(anterior, cor);
}

void TfrmVenda::showEvent(QShowEvent *event)
{
    // The whole screen the till runs on, whatever its resolution.
    QWidget *dono = parentWidget();
    if (QScreen *tela = dono ? dono->screen() : screen())
        setGeometry(tela->geometry());
    QDialog::showEvent(event);
    if (m_mostrada)
        return;
    m_mostrada = true;
    QTimer::singleShot(0, this, &TfrmVenda::FormShow);
    // The tax authority's status is asked once the screen is up, never while it is being built.
    QTimer::singleShot(0, this, &TfrmVenda::EstadoConexao);
}

void TfrmVenda::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    aplicaEscala();
}

void TfrmVenda::aplicaEscala()
{
    if (!m_grid)
        return;
    const double escala =
        qBound(0.75, qMin(double(width()) / LarguraProjeto, double(height()) / AlturaProjeto), 4.0);
    if (qFuzzyCompare(escala, m_escala))
        return;
    m_escala = escala;
    QFont base = font();
    base.setPointSizeF(m_fonteBase * escala);
    setFont(base);
    QFont fixa = m_grid->font();
    fixa.setPointSizeF(FonteGrade * escala);
    m_grid->setFont(fixa);
    m_gridTopo->setFont(fixa);
    m_grid->verticalHeader()->setDefaultSectionSize(QFontMetrics(fixa).height() * 3 / 2);
    m_gridTopo->setMaximumHeight(int(110 * escala));
    QFont grande = m_lbTotal->font();
    grande.setPointSizeF(FonteTotal * escala);
    m_lbTotal->setFont(grande);
    m_lbProduto->setMinimumHeight(int(48 * escala));
    mostraMensagem(m_lbProduto->text(), m_corMensagem);
}

void TfrmVenda::FormShow()
{
    app::Globais &g = app::globais();
    try {
        QVariant coluna;
        app::LerParametro(QStringLiteral("COLUNA_CONSULTA_PRODUTOS"), QStringLiteral("I"), 0, coluna);
        m_colunaConsultaProdutos = coluna.toInt();
    } catch (...) {
        m_colunaConsultaProdutos = 0;
    }
    try {
        if (app::frmmodulo)
            app::frmmodulo->CarregaDadosEmitente();
    } catch (...) {
        app::LogSemFalha(QStringLiteral("Venda: dados do emitente ilegíveis."));
    }
    if (g.HabTEF)
        ConfigurarEasyTEF();
    atualizaCarga();
    app::TfrmMsg_Operador *aviso = app::frmMsg_Operador;
    if (aviso) {
        aviso->lb_msg()->setText(QStringLiteral("Aguarde! Verificando status do Cupom Fiscal..."));
        aviso->show();
        aviso->repaint();
    }
    JanelasVenda &j = janelasVenda();
    if (!g.CaixaAberto) {
        j.executaPassos(MomentoTela::AberturaCaixa, *this);
        if (!g.CaixaAberto) {
            ui::dialogs().message({QStringLiteral("Atenção"), QStringLiteral("As funções de venda serão bloqueadas!"),
                                   ui::MessageIcon::Warning, ui::MessageButtons::Ok});
        }
    }
    j.executaPassos(MomentoTela::RecuperacaoVenda, *this);
    if (aviso)
        aviso->hide();
    try {
        if (app::frmmodulo)
            app::frmmodulo->ConfigurarNFCe();
    } catch (...) {
        app::LogSemFalha(QStringLiteral("Venda: ConfigurarNFCe falhou."));
    }
    j.executaPassos(MomentoTela::Certificado, *this);
    if (g.DataAbertura.isValid() && DiaCaixaMudou(g.DataAbertura, QDateTime::currentDateTime())) {
        app::KDialog(QStringLiteral("O caixa do dia anterior não foi fechado, favor realizar o fechamento."),
                     QStringLiteral("Corvane"), 2, true);
        j.executaPassos(MomentoTela::DiaCaixaMudou, *this);
        QMetaObject::invokeMethod(this, &QDialog::close, Qt::QueuedConnection);
        return;
    }
    if (g.ModuloAtivado && g.CaixaAberto)
        m_tmrModulo.start();
    ui::focusControl(m_edBarra);
}

bool TfrmVenda::DiaCaixaMudou(const QDateTime &dataAbertura, const QDateTime &agora)
{
    return qAbs(dataAbertura.secsTo(agora)) >= 24 * 60 * 60;
}

void TfrmVenda::tmrModuloTimer()
{
    // The module's orders wait for the running sale step to end.
    if (m_sessao->emPasso())
        return;
    janelasVenda().executaPassos(MomentoTela::TickModulo, *this);
}

void TfrmVenda::Mostra_Logo(bool mostra)
{
    const app::Globais &g = app::globais();
    if (!g.HabLogo)
        return;
    m_imgLogo->setVisible(mostra);
    const QString caminho = g.CaminhoLogo;
    if (!caminho.isEmpty() && QFileInfo::exists(caminho))
        m_imgLogo->setPixmap(QPixmap(caminho).scaledToHeight(48));
}

void TfrmVenda::mostraMensagem(const QString &texto, CorMensagem cor)
{
    m_corMensagem = cor;
    m_lbProduto->setText(texto);
    m_lbProduto->setStyleSheet(QStringLiteral("background: #0b1f33; color: %1;").arg(corQt(cor).name()));
    const double escala = m_escala > 0 ? m_escala : 1;
    QFont f(QStringLiteral("Segoe UI"));
    double tamanho = FonteMensagem * escala;
    f.setPointSizeF(tamanho);
    while (tamanho > 8 && QFontMetrics(f).horizontalAdvance(texto) > LarguraMensagem * escala)
        f.setPointSizeF(--tamanho);
    m_lbProduto->setFont(f);
    m_lbProduto->repaint();
}

void TfrmVenda::atualizaTotais()
{
    const SessaoVenda &s = *m_sessao;
    m_lbTotal->setText(QStringLiteral("R$ ") + core::formataValor(s.TotalCupom, s.casasFormato()));
    m_lbItem->setText(s.EstadoCupom.aberto ? app::StrZero(QString::number(s.QtdeItens), 3)
                                           : QString::number(s.QtdeItens));
}

void TfrmVenda::atualizaCarga()
{
    try {
        const CargaCatalogo carga = TelaVendaStore(m_sessao->banco()).carga();
        m_lbCarga->setText(carga.data.isEmpty() ? QString()
                                                : QStringLiteral("Carga: ") + carga.data + QStringLiteral(" às ")
                                                      + carga.hora);
    } catch (const db::DatabaseError &) {
        // The load date is information only.
    }
}

void TfrmVenda::atualizaHora()
{
    m_lblHora->setText(QStringLiteral("Data: ")
                       + QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy ---- HH:mm:ss"))
                       + QStringLiteral(" hrs"));
}

void TfrmVenda::atualizaImpressora(int tipo)
{
    const QColor cor = tipo == 1 ? QColor(Qt::green) : QColor(Qt::gray);
    m_imgImpressora->setPixmap(iconeImpressora(cor));
}

void TfrmVenda::mostraValores(double qtde, double unitario, double total)
{
    const int casas = m_sessao->casasFormato();
    m_edQtde->setText(core::formataValor(qtde, 3));
    m_edUnitario->setText(QStringLiteral("R$ ") + core::formataValor(unitario, casas));
    m_edTotal->setText(QStringLiteral("R$ ") + core::formataValor(total, casas));
}

void TfrmVenda::ed_barraEnter()
{
    const QString texto = m_edBarra->text();
    const SessaoVenda::ResultadoEntrada r = m_sessao->EntradaCodigo(texto);
    switch (r) {
    case SessaoVenda::ResultadoEntrada::Registrado:
        m_edBarra->clear();
        ui::focusControl(m_grid);
        ui::focusControl(m_edBarra);
        m_grid->viewport()->update();
        break;
    case SessaoVenda::ResultadoEntrada::NaoEncontrado:
    case SessaoVenda::ResultadoEntrada::Recusado:
    case SessaoVenda::ResultadoEntrada::NaoAbriu:
        m_edBarra->selectAll();
        break;
    case SessaoVenda::ResultadoEntrada::Edicao:
        break;
    case SessaoVenda::ResultadoEntrada::Nada:
        ui::focusControl(m_edBarra);
        break;
    }
    // The opening asked for the coupon's number (SOLICITA_ID_CUPOM 0): the panel keeps the keys.
    if (m_pnNumeroCupom->isVisible()) {
        ui::focusControl(m_edNumeroCupom);
        m_edNumeroCupom->selectAll();
    }
    // The touch-mode search loop goes on after an item went in or was not found.
    if (m_pesquisaTouchAtiva && app::globais().hab_touch
        && (r == SessaoVenda::ResultadoEntrada::Registrado || r == SessaoVenda::ResultadoEntrada::NaoEncontrado))
        PesquisaProdutos();
}

void TfrmVenda::ed_total_itemEnter()
{
    const auto r = m_sessao->ConfirmaItemEditado(valorEdicao(m_edQtde), valorEdicao(m_edUnitario),
                                                 valorEdicao(m_edTotal));
    if (r == SessaoVenda::ResultadoEntrada::Registrado) {
        m_edBarra->clear();
        for (QLineEdit *e : {m_edQtde, m_edUnitario, m_edTotal})
            e->setReadOnly(true);
        ui::focusControl(m_edBarra);
    }
}

void TfrmVenda::entregaTeclasRetidas()
{
    if (m_entregando)
        return;
    m_entregando = true;
    while (!m_teclasRetidas.isEmpty() && !m_sessao->emPasso()) {
        const TeclaRetida t = m_teclasRetidas.takeFirst();
        // To the control that has the focus now, as if the key were typed after the step.
        QWidget *alvo = QApplication::focusWidget();
        if (!alvo || alvo->window() != this)
            alvo = m_edBarra;
        QKeyEvent tecla(t.tipo, t.tecla, t.modificadores, t.texto, t.repeticao, t.vezes);
        QCoreApplication::sendEvent(alvo, &tecla);
    }
    m_entregando = false;
}

bool TfrmVenda::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type tipo = event->type();
    if ((tipo == QEvent::KeyPress || tipo == QEvent::KeyRelease || tipo == QEvent::ShortcutOverride)
        && m_sessao->emPasso()) {
        // A key for this screen while a sale step runs (the printer's pauses and the waits keep
        // the event loop going): held back and handled after the step, in order, so a fast
        // scanner never re-enters a step and never loses a code.
        auto *w = qobject_cast<QWidget *>(watched);
        if (w && w->window() == this) {
            if (tipo == QEvent::ShortcutOverride) {
                event->accept();
                return true;
            }
            const auto *k = static_cast<QKeyEvent *>(event);
            m_teclasRetidas << TeclaRetida{tipo, k->key(), k->modifiers(), k->text(), k->isAutoRepeat(), ushort(k->count())};
            return true;
        }
    }
    if (tipo == QEvent::FocusIn && watched == m_edBarra) {
        // Entering the code field: what was looked up before can no longer be confirmed in the
        // item edits, and the text is selected for the next code. The focus coming back with
        // the window (after a dialog) is no entering.
        const Qt::FocusReason motivo = static_cast<QFocusEvent *>(event)->reason();
        if (motivo != Qt::ActiveWindowFocusReason && motivo != Qt::PopupFocusReason) {
            m_sessao->CodigoEntrou();
            m_edBarra->selectAll();
        }
        return QDialog::eventFilter(watched, event);
    }
    if (tipo != QEvent::KeyPress && tipo != QEvent::ShortcutOverride)
        return QDialog::eventFilter(watched, event);
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget->window() != this || !isVisible())
        return QDialog::eventFilter(watched, event);
    auto *tecla = static_cast<QKeyEvent *>(event);
    // A popup menu open on the screen handles its own keys.
    if (qobject_cast<QMenu *>(widget))
        return QDialog::eventFilter(watched, event);
    // The supervisor password panel comes over the other panels: while it is up its keys are its own.
    if (m_pnSenhaCancelar->isVisible()) {
        if (tipo == QEvent::KeyPress && teclaPainelSenha(widget, tecla))
            return true;
        if (tipo == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        return QDialog::eventFilter(watched, event);
    }
    // While the item-cancellation panel is up the popup menu is removed: its keys are the panel's.
    if (m_pnCancelarItem->isVisible()) {
        if (tipo == QEvent::KeyPress && teclaPainelCancelarItem(widget, tecla))
            return true;
        if (tipo == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        return QDialog::eventFilter(watched, event);
    }
    // The same for the coupon-number panel.
    if (m_pnNumeroCupom->isVisible()) {
        if (tipo == QEvent::KeyPress && ed_numero_cupomKeyPress(widget, tecla))
            return true;
        if (tipo == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        return QDialog::eventFilter(watched, event);
    }
    // The same for the item-discount panel.
    if (m_pnDescAcresItem->isVisible()) {
        if (tipo == QEvent::KeyPress && teclaPainelDescAcresItem(widget, tecla))
            return true;
        if (tipo == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        return QDialog::eventFilter(watched, event);
    }
    const Comando comando = comandoDaTecla(m_menuAtivo, QKeySequence(tecla->keyCombination()), m_ocultos);
    if (comando != Comando::Nenhum) {
        event->accept();
        if (tipo == QEvent::KeyPress)
            executaComando(comando);
        return true;
    }
    if (tipo == QEvent::KeyPress && watched == m_edBarra) {
        if (!teclaAceitaNoCodigo(tecla))
            return true;
        m_grid->viewport()->update();
    }
    if (tipo == QEvent::KeyPress && watched == m_edUnitario && m_sessao->ItemAtual.promocao
        && !tecla->text().isEmpty() && tecla->text().at(0).isDigit()) {
        m_sessao->Imprime_display(QStringLiteral("PRODUTO EM PROMOÇÃO!"), CorMensagem::Vermelho);
        QTimer::singleShot(1500, this, [this] { m_sessao->Imprime_display_anterior(); });
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmVenda::janelaComMensagem(Comando comando, const QString &mensagem)
{
    m_sessao->Imprime_display(mensagem, CorMensagem::Branco);
    janelaDeOutraParte(comando);
    m_sessao->Imprime_display_anterior();
}

void TfrmVenda::janelaDeOutraParte(Comando comando)
{
    if (janelasVenda().executaComando(comando, *this))
        return;
    // Windows the frame's registry may already know by class name.
    static const QHash<int, QString> classes = {
        {int(Comando::NFCe), QStringLiteral("TfrmNotasconsumidor")},
        {int(Comando::Cupons), QStringLiteral("TfrmCupom_Menu")},
        {int(Comando::MenuFiscal), QStringLiteral("TfrmMenu_Fiscal")},
    };
    const QString classe = classes.value(int(comando));
    app::LogSemFalha(QStringLiteral("Venda: comando %1 aberto pela parte que o traz").arg(nomeComando(comando)));
    if (!classe.isEmpty()) {
        app::Janelas::abrirModal(classe, this);
        return;
    }
    app::Janelas::avisaIndisponivel(nomeComando(comando));
}

void TfrmVenda::PesquisaProdutos()
{
    const std::function<PesquisaProduto::Assinatura> pesquisa = janelasVenda().resposta<PesquisaProduto>();
    if (!pesquisa) {
        m_pesquisaTouchAtiva = false;
        janelaDeOutraParte(Comando::PesquisaProdutos);
        return;
    }
    const int codigo = pesquisa(this, QString());
    if (codigo <= 0) {
        m_pesquisaTouchAtiva = false;
        return;
    }
    m_pesquisaTouchAtiva = true;
    m_edBarra->setText(QString::number(codigo));
    ui::focusControl(m_edBarra);
    QMetaObject::invokeMethod(this, &TfrmVenda::ed_barraEnter, Qt::QueuedConnection);
}

void TfrmVenda::executaComando(Comando comando)
{
    const AvaliacaoComando a = avaliaComando(comando, m_sessao->EstadoCupom.aberto);
    if (!a.permitido) {
        if (!a.mensagem.isEmpty()) {
            m_sessao->Imprime_display(a.mensagem, CorMensagem::Amarelo);
            QTimer::singleShot(a.esperaMs, this, [this] {
                m_sessao->Imprime_display(QStringLiteral("INFORME O PRODUTO..."), CorMensagem::Branco);
            });
        }
        return;
    }
    switch (comando) {
    case Comando::Nenhum:
    case Comando::Fabricacao:
    case Comando::TefCancelamento:
        return;
    case Comando::TefAdministrativo:
        EFModoAdministrativo1Click();
        return;
    case Comando::Opcoes:
        (m_menuAtivo == MenuAtivo::Principal ? m_popPrincipal : m_popFechamento)
            ->popup(mapToGlobal(QPoint(60, 330)));
        return;
    case Comando::PesquisaProdutos:
        PesquisaProdutos();
        return;
    case Comando::ConsultaPrecos:
        janelaComMensagem(comando, QStringLiteral("Consulta de Preço"));
        return;
    case Comando::ConsultaClientes:
        janelaComMensagem(comando, QStringLiteral("Consulta Cliente"));
        return;
    case Comando::AcionaBalanca:
        m_sessao->AcionaBalanca();
        return;
    case Comando::Retornar:
        ui::focusControl(m_edBarra);
        m_sessao->Retornar();
        return;
    case Comando::Sair:
        Sair();
        return;
    case Comando::TrocaImpressao:
        m_sessao->TrocaImpressao();
        return;
    case Comando::AlterarUsuario:
        AlterarUsuario();
        return;
    case Comando::CancelarItem:
        CancelarItem1Click();
        return;
    case Comando::AbrirGaveta:
        // Behind the supervisor panel; the drawer opens once a manager's password is given.
        AbrePainelSenha(QStringLiteral("Abrir Gaveta"));
        return;
    case Comando::DescontoAcrescimoItem:
        DescAcresItemClick();
        return;
    case Comando::ReimprimirCupom:
        ReimprimirCupom1Click();
        return;
    case Comando::AlterarNumCupom:
        alterar_num_cupomClick();
        return;
    case Comando::TrocaMercadoria:
        troca_produtoClick();
        return;
    default:
        janelaDeOutraParte(comando);
        return;
    }
}

void TfrmVenda::AlterarUsuario()
{
    app::Globais &g = app::globais();
    g.ModoLogin = QStringLiteral("001");
    g.LoginOk = false;
    app::Tfrmsenha senha(this);
    ui::dialogs().exec(senha);
    if (!g.LoginOk)
        return;
    m_lbOperador->setText(g.NomeUsuario.left(10));
    ui::dialogs().message({QStringLiteral("Aviso"), QStringLiteral("Troca efetuada com sucesso!"),
                           ui::MessageIcon::Information, ui::MessageButtons::Ok});
}

void TfrmVenda::Sair()
{
    if (!app::globais().ModuloAtivado
        && !app::KDialog(QStringLiteral("Confirma a saída do sistema?"), QStringLiteral("Corvanetek"), 0))
        return;
    close();
}

bool TfrmVenda::podeFechar()
{
    if (!m_sessao->EstadoCupom.aberto)
        return true;
    m_sessao->Imprime_display(QStringLiteral("CUPOM ABERTO!"), CorMensagem::Amarelo);
    QTimer::singleShot(1500, this, [this] {
        m_sessao->Imprime_display(QStringLiteral("INFORME O PRODUTO..."), CorMensagem::Branco);
    });
    ui::focusControl(m_edBarra);
    return false;
}

void TfrmVenda::reject()
{
    // Esc is a command of the map (Retornar); the window closes only through its closing rules.
    if (podeFechar())
        QDialog::reject();
}

void TfrmVenda::closeEvent(QCloseEvent *event)
{
    if (!podeFechar()) {
        event->ignore();
        return;
    }
    app::DisplayCliente(QStringLiteral("Corvane Sistemas"), QStringLiteral("Sistema Corvane"));
    if (app::globais().EstadoDisplay == 1) {
        if (app::DisplayPoste *d = app::displayPoste())
            d->CloseTec44();
    }
    m_tmrModulo.stop();
    try {
        const int contingencia = TelaVendaStore(m_sessao->banco()).notasEmContingencia();
        // Every unsent note counts; none left (all sent meanwhile) empties an earlier alert.
        if (app::frmPrincipal)
            app::frmPrincipal->mostraContingencias(contingencia);
    } catch (const db::DatabaseError &) {
    }
    QDialog::closeEvent(event);
}

} // namespace corvane::sale
