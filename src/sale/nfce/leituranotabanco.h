// The reads of the note build over the local database: the product rows, the issuer (company 1,
// completed by the terminal's issuer data when it is loaded) and this terminal's parameters.
#pragma once

#include "sale/nfce/vendanota.h"

#include <QSqlDatabase>

namespace corvane::sale::nfce {

class LeituraNotaBanco : public LeituraNota
{
public:
    LeituraNotaBanco(QSqlDatabase db, int codCaixa) : m_db(db), m_codCaixa(codCaixa) {}

    ProdutoNota produto(int codigo) override;
    // One transaction and one prepared statement for all the items.
    QList<ProdutoNota> produtos(const QList<int> &codigos) override;
    EmitenteNota emitente() override;
    ParametrosNota parametros() override;

private:
    QSqlDatabase m_db;
    int m_codCaixa;
};

} // namespace corvane::sale::nfce
