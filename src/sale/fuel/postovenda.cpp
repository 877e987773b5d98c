/*
 * Connects the fuel controller and its panel to the sale screen through the JanelasVenda registry.
 * The Atendimento step reads the terminal's mode and runs configuraPosto in mode "3", and the
 * Abastecimento command shows the panel again. The VendaGravada and CupomAbertoCancelado steps
 * tell the controller whether the fuelling was sold. The controller and panel are children of the
 * screen, created once and found again by object name. The panel's vende signal leads to
 * vendeAbastecimento, which opens a sale, registers the fuelling as its item and fires
 * FecharCupom.
 */
#include "sale/fuel/postovenda.h"

#include "core/relogio.h"
#include "devices/fiscal/consultaecf.h"
#include "platform/ui/kdialog.h"
#include "platform/core/log.h"
#include "sale/fuel/controleposto.h"
#include "sale/fuel/pn_posto.h"
#include "sale/fuel/postostore.h"
#include "sale/ui/janelasvenda.h"
#include "sale/ui/tfrmvenda.h"
#include "platform/ui/focus.h"

#include <QLineEdit>
#include <QTimer>

namespace corvane::sale::combustivel {

namespace {

// A function-local static holds the hook, so it exists before any controller is built. It stays
// empty until setPreparaControlePosto fills it.
std::function<void(ControlePosto &)> &prepara()
{
    static std::function<void(ControlePosto &)> f;
    return f;
}

// This must match the name that controlePosto passes to findChild.
const QString NomeControle = QStringLiteral("controle_posto");

// The set-up of Part "attendance mode 3": asks to try again while it fails; "Não" closes the
// sale screen. False when the screen is to close.
bool configuraPosto(TfrmVenda &tela)
{
    SessaoVenda &s = tela.sessao();
    s.ModoPosto = true;
    // The controller and panel are built only when the screen has none yet, so a later showing
    // reuses them and does not connect the signals twice. The lambdas capture the screen by
    // reference and use it as the connection context.
    ControlePosto *c = controlePosto(tela);
    if (!c) {
        c = new ControlePosto(s.banco(), &tela);
        c->setObjectName(NomeControle);
        if (prepara())
            prepara()(*c);
        auto *painel = new PainelPosto(*c, &tela);
        QObject::connect(painel, &PainelPosto::vende, &tela,
                         [&tela](int codigo, int linha) { vendeAbastecimento(tela, codigo, linha); });
        QObject::connect(painel, &PainelPosto::fechou, &tela, [&tela] { ui::focusControl(tela.ed_barra()); });
    }
    const QDate dia = s.DataMovimento.isValid() ? s.DataMovimento : core::hoje();
    // Retries configura with the concentrator and port from the controller's config in the
    // message; only refusing the dialog ends the loop.
    while (!c->configura(dia)) {
        corvane::LogSemFalha(QStringLiteral("Posto: ") + c->erro());
        const ConfigPosto cfg = c->config();
        if (!ui::KDialog(QStringLiteral("Erro na Conexão! Concentrador ") + cfg.concentrador
                              + QStringLiteral(" - Porta COM") + QString::number(cfg.porta) + QStringLiteral(".\n")
                              + QStringLiteral("Deseja tentar outra vez?"),
                          QStringLiteral("Erro"), 0))
            return false;
    }
    painelPosto(tela)->mostra();
    return true;
}

void atendimento(TfrmVenda &tela)
{
    SessaoVenda &s = tela.sessao();
    // An unreadable mode is logged and taken as "1", so the screen opens for an ordinary sale
    // instead of failing.
    try {
        s.ModoAtendimento = PostoStore(s.banco()).modoAtendimento(tela.ambiente().terminal().CodCaixa);
    } catch (const std::exception &e) {
        corvane::LogSemFalha(QStringLiteral("Venda: MODO_ATENDIMENTO ilegível: ") + QString::fromUtf8(e.what()));
        s.ModoAtendimento = QStringLiteral("1");
    }
    if (s.ModoAtendimento != ModoPosto) {
        s.ModoPosto = false;
        if (PainelPosto *p = painelPosto(tela))
            p->hide();
        ui::focusControl(tela.ed_barra());
        return;
    }
    // The close is queued, so it runs after the current step has returned, not in the middle of
    // it.
    if (!configuraPosto(tela))
        QMetaObject::invokeMethod(&tela, &QDialog::close, Qt::QueuedConnection);
}

void abastecimento(TfrmVenda &tela)
{
    SessaoVenda &s = tela.sessao();
    // The panel only exists once the set-up has run, so its absence refuses the command.
    if (s.ModoAtendimento != ModoPosto || !painelPosto(tela)) {
        ui::KDialog(QStringLiteral("Atendimento não permitido!"), QStringLiteral("Erro"), 1);
        return;
    }
    s.ModoPosto = true;
    tela.setItemOculto(QStringLiteral("Menu_os"), true);
    painelPosto(tela)->mostra();
}

} // namespace

ControlePosto *controlePosto(TfrmVenda &tela) { return tela.findChild<ControlePosto *>(NomeControle); }

PainelPosto *painelPosto(TfrmVenda &tela) { return tela.findChild<PainelPosto *>(QStringLiteral("PN_POSTO")); }

void setPreparaControlePosto(std::function<void(ControlePosto &)> f) { prepara() = std::move(f); }

bool vendeAbastecimento(TfrmVenda &tela, int codigo, int linha)
{
    SessaoVenda &s = tela.sessao();
    ControlePosto *c = controlePosto(tela);
    PainelPosto *painel = painelPosto(tela);
    if (!c || !painel)
        return false;
    // The panel is hidden first. It is shown again after the printer check fails, and after a
    // failed opening when no coupon is open.
    painel->hide();
    s.Imprime_display(QStringLiteral("Iniciando impressão do Abastecimento!"), CorMensagem::Branco);
    // A fiscal printer other than the one registered for this terminal sells nothing; the
    // fuelling stays pending on the panel.
    if (!fiscal::VerificaSerieECF(tela.ambiente().terminal())) {
        painel->mostra();
        return false;
    }
    AbastecimentoVenda v;
    bool pendente = false;
    try {
        // A failed read is logged and leaves pendente false, so it is handled like a fuelling that
        // is no longer pending.
        pendente = PostoStore(s.banco()).paraVenda(codigo, &v);
    } catch (const std::exception &e) {
        corvane::LogSemFalha(QStringLiteral("Posto: abastecimento %1 ilegível: %2").arg(codigo).arg(QString::fromUtf8(e.what())));
    }
    // One fuelling per sale: a sale already open (with or without a fuelling) is closed first.
    if (!pendente || s.EstadoCupom.aberto || !s.Abre_Venda()) {
        // This is reached for a fuelling that is not pending, a coupon already open, or a failed
        // opening. Because of the || order, Abre_Venda runs only when neither of the first two
        // holds.
        s.Imprime_display(QStringLiteral("ERRO AO ABRIR O CUPOM!"), CorMensagem::Vermelho);
        // The pending list is reloaded only when the fuelling itself was not pending; a coupon
        // still open keeps the panel hidden.
        if (!pendente)
            c->recarregaPendentes();
        if (!s.EstadoCupom.aberto)
            painel->mostra();
        return false;
    }
    const Abastecimento &a = v.abastecimento;
    TItemAtual item;
    item.produto = a.produto;
    item.unidade = v.unidade;
    item.cst = v.cst;
    item.aliquota = v.aliquota;
    item.codproduto = a.codProduto;
    item.codbarra = v.codBarra;
    item.qtde = a.qtde;
    item.unitario = a.unitario;
    item.total = a.total;
    item.codAbastecimento = codigo;
    s.ItemAtual = item;
    // A failed registration returns with the new sale still open and the panel hidden.
    if (!s.Registra_Item())
        return false;
    // The code, row and text are stored on the controller before FecharCupom runs. The
    // VendaGravada or CupomAbertoCancelado step later calls vendido() or devolvido() on this same
    // controller.
    c->CodigoAbastecimento = codigo;
    c->LinhaAbastecimento = linha;
    c->TextoAbastecimento = ControlePosto::textoAbastecimento(a);
    tela.executaComando(Comando::FecharCupom);
    return true;
}

void registrarPostoVenda()
{
    // Both lambdas do nothing outside mode "3" and skip a controller or panel that the screen does
    // not have.
    JanelasVenda &j = janelasVenda();
    j.registraPasso(MomentoTela::Atendimento, atendimento);
    j.registraComando(Comando::Abastecimento, abastecimento);
    j.registraPasso(MomentoTela::VendaGravada, [](TfrmVenda &tela) {
        if (tela.sessao().ModoAtendimento != ModoPosto)
            return;
        if (ControlePosto *c = controlePosto(tela))
            c->vendido();
        if (PainelPosto *p = painelPosto(tela))
            p->mostra();
    });
    j.registraPasso(MomentoTela::CupomAbertoCancelado, [](TfrmVenda &tela) {
        if (tela.sessao().ModoAtendimento != ModoPosto)
            return;
        // The fuelling was not sold: it stays pending, listed again.
        if (ControlePosto *c = controlePosto(tela))
            c->devolvido();
        if (PainelPosto *p = painelPosto(tela))
            p->mostra();
    });
}

} // namespace corvane::sale::combustivel
