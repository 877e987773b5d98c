/*
 * Runs card and cheque transactions through a payment manager that trades files in an exchange
 * folder. GravaRequisicaoTEF writes a request into REQ, AguardaStatusTEF waits for IntPos.Sts to
 * echo its operation and number, and LeRespostaTEF waits for the matching RESP/IntPos.001 and
 * keeps its fields in CamposTEF. A payment first checks the manager with ATV, then
 * CopiaComprovanteTEF turns the receipt lines into TEF.Imp, ImprimeComprovanteTEF prints it, and
 * ConfirmaTransacaoTEF sends CNF. A local copy of the response lets LimpaArquivosTEF and
 * TrataPendenciaTEF bring back and undo (NCN) an unconfirmed transaction after a restart. Any
 * failure leaves StatusTEF at "1".
 */
#include "devices/tef/untef.h"

#include "core/money.h"
#include "devices/fiscal/unecf.h"
#include "devices/tef/janelasdiscado.h"
#include "devices/tef/naofiscaltef.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/ui/dialogservice.h"
#include "platform/ui/inputlock.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSaveFile>
#include <QTextStream>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <limits>

namespace corvane::tef {

namespace {

const QString Atencao = QStringLiteral("Atenção");
// A manager that keeps not answering ATV is asked for at most this many times.
constexpr int LimiteVerificacoesGerenciador = 10;
// Printing retries the operator can ask for in one receipt.
constexpr int LimiteTentativasImpressao = 10;
// Instalments of one card payment: TEFParc.txt numbers them with two digits.
constexpr int MaximoParcelasTEF = 99;

// The fields a request carries, by operation.
QList<int> camposDaRequisicao(const QString &op)
{
    // Each block appends the fields one or more operations carry, and the sort keeps the request
    // lines in ascending field order. For example "CRT" gives 2, 3, 4 and "CNF" gives 2, 10, 12,
    // 27, while "ATV" and "ADM" match no block, so their requests carry only the 000, 001 and 999
    // lines.
    QList<int> c;
    // True when `op` equals one of the listed names exactly, with case taken into account.
    auto em = [&](std::initializer_list<const char *> ops) {
        for (const char *o : ops) {
            if (op == QLatin1String(o))
                return true;
        }
        return false;
    };
    if (em({"CHQ", "CRT", "CNC", "CNF", "NCN"}))
        c << 2;
    if (em({"CHQ", "CRT", "CNC"}))
        c << 3;
    if (em({"CRT"}))
        c << 4;
    if (em({"CHQ", "CNC"}))
        c << 5 << 6 << 7 << 8;
    if (em({"CNC", "CNF", "NCN"}))
        c << 10 << 12;
    if (em({"CNC"}))
        c << 22 << 23;
    if (em({"CNF", "NCN"}))
        c << 27;
    if (em({"CHQ", "CNC"}))
        c << 33 << 34 << 35 << 36 << 37 << 38 << 39;
    std::sort(c.begin(), c.end());
    return c;
}

// Response fields kept in CamposTEF, occurrence 000 only. Fields 18 to 21 (instalments) are
// handled apart in LeRespostaTEF, and 28 and 29 (receipt lines) are read straight from the file.
bool campoGuardado(int campo)
{
    return (campo >= 2 && campo <= 17) || (campo >= 22 && campo <= 27) || (campo >= 30 && campo <= 40);
}

// Builds a line key with three-digit parts, so codigo(12) is "012-000" and codigo(29, 3) is
// "029-003".
QString codigo(int campo, int ocorrencia = 0)
{
    return QStringLiteral("%1-%2").arg(campo, 3, 10, QLatin1Char('0')).arg(ocorrencia, 3, 10, QLatin1Char('0'));
}

// Reads the file as Latin-1, turns CRLF into LF and drops the empty piece after a final newline. A
// missing file and an empty file both give an empty list; only `ok` tells them apart.
QStringList lerLinhas(const QString &arquivo, bool *ok = nullptr)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly)) {
        if (ok)
            *ok = false;
        return {};
    }
    if (ok)
        *ok = true;
    QString texto = QString::fromLatin1(f.readAll());
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList linhas = texto.split(QLatin1Char('\n'));
    if (!linhas.isEmpty() && linhas.last().isEmpty())
        linhas.removeLast();
    return linhas;
}

// Writes each line in Latin-1 followed by CRLF, and reports false only when the file cannot be
// opened. Called with an empty list and no append, it creates or empties the file.
bool escreverLinhas(const QString &arquivo, const QStringList &linhas, bool acrescentar = false)
{
    QFile f(arquivo);
    if (!f.open(acrescentar ? (QIODevice::WriteOnly | QIODevice::Append) : (QIODevice::WriteOnly | QIODevice::Truncate)))
        return false;
    for (const QString &l : linhas)
        f.write(l.toLatin1() + "\r\n");
    return true;
}

// The value of the first line with `cod` ("012-000"), or an empty text.
QString valorDe(const QStringList &linhas, const QString &cod)
{
    // A prefix match, so "012-000" finds only occurrence 000 of field 12, and the first such line
    // wins.
    for (const QString &l : linhas) {
        if (l.startsWith(cod))
            return TEFDiscado::ValorLinhaTEF(l);
    }
    return QString();
}

QString reais(const QString &centavos)
{
    // Turns a value in cents into reais with two decimals, so "1050" becomes 10.50 as formatted by
    // formataValor.
    return core::formataValor(centavos.trimmed().toDouble() / 100.0, 2);
}

} // namespace

TEFDiscado::TEFDiscado() : gravarNaoFiscal(gravaNaoFiscalTEFNoPrograma) {}

QString TEFDiscado::ValorLinhaTEF(const QString &linha)
{
    // Lines read "NNN-NNN = value", and the value starts at index 10, so "003-000 = 1050" gives
    // "1050".
    return linha.mid(10).trimmed();
}

QString TEFDiscado::TiraAspas(const QString &texto)
{
    QString t = texto;
    // Removes every double quote, wherever it stands, not only the surrounding ones.
    return t.remove(QLatin1Char('"'));
}

QString TEFDiscado::pastaTroca() const
{
    // The folder is kept with backslashes. They become slashes and cleanPath merges the doubled
    // ones, so "\\TEF_DIAL\\" ends up as the system root plus "/TEF_DIAL".
    QString p = DiretorioTrocaTEF;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir::cleanPath(fiscal::RaizUnidadeSistema() + QLatin1Char('/') + p);
}

QString TEFDiscado::pastaLocal() const
{
    return programPath(QStringLiteral("TEF_DIAL"));
}

QString TEFDiscado::arquivoTroca(const QString &relativo) const
{
    return pastaTroca() + QLatin1Char('/') + relativo;
}

QString TEFDiscado::arquivoLocal(const QString &nome) const
{
    return pastaLocal() + QLatin1Char('/') + nome;
}

bool TEFDiscado::falha()
{
    // Returns false so callers can write `return falha();` or `ok || falha()` and still leave the
    // status marked.
    StatusTEF = QStringLiteral("1");
    return false;
}

void TEFDiscado::pausa(int ms)
{
    if (ms <= 0)
        return;
    // A local event loop keeps the interface painting and handling events during the wait instead
    // of blocking the thread.
    QEventLoop laco;
    QTimer::singleShot(ms, &laco, &QEventLoop::quit);
    laco.exec();
}

void TEFDiscado::DiretorioTEF()
{
    // The stored fields are cleared on each call. A RedeTEF outside 0 to 2 keeps whatever folder
    // was set before.
    CamposTEF.clear();
    switch (RedeTEF) {
    case 0: DiretorioTrocaTEF = QStringLiteral("\\TEF_DIAL\\"); break;
    case 1: DiretorioTrocaTEF = QStringLiteral("\\TEF_DISC\\"); break;
    case 2: DiretorioTrocaTEF = QStringLiteral("\\HiperTEF\\HiperLINK\\"); break;
    default: break;
    }
}

int TEFDiscado::ProximoSequencialTEF()
{
    // One 32-bit signed integer in machine byte order. A file that cannot be read is a failure,
    // never a counter starting again (the manager would take an old answer for a new request).
    QDir().mkpath(pastaLocal());
    const QString arquivo = arquivoLocal(QStringLiteral("TEFLocal.dat"));
    qint32 numero = 0;
    if (QFile::exists(arquivo)) {
        QFile f(arquivo);
        if (!f.open(QIODevice::ReadOnly) || f.size() < qint64(sizeof numero)
            || f.read(reinterpret_cast<char *>(&numero), sizeof numero) != qint64(sizeof numero))
            return -1;
    }
    // A missing file counts as 0, so the first request is numbered 1. After the largest qint32 the
    // count wraps back to 1, never to 0 or a negative number.
    numero = numero == std::numeric_limits<qint32>::max() ? 1 : numero + 1;
    // QSaveFile writes to a temporary file and replaces the counter only on commit, so an
    // interrupted write leaves the previous number in place.
    QSaveFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly))
        return -1;
    f.write(reinterpret_cast<const char *>(&numero), sizeof numero);
    if (!f.commit())
        return -1;
    SequencialTEF = numero;
    return numero;
}

bool TEFDiscado::VerificaRespostaTEF(bool avisar)
{
    // An empty response file counts as no response.
    const QFileInfo info(arquivoTroca(QStringLiteral("RESP/IntPos.001")));
    if (info.exists() && info.size() > 0)
        return true;
    if (avisar)
        ui::dialogs().message({QStringLiteral("Atenção!"), QStringLiteral("Não existe nenhuma operação pendente!"),
                               ui::MessageIcon::Warning, ui::MessageButtons::Ok});
    return false;
}

bool TEFDiscado::GravaRequisicaoTEF(const QString &operacao)
{
    // The status is reset for each request, so StatusTEF reflects only this one.
    StatusTEF = QStringLiteral("0");
    QDir().mkpath(arquivoTroca(QStringLiteral("REQ")));
    QDir().mkpath(arquivoTroca(QStringLiteral("RESP")));
    const QString tmp = arquivoTroca(QStringLiteral("REQ/IntPos.tmp"));
    // Creates or empties the temporary file first. If even that fails, the exchange folder cannot
    // be written and the request is abandoned.
    if (!escreverLinhas(tmp, {}))
        return falha();
    // A confirmation or an undo names its transaction by fields 2, 10, 12 and 27 of the pending
    // response, which is then removed. With no response, these fields keep whatever CamposTEF
    // already held.
    if (operacao == QLatin1String("CNF") || operacao == QLatin1String("NCN")) {
        if (VerificaRespostaTEF(true)) {
            const QString resposta = arquivoTroca(QStringLiteral("RESP/IntPos.001"));
            const QStringList linhas = lerLinhas(resposta);
            for (int campo : {2, 10, 12, 27})
                CamposTEF[campo] = valorDe(linhas, codigo(campo));
            QFile::remove(resposta);
        }
    }
    const int numero = ProximoSequencialTEF();
    if (numero < 0) {
        QFile::remove(tmp);
        return falha();
    }
    // A card request numbered 42 looks like "000-000 = CRT", "001-000 = 42", then fields 2 to 4
    // that hold a value, then "999-999 = 0".
    QStringList linhas{QStringLiteral("000-000 = ") + operacao, QStringLiteral("001-000 = ") + QString::number(numero)};
    for (int campo : camposDaRequisicao(operacao)) {
        const QString valor = CamposTEF.value(campo).trimmed();
        // Empty fields are left out of the request rather than sent as "NNN-000 = ".
        if (!valor.isEmpty())
            linhas << codigo(campo) + QStringLiteral(" = ") + valor;
    }
    linhas << QStringLiteral("999-999 = 0");
    if (!escreverLinhas(tmp, linhas, true)) {
        QFile::remove(tmp);
        return falha();
    }
    // The manager takes IntPos.001 as soon as it appears, so it is written whole before and
    // appears at once, by a rename (a copy could be read half-written by a busy manager).
    const QString requisicao = arquivoTroca(QStringLiteral("REQ/IntPos.001"));
    // When a request is still waiting in REQ, this one is not put in its place; the temporary file
    // is removed either way and the status wait decides the outcome.
    if (!QFile::exists(requisicao))
        QFile::rename(tmp, requisicao);
    QFile::remove(tmp);
    if (!AguardaStatusTEF(operacao, numero)) {
        // A request no manager took must not stay to block the next one.
        if (QFile::exists(requisicao) && lerLinhas(requisicao).value(1) == linhas.value(1))
            QFile::remove(requisicao);
        return false;
    }
    // Only these four operations get a response. ATV, CNF and NCN end once the manager's status
    // has been read.
    if (operacao == QLatin1String("ADM") || operacao == QLatin1String("CHQ") || operacao == QLatin1String("CRT")
        || operacao == QLatin1String("CNC"))
        return LeRespostaTEF(operacao, numero);
    return true;
}

bool TEFDiscado::AguardaStatusTEF(const QString &operacao, int numero)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString arquivo = arquivoTroca(QStringLiteral("RESP/IntPos.Sts"));
    bool existe = QFile::exists(arquivo);
    // With no status file yet, the folder is polled up to TentativasStatusTEF + 1 times, with a
    // pause of verificacaoStatusMs before each check.
    for (int verificacao = 0; !existe && verificacao <= TentativasStatusTEF; ++verificacao) {
        pausa(tempos.verificacaoStatusMs);
        existe = QFile::exists(arquivo);
    }
    bool ok = false;
    if (existe) {
        const QStringList linhas = lerLinhas(arquivo);
        // The first line must name this operation. The number is compared only when the second
        // line is a 001-000 line, so a status without it is accepted on the operation alone.
        ok = !linhas.isEmpty() && linhas[0].trimmed() == QStringLiteral("000-000 = ") + operacao;
        if (ok && linhas.size() > 1 && linhas[1].startsWith(QLatin1String("001-000")))
            ok = ValorLinhaTEF(linhas[1]) == QString::number(numero);
        // The status is removed whether or not it matched, so an old one cannot answer the next
        // request.
        QFile::remove(arquivo);
    }
    QApplication::restoreOverrideCursor();
    if (!ok)
        return falha();
    return true;
}

bool TEFDiscado::LeRespostaTEF(const QString &operacao, int numero)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString resposta = arquivoTroca(QStringLiteral("RESP/IntPos.001"));
    const QString numeroTexto = QString::number(numero);
    QElapsedTimer relogio;
    relogio.start();
    bool tomada = false;
    // Polls until a response with this request's number appears or limiteRespostaMs has passed.
    // The time is checked after each look, so at least one look happens.
    while (!tomada) {
        if (QFile::exists(resposta)) {
            // Waits antesRespostaMs before reading, giving the manager time to finish writing the
            // file it has just created.
            pausa(tempos.antesRespostaMs);
            const QString valor = valorDe(lerLinhas(resposta), QStringLiteral("001-000"));
            if (valor == numeroTexto) {
                tomada = true;
                break;
            }
            QFile::remove(resposta);   // an answer to another request
        }
        if (relogio.elapsed() >= tempos.limiteRespostaMs)
            break;
        pausa(tempos.verificacaoRespostaMs);
    }
    if (!tomada) {
        QApplication::restoreOverrideCursor();
        ui::dialogs().message({Atencao, QStringLiteral("O Gerenciador Padrão não respondeu à transação."),
                               ui::MessageIcon::Warning, ui::MessageButtons::Ok});
        return falha();
    }

    // The local copy outlives the exchange folder's response. LimpaArquivosTEF puts it back so an
    // approval left unconfirmed can be undone. Up to 10 copies are tried, pausing after each
    // failure.
    QDir().mkpath(pastaLocal());
    const QString copia = arquivoLocal(QStringLiteral("IntPos.001"));
    QFile::remove(copia);
    for (int tentativa = 0; tentativa < 10 && !QFile::exists(copia); ++tentativa) {
        if (!QFile::copy(resposta, copia))
            pausa(tempos.verificacaoRespostaMs);
    }
    if (!QFile::exists(copia)) {
        QApplication::restoreOverrideCursor();
        return falha();
    }

    const QStringList linhas = lerLinhas(resposta);
    QString avisoParcelas; // told once the response is read
    // The header is checked again on the file read after the copy, since it may have changed since
    // the number was matched.
    if (linhas.isEmpty() || linhas[0].trimmed() != QStringLiteral("000-000 = ") + operacao
        || valorDe(linhas, QStringLiteral("001-000")) != numeroTexto) {
        QApplication::restoreOverrideCursor();
        return falha();
    }
    for (int i = 0; i < linhas.size(); ++i) {
        const QString &l = linhas[i];
        bool ok = false;
        // Lines whose first three characters are not a number, such as a blank line, are skipped.
        const int campo = l.left(3).toInt(&ok);
        if (!ok)
            continue;
        if (campoGuardado(campo) && l.mid(3, 4) == QLatin1String("-000"))
            CamposTEF[campo] = ValorLinhaTEF(l);
        if (campo == 18) {
            // The count comes from the manager's file: each instalment takes the next three
            // lines, so no more are read than the file holds, nor more than the two-digit
            // numbering of TEFParc.txt allows.
            const int restantes = int(qMin<qsizetype>((linhas.size() - 1 - i) / 3, MaximoParcelasTEF));
            bool ehNumero = false;
            const QString informadas = ValorLinhaTEF(l);
            // Worked case: a response of 20 lines with field 18 at index 10 leaves (20 - 1 - 10) /
            // 3 = 3 instalments. If the manager announced "5", 3 are kept, and the discrepancy is
            // logged and shown.
            const int parcelas = qBound(0, informadas.toInt(&ehNumero), restantes);
            // A count that could not be kept as given is logged and told to the operator: the
            // instalments recorded are then not the ones the manager announced.
            if (!ehNumero || informadas.toInt() != parcelas) {
                LogSemFalha(QStringLiteral("TEF %1 %2: o gerenciador informou %3 parcelas; mantidas %4 (%5 na "
                                           "resposta, no máximo %6)")
                                .arg(operacao, numeroTexto, informadas.left(20), QString::number(parcelas),
                                     QString::number((linhas.size() - 1 - i) / 3),
                                     QString::number(MaximoParcelasTEF)));
                avisoParcelas = QStringLiteral("O Gerenciador Padrão informou %1 parcelas; foram mantidas %2.")
                                    .arg(informadas.left(20), QString::number(parcelas));
            }
            QStringList saida;
            for (int p = 1; p <= parcelas; ++p) {
                // The three lines after field 18 are taken by position as fields 19, 20 and 21,
                // without checking their keys. Each output line is the two-digit instalment
                // number, then field 19, then fields 20 and 21 padded to 12 characters.
                const QString v19 = ValorLinhaTEF(linhas.value(i + 1));
                const QString v20 = ValorLinhaTEF(linhas.value(i + 2)).leftJustified(12, QLatin1Char(' '));
                const QString v21 = ValorLinhaTEF(linhas.value(i + 3)).leftJustified(12, QLatin1Char(' '));
                // Advancing `i` makes the outer loop skip the instalment lines. An instalment with
                // an empty field 19 is still skipped over, but it is not written.
                i += 3;
                if (!v19.isEmpty())
                    saida << QStringLiteral("%1").arg(p, 2, 10, QLatin1Char('0')) + v19 + v20 + v21;
            }
            // TEFParc.txt is rewritten each time field 18 is met. A count of 0 leaves it empty.
            escreverLinhas(arquivoLocal(QStringLiteral("TEFParc.txt")), saida);
        }
    }
    QApplication::restoreOverrideCursor();
    if (!avisoParcelas.isEmpty())
        ui::dialogs().message({Atencao, avisoParcelas, ui::MessageIcon::Warning, ui::MessageButtons::Ok});

    // Status "0" in field 9 means approved; any other value is a refusal.
    const QString status = CamposTEF.value(9);
    QString mensagem = CamposTEF.value(30);
    if (!mensagem.isEmpty()) {
        const QString docto = CamposTEF.value(2).isEmpty() ? QString() : QStringLiteral("Docto No: ") + CamposTEF.value(2);
        const QString valor = CamposTEF.value(3).isEmpty() ? QString() : QStringLiteral("Valor: ") + reais(CamposTEF.value(3));
        const QString rede = CamposTEF.value(10).isEmpty() ? QString() : QStringLiteral("Rede: ") + CamposTEF.value(10);
        if (status != QLatin1String("0"))
            mensagem += QStringLiteral(" - Status ") + status;
        // A value of "0" in field 28 means the response has no receipt lines, and then the message
        // is shown alone, after three blank lines.
        const bool semLinhas = valorDe(linhas, QStringLiteral("028-000")) == QLatin1String("0");
        // Refusals and responses without receipt lines wait for the operator's OK. An approval
        // with receipt lines gets the timed window of MostraMensagemTEF instead.
        if (status != QLatin1String("0") || semLinhas) {
            const QString texto = !semLinhas ? QStringList{rede, docto, valor, mensagem}.join(QStringLiteral("\r\n"))
                                             : QStringLiteral("\r\n\r\n\r\n") + mensagem;
            ui::dialogs().message({Atencao, texto, ui::MessageIcon::Warning, ui::MessageButtons::Ok});
        } else {
            MostraMensagemTEF(rede, docto, valor, mensagem);
        }
    }
    if (status != QLatin1String("0")) {
        // Refused: nothing is pending, so neither the response nor its local copy may stay for
        // the next clean-up to undo.
        QFile::remove(resposta);
        QFile::remove(copia);
        return falha();
    }
    return true;
}

bool TEFDiscado::CopiaComprovanteTEF()
{
    if (!VerificaRespostaTEF(true))
        return falha();
    QStringList comprovante;
    // Every 029 line, any occurrence, becomes one receipt line, in file order and without its
    // quotes.
    for (const QString &l : lerLinhas(arquivoTroca(QStringLiteral("RESP/IntPos.001")))) {
        if (l.startsWith(QLatin1String("029-")))
            comprovante << TiraAspas(ValorLinhaTEF(l));
    }
    const QString imp = arquivoLocal(QStringLiteral("TEF.Imp"));
    QFile::remove(imp);
    // A response without receipt lines leaves no TEF.Imp and still counts as success.
    if (comprovante.isEmpty())
        return true;
    QDir().mkpath(pastaLocal());
    // The receipt is written twice, each copy followed by three lines of spaces, giving the two
    // printed copies.
    const QStringList espaco(3, QStringLiteral("   "));
    return escreverLinhas(imp, comprovante + espaco + comprovante + espaco) || falha();
}

bool TEFDiscado::VerificaGerenciadorTEF()
{
    QDir().mkpath(pastaLocal());
    // `vez` counts the ATV requests already sent. After the tenth failure the operator is no
    // longer asked, so ATV goes out at most ten times.
    for (int vez = 1; !GravaRequisicaoTEF(QStringLiteral("ATV")); ++vez) {
        // Asked again only while the operator wants to, and a bounded number of times.
        if (vez >= LimiteVerificacoesGerenciador
            || !ui::dialogs().question(Atencao, QStringLiteral("Gerenciador Padrão não está ativo!\nTentar novamente?"),
                                       ui::MessageIcon::Warning))
            return falha();
    }
    return true;
}

bool TEFDiscado::TransacaoCartaoTEF()
{
    // The transaction request is written only once the manager has answered ATV.
    return VerificaGerenciadorTEF() && GravaRequisicaoTEF(QStringLiteral("CRT"));
}

bool TEFDiscado::TransacaoChequeTEF()
{
    return VerificaGerenciadorTEF() && GravaRequisicaoTEF(QStringLiteral("CHQ"));
}

bool TEFDiscado::PagamentoCartaoTEF()
{
    // The receipt is copied only when the transaction succeeded.
    return TransacaoCartaoTEF() && CopiaComprovanteTEF();
}

bool TEFDiscado::PagamentoChequeTEF()
{
    return TransacaoChequeTEF() && CopiaComprovanteTEF();
}

bool TEFDiscado::ConfirmaTransacaoTEF()
{
    // TEF.Imp is removed only after a successful CNF, while the local response copy is removed in
    // either case.
    const bool ok = GravaRequisicaoTEF(QStringLiteral("CNF"));
    if (ok)
        QFile::remove(arquivoLocal(QStringLiteral("TEF.Imp")));
    QFile::remove(arquivoLocal(QStringLiteral("IntPos.001")));
    return ok;
}

bool TEFDiscado::LimpaArquivosTEF()
{
    // Leftover request and status files from an earlier run are removed. When RESP has no
    // response, the local copy is put back there, so an approval left unconfirmed shows up again
    // as pending.
    StatusTEF = QStringLiteral("0");
    for (const char *f : {"REQ/IntPos.tmp", "REQ/IntPos.001", "RESP/IntPos.Sts"})
        QFile::remove(arquivoTroca(QString::fromLatin1(f)));
    QFile::remove(arquivoLocal(QStringLiteral("TEF.Imp")));
    QFile::remove(arquivoLocal(QStringLiteral("TEFParc.txt")));
    const QString copia = arquivoLocal(QStringLiteral("IntPos.001"));
    if (QFile::exists(copia)) {
        const QString resposta = arquivoTroca(QStringLiteral("RESP/IntPos.001"));
        QDir().mkpath(arquivoTroca(QStringLiteral("RESP")));
        if (!QFile::exists(resposta) && !QFile::copy(copia, resposta))
            return falha();
        QFile::remove(copia);
    }
    return true;
}

bool TEFDiscado::TrataPendenciaTEF()
{
    // A pending response is undone once the manager answers. With none pending, the result is true
    // unless the clean-up failed and set StatusTEF to "1".
    if (LimpaArquivosTEF() && VerificaRespostaTEF(false)) {
        if (!VerificaGerenciadorTEF())
            return false;
        return CancelaPendenciaTEF();
    }
    return StatusTEF == QLatin1String("0");
}

bool TEFDiscado::CancelaPendenciaTEF()
{
    StatusTEF = QStringLiteral("0");
    bool ok = true;
    // A response that names no NSU, value or network is discarded without an undo. Otherwise the
    // operator is shown which transaction is cancelled, and NCN is sent.
    if (VerificaRespostaTEF(true)) {
        const QString resposta = arquivoTroca(QStringLiteral("RESP/IntPos.001"));
        const QStringList linhas = lerLinhas(resposta);
        const QString nsu = valorDe(linhas, QStringLiteral("012-000"));
        const QString valor = valorDe(linhas, QStringLiteral("003-000"));
        const QString rede = valorDe(linhas, QStringLiteral("010-000"));
        if (nsu.isEmpty() && valor.isEmpty() && rede.isEmpty()) {
            QFile::remove(resposta);
        } else {
            // Input is unlocked before the dialog so the operator can dismiss it.
            ui::InputLock::release();
            QString texto = QStringLiteral("Cancelada a transação:\r\nRede: ") + rede + QStringLiteral("\r\nDoc No: ") + nsu;
            if (!valor.isEmpty())
                texto += QStringLiteral("\r\nValor:") + reais(valor);
            ui::dialogs().message({Atencao, texto, ui::MessageIcon::Warning, ui::MessageButtons::Ok});
            ok = GravaRequisicaoTEF(QStringLiteral("NCN"));
        }
    } else {
        ok = falha();
    }
    // The local copy goes in every case, so a transaction is never put back again after this
    // attempt.
    QFile::remove(arquivoLocal(QStringLiteral("IntPos.001")));
    return ok;
}

void TEFDiscado::MostraMensagemTEF(const QString &l1, const QString &l2, const QString &l3, const QString &l4)
{
    // The window shows for mensagemMs with input locked. The repaint draws it before the pause
    // starts.
    TfrmMensagem janela;
    janela.setLinhas(l1, l2, l3, l4);
    janela.show();
    janela.repaint();
    ui::InputLock::lock();
    pausa(tempos.mensagemMs);
    janela.close();
    ui::InputLock::release();
}

bool TEFDiscado::perguntarImpressora(const QString &titulo)
{
    return ui::dialogs().question(titulo, QStringLiteral("Impressora não responde!\nTentar novamente?"),
                                  ui::MessageIcon::Warning);
}

bool TEFDiscado::ImprimeComprovanteTEF(const QString &modo)
{
    using namespace fiscal;
    StatusTEF = QStringLiteral("0");
    const int m = modeloECF;
    QStringList linhas = lerLinhas(arquivoLocal(QStringLiteral("TEF.Imp")));
    // The last line is the final one of the spacer lines that CopiaComprovanteTEF appends.
    if (!linhas.isEmpty())
        linhas.removeLast();   // every line but the last
    auto registrar = [&](const QString &indice, const QString &descricao, double valor, const QString &grg,
                         const QString &cdc, const QString &denominacao) {
        // Nothing is recorded when no recorder is set or when the coupon number is "000000".
        if (!gravarNaoFiscal || NumeroCupom == QLatin1String("000000"))
            return;
        RegistroNaoFiscalTEF r;
        r.indice = indice;
        r.descricao = descricao;
        r.valor = valor;
        r.coo = NumeroCupom;
        r.gnf = OperacoesNaoFiscaisECF(m);
        r.grg = grg;
        r.cdc = cdc;
        r.denominacao = denominacao;
        r.hora = DataHoraECF(m).mid(11, 8);
        gravarNaoFiscal(r);
    };

    // Mode "V" prints a linked voucher on the open coupon, and mode "R" goes straight to a
    // management report. Any other mode prints nothing and fails.
    bool relatorio = modo == QLatin1String("R");
    bool ok = false;
    if (modo == QLatin1String("V")) {
        // RespostaECF must still hold the OK from opening the linked voucher. Otherwise the
        // operator is asked, and a yes falls back to the report.
        if (RespostaECF != QLatin1String("OK")) {
            relatorio = perguntarImpressora(QStringLiteral("Abertura CNFV"));
        } else {
            registrar(QStringLiteral("CC"), QStringLiteral("CNFV"), CamposTEF.value(3).toDouble() / 100.0, QString(),
                      ContadorComprovantesCreditoECF(m), QStringLiteral("CC"));
            bool impresso = true;
            ui::InputLock::lock();
            for (const QString &l : linhas) {
                // An empty line is sent as three spaces.
                RespostaECF = LinhaComprovanteVinculadoECF(m, l.isEmpty() ? QStringLiteral("   ") : l);
                if (RespostaECF != QLatin1String("OK")) {
                    impresso = false;
                    relatorio = perguntarImpressora(QStringLiteral("Impressão CNFV"));
                    break;
                }
            }
            if (impresso) {
                RespostaECF = FechaComprovanteVinculadoECF(m);
                if (RespostaECF == QLatin1String("OK"))
                    ok = true;
                else
                    relatorio = perguntarImpressora(QStringLiteral("Fechamento CNFV"));
            }
        }
        if (relatorio)
            pausa(tempos.pausaImpressoraMs);
    }
    for (int passe = 0; relatorio && !ok && passe < LimiteTentativasImpressao; ++passe) {
        // Each pass first closes any linked voucher still open, then opens a new report.
        FechaComprovanteVinculadoECF(m);
        RespostaECF = AbreRelatorioGerencialECF(m, QString());
        QString coo;
        // Keeps only the digits of the printer's coupon number and pads them to six, cut to the
        // first six if longer, so "COO: 1234" becomes "001234".
        for (QChar c : NumeroCupomECF(m)) {
            if (c.isDigit())
                coo += c;
        }
        NumeroCupom = coo.rightJustified(6, QLatin1Char('0'), true);
        bool impresso = true;
        ui::InputLock::lock();
        for (const QString &l : linhas) {
            RespostaECF = LinhaRelatorioGerencialECF(m, l);
            if (RespostaECF != QLatin1String("OK")) {
                impresso = false;
                break;
            }
        }
        // After a failed line, a yes closes this report and starts another pass that reprints from
        // the first line. A no ends with failure.
        if (!impresso) {
            if (!perguntarImpressora(QStringLiteral("Comprovante TEF")))
                break;
            pausa(tempos.pausaImpressoraMs);
            FechaRelatorioGerencialECF(m);
            continue;
        }
        // A closed report is recorded as RG and ends the loop.
        RespostaECF = FechaRelatorioGerencialECF(m);
        if (RespostaECF == QLatin1String("OK")) {
            registrar(QStringLiteral("RG"), QStringLiteral("RELATÓRIO GERENCIAL"), 0,
                      ContadorRelatorioGerencialECF(m), QString(), QStringLiteral("RG"));
            ok = true;
            break;
        }
        // A failing close is retried up to LimiteTentativasImpressao times while the operator
        // agrees. The loop then ends either way, without printing again.
        for (int vez = 0; vez < LimiteTentativasImpressao && RespostaECF != QLatin1String("OK"); ++vez) {
            if (!perguntarImpressora(QStringLiteral("Fechamento do Gerencial")))
                break;
            pausa(tempos.pausaImpressoraMs);
            RespostaECF = FechaRelatorioGerencialECF(m);
        }
        ok = RespostaECF == QLatin1String("OK");
        break;
    }
    // Releasing here covers every path that locked input above, including the early breaks.
    ui::InputLock::release();
    return ok || falha();
}

} // namespace corvane::tef
