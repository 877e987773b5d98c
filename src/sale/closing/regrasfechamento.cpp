/*
 * Holds the state of the closing panel: a working copy of the sale, three payment slots with their
 * visible and installments-visible flags, and a lock and a resumed flag. abre or retoma loads a
 * sale first; the panel then calls the entra, sai and tecla handlers as focus moves, each
 * returning a RespostaFechamento naming the next field, a message, its colour and wait, a dialog,
 * a refusal or a supervisor request. recalcula derives the discount or surcharge, the amount to
 * pay and the first slot's value from the adjustment kind and amount, closing slots 2 and 3.
 * saiValor spreads the total over the slots and works out the change. Slot numbers `n` are
 * 1-based; every amount goes through core::emCentavos.
 */
#include "sale/closing/regrasfechamento.h"

#include "core/money.h"

namespace corvane::sale {

namespace {

// Indexed by slot number minus one, mapping a slot to its form, value or installments field.
const CampoFechamento camposForma[] = {CampoFechamento::Forma1, CampoFechamento::Forma2, CampoFechamento::Forma3};
const CampoFechamento camposValor[] = {CampoFechamento::Valor1, CampoFechamento::Valor2, CampoFechamento::Valor3};
const CampoFechamento camposParcela[] = {CampoFechamento::Parcela1, CampoFechamento::Parcela2,
                                         CampoFechamento::Parcela3};

// A resumed closing's payments stay as recorded: every key leads to CONFIRMAR.
RespostaFechamento paraConfirmar()
{
    RespostaFechamento resp;
    resp.foco = CampoFechamento::Confirmar;
    return resp;
}

} // namespace

// The adjustment kind's label for the refusal dialog; an unknown kind gives an empty string.
QString RegrasFechamento::textoTipo(int tipo)
{
    switch (tipo) {
    case DescontoPercentual:
        return QStringLiteral("Desconto - %:");
    case DescontoValor:
        return QStringLiteral("Desconto - R$:");
    case AcrescimoPercentual:
        return QStringLiteral("Acréscimo - %:");
    case AcrescimoValor:
        return QStringLiteral("Acréscimo - R$:");
    }
    return {};
}

RegrasFechamento::RegrasFechamento(Config config) : m_cfg(std::move(config)) {}

double RegrasFechamento::r(double v) { return core::emCentavos(v); }

bool RegrasFechamento::permitido(int tipo) const
{
    // descAcres holds one character per kind, indexed by tipo, and only '1' allows it. Example:
    // "1100" allows both discounts but neither surcharge. A kind beyond the string's length, or a
    // negative one, is refused.
    return tipo >= 0 && tipo < m_cfg.descAcres.size() && m_cfg.descAcres.at(tipo) == QLatin1Char('1');
}

void RegrasFechamento::escondeSlot(int n)
{
    // The slot's payment is cleared as well as hidden, so a closed slot adds nothing to later
    // sums.
    m_visivel[n - 1] = false;
    m_parcelasVisiveis[n - 1] = false;
    m_venda.pagamentos[n - 1] = {};
}

void RegrasFechamento::mostraSlotSeguinte(int n)
{
    // Slot n gets the form that follows the form of slot n − 1 (the first after the last).
    const int anterior = m_cfg.formas.indexOf(m_venda.pagamentos[n - 2].forma);
    // Example: forms [DINHEIRO, CHEQUE, CARTAO] with slot 1 on CARTAO: the index is 2, 2 + 1
    // reaches the size, so slot 2 gets DINHEIRO. A form not in the list also restarts at the
    // first.
    const int i = (anterior < 0 || anterior + 1 >= m_cfg.formas.size()) ? 0 : anterior + 1;
    m_visivel[n - 1] = true;
    m_venda.pagamentos[n - 1].forma = m_cfg.formas.value(i);
    m_venda.pagamentos[n - 1].parcelas = 0;
    m_parcelasVisiveis[n - 1] = false;
}

RespostaFechamento RegrasFechamento::abre(bool cupomAberto, const VendaFechamento &venda)
{
    // Both refusals return before any member changes, so the state of an earlier closing stays as
    // it was.
    if (!cupomAberto)
        return {QStringLiteral("Não há cupom aberto!"), CorAviso::Amarelo, 1000, {}, {}, false, false, true};
    if (r(venda.totalCupom) <= 0)
        return {QStringLiteral("CUPOM ESTÁ ZERADO!"), CorAviso::Vermelho, 1000, {}, {}, false, false, true};

    // Every field the panel may have changed is reset, so a panel reopened on a new sale starts
    // clean.
    m_retomado = false;
    m_venda = venda;
    m_venda.descontoPromocao = r(venda.descontoPromocao);
    m_venda.tipoAjuste = DescontoPercentual;
    m_venda.valorAjuste = 0;
    m_venda.descontoFechamento = 0;
    m_venda.acrescimoFechamento = 0;
    m_travado = false;
    m_voltar = false;
    m_venda.pagamentos = {};
    m_venda.pagamentos[0].forma = m_cfg.formas.value(0);
    m_visivel[0] = true;
    m_visivel[1] = m_visivel[2] = false;
    m_parcelasVisiveis[0] = m_parcelasVisiveis[1] = m_parcelasVisiveis[2] = false;
    // m_travado is still false here, so the promotion is not yet taken off. Example: totalCupom
    // 100, promotion 10, fee 5 gives 105 now; the locked branch below calls recalcula, which falls
    // back to recalculaValorZero and gives 95.
    recalculaValorZero();

    // The closing's road starts at the first payment form whatever the discounts; the
    // coupon discount is one F11 back.
    RespostaFechamento resp;
    resp.foco = CampoFechamento::Forma1;
    if (m_venda.descontoPromocao > 0) {
        // The promotion is the coupon discount: shown as money and locked.
        m_travado = true;
        m_venda.tipoAjuste = DescontoValor;
        m_venda.valorAjuste = m_venda.descontoPromocao;
        recalcula();
    } else if (m_venda.descontoItens <= 0) {
    } else {
        // The item discounts are shown and locked; they are already out of TotalCupom.
        m_travado = true;
        m_venda.tipoAjuste = DescontoValor;
        // Only shown: recalcula is not called, so the amount to pay stays totalCupom plus the fee,
        // the item discounts being already inside totalCupom.
        m_venda.valorAjuste = m_venda.descontoItens;
    }
    return resp;
}

RespostaFechamento RegrasFechamento::retoma(bool cupomAberto, const VendaFechamento &registrada)
{
    // abre runs first only for its refusals and the slot reset; the recorded sale then replaces
    // the working copy whole, so its recorded totals stand unrecalculated.
    RespostaFechamento resp = abre(cupomAberto, registrada);
    if (resp.recusado)
        return resp;
    m_venda = registrada;
    m_travado = true;
    m_retomado = true;
    for (int i = 0; i < 3; ++i) {
        // Slot 1 is always shown; slots 2 and 3 only when their recorded payment is used.
        // Installments show wherever some were recorded.
        m_visivel[i] = i == 0 || m_venda.pagamentos[i].usado();
        m_parcelasVisiveis[i] = m_visivel[i] && m_venda.pagamentos[i].parcelas > 0;
    }
    resp = {};
    resp.foco = CampoFechamento::Confirmar;
    return resp;
}

void RegrasFechamento::recalculaValorZero()
{
    m_venda.descontoFechamento = 0;
    m_venda.acrescimoFechamento = 0;
    // The promotion comes off only while locked; the item discounts never do, being already out of
    // totalCupom.
    m_venda.totalPagar = r(m_venda.totalCupom - (m_travado ? m_venda.descontoPromocao : 0) + m_venda.taxaCobrada());
    m_venda.totalizador = m_venda.totalPagar;
    m_venda.pagamentos[0].valor = m_venda.totalPagar;
    m_venda.troco = 0;
    // Both extra slots close, so the whole amount sits on slot 1 again.
    escondeSlot(2);
    escondeSlot(3);
}

void RegrasFechamento::recalcula()
{
    const double valor = m_venda.valorAjuste;
    // A locked sale, a zero amount or a kind not allowed all fall back to the base amount with no
    // adjustment.
    if (m_travado || valor == 0 || !permitido(m_venda.tipoAjuste)) {
        recalculaValorZero();
        return;
    }
    m_venda.descontoFechamento = 0;
    m_venda.acrescimoFechamento = 0;
    switch (m_venda.tipoAjuste) {
    case DescontoPercentual:
        // Percentages apply to totalCupom without the delivery fee. Example: 10% on 250.00 gives
        // 25.00 off, and totalPagar 225.00 plus the fee.
        m_venda.descontoFechamento = r(valor / 100.0 * m_venda.totalCupom);
        break;
    case DescontoValor:
        m_venda.descontoFechamento = r(valor);
        break;
    case AcrescimoPercentual:
        m_venda.acrescimoFechamento = r(valor / 100.0 * m_venda.totalCupom);
        break;
    case AcrescimoValor:
        m_venda.acrescimoFechamento = r(valor);
        break;
    }
    m_venda.totalPagar = r(m_venda.totalCupom - m_venda.descontoFechamento + m_venda.acrescimoFechamento
                           + m_venda.taxaCobrada());
    m_venda.troco = 0;
    m_venda.pagamentos[0].valor = m_venda.totalPagar;
    m_venda.totalizador = m_venda.totalPagar;
    escondeSlot(2);
    escondeSlot(3);
}

RespostaFechamento RegrasFechamento::entraAjuste()
{
    RespostaFechamento resp;
    resp.mensagem = QStringLiteral("Informe o Desconto em %... (F6 Altera)");
    return resp;
}

RespostaFechamento RegrasFechamento::teclaF6()
{
    if (m_travado)
        return {};
    // Cycles the four kinds in order: 0, 1, 2, 3, then back to 0.
    return mudaTipo((m_venda.tipoAjuste + 1) % 4);
}

RespostaFechamento RegrasFechamento::mudaTipo(int tipo)
{
    RespostaFechamento resp;
    if (m_travado)
        return resp;
    m_venda.tipoAjuste = tipo;
    // On a kind that is not allowed the adjustment is reset to a zero percentage discount, and the
    // dialog tells why.
    if (permitido(tipo)) {
        // An amount applied under the former kind does not stand under this one: it is typed
        // again (and approved again) in the new kind.
        if (m_venda.valorAjuste != 0) {
            m_venda.valorAjuste = 0;
            recalcula();
        }
        static const char *textos[] = {"Informe o valor do Desconto em %... (F6 Altera)",
                                       "Informe o valor do Desconto em R$... (F6 Altera)",
                                       "Informe o valor do Acréscimo em %... (F6 Altera)",
                                       "Informe o valor do Acréscimo em R$... (F6 Altera)"};
        resp.mensagem = QString::fromUtf8(textos[tipo]);
        return resp;
    }
    resp.dialogo = QStringLiteral("Sistema não é permitido a dar ") + textoTipo(tipo);
    m_venda.tipoAjuste = DescontoPercentual;
    m_venda.valorAjuste = 0;
    recalcula();
    return resp;
}

RespostaFechamento RegrasFechamento::saiAjuste(double valor)
{
    RespostaFechamento resp;
    if (m_travado)
        return resp;
    // A negative amount is refused and focus stays on the adjustment field; nothing is stored.
    if (valor < 0) {
        resp.mensagem = QStringLiteral("Valor não pode ser negativo!");
        resp.cor = CorAviso::Vermelho;
        resp.esperaMs = 2000;
        resp.foco = CampoFechamento::Ajuste;
        resp.recusado = true;
        return resp;
    }
    // A discount takes less than the whole sale (a note of total zero or below is refused by
    // the authority); a percentage has at most the three whole digits its field shows.
    QString fora;
    // The checks run in order and the first that matches gives the message.
    if ((m_venda.tipoAjuste == DescontoPercentual || m_venda.tipoAjuste == AcrescimoPercentual) && valor > 999.99)
        fora = QStringLiteral("Percentual acima de 999,99%!");
    else if (m_venda.tipoAjuste == DescontoPercentual && valor >= 100)
        fora = QStringLiteral("Desconto deve ser menor que 100%!");
    else if ((m_venda.tipoAjuste == DescontoValor || m_venda.tipoAjuste == DescontoPercentual) && valor > 0
             && r(m_venda.totalCupom
                  - r(m_venda.tipoAjuste == DescontoValor ? valor : valor / 100.0 * m_venda.totalCupom))
                    <= 0)
        fora = QStringLiteral("Desconto deve ser menor que o total da venda!");
    else if ((m_venda.tipoAjuste == DescontoValor || m_venda.tipoAjuste == DescontoPercentual) && valor > 0) {
        // The note takes a discount off the items' values (vProd), never off a raised price's
        // surcharge (their other charge, vOutro): beside surcharged items the sale's total holds
        // more than a discount can take.
        double acrescimos = 0;
        // Cancelled items are skipped. Example: totalCupom 100 with 15 of item surcharges gives a
        // maximum of 85, so a 90 discount is refused with 85 shown as the maximum.
        for (const ItemFechamento &i : m_venda.itens)
            if (!i.cancelado)
                acrescimos += i.acrescimo;
        const double maximo = r(m_venda.totalCupom - acrescimos);
        if (acrescimos > 0
            && r(m_venda.tipoAjuste == DescontoValor ? valor : valor / 100.0 * m_venda.totalCupom) > maximo)
            fora = QStringLiteral("Desconto maior que o valor dos produtos! Máximo R$ ")
                + core::formataValor(maximo, 2);
    }
    if (!fora.isEmpty()) {
        resp.mensagem = fora;
        resp.cor = CorAviso::Vermelho;
        resp.esperaMs = 2000;
        resp.foco = CampoFechamento::Ajuste;
        resp.recusado = true;
        return resp;
    }
    // Stored before the permission check; a refused kind then resets it to zero.
    m_venda.valorAjuste = valor;
    resp.foco = CampoFechamento::Forma1;
    // Zero clears any earlier adjustment through recalcula and asks no supervisor.
    if (valor == 0) {
        recalcula();
        return resp;
    }
    if (!permitido(m_venda.tipoAjuste)) {
        resp.dialogo = QStringLiteral("Sistema não é permitido a dar ") + textoTipo(m_venda.tipoAjuste);
        m_venda.tipoAjuste = DescontoPercentual;
        m_venda.valorAjuste = 0;
        recalcula();
        return resp;
    }
    recalcula();
    // The panel asks a supervisor when AutorizaDescAcres is set; a refusal comes back through
    // supervisorRecusou.
    resp.pedeSupervisor = m_cfg.autorizaDescAcres && m_venda.descontoPromocao <= 0;
    return resp;
}

void RegrasFechamento::supervisorRecusou()
{
    // A locked adjustment has nothing of the panel's to undo.
    if (m_travado)
        return;
    m_venda.valorAjuste = 0;
    recalcula();
}

RespostaFechamento RegrasFechamento::entraForma(int n) const
{
    static const char *textos[] = {"Escolha a Forma de Pagamento...(F11 Retorna)",
                                   "Escolha a 2a. Forma de Pgto...(F11 Retorna)",
                                   "Escolha a 3a. Forma de Pgto...(F11 Retorna)"};
    RespostaFechamento resp;
    resp.mensagem = QString::fromUtf8(textos[n - 1]);
    return resp;
}

void RegrasFechamento::escolheForma(int n, const QString &forma)
{
    if (m_retomado)
        return;
    m_venda.pagamentos[n - 1].forma = forma;
    // Moving to a form outside the credit-card family drops its installments and hides their
    // field.
    if (!daFamilia(forma, m_cfg.formasCartaoCredito)) {
        m_parcelasVisiveis[n - 1] = false;
        m_venda.pagamentos[n - 1].parcelas = 0;
    }
}

RespostaFechamento RegrasFechamento::enterForma(int n)
{
    if (m_retomado)
        return paraConfirmar();
    RespostaFechamento resp;
    // The installments field opens only for a credit-card form with TEF disabled, starting at one
    // installment; otherwise focus goes straight to the value.
    if (daFamilia(m_venda.pagamentos[n - 1].forma, m_cfg.formasCartaoCredito) && !m_cfg.habTef) {
        m_parcelasVisiveis[n - 1] = true;
        if (m_venda.pagamentos[n - 1].parcelas < 1)
            m_venda.pagamentos[n - 1].parcelas = 1;
        resp.foco = camposParcela[n - 1];
    } else {
        resp.foco = camposValor[n - 1];
    }
    return resp;
}

void RegrasFechamento::escolheParcelas(int n, int parcelas)
{
    if (m_retomado)
        return;
    if (m_parcelasVisiveis[n - 1])
        m_venda.pagamentos[n - 1].parcelas = qBound(1, parcelas, 12);
}

RespostaFechamento RegrasFechamento::voltaOu(CampoFechamento normal, CampoFechamento volta)
{
    RespostaFechamento resp;
    // The flag applies to one move only: it is cleared whichever field is chosen.
    resp.foco = m_voltar ? volta : normal;
    m_voltar = false;
    return resp;
}

RespostaFechamento RegrasFechamento::saiForma(int n)
{
    if (m_retomado)
        return paraConfirmar();
    if (m_voltar && n >= 2) {
        m_voltar = false;
        RespostaFechamento resp;
        resp.foco = n == 2 ? CampoFechamento::Valor1 : CampoFechamento::Valor2;
        return resp;
    }
    RespostaFechamento resp;
    const QString forma = m_venda.pagamentos[n - 1].forma;
    // Slot 1, an empty form and "TEF" are never checked, so TEF may appear in several slots.
    if (n < 2 || forma.isEmpty() || forma == QLatin1String("TEF"))
        return resp;
    // Only other visible slots count. Example: slot 1 DINHEIRO and slot 2 DINHEIRO is refused,
    // with focus back on Forma2.
    for (int i = 0; i < 3; ++i)
        if (i != n - 1 && m_visivel[i] && m_venda.pagamentos[i].forma == forma) {
            resp.mensagem = QStringLiteral("Meio de Pagamento já utilizado!");
            resp.cor = CorAviso::Vermelho;
            resp.esperaMs = 1000;
            resp.foco = camposForma[n - 1];
            resp.recusado = true;
            return resp;
        }
    return resp;
}

RespostaFechamento RegrasFechamento::entraValor(int n) const
{
    RespostaFechamento resp;
    resp.mensagem = QStringLiteral("Informe o valor para ") + m_venda.pagamentos[n - 1].forma
                    + QStringLiteral("...(F11 Retorna)");
    return resp;
}

RespostaFechamento RegrasFechamento::saiValor(int n, double valor)
{
    if (m_retomado)
        return paraConfirmar();
    VendaFechamento &v = m_venda;
    // The rounded value is stored first, on the back path too.
    v.pagamentos[n - 1].valor = r(valor);
    if (m_voltar) {
        // Going back keeps the value typed and the totals it gives; no slot opens or closes.
        m_voltar = false;
        v.totalizador = r(v.pagamentos[0].valor + v.pagamentos[1].valor + v.pagamentos[2].valor);
        v.troco = r(v.totalizador - v.totalPagar);
        RespostaFechamento resp;
        resp.foco = n == 1 ? CampoFechamento::Forma1 : camposForma[n - 1];
        return resp;
    }
    RespostaFechamento resp;
    const double v1 = v.pagamentos[0].valor, v2 = v.pagamentos[1].valor, v3 = v.pagamentos[2].valor;
    if (n == 1) {
        // Slot 1 covers everything: slots 2 and 3 close and the excess is change. Example:
        // totalPagar 95, slot 1 100 gives troco 5.
        if (v1 >= v.totalPagar) {
            v.totalizador = r(v1);
            escondeSlot(2);
            escondeSlot(3);
            v.troco = r(v.totalizador - v.totalPagar);
            resp.foco = CampoFechamento::Confirmar;
        } else {
            // Slot 2 opens only when hidden, taking the next form and the remainder. Example:
            // totalPagar 95, slot 1 60: totalizador is 60 (the hidden slots were cleared), slot 2
            // gets 35 and troco is -35. An already visible slot 2 keeps its value.
            v.totalizador = r(v1 + v2 + v3);
            if (!m_visivel[1]) {
                escondeSlot(3);
                mostraSlotSeguinte(2);
                v.pagamentos[1].valor = r(v.totalPagar - v.totalizador);
            }
            v.troco = r(v.totalizador - v.totalPagar);
            resp.foco = CampoFechamento::Forma2;
        }
    } else if (n == 2) {
        // With the module active, leaving slot 2 returns an empty response: no focus move and no
        // totals recomputed.
        if (m_cfg.moduloAtivado)
            return resp;
        // Slots 1 and 2 together cover the amount: slot 3 closes and the excess is change.
        if (v.totalPagar <= v1 + v2) {
            v.totalizador = r(v1 + v2);
            escondeSlot(3);
            v.troco = r(v.totalizador - v.totalPagar);
            resp.foco = CampoFechamento::Confirmar;
        } else {
            v.totalizador = r(v1 + v2 + v3);
            if (!m_visivel[2]) {
                mostraSlotSeguinte(3);
                v.pagamentos[2].valor = r(v.totalPagar - v.totalizador);
            }
            v.troco = r(v.totalizador - v.totalPagar);
            resp.foco = CampoFechamento::Forma3;
        }
    } else {
        // After slot 3 focus always goes to CONFIRMAR; a shortfall shows as negative change.
        v.totalizador = r(v1 + v2 + v3);
        v.troco = r(v.totalizador - v.totalPagar);
        resp.foco = CampoFechamento::Confirmar;
    }
    return resp;
}

CampoFechamento RegrasFechamento::campoAnterior(CampoFechamento atual) const
{
    // In a resumed closing every back move lands on CONFIRMAR.
    if (m_retomado)
        return CampoFechamento::Confirmar;
    switch (atual) {
    case CampoFechamento::Forma1:
        // A locked adjustment cannot be reached: Forma1 is the first field.
        return m_travado ? CampoFechamento::Forma1 : CampoFechamento::Ajuste;
    case CampoFechamento::Forma2:
        return CampoFechamento::Valor1;
    case CampoFechamento::Forma3:
        return CampoFechamento::Valor2;
    case CampoFechamento::Parcela1:
    case CampoFechamento::Parcela2:
    case CampoFechamento::Parcela3:
        // Each installments field goes back to its slot's form field; the arithmetic needs
        // Parcela1 to Parcela3 consecutive in the enum, and the Valor fields likewise.
        return camposForma[int(atual) - int(CampoFechamento::Parcela1)];
    case CampoFechamento::Valor1:
    case CampoFechamento::Valor2:
    case CampoFechamento::Valor3: {
        const int i = int(atual) - int(CampoFechamento::Valor1);
        return m_parcelasVisiveis[i] ? camposParcela[i] : camposForma[i];
    }
    case CampoFechamento::Confirmar:
        // Back from CONFIRMAR goes to the value of the last visible slot.
        for (int i = 2; i >= 0; --i)
            if (m_visivel[i])
                return camposValor[i];
        return CampoFechamento::Valor1;
    case CampoFechamento::Ajuste:
    case CampoFechamento::Nenhum:
        break;
    }
    return atual;
}

RespostaFechamento RegrasFechamento::entraConfirmar() const
{
    RespostaFechamento resp;
    // Zero or negative change shows the plain prompt; positive change is shown with the terminal's
    // decimal places.
    resp.mensagem = m_venda.troco <= 0 ? QStringLiteral("[ENTER] Confirma o fechamento...")
                                       : QStringLiteral("Troco: R$ ") + core::formataValor(m_venda.troco, m_cfg.casas)
                                             + QStringLiteral("  - [ENTER] Confirmar");
    return resp;
}

RespostaFechamento RegrasFechamento::teclaPagaTudo(int k)
{
    // Only keys 1 to 5 that name an existing form act; any other returns an empty response.
    if (k < 1 || k > 5 || k > m_cfg.formas.size())
        return {};
    if (m_retomado)
        return paraConfirmar();
    m_voltar = false;
    escolheForma(1, m_cfg.formas.at(k - 1));
    // Everything but the surcharge: the item discounts are already out of TotalCupom, the
    // promotion and the panel's discount are taken off here; a delivery's fee is paid with it.
    const double valor = r(m_venda.totalCupom - m_venda.descontoPromocao * (m_travado ? 1 : 0)
                           - m_venda.descontoFechamento + m_venda.taxaCobrada());
    RespostaFechamento resp = saiValor(1, valor);
    // The response is marked for confirmation whatever focus saiValor chose.
    resp.confirmar = true;
    return resp;
}

} // namespace corvane::sale
