/*
 * Forwards each read of the note build to the sale's store over the local database and the
 * terminal's cash-register code. Only the issuer read adds anything: it overlays the store's
 * issuer row with the terminal's loaded issuer data.
 */
#include "sale/nfce/leituranotabanco.h"

#include "sale/nfce/configuracaonfce.h"

namespace corvane::sale::nfce {

ProdutoNota LeituraNotaBanco::produto(int codigo)
{
    // value(0) gives a default-constructed product when the store returns no row for the code.
    return m_store.produtos({codigo}).value(0);
}

QList<ProdutoNota> LeituraNotaBanco::produtos(const QList<int> &codigos)
{
    return m_store.produtos(codigos);
}

EmitenteNota LeituraNotaBanco::emitente()
{
    EmitenteNota e = m_store.emitente();
    // The terminal's issuer data, once loaded, names the company the notes are issued for.
    const TDadosEmitente &d = DadosEmitente();
    if (!d.cnpj.isEmpty()) {
        e.cnpj = d.cnpj;
        e.ie = d.ie;
        e.filial = d.filial;
        e.fantasia = d.fantasia;
        e.im = d.im;
        e.cnae = d.cnae;
        e.telefone = d.telefone;
        e.cep = d.cep;
    }
    return e;
}

ParametrosNota LeituraNotaBanco::parametros()
{
    return m_store.parametros();
}

void LeituraNotaBanco::iniciaLeitura()
{
    m_store.iniciaLeitura();
}

void LeituraNotaBanco::encerraLeitura() noexcept
{
    m_store.encerraLeitura();
}

} // namespace corvane::sale::nfce
