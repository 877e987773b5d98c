// TfrmPreco_consulta: the price check. A customer or the operator scans or types a product and
// sees its name, current price (the promotion price when one is in force), photo and a
// promotion notice, without touching the open sale's items or totals (only ItemAtual, which
// the lookup always overwrites).
//
// TfrmConsulta_Estoque: the stock of one product, corrected by the local sales not yet sent to
// the shop's server; opened by F2 of the price check and of the product search.
//
// The sale reaches the price check through the F6 command of janelasVenda() (registro.cpp).
#pragma once

#include "sale/core/estadovenda.h"
#include "sale/store/telavendastore.h"

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QMenu;
class QStatusBar;

namespace corvane::sale {

class SessaoVenda;
class TfrmVenda;

class TfrmConsulta_Estoque : public QDialog
{
    Q_OBJECT
public:
    // Reads the figure at once through `store`; the window is shown by the caller (modally).
    TfrmConsulta_Estoque(QWidget *parent, const TelaVendaStore &store, int codigo, double estoque,
                         const QString &unidade);

    QLabel *lb_estoque() const { return m_lbEstoque; }
    QStatusBar *barraStatus() const { return m_status; }
    QMenu *menu() const { return m_menu; }

    void Fechar1Click();

protected:
    // The window stands below the one that opened it (the product's name and price stay in
    // sight), above it when the screen has no room below, else at the screen's foot.
    void showEvent(QShowEvent *event) override;

private:
    QLabel *m_lbEstoque = nullptr;
    QStatusBar *m_status = nullptr;
    QMenu *m_menu = nullptr;
};

// Shows the stock window for a product through the dialog service and frees it afterwards.
void abreConsultaEstoque(QWidget *dono, const TelaVendaStore &store, int codigo, double estoque,
                         const QString &unidade);

class TfrmPreco_consulta : public QDialog
{
    Q_OBJECT
public:
    // `sessao`: the sale whose lookup (Localizar_Produto) and ItemAtual the check uses;
    // `estoque`: where the stock window reads.
    TfrmPreco_consulta(QWidget *parent, SessaoVenda &sessao, TelaVendaStore estoque);

    QLineEdit *ed_barra() const { return m_edBarra; }
    QLabel *lb_status() const { return m_lbStatus; }
    QLabel *lb_nome_produto() const { return m_lbNomeProduto; }
    QLabel *lb_preco() const { return m_lbPreco; }
    QLabel *lb_promocao() const { return m_lbPromocao; }
    QLabel *lb_produto() const { return m_lbProduto; }
    QLabel *img_foto() const { return m_imgFoto; }
    QMenu *menu() const { return m_menu; }

    void Estoque1Click();
    void MenuFiscal2Click();
    void Retornar1Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void ed_barraEnter();
    bool ed_barraKeyPress(QKeyEvent *tecla);
    void consulta(const QString &texto);
    void limpaFoto();

    SessaoVenda &m_sessao;
    TelaVendaStore m_estoque;
    TItemAtual m_item; // the product shown (the sale's own item is never touched)
    QLineEdit *m_edBarra = nullptr;
    QLabel *m_lbStatus = nullptr;
    QLabel *m_lbNomeProduto = nullptr;
    QLabel *m_lbPreco = nullptr;
    QLabel *m_lbPromocao = nullptr;
    QLabel *m_lbProduto = nullptr;
    QLabel *m_imgFoto = nullptr;
    QMenu *m_menu = nullptr;
};

// The F6 command of the sale screen: the price check owned by the screen, shown through the
// dialog service and freed afterwards.
void abreConsultaPreco(TfrmVenda &tela);

} // namespace corvane::sale
