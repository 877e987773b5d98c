/*
 * Builds and checks the parts that the till windows share. The layouts made here have no parent
 * until montar places them in the vertical layout it installs on the dialog. The Enter filter is
 * parented to its button and is destroyed with it. The amount checks read a CampoValor, show a
 * refusal in an error dialog and hand the keyboard back to the field. confirmaRegistrandoFalha
 * turns a database failure during a confirmation into a log line and an error dialog.
 */
#include "backoffice/till/janelacaixa.h"

#include "backoffice/till/campovalor.h"
#include "core/money.h"

#include "platform/ui/erros.h"
#include "backoffice/till/operacoescaixa.h"
#include "platform/ui/dialogservice.h"
#include "platform/ui/focus.h"
#include "platform/ui/substituiaodigitar.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <limits>
#include <type_traits>

namespace corvane::backoffice {

namespace {

// Title, fields (a layout or a widget), then the buttons pushed to the right.
template <typename Campos>
void montar(QDialog *janela, QLabel *titulo, Campos *campos, QPushButton *confirmar, QPushButton *fechar)
{
    // The stretch comes first, so the two buttons keep their natural size and sit at the right
    // edge.
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(confirmar);
    botoes->addWidget(fechar);
    // Passing the dialog installs this as its layout. The title, the fields and the button row are
    // reparented to the dialog as they are added.
    auto *layout = new QVBoxLayout(janela);
    layout->addWidget(titulo);
    // Chosen at compile time: a layout of fields is nested with addLayout and anything else is
    // added as a widget, so one template serves both montaJanela overloads.
    if constexpr (std::is_base_of_v<QLayout, Campos>)
        layout->addLayout(campos);
    else
        layout->addWidget(campos);
    layout->addLayout(botoes);
}

// Clicks its button on Enter.
class EnterClica : public QObject
{
public:
    // The button is the filter's QObject parent, so the filter is destroyed together with the
    // button.
    explicit EnterClica(QPushButton *botao) : QObject(botao), m_botao(botao) {}

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override
    {
        if (objeto == m_botao && evento->type() == QEvent::KeyPress) {
            const auto *tecla = static_cast<QKeyEvent *>(evento);
            // The keypad's Enter arrives carrying KeypadModifier, which is the only modifier let
            // through. Shift+Enter or Ctrl+Enter go on to the normal handling.
            if ((tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter)
                && !(tecla->modifiers() & ~Qt::KeypadModifier)) {
                if (m_botao->isEnabled())
                    m_botao->click();
                // The key is consumed even when the button is disabled, so Enter on a focused
                // button never reaches the window's own key handling.
                return true;
            }
        }
        return QObject::eventFilter(objeto, evento);
    }

private:
    QPushButton *m_botao;
};

} // namespace

void enterClica(QPushButton *botao)
{
    botao->installEventFilter(new EnterClica(botao));
}

QLabel *criaTitulo(const QString &texto, QWidget *parent)
{
    auto *titulo = new QLabel(texto, parent);
    titulo->setObjectName(QStringLiteral("pnl_titulo"));
    titulo->setAlignment(Qt::AlignCenter);
    titulo->setStyleSheet(QStringLiteral("background: #1F3A5F; color: white; font-weight: bold; padding: 8px;"));
    return titulo;
}

QLayout *criaTopoLista(const QString &texto, QDialog *janela)
{
    auto *titulo = new QLabel(texto);
    QFont ft = titulo->font();
    ft.setPointSize(ft.pointSize() + 6);
    ft.setBold(true);
    titulo->setFont(ft);
    auto *fechar = new QPushButton(QStringLiteral("X"));
    fechar->setObjectName(QStringLiteral("bt_fechar"));
    fechar->setFocusPolicy(Qt::NoFocus);
    QObject::connect(fechar, &QPushButton::clicked, janela, &QDialog::reject);
    auto *topo = new QHBoxLayout;
    // Stretch factor 1 gives the title all the spare width, which keeps the X at the right edge.
    topo->addWidget(titulo, 1);
    topo->addWidget(fechar);
    return topo;
}

QPushButton *criaBotao(const QString &texto, const QString &nome, QWidget *parent)
{
    auto *botao = new QPushButton(texto, parent);
    botao->setObjectName(nome);
    // In a QDialog a button is auto-default unless told otherwise. An auto-default button becomes
    // the default when focused and would take Enter from the dialog's key handling.
    botao->setAutoDefault(false);
    return botao;
}

void montaJanela(QDialog *janela, QLabel *titulo, QLayout *campos, QPushButton *confirmar,
                 QPushButton *fechar)
{
    montar(janela, titulo, campos, confirmar, fechar);
}

void montaJanela(QDialog *janela, QLabel *titulo, QWidget *campos, QPushButton *confirmar,
                 QPushButton *fechar)
{
    montar(janela, titulo, campos, confirmar, fechar);
}

bool perguntaTentarDeNovo(const QString &erro, const QString &resposta)
{
    return ui::dialogs().message({QStringLiteral("Erro"),
                                  erro + QStringLiteral("\r\nMensagem: ") + resposta
                                      + QStringLiteral("\r\nDeseja tentar outra vez?"),
                                  ui::MessageIcon::Error, ui::MessageButtons::YesNo})
           == ui::MessageAnswer::Yes;
}

QString recusaValorDigitado(const QString &texto)
{
    // The text is read again with the limit lifted to the largest double. Text that parses this
    // way but is beyond ValorMaximoDigitado in size, of either sign through fabs, is refused as
    // too large. Anything else gets the invalid-value message.
    const std::optional<double> semLimite = core::leValorDigitado(texto, {2, std::numeric_limits<double>::max()});
    if (semLimite && std::fabs(*semLimite) > core::ValorMaximoDigitado)
        return QStringLiteral("Valor acima do permitido! O maior valor aceito é R$ ")
               + core::formataValor(core::ValorMaximoDigitado, 2) + QStringLiteral(".");
    return QStringLiteral("Valor inválido! Digite somente o valor, por exemplo 12,50.");
}

std::optional<double> valorMaiorQueZero(CampoValor *campo)
{
    // A value of 0 or a negative amount gets the "MAIOR que ZERO" message. Only text for which the
    // field gives no value goes through recusaValorDigitado.
    const std::optional<double> valor = campo->valor();
    if (valor && *valor > 0)
        return valor;
    const QString texto = valor ? QStringLiteral("Favor informar um valor MAIOR que ZERO!")
                                : recusaValorDigitado(campo->text());
    ui::dialogs().error(QStringLiteral("Erro"), texto);
    // Given back to be typed over, as a field that just got the keyboard.
    ui::devolveTeclado(campo);
    return std::nullopt;
}

void confirmaRegistrandoFalha(const QString &operacao, const std::function<void()> &confirmar)
{
    // Only db::DatabaseError is caught here; any other exception leaves this function.
    try {
        confirmar();
    } catch (const db::DatabaseError &e) {
        registraLog(operacao + QStringLiteral(": ") + e.message());
        ui::dialogs().error(QStringLiteral("Erro"), e.message());
    }
}

} // namespace corvane::backoffice
