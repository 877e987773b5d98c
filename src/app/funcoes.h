// General routines shared by the sale, the back-office screens and the printer layer:
// text filling and alignment for receipts, the receipt printer's code page, accent folding,
// digits only, the keys of the coupon rows, the fiscal-printer tax code of an item, the
// customer pole display, the run-time input box and the regional format.
//
// The name/value parameters of CONFIG (LerParametro, GravarParametro) are in parametros.h.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace corvane::app {

// Prepends "0" until the text has `width` characters; a longer text is returned whole.
QString StrZero(const QString &texto, int width);
QString StrZero(qint64 numero, int width);

// The receipt printer's code page: 50 accented Latin-1 letters become the printer's byte
// (carried as the QChar of that byte value, 0x80-0xFF) or a plain letter; other characters
// are unchanged. `textoParaBytes` turns such a text into the bytes sent to the port.
QString ConverteTextoImpressora(const QString &texto);
QByteArray textoParaBytes(const QString &textoImpressora);

// Converts the text for the printer, then fills and cuts it to `largura`:
// modo 0 fills on the right, 1 on the left, 2 centres it in `largura` (or `largura` - 1 when
// odd); the first characters are kept when it is cut. Other modes only convert.
QString AlinhaTexto(const QString &texto, int largura, const QString &preenchimento, int modo);

// Folds the 50 accented letters (and ª º) to plain ASCII.
QString RemoveAcentos(const QString &texto);

// The characters 0-9 of the text, in order.
QString SoNumeros(const QString &texto);

// Keys of the coupon rows, built from SerieCaixa and NumeroCupom:
// StrZero(SerieCaixa, 20) + "001" + StrZero(NumeroCupom, 12), and that key + StrZero(n, 3).
QString ChaveCupom();
QString ChaveCupomItem(int item);
QString ChaveCupomForma(int linha);
QString ChaveCupomCrediario(int parcela);

// The fiscal-printer tax code of an item: F/I/N for the substitution, exempt and untaxed CSTs
// (doubled unless the model is 4), else the rate as "00,00" with its digits only (18 -> 1800).
QString TributacaoECF(const QString &cst, int modelo, double aliquota);

// The code of the fiscal printer's rate table (tbAliquota) for a rate; "N1" when none.
QString CodigoAliquotaECF(double aliquota);

// Always true.
bool RegistraGrandeTotal();

// The fiscal printer's serial number checked against SerieCaixa. With no fiscal printer
// configured (TipoImpressora other than Fiscal) there is nothing to check and it answers true.
bool VerificaSerieECF();

// Mirrors two lines on the customer pole display while it is open (EstadoDisplay = 1).
void DisplayCliente(const QString &linha1, const QString &linha2);

// A parameter value as the text stored in CONFIG.PARVAL for its type letter
// (C, N, D, I, B; compared in upper case).
QString ValorParaTexto(const QString &tipo, const QVariant &valor);

// A small input box through the dialog service: true when the operator pressed "Ok" (`texto`
// then holds what was typed), false for "Cancelar" (`texto` unchanged).
bool CaixaEntrada(const QString &titulo, const QString &prompt, const QString &mascara, QString &texto,
                  bool senha);

// Sets the program's regional format (dates dd/mm/yyyy, decimal comma, thousands dot, the
// Portuguese day and month names) and Qt's default locale to Brazilian Portuguese.
void AjustaFormatoRegional();

} // namespace corvane::app
