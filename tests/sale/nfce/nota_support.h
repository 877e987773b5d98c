// The shop the sale's NFC-e tests issue for: a Simples Nacional shop in Cuiaba (MT) with the test
// certificate's CNPJ, a one-item water sale paid in cash, and the fiscal component set up for
// homologation against the local simulator's services file.
#pragma once

#include "nfce/emission/component_support.h"

#include "nfce/emission/webservices/fiscalnfewebservicesowner.h"
#include "sale/nfce/vendanota.h"

namespace notateste {

using namespace comptest;
using namespace corvane::sale::nfce;

inline EmitenteNota emitenteMT()
{
    EmitenteNota e;
    e.uf = QStringLiteral("MT");
    e.codMunicipio = 5103403;
    e.endereco = QStringLiteral("AV. GETULIO VARGAS");
    e.numero = QStringLiteral("10");
    e.bairro = QStringLiteral("CENTRO");
    e.cidade = QStringLiteral("CUIABA");
    e.crt = 1;
    e.cnpj = kCNPJLoja;
    e.ie = QStringLiteral("00130000019");
    e.filial = QStringLiteral("LOJA DEMO LTDA");
    e.cep = QStringLiteral("78005-000");
    return e;
}

inline ProdutoNota produtoSimples(int codigo)
{
    ProdutoNota p;
    p.codigo = codigo;
    p.ncm = QStringLiteral("22021000");
    p.csosn = QStringLiteral("102");
    p.cfop = QStringLiteral("5102");
    p.unidade = QStringLiteral("UN");
    return p;
}

// Every product a plain taxed item of the MT shop, of the tax regime `crt` (Simples Nacional
// unless a test sets another).
class LeituraMT : public LeituraNota
{
public:
    int crt = 1;
    ProdutoNota produto(int codigo) override { return produtoSimples(codigo); }
    EmitenteNota emitente() override
    {
        EmitenteNota e = emitenteMT();
        e.crt = crt;
        return e;
    }
    ParametrosNota parametros() override { return {}; }
};

// Three mineral waters at 2.50, paid 7.50 in cash.
inline VendaNota vendaAgua()
{
    VendaNota v;
    ItemNota i;
    i.codigo = 3;
    i.produto = QStringLiteral("AGUA MINERAL");
    i.qtde = 3;
    i.preco = 2.50;
    v.itens << i;
    v.totalCupom = 7.50;
    v.pagamentos << PagamentoNota{QStringLiteral("DINHEIRO"), 7.50};
    return v;
}

struct OpcoesFiscal
{
    QString pastaEvento;     // where registered events are kept; left unset when empty
    int timeoutSslMs = 60000; // an answer that comes is waited for, however loaded the machine
    int timeoutWsMs = 0;     // the web services' own time-out; left unset when 0
};

// NFC-e 4.00 with QR code 2.00 in homologation for MT, the services of `ini`, files under `pasta`/Docs.
inline void configurarFiscal(TFiscalNFe &fiscal, const QString &ini, const QString &pasta,
                             const OpcoesFiscal &op = {})
{
    auto &cfg = fiscal.Configuracoes();
    cfg.Geral().SetModeloDF(moNFCe);
    cfg.Geral().SetVersaoDF(ve400);
    cfg.Geral().SetVersaoQRCode(veqr200);
    cfg.Geral().SetIdCSC(QStringLiteral("000001"));
    cfg.Geral().SetCSC(kCSC);
    cfg.Geral().SetSSLCryptLib(cryOpenSSL);
    cfg.Geral().SetSSLXmlSignLib(xsLibXml2);
    cfg.Geral().SetSSLHttpLib(httpIndy);
    cfg.Certificados().SetArquivoPFX(ssltest::arquivo(QStringLiteral("shop.pfx")));
    cfg.Certificados().SetSenha(ssltest::kSenha);
    cfg.WebServices().SetUF(QStringLiteral("MT"));
    cfg.WebServices().SetAmbiente(taHomologacao);
    if (op.timeoutWsMs > 0)
        cfg.WebServices().SetTimeOut(op.timeoutWsMs);
    cfg.WebServices().SetParams(QString::fromUtf8(ssltest::lerArquivo(ini)).split(QStringLiteral("\r\n")));
    cfg.Arquivos().SetPathSalvar(pasta + QStringLiteral("/Docs"));
    cfg.Arquivos().SetSepararPorMes(true);
    cfg.Arquivos().SetPathSchemas(QStringLiteral(CORVANE_SCHEMAS_DIR));
    if (!op.pastaEvento.isEmpty())
        cfg.Arquivos().SetPathEvento(op.pastaEvento);
    fiscal.SSL().SetCABundle(ssltest::arquivo("ca.pem"));
    fiscal.SSL().SetTimeOut(op.timeoutSslMs);
    corvane::nfce::InstalarWebServices(fiscal);
}

} // namespace notateste
