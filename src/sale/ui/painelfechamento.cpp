#include "sale/ui/painelfechamento.h"

#include "core/money.h"
#include "platform/ui/substituiaodigitar.h"
#include "platform/ui/validadorvalor.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QTimer>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

#include <algorithm>
#include <functional>
#include <unordered_map>

namespace corvane::sale {

// A key held down reaches a window of the program as its first press and then its repeats,
// which the window system sends in one of three ways: marked as repeats; as presses with no
// release in between (detectable auto-repeat); or as a release and a press stamped with the
// same time (a hand never releases a key and presses it again within the same millisecond).
// The first repeats of a hold often come unmarked, so the marks alone tell nothing. While
// `ativo` answers true (the closing panel shown, its closing running), the repeats of the keys
// that move or decide (Enter, Tab, Esc, the function keys) reach no widget; so do the repeats of
// such a key pressed while it was true, until that key is released. Only the window system's
// own events are judged, at the window they reach first.
class TeclasSeguradas : public QObject
{
public:
    TeclasSeguradas(std::function<bool()> ativo, QObject *pai) : QObject(pai), m_ativo(std::move(ativo))
    {
        qApp->installEventFilter(this);
    }
    ~TeclasSeguradas() override
    {
        if (qApp)
            qApp->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if ((e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease) || !e->spontaneous()
            || !o->isWindowType())
            return false;
        const auto *k = static_cast<QKeyEvent *>(e);
        Estado &t = m_teclas[k->nativeScanCode() ? k->nativeScanCode() : quint32(k->key())];
        const bool decide = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || k->key() == Qt::Key_Tab
                            || k->key() == Qt::Key_Backtab || k->key() == Qt::Key_Escape
                            || (k->key() >= Qt::Key_F1 && k->key() <= Qt::Key_F35);
        if (e->type() == QEvent::KeyRelease) {
            t.abaixada = false;
            t.soltou = true;
            t.soltaEm = k->timestamp();
            // A marked release of a hold: the key is still down.
            return k->isAutoRepeat() && decide && (t.segura || m_ativo());
        }
        const bool repetida = k->isAutoRepeat() || t.abaixada || (t.soltou && t.soltaEm == k->timestamp());
        t.abaixada = true;
        if (!repetida)
            t.segura = m_ativo();
        return repetida && decide && (t.segura || m_ativo());
    }

private:
    struct Estado
    {
        bool abaixada = false; // pressed, not released since
        bool soltou = false;
        quint64 soltaEm = 0;   // the window system's time of its last release
        bool segura = false;   // its last real press came while `ativo`
    };
    std::function<bool()> m_ativo;
    std::unordered_map<quint32, Estado> m_teclas;
};

namespace {

QLineEdit *valor(QWidget *pai, bool somenteLeitura)
{
    auto *e = new QLineEdit(pai);
    e->setAlignment(Qt::AlignRight);
    e->setReadOnly(somenteLeitura);
    ui::aceitaSoValor(e);
    // What is typed replaces the amount shown, however the field got the keyboard.
    ui::substituiAoDigitar(e);
    QFont f = e->font();
    f.setPointSize(14);
    f.setBold(true);
    e->setFont(f);
    return e;
}

QLabel *rotulo(const QString &texto, QWidget *pai)
{
    auto *l = new QLabel(texto, pai);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

} // namespace

PainelFechamento::PainelFechamento(RegrasFechamento::Config config, QWidget *parent)
    : QFrame(parent), m_cfg(config), m_regras(config)
{
    setObjectName(QStringLiteral("pn_fechamento"));
    setFrameShape(QFrame::Box);
    // Opaque and light over the sale screen's dark background, so the grid never shows through.
    setPalette(QApplication::style()->standardPalette());
    setAutoFillBackground(true);
    auto *grade = new QGridLayout(this);
    auto *titulo = new QLabel(QStringLiteral("F I N A L I Z A R  V E N D A"), this);
    QFont ft = titulo->font();
    ft.setPointSize(16);
    ft.setBold(true);
    titulo->setFont(ft);
    titulo->setAlignment(Qt::AlignCenter);
    grade->addWidget(titulo, 0, 0, 1, 3);

    cb_desc_acre = new QComboBox(this);
    cb_desc_acre->setObjectName(QStringLiteral("cb_desc_acre"));
    for (int k = 0; k < 4; ++k)
        cb_desc_acre->addItem(RegrasFechamento::textoTipo(k));
    ED_DESC_ACRE = valor(this, false);
    ED_DESC_ACRE->setObjectName(QStringLiteral("ED_DESC_ACRE"));
    grade->addWidget(cb_desc_acre, 1, 0);
    grade->addWidget(ED_DESC_ACRE, 1, 1, 1, 2);

    ed_total_pagar = valor(this, true);
    ed_total_pagar->setObjectName(QStringLiteral("ed_total_pagar"));
    grade->addWidget(rotulo(QStringLiteral("TOTAL A PAGAR"), this), 2, 0);
    grade->addWidget(ed_total_pagar, 2, 1, 1, 2);

    for (int i = 0; i < 3; ++i) {
        cb_forma[i] = new QComboBox(this);
        cb_forma[i]->setObjectName(QStringLiteral("cb_forma%1").arg(i + 1));
        cb_forma[i]->addItems(m_cfg.formas);
        cb_forma_parcela[i] = new QComboBox(this);
        cb_forma_parcela[i]->setObjectName(QStringLiteral("cb_forma_parcela%1").arg(i + 1));
        for (int p = 1; p <= 12; ++p)
            cb_forma_parcela[i]->addItem(QString::number(p));
        ed_forma[i] = valor(this, false);
        ed_forma[i]->setObjectName(QStringLiteral("ed_forma%1").arg(i + 1));
        m_rotulos[i] = rotulo(QStringLiteral("%1a. FORMA").arg(i + 1), this);
        grade->addWidget(m_rotulos[i], 3 + 2 * i, 0, 1, 3);
        grade->addWidget(cb_forma[i], 4 + 2 * i, 0);
        grade->addWidget(cb_forma_parcela[i], 4 + 2 * i, 1);
        grade->addWidget(ed_forma[i], 4 + 2 * i, 2);
    }
    ed_totalizador = valor(this, true);
    ed_totalizador->setObjectName(QStringLiteral("ed_totalizador"));
    ed_troco = valor(this, true);
    ed_troco->setObjectName(QStringLiteral("ed_troco"));
    grade->addWidget(rotulo(QStringLiteral("TOTALIZADOR"), this), 9, 0);
    grade->addWidget(ed_totalizador, 9, 1, 1, 2);
    m_rotuloTroco = rotulo(QStringLiteral("TROCO"), this);
    grade->addWidget(m_rotuloTroco, 10, 0);
    grade->addWidget(ed_troco, 10, 1, 1, 2);
    bt_confirmar_fechamento = new QPushButton(QStringLiteral("CONFIRMAR"), this);
    bt_confirmar_fechamento->setObjectName(QStringLiteral("bt_confirmar_fechamento"));
    bt_cancelar_fechamento = new QPushButton(QStringLiteral("CANCELAR (ESC)"), this);
    bt_cancelar_fechamento->setObjectName(QStringLiteral("bt_cancelar_fechamento"));
    grade->addWidget(bt_confirmar_fechamento, 12, 0, 1, 2);
    grade->addWidget(bt_cancelar_fechamento, 12, 2);
    btncancelartef = new QPushButton(QStringLiteral("CANCELAR TEF (ESC)"), this);
    btncancelartef->setObjectName(QStringLiteral("btncancelartef"));
    // The focus stays where the closing left it; Esc or a click presses it.
    btncancelartef->setFocusPolicy(Qt::NoFocus);
    btncancelartef->hide();
    grade->addWidget(btncancelartef, 13, 0, 1, 3);
    // The panel presses its buttons itself. The sale screen is a dialog: an auto-default button
    // that once had the keyboard stays the screen's default, and an Enter that no field takes
    // (on the kind list, say) would press CONFIRMAR and close the sale.
    for (QPushButton *b : {bt_confirmar_fechamento, bt_cancelar_fechamento, btncancelartef})
        b->setAutoDefault(false);
    // Hidden slots leave their room empty above the buttons instead of spreading the rows apart.
    grade->setRowStretch(11, 1);
    connect(btncancelartef, &QPushButton::clicked, this, [this] { emit cancelarTEF(); });

    connect(bt_confirmar_fechamento, &QPushButton::clicked, this, [this] { confirma(); });
    // The adjustment's kind chosen in its list by any means (F6, the keys of the list, a click,
    // the companion module) is the kind the amount is taken in.
    connect(cb_desc_acre, &QComboBox::currentIndexChanged, this, [this](int tipo) {
        if (!m_mostrando && tipo >= 0 && tipo != m_regras.venda().tipoAjuste)
            aplica(m_regras.mudaTipo(tipo));
    });
    // A form or an instalment count chosen by any means (keys, wheel, a click in the list) is
    // the one CONFIRMAR closes.
    for (int i = 0; i < 3; ++i) {
        connect(cb_forma[i], &QComboBox::currentIndexChanged, this, [this, i] {
            if (!m_mostrando)
                m_regras.escolheForma(i + 1, cb_forma[i]->currentText());
        });
        connect(cb_forma_parcela[i], &QComboBox::currentIndexChanged, this, [this, i] {
            if (!m_mostrando)
                m_regras.escolheParcelas(i + 1, cb_forma_parcela[i]->currentIndex() + 1);
        });
    }
    connect(bt_cancelar_fechamento, &QPushButton::clicked, this, [this] {
        hide();
        emit cancelado();
    });
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
    m_seguradas = new TeclasSeguradas([this] { return isVisible() || m_fechando; }, this);
}

bool PainelFechamento::abre(bool cupomAberto, const VendaFechamento &venda,
                            const std::optional<VendaFechamento> &registrada)
{
    const RespostaFechamento r =
        registrada ? m_regras.retoma(cupomAberto, *registrada) : m_regras.abre(cupomAberto, venda);
    if (r.recusado) {
        aplica(r);
        return false;
    }
    show();
    aplica(r);
    return true;
}

void PainelFechamento::confirma()
{
    // One closing at a time: the card client's and the authority's waits process events, and
    // an Enter or a click there must not start the closing again inside itself.
    // A key held back while the closing ran reaches a panel already gone: no second closing.
    if (m_fechando || !isVisible())
        return;
    m_fechando = true;
    bt_confirmar_fechamento->setEnabled(false);
    struct Fim
    {
        PainelFechamento *p;
        ~Fim()
        {
            p->m_fechando = false;
            p->bt_confirmar_fechamento->setEnabled(true);
        }
    } fim{this};
    emit confirmar(m_regras.venda());
}

void PainelFechamento::supervisorRecusou()
{
    m_regras.supervisorRecusou();
    mostraValores();
}

std::optional<double> PainelFechamento::numero(const QLineEdit *edit)
{
    return core::leValorDigitado(edit->text());
}

RespostaFechamento PainelFechamento::recusaNumero(CampoFechamento campo)
{
    // The text stays for the operator to mend; nothing of it is taken.
    RespostaFechamento r;
    r.mensagem = QStringLiteral("Valor inválido! Digite somente o valor, por exemplo 12,50.");
    r.cor = CorAviso::Vermelho;
    r.esperaMs = 2000;
    r.foco = campo;
    r.recusado = true;
    return r;
}

void PainelFechamento::saiDoCampo(QObject *o, bool segueOCaminho)
{
    // What the field shows is what the closing takes: the rule of leaving it runs on Enter,
    // Tab and a click elsewhere alike. A click keeps the focus where the operator put it.
    RespostaFechamento r;
    if (o == ED_DESC_ACRE) {
        const std::optional<double> v = numero(ED_DESC_ACRE);
        r = v ? m_regras.saiAjuste(*v) : recusaNumero(CampoFechamento::Ajuste);
    } else {
        for (int i = 0; i < 3; ++i)
            if (o == ed_forma[i]) {
                const CampoFechamento campo = CampoFechamento(int(CampoFechamento::Valor1) + i);
                const std::optional<double> v = numero(ed_forma[i]);
                r = v ? m_regras.saiValor(i + 1, *v) : recusaNumero(campo);
            }
    }
    if (!segueOCaminho && !r.recusado)
        r.foco = CampoFechamento::Nenhum;
    if (r.recusado) {
        // The refused text stays in its field to be mended.
        auto *e = qobject_cast<QLineEdit *>(o);
        const QString texto = e ? e->text() : QString();
        aplica(r);
        if (e) {
            e->setText(texto);
            e->setModified(true);
            e->selectAll();
        }
        return;
    }
    aplica(r);
}

QWidget *PainelFechamento::campo(CampoFechamento c) const
{
    switch (c) {
    case CampoFechamento::Ajuste:
        return ED_DESC_ACRE;
    case CampoFechamento::Forma1:
    case CampoFechamento::Forma2:
    case CampoFechamento::Forma3:
        return cb_forma[int(c) - int(CampoFechamento::Forma1)];
    case CampoFechamento::Parcela1:
    case CampoFechamento::Parcela2:
    case CampoFechamento::Parcela3:
        return cb_forma_parcela[int(c) - int(CampoFechamento::Parcela1)];
    case CampoFechamento::Valor1:
    case CampoFechamento::Valor2:
    case CampoFechamento::Valor3:
        return ed_forma[int(c) - int(CampoFechamento::Valor1)];
    case CampoFechamento::Confirmar:
        return bt_confirmar_fechamento;
    case CampoFechamento::Nenhum:
        break;
    }
    return nullptr;
}

void PainelFechamento::mostraValores()
{
    m_mostrando = true;
    const VendaFechamento &v = m_regras.venda();
    const int casas = m_cfg.casas;
    cb_desc_acre->setCurrentIndex(v.tipoAjuste);
    cb_desc_acre->setEnabled(!m_regras.ajusteTravado());
    ED_DESC_ACRE->setEnabled(!m_regras.ajusteTravado());
    const bool percentual = v.tipoAjuste == DescontoPercentual || v.tipoAjuste == AcrescimoPercentual;
    ED_DESC_ACRE->setText(core::formataValor(v.valorAjuste, 2) + (percentual ? QStringLiteral("%") : QString()));
    ed_total_pagar->setText(core::formataValor(v.totalPagar, casas));
    for (int i = 0; i < 3; ++i) {
        const bool visivel = m_regras.slotVisivel(i + 1);
        m_rotulos[i]->setVisible(visivel);
        cb_forma[i]->setVisible(visivel);
        ed_forma[i]->setVisible(visivel);
        cb_forma_parcela[i]->setVisible(visivel && m_regras.parcelasVisiveis(i + 1));
        cb_forma[i]->setEnabled(!m_regras.retomado());
        cb_forma_parcela[i]->setEnabled(!m_regras.retomado());
        // Read-only rather than disabled: the amounts stay as legible as the totals below.
        ed_forma[i]->setReadOnly(m_regras.retomado());
        cb_forma[i]->setCurrentIndex(m_cfg.formas.indexOf(v.pagamentos[i].forma));
        if (v.pagamentos[i].parcelas > 0)
            cb_forma_parcela[i]->setCurrentIndex(v.pagamentos[i].parcelas - 1);
        ed_forma[i]->setText(core::formataValor(v.pagamentos[i].valor, casas));
    }
    ed_totalizador->setText(core::formataValor(v.totalizador, casas));
    // An amount still due is told as such, never as a negative change.
    m_rotuloTroco->setText(v.troco < 0 ? QStringLiteral("FALTA PAGAR") : QStringLiteral("TROCO"));
    ed_troco->setText(core::formataValor(v.troco < 0 ? -v.troco : v.troco, casas));
    // The change in red when there is some, white otherwise.
    ed_troco->setStyleSheet(m_regras.trocoVermelho() ? QStringLiteral("color: red;") : QStringLiteral("color: white;"
                                                                                                      "background: black;"));
    m_mostrando = false;
}

void PainelFechamento::aplica(const RespostaFechamento &r)
{
    mostraValores();
    if (!r.mensagem.isEmpty())
        emit mensagem(r.mensagem, r.cor, r.esperaMs);
    if (!r.dialogo.isEmpty())
        emit dialogo(r.dialogo);
    if (r.pedeSupervisor) {
        emit pedeSupervisor();
        // The supervisor's password panel has the keyboard: its answer moves the closing on
        // (or takes the adjustment back); the road's next field waits for it.
        QWidget *foco = window()->focusWidget();
        if (foco && foco != this && !isAncestorOf(foco))
            return;
    }
    if (QWidget *w = campo(r.foco)) {
        m_mostrando = true;
        w->setFocus();
        m_mostrando = false;
        entrou(w);
    }
    if (r.confirmar)
        confirma();
}

void PainelFechamento::entrou(QObject *o)
{
    RespostaFechamento r;
    if (o == ED_DESC_ACRE)
        r = m_regras.entraAjuste();
    for (int i = 0; i < 3; ++i) {
        if (o == cb_forma[i])
            r = m_regras.entraForma(i + 1);
        if (o == ed_forma[i])
            r = m_regras.entraValor(i + 1);
    }
    if (o == bt_confirmar_fechamento)
        r = m_regras.entraConfirmar();
    if (o == bt_cancelar_fechamento)
        r.mensagem = QStringLiteral("[ENTER] Cancela o fechamento...");
    if (!r.mensagem.isEmpty())
        emit mensagem(r.mensagem, r.cor, r.esperaMs);
}

void PainelFechamento::pagaTudo(int k)
{
    if (m_fechando)
        return;
    aplica(m_regras.teclaPagaTudo(k));
}

void PainelFechamento::proximoTipo()
{
    if (m_fechando)
        return;
    if (ED_DESC_ACRE->hasFocus())
        aplica(m_regras.teclaF6());
}

CampoFechamento PainelFechamento::campoDe(const QObject *o) const
{
    if (o == ED_DESC_ACRE)
        return CampoFechamento::Ajuste;
    if (o == bt_confirmar_fechamento)
        return CampoFechamento::Confirmar;
    for (int i = 0; i < 3; ++i) {
        if (o == cb_forma[i])
            return CampoFechamento(int(CampoFechamento::Forma1) + i);
        if (o == cb_forma_parcela[i])
            return CampoFechamento(int(CampoFechamento::Parcela1) + i);
        if (o == ed_forma[i])
            return CampoFechamento(int(CampoFechamento::Valor1) + i);
    }
    return CampoFechamento::Nenhum;
}

void PainelFechamento::voltar()
{
    if (m_fechando)
        return;
    QWidget *w = focusWidget();
    // CANCELAR (reached with Tab from CONFIRMAR) is left for CONFIRMAR, its only neighbour.
    if (w == bt_cancelar_fechamento) {
        RespostaFechamento r;
        r.foco = CampoFechamento::Confirmar;
        aplica(r);
        return;
    }
    const CampoFechamento atual = campoDe(w);
    if (atual == CampoFechamento::Nenhum)
        return;
    // The amount typed in the field being left counts.
    for (int i = 0; i < 3; ++i)
        if (w == ed_forma[i] && ed_forma[i]->isModified()) {
            const std::optional<double> v = numero(ed_forma[i]);
            if (!v) {
                aplica(recusaNumero(CampoFechamento(int(CampoFechamento::Valor1) + i)));
                return;
            }
            m_regras.teclaVoltar();
            m_regras.saiValor(i + 1, *v);
            mostraValores();
        }
    RespostaFechamento r;
    r.foco = m_regras.campoAnterior(atual);
    if (r.foco != atual)
        aplica(r);
}

void PainelFechamento::cancelar()
{
    if (btncancelartef->isVisible()) {
        btncancelartef->click();
        return;
    }
    if (m_fechando)
        return;
    hide();
    emit cancelado();
}

bool PainelFechamento::tecla(QObject *o, int key, bool repetida)
{
    // While the closing runs only Esc reaches it (it stops a card payment); nothing else may
    // change what is being closed.
    if (m_fechando && key != Qt::Key_Escape)
        return true;
    // One press, one step of the road: the repeats of an Enter (or Tab) held down would run on
    // through the forms and the amounts to CONFIRMAR and close the sale.
    if (repetida && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab))
        return true;
    if (key >= Qt::Key_F1 && key <= Qt::Key_F5) {
        pagaTudo(key - Qt::Key_F1 + 1);
        return true;
    }
    if (key == Qt::Key_F6) {
        if (o == ED_DESC_ACRE)
            aplica(m_regras.teclaF6());
        return true;
    }
    // The keys that move leave CANCELAR for CONFIRMAR (voltar), its only neighbour: every arrow,
    // as a button's own arrows would take the keyboard out of the panel. On CONFIRMAR the arrows
    // back go back by the road as Shift+Tab does (never to a total shown read-only); its arrows
    // on reach CANCELAR as Tab does.
    const bool seta = key == Qt::Key_Left || key == Qt::Key_Up || key == Qt::Key_Right || key == Qt::Key_Down;
    if (o == bt_cancelar_fechamento && (key == Qt::Key_Tab || seta))
        key = Qt::Key_Backtab;
    if (o == bt_confirmar_fechamento && (key == Qt::Key_Left || key == Qt::Key_Up))
        key = Qt::Key_Backtab;
    if (key == Qt::Key_F11 || key == Qt::Key_Backtab) {
        voltar();
        return true;
    }
    // Tab goes on as Enter does, by the closing's road.
    if (key == Qt::Key_Tab && campoDe(o) != CampoFechamento::Nenhum && o != bt_confirmar_fechamento)
        key = Qt::Key_Return;
    if (key == Qt::Key_Escape) {
        cancelar();
        return true;
    }
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    // The kind chosen, its amount.
    if (o == cb_desc_acre) {
        RespostaFechamento r;
        r.foco = CampoFechamento::Ajuste;
        aplica(r);
        return true;
    }
    if (o == ED_DESC_ACRE) {
        saiDoCampo(o, true);
        return true;
    }
    for (int i = 0; i < 3; ++i) {
        if (o == cb_forma[i]) {
            m_regras.escolheForma(i + 1, cb_forma[i]->currentText());
            const RespostaFechamento s = m_regras.saiForma(i + 1);
            aplica(s.recusado || s.foco != CampoFechamento::Nenhum ? s : m_regras.enterForma(i + 1));
            return true;
        }
        if (o == cb_forma_parcela[i]) {
            m_regras.escolheParcelas(i + 1, cb_forma_parcela[i]->currentIndex() + 1);
            RespostaFechamento r;
            r.foco = CampoFechamento(int(CampoFechamento::Valor1) + i);
            aplica(r);
            return true;
        }
        if (o == ed_forma[i]) {
            saiDoCampo(o, true);
            return true;
        }
    }
    // A button acts when this Enter is released on it (soltou).
    if (o == bt_confirmar_fechamento || o == bt_cancelar_fechamento) {
        m_botaoPressionado = o;
        m_teclaPressionada = key;
        return true;
    }
    return false;
}

bool PainelFechamento::soltou(QObject *o, const QKeyEvent &k)
{
    if (k.key() != Qt::Key_Return && k.key() != Qt::Key_Enter)
        return false;
    if (o != m_botaoPressionado || k.key() != m_teclaPressionada)
        return false;
    // A marked release of a hold: the key is still down, the press still the button's.
    if (k.isAutoRepeat())
        return true;
    m_botaoPressionado = nullptr;
    if (m_fechando || !isVisible())
        return true;
    if (o == bt_confirmar_fechamento) {
        confirma();
    } else {
        hide();
        emit cancelado();
    }
    return true;
}

bool PainelFechamento::valorForaDoCampo(QObject *o, const QKeyEvent &k)
{
    const QString texto = k.text();
    if (m_fechando || m_regras.retomado() || texto.size() != 1
        || (k.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    const QChar c = texto.at(0);
    if (!c.isDigit() && c != QLatin1Char(',') && c != QLatin1Char('.'))
        return false;
    const CampoFechamento campo = campoDe(o);
    int i = -1;
    if (campo >= CampoFechamento::Forma1 && campo <= CampoFechamento::Forma3) {
        i = int(campo) - int(CampoFechamento::Forma1);
        // The form shown is the one chosen, as Enter would take it.
        m_regras.escolheForma(i + 1, cb_forma[size_t(i)]->currentText());
        const RespostaFechamento r = m_regras.saiForma(i + 1);
        if (r.recusado) {
            aplica(r);
            return true;
        }
    } else if (campo >= CampoFechamento::Parcela1 && campo <= CampoFechamento::Parcela3) {
        i = int(campo) - int(CampoFechamento::Parcela1);
        m_regras.escolheParcelas(i + 1, cb_forma_parcela[size_t(i)]->currentIndex() + 1);
    } else if (campo == CampoFechamento::Confirmar || o == bt_cancelar_fechamento) {
        // On CANCELAR too: an amount typed there is the payment's, never dropped.
        const CampoFechamento v = m_regras.campoAnterior(CampoFechamento::Confirmar);
        if (v >= CampoFechamento::Valor1 && v <= CampoFechamento::Valor3)
            i = int(v) - int(CampoFechamento::Valor1);
    }
    if (i < 0)
        return false;
    // The amount starts in the slot's value field, which takes this key and the ones after it;
    // Enter there applies it as typed.
    QLineEdit *campoValor = ed_forma[size_t(i)];
    m_mostrando = true;
    campoValor->setFocus();
    m_mostrando = false;
    campoValor->clear();
    const RespostaFechamento r = m_regras.entraValor(i + 1);
    emit mensagem(r.mensagem, r.cor, r.esperaMs);
    QKeyEvent copia(QEvent::KeyPress, k.key(), k.modifiers(), k.text(), k.isAutoRepeat(), k.count());
    QApplication::sendEvent(campoValor, &copia);
    return true;
}

bool PainelFechamento::eventFilter(QObject *o, QEvent *e)
{
    // An amount typed where no amount goes (a form or instalment list, CONFIRMAR) is never
    // dropped: it is the amount of the slot the closing's road is at.
    if (e->type() == QEvent::KeyPress) {
        const auto *k = static_cast<QKeyEvent *>(e);
        // Another key pressed: the Enter pressed on a button before is not that button's any more.
        if (!k->isAutoRepeat())
            m_botaoPressionado = nullptr;
        if (valorForaDoCampo(o, *k))
            return true;
        return tecla(o, k->key(), k->isAutoRepeat()) || QFrame::eventFilter(o, e);
    }
    if (e->type() == QEvent::KeyRelease && soltou(o, *static_cast<QKeyEvent *>(e)))
        return true;
    // The keyboard gone elsewhere: an Enter released there presses no button here.
    if (e->type() == QEvent::FocusOut && o == m_botaoPressionado)
        m_botaoPressionado = nullptr;
    // While a card payment's dialogue runs the message line is the card client's.
    if (e->type() == QEvent::FocusIn && !m_mostrando && !btncancelartef->isVisible())
        entrou(o);
    // An amount typed and left by a click (or any move but a window's) is applied as shown.
    if (e->type() == QEvent::FocusOut && !m_mostrando && !m_fechando && isVisible()) {
        const Qt::FocusReason razao = static_cast<QFocusEvent *>(e)->reason();
        auto *campoValor = qobject_cast<QLineEdit *>(o);
        if (campoValor && campoValor->isModified() && !campoValor->isReadOnly()
            && razao != Qt::ActiveWindowFocusReason && razao != Qt::PopupFocusReason)
            saiDoCampo(o, false);
    }
    return QFrame::eventFilter(o, e);
}

} // namespace corvane::sale
