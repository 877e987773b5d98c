/*
 * Runs a sale's closing on CONFIRMAR: checks the amounts, charges the cards, issues the document,
 * asks the operator about cheques and store credit, prints the receipt's closing block, card
 * receipts, document and store-credit slips, then stores the sale and confirms the cards. Progress
 * lives in a record (m_r) loaded from the record store at each run and saved after each step that
 * must outlast a stop, so a later CONFIRMAR resumes from it. Printer steps are marked 1 (begun) or
 * 2 (done): done steps are skipped, and begun ones are printed again under a REIMPRESSÃO line or,
 * for the DANFE, at the operator's word. Each run ends in a Resultado: Recusada before any
 * document is recorded, Parada once one may exist, Gravada after the store, which also clears the
 * in-memory record.
 */
#include "sale/closing/sequenciafechamento.h"
#include "core/relogio.h"

#include "sale/core/parcelas.h"
#include "core/money.h"
#include "platform/core/beforeoutput.h"

#include <QScopeGuard>

#include <cmath>

namespace corvane::sale {

namespace {

// Returned on every card refusal and on document failures after cards were charged; in those paths
// the card approvals are undone before the refusal.
const QString TextoCartoesCancelados = QStringLiteral("Todas as operações foram canceladas, favor tentar novamente.");
// The slips (second copy and debit) are 48 columns wide.
const QString Tracos48 = QString(48, QLatin1Char('-'));

// Cuts to n columns and pads with spaces on the right, so the text sits at the left:
// direita("ABC", 5) gives "ABC  ", and a longer text keeps its first n characters.
QString direita(const QString &t, int n) { return t.left(n).leftJustified(n, QLatin1Char(' ')); }
// Cuts to n columns and pads on the left, aligning amounts to the right: esquerda("12,50", 10)
// gives five spaces then "12,50".
QString esquerda(const QString &t, int n) { return t.left(n).rightJustified(n, QLatin1Char(' ')); }
QString centro(const QString &t, int n)
{
    const QString x = t.left(n);
    const int livre = n - x.length();
    // The odd space goes to the right: n = 47 and a 40-character text leave 7, split as 3 on the
    // left and 4 on the right.
    return QString(livre / 2, QLatin1Char(' ')) + x + QString(livre - livre / 2, QLatin1Char(' '));
}
QString dinheiro(double v) { return core::formataValor(v, 2, true); }

// Decides whether cobraCartoes charges anything: TEF enabled in the configuration, or any payment
// whose form is exactly "TEF".
bool usaTef(const VendaFechamento &v, bool habTef)
{
    if (habTef)
        return true;
    for (const SlotPagamento &s : v.pagamentos)
        if (s.forma == QLatin1String("TEF"))
            return true;
    return false;
}

} // namespace

SequenciaFechamento::SequenciaFechamento(ConfigFechamento config, ServicosFechamento servicos)
    : m_cfg(std::move(config)), m_s(servicos)
{
}

// Without a log callback the text is dropped.
void SequenciaFechamento::log(const QString &texto) const
{
    if (m_cfg.log)
        m_cfg.log(texto);
}

void SequenciaFechamento::grade(const QStringList &linhas) const
{
    if (m_cfg.grade && !linhas.isEmpty())
        m_cfg.grade(linhas);
}

// A full write of the record; it also covers any save deferred through m_registroPorSalvar, so
// that flag is cleared.
void SequenciaFechamento::salva()
{
    m_s.registro->salva(m_r);
    m_registroPorSalvar = false;
}

void SequenciaFechamento::marca()
{
    // With whatever else the record holds (the document, steps done), without a transaction
    // where the record's store can.
    if (m_s.registro->marcaTrabalho(m_r))
        m_registroPorSalvar = false;
    else
        salva();
}

SequenciaFechamento::Resultado SequenciaFechamento::recusa(const QString &texto, bool dialogo, const QString &titulo)
{
    // Carries the sale as it now stands so the panel can show it; no document goes with a refusal.
    Resultado r;
    r.fim = Fim::Recusada;
    r.mensagem = texto;
    r.dialogo = dialogo;
    r.titulo = titulo;
    r.venda = m_venda;
    return r;
}

SequenciaFechamento::Resultado SequenciaFechamento::parada(const QString &texto, bool dialogo, const QString &titulo)
{
    // Like recusa, but with the recorded document, so the caller knows the closing may hold an
    // issued document to resume from.
    Resultado r = recusa(texto, dialogo, titulo);
    r.fim = Fim::Parada;
    r.documento = m_r.documento;
    return r;
}

namespace {

// The sequence numbers of the recorded cards, each with its count of cards, in order.
QList<QPair<QString, int>> porSequencial(const QList<CartaoRegistrado> &cartoes)
{
    // Groups consecutive cards sharing a sequence number: sequences A, A, B give (A, 2), (B, 1),
    // while A, B, A give three groups. Cards charged in one cobraCartoes run share one number, so
    // they form one group.
    QList<QPair<QString, int>> r;
    for (const CartaoRegistrado &c : cartoes) {
        if (!r.isEmpty() && r.last().first == c.sequencial)
            ++r.last().second;
        else
            r.append({c.sequencial, 1});
    }
    return r;
}

} // namespace

void SequenciaFechamento::desfazTodos()
{
    // Without a card service nothing is undone outside, but the record still forgets its cards.
    if (m_s.cartao)
        for (const auto &[sequencial, quantidade] : porSequencial(m_r.cartoes))
            m_s.cartao->desfaz(sequencial, quantidade);
    m_r.cartoes.clear();
    // The receipt step is unmarked so that the receipts of the next charge are printed. The caller
    // saves.
    m_r.etapas.remove(Etapa::ComprovantesCartao);
}

// At start-up: first confirms the cards that stored sales left pending, then undoes the open
// coupon's cards and returns them so the caller can tell the operator. Without a card service it
// returns at once, touching neither the pending confirmations nor the record.
QList<CartaoRegistrado> SequenciaFechamento::recuperaCartoes()
{
    if (!m_s.cartao)
        return {};
    QList<CartaoRegistrado> pendentes = m_s.gravacao->confirmacoesPendentes();
    // One coupon key per round: its cards are confirmed by sequence and the key marked sent, then
    // removed from the list, so the loop ends. Keys X, Y, X take two rounds, X's two cards
    // together.
    while (!pendentes.isEmpty()) {
        const QString chave = pendentes.first().chaveCupom;
        QList<CartaoRegistrado> doCupom;
        for (const CartaoRegistrado &c : pendentes)
            if (c.chaveCupom == chave)
                doCupom << c;
        pendentes.removeIf([&](const CartaoRegistrado &c) { return c.chaveCupom == chave; });
        for (const auto &[sequencial, quantidade] : porSequencial(doCupom))
            m_s.cartao->confirma(sequencial, quantidade);
        m_s.gravacao->confirmacoesEnviadas(chave);
    }
    // The open coupon's cards: after a restart the client may have undone what it held
    // pending, and an answer may never have been recorded. All of them are undone (undoing
    // what is no longer pending changes nothing) and the resumed closing charges them again.
    m_r = m_s.registro->carrega();
    // Copied before desfazTodos clears the record's list.
    const QList<CartaoRegistrado> desfeitos = m_r.cartoes;
    if (!desfeitos.isEmpty()) {
        desfazTodos();
        salva();
    }
    return desfeitos;
}

// Loads the record and writes it back only when it held cards to undo.
void SequenciaFechamento::desfazCartoes()
{
    m_r = m_s.registro->carrega();
    if (m_r.cartoes.isEmpty())
        return;
    desfazTodos();
    salva();
}

SequenciaFechamento::Passo SequenciaFechamento::passoImpressora(const QString &etapa,
                                                                const std::function<QString()> &passo,
                                                                const std::function<QString(const QString &)> &pergunta,
                                                                QString *resposta)
{
    // The step marks itself begun right before it prints; the REIMPRESSÃO line is printed by
    // marcar, so the reprint flag is not passed on.
    return passoMarcando(
        etapa,
        [&](const std::function<void()> &marcar, bool) {
            marcar();
            return passo();
        },
        pergunta, resposta);
}

namespace {

// The paper a step prints on: the receipt's closing block and the store-credit slips are one
// paper each; every other step has its own.
QString papel(const QString &etapa)
{
    // Totalizado, Finalizado and the steps whose names start with "PAGO" share the receipt paper,
    // the "CREDIARIO" steps share the slips' paper; passoMarcando prints one REIMPRESSÃO line per
    // paper.
    if (etapa == Etapa::Totalizado || etapa == Etapa::Finalizado || etapa.startsWith(QLatin1String("PAGO")))
        return QStringLiteral("RECIBO");
    if (etapa.startsWith(QLatin1String("CREDIARIO")))
        return QStringLiteral("CREDIARIO");
    return etapa;
}

} // namespace

SequenciaFechamento::Passo SequenciaFechamento::passoMarcando(
    const QString &etapa, const std::function<QString(const std::function<void()> &marcar, bool reimpressao)> &passo,
    const std::function<QString(const QString &)> &pergunta, QString *resposta)
{
    *resposta = RespostaImpressoraOK;
    // The done mark is what keeps a resumed closing from printing a step twice.
    if (m_r.feita(etapa))
        return Passo::Feito;
    // Begun in an attempt that stopped before its answer: the paper may or may not hold it.
    // Never skipped in silence nor doubled unmarked: the DANFE is printed again when the operator
    // says so, saying "REIMPRESSÃO" itself, anything else again under a "REIMPRESSÃO" line.
    const bool danfe = etapa == Etapa::Documento && m_r.documento && m_r.documento->tipo == QLatin1String("NFCE");
    bool reimprime = false;
    // When the marks were found damaged every step not marked done counts as possibly printed.
    if (m_r.iniciada(etapa) || m_marcasPerdidas) {
        if (danfe) {
            const QString texto = QStringLiteral("O DANFE da nota %1 pode não ter sido impresso: imprimir?")
                                      .arg(m_r.documento->numero);
            const bool imprimir = m_s.operador->pergunta(texto, QStringLiteral("Corvane PDV"));
            log(QStringLiteral("Impressão interrompida do DANFE da nota %1: %2")
                    .arg(m_r.documento->numero)
                    .arg(imprimir ? QStringLiteral("impresso de novo a pedido do operador")
                                  : QStringLiteral("o operador disse que está impresso")));
            if (!imprimir) {
                // The operator says it is printed: marked done and saved at once so the question
                // is not asked again.
                m_r.etapas[etapa] = 2;
                salva();
                return Passo::Feito;
            }
            reimprime = true;
        } else {
            reimprime = true;
            log(QStringLiteral("Impressão interrompida (%1): impressa de novo como reimpressão").arg(etapa));
        }
    }
    // A printer that prints nothing (no receipt printer on the terminal) needs no marks; the DANFE
    // is printed by its own driver, on whatever printer the terminal names.
    const bool imprime = m_s.impressora->imprime() || danfe;
    // Bounded retries: with tentativasImpressora = 3, failures on tries 0 and 1 ask the operator,
    // a failure on try 2 returns Falhou; with 1 or less, or without a question, the first failure
    // returns Falhou.
    for (int tentativa = 0;; ++tentativa) {
        bool marcado = false;
        // Called by the step just before its output; it runs once per try, and the begun mark
        // reaches the store before anything is printed, so a stop during printing leaves the step
        // marked 1.
        const auto marcar = [&] {
            if (marcado)
                return;
            marcado = true;
            if (imprime) {
                m_r.etapas[etapa] = 1;
                marca();
            }
            beforeOutput(); // the logs that gather their lines write them before anything is printed
            // m_papelReimpresso remembers the paper already headed, so Totalizado, the payments
            // and Finalizado reprinted together get a single REIMPRESSÃO line; the DANFE's driver
            // handles the reprint itself through the flag it receives.
            if (reimprime && !danfe && m_papelReimpresso != papel(etapa)) {
                const QString r = m_s.impressora->ImprimeCentralizado(QStringLiteral("REIMPRESSÃO"));
                if (r == RespostaImpressoraOK)
                    m_papelReimpresso = papel(etapa);
                else
                    log(QStringLiteral("Linha de reimpressão não impressa: ") + r);
            }
        };
        *resposta = passo(marcar, reimprime);
        if (*resposta == RespostaImpressoraOK) {
            // Kept by the next save: until then the begun mark stands for it.
            m_r.etapas[etapa] = 2;
            // A normal print starts fresh output on the paper, so a later reprint on it needs its
            // own heading.
            if (!reimprime || danfe)
                m_papelReimpresso.clear();
            return Passo::Feito;
        }
        // A failed step goes back to never begun, saved at once, so a stop does not take it for
        // possibly printed.
        m_r.etapas.remove(etapa);
        salva();
        if (!pergunta || tentativa + 1 >= m_cfg.tentativasImpressora)
            return Passo::Falhou;
        // The operator declines another try: Desistiu.
        if (!m_s.operador->pergunta(pergunta(*resposta), QStringLiteral("Erro")))
            return Passo::Desistiu;
    }
}

// Prints several steps as one printer job and one begun mark. It returns untouched when the
// printer prints nothing or refuses the job; then the caller's single steps do the work.
void SequenciaFechamento::trabalhoImpressora(const QStringList &etapas, const QList<std::function<QString()>> &passos)
{
    if (!m_s.impressora->imprime() || !m_s.impressora->iniciaTrabalho())
        return;
    for (const QString &e : etapas)
        m_r.etapas[e] = 1;
    try {
        marca();
    } catch (...) {
        // The job is closed unprinted before the failure of the mark write goes on to confirma.
        m_s.impressora->concluiTrabalho(false);
        throw;
    }
    QString resposta = RespostaImpressoraOK;
    // The first failing step ends the job; the rest are not sent.
    for (const auto &passo : passos) {
        resposta = passo();
        if (resposta != RespostaImpressoraOK)
            break;
    }
    const bool imprimir = resposta == RespostaImpressoraOK;
    // The job is printed only when every step succeeded; otherwise it is closed without printing.
    resposta = m_s.impressora->concluiTrabalho(imprimir);
    if (imprimir && resposta == RespostaImpressoraOK) {
        // Kept by the next save: until then the begun marks stand for them.
        for (const QString &e : etapas)
            m_r.etapas[e] = 2;
        return;
    }
    // Nothing printed: the steps run one by one, each with its own question.
    for (const QString &e : etapas)
        m_r.etapas.remove(e);
    salva();
}

bool SequenciaFechamento::cobraCartoes()
{
    const VendaFechamento &v = m_venda;
    // Cards come only with TEF in use and a card service; otherwise the list is empty, and any
    // cards recorded earlier are undone below.
    const QList<CartaoAPagar> cartoes =
        usaTef(v, m_cfg.habTef) && m_s.cartao ? listaCartoes(v.pagamentos, m_cfg.familias) : QList<CartaoAPagar>{};
    // Approvals of an earlier attempt count only for the same cards, all of them answered.
    bool mesmos = m_r.cartoes.size() <= cartoes.size();
    for (qsizetype i = 0; mesmos && i < m_r.cartoes.size(); ++i)
        mesmos = m_r.cartoes[i].slot == cartoes[i].slot && m_r.cartoes[i].valor == cartoes[i].valor
                 && m_r.cartoes[i].aprovado;
    if (!mesmos) {
        desfazTodos();
        salva();
    }
    // Every card is already approved: nothing to charge.
    if (m_r.cartoes.size() == cartoes.size())
        return true;
    // A continuing charge keeps the first card's number, so all the cards stay one group for
    // confirm and undo.
    const QString sequencial = m_r.cartoes.isEmpty() ? m_s.cartao->novoSequencial() : m_r.cartoes.first().sequencial;
    for (qsizetype i = m_r.cartoes.size(); i < cartoes.size(); ++i) {
        CartaoRegistrado c;
        c.slot = cartoes[i].slot;
        c.valor = cartoes[i].valor;
        c.sequencial = sequencial;
        // Index 1-based out of the total count, both passed to paga.
        c.indice = int(i) + 1;
        m_r.cartoes.append(c);
        // Recorded and saved before the charge, so a stop during it leaves a card that
        // recuperaCartoes undoes.
        salva();
        const TransacaoCartao t = m_s.cartao->paga(c.sequencial, c.indice, int(cartoes.size()), c.valor);
        if (!t.aprovada) {
            log(t.mensagem.isEmpty() ? QStringLiteral("Não foi possível finalizar com sucesso o pagamento com cartão.")
                                     : t.mensagem);
            // A refusal also undoes the approvals already obtained in this closing.
            desfazTodos();
            salva();
            return false;
        }
        // The approval and its details are saved before the next card is charged.
        m_r.cartoes.last().aprovado = true;
        m_r.cartoes.last().autorizacao = t.autorizacao;
        m_r.cartoes.last().modalidade = t.modalidade;
        m_r.cartoes.last().nsu = t.nsu;
        m_r.cartoes.last().codigoAutorizacao = t.codigoAutorizacao;
        m_r.cartoes.last().rede = t.rede;
        m_r.cartoes.last().momento = t.momento;
        salva();
    }
    // Cards approved without a receipt to print: taken as cancelled by the operator.
    if (m_s.cartao->comprovantes().isEmpty()) {
        log(QStringLiteral("Operação Cancelada: '%1'").arg(QStringLiteral(" Pelo Operador")));
        desfazTodos();
        salva();
        return false;
    }
    return true;
}

SequenciaFechamento::Resultado SequenciaFechamento::confirma(const VendaFechamento &entrada)
{
    try {
        // Any std::exception out of the run becomes a Parada with a dialog; the record stays as
        // last saved.
        return executa(entrada);
    } catch (const std::exception &e) {
        // The record or a device failed beyond its own handling: what was recorded stays, the
        // next CONFIRMAR resumes from it.
        const QString texto = QString::fromUtf8(e.what());
        log(QStringLiteral("Erro na venda: ") + texto);
        return parada(QStringLiteral("Erro encontrado: ") + texto
                          + QStringLiteral("\r\nFavor entrar em contato com o suporte se persistir."),
                      true, QStringLiteral("Corvane PDV"));
    }
}

SequenciaFechamento::Resultado SequenciaFechamento::executa(const VendaFechamento &entrada)
{
    // The closing's reads up to its document (its record, and the document's own) share one
    // transaction, the document's first write's, where the assembly gave the store's joint work.
    JuncaoDocumento *juncao = m_s.juncao;
    // A document issued here alone writes nothing in it: the joint transaction only reads.
    if (juncao)
        juncao->abreJuncao(m_s.documento->efeitoExterno());
    const auto fimJuncao = qScopeGuard([juncao] {
        if (juncao)
            juncao->encerraJuncao();
    });
    // The record decides the sale: when it holds a fixed sale, that one replaces the panel's
    // values.
    carregaRegistro(entrada);

    // No document yet: validate, fix the sale in the record (kept at its next save), charge the
    // cards, issue the document; each may end the run.
    if (!m_r.documento) {
        if (auto r = confereValores())
            return *r;
        m_r.venda = m_venda;
        if (!cobraCartoes())
            return recusa(TextoCartoesCancelados, true, QStringLiteral("TEF"));
        if (auto r = emiteDocumento())
            return *r;
    } else if (!cobraCartoes()) {
        // The document exists: the cards of an attempt undone after a restart are charged again.
        return parada(TextoCartoesCancelados, true, QStringLiteral("TEF"));
    }
    // The closing reads nothing more until its store.
    if (juncao)
        juncao->encerraJuncao();

    if (auto r = perguntaOperador())
        return *r;

    // Stage 6: printer steps and the store, in bounded passes.
    const double crediario = somaFamilia(m_venda.pagamentos, m_cfg.familias.crediario);
    // The store-credit total goes to the printer only when store credit is registered.
    m_s.impressora->preparaVenda(m_venda, m_cfg.cadastraCred && crediario > 0 ? crediario : 0);
    bool documentosImpressos = false;
    // Each pass skips the steps already done, so only what failed prints again before the store is
    // retried. With tentativasGravacao = 3, store failures on passes 1 and 2 loop, one on pass 3
    // returns Parada.
    for (int passe = 1;; ++passe) {
        if (auto r = imprimeRecibo())
            return *r;
        // The card receipts and the document's print follow the receipt's own end, once.
        if (!documentosImpressos) {
            documentosImpressos = true;
            imprimeDocumentos();
        }
        imprimeCrediario();
        bool gravada = false;
        if (auto r = grava(passe, &gravada))
            return *r;
        if (gravada)
            break;
    }

    // Cards are confirmed only after the sale is stored.
    confirmaCartoes();
    Resultado r;
    r.fim = Fim::Gravada;
    r.venda = m_venda;
    r.documento = m_r.documento;
    // Only the in-memory record is cleared here.
    m_r = {};
    return r;
}

void SequenciaFechamento::carregaRegistro(const VendaFechamento &entrada)
{
    m_r = m_s.registro->carrega();
    // Each run heads its papers afresh.
    m_papelReimpresso.clear();
    m_marcasPerdidas = m_r.marcasDanificadas;
    if (m_marcasPerdidas) {
        const QString texto = QStringLiteral("As marcas de impressão do cupom %1 %2 "
                                             "(BD/marcaimpressao.txt): o que a impressora pode ter impresso antes da "
                                             "interrupção sai de novo sob a linha REIMPRESSÃO, e o DANFE, se "
                                             "confirmado.")
                                  .arg(m_r.venda ? m_r.venda->numeroCupom : entrada.numeroCupom,
                                       m_r.marcasDeOutraVenda ? QStringLiteral("não estão lá: o arquivo é de outra venda")
                                                              : QStringLiteral("estão danificadas"));
        log(texto);
        m_s.operador->avisa(texto, QStringLiteral("Atenção"));
    }
    // A freshly loaded record has nothing waiting to be saved.
    m_registroPorSalvar = false;
    m_venda = m_r.vendaFixada() ? *m_r.venda : entrada;
}

std::optional<SequenciaFechamento::Resultado> SequenciaFechamento::confereValores()
{
    // Stage 1: the amounts, the agreement limit, the cards.
    const VendaFechamento &v = m_venda;
    const FamiliasFormas &fam = m_cfg.familias;
    // The checks run in order and the first message refuses; only the agreement limit's is passed
    // with a dialog.
    if (auto m = validaValores(v, fam))
        return recusa(*m);
    if (auto m = validaConvenio(v, fam, m_cfg.convenio))
        return recusa(*m, true);
    if (auto m = validaCartoes(v, fam))
        return recusa(*m);
    return std::nullopt;
}

std::optional<SequenciaFechamento::Resultado> SequenciaFechamento::emiteDocumento()
{
    // Stages 3 and 4: the temporary payment rows (the note reads its payments from them;
    // a document built here alone needs none) and the document.
    // Issuing outside is recorded before it is asked: with the temporary rows in one
    // transaction where the store keeps the record too, and that in the document's own write
    // before anything reaches outside (the note being issued recorded) when it has one.
    VendaFechamento &v = m_venda;
    JuncaoDocumento *juncao = m_s.juncao;
    // Temporary payment rows are written only when the document goes outside: handed to the joint
    // work for the document's first write (adiado), written with the record in one transaction
    // where the store can (registrado), or written alone with the record saved after.
    const bool externo = m_s.documento->efeitoExterno();
    const bool adiado = externo && juncao && m_s.documento->registraNaEmissao();
    bool registrado = false;
    // Clears the issue flag, undoes the cards and refuses with the card message, for a record
    // write that failed before any document exists.
    const auto falhaRegistro = [&](const QString &texto) {
        log(QStringLiteral("Erro na venda: ") + texto);
        m_r.emitindo = false;
        desfazTodos();
        salva();
        return recusa(TextoCartoesCancelados, true, QStringLiteral("TEF"));
    };
    try {
        if (externo) {
            // Set before anything goes outside, so a stop during the issue leaves the record
            // saying an issue was under way.
            m_r.emitindo = true;
            if (adiado) {
                juncao->adiaFormasTemporarias(v, m_r);
            } else {
                registrado = juncao && m_s.gravacao->gravaFormasTemporarias(v, m_r);
                if (!registrado)
                    m_s.gravacao->gravaFormasTemporarias(v);
            }
        }
    } catch (const ErroGravacao &e) {
        return falhaRegistro(e.texto());
    }
    // The record (with the issue flag) was not written with the rows, so it is saved now.
    if (externo && !registrado && !adiado)
        salva();
    QString erro;
    const std::optional<DocumentoEmitido> doc = m_s.documento->emite(v, &erro);
    if (juncao) {
        QString erroAdiadas;
        // Falharam without a document refuses; NaoGravadas with a document writes the rows now,
        // only logging a failure, since the document already exists.
        const JuncaoDocumento::Adiadas adiadas = adiado ? juncao->fimAdiadas(&erroAdiadas)
                                                       : JuncaoDocumento::Adiadas::Gravadas;
        juncao->encerraJuncao();
        if (adiadas == JuncaoDocumento::Adiadas::Falharam && !doc)
            return falhaRegistro(erroAdiadas);
        if (adiadas == JuncaoDocumento::Adiadas::NaoGravadas && doc) {
            // Issued without the write that takes them: they go now.
            try {
                m_s.gravacao->gravaFormasTemporarias(v, m_r);
            } catch (const ErroGravacao &e) {
                log(QStringLiteral("Erro na venda: ") + e.texto());
            }
        }
    }
    if (!doc) {
        // The temporary rows go with the failed attempt (after an issued document the store
        // removes them, or the next attempt writes them again).
        try {
            m_s.gravacao->removeFormasTemporarias(v);
        } catch (const ErroGravacao &e) {
            log(QStringLiteral("Erro na venda: ") + e.texto());
        }
        m_r.emitindo = false;
        desfazTodos();
        salva();
        // The issuer's error is shown in a dialog only when it gave one.
        return recusa(erro, !erro.isEmpty(), QStringLiteral("Corvane PDV"));
    }
    m_r.documento = doc;
    m_r.emitindo = false;
    // A document built here alone is built again, the same, after a stop before the next
    // save; one issued outside is recorded before the closing goes on.
    const FamiliasFormas &fam = m_cfg.familias;
    // The store-credit form is still to be filled when store credit is registered, used and not
    // yet confirmed.
    const bool formularioPendente =
        m_cfg.cadastraCred && somaFamilia(v.pagamentos, fam.crediario) > 0 && !m_r.crediarioConfirmado;
    if (externo || !m_r.cartoes.isEmpty()) {
        // When nothing can stop the closing before its printer steps (no card, no cheque
        // question, no store-credit form to fill), the save that marks the printer steps
        // begun records the document too. A stop before it asks the issuer again, which
        // answers the document it issued for the sale.
        const bool perguntaCheque = m_cfg.habTef && somaFamilia(v.pagamentos, fam.cheque) > 0;
        // With no card, no cheque question and no form pending, the save is deferred:
        // imprimeRecibo's mark write or its own salva writes the document with it.
        if (m_r.cartoes.isEmpty() && !perguntaCheque && !formularioPendente)
            m_registroPorSalvar = true;
        else
            salva();
    }
    return std::nullopt;
}

std::optional<SequenciaFechamento::Resultado> SequenciaFechamento::perguntaOperador()
{
    // Stage 5: cheque question and the store-credit form.
    VendaFechamento &v = m_venda;
    const FamiliasFormas &fam = m_cfg.familias;
    const double cheques = somaFamilia(v.pagamentos, fam.cheque);
    // Asked on each run, since the answer is not recorded. Only a "yes" to TEF with cards already
    // recorded leads to the second question, and a "no" there stops the closing with no message.
    if (m_cfg.habTef && cheques > 0
        && m_s.operador->pergunta(QStringLiteral("O cheque será consultado via TEF?"), QStringLiteral("Mensagem TEF"))
        && !m_r.cartoes.isEmpty()
        && !m_s.operador->pergunta(QStringLiteral("O sistema não permite utilizar duas formas de pagamento por TEF! "
                                                  "Deseja prosseguir apenas com o cartão?"),
                                   QStringLiteral("Atenção")))
        return parada({});
    const double crediario = somaFamilia(v.pagamentos, fam.crediario);
    const bool comCrediario = m_cfg.cadastraCred && crediario > 0;
    // The form is asked once: its confirmation, customer and instalments are recorded; a cancel
    // stops the closing.
    if (comCrediario && !m_r.crediarioConfirmado) {
        const std::optional<CrediarioConfirmado> c = m_s.operador->crediario(v);
        if (!c)
            return parada({});
        v.cliente = c->cliente;
        // At least one instalment: an answer of 0 gives 1.
        m_r.parcelasCrediario = qMax(1, c->parcelas);
        m_r.totalCrediario = crediario;
        // The form name kept is the used slot matching a store-credit name, ignoring case; the
        // last match found wins.
        for (const QString &nome : fam.crediario)
            for (const SlotPagamento &s : v.pagamentos)
                if (s.usado() && s.forma.toUpper() == nome.toUpper())
                    m_r.formaCrediario = s.forma;
        m_r.crediarioConfirmado = true;
        m_r.venda = v;
        salva();
    }
    return std::nullopt;
}

std::optional<SequenciaFechamento::Resultado> SequenciaFechamento::imprimeRecibo()
{
    // The receipt's closing block: the totals, each payment and the finish.
    const VendaFechamento &v = m_venda;
    QString resposta;
    // Indexed by the adjustment kind clamped to 0..3: 0 gives "D" "%", 1 "D" "$", 2 "A" "%", 3 "A"
    // "$".
    static const char *tipos[] = {"D", "D", "A", "A"};
    static const char *unidades[] = {"%", "$", "%", "$"};
    const int k = qBound(0, v.tipoAjuste, 3);
    // Free: neither begun nor done.
    const auto livre = [&](const QString &etapa) { return !m_r.feita(etapa) && !m_r.iniciada(etapa); };
    const bool totalizar = livre(Etapa::Totalizado);
    bool pagar[3] = {};
    for (int n = 1; n <= 3; ++n)
        pagar[n - 1] = v.pagamentos[n - 1].usado() && livre(Etapa::Pago(n));
    const bool finalizar = livre(Etapa::Finalizado);
    const QString mensagem = mensagemFechamento(v);
    const auto totais = [&] {
        return m_s.impressora->ImprimeTotais(QString::fromLatin1(tipos[k]), QString::fromLatin1(unidades[k]),
                                             v.valorAjuste);
    };
    const auto fechamento = [&] { return m_s.impressora->ImprimeFechamento(mensagem, v.totalizador, v.troco); };
    // The single job is tried only when every step of the block is free and the marks were not
    // lost.
    bool nenhumIniciado = totalizar && finalizar && !m_marcasPerdidas;
    for (int n = 1; n <= 3; ++n)
        nenhumIniciado = nenhumIniciado && (pagar[n - 1] || !v.pagamentos[n - 1].usado());
    if (nenhumIniciado) {
        // None of them begun: the totals, the payments and the finish are one print job
        // under one mark.
        QStringList etapas{Etapa::Totalizado};
        QList<std::function<QString()>> passos{totais};
        for (int n = 1; n <= 3; ++n) {
            if (!v.pagamentos[n - 1].usado())
                continue;
            etapas << Etapa::Pago(n);
            // Holds a reference to the slot in m_venda, which lives through this call.
            passos << [this, &s = v.pagamentos[n - 1]] {
                return m_s.impressora->ImprimeFormaPagamento(s.forma, s.valor);
            };
        }
        etapas << Etapa::Finalizado;
        passos << fechamento;
        trabalhoImpressora(etapas, passos);
    }
    // A save deferred by emiteDocumento is made here if the job's mark write did not make it.
    if (m_registroPorSalvar)
        salva();
    // After a printed job every step below is done and skipped; after a failed job, each is
    // printed on its own, with its question. The totals have none, so their first failure stops
    // the closing.
    if (passoImpressora(Etapa::Totalizado, totais, {}, &resposta) != Passo::Feito)
        return parada(resposta);
    // Grid lines go only with steps free when this call began, so a resumed run adds none for
    // steps already on paper.
    if (totalizar)
        grade(linhasGradeTotais(v));

    for (int n = 1; n <= 3; ++n) {
        const SlotPagamento &s = v.pagamentos[n - 1];
        if (!s.usado())
            continue;
        if (passoImpressora(
                Etapa::Pago(n), [&] { return m_s.impressora->ImprimeFormaPagamento(s.forma, s.valor); },
                [&](const QString &r) {
                    return QStringLiteral("Erro ao lançar o ") + s.forma + QStringLiteral("!\rMensagem: ") + r
                           + QStringLiteral("\rDeseja tentar outra vez?");
                },
                &resposta)
            != Passo::Feito)
            return parada(resposta);
        if (pagar[n - 1])
            grade({linhaGradePagamento(s)});
    }

    // The change line precedes the finish step.
    if (finalizar && v.troco > 0)
        grade({linhaGradeTroco(v.troco)});
    if (passoImpressora(
            Etapa::Finalizado, fechamento,
            [](const QString &r) {
                return QStringLiteral("Erro no ECF!\rMensagem: ") + r + QStringLiteral("\rDeseja tentar outra vez?");
            },
            &resposta)
        != Passo::Feito)
        return parada(resposta);
    if (finalizar)
        grade(linhasGradeFim(v));
    return std::nullopt;
}

void SequenciaFechamento::imprimeDocumentos()
{
    // The card receipts and the document's print (each once; a failure is told and the closing
    // goes on). They follow the receipt's own end, so that the receipt started with the first
    // item is whole on one paper and each of these starts on paper of its own.
    QString aviso;
    // Receipts are printed only for recorded cards and fetched once before the step; a failure
    // only warns, with no retry question.
    if (!m_r.cartoes.isEmpty()) {
        const QList<QStringList> comprovantes = m_s.cartao->comprovantes();
        if (passoImpressora(
                Etapa::ComprovantesCartao,
                [&] {
                    for (const QStringList &c : comprovantes) {
                        const QString r = m_s.impressora->ImprimeComprovanteTEF(c);
                        if (r != RespostaImpressoraOK)
                            return r;
                    }
                    return RespostaImpressoraOK;
                },
                {}, &aviso)
            != Passo::Feito)
            m_s.operador->avisa(aviso, QStringLiteral("TEF"));
    }
    if (passoMarcando(
            Etapa::Documento,
            [&](const std::function<void()> &marcar, bool reimpressao) {
                // The document's driver calls marcar itself, before its own output.
                return m_s.documento->imprimeMarcando(m_venda, *m_r.documento, marcar, reimpressao);
            },
            {}, &aviso)
        != Passo::Feito)
        m_s.operador->avisa(aviso, QStringLiteral("Corvane PDV"));
}

void SequenciaFechamento::imprimeCrediario()
{
    // The store-credit slips: the header, the coupon's second copy, one debit slip per
    // instalment and the paper's end.
    const VendaFechamento &v = m_venda;
    const double crediario = somaFamilia(v.pagamentos, m_cfg.familias.crediario);
    // Slips only with store credit registered and used and comprovanteCrediario equal to 1.
    if (!(m_cfg.cadastraCred && crediario > 0) || m_cfg.comprovanteCrediario != 1)
        return;
    QString resposta;
    // A chain: each slip needs the one before done; the first failure ends it and is only logged.
    bool ok = passoImpressora(
                  Etapa::CrediarioCabecalho,
                  [&] {
                      const QString r = m_s.impressora->ImprimeCentralizado(
                          QStringLiteral("CREDIÁRIO                                       "));
                      if (r == RespostaImpressoraOK)
                          m_r.cooCrediario = v.numeroCupom;
                      return r;
                  },
                  [](const QString &r) {
                      return QStringLiteral("Não foi possível abrir o comprovante de Crediário\rMensagem: ") + r
                             + QStringLiteral("\rDeseja tentar outra vez?");
                  },
                  &resposta)
              == Passo::Feito;
    if (ok && m_cfg.comprovanteCrediarioProduto == 1) {
        // The second copy shows the time of this call, so a reprint carries the reprint's time.
        const QTime hora = core::agora().time();
        ok = passoImpressora(
                 Etapa::CrediarioSegundaVia, [&] { return m_s.impressora->ImprimeTexto(linhasSegundaVia(v, hora)); },
                 {}, &resposta)
             == Passo::Feito;
    }
    // The store-credit total split into the recorded number of instalments, one debit slip each.
    const QList<Parcela> parcelas = calculaParcelas(crediario, m_r.parcelasCrediario, v.dataMovimento);
    for (int n = 1; ok && n <= m_r.parcelasCrediario; ++n)
        ok = passoImpressora(
                 Etapa::CrediarioDebito(n),
                 [&] {
                     return m_s.impressora->ImprimeTexto(
                         linhasDebito(v, n, m_r.parcelasCrediario, parcelas.value(n - 1).valor));
                 },
                 [](const QString &r) {
                     return QStringLiteral("Não foi possível imprimir o comprovante de Crediário!\rMensagem: ") + r
                            + QStringLiteral("\rDeseja tentar outra vez?");
                 },
                 &resposta)
             == Passo::Feito;
    if (ok)
        ok = passoImpressora(
                 Etapa::CrediarioAvanco, [&] { return m_s.impressora->AvancaPapel(); },
                 [](const QString &r) {
                     return QStringLiteral("Não foi possível finalizar o comprovante de Crediário!\rMensagem: ") + r
                            + QStringLiteral("\rDeseja tentar outra vez?");
                 },
                 &resposta)
             == Passo::Feito;
    // Saved once, the first time the whole set is printed.
    if (ok && !m_r.comprovanteCrediarioImpresso) {
        m_r.comprovanteCrediarioImpresso = true;
        salva();
    } else if (!ok) {
        log(QStringLiteral("Erro na impressaão do crediário!"));
    }
}

std::optional<SequenciaFechamento::Resultado> SequenciaFechamento::grava(int passe, bool *gravada)
{
    // The store: one transaction.
    VendaFechamento &v = m_venda;
    try {
        // Sets gravada only when the store succeeds; a failure leaves it false and executa loops.
        m_s.gravacao->grava(v, m_r);
        *gravada = true;
        return std::nullopt;
    } catch (const ErroGravacao &e) {
        log(QStringLiteral("Erro na venda: ") + e.texto());
        if (e.violacaoChave() && m_s.gravacao->cupomGravado(v)) {
            // The number belongs to a sale already stored (this one's open coupon still
            // exists, so it is not this sale): the sale takes the next free number.
            const std::optional<QString> novo = m_cfg.proximoNumero ? m_cfg.proximoNumero() : std::nullopt;
            if (novo) {
                // The coupon and CCF numbers both take the new number, kept in the record so the
                // next pass stores with it.
                v.numeroCupom = *novo;
                v.numeroCCF = *novo;
                m_r.venda = v;
                salva();
            }
        }
        // Below the pass limit the failure returns nothing and executa tries again; at the limit
        // the closing stops.
        if (passe >= m_cfg.tentativasGravacao)
            return parada(QStringLiteral("Erro encontrado: ") + e.texto()
                              + QStringLiteral("\r\nFavor entrar em contato com o suporte se persistir."),
                          true, QStringLiteral("Corvane PDV"));
    }
    return std::nullopt;
}

void SequenciaFechamento::confirmaCartoes()
{
    // Stored: the cards are confirmed now.
    if (m_s.cartao && !m_r.cartoes.isEmpty()) {
        for (const auto &[sequencial, quantidade] : porSequencial(m_r.cartoes))
            m_s.cartao->confirma(sequencial, quantidade);
        m_s.gravacao->confirmacoesEnviadas(m_venda.chaveCupom());
    }
}

QString SequenciaFechamento::mensagemFechamento(const VendaFechamento &v)
{
    const QString D = QStringLiteral("------------------------------------------------\n");
    const QString V = v.identificaVendedor
                          ? QStringLiteral("Vendedor ")
                                + direita(VendaFechamento::zeros(v.codVendedor, 3) + QStringLiteral(" - ") + v.nomeVendedor,
                                          37)
                                + QStringLiteral("\n")
                          : QString();
    // Each field fills 37 columns after its 9-column label, 46 in all.
    const QString C = QStringLiteral("Cliente: ") + direita(v.cliente.nome, 37) + QStringLiteral("\nEnderec: ")
                      + direita(v.cliente.endereco, 37) + QStringLiteral("\nCida/UF: ")
                      + direita(v.cliente.cidade + QStringLiteral(" ") + v.cliente.uf, 37) + QStringLiteral("\n");
    const QString P = QStringLiteral("CPF....: ") + direita(v.cliente.documento, 37);
    // The vehicle of a fuel station's sale.
    const QString F = QStringLiteral("Placa..: ") + direita(v.cliente.placa, 10) + QStringLiteral("KM: ")
                      + direita(v.cliente.km, 10) + QStringLiteral("VD: ") + direita(v.cliente.vendedorVeiculo, 17);
    // The imported document's references come first.
    const QString &R = v.referencias;
    // No customer name: references, dashes and seller, with the vehicle in fuel-station mode (the
    // newline after the references only there).
    if (v.cliente.nome.isEmpty())
        return v.modoPosto ? R + QStringLiteral("\n") + D + V + F : R + D + V;
    // Both the consumer's document and name set: no customer block.
    if (!v.documentoConsumidor.isEmpty() && !v.nomeConsumidor.isEmpty())
        return R + QStringLiteral("\n") + D + V + (v.modoPosto ? F : QString());
    // Only the consumer's document: the customer block, then the vehicle or the CPF line.
    if (!v.documentoConsumidor.isEmpty())
        return R + QStringLiteral("\n") + D + V + C + (v.modoPosto ? F : P);
    return R + QStringLiteral("\n") + D + V + C + P + (v.modoPosto ? QStringLiteral("\n") + F : QString());
}

QStringList SequenciaFechamento::linhasGradeTotais(const VendaFechamento &v)
{
    QStringList l;
    l << QString(62, QLatin1Char('-'));
    // The breakdown appears only with an adjustment or a delivery fee.
    if (v.valorAjuste > 0 || v.taxaCobrada() > 0) {
        const bool percentual = v.tipoAjuste == DescontoPercentual || v.tipoAjuste == AcrescimoPercentual;
        // A percentage becomes an amount on the coupon total: 10 on 200.00 gives 20.00, shown as
        // -20,00 for a discount.
        const double valor = percentual ? v.valorAjuste / 100 * v.totalCupom : v.valorAjuste;
        l << QStringLiteral("</i><b>TOTAL DOS PRODUTOS R$                        ") + esquerda(dinheiro(v.totalCupom), 10)
                 + QStringLiteral("</b>");
        const bool desconto = v.tipoAjuste == DescontoPercentual || v.tipoAjuste == DescontoValor;
        if (v.valorAjuste > 0 && desconto)
            l << QStringLiteral("</b></i><FONT color=\"#FF0000\">DESCONTO R$                                  ")
                     + esquerda(dinheiro(-valor), 10) + QStringLiteral("</FONT></b></i>");
        else if (v.valorAjuste > 0)
            l << QStringLiteral("</b></i>ACRÉSCIMO R$                                 ") + esquerda(dinheiro(valor), 10)
                     + QStringLiteral("</b></i>");
        if (v.taxaCobrada() > 0)
            l << QStringLiteral("</b></i>TAXA DE ENTREGA R$                           ")
                     + esquerda(dinheiro(v.taxaCobrada()), 10) + QStringLiteral("</b></i>");
        l << QStringLiteral("                                        ----------------");
    }
    l << QStringLiteral("<b></i>T O T A L   D O   C U P O M   R$             ") + esquerda(dinheiro(v.totalPagar), 10)
             + QStringLiteral("</b>");
    return l;
}

QString SequenciaFechamento::linhaGradePagamento(const SlotPagamento &s)
{
    // Form name upper-cased in 45 columns, amount in 10, 55 in all.
    return QStringLiteral("</b></i>") + direita(s.forma.toUpper(), 45) + esquerda(dinheiro(s.valor), 10)
           + QStringLiteral("</b></i>");
}

QString SequenciaFechamento::linhaGradeTroco(double troco)
{
    return QStringLiteral("</b></i><FONT color=\"#FF0000\">T R O C O   R$                               ")
           + esquerda(dinheiro(troco), 10) + QStringLiteral("</b></i></FONT>");
}

QStringList SequenciaFechamento::linhasGradeFim(const VendaFechamento &v)
{
    QStringList l;
    l << QString(62, QLatin1Char('-'));
    // The customer block appears only with a customer name.
    if (!v.cliente.nome.isEmpty()) {
        if (v.identificaVendedor)
            l << QStringLiteral("Vended. ")
                     + direita(VendaFechamento::zeros(v.codVendedor, 3) + QStringLiteral(" - ") + v.nomeVendedor, 47);
        l << QStringLiteral("Cliente ") + direita(v.cliente.nome, 47);
        l << QStringLiteral("Endere: ") + direita(v.cliente.endereco, 47);
        l << QStringLiteral("Cid/UF: ")
                 + direita(v.cliente.cidade + QStringLiteral("/") + v.cliente.uf + QStringLiteral(" ") + v.cliente.cep, 47);
        l << QStringLiteral("CPF...: ") + direita(v.cliente.documento, 47);
        if (v.modoPosto)
            l << QStringLiteral("Placa.: ")
                     + direita(v.cliente.placa + QStringLiteral("  Km: ") + v.cliente.km + QStringLiteral("  Vendedor: ")
                                   + v.cliente.vendedorVeiculo,
                               47);
        l << QString(62, QLatin1Char('-'));
    }
    l << QStringLiteral("              Obrigado!!! Volte Sempre!!!               ");
    return l;
}

QStringList SequenciaFechamento::linhasSegundaVia(const VendaFechamento &v, const QTime &hora)
{
    QStringList l;
    l << centro(QStringLiteral("S E G U N D A   V I A    D O    C U P O M"), 47);
    l << centro(QStringLiteral("No: ") + v.numeroCupom + QStringLiteral(" Data:")
                    + v.dataMovimento.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" Hora:")
                    + hora.toString(QStringLiteral("HH:mm:ss")),
                47);
    l << Tracos48 << QStringLiteral("Item Codigo        Descricao")
      << QStringLiteral("                    Qtde Un.  Vl.Unit    Vl.Item") << Tracos48;
    for (const ItemFechamento &i : v.itens) {
        // Cancelled items are left out of the copy.
        if (i.cancelado)
            continue;
        // The product code is zero-filled to 13 digits: 789 gives 0000000000789.
        l << VendaFechamento::zeros(i.item, 3) + QStringLiteral(" ")
                 + QString::number(i.codProduto).rightJustified(13, QLatin1Char('0')) + QStringLiteral(" ")
                 + direita(i.produto, 30);
        l << QString(14, QLatin1Char(' ')) + esquerda(core::formataValor(i.qtde, 3, true), 10) + direita(i.unidade, 2)
                 + QStringLiteral(" ") + esquerda(core::formataValor(i.unitario, 3, true), 10)
                 + esquerda(dinheiro(i.total), 11);
        if (i.desconto > 0)
            l << QStringLiteral("              Desconto:  -") + esquerda(dinheiro(i.desconto), 8);
        if (i.acrescimo > 0)
            l << QStringLiteral("              Acréscimo: +") + esquerda(dinheiro(i.acrescimo), 8);
    }
    l << Tracos48;
    l << QStringLiteral("                   Subtotal do Cupom:") + esquerda(dinheiro(v.totalCupom), 11);
    l << QStringLiteral("                            Desconto:") + esquerda(dinheiro(v.descontoCupom()), 11);
    l << QStringLiteral("                           Acrescimo:") + esquerda(dinheiro(v.acrescimoFechamento), 11);
    if (v.taxaCobrada() > 0)
        l << QStringLiteral("                     Taxa de Entrega:") + esquerda(dinheiro(v.taxaCobrada()), 11);
    l << QStringLiteral("                      Total do Cupom:") + esquerda(dinheiro(v.totalPagar), 11);
    l << Tracos48;
    // Only used slots with a form name are listed.
    for (const SlotPagamento &s : v.pagamentos)
        if (!s.forma.isEmpty() && s.usado())
            l << direita(s.forma + QStringLiteral(":"), 20) + QStringLiteral(" ") + esquerda(dinheiro(s.valor), 11);
    l << QStringLiteral(" ") << QStringLiteral(" ");
    return l;
}

QStringList SequenciaFechamento::linhasDebito(const VendaFechamento &v, int n, int parcelas, double valor)
{
    // toLongLong turns a non-numeric coupon number into 0.
    const QString cupom = VendaFechamento::zeros(v.numeroCupom.toLongLong(), 6);
    QStringList l;
    l << Tracos48 << QStringLiteral("             COMPROVANTE DE DÉBITO              ") << Tracos48;
    l << direita(QStringLiteral("CUPOM.....: ") + cupom, 48);
    l << direita(QStringLiteral("DOCUMENTO.: ") + cupom + QStringLiteral("/") + QString::number(n), 48);
    l << Tracos48;
    l << direita(QStringLiteral("CLIENTE...: ") + v.cliente.codigo + QStringLiteral("-") + v.cliente.nome, 48);
    l << direita(QStringLiteral("ENDERECO..: ") + v.cliente.endereco, 48);
    l << direita(QStringLiteral("CPF/CNPJ..: ") + v.cliente.documento, 48);
    l << Tracos48;
    l << direita(QStringLiteral("PARCELA...: ") + VendaFechamento::zeros(n, 2) + QStringLiteral("/")
                     + VendaFechamento::zeros(parcelas, 2),
                 48);
    // Instalment n falls due n months after the movement date: 15/01 and n = 2 give 15/03;
    // QDate::addMonths moves a day past the month's end to its last day.
    l << direita(QStringLiteral("VENCIMENTO: ") + v.dataMovimento.addMonths(n).toString(QStringLiteral("dd/MM/yyyy")),
                 48);
    l << direita(QStringLiteral("VALOR.....: R$ ") + dinheiro(valor), 48);
    l << Tracos48;
    // Space for the customer's signature.
    for (int i = 0; i < 4; ++i)
        l << QString(48, QLatin1Char(' '));
    l << Tracos48 << QStringLiteral("            Assinatura do Cliente               ");
    l << QString(48, QLatin1Char(' ')) << QString(48, QLatin1Char(' '));
    return l;
}

} // namespace corvane::sale
