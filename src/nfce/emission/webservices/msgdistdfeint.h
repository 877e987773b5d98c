// The messages of the national document distribution: the request distDFeInt (TDistDFeInt: by
// last NSU, by one NSU or by access key) and the answer retDistDFeInt (TRetDistDFeInt), whose
// documents arrive as docZip entries (Base64 of a gzip-compressed XML document).
//
// Beyond the layout, callers may rely on:
//  - an NSU keeps its fifteen digits (never narrowed to a 32-bit number);
//  - a document is unpacked to at most kTamanhoMaximoDocumento bytes, the answer's documents
//    together to at most kTamanhoMaximoResposta, and its check sum (gzip's CRC-32 and length,
//    zlib's Adler-32, a ZIP entry's CRC-32) must match: a bigger document or answer or a wrong
//    sum ends the reading with an EFiscalDFeException that names the document's NSU;
//  - every length a ZIP entry's header gives is bounded by the data present;
//  - with AoLerDocumento set, each document is handed over as soon as it is read and its text
//    let go before the next is unpacked: an answer holds one unpacked document at a time.
#pragma once

#include "nfce/model/enums/conversao.h"
#include "nfce/model/gerador.h"
#include "nfce/model/leitor.h"
#include "core/decimal4.h"
#include "nfce/model/nfe/colecao.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>

namespace corvane::nfce {

using core::Decimal4;

// The NSU as the layout writes it: fifteen digits, zero-filled; a text that is not a number of
// at most fifteen digits counts as 0.
QString FormatarNSU(const QString &nsu);

class TDistDFeInt
{
public:
    TDistDFeInt(const QString &AVersao, bool AGerarcUFAutor, const QString &AtagchDFe, const QString &AtagconsChDFe,
                const QString &AtagGrupoMsg, const QString &ANameSpace);

    TGerador &Gerador() { return FGerador; }
    TTipoAmbiente tpAmb = taHomologacao;
    int cUFAutor = 0;
    QString CNPJCPF;
    QString ultNSU;
    QString NSU;
    QString Chave;

    // consNSU when NSU is filled, else the key group when Chave is, else distNSU; true without
    // alerts (an invalid key raises the alert "Chave do DFe inválida").
    bool GerarXML();
    // Local time "yyyymmddhhnnss" + "-con-dist-dfe.xml".
    QString ObterNomeArquivo() const;

private:
    TGerador FGerador;
    QString FVersao;
    bool FGerarcUFAutor = true;
    QString FtagchDFe;
    QString FtagconsChDFe;
    QString FtagGrupoMsg;
    QString FNameSpace;
};

class TresDFe
{
public:
    QString chDFe;
    QString CNPJCPF;
    QString xNome;
    QString IE;
    QDateTime dhEmi;
    TTipoNFe tpNF = tnEntrada;
    Decimal4 vNF;
    QString digVal;
    QDateTime dhRecbto;
    QString nProt;
    TSituacaoDFe cSitDFe = snAutorizado;
};

class TresEvento
{
public:
    int cOrgao = 0;
    QString CNPJCPF;
    QString chDFe;
    QDateTime dhEvento;
    TTpEvento tpEvento = teNaoMapeado;
    int nSeqEvento = 0;
    QString xEvento;
    QDateTime dhRecbto;
    QString nProt;
};

class TitensAverbadosCollectionItem
{
public:
    QDateTime dhEmbarque;
    QDateTime dhAverbacao;
    QString nDue;
    int nItem = 0;
    int nItemDue = 0;
    int qItem = 0;
    int motAlteracao = 0;
};
using TitensAverbadosCollection = TColecao<TitensAverbadosCollectionItem>;

class TDetEventoCTe
{
public:
    QString chCTe;
    TpcteModal modal = mdRodoviario;
    QDateTime dhEmi;
    QString nProt;
    QDateTime dhRecbto;
};

class TDetEventoEmit
{
public:
    QString CNPJ;
    QString IE;
    QString xNome;
};

class TprocEvento_DetEvento
{
public:
    QString versao;
    QString descEvento;
    QString nProt;
    QString xJust;
    QString xCorrecao;
    int tpAutor = 0;
    QString verAplic;
    TDetEventoCTe CTe;
    TDetEventoEmit Emit; // the "emit" group (a reserved word under Qt)
    TitensAverbadosCollection itensAverbados;
};

class TprocEvento_RetInfEvento
{
public:
    QString Id;
    TTipoAmbiente tpAmb = taHomologacao;
    QString verAplic;
    int cOrgao = 0;
    int cStat = 0;
    QString xMotivo;
    QString chDFe;
    TTpEvento tpEvento = teNaoMapeado;
    QString xEvento;
    int nSeqEvento = 0;
    QString CNPJDest;
    QString emailDest;
    int cOrgaoAutor = 0;
    QDateTime dhRegEvento;
    QString nProt;
};

class TprocEvento
{
public:
    QString Id;
    int cOrgao = 0;
    TTipoAmbiente tpAmb = taHomologacao;
    QString CNPJ;
    QString chDFe;
    QDateTime dhEvento;
    TTpEvento tpEvento = teNaoMapeado;
    int nSeqEvento = 0;
    QString verEvento;
    TprocEvento_DetEvento detEvento;
    TprocEvento_RetInfEvento RetinfEvento;
};

class TdocZipCollectionItem
{
public:
    QString NSU;
    TSchemaDFe schema = schresNFe;
    QString InfZip;
    TresDFe resDFe;
    TresEvento resEvento;
    TprocEvento procEvento;
    QString XML;
};
using TdocZipCollection = TColecao<TdocZipCollectionItem>;

class TRetDistDFeInt
{
public:
    // Largest unpacked document accepted (a note or event is far smaller).
    static constexpr qsizetype kTamanhoMaximoDocumento = 4 * 1024 * 1024;
    // Largest unpacked size of all the documents of one answer together (at most 50 documents,
    // notes and events of a few hundred kilobytes at the most).
    static constexpr qsizetype kTamanhoMaximoResposta = 32 * 1024 * 1024;

    explicit TRetDistDFeInt(const QString &AtpDFe = QStringLiteral("NFe"));

    TLeitor &Leitor() { return FLeitor; }
    QString versao;
    TTipoAmbiente tpAmb = taHomologacao;
    QString verAplic;
    int cStat = 0;
    QString xMotivo;
    QDateTime dhResp;
    QString ultNSU;
    QString maxNSU;
    TdocZipCollection docZip;
    QString XML;
    // When set, called with each document as soon as it is read, before the next one is
    // unpacked; its XML is emptied when the call returns (the entry keeps the fields read).
    std::function<void(TdocZipCollectionItem &)> AoLerDocumento;

    // False when retDistDFeInt is missing; a document that cannot be decoded, unpacked or read
    // raises EFiscalDFeException (the entries before it stay).
    bool LerXml();
    bool LerXMLFromFile(const QString &CaminhoArquivo);

private:
    void LerDocumento(TdocZipCollectionItem &item, const QString &xml);

    TLeitor FLeitor;
    QString FtpDFe;
};

// The bytes of a compressed document: a gzip member, a zlib stream, the first entry of a ZIP
// archive or raw deflate data, recognised by their first bytes. Raises EFiscalDFeException when
// the data is damaged, its check sum differs or it unpacks to more than `limite` bytes.
QByteArray DescompactarDocumento(const QByteArray &dados, qsizetype limite);

} // namespace corvane::nfce
