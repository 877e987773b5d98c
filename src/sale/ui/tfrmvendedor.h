// The salesperson choice at the opening of a sale (IDENTIFICA_VENDEDOR 0).
//
// TfrmVendedor ("Identificar Vendedor"): the operator types a code or the start of a name; a
// unique match shows the name, several open TfrmVendedorConsulta. "Confirmar" closes with the
// salesperson shown, and is refused while none is. Messages go to the sale screen's message line.
#pragma once

#include "sale/store/vendedorstore.h"

#include <QDialog>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QStandardItemModel;

namespace corvane::sale {

class SessaoVenda;

class TfrmVendedorConsulta : public QDialog
{
    Q_OBJECT
public:
    TfrmVendedorConsulta(QWidget *parent, VendedorStore store);

    std::optional<LinhaVendedor> vendedorEscolhido() const { return m_escolhido; }
    void Localizar(const QString &texto);

    QLineEdit *edtVendedor() const { return m_edit; }
    QLabel *lb_status() const { return m_lbStatus; }
    QLabel *lb_cliente() const { return m_lbCliente; }
    QTableView *grid() const { return m_grid; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    VendedorStore m_store;
    QList<LinhaVendedor> m_linhas;
    std::optional<LinhaVendedor> m_escolhido;
    bool m_mostrada = false;
    QLineEdit *m_edit = nullptr;
    QLabel *m_lbStatus = nullptr;
    QLabel *m_lbCliente = nullptr;
    QTableView *m_grid = nullptr;
    QStandardItemModel *m_modelo = nullptr;
};

class TfrmVendedor : public QDialog
{
    Q_OBJECT
public:
    // `sessao`: the sale whose message line shows the prompts (may be null).
    TfrmVendedor(QWidget *parent, VendedorStore store, SessaoVenda *sessao);
    ~TfrmVendedor() override;

    // 0 none, 1 exactly one (its name goes into the edit), 2 several.
    int LocalizarVendedor();
    void LimpaCampos();
    // The salesperson shown when the window closed with OK.
    std::optional<LinhaVendedor> vendedorEscolhido() const { return m_escolhido; }

    // Opens the full search for `texto`; answers the chosen salesperson. Replaceable (tests).
    std::function<std::optional<LinhaVendedor>(QWidget *dono, const QString &texto)> abreConsulta;

    QLineEdit *edtVendedor() const { return m_edit; }
    QPushButton *btnConfirmar() const { return m_confirmar; }
    QPushButton *btnCancelar() const { return m_cancelar; }

    void btnConfirmarClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void edtVendedorEnter();
    void mensagem(const QString &texto, bool erro);

    VendedorStore m_store;
    SessaoVenda *m_sessao = nullptr;
    std::optional<LinhaVendedor> m_unico;     // the one match of the last search
    std::optional<LinhaVendedor> m_escolhido;
    QString m_pesquisado;                     // the text of the last search
    QLineEdit *m_edit = nullptr;
    QPushButton *m_confirmar = nullptr;
    QPushButton *m_cancelar = nullptr;
};

} // namespace corvane::sale
