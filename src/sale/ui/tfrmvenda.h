// TfrmVenda ("Venda Balcão"): the sale screen. It composes one widget per panel, each drawn
// from the sale session and handling its own keys: the heading (cabecalhovenda.h), the message
// line (linhamensagem.h), the coupon (painelcupom.h), the item being entered (painelitem.h),
// the totals (paineltotais.h), the salesperson and consumer (painelconsumidor.h), the foot
// (rodapevenda.h) and the panels raised over the screen (item cancellation, item discount,
// coupon number, supervisor password; painelsobreposto.h).
//
// The screen's key preview sees every key first: keys that arrive while a sale step runs (or
// while the screen is being shown, the recovery's question included) wait their turn, and so do
// the codes a scanner types into a window the sale opened meanwhile (leitorjanelas.h); a raised
// panel takes the keys while it is up; otherwise every command is an item of the active popup
// menu (pop_principal, or pop_fechamento while the closing panel is open), dispatched by the
// keyboard map (mapateclas.h) before any control sees the key, and what is left goes to the item
// panel. The commands whose windows other parts of the program bring reach the plug-in place
// (janelasvenda.h).
#pragma once

#include "sale/ambientevenda.h"
#include "sale/core/mapateclas.h"
#include "sale/core/sessaovenda.h"
#include "sale/store/armazemvenda.h"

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
struct CartaoACancelar;
class TelaTEF;
class ComprovanteTEFImpressao;
class TEFPrincipal;
} // namespace corvane::tef

namespace corvane::sale {

class CabecalhoVenda;
class LinhaMensagem;
class PainelCancelarItem;
class PainelConsumidor;
class PainelCupom;
class PainelDescontoItem;
class PainelItem;
class PainelNumeroCupom;
class PainelSenha;
class PainelSobreposto;
class PainelTotais;
class LeitorJanelas;
class RodapeVenda;

class TfrmVenda : public QDialog, public AvisoVenda
{
    Q_OBJECT
public:
    // `ambiente`: what the screen takes of the running program (outlives the screen); `db`: the
    // local database; an invalid handle takes the program's local database. The session and the
    // stores the screen hands its windows (armazem()) work on it.
    TfrmVenda(QWidget *parent, AmbienteVenda &ambiente, QSqlDatabase db = QSqlDatabase());

    // The sale's message dialogs, in the till's message dialog.
    void avisa(const QString &texto, const QString &titulo) override;
    bool confirma(const QString &texto, const QString &titulo) override;
    ~TfrmVenda() override;

    SessaoVenda &sessao() { return *m_sessao; }
    // The sale's stores: what the screen and the windows it opens read and write through.
    const ArmazemVenda &armazem() const { return m_armazem; }
    // The product search's second column, as the shop's setting was when the screen was shown.
    int colunaConsultaProdutos() const { return m_colunaConsultaProdutos; }
    AmbienteVenda &ambiente() const { return m_ambiente; }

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
    // The administrative transaction that refunds a card of a cancelled coupon, the card's data
    // given to the card client as it asks for them.
    void CancelaCartaoAdministrativo(const tef::CartaoACancelar &cartao);
    // The program's card side with this screen's message line, cancel button and receipt
    // report hooked (no set-up: a card payment on a terminal without TEF uses it too).
    tef::TEFPrincipal &LigaTEF();
    tef::TelaTEF *telaTEF() const { return m_telaTEF.get(); }
    tef::ComprovanteTEFImpressao *comprovanteTEF() const { return m_comprovanteTEF.get(); }
    // "CANCELAR TEF (ESC)": asks the running card dialogue to stop.
    void btncancelartefClick();
    // The menu whose keys are active.
    MenuAtivo menuAtivo() const { return m_menuAtivo; }
    void setMenuAtivo(MenuAtivo menu) { m_menuAtivo = menu; }
    // Hides or shows a menu item (its key then does not fire).
    void setItemOculto(const QString &nome, bool oculto);
    // True when at least one whole day lies between now and the till's opening.
    static bool DiaCaixaMudou(const QDateTime &dataAbertura, const QDateTime &agora);

    // One tick of the companion module's timer: skipped while a sale step runs.
    void tmrModuloTimer();

    QLabel *lb_produto() const;
    QLabel *lb_total() const;
    QLabel *lb_item() const;
    QLabel *lbModo() const;
    QLabel *lb_carga() const;
    QLabel *lblHoraAtual() const;
    QLabel *lb_operador() const;
    QLabel *lbvendedor() const;
    QLabel *lblconsumidor() const;
    QLineEdit *ed_barra() const;
    QLineEdit *ed_qtde() const;
    QLineEdit *ed_unitario() const;
    QLineEdit *ed_total_item() const;
    QTableView *grid() const;
    QListView *grid_topo() const;
    QMenu *pop_principal() const { return m_popPrincipal; }
    // How much larger than its 1024 x 768 design the screen is drawn (fonts and fixed heights).
    double escala() const { return m_escala; }
    // Item cancellation panel (F5).
    QFrame *pn_cancelar_item() const;
    QLabel *lb_cancelar_item() const;
    QLineEdit *ed_cancelar_item() const;
    QWidget *pn_cancelar_item_botoes() const;
    QPushButton *bt_cancelar_item_sim() const;
    QPushButton *bt_cancelar_item_nao() const;
    // Item discount panel (Ctrl+F5).
    QFrame *pn_desc_acres_item() const;
    QLabel *lb_desc_acres_item() const;
    QLineEdit *ed_desc_acres_item() const;
    QWidget *pn_desc_acres_item_botoes() const;
    QPushButton *bt_desc_acres_item_sim() const;
    QPushButton *bt_desc_acres_item_nao() const;
    // Coupon-number panel (reprint Ctrl+Shift+P, number change Ctrl+Q).
    QFrame *pn_numero_cupom() const;
    QLineEdit *ed_numero_cupom() const;
    // Prints the DANFE of a stored NFC-e again, on the template of the sale's DANFE; an empty
    // number means the last coupon. `naoImpresso` (when given) gets what the operator is told
    // when nothing was printed (a number no coupon has), else is emptied.
    bool reimprime_cupom_fechado(const QString &numero, QString *naoImpresso = nullptr);
    // Ctrl+Q (and the opening, when SOLICITA_ID_CUPOM is 0): the number the open coupon is
    // stored under. Ctrl+Shift+T: the exchange of goods, which cancels the coupon typed.
    void alterar_num_cupomClick();
    void troca_produtoClick();
    // Supervisor password panel: its title names the guarded action.
    QFrame *pn_senha_cancelar() const;
    QLabel *lb_cancelar() const;
    QLineEdit *ed_senha() const;
    // Opens the supervisor password panel for the action named `acao` ("Cancelar Item",
    // "Desc/Acresc", ...): an accepted level-4 password runs that action; Esc gives it up.
    void AbrePainelSenha(const QString &acao);
    // A supervisor accepted on the password panel for "Cancelar Cupom": the cancellation it runs
    // asks no one again.
    bool cancelamentoLiberado() const { return m_cancelamentoLiberado; }
    QTimer &tmrModulo() { return m_tmrModulo; }
    QTimer &TimerTroco() { return m_timerTroco; }

    // The header's authority label: "SEFAZ ONLINE" (green) or "SEFAZ OFFLINE" (red). Each note
    // the closing issues tells it anew (authorised online, or issued in contingency).
    void mostraSefaz(bool online);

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
    // The administrative transaction, for `cartao` when given.
    void modoAdministrativo(const tef::CartaoACancelar *cartao);
    // Fits fonts and fixed heights to the screen's current size.
    void aplicaEscala();
    // The captions of the item panel and of the totals in one column.
    void alinhaRotulos();
    QMenu *criaMenu(const QList<ItemMenu> &itens, const QString &nome);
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
    // The action the supervisor's password was given for.
    void executaAcaoSupervisor(const QString &acao);
    // The supervisor refused (or Esc left) the password panel of `acao`.
    void recusaAcaoSupervisor(const QString &acao);

    // A sale step runs, or the screen's showing does (its windows and questions).
    bool ocupada() const;
    // Puts a key press after the keys held so far.
    void retem(const QKeyEvent &tecla);

    AmbienteVenda &m_ambiente;
    ArmazemVenda m_armazem;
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
    bool m_mostrando = false;
    LeitorJanelas *m_leitor = nullptr;
    MenuAtivo m_menuAtivo = MenuAtivo::Principal;
    QSet<QString> m_ocultos;
    bool m_mostrada = false;
    double m_escala = 0;
    double m_fonteBase = 0; // the screen's own font at the design size, in points
    bool m_pesquisaTouchAtiva = false;
    int m_colunaConsultaProdutos = 0;

    CabecalhoVenda *m_cabecalho = nullptr;
    LinhaMensagem *m_mensagem = nullptr;
    PainelCupom *m_cupom = nullptr;
    PainelItem *m_item = nullptr;
    PainelTotais *m_totais = nullptr;
    PainelConsumidor *m_consumidor = nullptr;
    RodapeVenda *m_rodape = nullptr;
    PainelCancelarItem *m_cancelarItem = nullptr;
    PainelDescontoItem *m_descontoItem = nullptr;
    PainelNumeroCupom *m_numeroCupom = nullptr;
    PainelSenha *m_senha = nullptr;
    // The raised panels in the order they take the keys (the password panel comes over the others).
    QList<PainelSobreposto *> m_sobrepostos;
    QMenu *m_popPrincipal = nullptr;
    QMenu *m_popFechamento = nullptr;

    QTimer m_timerTroco;
    QTimer m_timerResposta;
    QTimer m_tmrModulo;
    QTimer m_timerBico;
    QTimer m_timerAbastecimento;
    bool m_cancelamentoLiberado = false;
};

} // namespace corvane::sale
