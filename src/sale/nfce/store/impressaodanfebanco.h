// The terminal's DANFE print settings for the sale's closing, read from its PARAMETROS row at
// print time: the template (TIPODANFENFCE, or the three-decimal one with CONFERE_CASA_DECIMAL),
// the logo, the preview or the print question, the copies, the summary print and the PDF folder.
// Read fresh at every sale (a setting changed in the back office counts from the next sale), in
// the closing's joint work when one is open on the connection, else in one read-only,
// read-committed transaction kept open for the object's life (the engine counts it committed from
// its start, so it holds nobody back and sees every commit; no transaction is started per sale).
#pragma once

#include "nfce/emission/danfe/impressaovenda.h"

#include <QSqlDatabase>

#include <memory>

namespace corvane::db {
class NativeConnection;
class NativeKeptRead;
}

namespace corvane::sale::nfce {

// One for the run: its statement is prepared once, on the connection's first read.
class ImpressaoDANFEBanco
{
public:
    ImpressaoDANFEBanco(QSqlDatabase db, int codCaixa);
    ~ImpressaoDANFEBanco();
    ImpressaoDANFEBanco(const ImpressaoDANFEBanco &) = delete;
    ImpressaoDANFEBanco &operator=(const ImpressaoDANFEBanco &) = delete;

    // Throws sql::ErroBanco when the row cannot be read. The printer, the question and the
    // drawer are the caller's to set.
    ::corvane::nfce::ImpressaoDANFEVenda le();

private:
    QSqlDatabase m_db;
    int m_codCaixa;
    std::unique_ptr<db::NativeConnection> m_nativa;
    std::unique_ptr<db::NativeKeptRead> m_leitura;
};

// The same, read once.
::corvane::nfce::ImpressaoDANFEVenda impressaoDANFEDoTerminal(QSqlDatabase db, int codCaixa);

} // namespace corvane::sale::nfce
