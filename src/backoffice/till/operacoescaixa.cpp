/*
 * Builds the till's cash operations outside a sale: the next document number from SEQUENCIA, the
 * NAO_FISCAL record of a supply or withdrawal filled from the terminal, till state and session,
 * and the line lists of the designed receipts. Receipts are plain 40-column lines built from a
 * shared header block and signature blocks. ImprimeReciboCaixa sends them to a replacement
 * function when one is set, else to the terminal's non-fiscal printer, else to the system default
 * printer, and logs any reason it could not print. The replacement lives in a function-local
 * static that the setter and the printing path share.
 */
#include "backoffice/till/operacoescaixa.h"
#include "core/relogio.h"

#include "core/money.h"

#include "platform/ui/erros.h"
#include "core/texto.h"
#include "sale/core/chavecupom.h"
#include "platform/core/log.h"
#include "devices/printer/camadaimpressao.h"
#include "sale/store/sequenciastore.h"
#include "platform/database/firebird.h"
#include "platform/ui/dialogservice.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSqlError>

namespace corvane::backoffice {

namespace {

// The single slot of the replacement receipt printer, built on first use. setImpressoraReciboCaixa
// writes it and ImprimeReciboCaixa reads it; an empty function means no replacement is set.
std::function<QString(const QStringList &)> &impressoraRecibo()
{
    static std::function<QString(const QStringList &)> impressora;
    return impressora;
}

// Draws each line in a 9-point monospaced font, one line spacing apart from the page's top-left
// corner. Answers an empty string when the page printed, otherwise the reason it did not.
QString imprimeNaImpressoraPadrao(const QStringList &linhas)
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        return QStringLiteral("nenhuma impressora padrão instalada.");
    QPrinter impressora(info);
    // The job's name is the second line, which is the centred title from cabecalhoRecibo, trimmed:
    // "SANGRIA" or "SUPRIMENTO".
    impressora.setDocName(linhas.value(1).trimmed());
    QPainter pintor;
    if (!pintor.begin(&impressora))
        return QStringLiteral("a impressora ") + info.printerName() + QStringLiteral(" recusou o trabalho.");
    QFont fonte(QStringLiteral("Courier New"));
    fonte.setStyleHint(QFont::Monospace);
    fonte.setPointSize(9);
    pintor.setFont(fonte);
    const QFontMetrics metricas(fonte, &impressora);
    // The first baseline sits one ascent down, so the first line is drawn whole inside the page.
    int y = metricas.ascent();
    for (const QString &linha : linhas) {
        pintor.drawText(0, y, linha);
        y += metricas.lineSpacing();
    }
    // end() can still fail after a successful begin(); that failure gets the same refusal text.
    if (!pintor.end())
        return QStringLiteral("a impressora ") + info.printerName() + QStringLiteral(" recusou o trabalho.");
    return QString();
}

// Characters per receipt line: the length of the dashed rules and the width that titles are
// centred in.
constexpr int LarguraRecibo = 40;

QString tracejado()
{
    return QString(LarguraRecibo, QLatin1Char('-'));
}

QString centralizado(const QString &texto)
{
    // Example: "SANGRIA" has 7 characters, so sobra is 33 and 16 spaces go before it. A text of 40
    // or more characters gets no spaces and is not cut.
    const int sobra = qMax(0, LarguraRecibo - int(texto.size()));
    return QString(sobra / 2, QLatin1Char(' ')) + texto;
}

QStringList cabecalhoRecibo(const QString &titulo, const DadosRecibo &d)
{
    // The seven lines every designed receipt starts with; the amount is written through
    // valorRecibo.
    return {tracejado(),
            centralizado(titulo),
            tracejado(),
            QStringLiteral("DATA: ") + d.momento.toString(QStringLiteral("dd/MM/yyyy")),
            QStringLiteral("HORA: ") + d.momento.toString(QStringLiteral("HH:mm:ss")),
            QStringLiteral("Caixa: ") + QString::number(d.caixa),
            QStringLiteral("Valor: ") + valorRecibo(d.valor)};
}

QStringList assinatura(const QString &quem)
{
    // Two empty lines leave room to sign above the rule, followed by the signer's label.
    return {QString(), QString(), QStringLiteral("________________________________"), quem};
}

} // namespace

// An invalid handle stands for "none given". A valid handle is passed back as it is, whether or
// not it is open.
QSqlDatabase bancoCaixa(ServicosVenda &servicos, QSqlDatabase db)
{
    if (db.isValid())
        return db;
    return servicos.bancoLocal();
}

QString proximoNumero(QSqlDatabase db)
{
    QString erro;
    // SequenciaStore fills erro when it answers no number, and that text becomes the
    // DatabaseError.
    const std::optional<qint64> numero = sale::SequenciaStore(db).ProximaSequencia(&erro);
    if (!numero)
        throw db::DatabaseError(erro);
    // Example: 42 becomes "00042".
    return core::StrZero(*numero, 5);
}

RegistroNaoFiscal registroCaixa(PostoCaixa &posto, const QString &descricao, const QString &indice, double valor,
                                const QString &gnf)
{
    const core::ConfiguracaoTerminal &t = posto.terminal();
    const core::EstadoCaixa &c = posto.caixa();
    RegistroNaoFiscal r;
    // Both the record's code and its COO come from the till's current NumeroCupom.
    r.codigo = sale::ChaveCupom(t.SerieCaixa, c.NumeroCupom);
    r.ecf = t.SerieCaixa;
    r.data = c.DataMovimento;
    r.indice = indice;
    r.descricao = descricao;
    r.valor = valor;
    r.coo = c.NumeroCupom;
    r.gnf = gnf;
    // Typed null QVariants, so the store writes NULL for GRG, CDC and COD_CAIXA.
    r.grg = QVariant(QMetaType::fromType<QString>());
    r.cdc = QVariant(QMetaType::fromType<QString>());
    r.denominacao = QStringLiteral("CN");
    const QTime agora = core::agora().time();
    // Rebuilt from hour, minute and second, so the stored time carries no milliseconds.
    r.hora = QTime(agora.hour(), agora.minute(), agora.second());
    // The same session user is written as both salesperson and operator.
    r.codVendedor = posto.sessao().CodUsuario;
    r.codCaixa = QVariant(QMetaType::fromType<int>());
    r.codOperador = posto.sessao().CodUsuario;
    return r;
}

QString valorRecibo(double valor)
{
    return QStringLiteral("R$ ") + core::formataValor(valor, 2);
}

QStringList ReciboSangria(const DadosRecibo &dados)
{
    // A withdrawal adds "Retirada " plus the description, the operator line, and signature blocks
    // for both supervisor and operator. The supply below signs for the supervisor only.
    return cabecalhoRecibo(QStringLiteral("SANGRIA"), dados)
           + QStringList{QStringLiteral("Retirada ") + dados.texto, QStringLiteral("Operador : ") + dados.operador}
           + assinatura(QStringLiteral("Ass: Supervisor(a)")) + assinatura(QStringLiteral("Ass: Operador(a)"));
}

QStringList ReciboSuprimento(const DadosRecibo &dados)
{
    return cabecalhoRecibo(QStringLiteral("SUPRIMENTO"), dados)
           + QStringList{QStringLiteral("Entrada ") + dados.texto, QStringLiteral("Operador : ") + dados.operador}
           + assinatura(QStringLiteral("Ass: Supervisor(a)"));
}

QString ImprimeReciboCaixa(const QString &porta, const QStringList &linhas)
{
    QString motivo;
    // A replacement set through setImpressoraReciboCaixa takes priority over every real printer.
    if (impressoraRecibo()) {
        motivo = impressoraRecibo()(linhas);
    } else if (devices::ImpressoraNaoFiscal()) {
        // The terminal's own printer: its slip of the operation came out there a moment ago.
        const QString resposta = devices::ImprimeDocumento(porta, linhas);
        // Any answer other than RespostaOK is itself the reason.
        if (resposta != QLatin1String(devices::RespostaOK))
            motivo = resposta;
    } else {
        motivo = imprimeNaImpressoraPadrao(linhas);
    }
    // Only a failure is logged; the reason is still returned so the window can show it.
    if (!motivo.isEmpty())
        registraLog(QStringLiteral("Recibo do caixa não impresso: ") + motivo);
    return motivo;
}

void setImpressoraReciboCaixa(std::function<QString(const QStringList &)> impressora)
{
    impressoraRecibo() = std::move(impressora);
}

void avisaReciboNaoImpresso(const QString &registrada, const QString &motivo)
{
    // registrada is the start of the sentence and the reason ends it, so registrada should carry
    // no closing period.
    ui::dialogs().message({QStringLiteral("Atenção"),
                           registrada + QStringLiteral(", mas o recibo não foi impresso: ") + motivo,
                           ui::MessageIcon::Warning, ui::MessageButtons::Ok});
}

void registraLog(const QString &texto)
{
    corvane::LogSemFalha(texto);
}

} // namespace corvane::backoffice
