// The full-screen list of documents of the shop's server that the sale's entries open (the
// pre-sales, the service orders, the restaurant tables): a heading, a grid of one document per
// row, the window's keys below it, and a refresh timer.
//
// A refresh rebuilds the grid from the server (a document sold, claimed or cancelled elsewhere
// leaves it), keeps the selected document selected when it is still listed (the first row
// otherwise), and gives the grid the focus. A refresh that fails tells the operator once, until
// one succeeds again, and the timer keeps running. The timer is stopped while a refresh runs and
// while a handler works, so a refresh never overlaps one.
#pragma once

#include "backoffice/documents/documentosstore.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QTableWidget;
class QTimer;

namespace corvane::backoffice::documents {

// The claim of a document for this till (`reivindica`): true when this till holds it now. One
// another till took first is told (`tomada`) and `*perdida` set; one that changed on the server
// after it was read (given back) is told `alterada()` and `*perdida` set too; a server failure
// is shown.
bool reivindicaComAviso(const std::function<Reivindicacao()> &reivindica, const QString &tomada,
                        bool *perdida = nullptr, const std::function<QString()> &alterada = {});

// "A pré-venda 000010 foi alterada no servidor depois de lido(a): ..." for `documento` ("A
// pré-venda 000010 foi alterada") and what changed: nothing was sold, the operator confirms again.
QString textoDocumentoAlterado(const QString &documento, const QString &alteracao);

// A document some of whose products are missing from the server's product table is not sold:
// the operator is told which (`documento`: "da pré-venda 000010"). True when it is refused.
bool recusaProdutosSemCadastro(const QList<ItemDocumento> &itens, const QString &documento);

struct ColunaLista
{
    QString titulo;
    Qt::Alignment alinhamento = Qt::AlignLeft;
    bool estica = false;  // takes the width left
};

struct TeclaLista
{
    QString texto;        // "F2 - Concluir"
    bool habilitada = true;
};

class JanelaListaDocumentos : public QDialog
{
    Q_OBJECT
public:
    // `nomeLista` names the documents in the refresh failure ("pré-vendas").
    JanelaListaDocumentos(QWidget *parent, const QString &titulo, const QString &cabecalho,
                          const QList<ColunaLista> &colunas, const QList<TeclaLista> &teclas, int intervaloMs,
                          QString nomeLista);

    void Atualiza();

    QTableWidget *grid() const { return m_grid; }
    QTimer *tm_Atualiza() const { return m_timer; }
    // Selects the row whose key is `chave`; false when it is not listed.
    bool seleciona(const QString &chave);

protected:
    // Reads the documents from the server (throws db::DatabaseError) and answers the grid's
    // rows, one text per column.
    virtual QList<QStringList> le() = 0;
    // The key of the document of grid row `linha` (as seleciona takes it).
    virtual QString chaveLinha(int linha) const = 0;
    // After the grid was rebuilt, before the selection is put back.
    virtual void depoisDePreencher() {}

    // The selected row, or -1 when no row is selected.
    int linhaSelecionada() const;
    // The claim of a listed document for this till (`reivindica`, a conditioned update): true
    // when this till holds it now. One another till took first is told (`tomada`) and the list
    // rebuilt; a server failure is shown.
    bool reivindicaDocumento(const std::function<Reivindicacao()> &reivindica, const QString &tomada,
                             const std::function<QString()> &alterada = {});

    // Key `tecla` runs `acao`, from the grid too. F8 opens the fiscal menu and Esc closes the
    // window in every list.
    void acao(int tecla, std::function<void()> acao) { m_acoes.insert(tecla, std::move(acao)); }

    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

    QTableWidget *m_grid = nullptr;
    QTimer *m_timer = nullptr;

private:
    QString m_nomeLista;
    QList<ColunaLista> m_colunas;
    QHash<int, std::function<void()>> m_acoes;
    bool m_erroAvisado = false;
};

} // namespace corvane::backoffice::documents
