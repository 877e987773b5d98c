/*
 * Holds the out-of-line parts of the note tree: the version attribute text, the printed fuel name
 * of a vehicle, the root's defaults, its deep copy and reading XML into it. Copying and Clear both
 * go through Assign, which copies each top-level group in turn. SetXMLString hands the text to a
 * TNFeR reader bound to this tree.
 */
#include "nfce/model/nfe/nfe.h"

#include "nfce/model/nfe/nfer.h"

namespace corvane::nfce {

QString TInfNFe::VersaoStr() const
{
    return QStringLiteral("versao=\"") + VersaoTexto() + u'"';
}

QString TInfNFe::VersaoTexto() const
{
    // Two decimals, "." as separator, at least one integer digit; rounding to hundredths keeps
    // 3.1 as 3.10 and 4 as 4.00.
    return QString::number(Versao(), 'f', 2);
}

QString TveicProd::CombDescricao() const
{
    // Indexed by code - 1, so codes 1 to 18 map onto these 18 names; the range check below must
    // match the table's size.
    static const char *const kNomes[] = {
        "ALCOOL", "GASOLINA", "DIESEL", "GASOGENIO", "GAS METANO", "ELETRICO/FONTE INTERNA",
        "ELETRICO/FONTE EXTERNA", "GASOL/GAS NATURAL COMBUSTIVEL", "ALCOOL/GAS NATURAL COMBUSTIVEL",
        "DIESEL/GAS NATURAL COMBUSTIVEL", "VIDE/CAMPO/OBSERVACAO", "ALCOOL/GAS NATURAL VEICULAR",
        "GASOLINA/GAS NATURAL VEICULAR", "DIESEL/GAS NATURAL VEICULAR", "GAS NATURAL VEICULAR",
        "ALCOOL/GASOLINA", "GASOLINA/ALCOOL/GAS NATURAL", "GASOLINA/ELETRICO"};
    bool ok = false;
    // Surrounding spaces are trimmed first (" 2 " reads as 2); any non-numeric text leaves ok
    // false and returns tpComb unchanged.
    const int code = tpComb.trimmed().toInt(&ok);
    if (!ok || code < 1 || code > 18)
        return tpComb;
    // The code is zero-padded to two digits: 2 gives "02 - GASOLINA", 16 gives "16 -
    // ALCOOL/GASOLINA".
    return QStringLiteral("%1 - %2").arg(code, 2, 10, QChar(u'0')).arg(QLatin1String(kNomes[code - 1]));
}

TNFe::TNFe()
{
    Emit.EnderEmit.xPais = QStringLiteral("BRASIL");
    Emit.EnderEmit.cPais = 1058;
    Dest.EnderDest.xPais = QStringLiteral("BRASIL");
    Dest.EnderDest.cPais = 1058;
}

TNFe::TNFe(const TNFe &other)
{
    Assign(other);
}

TNFe &TNFe::operator=(const TNFe &other)
{
    if (this != &other)
        Assign(other);
    return *this;
}

void TNFe::Assign(const TNFe &source)
{
    if (this == &source)
        return;
    infNFe.Assign(source.infNFe);
    Ide.Assign(source.Ide);
    Emit.Assign(source.Emit);
    Avulsa.Assign(source.Avulsa);
    Dest.Assign(source.Dest);
    Retirada.Assign(source.Retirada);
    Entrega.Assign(source.Entrega);
    autXML.Assign(source.autXML);
    Det.Assign(source.Det);
    Total.Assign(source.Total);
    Transp.Assign(source.Transp);
    Cobr.Assign(source.Cobr);
    pag.Assign(source.pag);
    InfAdic.Assign(source.InfAdic);
    exporta.Assign(source.exporta);
    compra.Assign(source.compra);
    cana.Assign(source.cana);
    infNFeSupl.Assign(source.infNFeSupl);
    signature.Assign(source.signature);
    procNFe.Assign(source.procNFe);
    infRespTec.Assign(source.infRespTec);
}

void TNFe::Clear()
{
    // Copying a freshly built tree restores the constructor's defaults as well, such as the Brazil
    // addresses, and not only the members' own initial values.
    const TNFe fresh;
    Assign(fresh);
}

bool TNFe::SetXMLString(const QString &xml)
{
    TNFeR reader(this);
    // The XML becomes the reader's whole text (level 0), from which LerXml cuts out the groups and
    // fills this tree.
    reader.Leitor().setArquivo(xml);
    return reader.LerXml();
}

} // namespace corvane::nfce
