// The receivables window (Tfrmcontasreceber, "CONTAS A RECEBER | Módulo de Consulta e Baixa"):
// the store-credit instalments of one customer or bank slip from the shop's server database,
// with their days late, interest, fine and amount due; the operator selects instalments and
// receives them (the receipt window). Also the receipts of an instalment and the products and
// services of its sale, the bank-slip number change and the legend. And the bank-slip list
// (Tfrmcontasreceber_boleto_achado, "Boletos Encontrados") of a search that found several.
//
// The window runs no SQL: ReceberStore answers; the list shown is the window's own copy.
#pragma once

#include "backoffice/ambiente.h"
#include "backoffice/receivables/receberstore.h"
#include "backoffice/receivables/regrasreceber.h"

#include <QDialog>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace corvane::backoffice::receivables {

// A modal pick list: Enter or a double click chooses the current row, Esc chooses nothing.
class ListaEscolha : public QDialog
{
    Q_OBJECT
public:
    ListaEscolha(QWidget *parent, const QString &titulo, const QStringList &colunas,
                 const QList<QStringList> &linhas);
    // The chosen row's index, or -1.
    int escolhida() const { return m_escolhida; }
    QTableWidget *grid() const { return m_grid; }

protected:
    bool eventFilter(QObject *obj, QEvent *ev) override;

private:
    QTableWidget *m_grid = nullptr;
    int m_escolhida = -1;
};

// The instalments a bank-slip search found; the result is the chosen row's Nosso Número.
class Tfrmcontasreceber_boleto_achado : public ListaEscolha
{
    Q_OBJECT
public:
    Tfrmcontasreceber_boleto_achado(QWidget *parent, const QList<Parcela> &parcelas);
    QString CodigoLocalizado() const;

private:
    QList<Parcela> m_parcelas;
};

class Tfrmcontasreceber : public QDialog
{
    Q_OBJECT
public:
    // `servidor`: the shop's server database; `local`: this terminal's (the receipt's record).
    Tfrmcontasreceber(Ambiente &ambiente, QWidget *parent, QSqlDatabase servidor, QSqlDatabase local);

    // Enter in the customer box.
    void localizaCliente();
    // The search button (Ctrl+L).
    void botaoLocalizarClick();
    // bfiltrarClick: the search under the situation choice.
    void bfiltrarClick();
    // Space / double click on the current row.
    void alternaSelecao();
    void receberClick();  // F2
    void liquidarClick(); // F3
    void nossoNumeroClick();
    void mostraLegenda();

    const QList<Parcela> &lista() const { return m_lista; }
    const Selecao &selecao() const { return m_selecao; }
    const ConfigReceber &config() const { return m_config; }
    const std::optional<ClienteServidor> &cliente() const { return m_cliente; }

    QLineEdit *edit1() const { return m_edit1; }
    QLineEdit *edit2() const { return m_edit2; }
    QLineEdit *edit3() const { return m_edit3; }
    QComboBox *comboSituacao() const { return m_combo; }
    QTableWidget *grid() const { return m_grid; }
    QTabWidget *paginas() const { return m_paginas; }
    QLabel *rotuloTotalSelecao() const { return m_totalSelecao; }
    QLabel *rotulo(const QString &nome) const;
    QPushButton *btnFechar() const { return m_fechar; }

protected:
    void keyPressEvent(QKeyEvent *ev) override;
    bool eventFilter(QObject *obj, QEvent *ev) override;
    void showEvent(QShowEvent *ev) override;

private:
    FiltroSituacao filtro() const;
    void preencheGrid();
    void mostraTotais(const QList<Parcela> &lista);
    void mostraSelecao();
    void mostraCliente();
    void escolheCliente(const QList<ClienteServidor> &clientes);
    void mostraLinhaAtual();
    void mostraRecebimentos();
    void mostraProdutos();
    void erroBanco(const QString &mensagem);
    bool aplicaBusca(const QList<Parcela> &parcelas);

    ReceberStore m_store;
    Ambiente &m_ambiente;
    QSqlDatabase m_local;
    ConfigReceber m_config;
    QList<Parcela> m_lista;
    Selecao m_selecao;
    std::optional<ClienteServidor> m_cliente;
    bool m_nossoNumeroLiberado = false;
    bool m_dimensionada = false;

    QLineEdit *m_edit1 = nullptr, *m_edit2 = nullptr, *m_edit3 = nullptr;
    QPushButton *m_localizar = nullptr;
    QComboBox *m_combo = nullptr;
    QLabel *m_endereco = nullptr, *m_cpf = nullptr, *m_limite = nullptr;
    QTabWidget *m_paginas = nullptr;
    QTableWidget *m_grid = nullptr, *m_gridRecebimentos = nullptr, *m_gridProdutos = nullptr,
                 *m_gridServicos = nullptr;
    QLabel *m_ultimoPagamento = nullptr, *m_tipo = nullptr, *m_totalSelecao = nullptr, *m_contador = nullptr;
    QWidget *m_faixaSelecao = nullptr;
    QPushButton *m_nossoNumero = nullptr;
    QLabel *m_bancoInfo = nullptr;
    QLabel *m_subtotal = nullptr, *m_juros = nullptr, *m_valorTotal = nullptr, *m_valorPago = nullptr,
           *m_valorOriginal = nullptr, *m_credito = nullptr;
    QLabel *m_parcelaInfo2 = nullptr, *m_parcelaInfo3 = nullptr, *m_capaRecebimentos = nullptr,
           *m_capaProdutos = nullptr, *m_detalheRecebimento = nullptr;
    QPushButton *m_receber = nullptr, *m_liquidar = nullptr, *m_extornar = nullptr, *m_extrato = nullptr,
                *m_fechar = nullptr;
};

} // namespace corvane::backoffice::receivables
