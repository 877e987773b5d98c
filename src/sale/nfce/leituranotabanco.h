// The reads of the note build over the local database, through the sale's store
// (sale/store/leituranotastore.h); the issuer row is completed by the terminal's issuer data when
// it is loaded. A failed read throws std::runtime_error with the engine's text.
#pragma once

#include "sale/nfce/vendanota.h"
#include "sale/store/leituranotastore.h"

#include <QSqlDatabase>

namespace corvane::sale::nfce {

class LeituraNotaBanco : public LeituraNota
{
public:
    LeituraNotaBanco(QSqlDatabase db, int codCaixa) : m_store(db, codCaixa) {}
    ~LeituraNotaBanco() override = default;

    ProdutoNota produto(int codigo) override;
    // One transaction and one prepared statement for all the items.
    QList<ProdutoNota> produtos(const QList<int> &codigos) override;
    EmitenteNota emitente() override;
    ParametrosNota parametros() override;
    void iniciaLeitura() override;
    void encerraLeitura() noexcept override;

private:
    LeituraNotaStore m_store;
};

} // namespace corvane::sale::nfce
