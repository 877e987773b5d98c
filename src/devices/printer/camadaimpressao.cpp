/*
 * Prints the till's documents on the receipt printer through one shared TImpressao, and sends the
 * drawer pulse. Each step reads its data from two installable sources, one for the terminal and
 * one for the sale; each is held in a function-local static that is empty until set, and while it
 * is empty the step gets default values. Every printing step hands a line builder to imprime.
 * imprime creates the printer, answers "OK" without building lines unless the terminal prints
 * non-fiscally, points the printer at the port with UsaPorta and writes the lines as one job, with
 * or without a cut. The text helpers at the end pad, repeat and parse values for these lines and
 * for callers.
 */
#include "devices/printer/camadaimpressao.h"
#include "core/relogio.h"

#include "core/money.h"

#include "core/texto.h"
#include "devices/printer/textoimpressora.h"
#include "platform/ports/portwriter.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <memory>

namespace corvane::devices {

namespace {

// Created on the first call; an empty function means no source was installed, and the public
// reader then answers a default TerminalImpressao.
std::function<TerminalImpressao()> &fonteTerminal()
{
    static std::function<TerminalImpressao()> fonte;
    return fonte;
}

std::function<DadosVendaImpressao()> &fonteDadosVenda()
{
    static std::function<DadosVendaImpressao()> fonte;
    return fonte;
}

// Owner of the shared printer: empty before the first CriaImpressora and after LiberaImpressora.
std::unique_ptr<TImpressao> &impressora()
{
    static std::unique_ptr<TImpressao> objeto;
    return objeto;
}

DadosVendaImpressao dadosVenda()
{
    // With no sale source every amount is 0, so ImprimeTotais prints no delivery line and
    // ImprimeFechamento no signature lines.
    return fonteDadosVenda() ? fonteDadosVenda()() : DadosVendaImpressao{};
}

QDate dataMovimento()
{
    const QDate d = terminalImpressao().DataMovimento;
    return d.isValid() ? d : core::hoje();
}

const QString separador = QString(49, QLatin1Char('-'));

QString rotulo(const QString &nome, double valor)
{
    // The name is padded with dots (or cut) to 35 columns, then ": " and the value with two
    // decimals. "TOTAL" gets 30 dots, so every value starts at column 38.
    return CompletaTexto(nome, QStringLiteral("."), 35) + QStringLiteral(": ") + core::formataValor(valor, 2);
}

// How a step's job ends: the paper stays for the lines that follow, or the document ends with
// the paper cut, so that nothing printed after it lands on the same paper.
enum class Fim { Continua, Corta };

// The common frame of the printing steps: lines are built only for the receipt printer, then
// written as one job.
QString imprime(const QString &porta, const std::function<QList<LinhaImpressao>()> &monta, Fim fim = Fim::Continua)
{
    // The printer is created even when nothing will print. That is why ImpressoraRecibo is never
    // null inside a builder, where AvancaPapel and ImprimeFechamento read LinhasFinal.
    TImpressao *impressora = CriaImpressora();
    // Any other printer kind answers "OK" before the builder runs, so the builder reads no data
    // and the port is not touched.
    if (!ImpressoraNaoFiscal())
        return QString::fromLatin1(RespostaOK);
    const QList<LinhaImpressao> linhas = monta();
    // Runs on every job, so a port name changed between steps takes effect on the next one.
    UsaPorta(*impressora, porta);
    QString erro;
    const bool impresso = fim == Fim::Corta ? impressora->ImprimeDocumento(linhas, &erro)
                                            : impressora->ImprimeLinhas(linhas, &erro);
    // The error text TImpressao filled in becomes the step's answer in place of "OK".
    if (!impresso)
        return erro;
    return QString::fromLatin1(RespostaOK);
}

QList<LinhaImpressao> vazias(int n)
{
    QList<LinhaImpressao> linhas;
    // Each line has an empty text and no font flags.
    for (int i = 0; i < n; ++i)
        linhas << LinhaImpressao{QString(), {}};
    return linhas;
}

} // namespace

void setFonteTerminalImpressao(std::function<TerminalImpressao()> fonte)
{
    fonteTerminal() = std::move(fonte);
}

TerminalImpressao terminalImpressao()
{
    return fonteTerminal() ? fonteTerminal()() : TerminalImpressao{};
}

void setFonteDadosVenda(std::function<DadosVendaImpressao()> fonte)
{
    fonteDadosVenda() = std::move(fonte);
}

bool ImpressoraNaoFiscal()
{
    return terminalImpressao().TipoImpressora == core::NaoFiscal;
}

TImpressao *CriaImpressora()
{
    // Built lazily and reused by every later step until LiberaImpressora resets it; the next call
    // then builds a fresh one.
    if (!impressora())
        impressora() = std::make_unique<TImpressao>();
    return impressora().get();
}

TImpressao *ImpressoraRecibo()
{
    return impressora().get();
}

void LiberaImpressora()
{
    impressora().reset();
}

void UsaPorta(TImpressao &impressora, const QString &porta)
{
    const ports::PortTarget alvo = ports::resolvePort(porta);
    // Only a file target is kept open. An open job is closed when the new target is not a file, or
    // when the printer is open on another file (AbertaEm false), so the next job reopens it.
    // Concomitante follows the same split.
    const bool manter = alvo.kind == ports::PortTarget::Kind::File;
    if (impressora.ImpressaoAberta() && !(manter && impressora.AbertaEm(alvo)))
        impressora.FechaImpressao();
    impressora.setPorta(porta);
    impressora.setConcomitante(!manter);
}

QString ImprimeCabecalho(const QString &porta, const EmitenteImpressao &emitente, const QString &numero,
                         const QString &cpf, const QString &nome, bool identificado, const QString &endereco)
{
    Q_UNUSED(cpf)
    Q_UNUSED(nome)
    Q_UNUSED(identificado)
    Q_UNUSED(endereco)
    return imprime(porta, [&emitente, &numero] {
        // The builder captures by reference, which holds because imprime calls it before
        // returning. Example: numero "42" gives "No. 000042  Emis: ", the business date, the
        // current HH:mm, then the till field padded from "01".
        const QString linhaNumero = QStringLiteral("No. ") + core::StrZero(numero, 6)
                               + QStringLiteral("  Emis: ")
                               + dataMovimento().toString(QStringLiteral("dd/MM/yyyy"))
                               + QLatin1Char(' ') + core::agora().toString(QStringLiteral("HH:mm"))
                               + QStringLiteral(" Caixa: ") + core::StrZero(QStringLiteral("01"), 6);
        return QList<LinhaImpressao>{
            {emitente.fantasia, fNegrito | Centraliza},
            {emitente.endereco, Centraliza},
            {emitente.cidade + QStringLiteral(" - CEP ") + emitente.cep, Centraliza},
            {QStringLiteral("Telefone: ") + emitente.telefone, Centraliza},
            {separador, Centraliza},
            {linhaNumero, Centraliza},
            {separador, Centraliza},
            {QStringLiteral("P R O D U T O  QTDE   X   UNITARIO  =  VLR.TOTAL"), Centraliza},
            {separador, Centraliza},
        };
    });
}

QString ImprimeItem(const QString &porta, const QString &item, const QString &descricao,
                    const QString &unidade, const QString &tributacao, double quantidade, double unitario,
                    double desconto, double acrescimo, const QString &tipoDesconto, double total, int casas)
{
    Q_UNUSED(tributacao)
    Q_UNUSED(desconto)
    Q_UNUSED(acrescimo)
    Q_UNUSED(tipoDesconto)
    return imprime(porta, [&] {
        // The quantity, unit and "  X " are padded with blanks (or cut) to 16 columns, so the unit
        // price always starts at column 17. The price's decimals come from core::casasDoValor and
        // the total's from casas.
        const QString valores = CompletaTexto(core::formataValor(quantidade, core::CasasQuantidade)
                                                  + QLatin1Char(' ') + unidade + QStringLiteral("  X "),
                                              QStringLiteral(" "), 16)
                                + core::formataValor(unitario, core::casasDoValor(unitario, casas))
                                + QStringLiteral("    =    ")
                                + core::formataValor(total, casas);
        return QList<LinhaImpressao>{
            {core::StrZero(item, 6) + QLatin1Char(' ') + descricao, Esquerda},
            {valores, Direita},
        };
    });
}

QString ImprimeItemCancelado(const QString &porta, const QString &item)
{
    return imprime(porta, [&] {
        // The item number goes in as given, without the six-digit padding ImprimeItem uses.
        const QString linha = QStringLiteral("Item ") + item + QStringLiteral(" cancelado.");
        return QList<LinhaImpressao>{{linha, Esquerda}};
    });
}

QString ImprimeVendaCancelada(const QString &porta)
{
    return imprime(porta, [] {
        // A blank line, the banner and six empty lines all go in the same job, ahead of the cut.
        return QList<LinhaImpressao>{{QString(), Centraliza},
                                     {QStringLiteral("***** VENDA CANCELADA *****"), Centraliza}}
               + vazias(6);
    }, Fim::Corta);
}

QString ImprimeTotais(const QString &porta, const QString &tipo, const QString &unidade, double valor)
{
    return imprime(porta, [&] {
        const DadosVendaImpressao d = dadosVenda();
        // Example: tipo "D" with unidade "%" labels the line "DESCONTO(%)"; "A" or any other tipo
        // gives "ACRESCIMO(%)".
        const QString nome = (tipo == QLatin1String("D") ? QStringLiteral("DESCONTO")
                                                         : QStringLiteral("ACRESCIMO"))
                             + QLatin1Char('(') + unidade + QLatin1Char(')');
        QList<LinhaImpressao> linhas{
            {separador, Centraliza},
            {QStringLiteral("** Meios de  Pagamento **"), Centraliza},
            {rotulo(QStringLiteral("SUBTOTAL"), d.SubtotalVenda), Esquerda},
            {rotulo(nome, valor), Esquerda},
        };
        // The delivery's fee is in the total: its line makes the lines add up.
        if (d.TaxaEntrega > 0)
            linhas << LinhaImpressao{rotulo(QStringLiteral("TAXA DE ENTREGA"), d.TaxaEntrega), Esquerda};
        // TOTAL is TotalPagar as the sale holds it, not a sum of the lines above.
        linhas << LinhaImpressao{rotulo(QStringLiteral("TOTAL"), d.TotalPagar), Esquerda};
        return linhas;
    });
}

QString ImprimeFormaPagamento(const QString &porta, const QString &forma, double valor)
{
    return imprime(porta, [&] { return QList<LinhaImpressao>{{rotulo(forma, valor), Esquerda}}; });
}

QString ImprimeFechamento(const QString &porta, const QString &mensagem, double pago, double troco)
{
    // Read outside the builder, so the sale source is asked even when the printer kind prints
    // nothing.
    const DadosVendaImpressao d = dadosVenda();
    // Set before the job, so this closing's trailing lines and any later AvancaPapel both use the
    // terminal's value.
    CriaImpressora()->setLinhasFinal(terminalImpressao().LinhasFinaisCupom);
    return imprime(porta, [&] {
        QList<LinhaImpressao> linhas{
            {QStringLiteral("                     VL. PAGO:    ") + core::formataValor(pago, 2), Esquerda},
            {QStringLiteral("                        TROCO:    ") + core::formataValor(troco, 2), Esquerda},
        };
        // The message's own line breaks start new lines (as text they would be printer commands).
        static const QRegularExpression quebra(QStringLiteral("\r\n|\r|\n"));
        // An empty message still adds one empty line, since splitting an empty text gives one
        // empty part; "A\r\nB" gives two lines.
        for (const QString &l : mensagem.split(quebra))
            linhas << LinhaImpressao{l, {}};
        if (d.ValorCrediario > 0) {
            linhas << LinhaImpressao{QString(), Centraliza} << LinhaImpressao{QString(), Centraliza}
                   << LinhaImpressao{QStringLiteral("-----------------------"), Centraliza}
                   << LinhaImpressao{QStringLiteral("assinatura"), Centraliza};
        }
        const QString marca = devices::AlinhaTexto(QStringLiteral("Corvane"), 48, QStringLiteral(" "), 1);
        linhas << LinhaImpressao{marca, t17cpi};
        // Example: LinhasFinaisCupom 3 gives four empty lines before the cut.
        linhas += vazias(ImpressoraRecibo()->LinhasFinal() + 1);
        return linhas;
    }, Fim::Corta);
}

QString FechaCupomNaoFiscal(const QString &porta, const QString &forma, const QString &mensagem,
                            qint64 valorDecimilesimos)
{
    Q_UNUSED(porta)
    Q_UNUSED(forma)
    Q_UNUSED(mensagem)
    Q_UNUSED(valorDecimilesimos)
    return QString::fromLatin1(RespostaOK);
}

QString ImprimeCentralizado(const QString &porta, const QString &texto)
{
    return imprime(porta, [&] { return QList<LinhaImpressao>{{texto, Centraliza}}; });
}

QString ImprimeLinha(const QString &porta, const QString &texto)
{
    return imprime(porta, [&] { return QList<LinhaImpressao>{{texto, {}}}; });
}

QString ImprimeDocumento(const QString &porta, const QStringList &linhas, bool alinhadas)
{
    return imprime(porta, [&] {
        QList<LinhaImpressao> l;
        for (const QString &t : linhas)
            l << LinhaImpressao{t, alinhadas ? TFonte(Esquerda) : TFonte(Marcas)};
        return l;
    }, Fim::Corta);
}

QString ImprimeTexto(const QString &porta, const QStringList &linhas)
{
    return imprime(porta, [&] {
        QList<LinhaImpressao> l;
        for (const QString &t : linhas)
            l << LinhaImpressao{t, {}};
        return l;
    });
}

QString ImprimeSuprimento(const QString &porta, const QString &forma, double valor)
{
    return imprime(porta, [&] {
        // Title, two empty lines, the form and value, three empty lines, then the signature rule
        // and its caption, all before the cut.
        return QList<LinhaImpressao>{{QStringLiteral("**** SUPRIMENTO ****"), Centraliza}} + vazias(2)
               + QList<LinhaImpressao>{{QStringLiteral("Forma: ") + forma, Esquerda},
                                       {QStringLiteral("Valor: ") + core::formataValor(valor, 2), Esquerda}}
               + vazias(3)
               + QList<LinhaImpressao>{{QStringLiteral("---------------------"), Centraliza},
                                       {QStringLiteral("Responsavel"), Centraliza}};
    }, Fim::Corta);
}

QString ImprimeSangria(const QString &porta, double valor)
{
    return imprime(porta, [&] {
        // Same layout as the supply slip, with a fixed withdrawal caption in place of the form.
        return QList<LinhaImpressao>{{QStringLiteral("**** SANGRIA ****"), Centraliza}} + vazias(2)
               + QList<LinhaImpressao>{{QStringLiteral("Retirada do caixa: "), Esquerda},
                                       {QStringLiteral("Valor: ") + core::formataValor(valor, 2), Esquerda}}
               + vazias(3)
               + QList<LinhaImpressao>{{QStringLiteral("---------------------"), Centraliza},
                                       {QStringLiteral("Responsavel"), Centraliza}};
    }, Fim::Corta);
}

QString AvancaPapel(const QString &porta)
{
    return imprime(porta, [] {
        QList<LinhaImpressao> linhas;
        // i runs from 0 to LinhasFinal inclusive: 0 gives one line and 3 gives four. Each line
        // holds one blank rather than nothing.
        for (int i = 0; i <= ImpressoraRecibo()->LinhasFinal(); ++i)
            linhas << LinhaImpressao{QStringLiteral(" "), {}};
        return linhas;
    }, Fim::Corta);
}

QByteArray PulsoGaveta(const QString &modelo)
{
    // Trimmed and upper-cased first, so " epson " and "Epson" pick the same pulse.
    const QString m = modelo.trimmed().toUpper();
    if (m == QLatin1String("BEMATECH"))
        return QByteArray("\x1B\x76", 2);
    if (m == QLatin1String("DARUMA"))
        return QByteArray("\x1B\x70", 2);
    if (m == QLatin1String("EPSON"))
        return QByteArray("\x1B\x70\x00\x0A\x64", 5);
    // An unknown model gets no bytes, but AbrirGaveta still runs the port job with them.
    return {};
}

QString AbrirGaveta(const QString &portaGaveta, const QString &modelo)
{
    QString erro;
    // The pulse goes straight to the drawer's port through writePortJob, not through the shared
    // printer, and does not depend on the printer kind.
    if (!ports::writePortJob(portaGaveta, PulsoGaveta(modelo), &erro))
        return erro;
    return QString::fromLatin1(RespostaOK);
}

QString UnidadeSistema()
{
    return QStringLiteral("C:\\");
}

int ConverteInteiro(const QString &texto)
{
    bool ok = false;
    // Surrounding blanks are dropped first: " 7 " is 7, while "7a" or an empty text fails and
    // gives 0.
    const int valor = texto.trimmed().toInt(&ok);
    return ok ? valor : 0;
}

double ConverteReal(const QString &texto)
{
    QLocale local(QLocale::Portuguese, QLocale::Brazil);
    // With the group separator refused, "1,5" is 1.5, but "1.234,5" and "1.5" fail (the dot is
    // that locale's group separator) and give 0.
    local.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double valor = local.toDouble(texto.trimmed(), &ok);
    return ok ? valor : 0;
}

QString ReplicaTexto(const QString &texto, int vezes)
{
    return vezes > 0 ? texto.repeated(vezes) : QString();
}

QString CompletaTexto(const QString &texto, const QString &preenchimento, int largura)
{
    // Example: ("SUBTOTAL", ".", 35) keeps the 8 characters and adds 27 dots. A longer text is cut
    // to the width and the negative count adds nothing, and a negative width gives an empty text.
    const QString inicio = texto.left(qMax(largura, 0));
    return inicio + ReplicaTexto(preenchimento, largura - int(texto.size()));
}

} // namespace corvane::devices
