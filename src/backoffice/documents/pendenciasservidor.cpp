#include "backoffice/documents/pendenciasservidor.h"

#include "platform/core/log.h"
#include "backoffice/documents/documentosstore.h"
#include "backoffice/documents/ordemservicostore.h"
#include "backoffice/documents/sqldocumentos.h"
#include "platform/database/erro.h"
#include "platform/database/firebird.h"
#include "sale/store/documentoservidorstore.h"

#include <QSqlQuery>
#include <QVariant>

namespace corvane::backoffice::documents {

namespace {

using db::DatabaseError;

void emTransacao(QSqlDatabase db, const QString &comando, const QVariantList &valores)
{
    sql::abre(db);
    db::Transaction t(db);
    if (!t.isActive())
        throw db::DatabaseError(t.lastError());
    sql::executa(db, comando, valores);
    if (!t.commit())
        throw db::DatabaseError(t.lastError());
}

QString textoItens(const QList<int> &itens)
{
    QStringList t;
    for (const int i : itens)
        t << QString::number(i);
    return t.join(QLatin1Char(','));
}

QList<int> itensDoTexto(const QString &texto)
{
    QList<int> itens;
    for (const QString &t : texto.split(QLatin1Char(','), Qt::SkipEmptyParts))
        itens << t.trimmed().toInt();
    return itens;
}

void marcaVendido(QSqlDatabase servidor, const Pendencia &p)
{
    sale::DocumentoServidorStore store(servidor);
    if (p.tipo == TipoPendencia::PreVenda)
        store.marcaVendido(sale::DocumentoServidor::PreVenda, p.documento);
    else if (p.tipo == TipoPendencia::OrdemServico)
        store.marcaVendido(sale::DocumentoServidor::OrdemServico, p.documento);
    else if (p.tipo == TipoPendencia::Orcamento)
        store.marcaVendido(sale::DocumentoServidor::Orcamento, p.documento);
    else
        store.limpaMesa(p.documento.toInt(), p.itens);
}

void devolve(QSqlDatabase servidor, const Pendencia &p)
{
    if (p.tipo == TipoPendencia::PreVenda)
        PreVendaStore(servidor).libera(p.documento);
    else if (p.tipo == TipoPendencia::OrdemServico)
        OrdemServicoStore(servidor).libera(p.documento, p.situacao);
    // Quotes and tables are not claimed: nothing to give back.
}

} // namespace

int PendenciaStore::registra(const Pendencia &p)
{
    sql::abre(m_db);
    db::Transaction t(m_db);
    if (!t.isActive())
        throw db::DatabaseError(t.lastError());
    QSqlQuery q = sql::executa(m_db,
                               QStringLiteral("INSERT INTO DOCUMENTO_SERVIDOR_PENDENTE (CODIGO, TIPO, DOCUMENTO, SITUACAO, "
                                              "ITENS, COD_CUPOM, NUMERO_CUPOM, VENDIDO) VALUES (NEXT VALUE FOR "
                                              "GEN_DOCUMENTO_SERVIDOR_PENDENTE, ?, ?, ?, ?, ?, ?, ?) RETURNING CODIGO"),
                               {p.tipo, p.documento, p.situacao, textoItens(p.itens), p.codCupom, p.numeroCupom,
                                p.vendido ? 1 : 0});
    const int id = q.next() ? q.value(0).toInt() : 0;
    q.finish();
    if (!t.commit())
        throw db::DatabaseError(t.lastError());
    return id;
}

void PendenciaStore::cupom(int id, const QString &codCupom, const QString &numeroCupom)
{
    emTransacao(m_db, QStringLiteral("UPDATE DOCUMENTO_SERVIDOR_PENDENTE SET COD_CUPOM = ?, NUMERO_CUPOM = ? WHERE CODIGO = ?"),
                {codCupom, numeroCupom, id});
}

void PendenciaStore::vendido(int id)
{
    emTransacao(m_db, QStringLiteral("UPDATE DOCUMENTO_SERVIDOR_PENDENTE SET VENDIDO = 1 WHERE CODIGO = ?"), {id});
}

void PendenciaStore::remove(int id)
{
    emTransacao(m_db, QStringLiteral("DELETE FROM DOCUMENTO_SERVIDOR_PENDENTE WHERE CODIGO = ?"), {id});
}

QList<Pendencia> PendenciaStore::todas()
{
    QList<Pendencia> lista;
    sql::le(m_db,
            QStringLiteral("SELECT CODIGO, TIPO, DOCUMENTO, SITUACAO, ITENS, COD_CUPOM, NUMERO_CUPOM, VENDIDO "
                           "FROM DOCUMENTO_SERVIDOR_PENDENTE ORDER BY CODIGO"),
            {}, [&](const QSqlQuery &q) {
                Pendencia p;
                p.id = q.value(0).toInt();
                p.tipo = q.value(1).toString().trimmed();
                p.documento = q.value(2).toString().trimmed();
                p.situacao = q.value(3).toString();
                p.itens = itensDoTexto(q.value(4).toString());
                p.codCupom = q.value(5).toString().trimmed();
                p.numeroCupom = q.value(6).toString().trimmed();
                p.vendido = q.value(7).toInt() == 1;
                lista << p;
            });
    return lista;
}

PendenciaStore::Venda PendenciaStore::venda(const Pendencia &p)
{
    if (p.vendido)
        return Venda::Gravada;
    if (p.codCupom.isEmpty())
        return Venda::Nenhuma;
    std::optional<bool> cancelada;
    sql::le(m_db,
            QStringLiteral("SELECT COALESCE(CANCELADO, 0), COALESCE(NFCE_CANCELADA, 'N') FROM CUPOM WHERE CODIGO = ?"),
            {p.codCupom}, [&](const QSqlQuery &q) {
                cancelada = q.value(0).toInt() != 0 || q.value(1).toString().trimmed() == QLatin1String("S");
            });
    if (cancelada)
        return *cancelada ? Venda::Cancelada : Venda::Gravada;
    bool aberta = false;
    sql::le(m_db, QStringLiteral("SELECT 1 FROM CUPOM_TEMP WHERE NUMERO = ?"), {p.numeroCupom},
            [&](const QSqlQuery &) { aberta = true; });
    return aberta ? Venda::Aberta : Venda::Nenhuma;
}

ResultadoAcerto acertaPendencias(QSqlDatabase local, QSqlDatabase servidor)
{
    ResultadoAcerto r;
    PendenciaStore store(local);
    QList<Pendencia> lista;
    try {
        lista = store.todas();
    } catch (const db::DatabaseError &e) {
        r.erro = e.message();
        return r;
    }
    for (const Pendencia &p : std::as_const(lista)) {
        try {
            switch (store.venda(p)) {
            case PendenciaStore::Venda::Aberta:
                ++r.pendentes;
                continue;
            case PendenciaStore::Venda::Gravada:
                marcaVendido(servidor, p);
                break;
            case PendenciaStore::Venda::Cancelada:
            case PendenciaStore::Venda::Nenhuma:
                devolve(servidor, p);
                break;
            }
            store.remove(p.id);
            ++r.acertados;
        } catch (const db::DatabaseError &e) {
            // The server (or the local table) refused: this row and those after it wait for
            // the next try.
            r.erro = e.message();
            r.pendentes += int(lista.size()) - r.acertados - r.pendentes;
            corvane::LogSemFalha(QStringLiteral("Documento %1 %2 do servidor não acertado: %3")
                                 .arg(p.tipo, p.documento, r.erro));
            return r;
        }
    }
    return r;
}

bool temPendencias(QSqlDatabase local)
{
    bool tem = false;
    try {
        sql::le(local, QStringLiteral("SELECT FIRST 1 1 FROM DOCUMENTO_SERVIDOR_PENDENTE"), {},
                [&](const QSqlQuery &) { tem = true; });
    } catch (const db::DatabaseError &e) {
        corvane::LogSemFalha(QStringLiteral("Documentos do servidor pendentes: ") + e.message());
    }
    return tem;
}

} // namespace corvane::backoffice::documents
