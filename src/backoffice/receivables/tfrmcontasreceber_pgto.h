// The receipt window (Tfrmcontasreceber_pgto, "CONTAS A RECEBER | Recebimento"): discount,
// interest (extra days, or changed after a supervisor unlocks it), the destination ("Caixa" or
// "Banco") and the five payment means of the instalments selected in the receivables window.
// "Gravar" hands the fields to BaixaRecebimento, which asks, writes and prints.
#pragma once

#include "backoffice/receivables/baixarecebimento.h"
#include "backoffice/receivables/receberstore.h"
#include "backoffice/receivables/regrasreceber.h"

#include <QDialog>

class QDateEdit;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QWidget;

namespace corvane::backoffice::receivables {

// What the receivables window hands over.
struct DadosPagamento
{
    Selecao selecao;
    ConfigReceber config;
    QList<Parcela> lista;      // the list with its marks
    ClienteServidor cliente;
    QString textoCliente;      // the customer box
    QDate dataCaixa;           // the till row's DATA (its business day on the server)
};

class Tfrmcontasreceber_pgto : public QDialog
{
    Q_OBJECT
public:
    Tfrmcontasreceber_pgto(Ambiente &ambiente, QWidget *parent, QSqlDatabase servidor, QSqlDatabase local,
                           DadosPagamento dados);

    // The fields as "Gravar" reads them.
    EntradaRecebimento entrada() const;
    bool gravado() const { return m_gravado; }

    // Field exits (what leaving each field recomputes).
    void percentualExit();
    void descontoExit();
    void diasExit();
    void jurosExit();
    void meiosExit();
    void alterarClick(); // F7
    void gravarClick();
    void destinoMudou();

    QDoubleSpinBox *liquido() const { return m_liquido; }
    QDoubleSpinBox *percentual() const { return m_percentual; }
    QDoubleSpinBox *desconto() const { return m_desconto; }
    QDoubleSpinBox *juros() const { return m_juros; }
    QDoubleSpinBox *total() const { return m_total; }
    QSpinBox *dias() const { return m_dias; }
    QDateEdit *pagamento() const { return m_pagamento; }
    QRadioButton *caixa() const { return m_caixa; }
    QRadioButton *banco() const { return m_banco; }
    QDoubleSpinBox *meio(int i) const { return m_meios[i]; }
    QDoubleSpinBox *somatorio() const { return m_somatorio; }
    QDoubleSpinBox *restante() const { return m_restante; }
    QPushButton *btnGravar() const { return m_gravar; }
    QPushButton *btnAlterar() const { return m_alterar; }

protected:
    bool eventFilter(QObject *obj, QEvent *ev) override;
    void showEvent(QShowEvent *ev) override;
    void keyPressEvent(QKeyEvent *ev) override;

private:
    void calculaTotal();
    QDoubleSpinBox *campoValor(const QString &nome, int casas = 2);
    // True when every amount typed is an amount; otherwise the cashier is told why and the
    // field refused gets the focus.
    bool valoresDigitados();

    Ambiente &m_ambiente;
    QSqlDatabase m_servidor, m_local;
    DadosPagamento m_dados;
    double m_taxaJurosAdicional = 0;
    double m_jurosIniciais = 0;
    double m_jurosAbatidos = 0;
    double m_jurosAoEntrar = 0;
    bool m_gravado = false;

    QDoubleSpinBox *m_liquido = nullptr, *m_percentual = nullptr, *m_desconto = nullptr, *m_juros = nullptr,
                   *m_total = nullptr, *m_somatorio = nullptr, *m_restante = nullptr;
    QDoubleSpinBox *m_meios[5] = {};
    QSpinBox *m_dias = nullptr;
    QDateEdit *m_pagamento = nullptr;
    QDate m_pagamentoMostrado; // the payment date the window put in the field
    QRadioButton *m_caixa = nullptr, *m_banco = nullptr;
    QWidget *m_painelMeios = nullptr;
    QPushButton *m_alterar = nullptr, *m_gravar = nullptr, *m_cancelar = nullptr;
};

} // namespace corvane::backoffice::receivables
