/*
 * Runs the coupon-number panel. Each command first checks whether a coupon is open and refuses on
 * the message line; otherwise abre shows the panel and keeps the command's message in m_acao.
 * Enter in the field then dispatches on m_acao to the exchange, the renumbering or the reprint.
 * Esc, or the end of a command, calls fecha, which clears m_acao, writes "INFORME O PRODUTO..."
 * and puts the focus back on the code field.
 */
#include "sale/ui/painelnumerocupom.h"

#include "platform/ui/focus.h"
#include "platform/ui/inputlock.h"
#include "sale/ui/painelvenda.h"
#include "sale/ui/tfrmvenda.h"
#include "sale/ui/tfrmvenda_troca.h"

#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>

namespace corvane::sale {

namespace {

const QString MensagemReimprimir = QStringLiteral("REIMPRIMIR CUPOM...");
const QString MensagemAlterar = QStringLiteral("ALTERAR NUMERO DO CUPOM...");
const QString MensagemTroca = QStringLiteral("DIGITE O NUMERO DO CUPOM...");
const QString TextoReimpressoSemItens = QStringLiteral("DANFE REIMPRESSO SEM OS ITENS");

} // namespace

PainelNumeroCupom::PainelNumeroCupom(TfrmVenda &tela) : PainelSobreposto(tela, QStringLiteral("pn_numero_cupom"))
{
    auto *linha = new QHBoxLayout(this);
    auto *rotulo = new QLabel(QStringLiteral("Num. Cupom:"), this);
    rotulo->setObjectName(QStringLiteral("lb_numero_cupom"));
    m_ed = new QLineEdit(this);
    m_ed->setObjectName(QStringLiteral("ed_numero_cupom"));
    m_ed->setAlignment(Qt::AlignRight);
    // Only digit strings from 0 to 999999999 can be typed, and the opening "0000" passes too.
    m_ed->setValidator(new QIntValidator(0, 999999999, m_ed));
    m_ed->installEventFilter(new MantemFoco(m_ed, this));
    linha->addWidget(rotulo);
    linha->addWidget(m_ed);
    move(300, 300);
    resize(360, 50);
    hide();
}

void PainelNumeroCupom::reimprimir()
{
    if (m_tela.sessao().EstadoCupom.aberto) {
        m_tela.sessao().Imprime_display(QStringLiteral("CUPOM ABERTO!"), CorMensagem::Vermelho);
        return;
    }
    abre(MensagemReimprimir);
}

void PainelNumeroCupom::trocaMercadoria()
{
    if (m_tela.sessao().EstadoCupom.aberto) {
        m_tela.sessao().Imprime_display(QStringLiteral("CUPOM ABERTO!"), CorMensagem::Vermelho);
        return;
    }
    abre(MensagemTroca);
}

void PainelNumeroCupom::alterarNumero()
{
    if (!m_tela.sessao().EstadoCupom.aberto) {
        m_tela.sessao().Imprime_display(QStringLiteral("CUPOM NÃO ABERTO!"), CorMensagem::Vermelho);
        return;
    }
    abre(MensagemAlterar);
}

void PainelNumeroCupom::abre(const QString &mensagem)
{
    m_tela.grid()->viewport()->update();
    // The message doubles as the command's key: tecla compares m_acao with these constants, so
    // they must stay distinct, and the text shown is also what selects the branch.
    m_acao = mensagem;
    m_tela.sessao().Imprime_display(mensagem, CorMensagem::Branco);
    m_ed->show();
    show();
    raise();
    // The field shows its number with four digits ("000#").
    m_ed->setText(QStringLiteral("0000"));
    ui::focusControl(m_ed);
    // Selected, so the first digit typed replaces the zeros instead of being appended to them.
    m_ed->selectAll();
}

void PainelNumeroCupom::fecha()
{
    m_acao.clear();
    m_tela.sessao().Imprime_display(QStringLiteral("INFORME O PRODUTO..."), CorMensagem::Branco);
    hide();
    ui::focusControl(m_tela.ed_barra());
}

bool PainelNumeroCupom::tecla(QWidget *alvo, QKeyEvent *tecla)
{
    const int k = tecla->key();
    if (k == Qt::Key_Escape) {
        // Esc leaves from any widget without acting on the number, and is always reported as
        // taken.
        m_tela.ambiente().sessao().SaidaLiberada = true;
        fecha();
        ui::InputLock::release();
        return true;
    }
    if (alvo == m_ed && (k == Qt::Key_Return || k == Qt::Key_Enter)) {
        SessaoVenda &s = m_tela.sessao();
        // A number of 0 (the field as it opened) means the last coupon.
        QString texto = m_ed->text().trimmed();
        // The test is numeric: "0000" or "0" becomes an empty text, while "0042" stays "0042",
        // because the trimmed text goes on, not the number.
        if (texto.toLongLong() == 0)
            texto.clear();
        const QString mensagem = m_acao;
        if (mensagem == MensagemTroca) {
            // The panel stays when the coupon could not be cancelled.
            if (sale::trocaMercadoria(m_tela, texto))
                fecha();
            else if (isVisible())
                ui::focusControl(m_ed);
        } else if (mensagem == MensagemAlterar) {
            // The text as typed, empty for zero, becomes the open coupon's stored number, with no
            // further check here.
            s.NumeroCupomAberto = texto;
            fecha();
        } else if (mensagem == MensagemReimprimir) {
            s.Imprime_display(QStringLiteral("REIMPRIMINDO CUPOM: ") + texto, CorMensagem::Branco);
            bool reimpresso = false;
            QString naoImpresso;
            {
                // The TravaEntrada lives only for the reprint call; its scope ends before fecha
                // moves the focus.
                TravaEntrada trava;
                reimpresso = m_tela.reimprime_cupom_fechado(texto, &naoImpresso);
            }
            fecha();
            // The reprint leaves the item lines out, and a number no coupon has printed nothing:
            // the cashier is told so for a while.
            const QString aviso = reimpresso ? TextoReimpressoSemItens : naoImpresso;
            // Empty when nothing was reprinted and no reason came back; the line then keeps
            // fecha's "INFORME O PRODUTO...".
            if (!aviso.isEmpty()) {
                s.Imprime_display(aviso, reimpresso ? CorMensagem::Branco : CorMensagem::Vermelho);
                // The timer belongs to the screen. After three seconds it restores the prompt only
                // if the line still shows this warning, so a message written in the meantime is
                // kept.
                QTimer::singleShot(3000, &m_tela, [&s, aviso] {
                    if (s.mensagem() == aviso)
                        s.Imprime_display(QStringLiteral("INFORME O PRODUTO..."), CorMensagem::Branco);
                });
            }
        }
        return true;
    }
    // Other keys in the field are echoed on the display and left for the field to take.
    if (alvo == m_ed) {
        if (!tecla->text().isEmpty())
            mostraNoDisplay(tecla->text());
        return false;
    }
    return teclaSemEfeito(tecla);
}

} // namespace corvane::sale
