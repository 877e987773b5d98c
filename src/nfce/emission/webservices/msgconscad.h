// The messages of the taxpayer register query: the request ConsCad (TConsCad) and the answer
// retConsCad (TRetConsCad) with one entry per register found (TInfCadCollectionItem).
#pragma once

#include "nfce/model/gerador.h"
#include "nfce/model/leitor.h"
#include "nfce/model/nfe/colecao.h"

#include <QDateTime>
#include <QString>

namespace corvane::nfce {

class TConsCad
{
public:
    TGerador &Gerador() { return FGerador; }
    QString UF;
    QString IE;
    QString CNPJ;
    QString CPF;
    QString Versao;

    // One key is written: IE, else CNPJ (a value of 11 digits or fewer goes as a CPF), else CPF.
    // True when the writer raised no alert.
    bool GerarXML();

private:
    TGerador FGerador;
};

class TInfCadCollectionItem
{
public:
    QString IE;
    QString CNPJ;
    QString CPF;
    QString UF;
    int cSit = 0;
    int indCredNFe = 0;
    int indCredCTe = 0;
    QString xNome;
    QString xFant;
    QString xRegApur;
    int CNAE = 0;
    QDateTime dIniAtiv;
    QDateTime dUltSit;
    QDateTime dBaixa;
    QString IEUnica;
    QString IEAtual;
    QString xLgr;
    QString nro;
    QString xCpl;
    QString xBairro;
    int cMun = 0;
    QString xMun;
    int CEP = 0;
};
using TInfCadCollection = TColecao<TInfCadCollectionItem>;

class TRetConsCad
{
public:
    TLeitor &Leitor() { return FLeitor; }
    QString versao;
    QString verAplic;
    int cStat = 0;
    QString xMotivo;
    QString UF;
    QString IE;
    QString CNPJ; // zero-filled to 14 digits when shorter
    QString CPF;  // zero-filled to 11 digits when shorter
    QDateTime dhCons;
    int cUF = 0;
    TInfCadCollection InfCad;

    // False when the text holds no infCons; a field that cannot be read raises
    // EFiscalDFeException naming it. An answer without entries gets one empty entry. CNPJ and
    // CPF end as those of the last entry.
    bool LerXml();

private:
    TLeitor FLeitor;
};

} // namespace corvane::nfce
