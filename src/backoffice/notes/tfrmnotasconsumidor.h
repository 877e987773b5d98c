// TfrmNotasconsumidor ("Notas Fiscais de Consumidor Final"): the terminal's issued NFC-e by
// period and situation, each row coloured by its state (legend "Cancelada", "Autorizada", "Não
// enviada", "Contingencia"); the message panel names who authorised a cancellation, and "Ver
// erro envio." shows the last sending error of a contingency note. The list stays empty until
// "Filtrar". "Cancelar", "Imprimir Danfe" and "Consultar Entrega" act on the current row
// (AcoesNotas), as does the hidden "Enviar" for a contingency note; each refreshes the list and
// comes back to the row.
#pragma once

#include "backoffice/notes/acoesnotas.h"
#include "backoffice/notes/notasstore.h"

#include "backoffice/ambiente.h"

#include <QDialog>
#include <QSqlDatabase>

#include <memory>

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableWidget;

namespace corvane::sale::nfce {
class NFCePrograma;
}

namespace corvane::backoffice::notes {

class TfrmNotasconsumidor : public QDialog, private TelaNotas
{
    Q_OBJECT
public:
    explicit TfrmNotasconsumidor(Ambiente &ambiente, QWidget *parent = nullptr, QSqlDatabase db = QSqlDatabase());
    ~TfrmNotasconsumidor() override;

    // The component and context the actions use in place of the program's (tests).
    void usaComponente(corvane::nfce::TFiscalNFe &fiscal, ContextoNotas contexto);

    void Filtrar();
    void VerErroEnvio();
    void Cancelar();
    void ImprimirDanfe();
    void ConsultarEntrega();
    void Enviar();

    const QList<LinhaNota> &linhas() const { return m_linhas; }
    QComboBox *cb_situacao() const { return m_situacao; }
    QDateEdit *ed_inicio() const { return m_inicio; }
    QDateEdit *ed_fim() const { return m_fim; }
    QTableWidget *grid() const { return m_grid; }
    QLabel *lb_mensagem() const { return m_mensagem; }
    QPushButton *bt_enviar() const { return m_btEnviar; }

    static QColor corLegenda(Legenda legenda);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void linhaAtual();
    // Runs an action on the current row, then refreshes the list and returns to that row.
    void naLinha(bool (AcoesNotas::*acao)(const LinhaNota &), bool atualiza = true);
    AcoesNotas *acoes();

    bool justificativa(QString &texto) override;
    void mensagem(const QString &texto, const QString &titulo, int tipo) override;
    void painel(const QString &texto) override;

    corvane::nfce::TFiscalNFe *m_fiscal = nullptr;
    ContextoNotas m_contexto;
    std::unique_ptr<sale::nfce::NFCePrograma> m_programa;
    std::unique_ptr<AcoesNotas> m_acoes;
    QPushButton *m_btEnviar = nullptr;

    Ambiente &m_ambiente;
    QSqlDatabase m_db;
    QList<LinhaNota> m_linhas;
    QComboBox *m_situacao = nullptr;
    QDateEdit *m_inicio = nullptr;
    QDateEdit *m_fim = nullptr;
    QTableWidget *m_grid = nullptr;
    QLabel *m_mensagem = nullptr;
};

} // namespace corvane::backoffice::notes
