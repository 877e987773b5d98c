// Tfrmxloc_cliente (" CLIENTE | Localizar"): names the customer of the sale (Ctrl+I). One typed
// text is looked for anywhere in the name, the CPF and the three telephones; Enter (or a double
// click) on a row chooses that customer; "Usar somente CPF" takes the typed text as the
// consumer's CPF or CNPJ, refused unless its check digits are right.
//
// The window answers what was chosen (resultado()); the caller applies it to the sale.
#pragma once

#include "sale/store/clientestore.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;

namespace corvane::sale {

class ModeloClientes;

// ClienteLocalizado: the customer the last look-up chose (the receivables screen and the
// customer-data print read it). Texts; `endereco` is the street, two blanks and the district.
struct ClienteLocalizadoPesquisa
{
    QString codigo, nome, endereco, cidade, uf, cpf;
};
ClienteLocalizadoPesquisa &ClienteLocalizado();

struct ResultadoLocCliente
{
    enum Tipo {
        Nenhum,       // left with Esc: the sale's customer stays
        Cliente,      // a customer row was chosen
        SoDocumento,  // "Usar somente CPF" with a valid CPF/CNPJ
        Limpo,        // "Usar somente CPF" with nothing typed: no customer name and document
    };
    Tipo tipo = Nenhum;
    LinhaCliente cliente;  // Cliente
    QString documento;     // SoDocumento: the text as typed
};

// The CPF ("999.999.999-99") or, from 12 characters on, CNPJ ("99.999.999/9999-99") form of the
// digits of `texto`, and whether its check digits are right.
QString formataDocumento(const QString &texto);
bool documentoValido(const QString &texto);

class Tfrmxloc_cliente : public QDialog
{
    Q_OBJECT
public:
    // `textoPesquisa`: TextoPesquisaCliente, a text searched as soon as the window shows.
    Tfrmxloc_cliente(QWidget *parent, ClienteStore store, const QString &textoPesquisa = QString());

    const ResultadoLocCliente &resultado() const { return m_resultado; }

    void btnCPFClick();
    // Esc, or the "FECHAR"/"VOLTAR" button: back to the search text from the grid, else closes
    // without a choice.
    void Fechar1Click();
    void Pesquisa(const QString &texto);

    QLineEdit *loc() const { return m_loc; }
    QPushButton *btnCPF() const { return m_btnCPF; }
    QTableView *GRID() const { return m_grid; }
    ModeloClientes *modelo() const { return m_modelo; }
    QPushButton *lvoltar() const { return m_lvoltar; }
    QLabel *lbLimite() const { return m_lbLimite; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void escolheLinha();
    void atualizaLimite();
    void focaGrid();
    void focaLoc();

    ClienteStore m_store;
    QString m_textoPesquisa;
    bool m_mostrada = false;
    bool m_gridFocado = false;
    ResultadoLocCliente m_resultado;

    QLineEdit *m_loc = nullptr;
    QPushButton *m_btnCPF = nullptr;
    QTableView *m_grid = nullptr;
    ModeloClientes *m_modelo = nullptr;
    QPushButton *m_lvoltar = nullptr;
    QLabel *m_lbLimite = nullptr;
    QMenu *m_menu = nullptr;
};

// TfrmIdentifica ("Identificação do Consumidor"): CPF or CNPJ, name and address of the consumer
// for the note. Ok with a document refuses wrong check digits ("Documento inválido!").
class TfrmIdentifica : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmIdentifica(QWidget *parent);

    // After Ok: the document with its punctuation, the name and the address; all empty when
    // no document was typed or the window was left.
    QString DocumentoConsumidor() const { return m_documento; }
    QString NomeConsumidor() const { return m_nome; }
    QString EnderecoConsumidor() const { return m_endereco; }

    void bt_okClick();

    QLineEdit *ed_cpf() const { return m_cpf; }
    QLineEdit *ed_nome() const { return m_edNome; }
    QLineEdit *ed_endereco() const { return m_edEndereco; }
    QPushButton *bt_ok() const { return m_ok; }
    QPushButton *bt_cancelar() const { return m_cancelar; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QString m_documento, m_nome, m_endereco;
    QLineEdit *m_cpf = nullptr;
    QLineEdit *m_edNome = nullptr;
    QLineEdit *m_edEndereco = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancelar = nullptr;
};

} // namespace corvane::sale
