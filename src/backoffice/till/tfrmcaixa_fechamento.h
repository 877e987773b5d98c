// TfrmCaixa_Fechamento ("Caixa - Fechamento"): the till's (or an operator's) closing.
//
// Shows the period's summary ("Fechamento"), the non-fiscal rows ("Outros") and the payment
// forms ("Formas Pagto."); "Leitura X" prints the summary as a reading; F2 or the finalise
// button, after the supervisor's authorisation, prints the closing, closes the till or ends the
// operator's shift, stores the closing record and then mails the report when so configured (a
// mail that cannot go is told and logged and may be sent again; it never keeps the till open).
// "Selecionar outro período..." (supervisor) reads another period; a chosen period is never
// finalised. Its menu repeats F2, asks the fiscal printer layer for the gross sale and the last
// reduction, opens the fiscal menu (F8) and leaves (Esc). The work is FechamentoCaixa's; the window shows it and asks.
#pragma once

#include "backoffice/till/fechamentocaixa.h"

#include "backoffice/ambiente.h"

#include <QDialog>
#include <QSqlDatabase>

#include <functional>
#include <memory>

class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;

namespace corvane::backoffice::till {

class TfrmCaixa_Fechamento : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmCaixa_Fechamento(Ambiente &ambiente, QWidget *parent = nullptr, QSqlDatabase db = QSqlDatabase());
    ~TfrmCaixa_Fechamento() override;

    // True at creation (till closing); the opener sets false for an operator closing before
    // showing the window.
    bool bFecharCaixa = true;

    // The supervisor's authorisation (the sale screen's); without one nothing is authorised.
    std::function<bool()> autorizaSupervisor;
    // How the closing report is mailed (the program's e-mail by default).
    EnvioEmail enviaEmail;
    // True once the window finalised a closing.
    bool finalizado() const { return m_finalizado; }

    void LeituraX();
    void Finalizar();
    void SelecionarOutroPeriodo();
    void Filtrar();
    // Menu "Informações do ECF" and the fiscal menu (F8).
    void VendaBruta();
    void TotalizadorGeral();
    void MenuFiscal();

    // What happens on "Deseja desligar o computador?" answered yes; tests install their own.
    static void setDesligaComputador(std::function<void()> desliga);

    const FechamentoCaixa *fechamento() const { return m_fechamento.get(); }
    QTableWidget *grid_fechamento() const { return m_gridFechamento; }
    QTableWidget *grid_outros() const { return m_gridOutros; }
    QTableWidget *grid_formas() const { return m_gridFormas; }
    QPushButton *bt_finalizar() const { return m_btFinalizar; }
    QPushButton *bt_leitura() const { return m_btLeitura; }
    QPushButton *bt_outroPeriodo() const { return m_btOutroPeriodo; }
    QGroupBox *box_periodo() const { return m_boxPeriodo; }
    QDateEdit *ed_de() const { return m_de; }
    QDateEdit *ed_ate() const { return m_ate; }
    QLabel *lb_titulo() const { return m_titulo; }
    QLineEdit *ed_operador() const { return m_operador; }

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void FormShow();
    void preencheGrades();
    // Mails the recorded closing's report; on a failure tells, logs and offers to send again.
    void enviaRelatorioPorEmail();
    static constexpr int TentativasEmail = 5;
    void avisa(const QString &texto);

    Ambiente &m_ambiente;
    QSqlDatabase m_db;
    std::unique_ptr<FechamentoCaixa> m_fechamento;
    bool m_mostrado = false;
    bool m_finalizado = false;
    QLabel *m_titulo = nullptr;
    QLineEdit *m_data = nullptr;
    QLabel *m_lbOperador = nullptr;
    QLineEdit *m_operador = nullptr;
    QLineEdit *m_caixa = nullptr;
    QStackedWidget *m_paginas = nullptr;
    QTableWidget *m_gridFechamento = nullptr;
    QTableWidget *m_gridOutros = nullptr;
    QTableWidget *m_gridFormas = nullptr;
    QPushButton *m_btLeitura = nullptr;
    QPushButton *m_btFinalizar = nullptr;
    QPushButton *m_btOutroPeriodo = nullptr;
    QPushButton *m_btSair = nullptr;
    QGroupBox *m_boxPeriodo = nullptr;
    QDateEdit *m_de = nullptr;
    QDateEdit *m_ate = nullptr;
};

} // namespace corvane::backoffice::till
