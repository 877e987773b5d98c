// TGerador: builds the text of an XML document one group tag and one field at a time.
//
// Every field comes with its layout identifier, tag, type, length limits, occurrence and a short
// description. The writer formats the value by its type, decides whether the tag is written at all
// and collects an alert for each value that breaks the field's limits. It never refuses a value and
// never throws: the alerts gather in ListaDeAlertas and the caller decides what to do with them.
//
// Lengths are counted in characters (an accented letter is one), after zero padding and before
// any escaping. Text content is always escaped for XML: fields written with ParseTextoXML go
// through FiltrarTextoXML; fields written without it keep their text (no accent removal, no blank
// collapsing) but still have "&", "<" and ">" escaped, except a content that is exactly one CDATA
// section (the QR-code text), which is written as given.
#pragma once

#include "core/decimal4.h"
#include "nfce/model/enums/itens.h"

#include <QString>
#include <QStringList>
#include <QVarLengthArray>
#include <QVariant>

#include <optional>

namespace corvane::nfce {

using core::Decimal4;

class TGerador;

// Formatting options of a TGerador (public fields, defaults below).
class TGeradorOpcoes
{
public:
    QChar DecimalChar = u'.';           // decimal separator of the decimal types
    bool SomenteValidar = false;        // run the checks and raise the alerts, write nothing
    bool IdentarXML = false;            // indent every tag line and end it with CR LF
    bool RetirarEspacos = true;         // collapse runs of blanks in filtered texts
    bool RetirarAcentos = true;         // remove accents from filtered texts
    int TamanhoIdentacao = 3;           // blanks per indentation level
    bool SuprimirDecimais = false;      // a whole decimal value is written without decimals
    bool TagVaziaNoFormatoResumido = true; // empty mandatory field as "<TAG/>"
    QString FormatoAlerta = QStringLiteral("TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.");
    QString QuebraLinha;                // kept for the caller; the writer does not read it

    int NivelIdentacao() const { return FNivelIdentacao; }

private:
    friend class TGerador;
    int FNivelIdentacao = 0;
};

class TGerador
{
public:
    TGerador() = default;

    QString ArquivoFormatoXML;     // the XML built so far; callers clear it before a new document
    QString ArquivoFormatoTXT;     // the TXT form (filled only with a TXT layout)
    QStringList LayoutArquivoTXT;  // TXT layout lines; empty unless TXT output is wanted
    QStringList ListaDeAlertas;    // one formatted alert per entry, in the order raised
    QString IDNivel;               // upper-cased identifier of the last group tag written
    TGeradorOpcoes Opcoes;
    QString Prefixo;               // namespace prefix of the ...NFSe variants
    QString FIgnorarTagNivel;      // "|entry|entry|": groups kept out of the alerts' tag path
    QString FIgnorarTagIdentacao;  // "|entry|entry|": groups that lower the indentation by one

    // Path of the open groups, each as "<" + tag text + ">" (used in alerts).
    QString TagNivel() const { return QString(reinterpret_cast<const QChar *>(m_caminho.data()), m_caminho.size()); }

    // A group tag: TAG is the text between the angle brackets ("ide", "det nItem=\"1\"", "/ide").
    void wGrupo(const QString &TAG, const QString &ID = QString(), bool Identar = true);
    // The same over views, for callers that keep their tags as literals: nothing is copied unless
    // an alert is raised.
    void wGrupo(QStringView TAG, QStringView ID = {}, bool Identar = true);
    // Closes the group TAG: the same as wGrupo("/" + TAG), without building that text.
    void wFecharGrupo(QStringView TAG);
    // One field; ocorrencias is 1 for a mandatory field, 0 for an optional one. valor may hold a
    // text, an integer, a double, a Decimal4, a QDateTime/QDate/QTime or a bool.
    void wCampo(TTipoCampo Tipo, const QString &ID, const QString &TAG, qint16 min, qint16 max,
                qint16 ocorrencias, const QVariant &valor, const QString &Descricao = QString(),
                bool ParseTextoXML = true, const QString &Atributo = QString());
    void wCampo(TTipoCampo Tipo, QStringView ID, QStringView TAG, qint16 min, qint16 max, qint16 ocorrencias,
                const QVariant &valor, QStringView Descricao = {}, bool ParseTextoXML = true,
                QStringView Atributo = {});
    // wCampo for an amount (tcDe2 to tcDe10) or a text (tcStr) as it stands, without a QVariant
    // or a copy: the same bytes. False when the field needs wCampo's whole road (it raises an
    // alert, it is an empty mandatory field, an option changes its form); nothing is written then,
    // and the caller hands it to wCampo.
    bool wCampoDecimalDireto(TTipoCampo Tipo, QStringView TAG, qint16 min, qint16 max, qint16 ocorrencias,
                             const Decimal4 &valor);
    bool wCampoTextoDireto(QStringView TAG, qint16 min, qint16 max, qint16 ocorrencias, const QString &valor,
                           bool ParseTextoXML = true, QStringView Atributo = {});
    // The same for an amount held as a double (a unit price).
    bool wCampoDuploDireto(TTipoCampo Tipo, QStringView TAG, qint16 min, qint16 max, qint16 ocorrencias,
                           double valor);
    // A document number written as "CNPJ" or "CPF" by its digit count.
    void wCampoCNPJCPF(const QString &ID1, const QString &ID2, const QString &CNPJCPF,
                       bool obrigatorio = true, bool PreencheZeros = true);
    // CNPJ / CPF of a party in a country (1058 is Brazil; elsewhere an empty element).
    void wCampoCNPJ(const QString &ID, const QString &CNPJ, int cPais, bool obrigatorio);
    void wCampoCPF(const QString &ID, const QString &CPF, int cPais, bool obrigatorio);
    // Adds one formatted alert; an empty (blank) message is ignored.
    void wAlerta(const QString &ID, const QString &TAG, const QString &Descricao, const QString &Alerta);
    // Appends ready-made XML unchanged.
    void wTexto(const QString &Texto);
    // Saves the XML (or the TXT form) to a file as one line followed by CR LF, UTF-8.
    bool SalvarArquivo(const QString &CaminhoArquivo, TFormatoGravacao FormatoGravacao = fgXML);

    void wCampoNFSe(TTipoCampo Tipo, const QString &ID, const QString &TAG, qint16 min, qint16 max,
                    qint16 ocorrencias, const QVariant &valor, const QString &Descricao = QString(),
                    bool ParseTextoXML = true, const QString &Atributo = QString());
    void wGrupoNFSe(const QString &TAG, const QString &ID = QString(), bool Identar = true);

private:
    // An ignore list ("|entry|entry|") split once and kept until its text changes; answers as
    // ConstaNaLista does.
    struct ListaDeTags
    {
        QString texto;
        QStringList itens;
        quint64 iniciais[2] = {0, 0}; // the first characters of the entries (ASCII), as bits
        bool consta(QStringView tag, const QString &lista, bool fechamento = false);
    };
    void abrirGrupo(QStringView TAG, QStringView ID, bool Identar);
    void fecharGrupo(QStringView nome, bool Identar);

    int indentation() const; // blanks before a line when indenting
    QVarLengthArray<char16_t, 256> m_caminho;        // the path TagNivel() answers
    QVarLengthArray<qsizetype, 16> m_entradasNivel; // where each "<tag>" of the path begins
    ListaDeTags m_ignorarNivel;
    ListaDeTags m_ignorarIdentacao;
};

// Content of a decimal field with `places` decimals for any value wCampo accepts; nullopt when
// the value is not a number. *zero tells whether the written value is zero.
std::optional<QString> FormatarValorDecimal(const QVariant &valor, int places, QChar decimalChar,
                                            bool suprimirDecimais, bool *zero);

} // namespace corvane::nfce
