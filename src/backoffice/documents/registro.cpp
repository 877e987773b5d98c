#include "backoffice/documents/registro.h"

#include "app/funcoes.h"
#include "app/globais.h"
#include "app/log.h"
#include "app/tfrmmodulo.h"
#include "backoffice/documents/importacaovenda.h"
#include "backoffice/documents/tfcomanda.h"
#include "backoffice/documents/tfrmorcamento_abrir.h"
#include "backoffice/documents/tfrmmesas.h"
#include "backoffice/documents/tfrmpre_venda.h"
#include "platform/database/erro.h"
#include "platform/ui/dialogservice.h"
#include "sale/core/sessaovenda.h"
#include "sale/store/documentoservidorstore.h"
#include "sale/ui/fechamentovenda.h"
#include "sale/ui/janelasvenda.h"
#include "sale/ui/tfrmvenda.h"

#include <QPointer>
#include <QTimer>

namespace corvane::backoffice::documents {

namespace {

void marcaPreVenda(sale::SessaoVenda &s, const PreVendaListada &p)
{
    s.LimpaDocumentoImportado();
    s.PreVendaImportada = true;
    s.CodigoPreVenda = p.codigo.trimmed().toInt();
    s.ClientePreVenda = p.codCliente.trimmed().toInt();
    s.VendedorPreVenda = p.codVendedor.trimmed().toInt();
    s.NomeVendedorPreVenda = p.vendedor;
    s.DocumentoPreVenda = QStringLiteral("PV") + app::StrZero(s.CodigoPreVenda, 10);
}

std::function<void()> devolvePreVenda(QSqlDatabase servidor, const QString &codigo)
{
    return [servidor, codigo] {
        try {
            PreVendaStore(servidor).libera(codigo);
        } catch (const db::DatabaseError &e) {
            app::LogSemFalha(QStringLiteral("Pré-venda %1 não devolvida ao servidor: %2").arg(codigo, e.message()));
        }
    };
}

void vendePreVenda(sale::TfrmVenda &tela, QSqlDatabase servidor, const PreVendaEscolhida &escolhida)
{
    sale::SessaoVenda &s = tela.sessao();
    marcaPreVenda(s, escolhida.preVenda);
    if (!importaItens(tela, escolhida.itens, QStringLiteral("Iniciando impressão da Pré-venda!"),
                      devolvePreVenda(servidor, escolhida.preVenda.codigo)))
        return;
    // The pre-sale's salesperson is the sale's, whoever was chosen at the opening.
    app::globais().IdentificaVendedor = 0;
    s.CodVendedor = s.VendedorPreVenda;
    s.NomeVendedor = s.NomeVendedorPreVenda;
    tela.executaComando(sale::Comando::FecharCupom);
}

// "Cancelar" of the list: a sale of the pre-sale's items, opened and cancelled, which marks the
// pre-sale cancelled on the server.
void cancelaPreVendaNaVenda(sale::TfrmVenda &tela, QSqlDatabase servidor, const PreVendaEscolhida &escolhida)
{
    sale::SessaoVenda &s = tela.sessao();
    marcaPreVenda(s, escolhida.preVenda);
    const QString codigo = escolhida.preVenda.codigo;
    if (!importaItens(tela, escolhida.itens,
                      QStringLiteral("Aguarde cancelando pré-venda nº ") + codigo + QStringLiteral("..."),
                      devolvePreVenda(servidor, codigo)))
        return;
    if (const auto cancela = sale::janelasVenda().resposta<sale::CancelamentoDocumentoImportado>()) {
        cancela(tela);
    } else {
        s.LimpaDocumentoImportado();
        if (sale::cancelaCupomAbertoSemAutorizacao(tela)) {
            try {
                PreVendaStore(servidor).cancela(codigo);
            } catch (const db::DatabaseError &e) {
                app::LogSemFalha(QStringLiteral("Pré-venda %1 não marcada como cancelada: %2").arg(codigo, e.message()));
            }
        }
    }
    s.LimpaDocumentoImportado();
}

// Brings a table or comanda in: its items registered (the cancelled ones cancelled at once);
// a coupon left with nothing to pay is cancelled and the table cleared, otherwise the closing
// panel opens.
void vendeMesa(sale::TfrmVenda &tela, QSqlDatabase servidor, const MesaEscolhida &m, bool comanda)
{
    sale::SessaoVenda &s = tela.sessao();
    s.LimpaDocumentoImportado();
    s.MesaImportada = !comanda;
    s.ComandaImportada = comanda;
    s.CodigoMesa = m.numero;
    s.TextoConferenciaMesa = m.texto;
    for (const ItemDocumento &i : m.itens)
        s.ItensMesaImportados << i.codigo;
    if (!importaItens(tela, m.itens, QStringLiteral("Iniciando impressão do Consumo!"), {}))
        return;
    if (s.TotalCupom > 0) {
        tela.executaComando(sale::Comando::FecharCupom);
        return;
    }
    const QList<int> itens = s.ItensMesaImportados;
    s.LimpaDocumentoImportado();
    if (!sale::cancelaCupomAbertoSemAutorizacao(tela))
        return;
    try {
        sale::DocumentoServidorStore(servidor).limpaMesa(m.numero, itens);
    } catch (const db::DatabaseError &e) {
        app::LogSemFalha(QStringLiteral("Mesa %1 não removida do servidor: %2").arg(m.numero).arg(e.message()));
    }
}

void vendeOrcamento(sale::TfrmVenda &tela, const OrcamentoEscolhido &escolhido)
{
    sale::SessaoVenda &s = tela.sessao();
    const OrcamentoListado &o = escolhido.orcamento;
    s.LimpaDocumentoImportado();
    s.DAVImportado = true;
    s.CodigoDAV = o.codigo.trimmed().toInt();
    s.NumeroDAV = o.dav;
    s.ClienteDAV = o.codCliente.trimmed().toInt();
    s.VendedorDAV = 0;
    s.DocumentoDAV = QStringLiteral("DAV") + app::StrZero(o.dav, 10);
    if (!importaItens(tela, escolhido.itens, QStringLiteral("Iniciando impressão do Cupom!"), {}))
        return;
    try {
        DavLocalStore(s.banco()).cupomDoDav(o.dav, s.NumeroCupom, s.NumeroCCF);
    } catch (const db::DatabaseError &e) {
        app::LogSemFalha(QStringLiteral("DAV %1 sem o cupom: %2").arg(o.dav, e.message()));
    }
    // The quote is marked sold on the server by the closing, once the sale is stored.
    tela.executaComando(sale::Comando::FecharCupom);
}

} // namespace

void entradaOrcamento(sale::TfrmVenda &tela)
{
    // A quote is not brought over an open sale either.
    if (recusaVendaAberta(tela))
        return;
    QSqlDatabase servidor = conectaServidor(PerguntaConexao::SemMensagem);
    if (!servidor.isValid())
        return;
    sale::SessaoVenda &s = tela.sessao();
    s.DAVImportado = false;
    const app::Globais &g = app::globais();
    QPointer<TfrmOrcamento_Abrir> janela = new TfrmOrcamento_Abrir(&tela, servidor, s.banco(), g.SerieCaixa, g.DataMovimento);
    ui::dialogs().exec(*janela);
    const std::optional<OrcamentoEscolhido> escolhido = janela ? janela->escolhido() : std::nullopt;
    delete janela;
    if (escolhido)
        vendeOrcamento(tela, *escolhido);
    desconectaServidor();
}

void entradaPreVendas(sale::TfrmVenda &tela)
{
    if (recusaVendaAberta(tela))
        return;
    QSqlDatabase servidor = conectaServidor(PerguntaConexao::ComMensagem);
    if (!servidor.isValid())
        return;
    sale::SessaoVenda &s = tela.sessao();
    s.PreVendaImportada = false;
    const app::Globais &g = app::globais();
    QPointer<TfrmPre_Venda> janela = new TfrmPre_Venda(&tela, servidor, g.CodCaixa, g.DataMovimento);
    janela->cancelaNaVenda = [&tela, servidor](const PreVendaEscolhida &p) { cancelaPreVendaNaVenda(tela, servidor, p); };
    ui::dialogs().exec(*janela);
    const std::optional<PreVendaEscolhida> escolhida = janela ? janela->escolhida() : std::nullopt;
    delete janela;
    if (escolhida)
        vendePreVenda(tela, servidor, *escolhida);
    desconectaServidor();
}

void entradaMesas(sale::TfrmVenda &tela)
{
    if (recusaVendaAberta(tela))
        return;
    QSqlDatabase servidor = conectaServidor(PerguntaConexao::ComMensagem);
    if (!servidor.isValid())
        return;
    tela.sessao().MesaImportada = false;
    QPointer<TfrmMesas> janela = new TfrmMesas(&tela, servidor);
    ui::dialogs().exec(*janela);
    const std::optional<MesaEscolhida> escolhida = janela ? janela->escolhida() : std::nullopt;
    delete janela;
    if (escolhida)
        vendeMesa(tela, servidor, *escolhida, false);
    desconectaServidor();
}

void entradaComandas(sale::TfrmVenda &tela)
{
    if (recusaVendaAberta(tela))
        return;
    QSqlDatabase servidor = conectaServidor(PerguntaConexao::ComMensagem);
    if (!servidor.isValid())
        return;
    tela.sessao().ComandaImportada = false;
    QPointer<TFComanda> janela = new TFComanda(&tela, servidor);
    ui::dialogs().exec(*janela);
    const std::optional<MesaEscolhida> escolhida = janela ? janela->escolhida() : std::nullopt;
    delete janela;
    if (escolhida)
        vendeMesa(tela, servidor, *escolhida, true);
    desconectaServidor();
}

void documentoVendido(sale::TfrmVenda &tela)
{
    sale::SessaoVenda &s = tela.sessao();
    const bool mesa = s.MesaImportada || s.ComandaImportada;
    if (!s.PreVendaImportada && !s.DAVImportado && !mesa)
        return;
    const bool comanda = s.ComandaImportada;
    QSqlDatabase servidor = conectaServidor(PerguntaConexao::ComMensagem);
    try {
        sale::DocumentoServidorStore store(servidor);
        if (s.PreVendaImportada)
            store.marcaVendido(sale::DocumentoServidor::PreVenda, app::StrZero(s.CodigoPreVenda, 6));
        if (s.DAVImportado)
            store.marcaVendido(s.DocumentoDAV.startsWith(QLatin1String("DAV-OS")) ? sale::DocumentoServidor::OrdemServico
                                                                                   : sale::DocumentoServidor::Orcamento,
                               app::StrZero(s.CodigoDAV, 6));
        if (mesa)
            store.limpaMesa(s.CodigoMesa, s.ItensMesaImportados);
    } catch (const db::DatabaseError &e) {
        // The sale is stored; the document stays claimed on the server, so no till sells it again.
        app::LogSemFalha(QStringLiteral("Documento da venda não marcado no servidor: ") + e.message());
        s.Imprime_display(QStringLiteral("DOCUMENTO NÃO MARCADO NO SERVIDOR! ") + e.message(), sale::CorMensagem::Vermelho);
    }
    s.LimpaDocumentoImportado();
    desconectaServidor();
    if (mesa) {
        // The tables (or comanda) window again, once the screen is free.
        QPointer<sale::TfrmVenda> t(&tela);
        QTimer::singleShot(0, &tela, [t, comanda] {
            // A fuel station's screen goes back to its pumps instead.
            if (t && !t->sessao().EstadoCupom.aberto && !t->sessao().ModoPosto)
                t->executaComando(comanda ? sale::Comando::Comandas : sale::Comando::Mesas);
        });
    }
}

void registrarDocumentos()
{
    sale::JanelasVenda &j = sale::janelasVenda();
    j.registraComando(sale::Comando::PreVendas, entradaPreVendas);
    j.registraComando(sale::Comando::Orcamento, entradaOrcamento);
    j.registraComando(sale::Comando::Mesas, entradaMesas);
    j.registraComando(sale::Comando::Comandas, entradaComandas);
    j.registraPasso(sale::MomentoTela::VendaGravada, documentoVendido);
}

} // namespace corvane::backoffice::documents
