#include "backoffice/documents/pendenciasservidor.h"

#include "platform/core/log.h"
#include "backoffice/documents/documentosstore.h"
#include "backoffice/documents/ordemservicostore.h"
#include "platform/database/erro.h"
#include "sale/store/documentoservidorstore.h"

namespace corvane::backoffice::documents {

namespace {

using db::DatabaseError;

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
    try {
        return PendenciaStore(local).existe();
    } catch (const db::DatabaseError &e) {
        corvane::LogSemFalha(QStringLiteral("Documentos do servidor pendentes: ") + e.message());
    }
    return false;
}

} // namespace corvane::backoffice::documents
