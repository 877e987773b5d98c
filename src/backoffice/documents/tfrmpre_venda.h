// TfrmPre_Venda ("Atendimento de Pré-Venda", heading "Relação de Pré-Vendas"): the open
// pre-sales of the shop's server, refreshed every 10 seconds (the list rebuilt, so a pre-sale
// sold or cancelled elsewhere leaves it). F2 "Concluir" claims the selected pre-sale for this
// till and hands it to the sale; F4 "Cancelar" cancels it (supervisor and question); F5
// "Conciliar" merges the ticked ones (TfrmPrevenda_conciliar); F8 the fiscal menu; Esc closes.
// A pre-sale another till took first is refused with a message and the list is rebuilt. The
// pre-sale is written down on this till's database (DOCUMENTO_SERVIDOR_PENDENTE) before it is
// claimed, so no stop leaves it claimed for ever.
#pragma once

#include "backoffice/ambiente.h"
#include "backoffice/documents/documentosstore.h"
#include "backoffice/documents/listadocumentos.h"

#include <QSqlDatabase>

#include <functional>
#include <optional>

namespace corvane::backoffice::documents {

struct PreVendaEscolhida
{
    PreVendaListada preVenda;
    QList<ItemDocumento> itens;
    int pendencia = 0;  // its row in DOCUMENTO_SERVIDOR_PENDENTE
};

class TfrmPre_Venda : public JanelaListaDocumentos
{
    Q_OBJECT
public:
    // `local`: this till's database, where a claimed pre-sale is written down; `caixa`: this
    // till's code (PARAMETROS.COD_CAIXA).
    TfrmPre_Venda(Ambiente &ambiente, QWidget *parent, QSqlDatabase servidor, QSqlDatabase local, int caixa,
                  QDate dataMovimento);

    // What "Cancelar" does with a claimed pre-sale once confirmed: opens a sale of its items and
    // cancels it (the sale screen's part). Unset: the pre-sale is only marked cancelled.
    std::function<void(const PreVendaEscolhida &)> cancelaNaVenda;

    void Concluir();
    void Cancelar();
    void Conciliar();

    // The pre-sale handed to the sale (claimed by this till), when "Concluir" confirmed one.
    const std::optional<PreVendaEscolhida> &escolhida() const { return m_escolhida; }
    const QList<PreVendaListada> &lista() const { return m_lista; }
    bool conciliacaoConcluida() const { return m_conciliacaoConcluida; }
    // Ticks (the merge's "S" column) the row of `codigo`.
    void marca(const QString &codigo, bool marcada = true);

protected:
    QList<QStringList> le() override;
    QString chaveLinha(int linha) const override;
    void depoisDePreencher() override;
    void showEvent(QShowEvent *event) override;

private:
    std::optional<PreVendaListada> selecionada() const;
    QStringList marcadas() const;
    void conclui(const PreVendaListada &p, bool pergunta);
    void cancela(const PreVendaListada &p, bool pergunta);
    // The claim of `p` for this till, written down first; its row's id in `pendencia`. The
    // pre-sale must still have the items `itens` once claimed, else it is given back.
    bool reivindica(const PreVendaListada &p, const QList<ItemDocumento> &itens, int *pendencia);

    Ambiente &m_ambiente;
    PreVendaStore m_store;
    QSqlDatabase m_local;
    int m_caixa = 0;
    QDate m_data;
    QList<PreVendaListada> m_lista;
    std::optional<PreVendaEscolhida> m_escolhida;
    QStringList m_marcadasAntes;  // ticked when the refresh began
    bool m_conciliacaoConcluida = false;
};

} // namespace corvane::backoffice::documents
