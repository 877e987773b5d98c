// The messages of the service status query, layout 4.00: the request consStatServ (TConsStatServ)
// and the answer retConsStatServ (TRetConsStatServ).
//
// The request is written with the tag writer, so its field limits raise alerts instead of
// refusing values; GerarXML answers whether the writer stayed silent. The answer is read with the
// tag reader: the group is searched anywhere in the text (an answer wrapped in another element
// still reads), a root element with a namespace prefix is not found.
#pragma once

#include "nfce/emission/webservices/respostaautoridade.h"
#include "nfce/model/enums/conversao.h"
#include "nfce/model/gerador.h"
#include "nfce/model/leitor.h"

#include <QDateTime>
#include <QString>

namespace corvane::nfce {

// The NF-e XML namespace of every message of the authority.
inline const QString kNameSpaceNFe = QStringLiteral("http://www.portalfiscal.inf.br/nfe");
// The attribute text that the messages' root tags carry: xmlns="<NF-e namespace>".
QString NameSpaceNFeAtributo();

class TConsStatServ
{
public:
    // AVersao: "4.00"; ANameSpace: the xmlns attribute text written unchanged in the root tag;
    // AtagGrupoMsg: suffix of the root element's name; AGerarcUF: whether cUF is written.
    TConsStatServ(const QString &AVersao, const QString &ANameSpace, const QString &AtagGrupoMsg,
                  bool AGerarcUF);

    TGerador &Gerador() { return FGerador; }
    TTipoAmbiente tpAmb = taHomologacao;
    int cUF = 0;

    // Writes the request into Gerador().ArquivoFormatoXML; true when no alert was raised.
    bool GerarXML();
    // Local time "yyyymmddhhnnss" + "-ped-sta.xml".
    QString ObterNomeArquivo() const;

private:
    TGerador FGerador;
    QString FVersao;
    QString FNameSpace;
    QString FtagGrupoMsg;
    bool FGerarcUF = true;
};

class TRetConsStatServ : public RespostaAutoridade
{
public:
    explicit TRetConsStatServ(const QString &AtagGrupoMsg = QString());

    // False when the answer group is missing; a field that cannot be read raises
    // EFiscalDFeException naming it.
    bool LerXml();

    QDateTime dhRecbto;
    int tMed = 0;
    QDateTime dhRetorno;
    QString xObs;

private:
    QString FtagGrupoMsg;
};

} // namespace corvane::nfce
