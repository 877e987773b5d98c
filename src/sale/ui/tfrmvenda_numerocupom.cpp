// The sale screen's coupon-number panel: the reprint of a stored NFC-e (Ctrl+Shift+P, no coupon
// open), the exchange of goods (Ctrl+Shift+T, no coupon open: the coupon typed is cancelled and
// its items offered again) and the number the open coupon is stored under (Ctrl+Q, and the
// opening when SOLICITA_ID_CUPOM is 0). Each command writes its message on the message line; the
// panel keeps which one opened it, since the opening goes on writing there under the panel.
#include "sale/ui/tfrmvenda.h"

#include "app/globais.h"
#include "app/tfrmmodulo.h"
#include "platform/ui/focus.h"
#include "platform/ui/inputlock.h"
#include "sale/nfce/reimpressaonfce.h"
#include "sale/ui/janelasvenda.h"
#include "sale/ui/painelvenda.h"
#include "sale/ui/tfrmvenda_troca.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>

namespace corvane::sale {

namespace {

const QString MensagemReimprimir = QStringLiteral("REIMPRIMIR CUPOM...");
const QString MensagemAlterar = QStringLiteral("ALTERAR NUMERO DO CUPOM...");
const QString MensagemTroca = QStringLiteral("DIGITE O NUMERO DO CUPOM...");

} // namespace

void TfrmVenda::criaPainelNumeroCupom()
{
    m_pnNumeroCupom = new QFrame(this);
    m_pnNumeroCupom->setObjectName(QStringLiteral("pn_numero_cupom"));
    m_pnNumeroCupom->setFrameShape(QFrame::Panel);
    m_pnNumeroCupom->setStyleSheet(QStringLiteral("QFrame#pn_numero_cupom { background: #0b1f33; }"));
    auto *linha = new QHBoxLayout(m_pnNumeroCupom);
    auto *rotulo = new QLabel(QStringLiteral("Num. Cupom:"), m_pnNumeroCupom);
    rotulo->setObjectName(QStringLiteral("lb_numero_cupom"));
    m_edNumeroCupom = new QLineEdit(m_pnNumeroCupom);
    m_edNumeroCupom->setObjectName(QStringLiteral("ed_numero_cupom"));
    m_edNumeroCupom->setAlignment(Qt::AlignRight);
    m_edNumeroCupom->setValidator(new QIntValidator(0, 999999999, m_edNumeroCupom));
    m_edNumeroCupom->installEventFilter(new MantemFoco(m_edNumeroCupom, m_pnNumeroCupom));
    linha->addWidget(rotulo);
    linha->addWidget(m_edNumeroCupom);
    m_pnNumeroCupom->move(300, 300);
    m_pnNumeroCupom->resize(360, 50);
    m_pnNumeroCupom->hide();
}

void TfrmVenda::ReimprimirCupom1Click()
{
    if (m_sessao->EstadoCupom.aberto) {
        m_sessao->Imprime_display(QStringLiteral("CUPOM ABERTO!"), CorMensagem::Vermelho);
        return;
    }
    abrePainelNumeroCupom(MensagemReimprimir);
}

void TfrmVenda::troca_produtoClick()
{
    if (m_sessao->EstadoCupom.aberto) {
        m_sessao->Imprime_display(QStringLiteral("CUPOM ABERTO!"), CorMensagem::Vermelho);
        return;
    }
    abrePainelNumeroCupom(MensagemTroca);
}

void TfrmVenda::alterar_num_cupomClick()
{
    if (!m_sessao->EstadoCupom.aberto) {
        m_sessao->Imprime_display(QStringLiteral("CUPOM NÃO ABERTO!"), CorMensagem::Vermelho);
        return;
    }
    abrePainelNumeroCupom(MensagemAlterar);
}

void TfrmVenda::abrePainelNumeroCupom(const QString &mensagem)
{
    m_grid->viewport()->update();
    m_acaoNumeroCupom = mensagem;
    m_sessao->Imprime_display(mensagem, CorMensagem::Branco);
    m_edNumeroCupom->show();
    m_pnNumeroCupom->show();
    m_pnNumeroCupom->raise();
    // The field shows its number with four digits ("000#").
    m_edNumeroCupom->setText(QStringLiteral("0000"));
    ui::focusControl(m_edNumeroCupom);
    m_edNumeroCupom->selectAll();
}

void TfrmVenda::fechaPainelNumeroCupom()
{
    m_acaoNumeroCupom.clear();
    m_sessao->Imprime_display(QStringLiteral("INFORME O PRODUTO..."), CorMensagem::Branco);
    m_pnNumeroCupom->hide();
    ui::focusControl(m_edBarra);
}

bool TfrmVenda::reimprime_cupom_fechado(const QString &numero)
{
    if (const std::function<ReimpressaoCupom::Assinatura> reimprime = janelasVenda().resposta<ReimpressaoCupom>())
        return reimprime(numero);
    app::Tfrmmodulo *modulo = app::frmmodulo;
    if (!modulo)
        return false;
    nfce::ReimpressaoNFCe reimpressao(m_sessao->banco(), modulo->FiscalNFCe(), modulo->FiscalDANFENFCe());
    reimpressao.configurar = [modulo] { modulo->ConfigurarNFCe(); };
    return reimpressao.reimprime_cupom_fechado(numero);
}

bool TfrmVenda::ed_numero_cupomKeyPress(QWidget *alvo, QKeyEvent *tecla)
{
    const int k = tecla->key();
    if (k == Qt::Key_Escape) {
        app::globais().SaidaLiberada = true;
        fechaPainelNumeroCupom();
        ui::InputLock::release();
        return true;
    }
    if (alvo == m_edNumeroCupom && (k == Qt::Key_Return || k == Qt::Key_Enter)) {
        // A number of 0 (the field as it opened) means the last coupon.
        QString texto = m_edNumeroCupom->text().trimmed();
        if (texto.toLongLong() == 0)
            texto.clear();
        const QString mensagem = m_acaoNumeroCupom;
        if (mensagem == MensagemTroca) {
            // The panel stays when the coupon could not be cancelled.
            if (trocaMercadoria(*this, texto))
                fechaPainelNumeroCupom();
            else if (m_pnNumeroCupom->isVisible())
                ui::focusControl(m_edNumeroCupom);
        } else if (mensagem == MensagemAlterar) {
            m_sessao->NumeroCupomAberto = texto;
            fechaPainelNumeroCupom();
        } else if (mensagem == MensagemReimprimir) {
            m_sessao->Imprime_display(QStringLiteral("REIMPRIMINDO CUPOM: ") + texto, CorMensagem::Branco);
            {
                TravaEntrada trava;
                reimprime_cupom_fechado(texto);
            }
            fechaPainelNumeroCupom();
        }
        return true;
    }
    if (alvo == m_edNumeroCupom) {
        if (!tecla->text().isEmpty())
            mostraNoDisplay(tecla->text());
        return false;
    }
    // Function keys and shortcuts do nothing while the panel is up.
    const bool atalho = (tecla->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) != Qt::NoModifier;
    return atalho || (k >= Qt::Key_F1 && k <= Qt::Key_F35);
}

} // namespace corvane::sale
