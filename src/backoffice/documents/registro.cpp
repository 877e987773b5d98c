#include "backoffice/documents/registro.h"

#include "core/texto.h"
#include "devices/fiscal/consultaecf.h"
#include "platform/core/log.h"
#include "backoffice/documents/importacaovenda.h"
#include "backoffice/documents/pendenciasservidor.h"
#include "backoffice/documents/tfcomanda.h"
#include "backoffice/documents/tfrmorcamento_abrir.h"
#include "backoffice/documents/tfrmmesas.h"
#include "backoffice/documents/tfrmos.h"
#include "backoffice/documents/tfrmpre_venda.h"
#include "platform/database/erro.h"
#include "platform/ui/dialogservice.h"
#include "sale/core/chavecupom.h"
#include "sale/core/sessaovenda.h"
#include "sale/store/documentoservidorstore.h"
#include "sale/ui/fechamentovenda.h"
#include "sale/ui/janelasvenda.h"
#include "sale/ui/tfrmvenda.h"

#include <QPointer>
#include <QTimer>

namespace corvane::backoffice::documents {

namespace {

// The row of the document being brought into the current sale (0: none).
int g_pendencia = 0;

// The sale's coupon on the row, once the sale is open and before any item goes in. False when
// it could not be written: the document is then not sold on that coupon.
std::function<bool()> cupomDaPendencia(Ambiente &ambiente, sale::SessaoVenda &s)
{
    return [&ambiente, &s] {
        if (g_pendencia <= 0)
            return true;
        try {
            const QString chave = core::StrZero(ambiente.terminal().SerieCaixa, 20) + core::StrZero(QStringLiteral("01"), 3)
                                  + core::StrZero(s.NumeroCupom, 12);
            PendenciaStore(s.banco()).cupom(g_pendencia, chave, s.NumeroCupom);
            return true;
        } catch (const db::DatabaseError &e) {
            corvane::LogSemFalha(QStringLiteral("Cupom do documento não anotado: ") + e.message());
            return false;
        }
    };
}

// Brings the document's items into a new sale (importaItens) with the row given the coupon once
// the sale is open, and marked whole once the last item is on it: a coupon left with part of
// the document by a stop sells nothing of it.
bool importaDocumento(Ambiente &ambiente, sale::TfrmVenda &tela, const QList<ItemDocumento> &itens,
                      const QString &inicio, const std::function<void()> &devolve)
{
    sale::SessaoVenda &s = tela.sessao();
    if (!importaItens(tela, itens, inicio, devolve, {}, cupomDaPendencia(ambiente, s)))
        return false;
    if (g_pendencia > 0) {
        try {
            PendenciaStore(s.banco()).importado(g_pendencia);
        } catch (const db::DatabaseError &e) {
            corvane::LogSemFalha(QStringLiteral("Documento importado por inteiro não anotado: ") + e.message());
        }
    }
    return true;
}

// The row goes: the document was given back by the caller.
void esquecePendencia(QSqlDatabase local)
{
    if (g_pendencia <= 0)
        return;
    try {
        PendenciaStore(local).remove(g_pendencia);
    } catch (const db::DatabaseError &e) {
        corvane::LogSemFalha(QStringLiteral("Documento devolvido ainda anotado: ") + e.message());
    }
    g_pendencia = 0;
}

// The server connection without asking the operator: one try when it is not connected.
QSqlDatabase servidorSemPergunta(ServidorLoja &servidor)
{
    if (!servidor.disponivel())
        return {};
    if (!servidor.conectado()) {
        try {
            servidor.conecta();
        } catch (const db::DatabaseError &e) {
            corvane::LogSemFalha(QStringLiteral("Conexão com o servidor: ") + e.message());
            return {};
        }
    }
    return servidor.conexao();
}

// Settles the documents written down on this till; the cashier reads on the message line when
// one could not be settled. False when there was nothing to settle (the server was not asked).
bool acertaDocumentos(Ambiente &ambiente, sale::TfrmVenda &tela)
{
    sale::SessaoVenda &s = tela.sessao();
    if (!temPendencias(s.banco()))
        return false;
    QSqlDatabase servidor = servidorSemPergunta(ambiente.servidor());
    const ResultadoAcerto r = servidor.isValid() ? acertaPendencias(s.banco(), servidor, ambiente.terminal().CodCaixa)
                                                 : ResultadoAcerto{0, 1, QStringLiteral("servidor não conectado")};
    if (!r.erro.isEmpty()) {
        corvane::LogSemFalha(QStringLiteral("Documentos do servidor pendentes: %1 (%2)").arg(r.pendentes).arg(r.erro));
        s.Imprime_display(QStringLiteral("DOCUMENTO NÃO MARCADO NO SERVIDOR! NOVA TENTATIVA APÓS A PRÓXIMA VENDA."),
                          sale::CorMensagem::Vermelho);
    }
    return true;
}

void marcaPreVenda(sale::SessaoVenda &s, const PreVendaListada &p)
{
    s.LimpaDocumentoImportado();
    s.PreVendaImportada = true;
    s.CodigoPreVenda = p.codigo.trimmed().toInt();
    s.ClientePreVenda = p.codCliente.trimmed().toInt();
    s.VendedorPreVenda = p.codVendedor.trimmed().toInt();
    s.NomeVendedorPreVenda = p.vendedor;
    s.DocumentoPreVenda = QStringLiteral("PV") + core::StrZero(s.CodigoPreVenda, 10);
}

// Gives back what the document's row `p` claimed for the till `caixa`; when the server refuses,
// the row stays and is settled later.
std::function<void()> devolve(QSqlDatabase local, QSqlDatabase servidor, const Pendencia &p, int caixa)
{
    return [local, servidor, p, caixa] {
        try {
            devolvePendencia(servidor, p, caixa);
            esquecePendencia(local);
        } catch (const db::DatabaseError &e) {
            corvane::LogSemFalha(QStringLiteral("Documento %1 %2 não devolvido ao servidor: %3")
                                 .arg(p.tipo, p.documento, e.message()));
        }
        g_pendencia = 0;
    };
}

void vendePreVenda(Ambiente &ambiente, sale::TfrmVenda &tela, QSqlDatabase servidor,
                   const PreVendaEscolhida &escolhida)
{
    sale::SessaoVenda &s = tela.sessao();
    marcaPreVenda(s, escolhida.preVenda);
    g_pendencia = escolhida.pendencia;
    if (!importaDocumento(ambiente, tela, escolhida.itens, QStringLiteral("Iniciando impressão da Pré-venda!"),
                          devolve(s.banco(), servidor,
                                  novaPendencia(TipoPendencia::PreVenda, escolhida.preVenda.codigo),
                                  ambiente.terminal().CodCaixa)))
        return;
    // The pre-sale's salesperson is the sale's, whoever was chosen at the opening.
    ambiente.setIdentificaVendedor(0);
    s.CodVendedor = s.VendedorPreVenda;
    s.NomeVendedor = s.NomeVendedorPreVenda;
    tela.executaComando(sale::Comando::FecharCupom);
}

// "Cancelar" of a list: a sale of the claimed document's items (its import values already in
// the session and its row written down), opened and cancelled, which marks the document
// cancelled on the server; `marcaCancelado` does it where no sale-screen cancellation is
// installed. The row settles at the end: a document the server did not mark cancelled is given
// back rather than left claimed.
void cancelaNaVenda(Ambiente &ambiente, sale::TfrmVenda &tela, const QList<ItemDocumento> &itens,
                    const QString &mensagem, const std::function<void()> &devolve,
                    const std::function<void()> &marcaCancelado)
{
    sale::SessaoVenda &s = tela.sessao();
    // The salesperson identification is off for a sale that is cancelled at once: its opening
    // asks nobody (the question goes unanswered) and its records name no salesperson. The next
    // opening reads the terminal's setting again.
    const int identificaVendedor = ambiente.terminal().IdentificaVendedor;
    bool importado = false;
    {
        const std::function<sale::EscolhaVendedor::Assinatura> escolha =
            sale::janelasVenda().resposta<sale::EscolhaVendedor>();
        sale::janelasVenda().responde<sale::EscolhaVendedor>({});
        importado = importaDocumento(ambiente, tela, itens, mensagem, devolve);
        sale::janelasVenda().responde<sale::EscolhaVendedor>(escolha);
    }
    ambiente.setIdentificaVendedor(1);
    if (!importado) {
        ambiente.setIdentificaVendedor(identificaVendedor);
        return;
    }
    if (const auto cancela = sale::janelasVenda().resposta<sale::CancelamentoDocumentoImportado>()) {
        cancela(tela);
    } else {
        s.LimpaDocumentoImportado();
        if (sale::cancelaCupomAbertoSemAutorizacao(tela)) {
            try {
                marcaCancelado();
            } catch (const db::DatabaseError &e) {
                corvane::LogSemFalha(QStringLiteral("Documento não marcado como cancelado: ") + e.message());
            }
        }
    }
    s.LimpaDocumentoImportado();
    ambiente.setIdentificaVendedor(identificaVendedor);
    g_pendencia = 0;
    acertaDocumentos(ambiente, tela);
}

void cancelaPreVendaNaVenda(Ambiente &ambiente, sale::TfrmVenda &tela, QSqlDatabase servidor,
                            const PreVendaEscolhida &escolhida)
{
    sale::SessaoVenda &s = tela.sessao();
    marcaPreVenda(s, escolhida.preVenda);
    const QString codigo = escolhida.preVenda.codigo;
    g_pendencia = escolhida.pendencia;
    cancelaNaVenda(ambiente, tela, escolhida.itens, QStringLiteral("Aguarde cancelando pré-venda nº ") + codigo + QStringLiteral("..."),
                   devolve(s.banco(), servidor, novaPendencia(TipoPendencia::PreVenda, codigo), ambiente.terminal().CodCaixa),
                   [servidor, codigo] { PreVendaStore(servidor).cancela(codigo); });
}

void marcaOrdemServico(sale::SessaoVenda &s, const OrdemServicoListada &os)
{
    s.LimpaDocumentoImportado();
    s.DAVImportado = true;
    s.CodigoDAV = os.codigo.trimmed().toInt();
    s.NumeroDAV = os.dav;
    s.ClienteDAV = os.codCliente.trimmed().toInt();
    s.VendedorDAV = os.codAtendente.trimmed().toInt();
    s.DocumentoDAV = QStringLiteral("DAV-OS") + core::StrZero(os.dav, 10);
}

void vendeOrdemServico(Ambiente &ambiente, sale::TfrmVenda &tela, QSqlDatabase servidor,
                       const OrdemServicoEscolhida &escolhida)
{
    sale::SessaoVenda &s = tela.sessao();
    const OrdemServicoListada &os = escolhida.os;
    marcaOrdemServico(s, os);
    g_pendencia = escolhida.pendencia;
    const auto devolveOS = devolve(s.banco(), servidor,
                                   novaPendencia(TipoPendencia::OrdemServico, os.codigo, escolhida.situacaoAnterior),
                                   ambiente.terminal().CodCaixa);
    s.Imprime_display(QStringLiteral("Iniciando impressão da O.S.!"), sale::CorMensagem::Branco);
    if (!fiscal::VerificaSerieECF(ambiente.terminal())) {
        s.LimpaDocumentoImportado();
        devolveOS();
        return;
    }
    if (!importaDocumento(ambiente, tela, escolhida.itens, QStringLiteral("Iniciando impressão da O.S.!"), devolveOS))
        return;
    try {
        DavLocalStore(s.banco()).cupomDoDav(os.dav, s.NumeroCupom, s.NumeroCCF);
    } catch (const db::DatabaseError &e) {
        corvane::LogSemFalha(QStringLiteral("DAV %1 sem o cupom: %2").arg(os.dav, e.message()));
    }
    // The order is marked closed on the server by the closing, once the sale is stored.
    tela.executaComando(sale::Comando::FecharCupom);
}

void cancelaOrdemServicoNaVenda(Ambiente &ambiente, sale::TfrmVenda &tela, QSqlDatabase servidor,
                                const OrdemServicoEscolhida &escolhida)
{
    sale::SessaoVenda &s = tela.sessao();
    const QString codigo = escolhida.os.codigo;
    marcaOrdemServico(s, escolhida.os);
    g_pendencia = escolhida.pendencia;
    cancelaNaVenda(ambiente, tela, escolhida.itens, QStringLiteral("Aguarde cancelando o.s. nº ") + codigo + QStringLiteral("..."),
                   devolve(s.banco(), servidor,
                           novaPendencia(TipoPendencia::OrdemServico, codigo, escolhida.situacaoAnterior),
                           ambiente.terminal().CodCaixa),
                   [servidor, codigo] { OrdemServicoStore(servidor).cancela(codigo); });
}

// Brings a table or comanda in: its items registered (the cancelled ones cancelled at once);
// a coupon left with nothing to pay is cancelled and the table cleared, otherwise the closing
// panel opens.
void vendeMesa(Ambiente &ambiente, sale::TfrmVenda &tela, QSqlDatabase servidor, const MesaEscolhida &m,
               bool comanda)
{
    sale::SessaoVenda &s = tela.sessao();
    s.LimpaDocumentoImportado();
    s.MesaImportada = !comanda;
    s.ComandaImportada = comanda;
    s.CodigoMesa = m.numero;
    s.TextoConferenciaMesa = m.texto;
    for (const ItemDocumento &i : m.itens)
        s.ItensMesaImportados << i.codigo;
    g_pendencia = m.pendencia;
    if (!importaDocumento(ambiente, tela, m.itens, QStringLiteral("Iniciando impressão do Consumo!"),
                          devolve(s.banco(), servidor,
                                  novaPendencia(comanda ? TipoPendencia::Comanda : TipoPendencia::Mesa,
                                                QString::number(m.numero), QString(), s.ItensMesaImportados),
                                  ambiente.terminal().CodCaixa)))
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
        // The row stays: its cancelled coupon gives the items back at the next settling, so
        // none stays held by this till.
        corvane::LogSemFalha(QStringLiteral("Mesa %1 não removida do servidor: %2").arg(m.numero).arg(e.message()));
        g_pendencia = 0;
        return;
    }
    esquecePendencia(s.banco());
}

void vendeOrcamento(Ambiente &ambiente, sale::TfrmVenda &tela, QSqlDatabase servidor,
                    const OrcamentoEscolhido &escolhido)
{
    sale::SessaoVenda &s = tela.sessao();
    const OrcamentoListado &o = escolhido.orcamento;
    s.LimpaDocumentoImportado();
    s.DAVImportado = true;
    s.CodigoDAV = o.codigo.trimmed().toInt();
    s.NumeroDAV = o.dav;
    s.ClienteDAV = o.codCliente.trimmed().toInt();
    s.VendedorDAV = 0;
    s.DocumentoDAV = QStringLiteral("DAV") + core::StrZero(o.dav, 10);
    g_pendencia = escolhido.pendencia;
    if (!importaDocumento(ambiente, tela, escolhido.itens, QStringLiteral("Iniciando impressão do Cupom!"),
                          devolve(s.banco(), servidor, novaPendencia(TipoPendencia::Orcamento, o.codigo),
                                  ambiente.terminal().CodCaixa)))
        return;
    try {
        DavLocalStore(s.banco()).cupomDoDav(o.dav, s.NumeroCupom, s.NumeroCCF);
    } catch (const db::DatabaseError &e) {
        corvane::LogSemFalha(QStringLiteral("DAV %1 sem o cupom: %2").arg(o.dav, e.message()));
    }
    // The quote is marked sold on the server by the closing, once the sale is stored.
    tela.executaComando(sale::Comando::FecharCupom);
}

} // namespace

namespace {

// The frame every entry shares: refused over an open sale, the server connected, the entry's
// import flag cleared (`limpa`), the window made (`cria`) and shown modally, and, when it
// handed a document over, `vende` brings it into a sale; the server is let go at the end.
template <class Janela, class Escolha>
void entrada(Ambiente &ambiente, sale::TfrmVenda &tela, PerguntaConexao pergunta,
             const std::function<void(sale::SessaoVenda &)> &limpa,
             const std::function<Janela *(QSqlDatabase)> &cria,
             const std::function<std::optional<Escolha>(const Janela &)> &escolha,
             const std::function<void(QSqlDatabase, const Escolha &)> &vende)
{
    if (recusaVendaAberta(tela))
        return;
    QSqlDatabase servidor = conectaServidor(ambiente.servidor(), pergunta);
    if (!servidor.isValid())
        return;
    limpa(tela.sessao());
    QPointer<Janela> janela = cria(servidor);
    ui::dialogs().exec(*janela);
    const std::optional<Escolha> escolhida = janela ? escolha(*janela) : std::nullopt;
    delete janela;
    if (escolhida)
        vende(servidor, *escolhida);
    ambiente.servidor().desconecta();
}

} // namespace

void entradaOrcamento(Ambiente &ambiente, sale::TfrmVenda &tela)
{
    // A quote is not brought over an open sale either.
    entrada<TfrmOrcamento_Abrir, OrcamentoEscolhido>(
        ambiente, tela, PerguntaConexao::SemMensagem, [](sale::SessaoVenda &s) { s.DAVImportado = false; },
        [&ambiente, &tela](QSqlDatabase servidor) {
            return new TfrmOrcamento_Abrir(&tela, servidor, tela.sessao().banco(), ambiente.terminal().SerieCaixa,
                                           ambiente.caixa().DataMovimento, ambiente.terminal().CodCaixa);
        },
        [](const TfrmOrcamento_Abrir &j) { return j.escolhido(); },
        [&ambiente, &tela](QSqlDatabase servidor, const OrcamentoEscolhido &o) {
            vendeOrcamento(ambiente, tela, servidor, o);
        });
}

void entradaPreVendas(Ambiente &ambiente, sale::TfrmVenda &tela)
{
    entrada<TfrmPre_Venda, PreVendaEscolhida>(
        ambiente, tela, PerguntaConexao::ComMensagem, [](sale::SessaoVenda &s) { s.PreVendaImportada = false; },
        [&ambiente, &tela](QSqlDatabase servidor) {
            auto *janela = new TfrmPre_Venda(ambiente, &tela, servidor, tela.sessao().banco(),
                                             ambiente.terminal().CodCaixa, ambiente.caixa().DataMovimento);
            janela->cancelaNaVenda = [&ambiente, &tela, servidor](const PreVendaEscolhida &p) {
                cancelaPreVendaNaVenda(ambiente, tela, servidor, p);
            };
            return janela;
        },
        [](const TfrmPre_Venda &j) { return j.escolhida(); },
        [&ambiente, &tela](QSqlDatabase servidor, const PreVendaEscolhida &p) {
            vendePreVenda(ambiente, tela, servidor, p);
        });
}

void entradaOrdemServico(Ambiente &ambiente, sale::TfrmVenda &tela)
{
    entrada<TfrmOS, OrdemServicoEscolhida>(
        ambiente, tela, PerguntaConexao::ComMensagem, [](sale::SessaoVenda &s) { s.DAVImportado = false; },
        [&ambiente, &tela](QSqlDatabase servidor) {
            const core::ConfiguracaoTerminal &t = ambiente.terminal();
            sale::SessaoVenda &s = tela.sessao();
            // The DAV-OS goes to the receipt printer; a terminal without one refuses the print.
            const QString porta = t.TipoImpressora == core::NaoFiscal ? s.PortaImpressora : QString();
            auto *janela =
                new TfrmOS(ambiente, &tela, servidor, s.banco(), t.SerieCaixa, ambiente.caixa().DataMovimento, porta);
            janela->cancelaNaVenda = [&ambiente, &tela, servidor](const OrdemServicoEscolhida &os) {
                cancelaOrdemServicoNaVenda(ambiente, tela, servidor, os);
            };
            return janela;
        },
        [](const TfrmOS &j) { return j.escolhida(); },
        [&ambiente, &tela](QSqlDatabase servidor, const OrdemServicoEscolhida &os) {
            vendeOrdemServico(ambiente, tela, servidor, os);
        });
}

void entradaMesas(Ambiente &ambiente, sale::TfrmVenda &tela)
{
    entrada<TfrmMesas, MesaEscolhida>(
        ambiente, tela, PerguntaConexao::ComMensagem, [](sale::SessaoVenda &s) { s.MesaImportada = false; },
        [&ambiente, &tela](QSqlDatabase servidor) {
            return new TfrmMesas(ambiente, &tela, servidor, tela.sessao().banco(), tela.sessao().PortaImpressora);
        },
        [](const TfrmMesas &j) { return j.escolhida(); },
        [&ambiente, &tela](QSqlDatabase servidor, const MesaEscolhida &m) {
            vendeMesa(ambiente, tela, servidor, m, false);
        });
}

void entradaComandas(Ambiente &ambiente, sale::TfrmVenda &tela)
{
    entrada<TFComanda, MesaEscolhida>(
        ambiente, tela, PerguntaConexao::ComMensagem, [](sale::SessaoVenda &s) { s.ComandaImportada = false; },
        [&ambiente, &tela](QSqlDatabase servidor) {
            return new TFComanda(&tela, servidor, tela.sessao().banco(), ambiente.terminal().CodCaixa);
        },
        [](const TFComanda &j) { return j.escolhida(); },
        [&ambiente, &tela](QSqlDatabase servidor, const MesaEscolhida &m) {
            vendeMesa(ambiente, tela, servidor, m, true);
        });
}

void documentoVendido(Ambiente &ambiente, sale::TfrmVenda &tela)
{
    sale::SessaoVenda &s = tela.sessao();
    const bool mesa = s.MesaImportada || s.ComandaImportada;
    const bool comanda = s.ComandaImportada;
    if (s.PreVendaImportada || s.DAVImportado || mesa) {
        // The sale made of the document is stored: its row says so before the server is asked,
        // so a server that refuses now is asked again later, and never about a sale not made.
        try {
            PendenciaStore pendencias(s.banco());
            if (g_pendencia > 0) {
                pendencias.vendido(g_pendencia);
            } else {
                Pendencia p;
                p.vendido = true;
                if (s.PreVendaImportada) {
                    p.tipo = TipoPendencia::PreVenda;
                    p.documento = core::StrZero(s.CodigoPreVenda, 6);
                } else if (s.DAVImportado) {
                    p.tipo = s.DocumentoDAV.startsWith(QLatin1String("DAV-OS")) ? TipoPendencia::OrdemServico
                                                                                 : TipoPendencia::Orcamento;
                    p.documento = core::StrZero(s.CodigoDAV, 6);
                } else {
                    p.tipo = comanda ? TipoPendencia::Comanda : TipoPendencia::Mesa;
                    p.documento = QString::number(s.CodigoMesa);
                    p.itens = s.ItensMesaImportados;
                }
                pendencias.registra(p);
            }
        } catch (const db::DatabaseError &e) {
            corvane::LogSemFalha(QStringLiteral("Documento da venda não anotado como vendido: ") + e.message());
        }
    }
    g_pendencia = 0;
    s.LimpaDocumentoImportado();
    // This sale's document and any left by an earlier one.
    if (acertaDocumentos(ambiente, tela))
        ambiente.servidor().desconecta();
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

namespace {

// The open coupon of a document's sale was cancelled (F4): the document goes back to the server
// at once and the session forgets it, so the next sale is nobody's document. The roads that
// cancel such a coupon on their own (an import cut short, a table with nothing to pay, the
// lists' "Cancelar" without the stored-coupon cancellation) clear the import values first and
// settle the row themselves.
void documentoCancelado(Ambiente &ambiente, sale::TfrmVenda &tela)
{
    sale::SessaoVenda &s = tela.sessao();
    if (!s.PreVendaImportada && !s.DAVImportado && !s.MesaImportada && !s.ComandaImportada)
        return;
    s.LimpaDocumentoImportado();
    g_pendencia = 0;
    // The connection goes back as it was: a list window may still be using it.
    const bool conectado = ambiente.servidor().conectado();
    if (acertaDocumentos(ambiente, tela) && !conectado)
        ambiente.servidor().desconecta();
}

// "da pré-venda 000010": the document of row `p` as the recovery names it.
QString nomeDocumento(const Pendencia &p)
{
    if (p.tipo == TipoPendencia::PreVenda)
        return QStringLiteral("da pré-venda ") + p.documento;
    if (p.tipo == TipoPendencia::OrdemServico)
        return QStringLiteral("da ordem de serviço ") + p.documento;
    if (p.tipo == TipoPendencia::Orcamento)
        return QStringLiteral("do orçamento ") + p.documento;
    if (p.tipo == TipoPendencia::Comanda)
        return QStringLiteral("da comanda ") + p.documento;
    return QStringLiteral("da mesa ") + p.documento;
}

// The document whose items were going into the open coupon `numero` when the program stopped
// ("da pré-venda 000010"); empty when that coupon holds no document cut short. A coupon holds a
// document when the document's row names it, or when the coupon's first items are the
// document's (its row never got the coupon's number): such a row is given the coupon now, so
// the document stays with this till while the coupon is open and is marked sold when it is
// stored, never given back to be sold again. A coupon holding the whole document goes on; one
// holding part of it, or whose row cannot be given the coupon, holds no sale of it.
QString documentoIncompleto(sale::TfrmVenda &tela, const QString &numero)
{
    QList<Pendencia> lista;
    PendenciaStore store(tela.sessao().banco());
    try {
        lista = store.todas();
    } catch (const db::DatabaseError &e) {
        corvane::LogSemFalha(QStringLiteral("Documentos do servidor pendentes: ") + e.message());
        return {};
    }
    for (const Pendencia &p : std::as_const(lista)) {
        if (p.vendido || (!p.codCupom.isEmpty() && p.numeroCupom != numero))
            continue;
        std::optional<PendenciaStore::CupomDoDocumento> cupom;
        try {
            cupom = store.cupomAbertoDoDocumento(p);
        } catch (const db::DatabaseError &e) {
            corvane::LogSemFalha(QStringLiteral("Itens do cupom aberto: ") + e.message());
        }
        if (cupom && cupom->numero != numero)
            cupom.reset();
        if (p.codCupom.isEmpty() && !cupom)
            continue;
        const bool inteiro = p.importado || (cupom && cupom->inteiro);
        try {
            if (p.codCupom.isEmpty()) {
                store.cupom(p.id, sale::ChaveCupom(tela.ambiente().terminal().SerieCaixa, numero), numero);
                corvane::LogSemFalha(QStringLiteral("Documento %1 %2: os seus itens estão no cupom aberto %3.")
                                     .arg(p.tipo, p.documento, numero));
            }
            if (inteiro && !p.importado)
                store.importado(p.id);
        } catch (const db::DatabaseError &e) {
            corvane::LogSemFalha(QStringLiteral("Documento %1 %2 não ligado ao cupom %3: %4")
                                 .arg(p.tipo, p.documento, numero, e.message()));
            return nomeDocumento(p);
        }
        if (!inteiro)
            return nomeDocumento(p);
    }
    return {};
}

} // namespace

void documentosPendentesNaAbertura(Ambiente &ambiente, sale::TfrmVenda &tela)
{
    if (acertaDocumentos(ambiente, tela))
        ambiente.servidor().desconecta();
}

void registrarDocumentos(Ambiente &ambiente)
{
    Ambiente *a = &ambiente;
    const auto com = [a](void (*passo)(Ambiente &, sale::TfrmVenda &)) {
        return [a, passo](sale::TfrmVenda &tela) { passo(*a, tela); };
    };
    sale::JanelasVenda &j = sale::janelasVenda();
    j.registraComando(sale::Comando::PreVendas, com(entradaPreVendas));
    j.registraComando(sale::Comando::Orcamento, com(entradaOrcamento));
    j.registraComando(sale::Comando::OrdemServico, com(entradaOrdemServico));
    j.registraComando(sale::Comando::Mesas, com(entradaMesas));
    j.registraComando(sale::Comando::Comandas, com(entradaComandas));
    j.registraPasso(sale::MomentoTela::VendaGravada, com(documentoVendido));
    j.registraPasso(sale::MomentoTela::CupomAbertoCancelado, com(documentoCancelado));
    j.responde<sale::DocumentoIncompleto>(documentoIncompleto);
    // After the recovery at the showing: what an earlier run left unsettled on the server.
    j.registraPasso(sale::MomentoTela::Atendimento, com(documentosPendentesNaAbertura));
}

} // namespace corvane::backoffice::documents
