// The sale's stores over the terminal's local database, as the sale screen and the windows it
// opens use them: the screen is made with one, and every window it opens is handed the store it
// reads and writes through, so no window holds the connection nor runs a statement itself.
// Cheap to copy; each store is made afresh at each call (they keep nothing between calls but
// the closing's record, whose statements live as long as the object handed out).
#pragma once

#include "sale/store/clientecrediario.h"
#include "sale/store/clientestore.h"
#include "sale/store/consultaprodutostore.h"
#include "sale/store/conveniostore.h"
#include "sale/store/cupomfechadostore.h"
#include "sale/store/gravacaofechamento.h"
#include "sale/store/tabelaprecostore.h"
#include "sale/store/telavendastore.h"
#include "sale/store/vendedorstore.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <memory>

namespace corvane::sale {

class ArmazemVenda
{
public:
    // `db`: the local database (an invalid handle makes stores whose every read fails).
    explicit ArmazemVenda(QSqlDatabase db = {}) : m_db(std::move(db)) {}

    TelaVendaStore tela() const { return TelaVendaStore(m_db); }
    CupomFechadoStore cuponsFechados() const { return CupomFechadoStore(m_db); }
    ClienteStore clientes() const { return ClienteStore(m_db); }
    VendedorStore vendedores() const { return VendedorStore(m_db); }
    TabelaPrecoStore tabelasPreco() const { return TabelaPrecoStore(m_db); }
    // The agreement credit's limit kept on the till (the open instalments are on the server).
    ConvenioStore convenio() const { return ConvenioStore(m_db); }
    // The store-credit form's customer look-up (clientecrediario.h).
    QList<ClienteCrediario> clientesCrediario(const QString &texto) const
    {
        return localizaClienteCrediario(m_db, texto);
    }
    // The product search's reads for the business date and the grid's second column.
    ProvedorConsultaProduto consultaProduto(QDate dataMovimento, int coluna) const
    {
        return ProvedorConsultaProduto(m_db, dataMovimento, coluna);
    }
    // The shop's COLUNA_CONSULTA_PRODUTOS setting (0 when unset or unreadable). A stored text
    // that does not read answers 0 with the operator's message in `aviso`.
    int colunaConsultaProdutos(QString *aviso = nullptr) const;
    // The closing's record and the stored sale (gravacaofechamento.h).
    std::unique_ptr<GravacaoFechamentoFirebird>
    fechamento(std::function<int(const QString &)> tipoForma) const
    {
        return std::make_unique<GravacaoFechamentoFirebird>(m_db, std::move(tipoForma));
    }

private:
    QSqlDatabase m_db;
};

} // namespace corvane::sale
