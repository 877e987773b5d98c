/*
 * Prints the till's non-fiscal documents and lays out their lines. RelatorioDocumento wraps each
 * printer command in `tenta`, which repeats a step until the printer answers OK, the operator
 * declines or 20 attempts fail. `abre` prints the title, then takes the COO, GNF and GRG from the
 * local sequence. registraRelatorioGerencial stores a management report row in the local database.
 * The table check and the service order's DAV are built as 48-column lines, with padding helpers
 * and amounts shown with 2 or 3 decimals.
 */
#include "backoffice/documents/impressaodocumentos.h"
#include "core/relogio.h"

#include "core/texto.h"
#include "backoffice/till/janelacaixa.h"
#include "backoffice/till/operacoescaixa.h"
#include "core/money.h"
#include "devices/printer/camadaimpressao.h"
#include "sale/store/sequenciastore.h"

namespace corvane::backoffice::documents {

namespace {

// Upper bound on the attempts at one printer step.
constexpr int MaximoTentativas = 20;
// 48 dashes, the width of every layout line below.
const QString Separador(48, QLatin1Char('-'));

// Left-aligned and cut to `largura`.
QString esquerda(const QString &texto, int largura)
{
    // With truncation on, the result is always exactly `largura` wide: "FEIJAO" in 4 gives "FEIJ".
    return texto.leftJustified(largura, QLatin1Char(' '), true);
}

// Right-aligned in `largura` (a longer text is kept whole, as the amounts must be).
QString direita(const QString &texto, int largura)
{
    // No truncation, so a 12-character amount in 11 columns stays 12 wide and makes its line one
    // longer.
    return texto.rightJustified(largura, QLatin1Char(' '));
}

QString valor2(double v) { return core::formataValor(v, 2); }
QString valor3(double v) { return core::formataValor(v, 3); }

QString zeros(const QString &codigo, int largura)
{
    // Trims first, so surrounding spaces in the code do not count toward the width.
    return core::StrZero(codigo.trimmed(), largura);
}

QStringList linhasTotais(double subtotal, double desconto, double total)
{
    // Each label ends at column 37 and the amount fills 11 more, making 48; for example, a total
    // of 10,00 becomes 37 label columns + "      10,00".
    return {QStringLiteral("                            Subtotal:") + direita(valor2(subtotal), 11),
            QStringLiteral("                            Desconto:") + direita(valor2(desconto), 11),
            QStringLiteral("                               Total:") + direita(valor2(total), 11)};
}

QString numeroDocumento(const std::optional<qint64> &n)
{
    // No value from the sequence gives "1"; a value is zero-filled to 6 digits.
    return n ? core::StrZero(*n, 6) : QStringLiteral("1");
}

} // namespace

bool RelatorioDocumento::tenta(const std::function<QString()> &passo, const QString &erro)
{
    // Each failure asks the operator; a "no", or failure on the 20th attempt, answers false.
    for (int tentativa = 0; tentativa < MaximoTentativas; ++tentativa) {
        const QString resposta = passo();
        // Only the printer's exact OK answer counts as success.
        if (resposta == QLatin1String(devices::RespostaOK))
            return true;
        if (!perguntaTentarDeNovo(erro, resposta))
            return false;
    }
    return false;
}

bool RelatorioDocumento::abre(const QString &titulo)
{
    if (!tenta(
            [&] {
                const QString resposta = devices::ImprimeCentralizado(m_porta, titulo);
                // Read inside the step, after the title is sent, so `coo` holds the number taken
                // on the attempt that succeeded.
                coo = numeroDocumento(sale::SequenciaStore(m_local).ProximaSequencia());
                return resposta;
            },
            ErroECF))
        return false;
    // GNF and GRG share one new number, taken only once the title has printed.
    gnf = grg = numeroDocumento(sale::SequenciaStore(m_local).ProximaSequencia());
    return true;
}

// The lines go as they are: a line without a layout element is printed in Windows-1252 under
// the selection of that code page, so its accents need no conversion.
bool RelatorioDocumento::linha(const QString &texto, const QString &erro)
{
    // The lambdas capture by reference; `tenta` calls them before returning, so the captured text
    // is still alive.
    return tenta([&] { return devices::ImprimeLinha(m_porta, texto); }, erro);
}

bool RelatorioDocumento::bloco(const QStringList &linhas, const QString &erro)
{
    return tenta([&] { return devices::ImprimeTexto(m_porta, linhas); }, erro);
}

bool RelatorioDocumento::avanca(const QString &erro)
{
    return tenta([&] { return devices::AvancaPapel(m_porta); }, erro);
}

void registraRelatorioGerencial(PostoCaixa &posto, QSqlDatabase local, const QString &coo, const QString &gnf,
                                const QString &grg)
{
    const core::ConfiguracaoTerminal &t = posto.terminal();
    const int operador = posto.sessao().CodUsuario;
    RegistroNaoFiscal r;
    // 20 digits of till series, 3 of "01" and 12 of COO make a 35-character code for that ECF and
    // COO.
    r.codigo = core::StrZero(t.SerieCaixa, 20) + core::StrZero(QStringLiteral("01"), 3) + core::StrZero(coo, 12);
    r.ecf = t.SerieCaixa;
    r.data = posto.caixa().DataMovimento;
    r.indice = QStringLiteral("RG");
    r.descricao = QStringLiteral("RELATÓRIO GERENCIAL");
    r.valor = 0;
    r.coo = coo;
    r.gnf = gnf;
    r.grg = grg;
    r.cdc = QString();
    r.denominacao = QStringLiteral("RG");
    const QTime agora = core::agora().time();
    // Rebuilt from hour, minute and second so the stored time carries no milliseconds.
    r.hora = QTime(agora.hour(), agora.minute(), agora.second());
    // The logged-in user's code fills both the salesperson and the operator.
    r.codVendedor = operador;
    r.codCaixa = t.CodCaixa;
    r.codOperador = operador;
    gravaNaoFiscal(local, r, std::nullopt);
}

LinhasConferencia linhasConferenciaMesa(int numero, const QDate &data, const QTime &hora,
                                        const QList<ItemDocumento> &itens)
{
    LinhasConferencia l;
    l.cabecalho << QStringLiteral("********    AGUARDE A EMISSAO DO CUPOM *********") << Separador
                << QStringLiteral("Numero da Mesa: ") + QString::number(numero)
                << QStringLiteral("Abertura......: ") + data.toString(QStringLiteral("dd/MM/yyyy")) + QLatin1Char(' ')
                       + hora.toString(QStringLiteral("HH:mm:ss"));
    double soma = 0;
    // A table without items prints no item section, but the total line still follows with a zero
    // sum.
    if (!itens.isEmpty()) {
        l.itens << Separador << QStringLiteral("Item Codigo        Descricao")
                << QStringLiteral("                    Qtde Un.  Vl.Unit    Vl.Item") << Separador;
        int n = 0;
        for (const ItemDocumento &i : itens) {
            // The prefix takes 16 of the 30 description columns, leaving 14 for the product name.
            const QString descricao = i.cancelado ? QStringLiteral("** CANCELADO ** ") + i.produto : i.produto;
            // 3-digit item, space, 13-digit product code, space, 30 columns of description: 48.
            l.itens << core::StrZero(++n, 3) + QLatin1Char(' ') + core::StrZero(i.codproduto, 13) + QLatin1Char(' ')
                           + esquerda(descricao, 30);
            // 14 spaces, quantity 10, unit 2, space, unit price 10, total 11: 48.
            l.itens << QString(14, QLatin1Char(' ')) + direita(valor3(i.qtde), 10) + esquerda(i.unidade, 2)
                           + QLatin1Char(' ') + direita(valor3(i.unitario), 10) + direita(valor2(i.total), 11);
            // Cancelled items are listed but left out of the sum: items of 10,00 and a cancelled
            // 5,00 print a total of 10,00.
            if (!i.cancelado)
                soma += i.total;
        }
        l.itens << Separador;
    }
    l.total = QStringLiteral("                               Total:") + direita(valor2(soma), 11);
    return l;
}

DavsAnteriores davsAnteriores(const OrdemServicoListada &os)
{
    DavsAnteriores d;
    const QString atual = os.dav.trimmed();
    const QString anteriores = os.davAnterior.trimmed();
    // The current DAV shows only once printed, and only when it differs from the earlier ones: dav
    // "9000000012", earlier "9000000007" and printed give "9000000012, 9000000007"; not printed
    // gives "9000000007".
    if (!anteriores.isEmpty())
        d.linha = os.davImpresso && atual != anteriores ? atual + QStringLiteral(", ") + anteriores : anteriores;
    else if (os.davImpresso)
        d.linha = atual;
    // A DAV printed before is kept among the earlier ones: the print takes a new number.
    if (os.davImpresso)
        d.guardados = anteriores.isEmpty() ? atual : atual + QLatin1Char(',') + anteriores;
    return d;
}

QStringList linhasDavOS(const OrdemServicoListada &os, const QString &dav, const QString &anteriores,
                        const QList<ServicoOS> &servicos, const QList<ItemDocumento> &produtos)
{
    QStringList l;
    l << QStringLiteral("  N Ã O   É   D O C U M E N T O   F I S C A L   ")
      << QStringLiteral("N Ã O   É   V Á L I D O   C O M O   R E C I B O ")
      << QStringLiteral("         E   C O M O   G A R A N T I A          ")
      << QStringLiteral("           D E   M E R C A D O R I A            ")
      << QStringLiteral("   N Ã O   C O M P R O V A   P A G A M E N T O  ") << QString(48, QLatin1Char(' '))
      << QStringLiteral("Identificação do Destinatario                   ") << Separador
      << QStringLiteral("Nome: ") + esquerda(os.cliente, 42) << QStringLiteral("CPF/CNPJ: ") + esquerda(os.cpf, 38)
      << QStringLiteral("Identificação do Equipamento                    ") << Separador
      << QStringLiteral("Marca.: ") + os.marca << QStringLiteral("Modelo: ") + os.modelo
      << QStringLiteral("No.Fabricação: ") + os.serial << Separador << QStringLiteral("DAV: ") + esquerda(dav, 42);
    // The earlier-documents line appears only when there are any.
    if (!anteriores.isEmpty())
        l << QStringLiteral("Nº do(s) Documento(s) Anterior(es): ") + anteriores;
    l << QStringLiteral("Nº do Documento Fiscal: xxxxxx");

    if (!servicos.isEmpty()) {
        l << Separador << QStringLiteral("     S E R V I Ç O S    E X E C U T A D O S     ") << Separador
          << QStringLiteral("Item Codigo Descricao") << QStringLiteral("                    Qtde Un.  Vl.Unit    V.Total")
          << Separador;
        int n = 0;
        for (const ServicoOS &s : servicos) {
            // 3-digit item, space, 6-digit service code, space, 37 columns of name: 48.
            l << core::StrZero(++n, 3) + QLatin1Char(' ') + zeros(s.codservico, 6) + QLatin1Char(' ') + esquerda(s.servico, 37);
            // A service always prints quantity 1 and unit UN, with its value as both unit price
            // and total.
            l << QString(14, QLatin1Char(' ')) + direita(QStringLiteral("1"), 10) + QStringLiteral("UN ")
                     + direita(valor3(s.valor), 10) + direita(valor2(s.valor), 11);
        }
        l << Separador << linhasTotais(os.servicoSubtotal, os.servicoDesconto, os.servicoTotal) << Separador;
    }

    if (!produtos.isEmpty()) {
        l << QStringLiteral("  M E R C A D O R I A S    U T I L I Z A D A S  ") << Separador
          << QStringLiteral("Item Codigo        Descricao") << QStringLiteral("                    Qtde Un.  Vl.Unit    Vl.Item")
          << Separador;
        int n = 0;
        for (const ItemDocumento &p : produtos) {
            l << core::StrZero(++n, 3) + QLatin1Char(' ') + core::StrZero(p.codproduto, 13) + QLatin1Char(' ')
                     + esquerda(p.produto, 30);
            l << QString(14, QLatin1Char(' ')) + direita(valor3(p.qtde), 10) + esquerda(p.unidade, 2) + QLatin1Char(' ')
                     + direita(valor3(p.unitario), 10) + direita(valor2(p.total), 11);
            // A discount line follows only items with a positive discount.
            if (p.desconto > 0)
                l << QStringLiteral("              Desconto:  -") + direita(valor2(p.desconto), 8);
        }
        // No closing separator here, since the grand-total section below opens with one.
        l << linhasTotais(os.produtoSubtotal, os.produtoDesconto, os.produtoTotal);
    }

    // The grand totals come from the order's stored fields, not from a sum of the lines above.
    l << Separador << QStringLiteral("    T O T A L I Z A Ç Ã O    D A    O . S .     ") << Separador
      << linhasTotais(os.subtotal, os.desconto, os.total) << Separador;
    return l;
}

} // namespace corvane::backoffice::documents
