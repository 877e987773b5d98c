// TNotasFiscais: the emission component's working list of notes; NotaFiscal: one note of it, the
// note tree TNFe with its XML texts, file name and check results.
//
// The road of a note: Add -> filled by the caller -> GerarXML (XMLOriginal, access key) ->
// Assinar (XMLAssinado, signature read back, NFC-e QR code and consultation address, signed file
// saved when configured) -> Validar (schema) -> sent (the web services store the protocol in
// NFe.procNFe and put the authorised envelope in XMLOriginal) -> GravarXML.
// A note loaded from a file starts as signed or as sent, as the file says.
//
// Failures raise EFiscalNFeException (or the component's EFiscalDFeException when it comes from
// the component or the facade); a failed step leaves the note's earlier texts in place.
#pragma once

#include "nfce/emission/component/fiscalnfeexception.h"
#include "nfce/model/nfe/nfe.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QIODevice;

namespace corvane::nfce {

class TFiscalDFe;
class TFiscalNFe;
class TConfiguracoesNFe;
class TNotasFiscais;
class TNFeW;
class TNFeR;

class NotaFiscal
{
public:
    explicit NotaFiscal(TNotasFiscais &lista);
    ~NotaFiscal();
    NotaFiscal(const NotaFiscal &) = delete;
    NotaFiscal &operator=(const NotaFiscal &) = delete;

    // Copies the note tree and the texts of another note (the list's Items write).
    void Assign(const NotaFiscal &source);

    TNFe &NFe() { return *m_nfe; }
    const TNFe &NFe() const { return *m_nfe; }

    // Full path of the note's XML file; empty until the note is saved or loaded.
    QString NomeArq;

    QString XMLOriginal() const { return m_xmlOriginal; }
    // Stored as UTF-8 text under the declaration <?xml version="1.0" encoding="UTF-8"?> (another
    // declaration is replaced); a text with a signature also becomes XMLAssinado, any other text
    // clears XMLAssinado.
    void SetXMLOriginal(const QString &value);
    // The signed XML; reading it while empty signs the note first.
    QString XMLAssinado();
    QString XML() const { return m_xmlOriginal; }
    void SetXML(const QString &value) { LerXML(value); }

    QString Alertas() const { return m_alertas; }
    QString ErroValidacao() const { return m_erroValidacao; }
    QString ErroValidacaoCompleto() const { return m_erroValidacaoCompleto; }
    QString ErroRegrasdeNegocios() const { return m_erroRegrasdeNegocios; }
    void SetErroRegrasdeNegocios(const QString &value) { m_erroRegrasdeNegocios = value; }

    // Views of the authorisation in NFe.procNFe.
    int cStat() const;
    QString Msg() const;
    bool Confirmada() const { return GetConfirmada(); }
    bool GetConfirmada() const;
    bool Processada() const;
    bool Cancelada() const;
    // The digits of NFe.infNFe.ID (the 44-digit access key).
    QString NumID() const;

    // Writes XMLOriginal from the note tree (computing the access key) and answers it.
    QString GerarXML();
    // The note in the TXT layout.
    QString GerarTXT();
    // Checks the certificate belongs to the issuer (unless OnAntesDeAssinar is set), signs infNFe,
    // reads the signature back, adds the NFC-e QR code and consultation address and, with
    // Arquivos.Salvar on and SalvarApenasNFeProcessadas off, saves the signed file.
    void Assinar();
    // Validates XMLAssinado (else XMLOriginal) against the schema; raises on failure.
    void Validar();
    // True when the signature of the XML is valid; else ErroValidacao says why.
    bool VerificarAssinatura();
    // The authority's rejection rules over the note tree (regrasnegocio.h); true when none is
    // broken, else ErroRegrasdeNegocios lists them. `agora` stands for the current time when given.
    bool ValidarRegrasdeNegocios(const QDateTime &agora = QDateTime());
    // Reads an XML text (a note, a signed note or an nfeProc envelope) into the note tree.
    bool LerXML(const QString &AXML);
    // Fills the note from INI text or from the name of an INI file (nfce/model/ini/nfeini.h), then
    // generates its XML. An invalid argument, a missing file or an unreadable value raises
    // EFiscalNFeException; the note keeps what was read before the failure.
    bool LerArqIni(const QString &AIniString);
    // The note's INI text; raises "<NFCe|NFe> Inconsistente para gerar INI. Chave Inválida." when
    // infNFe.ID holds no valid access key.
    QString GerarNFeIni() const;

    // Saves XMLOriginal (generated first when empty) under CalcularNomeArquivoCompleto. The same
    // text already saved by this note to the same file (still there) is not written again.
    // Sincronizar false: a copy, not waited on to reach the disk (see TFiscalDFe::Gravar).
    bool GravarXML(const QString &NomeArquivo = QString(), const QString &PathArquivo = QString(),
                   bool Sincronizar = true);
    bool GravarTXT(const QString &NomeArquivo = QString(), const QString &PathArquivo = QString());
    // Empties the device and writes XMLOriginal (generated first when empty) as UTF-8.
    bool GravarStream(QIODevice &AStream);

    // The default file name: key digits + "-nfe.xml" ("ID Inválido. Impossível Salvar XML" without
    // a key).
    QString CalcularNomeArquivo() const;
    // The default folder: Arquivos.GetPathNFe for the issuer, the model and the emission date (when
    // EmissaoPathNFe) or today, with a trailing separator.
    QString CalcularPathArquivo();
    // A name with a folder of its own keeps it; else the given folder (or the default one).
    QString CalcularNomeArquivoCompleto(QString NomeArquivo = QString(), QString PathArquivo = QString());

    void Imprimir();
    void ImprimirPDF();
    // No mail component is ever attached: raises "Componente FiscalMail não associado".
    void EnviarEmail(const QString &sPara, const QString &sAssunto, const QStringList &sMensagem,
                     bool EnviaPDF = true, const QStringList &sCC = {}, const QStringList &Anexos = {},
                     const QStringList &sReplyTo = {});

    TNFeW &Writer() { return *m_writer; }
    TNFeR &Reader() { return *m_reader; }

private:
    TFiscalNFe &fiscal() const;
    TConfiguracoesNFe &config() const;
    // XMLAssinado (or XMLOriginal) reduced to the declaration and the NFe element.
    QString textoParaValidar() const;
    void prepararWriter(bool txt);
    // The signature's values, read from the text of a signed note or of its Signature element.
    void lerAssinatura(QStringView texto);
    // Whether the written text can take the supplement group and the signature after infNFe.
    bool podeCompletar(const QString &escrito) const;
    bool completarAssinado(const QString &escrito, quint64 geracao);

    TNotasFiscais &m_lista;
    std::unique_ptr<TNFe> m_nfe;
    std::unique_ptr<TNFeW> m_writer;
    std::unique_ptr<TNFeR> m_reader;
    QString m_xmlOriginal;
    QString m_xmlAssinado;
    quint64 m_geracaoAssinado = 0; // the signer's document in memory is this note's signed text
    struct Gravado
    {
        QString texto;
        bool sincronizado = false;
    };
    QHash<QString, Gravado> m_gravados; // the texts this note saved, by file
    bool gravar(const QString &caminho, const QString &texto, bool sincronizar);
    QString m_alertas;
    QString m_erroValidacao;
    QString m_erroValidacaoCompleto;
    QString m_erroRegrasdeNegocios;
};

class TNotasFiscais
{
public:
    // The owner must be a TFiscalNFe: anything else raises "AOwner deve ser do tipo TFiscalNFe".
    explicit TNotasFiscais(TFiscalDFe *AOwner);
    ~TNotasFiscais();
    TNotasFiscais(const TNotasFiscais &) = delete;
    TNotasFiscais &operator=(const TNotasFiscais &) = delete;

    TFiscalNFe &FiscalNFe() const { return *m_fiscal; }
    TConfiguracoesNFe &Configuracoes() const;
    // Name path of the items (persistence).
    static QString NamePath() { return QStringLiteral("NotaFiscal"); }

    NotaFiscal *Add();
    NotaFiscal *Insert(int Index);
    int Count() const { return int(m_items.size()); }
    // The note at a zero-based index; nullptr outside the list.
    NotaFiscal *Items(int Index) const { return GetItem(Index); }
    NotaFiscal *GetItem(int Index) const;
    // Copies the given note into the one at the index (ignored outside the list).
    void SetItem(int Index, const NotaFiscal &Value);
    void Clear();

    void GerarNFe();
    void Assinar();
    void Validar();
    bool VerificarAssinatura(QString &Erros);
    // Each note's business rules; the texts of the failing notes, each followed by "\r\n".
    bool ValidarRegrasdeNegocios(QString &Erros);

    void Imprimir();
    void ImprimirCancelado();
    void ImprimirResumido();
    void ImprimirPDF();
    void ImprimirResumidoPDF();

    // Loads the notes of an XML file (each gets NomeArq = the path); a missing file raises.
    bool LoadFromFile(const QString &CaminhoArquivo, bool AGerarNFe = false);
    bool LoadFromStream(QIODevice &AStream, bool AGerarNFe = false);
    // Splits the text into notes (NFe, or nfeProc envelopes) and reads each; true when the list
    // holds any note afterwards.
    bool LoadFromString(QString AXMLString, bool AGerarNFe = false);

    // Adds a note read from INI text or an INI file (NotaFiscal::LerArqIni); true when the list
    // holds a note afterwards. A failed reading raises and takes the half-filled note back out of
    // the list.
    bool LoadFromIni(const QString &AIniString);
    // The INI text of the first note; empty for an empty list.
    QString GerarIni() const;

    // GravarXML of each note with the file and folder parts of the argument; stops at the first
    // false and answers the last result.
    bool GravarXML(const QString &PathNomeArquivo = QString());
    bool GravarTXT(const QString &PathNomeArquivo = QString());

private:
    TFiscalNFe *m_fiscal = nullptr;
    std::vector<std::unique_ptr<NotaFiscal>> m_items;
};

} // namespace corvane::nfce
