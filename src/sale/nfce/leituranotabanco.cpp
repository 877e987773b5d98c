#include "sale/nfce/leituranotabanco.h"

#include "app/nfce/configuracaonfce.h"
#include "sale/store/sqlvenda.h"

#include <stdexcept>

namespace corvane::sale::nfce {

namespace {

QString texto(const QVariant &v)
{
    return v.isNull() ? QString() : v.toString();
}

std::runtime_error erroBanco(const sql::ErroBanco &e)
{
    return std::runtime_error(e.texto.toStdString());
}

} // namespace

ProdutoNota LeituraNotaBanco::produto(int codigo)
{
    QVariantList v;
    try {
        v = sql::leLinha(m_db,
                         QStringLiteral("select CODIGO, NOME, COD_BARRA, NCM, CST, ALIQNACIONAL, CSOSN, CEST, CFOP, "
                                        "UNIDADE, FCP_PERCENT, C_BENEF from ESTOQUE where CODIGO = ?"),
                         {codigo}, 12);
    } catch (const sql::ErroBanco &e) {
        throw erroBanco(e);
    }
    if (v.at(0).isNull())
        throw std::runtime_error(QStringLiteral("Produto %1 não encontrado no estoque").arg(codigo).toStdString());
    ProdutoNota p;
    p.codigo = v.at(0).toInt();
    p.nome = texto(v.at(1));
    p.codBarra = texto(v.at(2)).trimmed();
    p.ncm = texto(v.at(3));
    p.cst = texto(v.at(4)).trimmed();
    p.aliqNacional = v.at(5).toDouble();
    p.csosn = texto(v.at(6)).trimmed();
    p.cest = texto(v.at(7)).trimmed();
    p.cfop = texto(v.at(8)).trimmed();
    p.unidade = texto(v.at(9)).trimmed();
    p.fcpPercent = v.at(10).toDouble();
    p.cBenef = texto(v.at(11)).trimmed();
    return p;
}

EmitenteNota LeituraNotaBanco::emitente()
{
    QVariantList v;
    try {
        v = sql::leLinha(m_db,
                         QStringLiteral("select UF, COD_MUNICIPIO_IBGE, ENDERECO, ENDERECO_NUMERO, COMPLEMENTO, "
                                        "BAIRRO, CIDADE, CRT, PIS, COFINS, CSTPIS, CSTCOFINS, CNPJ, IE, FILIAL, "
                                        "FANTASIA, IM, CNAE, TELEFONE, CEP from EMITENTE where COD_EMP = 1"),
                         {}, 20);
    } catch (const sql::ErroBanco &e) {
        throw erroBanco(e);
    }
    EmitenteNota e;
    e.uf = texto(v.at(0)).trimmed();
    e.codMunicipio = v.at(1).toInt();
    e.endereco = texto(v.at(2));
    e.numero = texto(v.at(3));
    e.complemento = texto(v.at(4));
    e.bairro = texto(v.at(5));
    e.cidade = texto(v.at(6));
    e.crt = v.at(7).toInt();
    e.pis = v.at(8).toDouble();
    e.cofins = v.at(9).toDouble();
    e.cstPis = v.at(10).toInt();
    e.cstCofins = v.at(11).toInt();
    e.cnpj = texto(v.at(12));
    e.ie = texto(v.at(13));
    e.filial = texto(v.at(14));
    e.fantasia = texto(v.at(15));
    e.im = texto(v.at(16));
    e.cnae = texto(v.at(17));
    e.telefone = texto(v.at(18));
    e.cep = texto(v.at(19));
    // The terminal's issuer data, once loaded, names the company the notes are issued for.
    const app::TDadosEmitente &d = app::DadosEmitente();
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
    QVariantList v;
    try {
        v = sql::leLinha(m_db,
                         QStringLiteral("select NFCE_SERIE, CONFERE_CASA_DECIMAL, TEXTO_RODAPE, MODULO_NUMPED "
                                        "from PARAMETROS where COD_CAIXA = ?"),
                         {m_codCaixa}, 4);
    } catch (const sql::ErroBanco &e) {
        throw erroBanco(e);
    }
    ParametrosNota p;
    p.serie = v.at(0).toInt();
    p.tresCasas = v.at(1).toInt() != 0;
    p.textoRodape = texto(v.at(2));
    p.moduloNumPed = texto(v.at(3));
    return p;
}

} // namespace corvane::sale::nfce
