/*
 * Dialog that takes a comanda number, looks up its open items on the server and claims them for
 * this till before accepting. Enter in the field runs FechaComanda and Escape rejects. On
 * acceptance m_escolhida holds the claimed comanda. The store m_store is used for the lookup, and
 * the claim also gets the local database and the till number so that it is recorded as a Comanda
 * pendency.
 */
#include "backoffice/documents/tfcomanda.h"

#include "backoffice/documents/listadocumentos.h"
#include "backoffice/documents/pendenciastore.h"
#include "platform/database/erro.h"
#include "platform/ui/dialogservice.h"
#include "sale/ui/estilojanelas.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace corvane::backoffice::documents {

namespace {

// Shown both when the lookup finds the comanda already in a sale and when the claim below is lost.
const QString TextoTomada = QStringLiteral("Esta comanda não está mais em aberto: outro caixa já levou os seus itens.");

} // namespace

TFComanda::TFComanda(QWidget *parent, QSqlDatabase servidor, QSqlDatabase local, int caixa)
    : QDialog(parent), m_store(std::move(servidor)), m_local(std::move(local)), m_caixa(caixa)
{
    setObjectName(QStringLiteral("FComanda"));
    setWindowTitle(QStringLiteral("Comanda/Mesa"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint | Qt::WindowTitleHint);
    setStyleSheet(QString::fromLatin1(sale::EstiloJanelaVenda));
    auto *rotulo = new QLabel(QStringLiteral("Número da Comanda"));
    rotulo->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 14pt;"));
    m_edit = new QLineEdit;
    m_edit->setObjectName(QStringLiteral("editComanda"));
    m_edit->setAlignment(Qt::AlignRight);
    m_edit->setStyleSheet(QStringLiteral("font-size: 18pt;"));
    // Allows an optional minus and up to 12 digits or dots; dots are dropped as thousands
    // separators before the value is read.
    m_edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9.]{0,12}")), m_edit));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(rotulo);
    layout->addWidget(m_edit);
    setFixedSize(340, 130);
    m_edit->setFocus();
}

void TFComanda::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    // Enter is taken only while the field has focus; otherwise the default dialog handling runs.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_edit->hasFocus()) {
        FechaComanda();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFComanda::FechaComanda()
{
    QString texto = m_edit->text().trimmed();
    // "1.234" becomes 1234.
    texto.remove(QLatin1Char('.'));
    const qint64 valor = texto.toLongLong();
    // Empty, zero or unparsable text does nothing and leaves the dialog open.
    if (valor == 0)
        return;
    // Twelve digits can exceed an int: 3000000000 is refused here, as is any negative.
    if (valor < 0 || valor > std::numeric_limits<int>::max()) {
        ui::dialogs().message({QStringLiteral("Atenção"), QStringLiteral("Favor digitar o numero da comanda"),
                               ui::MessageIcon::Warning, ui::MessageButtons::Ok});
        return;
    }
    const int numero = int(valor);
    std::optional<MesaEscolhida> comanda;
    bool emVenda = false;
    try {
        comanda = leMesa(m_store, numero);
        // Asked only when no open comanda was found, telling "taken by another till" apart from
        // "no items".
        emVenda = !comanda && m_store.emVenda(numero);
    } catch (const db::DatabaseError &e) {
        ui::dialogs().error(QStringLiteral("Erro"), e.message());
        return;
    }
    if (emVenda) {
        ui::dialogs().message({QStringLiteral("Atenção"), TextoTomada, ui::MessageIcon::Warning, ui::MessageButtons::Ok});
        return;
    }
    if (!comanda) {
        QApplication::beep();
        ui::dialogs().message({QStringLiteral("Atenção!"), QStringLiteral("Não tem itens lançados para esta comanda!"),
                               ui::MessageIcon::None, ui::MessageButtons::Ok});
        return;
    }
    // Stops when recusaProdutosSemCadastro answers true, before anything is claimed.
    if (recusaProdutosSemCadastro(comanda->itens, QStringLiteral("da comanda ") + QString::number(numero)))
        return;
    // Confirmation comes before the claim, so a refusal leaves the comanda untouched on the
    // server.
    if (!ui::dialogs().question(QStringLiteral("Atenção"),
                                QStringLiteral("Confirma a impressão do cupom para esta comanda?")))
        return;
    QString alteracao;
    // The claim fills alteracao, which the third callback turns into its message; a lost claim
    // shows TextoTomada, and every failure keeps the dialog open.
    if (!reivindicaComAviso(
            [&] { return reivindicaMesa(m_store, m_local, *comanda, TipoPendencia::Comanda, m_caixa, &alteracao); },
            TextoTomada, nullptr,
            [&] { return textoMesaAlterada(TipoPendencia::Comanda, numero, alteracao); }))
        return;
    // Set only after a won claim, so a caller reading it after Accepted gets the claimed comanda.
    m_escolhida = comanda;
    accept();
}

} // namespace corvane::backoffice::documents
