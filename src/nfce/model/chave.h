// The 44-digit access key of a note and the document utilities around it: the random numeric code
// (cNF), printing keys and numbers in groups, import/export document numbers, the empty signature
// template and the identifier of the element to sign, city-name tables and the CSRT hash.
#pragma once

#include "core/relogio.h"

#include <QDate>
#include <QDateTime>
#include <QString>

// Digest of hashes and signatures (the signing facade's setting; SHA-1 unless configured).
enum TSSLDgst { dgstMD2, dgstMD4, dgstMD5, dgstRMD160, dgstSHA, dgstSHA1, dgstSHA256, dgstSHA512 };

namespace corvane::nfce {

// Builds the key: cUF (2), YYMM of the emission date (4), the issuer's CNPJ or CPF digits padded
// to 14, model (2), series (3), note number (9), emission type (1), cNF (8) and the check digit.
// cNF 0 or -1 asks for a random code (GerarCodigoNumerico), -2 or less gives 00000000.
//
// A part that does not fit its width (more digits than the field holds) or is negative, a state
// code that is not one (an unknown state converted to -1, say), or an unset emission date is
// refused: the result is the empty text and *erro (when given) says which part and why. A key
// is never cut to fit.
QString MontarChaveAcesso(int cUF, const QString &CNPJCPF, int serie, const QDateTime &dEmi, int nNF,
                          int tpEmis, int cNF, int modelo, QString *erro = nullptr);

// A random cNF from 0 to 99,999,998 that ValidarCodigoNumerico accepts for this note number.
int GerarCodigoNumerico(int nNF);

// The generator behind GerarCodigoNumerico: SplitMix64, our own fixed algorithm, so the same seed
// gives the same codes on every machine and compiler. It is separate from any other random source
// of the program.
class GeradorCodigoNumerico
{
public:
    explicit GeradorCodigoNumerico(quint64 seed) : m_state(seed) {}
    quint64 proximo();
    // Uniform integer from 0 to limite - 1 (limite > 0), without modulo bias.
    quint64 proximoAte(quint64 limite);
    // A valid cNF for the note number.
    int codigoNumerico(int nNF);

private:
    quint64 m_state;
};

// The process's generator, seeded once per run from the clock and the process id.
GeradorCodigoNumerico &GeradorCodigoNumericoGlobal();
// Restarts the process's generator from a seed (repeatable runs, tests).
void SemearCodigoNumerico(quint64 seed);

// The digits of the text in groups of four separated by one blank.
QString FormatarChaveAcesso(const QString &chave);
// The trimmed text zero-filled to nine characters, shown as 999.999.999.
QString FormatarNumeroDocumento(const QString &numero);

// Import and export document numbers. `hoje` is the computer's date unless a caller gives one.
bool ValidarNumeroDI(const QString &numero, const QDate &hoje = core::hoje());
bool ValidarNumeroDIComDigito(const QString &numero, const QDate &hoje = core::hoje());
bool ValidarNumeroRE(const QString &numero, const QDate &hoje = core::hoje());
bool ValidarNumeroDrawback(const QString &numero, const QDate &hoje = core::hoje());
bool ValidarNumeroRECOPI(const QString &numero);
bool ValidarNVE(const QString &nve);

// True when the text holds a signature element (any letter case).
bool XmlEstaAssinado(const QString &xml);
// The empty enveloped-signature template, one line, for the signing facade to fill.
QString MontarModeloAssinatura(const QString &URI, bool comX509Data, const QString &idSignature,
                               TSSLDgst digest = dgstSHA1);
// The identifier value of the element to sign (attribute "Id" unless named). Empty when the
// element or the attribute is absent; throws EFiscalDFeException when the value's quotes are
// missing.
QString ExtrairURI(const QString &xml, const QString &docElement, const QString &idAttr = QString());

// City tables "MunIBGE-UF<code>.txt" in `pasta` (default "MunIBGE" under the program folder
// given by CORVANE_PDV_HOME, else the executable's folder).
QString ObterNomeMunicipio(const QString &uf, int codigo, const QString &pasta = QString());
int ObterCodigoMunicipio(const QString &nome, const QString &uf, const QString &pasta = QString());

// Base64 of SHA-1 over the technical responsible's code followed by the access key (28 chars).
QString CalcularHashCSRT(const QString &CSRT, const QString &chave);

} // namespace corvane::nfce
