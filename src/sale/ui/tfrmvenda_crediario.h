// TfrmVenda_Crediario ("Crediário"): the store-credit form of the closing. The operator finds the
// customer by name, code or CPF, checks the situation and the credit, chooses the number of
// instalments and confirms; blocked credit is refused, credit short of the amount asks whether
// to go on, and a customer in situation 2 (or a Yes to that question) needs a supervisor.
#pragma once

#include "sale/closing/servicosfechamento.h"
#include "sale/store/armazemvenda.h"

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QFrame;

namespace corvane::sale {

class TfrmVenda_Crediario : public QDialog
{
    Q_OBJECT
public:
    // `armazem`: where the customers are looked up; `totalCrediario`: the amount paid in
    // store-credit forms.
    TfrmVenda_Crediario(ArmazemVenda armazem, double totalCrediario, QWidget *parent = nullptr);

    // 1 when exactly one customer matches the typed text (shown), 2 when several, 0 when none.
    int LocalizarCliente();
    // "Confirmar": the checks, then the form closes accepted with the result.
    void bt_gravar_crediarioClick();
    // The customer and instalment count handed back (after "Confirmar").
    std::optional<CrediarioConfirmado> resultado() const { return m_resultado; }
    // Fuel-station mode: the vehicle panel pn_veiculo (kilometres, plate, salesperson) is shown
    // and its values are handed back with the customer.
    void setModoPosto(bool posto);
    // The sale screen's message line: what each field asks for as it takes the focus.
    std::function<void(const QString &)> mensagem;

    QLineEdit *ed_cred_cliente;
    QSpinBox *ed_cred_prestacao;
    QLabel *lb_cred_codigo, *lb_cred_nome, *lb_cred_endereco, *lb_cred_cidade, *lb_cred_cpf, *lb_cred_situacao,
        *lb_cred_limite, *lb_cred_utilizado, *lb_cred_disponivel, *lb_aviso;
    QFrame *pn_tampa;
    QFrame *pn_veiculo;
    QLineEdit *ed_consumid_km, *ed_consumid_placa, *ed_consumid_vendedor;
    QPushButton *bt_gravar_crediario;
    QPushButton *bt_cancelar_crediario;

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void PreencherDadosCliente(const ClienteCrediario *cliente);

    ArmazemVenda m_armazem;
    double m_total;
    std::optional<ClienteCrediario> m_cliente;
    std::optional<CrediarioConfirmado> m_resultado;
};

} // namespace corvane::sale
