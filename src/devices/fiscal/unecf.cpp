/*
 * Gives the program one text-returning API over four fiscal-printer models, numbered 1 to 4. Each
 * function picks the library function by model (prefix "Bematech_FI_", "Daruma_FI_", "ECF_" or
 * none), calls the BibliotecaECF registered for that model, decodes the return code and, for
 * models 1 to 3, the status, and then cuts the answer out of fixed-size space-filled buffers.
 * Every call overwrites the global RetornoECF, and most of them overwrite MensagemECF. Callers get
 * "OK", "ERRO", a decoded problem message, or the value as text. A library must be registered with
 * setBibliotecaECF before the first call.
 */
#include "devices/fiscal/unecf.h"
#include "core/relogio.h"

#include "devices/fiscal/bibliotecaecf.h"
#include "devices/fiscal/retornoecf.h"
#include "platform/core/paths.h"

#include <QFile>
#include <QMap>
#include <QTextStream>

namespace corvane::fiscal {

// The raw return code of the last library call, rewritten by every chamar.
int RetornoECF = 0;
int AckECF = 0;
int St1ECF = 0;
int St2ECF = 0;
// The last decoded return message for models 1 to 3; the model-4 paths do not set it.
QString MensagemECF;
QString RespostaECF;

namespace {

// Libraries keyed by model number; the pointers are stored, not owned, so each must outlive its
// registration.
QMap<int, BibliotecaECF *> &bibliotecas()
{
    static QMap<int, BibliotecaECF *> b;
    return b;
}

std::function<bool()> &impressoraFiscal()
{
    // Until setImpressoraFiscal is called, no fiscal printer is assumed, so DataHoraECF answers
    // with the program's clock.
    static std::function<bool()> f = [] { return false; };
    return f;
}

const QString Erro = QStringLiteral("ERRO");
const QString Ok = QStringLiteral("OK");

// Models 1 to 3 share one call frame: a return code first, then status bytes.
bool modeloBematech(int modelo)
{
    return modelo >= 1 && modelo <= 3;
}

// The function's name in the model's library ("NumeroCupom" -> "Bematech_FI_NumeroCupom").
QByteArray nome(int modelo, const char *funcao)
{
    switch (modelo) {
    case 1: return QByteArray("Bematech_FI_") + funcao;
    case 2: return QByteArray("Daruma_FI_") + funcao;
    case 3: return QByteArray("ECF_") + funcao;
    default: return QByteArray(funcao);
    }
}

// One library call; the return code goes to RetornoECF. A model without a library answers as
// a library that cannot reach its printer.
int chamar(int modelo, const QByteArray &funcao, QList<QByteArray> &textos, QList<int> &inteiros)
{
    BibliotecaECF *b = bibliotecaECF(modelo);
    // Model 4 counts any non-zero return as a failure, so it gets -1; the other models get 0.
    RetornoECF = b ? b->chamar(funcao, textos, inteiros) : (modelo == 4 ? -1 : 0);
    return RetornoECF;
}

QByteArray buffer(int tamanho)
{
    // The library writes into these, so the size must match what the function fills.
    return QByteArray(tamanho, ' ');
}

// Query frame of models 1 to 3: call, decode the return code, read the printer's status, and
// answer the buffer's text (the buffer at `indice`) or the first problem found.
QString consulta13(int modelo, const QByteArray &funcao, QList<QByteArray> textos, int indice,
                   bool comStatus = true, bool *lido = nullptr)
{
    // Cleared first, so a caller can tell a real value from an error message, since both come back
    // as QString.
    if (lido)
        *lido = false;
    QList<int> inteiros;
    chamar(modelo, funcao, textos, inteiros);
    MensagemECF = MensagemRetornoECF(modelo);
    if (MensagemECF != Ok)
        return MensagemECF;
    if (comStatus) {
        const QString status = StatusECF(modelo);
        if (status != Ok)
            return status;
    }
    if (lido)
        *lido = true;
    // value() gives an empty text when `indice` is outside the list.
    return QString::fromLatin1(textos.value(indice));
}

// Daruma's information query by index.
QString informacaoDaruma(const char *indice, int tamanho, bool *lido = nullptr)
{
    // The index text fills slot 0, so the answer is read from slot 1.
    return consulta13(2, "Daruma_FIMFD_RetornaInformacao", {QByteArray(indice), buffer(tamanho)}, 1,
                      true, lido);
}

// Epson's counters: one 84-character text for all of them; `inicio` counts from 1. The answer
// is the counter, or the decoded status on a failed call.
QString contadorEpson(int inicio)
{
    QList<QByteArray> textos{buffer(84)};
    QList<int> inteiros;
    // For model 4, 0 is success.
    if (chamar(4, "EPSON_Obter_Contadores", textos, inteiros) != 0)
        return MensagemRetornoECF(4);
    // inicio 43 reads characters 43 to 48, i.e. mid(42, 6).
    return QString::fromLatin1(textos[0]).mid(inicio - 1, 6);
}

// Action frame: models 1 to 3 decode the return code and then the status; model 4 answers
// the decoded status of a non-zero return code.
QString acao(int modelo, const QByteArray &funcao, QList<QByteArray> textos = {}, QList<int> inteiros = {})
{
    // `textos` is a copy, so whatever the library writes stays local to this frame.
    chamar(modelo, funcao, textos, inteiros);
    if (modelo == 4)
        return RetornoECF == 0 ? Ok : MensagemRetornoECF(4);
    MensagemECF = MensagemRetornoECF(modelo);
    if (MensagemECF != Ok)
        return MensagemECF;
    return StatusECF(modelo);
}

qint64 inteiroDe(const QString &texto)
{
    bool ok = false;
    // Trimmed because the buffers are space-padded; an all-blank buffer trims to "" and throws
    // ErroConversaoECF.
    const qint64 n = texto.trimmed().toLongLong(&ok);
    if (!ok)
        throw ErroConversaoECF(QStringLiteral("'%1' não é um valor numérico válido").arg(texto).toStdString());
    return n;
}

QString soNumeros(const QString &texto)
{
    QString s;
    for (QChar c : texto) {
        if (c.isDigit())
            s += c;
    }
    return s;
}

// The system's shortest number format of an amount in cents: 123450 -> "1234,5", 5 -> "0,05".
QString numeroCurto(qint64 centavos)
{
    // 123450 gives "1234" with a remainder of 50, so "50", chopped to "5", then "1234,5"; 5 gives
    // "0" and "05", so "0,05".
    const bool negativo = centavos < 0;
    const qint64 a = negativo ? -centavos : centavos;
    QString texto = QString::number(a / 100);
    const qint64 resto = a % 100;
    if (resto != 0) {
        QString decimais = QStringLiteral("%1").arg(resto, 2, 10, QLatin1Char('0'));
        if (decimais.endsWith(QLatin1Char('0')))
            decimais.chop(1);
        texto += QLatin1Char(',') + decimais;
    }
    return negativo ? QLatin1Char('-') + texto : texto;
}

// The 18-digit totals in cents: "0" when zero or less (unless `semTesteZero`).
QString total(const QString &texto, bool semTesteZero = false)
{
    // Throws through inteiroDe when the text is not a number.
    const qint64 centavos = inteiroDe(texto);
    if (!semTesteZero && centavos <= 0)
        return QStringLiteral("0");
    return numeroCurto(centavos);
}

QString estadoCupomEpson(bool *ok)
{
    QList<QByteArray> textos{buffer(56)};
    QList<int> inteiros;
    *ok = chamar(4, "EPSON_Obter_Estado_Cupom", textos, inteiros) == 0;
    return QString::fromLatin1(textos[0]).left(2);
}

} // namespace

void setBibliotecaECF(int modelo, BibliotecaECF *biblioteca)
{
    // A null library unregisters the model.
    if (biblioteca)
        bibliotecas().insert(modelo, biblioteca);
    else
        bibliotecas().remove(modelo);
}

BibliotecaECF *bibliotecaECF(int modelo)
{
    return bibliotecas().value(modelo, nullptr);
}

void setImpressoraFiscal(std::function<bool()> fiscal)
{
    // An empty function falls back to the always-false default rather than being stored.
    impressoraFiscal() = fiscal ? std::move(fiscal) : [] { return false; };
}

QString RaizUnidadeSistema()
{
    return productRoot();
}

// --- queries ---

QString NumeroSerieECF(int modelo)
{
    switch (modelo) {
    case 1: {
        // The library ends the text with a NUL: the serial number is what comes before it.
        const QString s = consulta13(1, "Bematech_FI_NumeroSerieMFD", {buffer(20)}, 0);
        const int nul = s.indexOf(QChar(0));
        return nul >= 0 ? s.left(nul) : s;
    }
    case 2: return informacaoDaruma("78", 20);
    case 3: return consulta13(3, "ECF_NumeroSerieMFD", {buffer(20)}, 0);
    case 4: return NumeroSerieEpson();
    default: return Erro;
    }
}

QString NumeroCupomECF(int modelo)
{
    // Models 1 to 3 all use NumeroCupom under their own prefix.
    if (modeloBematech(modelo))
        return consulta13(modelo, nome(modelo, "NumeroCupom"), {buffer(6)}, 0);
    if (modelo == 4)
        return contadorEpson(1);
    return Erro;
}

QString ContadorCupomFiscalECF(int modelo)
{
    switch (modelo) {
    case 1: return consulta13(1, "Bematech_FI_ContadorCupomFiscalMFD", {buffer(6)}, 0);
    case 2: return informacaoDaruma("30", 6);
    // Model 3 returns the counter without reading the status.
    case 3: return consulta13(3, "ECF_ContadorCupomFiscalMFD", {buffer(6)}, 0, false);
    case 4: return contadorEpson(43);
    default: return Erro;
    }
}

QString ContadorRelatorioGerencialECF(int modelo)
{
    switch (modelo) {
    case 1:
    case 3: return consulta13(modelo, nome(modelo, "ContadorRelatoriosGerenciaisMFD"), {buffer(6)}, 0);
    case 2: return informacaoDaruma("33", 6);
    case 4: return contadorEpson(37);
    default: return Erro;
    }
}

QString OperacoesNaoFiscaisECF(int modelo)
{
    switch (modelo) {
    case 1:
    case 3: return consulta13(modelo, nome(modelo, "NumeroOperacoesNaoFiscais"), {buffer(6)}, 0);
    case 2: return informacaoDaruma("28", 6);
    case 4: return contadorEpson(19);
    default: return Erro;
    }
}

QString ContadorComprovantesCreditoECF(int modelo)
{
    switch (modelo) {
    case 1:
    case 3: return consulta13(modelo, nome(modelo, "ContadorComprovantesCreditoMFD"), {buffer(4)}, 0);
    case 2: return informacaoDaruma("45", 4);
    case 4: return contadorEpson(25);
    default: return Erro;
    }
}

QString DataHoraECF(int modelo)
{
    // When no fiscal printer is in use, no library is called.
    if (!impressoraFiscal()())
        return core::agora().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    if (modeloBematech(modelo)) {
        // The date comes as ddMMyy and the time as hhmmss; "20" is put before the two-digit year.
        QList<QByteArray> textos{buffer(6), buffer(6)};
        QList<int> inteiros;
        chamar(modelo, nome(modelo, "DataHoraImpressora"), textos, inteiros);
        MensagemECF = MensagemRetornoECF(modelo);
        if (MensagemECF != Ok)
            return MensagemECF;
        const QString status = StatusECF(modelo);
        if (status != Ok)
            return status;
        const QString d = QString::fromLatin1(textos[0]);
        const QString h = QString::fromLatin1(textos[1]);
        return d.left(2) + QLatin1Char('/') + d.mid(2, 2) + QStringLiteral("/20") + d.mid(4, 2)
               + QLatin1Char(' ') + h.left(2) + QLatin1Char(':') + h.mid(2, 2) + QLatin1Char(':')
               + h.mid(4, 2);
    }
    if (modelo == 4) {
        QList<QByteArray> textos{buffer(14)};
        QList<int> inteiros;
        if (chamar(4, "EPSON_Obter_Hora_Relogio", textos, inteiros) != 0)
            return MensagemRetornoECF(4);
        const QString t = QString::fromLatin1(textos[0]);
        // Epson answers 14 digits: ddMMyyyy followed by hhmmss.
        return t.left(2) + QLatin1Char('/') + t.mid(2, 2) + QLatin1Char('/') + t.mid(4, 4)
               + QLatin1Char(' ') + t.mid(8, 2) + QLatin1Char(':') + t.mid(10, 2) + QLatin1Char(':')
               + t.mid(12, 2);
    }
    return Erro;
}

QString StatusCupomECF(int modelo)
{
    const QString sim = QStringLiteral("SIM");
    const QString nao = QStringLiteral("NAO");
    switch (modelo) {
    case 1: {
        QList<QByteArray> textos;
        QList<int> flags{0};
        chamar(1, "Bematech_FI_FlagsFiscais", textos, flags);
        MensagemECF = MensagemRetornoECF(1);
        if (MensagemECF != Ok)
            return MensagemECF;
        const QString status = StatusECF(1);
        if (status != Ok)
            return status;
        // SIM only when the low three flag bits equal 1 exactly: flags 9 gives 9 & 7 = 1, so SIM;
        // flags 3 gives NAO.
        return (flags.value(0) & 7) == 1 ? sim : nao;
    }
    case 2:
    case 3: {
        bool lido = false;
        // Only model 2 reads the status here. A reply starting with '1' maps to NAO and any other
        // reply maps to SIM.
        const QString s = consulta13(modelo, nome(modelo, "StatusCupomFiscal"), {buffer(2)}, 0, modelo != 3,
                                     &lido);
        if (!lido)
            return s;
        return s.startsWith(QLatin1Char('1')) ? nao : sim;
    }
    case 4: return CupomAbertoEpson() ? sim : nao;
    // An unknown model gets an empty string here, not "ERRO".
    default: return QString();
    }
}

QString GrandeTotalECF(int modelo)
{
    if (modeloBematech(modelo)) {
        bool lido = false;
        const QString s = consulta13(modelo, nome(modelo, "GrandeTotal"), {buffer(18)}, 0, true, &lido);
        if (!lido)
            return s;
        // total turns a zero or negative grand total into "0".
        return total(s);
    }
    if (modelo == 4) {
        QList<QByteArray> textos{buffer(18)};
        QList<int> inteiros;
        // A failed Epson call answers "ERRO" here, not the decoded state.
        if (chamar(4, "EPSON_Obter_GT", textos, inteiros) != 0)
            return Erro;
        return total(QString::fromLatin1(textos[0]));
    }
    return QString();
}

QString VendaBrutaECF(int modelo)
{
    if (modelo == 1 || modelo == 3) {
        QList<QByteArray> textos;
        QList<int> inteiros;
        // The library writes Retorno.txt at the product root; its return code is not checked, so a
        // stale or missing file decides the answer.
        chamar(modelo, nome(modelo, "MapaResumoMFD"), textos, inteiros);
        const QString unidade = QStringLiteral("C:\\");
        QFile arquivo(RaizUnidadeSistema() + QStringLiteral("/Retorno.txt"));
        if (!arquivo.open(QIODevice::ReadOnly | QIODevice::Text)) {
            return modelo == 1 ? QStringLiteral("Arquivo ") + unidade + QStringLiteral("\\Retorno.txt não encontrado!")
                               : QStringLiteral("Arquivo ") + unidade + QStringLiteral(" Retorno.txt não encontrado!");
        }
        QTextStream entrada(&arquivo);
        QString linha;
        bool achou = false;
        while (!entrada.atEnd()) {
            linha = entrada.readLine();
            // Stops at the first line that begins with "Venda Brut".
            if (linha.startsWith(QLatin1String("Venda Brut"))) {
                achou = true;
                break;
            }
        }
        // An empty file answers "0".
        if (linha.isEmpty() && !achou)
            return QStringLiteral("0");
        // The amount sits in a 16-character field at column 34 for model 1 and column 45 for model
        // 3; only its digits are kept.
        const QString valor = achou ? soNumeros(linha.mid(modelo == 1 ? 33 : 44, 16)) : linha;
        if (valor == QLatin1String("0"))
            return valor;
        return numeroCurto(inteiroDe(valor));
    }
    if (modelo == 2) {
        bool lido = false;
        const QString s = informacaoDaruma("140", 1164, &lido);
        if (!lido)
            return s;
        // Information 140 holds two 18-digit amounts, at offsets 8 and 26; the answer is the first
        // minus the second, e.g. 150000 - 30000 = 120000, which gives "1200".
        const qint64 venda = inteiroDe(s.mid(8, 18)) - inteiroDe(s.mid(26, 18));
        return venda == 0 ? QStringLiteral("0") : numeroCurto(venda);
    }
    if (modelo == 4) {
        QList<QByteArray> textos{buffer(15), buffer(15)};
        QList<int> inteiros;
        if (chamar(4, "EPSON_Obter_Venda_Bruta", textos, inteiros) != 0)
            return MensagemRetornoECF(4);
        return numeroCurto(inteiroDe(QString::fromLatin1(textos[0])));
    }
    return QString();
}

QString DadosUltimaReducaoECF(int modelo)
{
    if (modelo == 1 || modelo == 3) {
        bool lido = false;
        const QString s = consulta13(modelo, nome(modelo, "DadosUltimaReducaoMFD"), {buffer(1278)}, 0, true,
                                     &lido);
        if (!lido)
            return s;
        // The gross sale is the 18-character field at offset 300, digits only.
        return total(soNumeros(s.mid(300, 18)));
    }
    if (modelo == 2) {
        bool lido = false;
        const QString s = informacaoDaruma("140", 1164, &lido);
        if (!lido)
            return s;
        // The same information 140 as in VendaBrutaECF, but only its first amount.
        return total(s.mid(8, 18));
    }
    if (modelo == 4) {
        QList<QByteArray> textos{buffer(1167)};
        QList<int> inteiros;
        if (chamar(4, "EPSON_Obter_Dados_Ultima_RZ", textos, inteiros) != 0)
            return MensagemRetornoECF(4);
        // semTesteZero keeps a negative amount, formatted with its minus sign, instead of
        // answering "0".
        return total(QString::fromLatin1(textos[0]).mid(86, 18), true);
    }
    return QString();
}

// --- actions ---

QString AbreRelatorioGerencialECF(int modelo, const QString &texto)
{
    // Models 1 to 3 open the report by printing its first line through the same function as every
    // later line; Epson needs an explicit open first.
    if (modelo == 1)
        return acao(1, "Bematech_FI_RelatorioGerencial", {(texto + QLatin1Char('\n')).toLatin1()});
    if (modelo == 2 || modelo == 3)
        return acao(modelo, nome(modelo, "RelatorioGerencial"), {texto.toLatin1()});
    if (modelo == 4) {
        const QString r = acao(4, "EPSON_NaoFiscal_Abrir_Relatorio_Gerencial", {QByteArray("1")});
        if (r != Ok)
            return r;
        return acao(4, "EPSON_NaoFiscal_Imprimir_LinhaEX", {texto.toLatin1()});
    }
    return Erro;
}

QString LinhaRelatorioGerencialECF(int modelo, const QString &texto)
{
    if (modelo == 1)
        return acao(1, "Bematech_FI_RelatorioGerencial", {(texto + QLatin1Char('\n')).toLatin1()});
    if (modelo == 2 || modelo == 3)
        return acao(modelo, nome(modelo, "RelatorioGerencial"), {texto.toLatin1()});
    if (modelo == 4)
        return acao(4, "EPSON_NaoFiscal_Imprimir_LinhaEX", {texto.toLatin1()});
    return Erro;
}

QString FechaRelatorioGerencialECF(int modelo)
{
    if (modeloBematech(modelo))
        return acao(modelo, nome(modelo, "FechaRelatorioGerencial"));
    if (modelo == 4)
        return acao(4, "EPSON_NaoFiscal_Fechar_Relatorio_Gerencial", {}, {1});
    return Erro;
}

QString LinhaComprovanteVinculadoECF(int modelo, const QString &texto)
{
    if (modelo == 1)
        return acao(1, "Bematech_FI_UsaComprovanteNaoFiscalVinculado", {(texto + QLatin1Char('\n')).toLatin1()});
    if (modelo == 2 || modelo == 3)
        return acao(modelo, nome(modelo, "UsaComprovanteNaoFiscalVinculado"), {texto.toLatin1()});
    if (modelo == 4)
        return acao(4, "EPSON_NaoFiscal_Imprimir_Linha", {texto.toLatin1()});
    return Erro;
}

QString FechaComprovanteVinculadoECF(int modelo)
{
    if (modeloBematech(modelo))
        return acao(modelo, nome(modelo, "FechaComprovanteNaoFiscalVinculado"));
    if (modelo == 4) {
        // Epson is asked for its coupon state first, and the close is sent only when a voucher
        // ("05") is open.
        if (!ComprovanteVinculadoAbertoEpson())
            return Erro;
        return acao(4, "EPSON_NaoFiscal_Fechar_CCD", {}, {1});
    }
    return Erro;
}

QString FechaPortaECF(int modelo)
{
    QList<QByteArray> textos;
    QList<int> inteiros;
    switch (modelo) {
    case 1:
    case 2:
        // Models 1 and 2 answer OK without calling the library.
        return Ok;
    case 3:
        chamar(3, "ECF_FechaPortaSerial", textos, inteiros);
        return Erro;
    case 4:
        chamar(4, "EPSON_Serial_Fechar_Porta", textos, inteiros);
        return MensagemRetornoECF(4);
    default:
        return Erro;
    }
}

// --- helpers ---

QString FormataValorECF(int decimais, bool tirarSeparador, qint64 valorDecimilesimos)
{
    // The input is in ten-thousandths. 12345 with 2 decimals gives scale 100, (12345 + 50) / 100 =
    // 123, so "1,23". With 6 decimals the value is used unscaled and "00" is appended.
    decimais = qMax(0, decimais);
    const bool negativo = valorDecimilesimos < 0;
    qint64 a = negativo ? -valorDecimilesimos : valorDecimilesimos;
    // To `decimais` places, halves away from zero.
    qint64 escala = 1;
    for (int i = decimais; i < 4; ++i)
        escala *= 10;
    qint64 unidades = decimais >= 4 ? a : (a + escala / 2) / escala;
    QString digitos = QString::number(unidades);
    if (decimais > 4)
        digitos += QString(decimais - 4, QLatin1Char('0'));
    // Left-pads so there is at least one integer digit: 5 units with 2 decimals becomes "005", so
    // "0,05".
    if (digitos.size() <= decimais)
        digitos = QString(decimais - digitos.size() + 1, QLatin1Char('0')) + digitos;
    QString texto = digitos.left(digitos.size() - decimais);
    if (!tirarSeparador && decimais > 0)
        texto += QLatin1Char(',');
    texto += digitos.right(decimais);
    // The minus sign is added only when the rounded value is not zero: -40 with 2 decimals rounds
    // to 0 and gives "0,00".
    if (negativo && unidades != 0)
        texto.prepend(QLatin1Char('-'));
    return texto;
}

bool ComprovanteVinculadoAbertoEpson()
{
    bool ok = false;
    const QString estado = estadoCupomEpson(&ok);
    // State "05" is an open linked voucher; a failed state query counts as not open.
    return ok && estado == QLatin1String("05");
}

bool CupomAbertoEpson()
{
    bool ok = false;
    const QString estado = estadoCupomEpson(&ok);
    // State "01" is an open fiscal coupon.
    return ok && estado == QLatin1String("01");
}

QString NumeroSerieEpson()
{
    QList<QByteArray> textos{buffer(108)};
    QList<int> inteiros;
    if (chamar(4, "EPSON_Obter_Dados_Impressora", textos, inteiros) != 0)
        return MensagemRetornoECF(4);
    // The serial number is the first 20 characters of the printer's data.
    return QString::fromLatin1(textos[0]).left(20);
}

} // namespace corvane::fiscal
