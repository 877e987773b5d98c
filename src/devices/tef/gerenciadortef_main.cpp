// A simulated dial-up TEF manager, for the tests and the demo: it watches the exchange folder's
// REQ\IntPos.001 as the "Gerenciador Padrão" does, takes each request, acknowledges it with
// RESP\IntPos.Sts and answers ADM, CHQ, CRT and CNC with RESP\IntPos.001.
//
//   corvane_gerenciador_tef --pasta <exchange folder> [--registro <file>] [--atraso-status <ms>]
//       [--atraso-resposta <ms>] [--negar] [--outro-numero] [--parcelas <n>] [--sem-comprovante]
//       [--copias <folder>]
//
// --registro appends one line per request handled ("CRT 7 000123 1050", "CNF 8 NSU 000007"),
// --atraso-* delay the status and the response, --negar refuses (009-000 = 5), --outro-numero
// acknowledges with another request number, --parcelas answers instalments, --sem-comprovante
// answers no receipt lines, --copias keeps a copy of every request taken (<folder>/<n>_<OP>.001).
// It runs until it is ended.
#include "core/relogio.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <cstdio>

namespace {

// A numeric option that does not parse becomes 0, which turns its delay or its instalments off.
struct Opcoes
{
    QString pasta;
    QString registro;
    QString copias;
    int atrasoStatus = 0;
    int atrasoResposta = 0;
    bool negar = false;
    bool outroNumero = false;
    int parcelas = 0;
    bool semComprovante = false;
};

// Each line is read as "key = value": the key is the first seven characters and the value is
// everything from the eleventh character on, trimmed, so "003-000 = 1050" maps 003-000 to 1050.
// Lines shorter than ten characters are dropped, and a later duplicate key overwrites the earlier
// one. A file that will not open gives an empty map.
QMap<QString, QString> lerRequisicao(const QString &arquivo)
{
    QMap<QString, QString> campos;
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return campos;
    for (const QByteArray &bruta : f.readAll().split('\n')) {
        const QString linha = QString::fromLatin1(bruta).trimmed();
        if (linha.size() >= 10)
            campos.insert(linha.left(7), linha.mid(10).trimmed());
    }
    return campos;
}

void escrever(const QString &arquivo, const QStringList &linhas)
{
    // Written beside and renamed, so the till never reads half a file.
    const QString tmp = arquivo + QStringLiteral(".tmp");
    QFile f(tmp);
    // If the temporary file cannot be opened, nothing is written and any previous file stays as it
    // was.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    for (const QString &l : linhas)
        f.write(l.toLatin1() + "\r\n");
    f.close();
    // The old file is removed first because QFile::rename does not replace an existing target.
    QFile::remove(arquivo);
    QFile::rename(tmp, arquivo);
}

// Handles at most one request per timer tick: it takes and deletes REQ/IntPos.001, logs it and
// writes the status, then writes the response for ADM, CHQ, CRT and CNC only. nsu persists across
// calls and rises only when a response is written, so the first response carries 000001.
void atender(const Opcoes &o, int &nsu)
{
    const QString req = o.pasta + QStringLiteral("/REQ/IntPos.001");
    if (!QFile::exists(req))
        return;
    QThread::msleep(20);   // let the till finish its copy
    const QMap<QString, QString> r = lerRequisicao(req);
    if (!o.copias.isEmpty()) {
        QDir().mkpath(o.copias);
        // The copy is named by request number and operation, so request 7 of a CRT becomes
        // 7_CRT.001. QFile::copy does not overwrite, so a repeated number keeps the first copy.
        QFile::copy(req, QStringLiteral("%1/%2_%3.001").arg(o.copias, r.value(QStringLiteral("001-000")),
                                                            r.value(QStringLiteral("000-000"))));
    }
    // The request is deleted before it is answered, so the next tick cannot take it twice. A
    // request without 000-000 is still consumed, but gets no log line and no status.
    QFile::remove(req);
    const QString op = r.value(QStringLiteral("000-000"));
    const QString numero = r.value(QStringLiteral("001-000"));
    if (op.isEmpty())
        return;
    if (!o.registro.isEmpty()) {
        QFile log(o.registro);
        if (log.open(QIODevice::WriteOnly | QIODevice::Append)) {
            QStringList linha{op, numero};
            // CNF and NCN are logged by the NSU they name; the other operations are logged by
            // 002-000 and 003-000, as in "CRT 7 000123 1050".
            if (op == QLatin1String("CNF") || op == QLatin1String("NCN"))
                linha << QStringLiteral("NSU") << r.value(QStringLiteral("012-000"));
            else
                linha << r.value(QStringLiteral("002-000")) << r.value(QStringLiteral("003-000"));
            log.write(linha.join(QLatin1Char(' ')).toLatin1() + "\n");
        }
    }
    QDir().mkpath(o.pasta + QStringLiteral("/RESP"));
    if (o.atrasoStatus > 0)
        QThread::msleep(ulong(o.atrasoStatus));
    // Request 7 is acknowledged as 1007. A number that is not numeric is acknowledged as 1000.
    const QString numeroStatus = o.outroNumero ? QString::number(numero.toInt() + 1000) : numero;
    escrever(o.pasta + QStringLiteral("/RESP/IntPos.Sts"),
             {QStringLiteral("000-000 = ") + op, QStringLiteral("001-000 = ") + numeroStatus,
              QStringLiteral("999-999 = 0")});
    // Every other operation, CNF and NCN among them, ends with the status alone.
    if (op != QLatin1String("ADM") && op != QLatin1String("CHQ") && op != QLatin1String("CRT")
        && op != QLatin1String("CNC"))
        return;
    if (o.atrasoResposta > 0)
        QThread::msleep(ulong(o.atrasoResposta));
    ++nsu;
    // The NSU is zero-padded to six digits, so 7 becomes 000007. The same text goes into 012-000,
    // into the prefixed 013-000 and 027-000, and onto the receipt.
    const QString nsuTexto = QStringLiteral("%1").arg(nsu, 6, 10, QLatin1Char('0'));
    const QDateTime agora = corvane::core::agora();
    QStringList l{QStringLiteral("000-000 = ") + op, QStringLiteral("001-000 = ") + numero};
    // Fields 002-000 to 004-000 are echoed back only when the request had them.
    for (const char *c : {"002-000", "003-000", "004-000"}) {
        if (r.contains(QLatin1String(c)))
            l << QLatin1String(c) + QStringLiteral(" = ") + r.value(QLatin1String(c));
    }
    l << QStringLiteral("009-000 = ") + (o.negar ? QStringLiteral("5") : QStringLiteral("0"));
    l << QStringLiteral("010-000 = REDECARD") << QStringLiteral("011-000 = 10")
      << QStringLiteral("012-000 = ") + nsuTexto << QStringLiteral("013-000 = A") + nsuTexto;
    if (o.parcelas > 0) {
        l << QStringLiteral("018-000 = %1").arg(o.parcelas);
        // Instalment p gets its date p months ahead, the amount 1000×p and "NSUp", numbered in
        // three digits. So --parcelas 2 adds 019-001, 020-001 = 1000 and 021-001 = NSU1, then
        // 019-002, 020-002 = 2000 and 021-002 = NSU2.
        for (int p = 1; p <= o.parcelas; ++p) {
            l << QStringLiteral("019-%1 = %2").arg(p, 3, 10, QLatin1Char('0')).arg(agora.date().addMonths(p).toString("ddMMyyyy"))
              << QStringLiteral("020-%1 = %2").arg(p, 3, 10, QLatin1Char('0')).arg(1000 * p)
              << QStringLiteral("021-%1 = NSU%2").arg(p, 3, 10, QLatin1Char('0')).arg(p);
        }
    }
    l << QStringLiteral("022-000 = ") + agora.toString(QStringLiteral("ddMMyyyy"))
      << QStringLiteral("023-000 = ") + agora.toString(QStringLiteral("hhmmss"))
      << QStringLiteral("027-000 = FIN") + nsuTexto;
    // A refusal, or --sem-comprovante, answers 028-000 = 0 and no 029 lines. Otherwise 028-000
    // counts the four receipt lines, and each 029-nnn value is quoted.
    if (o.negar || o.semComprovante) {
        l << QStringLiteral("028-000 = 0");
    } else {
        const QStringList comprovante{QStringLiteral("REDECARD"), QStringLiteral("COMPROVANTE DE CREDITO"),
                                      QStringLiteral("NSU: ") + nsuTexto,
                                      QStringLiteral("VALOR: %1").arg(r.value(QStringLiteral("003-000")))};
        l << QStringLiteral("028-000 = %1").arg(comprovante.size());
        for (int i = 0; i < comprovante.size(); ++i)
            l << QStringLiteral("029-%1 = \"%2\"").arg(i + 1, 3, 10, QLatin1Char('0')).arg(comprovante[i]);
    }
    l << QStringLiteral("030-000 = ") + (o.negar ? QStringLiteral("Transacao negada") : QStringLiteral("Transacao aprovada"));
    l << QStringLiteral("999-999 = 0");
    escrever(o.pasta + QStringLiteral("/RESP/IntPos.001"), l);
}

} // namespace

// Parses the options and exits with code 2 when --pasta is missing. It then creates REQ and RESP
// and polls until the process is ended.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.addOptions({{"pasta", "exchange folder", "pasta"},
                  {"registro", "log of the requests", "arquivo"},
                  {"atraso-status", "delay of the status", "ms"},
                  {"atraso-resposta", "delay of the response", "ms"},
                  {"negar", "refuse the transactions"},
                  {"outro-numero", "acknowledge with another number"},
                  {"parcelas", "instalments", "n"},
                  {"sem-comprovante", "no receipt lines"},
                  {"copias", "copies of the requests", "pasta"}});
    p.process(app);
    Opcoes o;
    o.pasta = p.value("pasta");
    o.registro = p.value("registro");
    o.copias = p.value("copias");
    o.atrasoStatus = p.value("atraso-status").toInt();
    o.atrasoResposta = p.value("atraso-resposta").toInt();
    o.negar = p.isSet("negar");
    o.outroNumero = p.isSet("outro-numero");
    o.parcelas = p.value("parcelas").toInt();
    o.semComprovante = p.isSet("sem-comprovante");
    if (o.pasta.isEmpty())
        return 2;
    QDir().mkpath(o.pasta + QStringLiteral("/REQ"));
    QDir().mkpath(o.pasta + QStringLiteral("/RESP"));
    int nsu = 0;
    // atender runs every 20 ms on the main thread. Its sleeps hold the event loop, so no new
    // request is taken while a delay runs.
    QTimer vigia;
    QObject::connect(&vigia, &QTimer::timeout, [&] { atender(o, nsu); });
    vigia.start(20);
    // Tells whoever started us that the folders exist and the watch runs.
    std::fputs("pronto\n", stdout);
    // Flushed at once, so the line reaches a pipe instead of waiting in the output buffer.
    std::fflush(stdout);
    return app.exec();
}
