/*
 * Implements the claim and the settling of server documents that this till takes into a sale.
 * reivindicaAnotando writes the local row and runs the server claim. It can re-read the document
 * and give it back when it changed, and it drops the row unless the claim was won.
 * acertaPendencias walks the local rows in id order and asks PendenciaStore::venda what became of
 * each sale. It then marks the document sold or gives it back, and removes the row only after that
 * server step succeeds. Both paths pick the store by the row's tipo, and any tipo other than PV,
 * OS or OR is treated as a table.
 */
#include "backoffice/documents/pendenciasservidor.h"

#include "platform/core/log.h"
#include "backoffice/documents/documentosstore.h"
#include "backoffice/documents/orcamentostore.h"
#include "backoffice/documents/ordemservicostore.h"
#include "platform/database/erro.h"
#include "sale/store/documentoservidorstore.h"

namespace corvane::backoffice::documents {

namespace {

using db::DatabaseError;

// For a table or comanda row, documento is read as the table number and only the item codes kept
// in the row are removed from it.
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

} // namespace

void devolvePendencia(QSqlDatabase servidor, const Pendencia &p, int caixa)
{
    // Only the service order gets back the open state kept in the row, and only a table gets its
    // item codes.
    if (p.tipo == TipoPendencia::PreVenda)
        PreVendaStore(servidor).libera(p.documento, caixa);
    else if (p.tipo == TipoPendencia::OrdemServico)
        OrdemServicoStore(servidor).libera(p.documento, p.situacao, caixa);
    else if (p.tipo == TipoPendencia::Orcamento)
        OrcamentoStore(servidor).libera(p.documento, caixa);
    else
        MesaStore(servidor).libera(p.documento.toInt(), p.itens, caixa);
}

Reivindicacao reivindicaAnotando(QSqlDatabase local, const Pendencia &intencao,
                                 const std::function<Reivindicacao()> &reivindica, int *id,
                                 Conferencia *conferencia)
{
    PendenciaStore store(local);
    Pendencia anotada = intencao;
    // The confirmed items are what cupomAbertoDoDocumento later compares with the open coupon when
    // the row never got the coupon's number.
    if (conferencia)
        anotada.conteudo = conteudoDosItens(conferencia->lidos);
    const int linha = store.registra(anotada);
    // A failed removal is only logged, so a lost or returned claim still reaches the caller as its
    // Reivindicacao rather than as an error.
    const auto remove = [&] {
        try {
            store.remove(linha);
        } catch (const db::DatabaseError &e) {
            // Left for the settling, which finds nothing of this till's to give back.
            corvane::LogSemFalha(QStringLiteral("Documento %1 %2 não reivindicado ainda anotado: %3")
                                 .arg(intencao.tipo, intencao.documento, e.message()));
        }
    };
    // No try here: a DatabaseError from the claim propagates with the row kept.
    Reivindicacao r = reivindica();
    if (r == Reivindicacao::Ganha && conferencia) {
        // Read again now that no other till can take it: what goes into the sale is what the
        // operator confirmed, or nothing.
        try {
            conferencia->alteracao = alteracaoItens(conferencia->lidos, conferencia->le());
        } catch (const db::DatabaseError &) {
            try {
                // The give-back runs before the removal, so when the give-back fails the row
                // survives for the settling, and the read error is rethrown either way.
                devolvePendencia(conferencia->servidor, anotada, conferencia->caixa);
                remove();
            } catch (const db::DatabaseError &e) {
                corvane::LogSemFalha(QStringLiteral("Documento %1 %2 não devolvido ao servidor: %3")
                                     .arg(intencao.tipo, intencao.documento, e.message()));
            }
            throw;
        }
        if (!conferencia->alteracao.isEmpty()) {
            corvane::LogSemFalha(QStringLiteral("Documento %1 %2 alterado no servidor depois de lido (%3); devolvido.")
                                 .arg(intencao.tipo, intencao.documento, conferencia->alteracao));
            // A failure here propagates with the row kept; on success the row is removed below
            // because r is no longer Ganha.
            devolvePendencia(conferencia->servidor, anotada, conferencia->caixa);
            r = Reivindicacao::Alterada;
        }
    }
    // Only a won claim keeps its row and hands its id out; every other answer zeroes id and
    // removes the row.
    if (r == Reivindicacao::Ganha) {
        *id = linha;
        return r;
    }
    *id = 0;
    remove();
    return r;
}

ResultadoAcerto acertaPendencias(QSqlDatabase local, QSqlDatabase servidor, int caixa)
{
    ResultadoAcerto r;
    PendenciaStore store(local);
    QList<Pendencia> lista;
    try {
        // When the local read fails, the error is reported with both counts at zero.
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
                // continue skips the removal, so the row waits for a later settling.
                continue;
            case PendenciaStore::Venda::Gravada:
                marcaVendido(servidor, p);
                break;
            case PendenciaStore::Venda::Incompleta:
                corvane::LogSemFalha(QStringLiteral("Documento %1 %2: o cupom %3 foi gravado com parte dos itens; "
                                                    "documento devolvido ao servidor.")
                                     .arg(p.tipo, p.documento, p.numeroCupom));
                devolvePendencia(servidor, p, caixa);
                break;
            case PendenciaStore::Venda::Cancelada:
            case PendenciaStore::Venda::Nenhuma:
                devolvePendencia(servidor, p, caixa);
                break;
            }
            // The row goes only after its server step succeeded, so a failure leaves it to be
            // retried and nothing is marked twice.
            store.remove(p.id);
            ++r.acertados;
        } catch (const db::DatabaseError &e) {
            // The server (or the local table) refused: this row and those after it wait for
            // the next try.
            r.erro = e.message();
            // The failing row and every row after it count as waiting: with 5 rows, 2 settled and
            // 1 waiting, 5 - 2 - 1 = 2 more gives pendentes 3.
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
    try {
        return PendenciaStore(local).existe();
    } catch (const db::DatabaseError &e) {
        corvane::LogSemFalha(QStringLiteral("Documentos do servidor pendentes: ") + e.message());
    }
    return false;
}

} // namespace corvane::backoffice::documents
