/*
 * Text helpers and small services for the till. One table of accented letters drives both the
 * printer conversion (ConverteTextoImpressora, then textoParaBytes for the port) and the ASCII
 * folding that RemoveAcentos and the pole display use. Padding and alignment build receipt
 * columns, and the coupon keys are composed from fields of globais(). The file also keeps the
 * process-wide pointers to the installed pole display and fiscal-printer query layer, which
 * DisplayCliente and VerificaSerieECF read. It also converts parameter values to text and shows a
 * small input dialog sized in dialog units.
 */
#include "app/funcoes.h"

#include "app/consultaecf.h"
#include "app/displaycliente.h"
#include "app/globais.h"
#include "platform/ui/dialogservice.h"

#include <QDate>
#include <QDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScreen>

#include <cmath>

namespace corvane::app {

namespace {

// One row of the letter table: the source letter, its replacement for the printer and its ASCII
// fold.
struct Troca
{
    char16_t letra;
    char16_t impressora; // byte of the printer's code page, or a plain letter
    char16_t ascii;
};

// The 50 letters the receipt texts may hold, with the printer's byte and the plain letter.
constexpr Troca trocas[] = {
    {u'ª', 0xA6, u'a'}, {u'º', 0xA7, u'o'},
    {u'À', u'A', u'A'}, {u'Á', u'A', u'A'}, {u'Â', 0x8F, u'A'}, {u'Ã', u'A', u'A'}, {u'Ä', u'A', u'A'},
    {u'Ç', 0x80, u'C'},
    {u'È', u'E', u'E'}, {u'É', 0x90, u'E'}, {u'Ê', u'E', u'E'}, {u'Ë', u'E', u'E'},
    {u'Ì', u'I', u'I'}, {u'Í', u'I', u'I'}, {u'Î', u'I', u'I'}, {u'Ï', u'I', u'I'},
    {u'Ñ', 0xA5, u'N'},
    {u'Ò', u'O', u'O'}, {u'Ó', u'O', u'O'}, {u'Ô', u'O', u'O'}, {u'Õ', u'O', u'O'}, {u'Ö', u'O', u'O'},
    {u'Ù', u'U', u'U'}, {u'Ú', u'U', u'U'}, {u'Û', u'U', u'U'}, {u'Ü', 0x9A, u'U'},
    {u'à', 0x85, u'a'}, {u'á', 0xA0, u'a'}, {u'â', 0x83, u'a'}, {u'ã', 0x86, u'a'}, {u'ä', 0x84, u'a'},
    {u'ç', 0x87, u'c'},
    {u'è', u'e', u'e'}, {u'é', 0x82, u'e'}, {u'ê', 0x88, u'e'}, {u'ë', 0x89, u'e'},
    {u'ì', u'i', u'i'}, {u'í', 0xA1, u'i'}, {u'î', u'i', u'i'}, {u'ï', 0x8B, u'i'},
    {u'ñ', 0xA4, u'n'},
    {u'ò', 0x95, u'o'}, {u'ó', 0xA2, u'o'}, {u'ô', 0x93, u'o'}, {u'õ', u'o', u'o'}, {u'ö', 0x94, u'o'},
    {u'ù', u'u', u'u'}, {u'ú', 0xA3, u'u'}, {u'û', u'u', u'u'}, {u'ü', 0x81, u'u'},
};

// Linear search returning the first row whose letter matches, or nullptr, in which case callers
// leave the character as it is.
const Troca *trocaDe(QChar c)
{
    for (const Troca &t : trocas) {
        if (t.letra == c.unicode())
            return &t;
    }
    return nullptr;
}

} // namespace

QString StrZero(const QString &texto, int width)
{
    // A text already at or over width comes back whole and is never cut; StrZero("42", 5) gives
    // "00042".
    if (texto.size() >= width)
        return texto;
    return QString(width - texto.size(), QLatin1Char('0')) + texto;
}

QString StrZero(qint64 numero, int width)
{
    return StrZero(QString::number(numero), width);
}

QString ConverteTextoImpressora(const QString &texto)
{
    QString result = texto;
    // Non-const iteration replaces characters in place in the copy; characters without a row are
    // left untouched.
    for (QChar &c : result) {
        if (const Troca *t = trocaDe(c))
            c = QChar(t->impressora);
    }
    return result;
}

QByteArray textoParaBytes(const QString &textoImpressora)
{
    QByteArray bytes;
    bytes.reserve(textoImpressora.size());
    for (const QChar c : textoImpressora)
        bytes.append(c.unicode() <= 0xFF ? char(c.unicode()) : '?');
    return bytes;
}

QString AlinhaTexto(const QString &texto, int largura, const QString &preenchimento, int modo)
{
    // Conversion happens before filling, so the fill text is added unconverted and the width
    // counts converted characters.
    QString result = ConverteTextoImpressora(texto);
    // An empty fill could never make the text longer.
    const bool podePreencher = !preenchimento.isEmpty();
    switch (modo) {
    case 0:
        // Example: "ab" with width 5 and fill "-" gives "ab---". A fill longer than one character
        // can overshoot, and left() then cuts the end.
        while (podePreencher && result.size() < largura)
            result += preenchimento;
        // A negative width yields an empty string.
        return result.left(qMax(largura, 0));
    case 1:
        while (podePreencher && result.size() < largura)
            result.prepend(preenchimento);
        // The fill goes in front, but left() still keeps the first characters: "ab" with width 4
        // and fill "xyz" becomes "xyzab", cut to "xyza".
        return result.left(qMax(largura, 0));
    case 2: {
        // An odd width is lowered by one. Width 7 gives c = 6, so "ab" with fill "*" becomes
        // "*ab*" and then "**ab**", because each pass adds the fill on both sides.
        const int c = largura % 2 == 0 ? largura : largura - 1;
        while (podePreencher && result.size() < c)
            result = preenchimento + result + preenchimento;
        return result.left(qMax(c, 0));
    }
    default:
        // Any other mode returns the converted text without padding or cutting.
        return result;
    }
}

QString RemoveAcentos(const QString &texto)
{
    QString result = texto;
    for (QChar &c : result) {
        if (const Troca *t = trocaDe(c))
            c = QChar(t->ascii);
    }
    return result;
}

QString SoNumeros(const QString &texto)
{
    QString result;
    for (const QChar c : texto) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            result += c;
    }
    return result;
}

QString ChaveCupom()
{
    const Globais &g = globais();
    // With SerieCaixa "7" and coupon 15, the key is nineteen zeros and "7", then "001", then ten
    // zeros and "15". That makes 35 characters whenever neither value is longer than its width.
    return StrZero(g.SerieCaixa, 20) + StrZero(QStringLiteral("01"), 3) + StrZero(g.NumeroCupom, 12);
}

QString ChaveCupomItem(int item)
{
    // The item, payment-line and instalment keys are built the same way; item 3 appends "003".
    return ChaveCupom() + StrZero(item, 3);
}

QString ChaveCupomForma(int linha)
{
    return ChaveCupom() + StrZero(linha, 3);
}

QString ChaveCupomCrediario(int parcela)
{
    return ChaveCupom() + StrZero(parcela, 3);
}

QString TributacaoECF(const QString &cst, int modelo, double aliquota)
{
    QString letra;
    if (cst == QLatin1String("060") || cst == QLatin1String("010") || cst == QLatin1String("070"))
        letra = QStringLiteral("F");
    else if (cst == QLatin1String("040") || cst == QLatin1String("030"))
        letra = QStringLiteral("I");
    else if (cst == QLatin1String("041") || cst == QLatin1String("050") || cst == QLatin1String("051")
             || cst == QLatin1String("090"))
        letra = QStringLiteral("N");
    if (!letra.isEmpty())
        return modelo == 4 ? letra : letra + letra;
    // "00,00": two integer digits at least, two decimals, rounded half away from zero.
    const qint64 centesimos = qint64(std::llround(std::fabs(aliquota) * 100.0));
    // Trace: 18 gives 1800 hundredths, so "18" + "00" = "1800"; 7.5 gives 750, so "07" + "50" =
    // "0750". fabs drops the sign, and a rate of 100 or more gives three integer digits.
    return StrZero(QString::number(centesimos / 100), 2) + StrZero(QString::number(centesimos % 100), 2);
}

QString CodigoAliquotaECF(double aliquota)
{
    for (const auto &row : globais().tbAliquota) {
        // Only a rate exactly equal to a row's value matches, and the first such row wins.
        if (row.Aliquota == aliquota)
            return row.Codigo;
    }
    return QStringLiteral("N1");
}

bool RegistraGrandeTotal()
{
    return true;
}

bool VerificaSerieECF()
{
    Globais &g = globais();
    if (g.TipoImpressora != Fiscal)
        return true;
    // Loops until a serial is read or the operator gives up. A missing layer counts as a read
    // error, so the question is asked again on each pass.
    for (;;) {
        ConsultaECF *ecf = consultaECF();
        const QString serie = ecf ? ecf->NumeroSerieECF(0).trimmed() : QStringLiteral("ERRO");
        if (serie == QLatin1String("ERRO")) {
            const bool denovo = ui::dialogs().question(
                QStringLiteral("Erro"),
                QStringLiteral("Erro ao verificar número de série no ECF!\rDeseja tentar outra vez?"),
                ui::MessageIcon::Error);
            if (!denovo)
                return false;
            continue;
        }
        // The trimmed serial must equal SerieCaixa exactly; a mismatch shows the returned serial
        // and answers false without retrying.
        if (serie == g.SerieCaixa)
            return true;
        ui::dialogs().error(QStringLiteral("Erro"),
                            QStringLiteral("O número de sério do ECF não confere com o registrado no PAF!\r"
                                           "A função não será executada!\rMensagem Retornada do ECF: ")
                                + serie);
        return false;
    }
}

namespace {
// Function-local statics hold the installed pointers, and returning a reference lets the setters
// assign through the same slot. Neither object is owned here, and passing nullptr uninstalls it.
DisplayPoste *&displayAtual()
{
    static DisplayPoste *display = nullptr;
    return display;
}
ConsultaECF *&ecfAtual()
{
    static ConsultaECF *layer = nullptr;
    return layer;
}
} // namespace

DisplayPoste *displayPoste()
{
    return displayAtual();
}

void setDisplayPoste(DisplayPoste *display)
{
    displayAtual() = display;
}

ConsultaECF *consultaECF()
{
    return ecfAtual();
}

void setConsultaECF(ConsultaECF *layer)
{
    ecfAtual() = layer;
}

void DisplayCliente(const QString &linha1, const QString &linha2)
{
    DisplayPoste *display = displayPoste();
    // Nothing is sent unless the display state is 1 and a display is installed.
    if (globais().EstadoDisplay != 1 || !display)
        return;
    display->FormFeed();
    // Accents are folded first; toLatin1 then turns any character beyond Latin-1 into '?'.
    display->DispStr(RemoveAcentos(linha1).toLatin1());
    display->LineFeed();
    display->CarRet();
    display->DispStr(RemoveAcentos(linha2).toLatin1());
}

QString ValorParaTexto(const QString &tipo, const QVariant &valor)
{
    // The type letter is matched regardless of case; an unknown letter gives an empty string.
    const QString letra = tipo.toUpper();
    if (letra == QLatin1String("C"))
        return valor.toString();
    if (letra == QLatin1String("N")) {
        bool ok = false;
        const double numero = valor.toDouble(&ok);
        // Invalid or non-numeric values give "0,00". Valid ones use up to 15 significant digits
        // with a comma and no thousands separator, so 1234.5 gives "1234,5".
        if (!ok || !valor.isValid())
            return QStringLiteral("0,00");
        QString texto = QString::number(numero, 'g', 15);
        texto.replace(QLatin1Char('.'), QLatin1Char(','));
        return texto;
    }
    if (letra == QLatin1String("D")) {
        QDate data;
        // Only QDate or QDateTime variants are read. A date held as text, like a null or invalid
        // date, is replaced by today's date.
        if (valor.typeId() == QMetaType::QDate || valor.typeId() == QMetaType::QDateTime)
            data = valor.toDate();
        if (!data.isValid())
            data = QDate::currentDate();
        return data.toString(QStringLiteral("dd/MM/yyyy"));
    }
    if (letra == QLatin1String("I")) {
        bool ok = false;
        const qlonglong numero = valor.toLongLong(&ok);
        return ok && valor.isValid() ? QString::number(numero) : QStringLiteral("0");
    }
    if (letra == QLatin1String("B")) {
        // Only a real bool variant can give "1"; anything else, even the integer 1, gives "0".
        if (valor.typeId() == QMetaType::Bool)
            return valor.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        return QStringLiteral("0");
    }
    return QString();
}

bool CaixaEntrada(const QString &titulo, const QString &prompt, const QString &mascara, QString &texto,
                  bool senha)
{
    QDialog form;
    form.setObjectName(QStringLiteral("CaixaEntrada"));
    form.setWindowTitle(titulo);
    // Dialog units: a quarter of the average letter width across, an eighth of the font's
    // height down.
    const QFontMetrics metrics(form.font());
    const QString letras = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const double x = metrics.horizontalAdvance(letras) / 52.0;
    const double y = metrics.height();
    auto dx = [x](int units) { return int(std::lround(units * x / 4.0)); };
    auto dy = [y](int units) { return int(std::lround(units * y / 8.0)); };
    // Example: with an average letter width of 7 px and a font height of 16 px, the box is 315 by
    // 126 pixels (180 × 7 / 4 and 63 × 16 / 8).
    form.setFixedSize(dx(180), dy(63));

    // All widgets are children of the stack-allocated dialog, which deletes them when the function
    // returns.
    auto *label = new QLabel(prompt, &form);
    label->setObjectName(QStringLiteral("prompt"));
    label->move(dx(8), dy(8));
    label->adjustSize();

    auto *edit = new QLineEdit(&form);
    edit->setObjectName(QStringLiteral("edit"));
    edit->setGeometry(dx(8), dy(19), dx(164), edit->sizeHint().height());
    if (!mascara.isEmpty())
        edit->setInputMask(mascara);
    edit->setMaxLength(255);
    if (senha)
        edit->setEchoMode(QLineEdit::Password);
    edit->setText(texto);
    // The initial text starts selected, so typing replaces it.
    edit->selectAll();

    auto *ok = new QPushButton(QStringLiteral("Ok"), &form);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);
    ok->setGeometry(dx(38), dy(41), dx(50), dy(14));
    QObject::connect(ok, &QPushButton::clicked, &form, &QDialog::accept);
    auto *cancelar = new QPushButton(QStringLiteral("Cancelar"), &form);
    cancelar->setObjectName(QStringLiteral("cancelar"));
    cancelar->setGeometry(dx(92), dy(41), dx(50), dy(14));
    QObject::connect(cancelar, &QPushButton::clicked, &form, &QDialog::reject);

    if (const QScreen *screen = QGuiApplication::primaryScreen())
        form.move(screen->availableGeometry().center() - form.rect().center());

    if (ui::dialogs().exec(form) != QDialog::Accepted)
        return false;
    // Read before returning, while the dialog and its line edit still exist.
    texto = edit->text();
    return true;
}

void AjustaFormatoRegional()
{
    FormatoRegional &f = globais().Formato;
    f.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    f.DecimalSeparator = QLatin1Char(',');
    f.ThousandSeparator = QLatin1Char('.');
    f.ShortDayNames = {QStringLiteral("Dom"), QStringLiteral("Seg"), QStringLiteral("Ter"), QStringLiteral("Qua"),
                       QStringLiteral("Qui"), QStringLiteral("Sex"), QStringLiteral("Sab")};
    f.LongDayNames = {QStringLiteral("Domingo"), QStringLiteral("Segunda"), QStringLiteral("Terça"),
                      QStringLiteral("Quarta"), QStringLiteral("Quinta"), QStringLiteral("Sexta"),
                      QStringLiteral("Sábado")};
    f.ShortMonthNames = {QStringLiteral("Jan"), QStringLiteral("Fev"), QStringLiteral("Mar"), QStringLiteral("Abr"),
                         QStringLiteral("Mai"), QStringLiteral("Jun"), QStringLiteral("Jul"), QStringLiteral("Ago"),
                         QStringLiteral("Set"), QStringLiteral("Out"), QStringLiteral("Nov"), QStringLiteral("Dez")};
    f.LongMonthNames = {QStringLiteral("Janeiro"), QStringLiteral("Fevereiro"), QStringLiteral("Março"),
                        QStringLiteral("Abril"), QStringLiteral("Maio"), QStringLiteral("Junho"),
                        QStringLiteral("Julho"), QStringLiteral("Agosto"), QStringLiteral("Setembro"),
                        QStringLiteral("Outubro"), QStringLiteral("Novembro"), QStringLiteral("Dezembro")};
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
}

} // namespace corvane::app
