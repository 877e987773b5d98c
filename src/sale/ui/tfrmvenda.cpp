#include "sale/ui/tfrmvenda.h"
#include "core/relogio.h"

#include "devices/display/displaycliente.h"
#include "platform/ui/janelas.h"
#include "platform/ui/kdialog.h"
#include "platform/core/log.h"
#include "platform/database/parametros.h"
#include "sale/nfce/avisocontingencia.h"
#include "platform/ui/tfrmmsg_operador.h"
#include "devices/printer/camadaimpressao.h"
#include "devices/tef/servicotef.h"
#include "nfce/emission/component/iwebservicesnfe.h"
#include "platform/database/erro.h"
#include "platform/ui/dialogservice.h"
#include "platform/ui/escalatela.h"
#include "platform/ui/focus.h"
#include "sale/core/balancavenda.h"
#include "sale/core/formatos.h"
#include "sale/nfce/nfceprograma.h"
#include "sale/nfce/reimpressaonfce.h"
#include "sale/nfce/store/impressaodanfebanco.h"
#include "sale/closing/impressoracamada.h"
#include "sale/store/repositoriovenda.h"
#include "sale/store/telavendastore.h"
#include "sale/ui/cabecalhovenda.h"
#include "sale/ui/janelasvenda.h"
#include "sale/ui/leitorjanelas.h"
#include "sale/ui/linhamensagem.h"
#include "sale/ui/painelcancelaritem.h"
#include "sale/ui/painelconsumidor.h"
#include "sale/ui/painelcupom.h"
#include "sale/ui/paineldescontoitem.h"
#include "sale/ui/painelitem.h"
#include "sale/ui/painelnumerocupom.h"
#include "sale/ui/painelfechamento.h"
#include "sale/ui/painelsenha.h"
#include "sale/ui/paineltotais.h"
#include "sale/ui/rodapevenda.h"
#include "sale/ui/tfrmconsultaproduto.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

namespace corvane::sale {

namespace {

// The screen's design size: fonts and fixed heights grow with the real screen from there.
constexpr int LarguraProjeto = 1024;
constexpr int AlturaProjeto = 768;

} // namespace

TfrmVenda::TfrmVenda(QWidget *parent, AmbienteVenda &ambiente, QSqlDatabase db)
    : QDialog(parent), m_ambiente(ambiente)
{
    setObjectName(QStringLiteral("frmVenda"));
    setWindowTitle(QStringLiteral("Venda Balcão"));
    setWindowFlag(Qt::FramelessWindowHint, true);
    // The screen fills its screen and grows its fonts itself (aplicaEscala).
    setProperty(ui::EscalaPropria, true);
    if (!db.isValid())
        db = ambiente.bancoLocal();
    m_armazem = ArmazemVenda(db);
    m_sessao = std::make_unique<SessaoVenda>(ambiente, db, std::make_unique<store::RepositorioVenda>(db), this);
    m_sessao->setDono(this);
    m_sessao->setAviso(this);
    // Keys held back during a step are handled once it ended, after the screen's own follow-up
    // (the code field emptied, the focus back).
    connect(m_sessao.get(), &SessaoVenda::passoTerminou, this, &TfrmVenda::entregaTeclasRetidas,
            Qt::QueuedConnection);
    m_leitor = new LeitorJanelas([this](const QKeyEvent &tecla) { retem(tecla); }, this);
    criaControles();
    FormCreate();
}

TfrmVenda::~TfrmVenda()
{
    qApp->removeEventFilter(this);
    if (m_telaTEF)
        tef::principalTEF().setTela(nullptr);
    devices::setFonteDadosVenda({});
}

void TfrmVenda::criaControles()
{
    resize(LarguraProjeto, AlturaProjeto);
    m_fonteBase = font().pointSizeF() > 0 ? font().pointSizeF() : 10;
    SessaoVenda &s = *m_sessao;
    auto *principal = new QVBoxLayout(this);
    m_cabecalho = new CabecalhoVenda(s, m_ambiente.terminal(), m_armazem.tela(), this);
    principal->addWidget(m_cabecalho);
    m_mensagem = new LinhaMensagem(s, this);
    principal->addWidget(m_mensagem);
    auto *meio = new QHBoxLayout;
    m_cupom = new PainelCupom(s, this);
    meio->addWidget(m_cupom, 3);
    auto *lado = new QVBoxLayout;
    m_item = new PainelItem(s, m_cupom->grid(), this);
    m_totais = new PainelTotais(s, this);
    lado->addWidget(m_item);
    lado->addWidget(m_totais);
    lado->addStretch(1);
    meio->addLayout(lado, 2);
    principal->addLayout(meio, 1);
    m_consumidor = new PainelConsumidor(s, this);
    principal->addWidget(m_consumidor);
    m_rodape = new RodapeVenda(this);
    principal->addWidget(m_rodape);
    connect(m_rodape, &RodapeVenda::comando, this, &TfrmVenda::executaComando);

    m_cancelarItem = new PainelCancelarItem(*this);
    m_descontoItem = new PainelDescontoItem(*this);
    m_numeroCupom = new PainelNumeroCupom(*this);
    m_senha = new PainelSenha(*this);
    connect(m_senha, &PainelSenha::liberou, this, &TfrmVenda::executaAcaoSupervisor);
    connect(m_senha, &PainelSenha::recusou, this, &TfrmVenda::recusaAcaoSupervisor);
    m_sobrepostos = {m_senha, m_cancelarItem, m_numeroCupom, m_descontoItem};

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
    alinhaRotulos();

    m_popPrincipal = criaMenu(sale::pop_principal(), QStringLiteral("pop_principal"));
    m_popFechamento = criaMenu(sale::pop_fechamento(), QStringLiteral("pop_fechamento"));

    // What the session asks of the screen as a whole.
    connect(m_sessao.get(), &SessaoVenda::controlesLimpos, this, [this] {
        m_item->limpa();
        m_totais->limpa();
        ui::focusControl(ed_barra());
    });
    connect(m_sessao.get(), &SessaoVenda::aberturaIniciada, &m_timerTroco, &QTimer::stop);
    // After a code: the coupon-number panel the opening raised keeps the keys, and the
    // touch-mode search loop goes on after an item went in or was not found.
    connect(m_item, &PainelItem::codigoTratado, this, [this](SessaoVenda::ResultadoEntrada r) {
        // The opening asked for the coupon's number (SOLICITA_ID_CUPOM 0): the panel keeps the keys.
        if (m_numeroCupom->isVisible()) {
            ui::focusControl(ed_numero_cupom());
            ed_numero_cupom()->selectAll();
        }
        if (m_pesquisaTouchAtiva && m_ambiente.terminal().hab_touch
            && (r == SessaoVenda::ResultadoEntrada::Registrado || r == SessaoVenda::ResultadoEntrada::NaoEncontrado))
            PesquisaProdutos();
    });
    // One application-wide filter is the screen's key preview: it sees every key of the
    // screen's controls before they do (and the focus entering the code field).
    qApp->installEventFilter(this);

    m_timerTroco.setInterval(20000);
    m_timerTroco.setSingleShot(true);
    m_timerResposta.setInterval(1000);
    m_tmrModulo.setInterval(500);
    m_timerBico.setInterval(2000);
    m_timerAbastecimento.setInterval(3000);
    connect(&m_tmrModulo, &QTimer::timeout, this, &TfrmVenda::tmrModuloTimer);
    connect(&m_timerTroco, &QTimer::timeout, this,
            [this] { m_sessao->Imprime_display(TextoCaixaLivre, CorMensagem::Branco); });
}

void TfrmVenda::alinhaRotulos()
{
    int largura = 0;
    for (QLabel *l : m_item->rotulos() + m_totais->rotulos())
        largura = qMax(largura, l->sizeHint().width());
    m_item->setLarguraRotulos(largura);
    m_totais->setLarguraRotulos(largura);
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
    const core::ConfiguracaoTerminal &g = m_ambiente.terminal();
    for (const QString &aviso : m_sessao->Inicializa())
        ui::KDialog(aviso, QStringLiteral("Corvane"), 1);
    m_cabecalho->atualizaCarga();
    m_cabecalho->atualizaHora();
    // "Pré-vendas" is offered unless ATIVA_PRE_VENDA is 1; the service orders are not offered.
    try {
        const int preVenda = m_armazem.tela().ativaPreVenda(g.CodCaixa);
        setItemOculto(QStringLiteral("menu_Prevenda"), preVenda == 1);
    } catch (const db::DatabaseError &) {
        // Unreadable: the item stays.
    }
    setItemOculto(QStringLiteral("Menu_os"), true);
    Mostra_Logo(g.HabLogo);
    if (devices::estadoDisplay() == 1) {
        if (devices::DisplayPoste *d = devices::displayPoste())
            d->OpenTec44();
        devices::DisplayCliente(QStringLiteral("CORVANETEK"), QStringLiteral("Terminal iniciado com sucesso!"));
    }
    m_rodape->serie()->setText(g.SerieCaixa);
    m_rodape->operador()->setText(m_ambiente.sessao().NomeUsuario.left(10));
    instalaBalanca(m_ambiente);
    devices::setFonteDadosVenda([this] {
        devices::DadosVendaImpressao d;
        d.SubtotalVenda = m_sessao->SubtotalVenda();
        return d;
    });
    m_totais->atualiza();
    m_mensagem->mostra(m_sessao->mensagem(), m_sessao->corMensagem());
}

void TfrmVenda::avisa(const QString &texto, const QString &titulo)
{
    ui::KDialog(texto, titulo, 1);
}

bool TfrmVenda::confirma(const QString &texto, const QString &titulo)
{
    return ui::KDialogPadraoNao(texto, titulo);
}

void TfrmVenda::EstadoConexao()
{
    int ativaNFiscal = 0;
    try {
        ativaNFiscal = m_armazem.tela().ativaNFiscal(m_ambiente.terminal().CodCaixa);
    } catch (const db::DatabaseError &e) {
        corvane::LogSemFalha(QStringLiteral("Venda: ATIVA_N_FISCAL ilegível: ") + e.message());
    }
    nfce::NFCePrograma *programa = m_ambiente.nfcePrograma();
    switch (nfce::NFCePrograma::consultaSefaz(programa, ativaNFiscal == m_ambiente.modoNFCe())) {
    case nfce::EstadoSefaz::NaoFiscal:
        lbModo()->clear();
        return;
    case nfce::EstadoSefaz::NaoConfigurada:
        // The operator learns which value is wrong, and no note is issued until it is fixed.
        ui::dialogs().error(QStringLiteral("Atenção"),
                            QStringLiteral("A configuração da NFC-e deste caixa foi recusada:\n")
                                + programa->recusaConfiguracao()
                                + QStringLiteral("\nNenhuma NFC-e será emitida até que o parâmetro seja corrigido."));
        lbModo()->setText(QStringLiteral("NFC-e NÃO CONFIGURADA"));
        lbModo()->setStyleSheet(QStringLiteral("color: red;"));
        return;
    case nfce::EstadoSefaz::Online:
        mostraSefaz(true);
        enviaContingencias(true);
        return;
    case nfce::EstadoSefaz::Offline:
        break;
    }
    mostraSefaz(false);
    enviaContingencias(false);
}

void TfrmVenda::mostraSefaz(bool online)
{
    lbModo()->setText(online ? QStringLiteral("SEFAZ ONLINE") : QStringLiteral("SEFAZ OFFLINE"));
    lbModo()->setStyleSheet(online ? QStringLiteral("color: lime;") : QStringLiteral("color: red;"));
    lbModo()->repaint();
}

void TfrmVenda::enviaContingencias(bool online)
{
    // Contingency notes left unsent go to the authority as soon as it answers; while it does
    // not, the program's sender knows they wait and sends them after the next note authorised.
    nfce::NFCePrograma *programa = m_ambiente.nfcePrograma();
    if (!programa || !programa->marcaContingencias() || !online)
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
    // Keys wait from now until the showing (and its recovery question) is over.
    m_mostrando = true;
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
    if (!m_cupom)
        return;
    const double escala =
        qBound(0.75, qMin(double(width()) / LarguraProjeto, double(height()) / AlturaProjeto), 4.0);
    if (qFuzzyCompare(escala, m_escala))
        return;
    m_escala = escala;
    QFont base = font();
    base.setPointSizeF(m_fonteBase * escala);
    setFont(base);
    m_cupom->aplicaEscala(escala);
    m_totais->aplicaEscala(escala);
    m_mensagem->aplicaEscala(escala);
    alinhaRotulos();
}

void TfrmVenda::FormShow()
{
    // What was typed meanwhile (a scan during the recovery's question) is handled once the
    // showing is over, however it ends.
    struct FimDaExibicao
    {
        TfrmVenda &tela;
        ~FimDaExibicao()
        {
            tela.m_mostrando = false;
            QMetaObject::invokeMethod(&tela, &TfrmVenda::entregaTeclasRetidas, Qt::QueuedConnection);
        }
    } fim{*this};
    const core::ConfiguracaoTerminal &g = m_ambiente.terminal();
    const core::EstadoCaixa &caixa = m_ambiente.caixa();
    m_colunaConsultaProdutos = sale::colunaConsultaProdutos(m_armazem);
    try {
        m_ambiente.carregaDadosEmitente();
    } catch (...) {
        corvane::LogSemFalha(QStringLiteral("Venda: dados do emitente ilegíveis."));
    }
    if (g.HabTEF)
        ConfigurarEasyTEF();
    m_cabecalho->atualizaCarga();
    JanelasVenda &j = janelasVenda();
    if (!caixa.CaixaAberto) {
        j.executaPassos(MomentoTela::AberturaCaixa, *this);
        if (!caixa.CaixaAberto) {
            ui::dialogs().message({QStringLiteral("Atenção"), QStringLiteral("As funções de venda serão bloqueadas!"),
                                   ui::MessageIcon::Warning, ui::MessageButtons::Ok});
        }
    }
    // The waiting window covers the check of an unfinished sale only: the till's opening is a
    // dialogue with the cashier, and nothing should lie half-hidden under it.
    ui::TfrmMsg_Operador *aviso = ui::frmMsg_Operador;
    if (aviso) {
        aviso->lb_msg()->setText(QStringLiteral("Aguarde! Verificando status do Cupom Fiscal..."));
        aviso->show();
        aviso->repaint();
    }
    j.executaPassos(MomentoTela::RecuperacaoVenda, *this);
    if (aviso)
        aviso->hide();
    j.executaPassos(MomentoTela::Atendimento, *this);
    try {
        m_ambiente.configuraNFCe();
    } catch (...) {
        corvane::LogSemFalha(QStringLiteral("Venda: ConfigurarNFCe falhou."));
    }
    j.executaPassos(MomentoTela::Certificado, *this);
    if (caixa.DataAbertura.isValid() && DiaCaixaMudou(caixa.DataAbertura, core::agora())) {
        ui::KDialog(QStringLiteral("O caixa do dia anterior não foi fechado, favor realizar o fechamento."),
                     QStringLiteral("Corvane"), 2, true);
        j.executaPassos(MomentoTela::DiaCaixaMudou, *this);
        QMetaObject::invokeMethod(this, &QDialog::close, Qt::QueuedConnection);
        return;
    }
    if (g.ModuloAtivado && caixa.CaixaAberto)
        m_tmrModulo.start();
    ui::focusControl(ed_barra());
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
    m_cabecalho->mostraLogo(mostra);
}

bool TfrmVenda::ocupada() const
{
    return m_mostrando || m_sessao->emPasso();
}

void TfrmVenda::retem(const QKeyEvent &tecla)
{
    m_teclasRetidas << TeclaRetida{QEvent::KeyPress, tecla.key(), tecla.modifiers(), tecla.text(), tecla.isAutoRepeat(),
                                   ushort(tecla.count())};
}

void TfrmVenda::entregaTeclasRetidas()
{
    if (m_entregando)
        return;
    m_entregando = true;
    while (!m_teclasRetidas.isEmpty() && !ocupada()) {
        const TeclaRetida t = m_teclasRetidas.takeFirst();
        // To the control that has the focus now, as if the key were typed after the step.
        QWidget *alvo = QApplication::focusWidget();
        if (!alvo || alvo->window() != this)
            alvo = ed_barra();
        QKeyEvent tecla(t.tipo, t.tecla, t.modificadores, t.texto, t.repeticao, t.vezes);
        QCoreApplication::sendEvent(alvo, &tecla);
    }
    m_entregando = false;
}

bool TfrmVenda::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type tipo = event->type();
    auto *w = tipo == QEvent::KeyPress || tipo == QEvent::KeyRelease || tipo == QEvent::ShortcutOverride
                  ? qobject_cast<QWidget *>(watched)
                  : nullptr;
    if (w && !m_leitor->entregando(event)) {
        auto *k = static_cast<QKeyEvent *>(event);
        if (w->window() == this) {
            if (!m_entregando)
                m_leitor->teclaDaVenda(*k);
            if (ocupada()) {
                // A key for this screen while a sale step runs (the printer's pauses and the
                // waits keep the event loop going) or while the screen is being shown: held back
                // and handled afterwards, in order, so a fast scanner never re-enters a step and
                // never loses a code.
                if (tipo == QEvent::ShortcutOverride) {
                    event->accept();
                    return true;
                }
                m_teclasRetidas << TeclaRetida{tipo, k->key(), k->modifiers(), k->text(), k->isAutoRepeat(), ushort(k->count())};
                return true;
            }
        } else if (tipo != QEvent::ShortcutOverride && ocupada() && isVisible()
                   && !LeitorJanelas::aceitaLeitor(w->window())) {
            // A window the sale opened over the screen: a scanner's code is the sale's.
            if (m_leitor->teclaDaJanela(w, *k))
                return true;
        }
    }
    if (tipo == QEvent::FocusIn && watched == ed_barra()) {
        m_item->codigoRecebeFoco(static_cast<QFocusEvent *>(event));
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
    // While a panel is raised over the screen the popup menu is out of play: its keys are the
    // panel's (the password panel comes over the others).
    for (PainelSobreposto *painel : std::as_const(m_sobrepostos)) {
        if (painel->isVisible()) {
            if (painel->filtraTecla(widget, event))
                return true;
            return QDialog::eventFilter(watched, event);
        }
    }
    const Comando comando = comandoDaTecla(m_menuAtivo, QKeySequence(tecla->keyCombination()), m_ocultos);
    if (comando != Comando::Nenhum) {
        event->accept();
        if (tipo == QEvent::KeyPress)
            executaComando(comando);
        return true;
    }
    if (tipo == QEvent::KeyPress && m_item->tecla(watched, tecla))
        return true;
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
    corvane::LogSemFalha(QStringLiteral("Venda: comando %1 aberto pela parte que o traz").arg(nomeComando(comando)));
    if (!classe.isEmpty()) {
        ui::Janelas::abrirModal(classe, this);
        return;
    }
    ui::Janelas::avisaIndisponivel(nomeComando(comando));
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
    ed_barra()->setText(QString::number(codigo));
    ui::focusControl(ed_barra());
    QMetaObject::invokeMethod(m_item, &PainelItem::confirmaCodigo, Qt::QueuedConnection);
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
        ui::focusControl(ed_barra());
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
        m_cancelarItem->abre();
        return;
    case Comando::AbrirGaveta:
        // Behind the supervisor panel; the drawer opens once a manager's password is given.
        m_senha->abre(QStringLiteral("Abrir Gaveta"));
        return;
    case Comando::DescontoAcrescimoItem:
        m_descontoItem->pede();
        return;
    case Comando::ReimprimirCupom:
        m_numeroCupom->reimprimir();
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
    if (!m_ambiente.trocaOperador(this))
        return;
    m_rodape->operador()->setText(m_ambiente.sessao().NomeUsuario.left(10));
    ui::dialogs().message({QStringLiteral("Aviso"), QStringLiteral("Troca efetuada com sucesso!"),
                           ui::MessageIcon::Information, ui::MessageButtons::Ok});
}

void TfrmVenda::Sair()
{
    if (!m_ambiente.terminal().ModuloAtivado
        && !ui::KDialog(QStringLiteral("Confirma a saída do sistema?"), QStringLiteral("Corvanetek"), 0))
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
    ui::focusControl(ed_barra());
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
    devices::DisplayCliente(QStringLiteral("Corvane Sistemas"), QStringLiteral("Sistema Corvane"));
    if (devices::DisplayPoste *d = devices::displayAberto())
        d->CloseTec44();
    m_tmrModulo.stop();
    try {
        const int contingencia = m_armazem.tela().notasEmContingencia();
        // Every unsent note counts; none left (all sent meanwhile) empties an earlier alert.
        nfce::avisaContingencias(contingencia);
    } catch (const db::DatabaseError &) {
    }
    QDialog::closeEvent(event);
}

// --- the panels' controls, as tests and other windows reach them ---

QLabel *TfrmVenda::lb_produto() const { return m_mensagem; }
QLabel *TfrmVenda::lb_total() const { return m_totais->total(); }
QLabel *TfrmVenda::lb_item() const { return m_totais->itens(); }
QLabel *TfrmVenda::lbModo() const { return m_cabecalho->modo(); }
QLabel *TfrmVenda::lb_carga() const { return m_cabecalho->carga(); }
QLabel *TfrmVenda::lblHoraAtual() const { return m_cabecalho->hora(); }
QLabel *TfrmVenda::lb_operador() const { return m_rodape->operador(); }
QLabel *TfrmVenda::lbvendedor() const { return m_consumidor->vendedor(); }
QLabel *TfrmVenda::lblconsumidor() const { return m_consumidor->consumidor(); }
QLineEdit *TfrmVenda::ed_barra() const { return m_item->barra(); }
QLineEdit *TfrmVenda::ed_qtde() const { return m_item->qtde(); }
QLineEdit *TfrmVenda::ed_unitario() const { return m_item->unitario(); }
QLineEdit *TfrmVenda::ed_total_item() const { return m_item->total(); }
QTableView *TfrmVenda::grid() const { return m_cupom->grid(); }
QListView *TfrmVenda::grid_topo() const { return m_cupom->topo(); }
QFrame *TfrmVenda::pn_cancelar_item() const { return m_cancelarItem; }
QLabel *TfrmVenda::lb_cancelar_item() const { return m_cancelarItem->rotulo(); }
QLineEdit *TfrmVenda::ed_cancelar_item() const { return m_cancelarItem->campo(); }
QWidget *TfrmVenda::pn_cancelar_item_botoes() const { return m_cancelarItem->botoes(); }
QPushButton *TfrmVenda::bt_cancelar_item_sim() const { return m_cancelarItem->sim(); }
QPushButton *TfrmVenda::bt_cancelar_item_nao() const { return m_cancelarItem->nao(); }
QFrame *TfrmVenda::pn_desc_acres_item() const { return m_descontoItem; }
QLabel *TfrmVenda::lb_desc_acres_item() const { return m_descontoItem->rotulo(); }
QLineEdit *TfrmVenda::ed_desc_acres_item() const { return m_descontoItem->campo(); }
QWidget *TfrmVenda::pn_desc_acres_item_botoes() const { return m_descontoItem->botoes(); }
QPushButton *TfrmVenda::bt_desc_acres_item_sim() const { return m_descontoItem->sim(); }
QPushButton *TfrmVenda::bt_desc_acres_item_nao() const { return m_descontoItem->nao(); }
QFrame *TfrmVenda::pn_numero_cupom() const { return m_numeroCupom; }
QLineEdit *TfrmVenda::ed_numero_cupom() const { return m_numeroCupom->campo(); }
QFrame *TfrmVenda::pn_senha_cancelar() const { return m_senha; }
QLabel *TfrmVenda::lb_cancelar() const { return m_senha->rotulo(); }
QLineEdit *TfrmVenda::ed_senha() const { return m_senha->campo(); }

void TfrmVenda::alterar_num_cupomClick()
{
    m_numeroCupom->alterarNumero();
}

void TfrmVenda::troca_produtoClick()
{
    m_numeroCupom->trocaMercadoria();
}

void TfrmVenda::AbrePainelSenha(const QString &acao)
{
    m_senha->abre(acao);
}

void TfrmVenda::executaAcaoSupervisor(const QString &acao)
{
    if (acao == QLatin1String("Cancelar Item")) {
        m_cancelarItem->cancelaConfirmado();
        return;
    }
    if (acao == QLatin1String("Desc/Acresc")) {
        grid()->viewport()->update();
        m_sessao->Imprime_display(QStringLiteral("DESCONTO EM ITEM..."), CorMensagem::Branco);
        m_descontoItem->abre();
        return;
    }
    if (acao == QLatin1String("Abrir Gaveta")) {
        abreGavetaAutorizada();
        return;
    }
    if (acao == QLatin1String("Desc/Acresc Cupom")) {
        // The coupon discount stands; the closing goes on with the first payment form.
        grid()->viewport()->update();
        if (auto *p = findChild<PainelFechamento *>(QStringLiteral("pn_fechamento")); p && p->isVisible())
            ui::focusControl(p->cb_forma[0]);
        return;
    }
    if (acao == QLatin1String("Cancelar Cupom")) {
        // The open coupon, or the last stored one, as F4 cancels it.
        m_cancelamentoLiberado = true;
        janelasVenda().executaComando(Comando::CancelarCupom, *this);
        m_cancelamentoLiberado = false;
        return;
    }
    // The other guarded actions belong to screens not opened from here yet.
    m_sessao->Imprime_display(QStringLiteral("INFORME O PRODUTO..."), CorMensagem::Branco);
    ui::focusControl(ed_barra());
}

void TfrmVenda::recusaAcaoSupervisor(const QString &acao)
{
    if (acao != QLatin1String("Desc/Acresc Cupom"))
        return;
    // No coupon discount without the supervisor: the closing panel takes it back (value 0).
    auto *p = findChild<PainelFechamento *>(QStringLiteral("pn_fechamento"));
    if (!p || !p->isVisible())
        return;
    // A wrong password leaves the panel asking: the adjustment waits for the supervisor's next
    // answer, and goes back only when the panel is left.
    if (m_senha->isVisible())
        return;
    grid()->viewport()->update();
    p->supervisorRecusou();
    ui::focusControl(p->cb_forma[0]);
}

void TfrmVenda::abreGavetaAutorizada()
{
    // Only a drawer on the receipt printer gets the pulse, through the printer layer; a pulse
    // the port refused is told, never taken for an open drawer.
    if (m_ambiente.terminal().iGaveta == 1) {
        const QString resposta =
            AbreGaveta(m_sessao->banco(), m_ambiente.terminal().CodCaixa, m_ambiente.caixa().PortaGaveta);
        if (resposta != QLatin1String(devices::RespostaOK)) {
            corvane::LogSemFalha(QStringLiteral("Abrir Gaveta: ") + resposta);
            m_sessao->Imprime_display(QStringLiteral("ERRO AO ABRIR A GAVETA! ") + resposta, CorMensagem::Vermelho);
        }
    }
    QTimer::singleShot(1500, this, [this] {
        m_sessao->Imprime_display(QStringLiteral("INFORME O PRODUTO..."), CorMensagem::Branco);
    });
    ui::focusControl(ed_barra());
}

bool TfrmVenda::reimprime_cupom_fechado(const QString &numero, QString *naoImpresso)
{
    if (naoImpresso)
        naoImpresso->clear();
    if (const std::function<ReimpressaoCupom::Assinatura> reimprime = janelasVenda().resposta<ReimpressaoCupom>())
        return reimprime(numero);
    corvane::nfce::TFiscalNFe *componente = m_ambiente.componenteNFCe();
    corvane::nfce::TFiscalNFeDANFCEFR *danfe = m_ambiente.danfeNFCe();
    if (!componente || !danfe)
        return false;
    const int codCaixa = m_ambiente.terminal().CodCaixa;
    nfce::ReimpressaoNFCe reimpressao(m_sessao->banco(), codCaixa, *componente, *danfe);
    reimpressao.configurar = [this] { m_ambiente.configuraNFCe(); };
    reimpressao.impressora = m_sessao->PortaImpressora;
    // The paper of the sale's DANFE (TIPODANFENFCE: 48 mm, TM-T20, ...).
    try {
        reimpressao.modelo = nfce::impressaoDANFEDoTerminal(m_sessao->banco(), codCaixa).modelo;
    } catch (const db::DatabaseError &e) {
        corvane::LogSemFalha(QStringLiteral("Reimpressão do cupom: ") + e.message());
    }
    const bool impresso = reimpressao.reimprime_cupom_fechado(numero);
    if (naoImpresso)
        *naoImpresso = reimpressao.naoImpresso();
    return impresso;
}

} // namespace corvane::sale
