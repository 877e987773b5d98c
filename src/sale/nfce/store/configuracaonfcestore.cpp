/*
 * Reads the single rows the NFC-e configuration needs: the terminal's NFC-e columns, the issuer
 * its PARAMETROS names, and the server branch's state. leParametrosNFCe builds its SELECT from a
 * column list and reads it through leNoConjunto; the other two use db::primeiraLinha. Each sets
 * achou to whether a row came back.
 */
#include "sale/nfce/store/configuracaonfcestore.h"

#include "platform/database/consultas.h"
#include "platform/database/native.h"
#include "sale/store/trabalhoconjunto.h"

#include <QSqlField>
#include <QStringList>

namespace corvane::sale::nfce {

QSqlRecord leParametrosNFCe(QSqlDatabase db, int codCaixa, bool &achou)
{
    static const char *const colunas[] = {"NFCE_FORMA_EMISSAO",      "NFCE_PATHSALVAR",
                                          "NFCE_NUMERO_SERIE_CERTIFICADO", "NFCE_AMBIENTE",
                                          "NFCE_UF",                 "NFCE_PASTA_TRANSMITIDAS",
                                          "NFCE_PASTA_CANCELADAS",   "NFCE_PASTA_INUTILIZADAS",
                                          "NFCE_ID_TOKEN",           "NFCE_TOKEN"};
    QStringList nomes;
    for (const char *c : colunas)
        nomes << QLatin1String(c);
    const QString sql = QStringLiteral("SELECT %1 FROM PARAMETROS WHERE COD_CAIXA = ?").arg(nomes.join(QStringLiteral(", ")));
    QSqlRecord linha;
    // Fields are named before the read, so a missing row still returns all ten named fields with
    // null values.
    for (const QString &n : std::as_const(nomes))
        linha.append(QSqlField(n));
    // Read only: in the closing's joint work when one is open on the connection (the sale's
    // note is configured inside it), else in a read-only transaction of its own.
    db::NativeConnection conexao(db);
    // achou is the work's return value: true only when q.next found the terminal's row.
    achou = sale::leNoConjunto(db, conexao, [&](db::NativeTransaction &t) {
        db::NativeStatement &q = t.execute(sql, {codCaixa});
        const bool tem = q.next();
        if (tem)
            for (int i = 0; i < linha.count(); ++i)
                linha.setValue(i, q.value(i));
        q.close();
        return tem;
    });
    return linha;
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
    // Ordering by CODIGO makes the first row the branch with the lowest code.
    return db::primeiraLinha(servidor, QStringLiteral("SELECT UF FROM C000004 ORDER BY CODIGO"), {}, achou);
}

} // namespace corvane::sale::nfce
