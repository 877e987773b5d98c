#include "backoffice/receivables/baixarecebimento.h"
#include "core/relogio.h"

#include "backoffice/till/operacoescaixa.h"
#include "backoffice/receivables/extenso.h"
#include "backoffice/receivables/reciborecebimento.h"
#include "core/money.h"
#include "platform/database/erro.h"
#include "platform/ui/dialogservice.h"

#include <QDateTime>

namespace corvane::backoffice::receivables {

namespace {

void aviso(const QString &titulo, const QString &texto, ui::MessageIcon icone = ui::MessageIcon::Warning)
{
    ui::dialogs().message({titulo, texto, icone, ui::MessageButtons::Ok});
}

// The first instalment marked in the window that is no longer what the window showed: received
// or changed at another till since it was listed (its balance or payments differ, it was
// closed, or it is open where the window listed it paid). Empty when every one is as shown.
QString parcelaDiferenteDaJanela(const QList<Parcela> &lista, const QList<Parcela> &abertas)
{
    const auto c2 = [](double v) { return core::arredondaABNT(v, 2); };
    for (const Parcela &mostrada : lista) {
        if (mostrada.filtro != 1)
            continue;
        const Parcela *agora = nullptr;
        for (const Parcela &a : abertas)
            if (a.codigo == mostrada.codigo)
                agora = &a;
        if (!agora) {
            if (mostrada.situacao == 1)
                return mostrada.codigo;
            continue;
        }
        if (mostrada.situacao != 1 || c2(agora->valorPago) != c2(mostrada.valorPago)
            || c2(agora->valorAtual) != c2(mostrada.valorAtual))
            return mostrada.codigo;
    }
    return QString();
}

} // namespace

BaixaRecebimento::BaixaRecebimento(PostoCaixa &posto, QSqlDatabase servidor, QSqlDatabase local,
                                   ServicosBaixa servicos)
    : m_posto(posto), m_store(std::move(servidor)), m_local(std::move(local)), m_servicos(std::move(servicos))
{
}

bool BaixaRecebimento::descontoPermitido(const EntradaRecebimento &e, const ConfigReceber &cfg)
{
    if (cfg.descontoPermitir == 0 && e.desconto > 0) {
        aviso(QStringLiteral("Atenção"),
              QStringLiteral("Não é permitido dar desconto no recebimento! Favor se informar com a gerência!"));
        m_foco = Foco::Desconto;
        return false;
    }
    if (cfg.descontoPermitir == 1 && e.descontoPct > cfg.descontoPercent) {
        const bool continua =
            ui::dialogs().message({QStringLiteral("Atenção"),
                                   QStringLiteral("Desconto máximo permito:\r ---> R$ ") +
                                       core::formataValor(cfg.descontoPercent, 2) +
                                       QStringLiteral("%  <--- \rÉ necessário autorização para prosseguir! \r"
                                                      "Deseja continuar?"),
                                   ui::MessageIcon::Warning, ui::MessageButtons::YesNo}) == ui::MessageAnswer::Yes;
        m_foco = Foco::Percentual;
        if (!continua)
            return false;
        if (!m_servicos.supervisor || !m_servicos.supervisor()) {
            aviso(QStringLiteral("Aviso"), QStringLiteral("Desculpe! Seu acesso não foi autorizado!"),
                  ui::MessageIcon::Error);
            return false;
        }
        m_foco = Foco::Nenhum;
    }
    return true;
}

BaixaRecebimento::Resultado BaixaRecebimento::grava(const EntradaRecebimento &entrada, const QList<Parcela> &lista,
                                                    const ClienteServidor &cliente, const QString &textoCliente)
{
    m_foco = Foco::Nenhum;
    m_codigoRestante.clear();
    const int codCaixa = m_posto.terminal().CodCaixa;
    const core::SessaoLogin &operador = m_posto.sessao();
    ConfigReceber cfg;
    std::optional<CaixaServidor> caixa;
    QList<Parcela> abertas;
    try {
        cfg = m_store.config();
        if (!descontoPermitido(entrada, cfg))
            return Resultado::Parado;
        caixa = m_store.caixa(codCaixa);
        QStringList codigos;
        for (const Parcela &p : lista)
            if (p.filtro == 1)
                codigos << p.codigo;
        abertas = m_store.parcelasAbertas(cliente.codigo, codigos, core::hoje(), cfg);
    } catch (const db::DatabaseError &e) {
        aviso(QString(), QStringLiteral("Houve erro no processamento!\r\n") + e.message(), ui::MessageIcon::Error);
        return Resultado::Falhou;
    }
    if (!caixa) {
        aviso(QStringLiteral("Atenção"), mensagemCaixaNaoEncontrado());
        return Resultado::Parado;
    }
    // The back office may have closed this till on the server while the window was open: a
    // receipt is never booked on a closed till, as the receivables window refuses to start one.
    if (caixa->situacao != 1) {
        registraLog(QStringLiteral("Recebimento não gravado: ") + mensagemCaixaFechado());
        aviso(QStringLiteral("Atenção"), mensagemCaixaFechado());
        return Resultado::Parado;
    }
    // The amounts typed were typed against what the window showed: another till's receipt since
    // then would turn this one into a payment on an old balance (a credit nobody asked for).
    if (const QString alterada = parcelaDiferenteDaJanela(lista, abertas); !alterada.isEmpty()) {
        const QString texto = ParcelaAlterada(alterada).message();
        registraLog(QStringLiteral("Recebimento não gravado: ") + texto);
        aviso(QStringLiteral("Atenção"), texto);
        return Resultado::Falhou;
    }

    ContextoRecebimento ctx;
    ctx.codCaixa = codCaixa;
    ctx.codUsuario = operador.CodUsuario;
    ctx.dataCaixa = caixa->data;
    ctx.plano = cfg.planoRecebto;
    ctx.codCliente = cliente.codigo;
    ctx.nomeCliente = cliente.nome;

    PerguntasRecebimento perguntas;
    // No unless the cashier chooses Yes: Enter gives the change back.
    perguntas.diferencaComoCredito = [] {
        return ui::dialogs().message({QStringLiteral("Atenção"), QStringLiteral("A diferença será lançada como crédito?"),
                                      ui::MessageIcon::Question, ui::MessageButtons::YesNoDefaultNo}) ==
               ui::MessageAnswer::Yes;
    };
    perguntas.mostraTroco = [](double troco) {
        aviso(QString(), QStringLiteral("T R O C O \r") + core::formataValor(troco, 2), ui::MessageIcon::None);
    };
    perguntas.geraParcelaRestante = [] {
        return ui::dialogs().message({QStringLiteral("Aviso"),
                                      QStringLiteral("Deseja Gerar uma parcela do restante do Débito?"),
                                      ui::MessageIcon::Warning, ui::MessageButtons::YesNo}) ==
               ui::MessageAnswer::Yes;
    };
    perguntas.confirmaLancamentoRestante = [] {
        return ui::dialogs().message({QStringLiteral("Atenção"),
                                      QStringLiteral("Será feito um lançamento do restante do débito!"),
                                      ui::MessageIcon::Information, ui::MessageButtons::OkCancel}) ==
               ui::MessageAnswer::Ok;
    };
    perguntas.lancamentoBanco = [this, &entrada](const QString &historico) -> std::optional<LancamentoBanco> {
        if (!m_servicos.banco)
            return std::nullopt;
        return m_servicos.banco(entrada.pagamento, historico);
    };

    if (const std::optional<RecusaRecebimento> recusa = planejaRecebimento(entrada, abertas, ctx, perguntas, m_plano)) {
        if (!recusa->mensagem.isEmpty())
            aviso(recusa->titulo, recusa->mensagem);
        return Resultado::Parado;
    }

    try {
        m_codigoRestante = m_store.gravaRecebimento(m_plano, ctx);
    } catch (const CaixaIndisponivel &e) {
        // The back office closed this till while the cashier was being asked (the credit, the
        // bank window): as a till found closed at "Gravar", nothing is written and the window stays.
        registraLog(QStringLiteral("Recebimento não gravado: ") + e.message());
        aviso(QStringLiteral("Atenção"), e.message());
        return Resultado::Parado;
    } catch (const ParcelaAlterada &e) {
        // Another till received it first: this till's receipt would be computed on an old balance.
        registraLog(QStringLiteral("Recebimento não gravado: ") + e.message());
        aviso(QStringLiteral("Atenção"), e.message());
        return Resultado::Falhou;
    } catch (const db::DatabaseError &e) {
        registraLog(QStringLiteral("Recebimento não gravado: ") + e.message());
        aviso(QString(), QStringLiteral("Houve erro no processamento!\r\n") + e.message(), ui::MessageIcon::Error);
        return Resultado::Falhou;
    }
    // What was received, never what was handed over: the change went back to the customer.
    const double recebido = m_plano.recebido();
    registraLog(QStringLiteral("Recebimento gravado: cliente ") + cliente.codigo + QStringLiteral(", ") +
                core::formataValor(recebido, 2));

    // Printed once everything is written; a print that fails never undoes the receipt.
    const QString motivo = ImprimeComprovanteRecebimento(
        m_posto.caixa().PortaImpressora, {textoCliente, operador.NomeUsuario, codCaixa, recebido, core::agora()});
    if (!motivo.isEmpty())
        avisaReciboNaoImpresso(QStringLiteral("O recebimento foi registrado"), motivo);
    QString foraDoIntervalo;
    ValorExtenso(recebido, &foraDoIntervalo);
    if (!foraDoIntervalo.isEmpty())
        aviso(QString(), foraDoIntervalo, ui::MessageIcon::None);
    try {
        DadosReciboPagamento d;
        d.nome = cliente.nome;
        d.cpf = cliente.cpf;
        d.total = entrada.total;
        d.liquido = entrada.liquido;
        d.desconto = entrada.desconto;
        d.juros = entrada.juros;
        d.recebido = recebido;
        d.credito = m_plano.credito;
        d.dinheiroNoCaixa = m_plano.dinheiroNoCaixa;
        d.parcelas = lista;
        d.hoje = core::hoje();
        ImprimeReciboPagamento(m_posto, m_local, m_posto.caixa().PortaImpressora, d);
    } catch (const std::exception &e) {
        registraLog(QStringLiteral("Recibo de pagamento não impresso: ") + QString::fromUtf8(e.what()));
    }
    return Resultado::Gravado;
}

} // namespace corvane::backoffice::receivables
