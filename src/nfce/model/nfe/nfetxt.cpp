/*
 * Builds the record layout of the 4.00 text format and fills a copy of it while a note is written.
 * TNFeTXT receives the layout lines through Iniciar. gtNivel appends the layout lines of each
 * group the writer opens, and gtCampo replaces one unfilled field marker with the written value.
 * gtAjustarRegistros then drops untouched records, blanks the markers left and joins the records.
 * The layout lines are shared by all four steps: they are upper-cased, so group identifiers and
 * field names are always compared upper-cased, and a field can be filled only while its marker is
 * still in a line.
 */
#include "nfce/model/nfe/nfetxt.h"

namespace corvane::nfce {

namespace {

// Appended to every field name of the layout, so a name still followed by it has not been written;
// gtAjustarRegistros also uses it to recognise a record that nobody touched.
const QChar kMarca(0x00A8); // "¨": an unfilled field

// The 4.00 records: group identifier of the writer, record code, field names. Besides the header
// these are the records of the authorities' 4.00 text layout, with three choices of ours so that
// every value the writer writes has a record and no record code means two things: refCTe has its
// record BA19, the card fields their record YA04 (the identifier of the card group), and the
// sugar-cane record is ZC, not a second ZB (the purchase record).
struct Registro
{
    // Compared with the writer's group identifier upper-cased, so "B20a" and "B20A" match; several
    // records may share one identifier, and all of them are appended when that group opens.
    const char *id;
    const char *codigo;
    // Empty for a record without fields: such a record is written as its code alone, and since it
    // has no marker it is kept whenever its group was opened.
    const char *campos; // "|"-separated field names
};

// The order of this table is the order in which gtNivel appends a group's records, and the final
// text keeps that order.
const Registro kLayout400[] = {
    {"A01", "NOTA FISCAL", ""},
    {"A01", "A", "versao|Id"},
    {"B01", "B", "cUF|cNF|natOp|mod|serie|nNF|dhEmi|dhSaiEnt|tpNF|idDest|cMunFG|tpImp|tpEmis|cDV|tpAmb|finNFe|"
                 "indFinal|indPres|procEmi|verProc|dhCont|xJust"},
    {"B12A", "BA02", "refNFe"},
    {"B14", "BA03", "cUF|AAMM|CNPJ|mod|serie|nNF"},
    {"B20A", "BA10", "cUF|AAMM|IE|mod|serie|nNF"},
    {"B20A", "BA13", "CNPJ"},
    {"B20A", "BA14", "CPF"},
    {"B12A", "BA19", "refCTe"},
    {"B20J", "BA20", "mod|nECF|nCOO"},
    {"C01", "C", "xNome|xFant|IE|IEST|IM|CNAE|CRT"},
    {"C01", "C02", "CNPJ"},
    {"C01", "C02a", "CPF"},
    {"C05", "C05", "xLgr|nro|xCpl|xBairro|cMun|xMun|UF|CEP|cPais|xPais|fone"},
    {"D01", "D", "CNPJ|xOrgao|matr|xAgente|fone|UF|nDAR|dEmi|vDAR|repEmi|dPag"},
    {"E01", "E", "xNome|indIEDest|IE|ISUF|IM|email"},
    {"E01", "E02", "CNPJ"},
    {"E01", "E03", "CPF"},
    {"E01", "E03a", "idEstrangeiro"},
    {"E05", "E05", "xLgr|nro|xCpl|xBairro|cMun|xMun|UF|CEP|cPais|xPais|fone"},
    {"F01", "F", "xLgr|nro|xCpl|xBairro|cMun|xMun|UF|CEP|cPais|xPais|fone|email|IE"},
    {"F01", "F02", "CNPJ"},
    {"F01", "F02a", "CPF"},
    {"F01", "F02b", "xNome"},
    {"G01", "G", "xLgr|nro|xCpl|xBairro|cMun|xMun|UF|CEP|cPais|xPais|fone|email|IE"},
    {"G01", "G02", "CNPJ"},
    {"G01", "G02a", "CPF"},
    {"G01", "G02b", "xNome"},
    {"G50", "GA02", "CNPJ"},
    {"G50", "GA03", "CPF"},
    {"H01", "H", "nItem|infAdProd"},
    {"I01", "I", "cProd|cEAN|xProd|NCM|cBenef|EXTIPI|CFOP|uCom|qCom|vUnCom|vProd|cEANTrib|uTrib|qTrib|"
                 "vUnTrib|vFrete|vSeg|vDesc|vOutro|indTot|xPed|nItemPed|nFCI"},
    {"I01", "I05a", "NVE"},
    {"I01", "I05c", "CEST|indEscala|CNPJFab"},
    {"I18", "I18", "nDI|dDI|xLocDesemb|UFDesemb|dDesemb|tpViaTransp|vAFRMM|tpIntermedio|CNPJ|UFTerceiro|"
                   "cExportador"},
    {"I25", "I25", "nAdicao|nSeqAdic|cFabricante|vDescDI|nDraw"},
    {"I50", "I50", "nDraw"},
    {"I52", "I52", "nRE|chNFe|qExport"},
    {"I80", "I80", "nLote|qLote|dFab|dVal|cAgreg"},
    {"J01", "JA", "tpOp|chassi|cCor|xCor|pot|cilin|pesoL|pesoB|nSerie|tpComb|nMotor|CMT|dist|anoMod|anoFab|"
                  "tpPint|tpVeic|espVeic|VIN|condVeic|cMod|cCorDENATRAN|lota|tpRest"},
    {"K01", "K", "cProdANVISA|xMotivoIsencao|vPMC"},
    {"L01", "L", "tpArma|nSerie|nCano|descr"},
    {"LA01", "LA", "cProdANP|descANP|pGLP|pGNn|pGNi|vPart|CODIF|qTemp|UFCons"},
    {"L105", "LA07", "qBCProd|vAliqProd|vCIDE"},
    {"LA11", "LA11", "nBico|nBomba|nTanque|vEncIni|vEncFin"},
    {"LB01", "LB", "nRECOPI"},
    {"M01", "M", "vTotTrib"},
    {"N01", "N", ""},
    {"N02", "N02", "orig|CST|modBC|vBC|pICMS|vICMS|pFCP|vFCP"},
    {"N03", "N03", "orig|CST|modBC|vBC|pICMS|vICMS|vBCFCP|pFCP|vFCP|modBCST|pMVAST|pRedBCST|vBCST|pICMSST|"
                   "vICMSST|vBCFCPST|pFCPST|vFCPST"},
    {"N04", "N04", "orig|CST|modBC|pRedBC|vBC|pICMS|vICMS|vBCFCP|pFCP|vFCP|vICMSDeson|motDesICMS"},
    {"N05", "N05", "orig|CST|modBCST|pMVAST|pRedBCST|vBCST|pICMSST|vICMSST|vBCFCPST|pFCPST|vFCPST|vICMSDeson|"
                   "motDesICMS"},
    {"N06", "N06", "orig|CST|vICMSDeson|motDesICMS"},
    {"N07", "N07", "orig|CST|modBC|pRedBC|vBC|pICMS|vICMSOp|pDif|vICMSDif|vICMS|vBCFCP|pFCP|vFCP"},
    {"N08", "N08", "orig|CST|vBCSTRet|pST|vICMSSubstituto|vICMSSTRet|vBCFCPSTRet|pFCPSTRet|vFCPSTRet|"
                   "pRedBCEfet|vBCEfet|pICMSEfet|vICMSEfet"},
    {"N09", "N09", "orig|CST|modBC|pRedBC|vBC|pICMS|vICMS|vBCFCP|pFCP|vFCP|modBCST|pMVAST|pRedBCST|vBCST|"
                   "pICMSST|vICMSST|vBCFCPST|pFCPST|vFCPST|vICMSDeson|motDesICMS"},
    {"N10", "N10", "orig|CST|modBC|vBC|pRedBC|pICMS|vICMS|vBCFCP|pFCP|vFCP|modBCST|pMVAST|pRedBCST|vBCST|"
                   "pICMSST|vICMSST|vBCFCPST|pFCPST|vFCPST|vICMSDeson|motDesICMS"},
    {"N10A", "N10a", "orig|CST|modBC|vBC|pRedBC|pICMS|vICMS|modBCST|pMVAST|pRedBCST|vBCST|pICMSST|vICMSST|"
                     "vBCFCPST|pFCPST|vFCPST|pBCOp|UFST"},
    {"N10B", "N10b", "orig|CST|vBCSTRet|pST|vICMSSubstituto|vICMSSTRet|vBCFCPSTRet|pFCPSTRet|vFCPSTRet|"
                     "vBCSTDest|vICMSSTDest|pRedBCEfet|vBCEfet|pICMSEfet|vICMSEfet"},
    {"N10C", "N10c", "orig|CSOSN|pCredSN|vCredICMSSN"},
    {"N10D", "N10d", "orig|CSOSN"},
    {"N10E", "N10e", "orig|CSOSN|modBCST|pMVAST|pRedBCST|vBCST|pICMSST|vICMSST|vBCFCPST|pFCPST|vFCPST|"
                     "pCredSN|vCredICMSSN"},
    {"N10F", "N10f", "orig|CSOSN|modBCST|pMVAST|pRedBCST|vBCST|pICMSST|vICMSST|vBCFCPST|pFCPST|vFCPST"},
    {"N10G", "N10g", "orig|CSOSN|vBCSTRet|pST|vICMSSubstituto|vICMSSTRet|vBCFCPSTRet|pFCPSTRet|vFCPSTRet|"
                     "pRedBCEfet|vBCEfet|pICMSEfet|vICMSEfet"},
    {"N10H", "N10h", "orig|CSOSN|modBC|vBC|pRedBC|pICMS|vICMS|modBCST|pMVAST|pRedBCST|vBCST|pICMSST|"
                     "vICMSST|vBCFCPST|pFCPST|vFCPST|pCredSN|vCredICMSSN"},
    {"NA01", "NA", "vBCUFDest|vBCFCPUFDest|pFCPUFDest|pICMSUFDest|pICMSInter|pICMSInterPart|vFCPUFDest|"
                   "vICMSUFDest|vICMSUFRemet"},
    {"O01", "O", "CNPJProd|cSelo|qSelo|cEnq"},
    {"O07", "O07", "CST|vIPI"},
    {"O07", "O10", "vBC|pIPI"},
    {"O07", "O11", "qUnid|vUnid"},
    {"O08", "O08", "CST"},
    {"P01", "P", "vBC|vDespAdu|vII|vIOF"},
    {"Q01", "Q", ""},
    {"Q02", "Q02", "CST|vBC|pPIS|vPIS"},
    {"Q03", "Q03", "CST|qBCProd|vAliqProd|vPIS"},
    {"Q04", "Q04", "CST"},
    {"Q05", "Q05", "CST|vPIS"},
    {"Q05", "Q07", "vBC|pPIS"},
    {"Q05", "Q10", "qBCProd|vAliqProd"},
    {"R01", "R", "vPIS"},
    {"R01", "R02", "vBC|pPIS"},
    {"R01", "R04", "qBCProd|vAliqProd"},
    {"S01", "S", ""},
    {"S02", "S02", "CST|vBC|pCOFINS|vCOFINS"},
    {"S03", "S03", "CST|qBCProd|vAliqProd|vCOFINS"},
    {"S04", "S04", "CST"},
    {"S05", "S05", "CST|vCOFINS"},
    {"S05", "S07", "vBC|pCOFINS"},
    {"S05", "S09", "qBCProd|vAliqProd"},
    {"T01", "T", "vCOFINS"},
    {"T01", "T02", "vBC|pCOFINS"},
    {"T01", "T04", "qBCProd|vAliqProd"},
    {"U01", "U", "vBC|vAliq|vISSQN|cMunFG|cListServ|vDeducao|vOutro|vDescIncond|vDescCond|vISSRet|indISS|"
                 "cServico|cMun|cPais|nProcesso|indIncentivo"},
    {"U50", "UA", "pDevol|vIPIDevol"},
    {"W01", "W", ""},
    {"W02", "W02", "vBC|vICMS|vICMSDeson|vFCPUFDest|vICMSUFDest|vICMSUFRemet|vFCP|vBCST|vST|vFCPST|vFCPSTRet|"
                   "vProd|vFrete|vSeg|vDesc|vII|vIPI|vIPIDevol|vPIS|vCOFINS|vOutro|vNF|vTotTrib"},
    {"W17", "W17", "vServ|vBC|vISS|vPIS|vCOFINS|dCompet|vDeducao|vOutro|vDescIncond|vDescCond|vISSRet|"
                   "cRegTrib"},
    {"W23", "W23", "vRetPIS|vRetCOFINS|vRetCSLL|vBCIRRF|vIRRF|vBCRetPrev|vRetPrev"},
    {"X01", "X", "modFrete|vagao|balsa"},
    {"X03", "X03", "xNome|IE|xEnder|xMun|UF"},
    {"X03", "X04", "CNPJ"},
    {"X03", "X05", "CPF"},
    {"X11", "X11", "vServ|vBCRet|pICMSRet|vICMSRet|CFOP|cMunFG"},
    {"X18", "X18", "placa|UF|RNTC"},
    {"X22", "X22", "placa|UF|RNTC"},
    {"X26", "X26", "qVol|esp|marca|nVol|pesoL|pesoB"},
    {"X33", "X33", "nLacre"},
    {"Y01", "Y", ""},
    {"Y02", "Y02", "nFat|vOrig|vDesc|vLiq"},
    {"Y07", "Y07", "nDup|dVenc|vDup"},
    {"YA01A", "YA", "indPag|tPag|vPag"},
    {"YA04", "YA04", "tpIntegra|CNPJ|tBand|cAut"},
    {"YA01", "YA09", "vTroco"},
    {"Z01", "Z", "infAdFisco|infCpl"},
    {"Z04", "Z04", "xCampo|xTexto"},
    {"Z07", "Z07", "xCampo|xTexto"},
    {"Z10", "Z10", "nProc|indProc"},
    {"ZA01", "ZA", "UFSaidaPais|xLocExporta|xLocDespacho"},
    {"ZB01", "ZB", "xNEmp|xPed|xCont"},
    {"ZC01", "ZC", "safra|ref|qTotMes|qTotAnt|qTotGer|vFor|vTotDed|vLiqFor"},
    {"ZC04", "ZC04", "dia|qtde"},
    {"ZC10", "ZC10", "xDed|vDed"},
    {"#081", "ZD01", "CNPJ|xContato|email|fone"},
    {"#081", "ZD07", "idCSRT|hashCSRT"},
};

} // namespace

QString ObterLayoutTXT(const QString &versao)
{
    // Any text other than "4.00" after trimming, an empty one included, gives an empty layout,
    // which leaves TNFeTXT inactive.
    if (versao.trimmed() != u"4.00")
        return QString();
    QStringList linhas;
    for (const Registro &r : kLayout400) {
        QString linha = u'<' + QLatin1String(r.id) + u'>';
        // Pads the bracketed identifier to 8 characters with at least one blank: "<A01>" has 5
        // characters and gets 3 blanks, while "<YA01A>" has 7 and gets 1. gtAjustarRegistros trims
        // the padding away again.
        linha += QString(qMax(1, 8 - int(linha.size())), u' ');
        linha += QLatin1String(r.codigo);
        // The header carries a fixed "|1", and the A record carries the version and the ^ID^
        // placeholder instead of field markers, so gtCampo finds nothing to fill in either line
        // and both are kept.
        if (QLatin1String(r.codigo) == QLatin1String("NOTA FISCAL")) {
            linha += QStringLiteral("|1");
        } else if (QLatin1String(r.codigo) == QLatin1String("A")) {
            linha += QStringLiteral("|4.00|^ID^");
        } else {
            const QString campos = QLatin1String(r.campos);
            if (!campos.isEmpty())
                for (const QString &campo : campos.split(u'|'))
                    linha += u'|' + campo + kMarca;
        }
        // Upper-casing also changes the lower-case suffixes of codes ("C02a" becomes "C02A");
        // gtAjustarRegistros restores the last letter of a code.
        linhas << linha.toUpper();
    }
    // Joined with LF, the separator that Iniciar splits on.
    return linhas.join(u'\n');
}

void TNFeTXT::Iniciar(const QString &layout)
{
    // Clearing first means that an empty layout leaves Ativo false, so no layout from an earlier
    // build keeps producing text.
    m_gerador.LayoutArquivoTXT.clear();
    m_linhas.clear();
    if (!layout.isEmpty())
        m_gerador.LayoutArquivoTXT = layout.split(u'\n');
}

void TNFeTXT::gtNivel(const QString &ID)
{
    const QString id = ID.toUpper();
    // A closing group passes an empty identifier and adds nothing.
    if (!Ativo() || id.isEmpty())
        return;
    const QString marca = u'<' + id + u'>';
    // Every matching line is appended, so a group with several records (C01 brings C, C02 and
    // C02a) gets all of them, and a group opened again (a second item) gets fresh copies of its
    // own.
    for (const QString &linha : std::as_const(m_gerador.LayoutArquivoTXT))
        if (linha.contains(marca))
            m_linhas << linha;
}

void TNFeTXT::gtCampo(const QString &Tag, const QString &valor)
{
    if (!Ativo())
        return;
    // Only records of the current group, as IDNivel names it, can take the field.
    const QString nivel = u'<' + m_gerador.IDNivel.toUpper() + u'>';
    // The marker after the name keeps a field from matching a longer name that begins with it
    // ("|CNPJ¨" does not match "|CNPJPROD¨"), and a field that is already filled is no longer
    // found.
    const QString marca = u'|' + Tag.toUpper() + kMarca;
    // Only the records opened last for this level: a group opened twice (two items) keeps each
    // copy's own fields, so the search runs from the end.
    for (qsizetype i = m_linhas.size() - 1; i >= 0; --i) {
        QString &linha = m_linhas[i];
        if (!linha.contains(nivel))
            continue;
        const qsizetype at = linha.indexOf(marca);
        if (at >= 0) {
            // Only one marker is replaced, the first found going back from the latest record. When
            // no open record of the group still has that field unfilled, the value is not
            // recorded.
            linha.replace(at, marca.size(), u'|' + valor);
            return;
        }
    }
}

void TNFeTXT::gtAjustarRegistros(const QString &ID)
{
    if (!Ativo())
        return;
    QStringList saida;
    for (QString linha : std::as_const(m_linhas)) {
        // A line still equal to its layout line had no field written and is dropped; a line with
        // no marker at all (header, A, or a record without fields) is kept.
        if (linha.contains(kMarca) && m_gerador.LayoutArquivoTXT.contains(linha))
            continue; // a record none of whose fields was written
        const qsizetype id = linha.indexOf(QStringLiteral("^ID^"));
        // Greater than zero because the placeholder never begins a line.
        if (id > 0)
            linha.replace(id, 4, ID);
        // Unfilled fields become empty.
        qsizetype marca;
        // Each unfilled field loses its name and marker but keeps its separator, so later fields
        // stay in place: "C|LOJA|XFANT¨" becomes "C|LOJA|".
        while ((marca = linha.indexOf(kMarca)) >= 0) {
            const qsizetype barra = linha.lastIndexOf(u'|', marca);
            linha.remove(barra + 1, marca - barra);
        }
        // Drops the bracketed identifier and the padding blanks, so each line begins with its
        // record code.
        const qsizetype gt = linha.indexOf(u'>');
        if (gt >= 0)
            linha = linha.mid(gt + 1).trimmed();
        const qsizetype barra = linha.indexOf(u'|');
        const QString codigo = barra < 0 ? linha : linha.left(barra);
        // Lower-cases the last letter of the code again: "C02A" becomes "C02a" and "N10A" becomes
        // "N10a". Codes shorter than three characters ("A", "JA") and codes ending in a digit
        // ("BA02") stay as they are.
        if (codigo.size() >= 3 && codigo != u"NOTA FISCAL" && codigo.back().isLetter())
            linha.replace(codigo.size() - 1, 1, codigo.back().toLower());
        saida << linha;
    }
    // The records are joined by CR LF, while the layout itself is held with LF.
    m_gerador.ArquivoFormatoTXT = saida.join(QStringLiteral("\r\n"));
}

} // namespace corvane::nfce
