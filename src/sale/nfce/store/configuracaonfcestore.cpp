#include "sale/nfce/store/configuracaonfcestore.h"

#include "platform/database/consultas.h"

namespace corvane::sale::nfce {

QSqlRecord leParametrosNFCe(QSqlDatabase db, int codCaixa, bool &achou)
{
    return db::primeiraLinha(
        db,
        QStringLiteral(
            "SELECT NFCE_FORMA_EMISSAO, NFCE_PATHSALVAR, NFCE_NUMERO_SERIE_CERTIFICADO, NFCE_AMBIENTE, "
            "NFCE_UF, NFCE_PASTA_TRANSMITIDAS, NFCE_PASTA_CANCELADAS, NFCE_PASTA_INUTILIZADAS, "
            "NFCE_ID_TOKEN, NFCE_TOKEN FROM PARAMETROS WHERE COD_CAIXA = ?"),
        {codCaixa}, achou);
}

QSqlRecord leEmitenteCaixa(QSqlDatabase db, int codCaixa, bool &achou)
{
    return db::primeiraLinha(
        db,
        QStringLiteral(
            "SELECT E.FILIAL, E.FANTASIA, E.ENDERECO, E.BAIRRO, E.CIDADE, E.UF, E.CEP, E.TELEFONE, "
            "E.CNPJ, E.IE, E.CNAE, E.IM FROM EMITENTE E, PARAMETROS P "
            "WHERE E.CODIGO = P.ID_EMITENTE AND P.COD_CAIXA = ?"),
        {codCaixa}, achou);
}

QSqlRecord leUfFilial(QSqlDatabase servidor, bool &achou)
{
    return db::primeiraLinha(servidor, QStringLiteral("SELECT UF FROM C000004 ORDER BY CODIGO"), {}, achou);
}

} // namespace corvane::sale::nfce
