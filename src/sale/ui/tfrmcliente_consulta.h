// TfrmCliente_consulta: the customer search of the sale screen (F7). The operator types the
// start of a name, a code or a CPF/CNPJ; Enter on a listed customer shows its card (address,
// status and credit); Enter on the card chooses it. Opened for the store-credit form with
// SelecionaClienteDireto, Enter on a listed customer chooses it at once. The window answers the
// chosen customer (clienteEscolhido()), read afresh from CLIENTE.
#pragma once

#include "sale/store/clientestore.h"

#include <QDialog>

#include <optional>

class QFrame;
class QLabel;
class QLineEdit;
class QTableView;

namespace corvane::sale {

class ModeloClientes;

class TfrmCliente_consulta : public QDialog
{
    Q_OBJECT
public:
    TfrmCliente_consulta(QWidget *parent, ClienteStore store);

    // Enter on a listed customer closes the window with it (the store-credit form).
    void setSelecionaClienteDireto(bool direto) { m_direto = direto; }
    // The customer chosen when the window closed with OK.
    std::optional<LinhaCliente> clienteEscolhido() const { return m_escolhido; }

    void LocalizarCliente(const QString &texto);

    QLineEdit *ed_cliente() const { return m_edCliente; }
    QLabel *lb_status() const { return m_lbStatus; }
    QLabel *lb_cliente() const { return m_lbCliente; }
    QTableView *grid() const { return m_grid; }
    ModeloClientes *modelo() const { return m_modelo; }
    QFrame *pn_cliente_info() const { return m_card; }
    QLabel *rotulo(const char *nome) const; // a card label by its name (lb_nome, lb_disponivel, ...)

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool ed_clienteKeyPress(int tecla);
    bool gridKeyPress(int tecla);
    bool cardKeyPress(int tecla);
    void mostraCartao(const LinhaCliente &c);
    void escondeCartao();
    void mostraNaoEncontrado();

    ClienteStore m_store;
    bool m_direto = false;
    bool m_mostrada = false;
    std::optional<LinhaCliente> m_escolhido;
    std::optional<LinhaCliente> m_noCartao;

    QLineEdit *m_edCliente = nullptr;
    QLabel *m_lbStatus = nullptr;
    QLabel *m_lbCliente = nullptr;
    QTableView *m_grid = nullptr;
    ModeloClientes *m_modelo = nullptr;
    QFrame *m_card = nullptr;
    QLineEdit *m_edit1 = nullptr;
};

} // namespace corvane::sale
