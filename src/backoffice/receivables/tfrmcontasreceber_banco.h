// The bank posting window (TfrmContasreceber_banco, "CONTAS A RECEBER | Banco") and the account
// lookup (Tfrmloc_contacorrente, "CONTA CORRENTE | Localizar").
//
// The bank window gathers the posting (date, account, document, history) and answers it; the
// receipt writes it with everything else in one unit of work. "Gravar" needs an account the
// operator chose (typed and found — leaving "Conta:" with Enter or Tab, or at "Gravar" itself —
// or picked in the lookup); the lookup answers an account only
// for Enter or a double click — Esc chooses nothing, wherever the search had moved.
#pragma once

#include "backoffice/receivables/receberstore.h"

#include <QDialog>

#include <optional>

class QDateEdit;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace corvane::backoffice::receivables {

class Tfrmloc_contacorrente : public QDialog
{
    Q_OBJECT
public:
    Tfrmloc_contacorrente(QWidget *parent, const QList<ContaCorrente> &contas);

    std::optional<ContaCorrente> resultado() const { return m_resultado; }
    QLineEdit *localizar() const { return m_localizar; }
    QTableWidget *grid() const { return m_grid; }
    // Moves the current row to the first account whose number starts with `texto` (upper-cased);
    // no such account leaves it where it was.
    void localiza(const QString &texto);

protected:
    bool eventFilter(QObject *obj, QEvent *ev) override;

private:
    void escolhe();
    QList<ContaCorrente> m_contas;
    std::optional<ContaCorrente> m_resultado;
    QLineEdit *m_localizar = nullptr;
    QTableWidget *m_grid = nullptr;
};

class TfrmContasreceber_banco : public QDialog
{
    Q_OBJECT
public:
    TfrmContasreceber_banco(QWidget *parent, QSqlDatabase servidor, const QDate &data, const QString &historico);

    // The posting, when "Gravar" accepted it.
    std::optional<LancamentoBanco> resultado() const { return m_resultado; }

    QDateEdit *data() const { return m_data; }
    QLineEdit *conta() const { return m_conta; }
    QLineEdit *nomeBanco() const { return m_banco; }
    QLineEdit *documento() const { return m_documento; }
    QLineEdit *historico() const { return m_historico; }
    QPushButton *btnLocalizar() const { return m_localizarConta; }
    QPushButton *btnGravar() const { return m_gravar; }

    void contaExit();
    void localizarClick();
    void gravarClick();

protected:
    bool eventFilter(QObject *obj, QEvent *ev) override;
    void showEvent(QShowEvent *ev) override;

private:
    void aplicaConta(const ContaCorrente &c);
    // The typed account, when none is chosen for it yet, looked up without a lookup window: found,
    // it is the chosen one (number and bank name shown); the focus stays where it is.
    void escolheContaDigitada();

    ReceberStore m_store;
    std::optional<ContaCorrente> m_contaEscolhida;
    std::optional<LancamentoBanco> m_resultado;
    QDateEdit *m_data = nullptr;
    QLineEdit *m_conta = nullptr, *m_banco = nullptr, *m_documento = nullptr, *m_historico = nullptr;
    QPushButton *m_localizarConta = nullptr, *m_gravar = nullptr, *m_cancelar = nullptr;
};

} // namespace corvane::backoffice::receivables
