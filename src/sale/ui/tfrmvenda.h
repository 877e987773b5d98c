// TfrmVenda ("Venda Balcão"): the sale screen. It shows the sale session (grid, heading,
// message line, totals) and forwards the keys: every command is an item of the active popup
// menu (pop_principal, or pop_fechamento while the closing panel is open), dispatched by the
// keyboard map (mapateclas.h) before any control sees the key. The commands whose windows
// other parts of the program bring reach the plug-in place (janelasvenda.h).
#pragma once

#include "sale/core/mapateclas.h"
#include "sale/core/sessaovenda.h"

#include <QDialog>
#include <QEvent>
#include <QSqlDatabase>
#include <QTimer>

#include <memory>

class QLabel;
class QLineEdit;
class QListView;
class QFrame;
class QMenu;
class QPushButton;
class QTableView;

namespace corvane::tef {
class TelaTEF;
class ComprovanteTEFImpressao;
} // namespace corvane::tef

namespace corvane::sale {

class ModeloGridVenda;
class ModeloTopoVenda;

class TfrmVenda : public QDialog
{
    Q_OBJECT
public:
    // `db`: the local database; an invalid handle takes the data module's connection.
    explicit TfrmVenda(QWidget *parent = nullptr, QSqlDatabase db = QSqlDatabase());
    ~TfrmVenda() override;

    SessaoVenda &sessao() { return *m_sessao; }

    // The message line (Imprime_display of the session, with the font fitted to the line).
    void Imprime_display(const QString &texto, CorMensagem cor) { m_sessao->Imprime_display(texto, cor); }
    void Imprime_display_anterior() { m_sessao->Imprime_display_anterior(); }
    // Shows or hides the shop logo (when the terminal shows one).
    void Mostra_Logo(bool mostra);
    // Runs a command of the keyboard map as its key would.
    void executaComando(Comando comando);
    // Card payment (tfrmvenda_tef.cpp): the program's card client set up for this screen (its
    // messages on the message line), and the TEF menu's "Modo Administrativo" (Ctrl+T).
    void ConfigurarEasyTEF();
    void EFModoAdministrativo1Click();
    // The menu whose keys are active.
    MenuAtivo menuAtivo() const { return m_menuAtivo; }
    void setMenuAtivo(MenuAtivo menu) { m_menuAtivo = menu; }
    // Hides or shows a menu item (its key then does not fire).
    void setItemOculto(const QString &nome, bool oculto);
    // True when at least one whole day lies between now and the till's opening.
    static bool DiaCaixaMudou(const QDateTime &dataAbertura, const QDateTime &agora);

    // One tick of the companion module's timer: skipped while a sale step runs.
    void tmrModuloTimer();

    QLabel *lb_produto() const { return m_lbProduto; }
    QLabel *lb_total() const { return m_lbTotal; }
    QLabel *lb_item() const { return m_lbItem; }
    QLabel *lbModo() const { return m_lbModo; }
    QLabel *lb_carga() const { return m_lbCarga; }
    QLabel *lblHoraAtual() const { return m_lblHora; }
    QLabel *lb_operador() const { return m_lbOperador; }
    QLabel *lbvendedor() const { return m_lbVendedor; }
    QLabel *lblconsumidor() const { return m_lbConsumidor; }
    QLineEdit *ed_barra() const { return m_edBarra; }
    QLineEdit *ed_qtde() const { return m_edQtde; }
    QLineEdit *ed_unitario() const { return m_edUnitario; }
    QLineEdit *ed_total_item() const { return m_edTotal; }
    QTableView *grid() const { return m_grid; }
    QListView *grid_topo() const { return m_gridTopo; }
    QMenu *pop_principal() const { return m_popPrincipal; }
    // How much larger than its 1024 x 768 design the screen is drawn (fonts and fixed heights).
    double escala() const { return m_escala; }
    // Item cancellation panel (F5).
    QFrame *pn_cancelar_item() const { return m_pnCancelarItem; }
    QLabel *lb_cancelar_item() const { return m_lbCancelarItem; }
    QLineEdit *ed_cancelar_item() const { return m_edCancelarItem; }
    QWidget *pn_cancelar_item_botoes() const { return m_pnCancelarItemBotoes; }
    QPushButton *bt_cancelar_item_sim() const { return m_btCancelarItemSim; }
    QPushButton *bt_cancelar_item_nao() const { return m_btCancelarItemNao; }
    // Item discount panel (Ctrl+F5).
    QFrame *pn_desc_acres_item() const { return m_pnDescAcresItem; }
    QLabel *lb_desc_acres_item() const { return m_lbDescAcresItem; }
    QLineEdit *ed_desc_acres_item() const { return m_edDescAcresItem; }
    QWidget *pn_desc_acres_item_botoes() const { return m_pnDescAcresItemBotoes; }
    QPushButton *bt_desc_acres_item_sim() const { return m_btDescAcresItemSim; }
    QPushButton *bt_desc_acres_item_nao() const { return m_btDescAcresItemNao; }
    // Coupon-number panel (reprint Ctrl+Shift+P, number change Ctrl+Q).
    QFrame *pn_numero_cupom() const { return m_pnNumeroCupom; }
    QLineEdit *ed_numero_cupom() const { return m_edNumeroCupom; }
    // Prints the DANFE of a stored NFC-e again; an empty number means the last coupon.
    bool reimprime_cupom_fechado(const QString &numero);
    // Ctrl+Q (and the opening, when SOLICITA_ID_CUPOM is 0): the number the open coupon is
    // stored under. Ctrl+Shift+T: the exchange of goods, which cancels the coupon typed.
    void alterar_num_cupomClick();
    void troca_produtoClick();
    // Supervisor password panel: its title names the guarded action.
    QFrame *pn_senha_cancelar() const { return m_pnSenhaCancelar; }
    QLabel *lb_cancelar() const { return m_lbCancelar; }
    QLineEdit *ed_senha() const { return m_edSenha; }
    // Opens the supervisor password panel for the action named `acao` ("Cancelar Item",
    // "Desc/Acresc", ...): an accepted level-4 password runs that action; Esc gives it up.
    void AbrePainelSenha(const QString &acao);
    QTimer &tmrModulo() { return m_tmrModulo; }
    QTimer &TimerTroco() { return m_timerTroco; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void FormCreate();
    void FormShow();
    void criaControles();
    // The drawer opening the supervisor allowed (Ctrl+G, "Abrir Gaveta").
    void abreGavetaAutorizada();
    // Fits fonts and fixed heights to the screen's current size.
    void aplicaEscala();
    QMenu *criaMenu(const QList<ItemMenu> &itens, const QString &nome);
    void mostraMensagem(const QString &texto, CorMensagem cor);
    void atualizaTotais();
    void atualizaCarga();
    void atualizaHora();
    void atualizaImpressora(int tipo);
    void ed_barraEnter();
    void ed_total_itemEnter();
    void mostraValores(double qtde, double unitario, double total);
    bool podeFechar();
    void Sair();
    void AlterarUsuario();
    // The connection label lbModo: empty on a receipt terminal, else the tax authority's
    // service status (green "SEFAZ ONLINE" for status 107, red "SEFAZ OFFLINE" otherwise).
    void EstadoConexao();
    // Unsent contingency notes: sent now when the authority answers (online), else left for
    // the NFC-e sender to send after its next note authorised online.
    void enviaContingencias(bool online);
    // Delivers, in order, the keys that arrived while a sale step ran (a scanner does not
    // wait): each may start a step of its own, during which newer keys wait behind it.
    void entregaTeclasRetidas();
    void PesquisaProdutos();
    void janelaComMensagem(Comando comando, const QString &mensagem);
    void janelaDeOutraParte(Comando comando);
    // Item cancellation (tfrmvenda_cancelaritem.cpp).
    void criaPainelCancelarItem();
    void CancelarItem1Click();
    void ed_cancelar_itemConfirma();
    void fechaPainelCancelarItem();
    void bt_cancelar_item_simClick();
    void bt_cancelar_item_naoClick();
    // Keys while the panel is up (the popup menu is removed meanwhile); true when handled.
    bool teclaPainelCancelarItem(QWidget *alvo, QKeyEvent *tecla);
    // Item discount (tfrmvenda_descontoitem.cpp).
    void criaPainelDescAcresItem();
    void DescAcresItemClick();
    void ed_desc_acres_itemConfirma();
    void fechaPainelDescAcresItem();
    void bt_desc_acres_item_simClick();
    void bt_desc_acres_item_naoClick();
    // Keys while the panel is up (the popup menu is removed meanwhile); true when handled.
    bool teclaPainelDescAcresItem(QWidget *alvo, QKeyEvent *tecla);
    // Opens the discount panel at the item-number step.
    void abrePainelDescAcresItem();
    // Cancels the item confirmed in the cancellation panel.
    void cancelaItemConfirmado();
    // Coupon-number panel (tfrmvenda_numerocupom.cpp).
    void criaPainelNumeroCupom();
    void ReimprimirCupom1Click();
    void abrePainelNumeroCupom(const QString &mensagem);
    void fechaPainelNumeroCupom();
    // Keys while the panel is up; true when handled.
    bool ed_numero_cupomKeyPress(QWidget *alvo, QKeyEvent *tecla);
    // Supervisor password panel (tfrmvenda_senhasupervisor.cpp).
    void criaPainelSenhaCancelar();
    void ed_senhaEnter();
    void ed_senhaExit();
    void ed_senhaConfirma();
    void ed_senhaEsc();
    void executaAcaoSupervisor(const QString &acao);
    // Keys while the panel is up (the popup menu is removed meanwhile); true when handled.
    bool teclaPainelSenha(QWidget *alvo, QKeyEvent *tecla);

    std::unique_ptr<SessaoVenda> m_sessao;
    std::unique_ptr<tef::TelaTEF> m_telaTEF;
    std::unique_ptr<tef::ComprovanteTEFImpressao> m_comprovanteTEF;
    struct TeclaRetida
    {
        QEvent::Type tipo;
        int tecla;
        Qt::KeyboardModifiers modificadores;
        QString texto;
        bool repeticao;
        ushort vezes;
    };
    QList<TeclaRetida> m_teclasRetidas;
    bool m_entregando = false;
    ModeloGridVenda *m_modeloGrid = nullptr;
    ModeloTopoVenda *m_modeloTopo = nullptr;
    MenuAtivo m_menuAtivo = MenuAtivo::Principal;
    QSet<QString> m_ocultos;
    bool m_mostrada = false;
    double m_escala = 0;
    CorMensagem m_corMensagem = CorMensagem::Branco;
    double m_fonteBase = 0; // the screen's own font at the design size, in points
    bool m_fechando = false;
    bool m_pesquisaTouchAtiva = false;
    int m_colunaConsultaProdutos = 0;

    QLabel *m_lbProduto = nullptr;
    QLabel *m_lbTotal = nullptr;
    QLabel *m_lbItem = nullptr;
    QLabel *m_lbModo = nullptr;
    QLabel *m_lbCarga = nullptr;
    QLabel *m_lblHora = nullptr;
    QLabel *m_lbSerie = nullptr;
    QLabel *m_lbEcf = nullptr;
    QLabel *m_lbOperador = nullptr;
    QLabel *m_lbVendedor = nullptr;
    QLabel *m_lbConsumidor = nullptr;
    QLabel *m_imgImpressora = nullptr;
    QLabel *m_imgLogo = nullptr;
    QLabel *m_imgFoto = nullptr;
    QLineEdit *m_edBarra = nullptr;
    QLineEdit *m_edQtde = nullptr;
    QLineEdit *m_edUnitario = nullptr;
    QLineEdit *m_edTotal = nullptr;
    QTableView *m_grid = nullptr;
    QListView *m_gridTopo = nullptr;
    QMenu *m_popPrincipal = nullptr;
    QMenu *m_popFechamento = nullptr;
    QFrame *m_pnCancelarItem = nullptr;
    QLabel *m_lbCancelarItem = nullptr;
    QLineEdit *m_edCancelarItem = nullptr;
    QWidget *m_pnCancelarItemBotoes = nullptr;
    QPushButton *m_btCancelarItemSim = nullptr;
    QPushButton *m_btCancelarItemNao = nullptr;
    QString m_itemCancelar;          // the number confirmed in the panel
    QFrame *m_pnDescAcresItem = nullptr;
    QLabel *m_lbDescAcresItem = nullptr;
    QLineEdit *m_edDescAcresItem = nullptr;
    QWidget *m_pnDescAcresItemBotoes = nullptr;
    QPushButton *m_btDescAcresItemSim = nullptr;
    QPushButton *m_btDescAcresItemNao = nullptr;
    double m_descontoConfirmar = 0;  // the amount shown in the discount panel's confirmation
    QFrame *m_pnNumeroCupom = nullptr;
    QLineEdit *m_edNumeroCupom = nullptr;
    // The message of the command that opened the panel: the message line may have changed
    // since (the opening goes on registering its first item under the panel).
    QString m_acaoNumeroCupom;
    QFrame *m_pnSenhaCancelar = nullptr;
    QLabel *m_lbCancelar = nullptr;
    QLineEdit *m_edSenha = nullptr;

    QTimer m_tmrHoraAtual;
    QTimer m_timerCarga;
    QTimer m_timerTroco;
    QTimer m_timerResposta;
    QTimer m_tmrModulo;
    QTimer m_timerBico;
    QTimer m_timerAbastecimento;
};

} // namespace corvane::sale
