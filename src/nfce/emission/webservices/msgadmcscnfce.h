// The messages of the NFC-e security code (CSC) administration: the request admCscNFCe
// (TAdmCSCNFCe: list the active codes, ask for a new one or revoke one) and the answer
// retAdmCscNFCe (TRetAdmCSCNFCe).
#pragma once

#include "nfce/model/enums/conversao.h"
#include "nfce/model/gerador.h"
#include "nfce/model/leitor.h"
#include "nfce/model/nfe/colecao.h"

#include <QString>

namespace corvane::nfce {

class TAdmCSCNFCe
{
public:
    TGerador &Gerador() { return FGerador; }
    QString Versao;
    TTipoAmbiente tpAmb = taHomologacao;
    TIndOperacao indOP = ioConsultaCSC;
    QString raizCNPJ;
    int idCsc = 0;
    QString codigoCsc;

    // Writes the request (the code to revoke only for ioRevogaCSC); true without alerts.
    bool GerarXML();
    // Local time "yyyymmddhhnnss" + "-ped-csc.xml".
    QString ObterNomeArquivo() const;

private:
    TGerador FGerador;
};

class TRetdadosCscCollectionItem
{
public:
    int idCsc = 0;
    QString codigoCsc;
};
using TRetdadosCscCollection = TColecao<TRetdadosCscCollectionItem>;

class TRetAdmCSCNFCe
{
public:
    TLeitor &Leitor() { return FLeitor; }
    QString versao;
    TTipoAmbiente tpAmb = taHomologacao;
    TIndOperacao indOP = ioConsultaCSC;
    int cStat = 0;
    QString xMotivo;
    TRetdadosCscCollection dadosCsc;

    // False when the answer group is missing; a field that cannot be read raises
    // EFiscalDFeException naming it. An answer without codes gets one empty entry.
    bool LerXml();

private:
    TLeitor FLeitor;
};

} // namespace corvane::nfce
