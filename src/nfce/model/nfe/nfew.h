// TNFeW: writes a note tree (TNFe) as the XML of an NF-e / NFC-e, layout 4.00 (also 2.00 to 3.10
// by the note's infNFe.Versao).
//
// A build computes the access key (stored back into infNFe.ID, Ide.cNF and Ide.cDV), writes the
// NFe element group by group, the NFC-e supplement, the signature element and, for an authorised
// note, the nfeProc envelope with protNFe. It never refuses data: every problem becomes an alert in
// Gerador().ListaDeAlertas and the value is written unchanged; GerarXml answers whether the alert
// list stayed empty.
//
// Deterministic: the same tree (with the same cNF) gives the same bytes every time, which keeps a
// signature valid when the note is written again after signing. Where a literal reading of the
// layout rules would give XML the official 4.00 schema refuses, the writer writes the form the
// schema accepts (see the comments at each such place).
#pragma once

#include "nfce/model/gerador.h"
#include "nfce/model/nfe/nfe.h"
#include "nfce/model/nfe/nfetxt.h"

#include <QString>

namespace corvane::nfce {

// The consumer's name the test environment (taHomologacao) writes in place of Dest.xNome, as the
// authority requires; a note read back from its file carries it instead of the consumer's name.
inline const QString XNomeHomologacao = QStringLiteral("NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");

class TNFeW
{
public:
    // Switches of the note writer (distinct from the tag writer's options of the same name).
    class TGeradorOpcoes
    {
    public:
        bool AjustarTagNro = true;               // "7" is written "007"
        bool GerarTagIPIparaNaoTributado = true; // IPI group also for a non-taxed IPI situation
        bool GerarTXTSimultaneamente = false;    // the TXT form beside the XML
        bool NormatizarMunicipios = false;       // complete city codes/names from the city tables
        TTagAssinatura GerarTagAssinatura = taSomenteSeAssinada;
        QString PathArquivoMunicipios;
        bool ValidarInscricoes = false;          // check IE and SUFRAMA registrations
        bool ValidarListaServicos = false;       // check the ISSQN service-list item
        bool CamposFatObrigatorios = true;       // invoice fields mandatory from 4.00
        TForcarGeracaoTag ForcarGerarTagRejeicao938 = fgtNunca;
    };

    // The note is not owned and must outlive the writer.
    explicit TNFeW(TNFe *AOwner);

    TGerador &Gerador() { return m_gerador; }
    const TGerador &Gerador() const { return m_gerador; }
    TNFe *NFe() const { return m_nfe; }
    TGeradorOpcoes Opcoes;

    int IdCSRT = 0; // identifier of the technical responsible's code; 0 when none
    QString CSRT;   // the technical responsible's code (only its hash is written)

    // Builds the document into Gerador().ArquivoFormatoXML (and ArquivoFormatoTXT with
    // GerarTXTSimultaneamente). True when no alert was raised.
    bool GerarXml();
    // The NFC-e supplement group (infNFeSupl) and the signature element alone, as a build would
    // write them after infNFe, for a note whose QR code and signature are set after signing: the
    // text written before signing takes them in place. Alerts join Gerador().ListaDeAlertas.
    // Empty when the note has no QR code (no signature).
    QString GerarInfNFeSuplXml();
    QString GerarSignatureXml();
    // The digits of infNFe.ID followed by "-nfe.xml".
    QString ObterNomeArquivo() const;

    // Set by each build.
    bool Usar_tcDe4() const { return FUsar_tcDe4; }
    QString Versao() const { return FVersao; }
    QString ChaveNFe() const { return FChaveNFe; }

private:
    // Group and field writers that also feed the TXT form. Tags, identifiers and descriptions are
    // views (mostly literals): the tag writer copies them only when it raises an alert.
    void grupo(QStringView tag, QStringView id = {});
    void fecha(QStringView tag);
    void campo(TTipoCampo tipo, QStringView id, QStringView tag, int min, int max, int ocorr,
               const QVariant &valor, QStringView descricao = {}, bool parse = true,
               QStringView atributo = {});
    // Text fields: an optional field left empty is skipped here (see nfew.cpp).
    void campo(TTipoCampo tipo, QStringView id, QStringView tag, int min, int max, int ocorr,
               const QString &valor, QStringView descricao = {}, bool parse = true,
               QStringView atributo = {});
    void campoDec(TTipoCampo tipo, QStringView id, QStringView tag, int min, int max, int ocorr,
                  const Decimal4 &valor, QStringView descricao = {});
    // An amount held as a double (unit prices, cane quantities).
    void campoDuplo(TTipoCampo tipo, QStringView id, QStringView tag, int min, int max, int ocorr, double valor,
                    QStringView descricao = {});
    void campoPerc(QStringView id, QStringView tag, int ocorr, const Decimal4 &valor,
                   QStringView descricao = {});
    void campoCNPJCPF(const QString &id1, const QString &id2, const QString &valor, bool obrigatorio = true,
                      bool preencheZeros = true);
    void alerta(QStringView id, QStringView tag, QStringView descricao, const QString &msg);
    void alertaOcorrencias(QStringView id, QStringView tag, QStringView descricao, int maximo);

    bool ver(double versao) const;
    QString comFuso(const QDateTime &dt) const;
    QString uf() const;

    void GerarInfNFe();
    void GerarIde();
    void GerarNFref(const TNFrefCollectionItem &ref);
    void GerarEmit();
    void GerarEnderEmit();
    void GerarAvulsa();
    void GerarDest();
    void GerarEnderDest(QString *ufEscrita);
    void GerarLocal(const TLocal &local, bool retirada);
    void GerarAutXML();
    void GerarDet();
    void GerarProd(const TDetCollectionItem &det);
    void GerarDI(const TProd &prod);
    void GerarDetExport(const TProd &prod);
    template <typename T>
    void GerarCamposLote(const QStringView (&id)[4], const T &lote);
    void GerarRastro(const TProd &prod);
    void GerarVeicProd(const TveicProd &veic);
    void GerarMed(const TProd &prod);
    void GerarArma(const TProd &prod);
    void GerarComb(const TComb &comb);
    void GerarCIDE(const TCIDE &cide);
    void GerarEncerrante(const Tencerrante &enc);
    void GerarImposto(TDetCollectionItem &det);
    void GerarICMS(const TICMS &icms);
    void GerarIPI(TIPI &ipi);
    void GerarII(const TDetCollectionItem &det);
    struct TagsPisCofins;
    static const TagsPisCofins TagsPIS;
    static const TagsPisCofins TagsCOFINS;
    struct ValoresPisCofins
    {
        Decimal4 vBC, aliq, valor, qBCProd, vAliqProd;
    };
    void GerarPisCofins(const TagsPisCofins &t, int codigo, const QString &cst, const ValoresPisCofins &v);
    void GerarPisCofinsST(const TagsPisCofins &t, const ValoresPisCofins &v);
    void GerarPisCofinsCampos(const TagsPisCofins &t, const QStringView (&id)[5], bool porQtde,
                              const ValoresPisCofins &v);
    void GerarPIS(const TPIS &pis);
    void GerarPISST(const TPISST &pisst);
    void GerarCOFINS(const TCOFINS &cofins);
    void GerarCOFINSST(const TCOFINSST &cofinsst);
    void GerarISSQN(const TISSQN &issqn);
    void GerarICMSUFDest(const TICMSUFDest &uf);
    void GerarImpostoDevol(const TDetCollectionItem &det);
    void GerarTotal();
    void GerarTransp();
    void GerarCobr();
    void GerarPag();
    void GerarInfAdic();
    void GerarExporta();
    void GerarCompra();
    void GerarCana();
    void GerarInfRespTec();
    void GerarInfNFeSupl();
    void GerarSignature();
    QString ProtNFeTexto() const;

    struct Endereco
    {
        int cMun = 0;
        QString xMun;
        QString UF;
    };
    Endereco AjustarEndereco(int cPais, int cMun, const QString &xMun, const QString &UF) const;
    struct FormatoEndereco; // the identifiers and limits of an address group (nfew.cpp)
    static const FormatoEndereco FormatoEnderEmit;
    static const FormatoEndereco FormatoEnderDest;
    static const FormatoEndereco FormatoRetirada;
    static const FormatoEndereco FormatoEntrega;
    template <typename T>
    void GerarCamposEndereco(const FormatoEndereco &f, const T &end, int cPais, const Endereco &e);

    TNFe *m_nfe;
    TGerador m_gerador;
    TNFeTXT m_txt;
    bool FUsar_tcDe4 = false;
    QString FVersao;
    QString FChaveNFe;
    double m_versao = 2;
    QString m_marca;      // the item's group tag with its number, reused for every item
};

} // namespace corvane::nfce
