// TfrmOrcamento_Abrir ("Orçamentos"): the quotes of the shop's server by period and customer, or
// one by its number. Every listed quote gets its DAV number the first time it is listed (and
// this till its DAV row). "F3 &Cupom Fiscal" claims the selected quote for this till after the
// question and hands it to the sale; a quote another till took first is refused with a message
// and the list filtered again. The quote is written down on this till's database
// (DOCUMENTO_SERVIDOR_PENDENTE) before it is claimed, so no stop leaves it claimed for ever.
// "F2 &Imprimir DAV" stays hidden (the DAV-printing switch is off); F8 the fiscal menu; Esc
// closes.
#pragma once

#include "backoffice/documents/orcamentostore.h"

#include <QDialog>
#include <QSqlDatabase>

#include <optional>

class QDateEdit;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace corvane::backoffice::documents {

struct OrcamentoEscolhido
{
    OrcamentoListado orcamento;
    QList<ItemDocumento> itens;
    int pendencia = 0;  // its row in DOCUMENTO_SERVIDOR_PENDENTE
};

class TfrmOrcamento_Abrir : public QDialog
{
    Q_OBJECT
public:
    // `caixa`: this till's code (PARAMETROS.COD_CAIXA).
    TfrmOrcamento_Abrir(QWidget *parent, QSqlDatabase servidor, QSqlDatabase local, QString serieCaixa,
                        QDate dataMovimento, int caixa);

    void Filtrar();
    void CupomFiscal();

    const std::optional<OrcamentoEscolhido> &escolhido() const { return m_escolhido; }
    const QList<OrcamentoListado> &lista() const { return m_lista; }
    QTableWidget *grid() const { return m_grid; }
    QLineEdit *ed_cliente() const { return m_cliente; }
    QLineEdit *ed_numero() const { return m_numero; }
    QDateEdit *ed_inicio() const { return m_inicio; }
    QDateEdit *ed_fim() const { return m_fim; }

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    OrcamentoStore m_store;
    DavLocalStore m_local;
    QSqlDatabase m_banco;
    QString m_serie;
    int m_caixa = 0;
    QDate m_data;
    QList<OrcamentoListado> m_lista;
    std::optional<OrcamentoEscolhido> m_escolhido;
    QTableWidget *m_grid = nullptr;
    QLineEdit *m_cliente = nullptr;
    QLineEdit *m_numero = nullptr;
    QDateEdit *m_inicio = nullptr;
    QDateEdit *m_fim = nullptr;
    QPushButton *m_imprimirDav = nullptr;
};

} // namespace corvane::backoffice::documents
