// The reads of the note build over the local database: the product rows, the issuer (company 1,
// completed by the terminal's issuer data when it is loaded) and this terminal's parameters.
// Statements prepared once for the connection's life; the reads of one build
// (iniciaLeitura .. encerraLeitura) share one read transaction, other reads run in one each.
// A failed read throws std::runtime_error with the engine's text.
#pragma once

#include "sale/nfce/vendanota.h"

#include <QSqlDatabase>

#include <memory>

namespace corvane::db {
class NativeConnection;
class NativeTransaction;
} // namespace corvane::db

namespace corvane::sale::nfce {

class LeituraNotaBanco : public LeituraNota
{
public:
    LeituraNotaBanco(QSqlDatabase db, int codCaixa);
    ~LeituraNotaBanco() override;

    ProdutoNota produto(int codigo) override;
    // One transaction and one prepared statement for all the items.
    QList<ProdutoNota> produtos(const QList<int> &codigos) override;
    EmitenteNota emitente() override;
    ParametrosNota parametros() override;
    void iniciaLeitura() override;
    void encerraLeitura() noexcept override;

private:
    // Runs `leitura` in the build's read transaction, or in one of its own.
    template<typename F>
    auto le(F leitura);

    QSqlDatabase m_db;
    int m_codCaixa;
    std::unique_ptr<db::NativeConnection> m_nativa;
    std::unique_ptr<db::NativeTransaction> m_transacao; // the build's, between iniciaLeitura and encerraLeitura
};

} // namespace corvane::sale::nfce
