// TfrmProduto_consulta: the product search window. The operator types the start of a
// reference or of a name, or a barcode or product code, sees the candidates in a grid and picks
// one; the window answers the chosen product code (0 when nothing was chosen).
//
// The sale reaches it as the answer to the PesquisaProduto question (registro.cpp): the
// lookup opens it for an empty code or a name fragment matching several products, F2 of the
// sale screen opens it directly.
#pragma once

#include <QAbstractTableModel>
#include <QDate>
#include "sale/ambientevenda.h"
#include "sale/store/armazemvenda.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QTableView;
class QToolButton;

namespace corvane::sale {

class SessaoVenda;

// The result grid's model: Código, the configurable second column, Produto, Un., Preço,
// Estoque (hidden), ST, Alíq., IAT, IPPT.
class ModeloConsultaProduto : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Coluna { Codigo, Segunda, Produto, Unidade, Preco, Estoque, ST, Aliquota, IAT, IPPT, Colunas };

    explicit ModeloConsultaProduto(int coluna, QObject *parent = nullptr);

    void setLinhas(QList<LinhaConsultaProduto> linhas);
    const QList<LinhaConsultaProduto> &linhas() const { return m_linhas; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    int m_coluna = 0;
    QList<LinhaConsultaProduto> m_linhas;
};

class TfrmProduto_consulta : public QDialog
{
    Q_OBJECT
public:
    // `sessao`: the sale in progress (may be null: no sale open). The window sets its
    // LocalizaComJanela. `posto`: this terminal and its till (the touch switch, the business date
    // without a sale); `armazem`: where the products and their stock are read. `coluna`:
    // ColunaConsultaProdutos.
    TfrmProduto_consulta(QWidget *parent, PostoCaixa &posto, const ArmazemVenda &armazem, SessaoVenda *sessao,
                         int coluna = 0);
    ~TfrmProduto_consulta() override;

    // The chosen product code, 0 when nothing was chosen.
    int codproduto() const { return m_codproduto; }

    // F2 "Estoque": shows the stock of the selected product (code, stock, unit). Without it
    // F2 does nothing.
    std::function<void(QWidget *dono, int codigo, double estoque, const QString &unidade)> mostraEstoque;

    void LocalizarProduto(const QString &referencia);
    void PreencherGrid(const QList<LinhaConsultaProduto> &linhas);

    QLineEdit *ed_barra() const { return m_edBarra; }
    QLabel *lb_status() const { return m_lbStatus; }
    QLabel *lb_produto() const { return m_lbProduto; }
    QTableView *grid() const { return m_grid; }
    ModeloConsultaProduto *modelo() const { return m_modelo; }
    QListWidget *lvGrupos() const { return m_lvGrupos; }
    QListWidget *lvProdutos() const { return m_lvProdutos; }
    QMenu *menu() const { return m_menu; }

    void Estoque1Click();
    void MenuFiscal2Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void done(int resultado) override;

private:
    void FormCreate();
    void ed_barraEnter();
    bool ed_barraKeyPress(QKeyEvent *tecla);
    bool gridKeyPress(QKeyEvent *tecla);
    void lvGruposClick(QListWidgetItem *item);
    void lvProdutosClick(QListWidgetItem *item);
    bool vendaAberta() const;
    void mostraNaoEncontrado();

    PostoCaixa &m_posto;
    ProvedorConsultaProduto m_provedor;
    SessaoVenda *m_sessao = nullptr;
    ModeloConsultaProduto *m_modelo = nullptr;
    int m_codproduto = 0;
    bool m_mostrada = false;

    QLineEdit *m_edBarra = nullptr;
    QLabel *m_lbStatus = nullptr;
    QLabel *m_lbProduto = nullptr;
    QTableView *m_grid = nullptr;
    QListWidget *m_lvGrupos = nullptr;
    QListWidget *m_lvProdutos = nullptr;
    QToolButton *m_imgsair = nullptr;
    QMenu *m_menu = nullptr;
};

// The answer to the sale's product search: opens the window owned by `dono` (the sale screen or
// a window of it), pre-filled with `texto`, through the dialog service, and answers the chosen
// code (0 for none). Without the sale screen it reads the program's local database.
int abrePesquisaProduto(AmbienteVenda &ambiente, QWidget *dono, const QString &texto);

// The search's second column as the shop's setting names it (ArmazemVenda); a stored setting
// that does not read is told to the operator, and the barcode column (0) is used.
int colunaConsultaProdutos(const ArmazemVenda &armazem);

} // namespace corvane::sale
