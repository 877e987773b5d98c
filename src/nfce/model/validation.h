// Field checks, state codes, access-key fields and text helpers of the NFC-e model.
//
// None of these raises for bad input (except ExtrairDigitoChaveAcesso on a text without digits):
// a rejected value is reported as false, 0 or the empty text. The document checks (CNPJ, CPF,
// GTIN and its GS1 prefix, state registration of every state) are this library's own validator.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace corvane::nfce {

// --- State codes (IBGE) ---------------------------------------------------------------------
// Two-letter abbreviation; "DF" for 90 and 91; empty when the code is not a state.
QString CodigoParaUF(int codigo);
// State code of an abbreviation (exact case); 0 for "EX" and any text that is not a state.
int UFparaCodigo(const QString &uf);
// True for the 27 abbreviations and "EX" (exact case).
bool ValidarUF(const QString &uf);
// True for the 27 state codes and the national codes 90 and 91.
bool ValidarCodigoUF(int codigo);

// --- Access key -----------------------------------------------------------------------------
// Key texts may carry other characters (a leading "NFe", blanks): only the digits count.
bool ValidarChaveAcesso(const QString &chave);
// Check digit (modulo 11, weights 2..9 from the right) of a 43-digit text; true only when the
// text holds exactly 43 digits.
bool CalcularDigitoChaveAcesso(int &digito, const QString &texto);
QString ExtrairModeloChaveAcesso(const QString &chave);
int ExtrairUFChaveAcesso(const QString &chave);
QString ExtrairCNPJChaveAcesso(const QString &chave);
int ExtrairSerieChaveAcesso(const QString &chave);
int ExtrairCodigoChaveAcesso(const QString &chave);
int ExtrairTipoEmissaoChaveAcesso(const QString &chave);
// The last digit; throws EFiscalDFeException when the text holds no digit.
int ExtrairDigitoChaveAcesso(const QString &chave);

// --- Other checks ---------------------------------------------------------------------------
bool ValidarAAMM(const QString &aamm);
bool ValidarCodigoMunicipio(int codigo);
// 1 listed country, 0 unlisted with a right check digit, -1 wrong check digit.
int ValidarCodigoPais(int codigo);
// Service-list item as an integer (14.01 is 1401).
bool ValidarItemListaServico(int codigo);
bool ValidarISUF(const QString &isuf);
bool ValidarModeloRefNF(int modelo, double versao);
// False when cNF equals the note number or one of the 20 forbidden sequences.
bool ValidarCodigoNumerico(int cNF, int nNF);

// Document checks. Punctuation (". - / " and blanks) is ignored; any other non-digit refuses.
bool ValidarCNPJ(const QString &cnpj);
bool ValidarCPF(const QString &cpf);
// CNPJ when the text has more than 11 digits, else CPF.
bool ValidarCNPJouCPF(const QString &documento);
// GTIN-8, -12, -13 or -14 with its GS1 check digit.
bool ValidarGTIN(const QString &gtin);
// True when the GTIN's GS1 prefix is assigned for trade items (not restricted circulation,
// coupons, refund receipts or unassigned ranges).
bool ValidarPrefixoGTIN(const QString &gtin);
// State registration for a state (abbreviation, exact case). "ISENTO" is accepted for every state.
bool ValidarIE(const QString &ie, const QString &uf);

// --- Text helpers ---------------------------------------------------------------------------
// Element content: accents removed when asked, the five XML-special characters escaped, double
// blanks collapsed when asked, line breaks replaced when asked, trimmed.
QString FiltrarTextoXML(bool retirarEspacos, const QString &texto, bool retirarAcentos = true,
                        bool substituirQuebrasLinha = true,
                        const QString &quebraDeLinha = QStringLiteral(";"));
// The same text as FiltrarTextoXML, appended to `destino` without intermediate copies (the tag
// writer's path for every field).
void AcrescentarTextoXML(QString &destino, QStringView texto, bool retirarEspacos, bool retirarAcentos,
                         bool substituirQuebrasLinha, QStringView quebraDeLinha);
// The text with the five XML-special characters escaped ("&amp;", "&lt;", "&gt;", "&quot;",
// "&#39;") and nothing else changed: for an attribute value or an element's text as it is.
QString EscaparTextoXML(QString texto);
// Undoes the escaping of an element's text: a CDATA section loses its first marker pair only;
// otherwise every reference is decoded once, in one pass: the five named ones ("&amp;", "&lt;",
// "&gt;", "&quot;", "&#39;") and the numeric ones (&#xHHHH; and &#DDDD;) as the characters whose
// code points they name. So "&amp;lt;" reads back as the typed "&lt;". Trimmed.
QString RestaurarTextoXML(const QString &texto);
// Offset (from 0) of the first byte that does not belong to a well-formed UTF-8 sequence
// (overlong forms, surrogates and code points above U+10FFFF included), or -1 when every byte
// does.
qsizetype PosicaoByteInvalidoUTF8(QByteArrayView bytes);
// Bytes as UTF-8 text. A byte-order mark is dropped. A malformed sequence becomes U+FFFD and
// the offset of the first one goes to *posicaoInvalida (-1 when none), so the caller can name it
// instead of guessing another encoding.
QString DecodificarUTF8(QByteArrayView bytes, qsizetype *posicaoInvalida = nullptr);
// Letters with diacritics become their base letters; any other character outside printable ASCII
// (line feed and carriage return excepted) becomes a blank.
QString RemoverAcentos(const QString &texto);
QString CompletarNumeroEndereco(bool corrigir, const QString &nro);
bool TextoEhNumerico(const QString &texto);
// The list is "|item|item|...|"; true when the text begins with one of the non-empty items.
bool ConstaNaLista(const QString &texto, const QString &lista);
// 1-based position of `sub` at or after `inicio` (1 or more), 0 when none.
int PosAPartirDe(const QString &sub, const QString &texto, int inicio);
template <typename T>
T IIf(bool condicao, const T &verdadeiro, const T &falso)
{
    return condicao ? verdadeiro : falso;
}

// Number of characters (Unicode code points) of a text: an accented letter counts one.
int ContarCaracteres(const QString &texto);
int ContarCaracteres(QStringView texto);
// Only the decimal digits of a text.
QString SoDigitos(const QString &texto);
// Drops trailing and leading blanks and control characters (code points up to U+0020).
QString TrimControle(const QString &texto);

} // namespace corvane::nfce
