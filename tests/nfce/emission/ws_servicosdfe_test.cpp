// The services beside the main road: the register query, the CSC administration, the document
// distribution and the free-form send; their messages on their own, then each service over real
// HTTPS against the local simulator, whose recorded requests must validate against their
// official schemas, and the distribution answers a shop must refuse.
#include "ws_support.h"
#include "component_support.h"

#include "nfce/emission/webservices/servicosdfe.h"
#include "platform/core/paths.h"
#include "support/sefaz_simulator.h"

#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonObject>
#include <QScopeGuard>
#include <QStringDecoder>

#include <zlib.h>

using namespace corvane::nfce;
using namespace wstest;

namespace {

QByteArray gzip(const QByteArray &dados)
{
    QByteArray saida(int(compressBound(uLong(dados.size())) + 64), '\0');
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, MAX_WBITS + 16, 8, Z_DEFAULT_STRATEGY);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(dados.constData()));
    z.avail_in = uInt(dados.size());
    z.next_out = reinterpret_cast<Bytef *>(saida.data());
    z.avail_out = uInt(saida.size());
    deflate(&z, Z_FINISH);
    saida.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return saida;
}

QString erro(const std::function<void()> &f)
{
    try {
        f();
    } catch (const EFiscalDFeException &e) {
        return e.message();
    }
    return QString();
}

const QString kChave = QStringLiteral("35240504252011000110550010000043211000302470");

QString resNFe(const QString &chave)
{
    return QStringLiteral("<resNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\"><chNFe>%1</chNFe>"
                          "<CNPJ>04252011000110</CNPJ><xNome>FORNECEDOR &amp; FILHOS</xNome><IE>110042490114</IE>"
                          "<dhEmi>2024-05-10T09:00:00-03:00</dhEmi><tpNF>1</tpNF><vNF>1500.00</vNF>"
                          "<digVal>AAAA</digVal><dhRecbto>2024-05-10T09:00:05-03:00</dhRecbto>"
                          "<nProt>135240000054321</nProt><cSitNFe>1</cSitNFe></resNFe>")
        .arg(chave);
}

// A file of the readers' fixtures (inputs that once crashed or exhausted a reader).
QByteArray fixtura(const char *nome)
{
    QFile f(QStringLiteral(CORVANE_TEST_DATA_DIR "/leitores/") + QString::fromLatin1(nome));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Messages

TEST(MensagensCadastro, OneKeyIsSentAndTheAnswerFillsItsEntries)
{
    TConsCad cons;
    cons.UF = QStringLiteral("SP");
    cons.CNPJ = QStringLiteral("11144477735"); // eleven digits: a CPF
    cons.Versao = QStringLiteral("2.00");
    EXPECT_TRUE(cons.GerarXML());
    EXPECT_TRUE(cons.Gerador().ArquivoFormatoXML.contains(QStringLiteral(
        "<infCons><xServ>CONS-CAD</xServ><UF>SP</UF><CPF>11144477735</CPF></infCons>")));

    TRetConsCad dois;
    dois.Leitor().setArquivo(QStringLiteral(
        "<retConsCad versao=\"2.00\"><infCons><verAplic>SP</verAplic><cStat>112</cStat><xMotivo>Duas</xMotivo>"
        "<UF>SP</UF><CNPJ>1222333000181</CNPJ><dhCons>2024-05-10T10:00:00-03:00</dhCons><cUF>35</cUF>"
        "<infCad><IE>1</IE><CNPJ>1222333000181</CNPJ><UF>SP</UF><cSit>1</cSit><xNome>A &amp; B</xNome>"
        "<dIniAtiv>2010-03-01</dIniAtiv><ender><cMun>3550308</cMun><CEP>1001000</CEP></ender></infCad>"
        "<infCad><IE>2</IE><CNPJ>04252011000110</CNPJ><UF>SP</UF></infCad></infCons></retConsCad>"));
    ASSERT_TRUE(dois.LerXml());
    ASSERT_EQ(dois.InfCad.Count(), 2);
    EXPECT_EQ(dois.InfCad[0]->CNPJ, QStringLiteral("01222333000181"));
    EXPECT_EQ(dois.InfCad[0]->xNome, QStringLiteral("A & B"));
    EXPECT_EQ(dois.InfCad[0]->dIniAtiv.date(), QDate(2010, 3, 1));
    EXPECT_EQ(dois.InfCad[0]->CEP, 1001000);
    EXPECT_EQ(dois.CNPJ, QStringLiteral("04252011000110")); // the last entry's
    EXPECT_EQ(dois.cStat, 112);

    TRetConsCad nenhum;
    nenhum.Leitor().setArquivo(QStringLiteral("<retConsCad><infCons><cStat>259</cStat></infCons></retConsCad>"));
    EXPECT_TRUE(nenhum.LerXml());
    EXPECT_EQ(nenhum.InfCad.Count(), 1);
    TRetConsCad semInfCons;
    semInfCons.Leitor().setArquivo(QStringLiteral("<retConsCad/>"));
    EXPECT_FALSE(semInfCons.LerXml());
}

TEST(MensagensCSC, RequestCarriesTheCodeOnlyToRevokeIt)
{
    for (TIndOperacao op : {ioConsultaCSC, ioNovoCSC, ioRevogaCSC}) {
        TAdmCSCNFCe adm;
        adm.Versao = QStringLiteral("1.00");
        adm.indOP = op;
        adm.raizCNPJ = QStringLiteral("11222333");
        adm.idCsc = 1;
        adm.codigoCsc = QStringLiteral("G8063VRTNDMO886S");
        EXPECT_TRUE(adm.GerarXML());
        const QString xml = adm.Gerador().ArquivoFormatoXML;
        EXPECT_EQ(xml.contains(QStringLiteral("<dadosCsc><idCsc>000001</idCsc><codigoCsc>G8063VRTNDMO886S")),
                  op == ioRevogaCSC);
    }
    TAdmCSCNFCe curto;
    curto.raizCNPJ = QStringLiteral("1122233");
    EXPECT_FALSE(curto.GerarXML());

    TRetAdmCSCNFCe ret;
    ret.Leitor().setArquivo(QStringLiteral(
        "<retAdmCscNFCe versao=\"1.00\"><tpAmb>2</tpAmb><indOp>1</indOp><cStat>150</cStat><xMotivo>Ok</xMotivo>"
        "<dadosCsc><idCsc>1</idCsc><codigoCsc>A</codigoCsc></dadosCsc>"
        "<dadosCsc><idCsc>2</idCsc><codigoCsc>B</codigoCsc></dadosCsc></retAdmCscNFCe>"));
    ASSERT_TRUE(ret.LerXml());
    ASSERT_EQ(ret.dadosCsc.Count(), 2);
    EXPECT_EQ(ret.dadosCsc[1]->idCsc, 2);
    EXPECT_EQ(ret.dadosCsc[1]->codigoCsc, QStringLiteral("B"));
    TRetAdmCSCNFCe vazio;
    vazio.Leitor().setArquivo(QStringLiteral("<retAdmCscNFCe versao=\"1.00\"><cStat>150</cStat></retAdmCscNFCe>"));
    ASSERT_TRUE(vazio.LerXml());
    EXPECT_EQ(vazio.dadosCsc.Count(), 1);
    TRetAdmCSCNFCe ausente;
    EXPECT_FALSE(ausente.LerXml());
    EXPECT_EQ(ausente.dadosCsc.Count(), 0);
}

TEST(MensagensDistribuicao, QueryGroupAndFifteenDigitNSU)
{
    const struct
    {
        QString nsu, chave, ult;
        int cUF;
        QString esperado;
        bool ok;
    } casos[] = {
        {"123", kChave, "9", 35, "<consNSU><NSU>000000000000123</NSU></consNSU>", true},
        // Above 2^31: a 32-bit number would lose it.
        {"300000000000001", "", "", 35, "<consNSU><NSU>300000000000001</NSU></consNSU>", true},
        {"", kChave, "9", 35, "<consChNFe><chNFe>" + kChave + "</chNFe></consChNFe>", true},
        {"", "", "", 0, "<distNSU><ultNSU>000000000000000</ultNSU></distNSU>", true},
        {"", "", "abc", 35, "<distNSU><ultNSU>000000000000000</ultNSU></distNSU>", true},
        {"", "", "4294967297", 35, "<distNSU><ultNSU>000004294967297</ultNSU></distNSU>", true},
        {"", "35240504252011000110550010000043211000302471", "", 35, "<chNFe>", false},
    };
    for (const auto &c : casos) {
        TDistDFeInt d(QStringLiteral("1.01"), true, QStringLiteral("chNFe"), QStringLiteral("consChNFe"),
                      QStringLiteral("nfeDadosMsg"), QStringLiteral("xmlns=\"http://www.portalfiscal.inf.br/nfe\""));
        d.cUFAutor = c.cUF;
        d.CNPJCPF = QStringLiteral("11222333000181");
        d.NSU = c.nsu;
        d.Chave = c.chave;
        d.ultNSU = c.ult;
        EXPECT_EQ(d.GerarXML(), c.ok) << c.esperado.toStdString();
        const QString xml = d.Gerador().ArquivoFormatoXML;
        EXPECT_TRUE(xml.contains(c.esperado)) << xml.toStdString();
        EXPECT_EQ(xml.contains(QStringLiteral("<cUFAutor>")), c.cUF != 0);
        EXPECT_TRUE(xml.startsWith(QStringLiteral("<nfeDadosMsg><distDFeInt xmlns=")));
    }
}

// Each form the documents may come in unpacks; damage, a wrong sum or an oversized document is
// refused with a message.
TEST(MensagensDistribuicao, DocumentsUnpackWithinTheLimitAndWithTheirSums)
{
    const QByteArray doc = resNFe(kChave).toUtf8();
    const QByteArray gz = gzip(doc);
    QByteArray zlib = qCompress(doc).mid(4);
    const QByteArray raw = zlib.mid(2, zlib.size() - 6);
    EXPECT_EQ(DescompactarDocumento(gz, 1 << 20), doc);
    EXPECT_EQ(DescompactarDocumento(zlib, 1 << 20), doc);
    EXPECT_EQ(DescompactarDocumento(raw, 1 << 20), doc);

    // A one-entry ZIP archive (deflate), built by hand from the raw stream.
    QByteArray zip("PK\x03\x04", 4);
    auto le16 = [&zip](quint16 v) { zip.append(char(v & 0xFF)).append(char(v >> 8)); };
    auto le32 = [&](quint32 v) { le16(quint16(v & 0xFFFF)); le16(quint16(v >> 16)); };
    le16(20); le16(0); le16(8); le16(0); le16(0);
    le32(quint32(crc32(0, reinterpret_cast<const Bytef *>(doc.constData()), uInt(doc.size()))));
    le32(quint32(raw.size())); le32(quint32(doc.size())); le16(5); le16(0);
    zip += "a.xml";
    zip += raw;
    EXPECT_EQ(DescompactarDocumento(zip, 1 << 20), doc);

    ASSERT_FALSE(fixtura("zip-nome-alem-dos-dados.bin").isEmpty());
    QByteArray zipCurto = zip;
    const auto metade = quint16(raw.size() / 2);
    zipCurto[18] = char(metade & 0xFF);
    zipCurto[19] = char(metade >> 8);
    QByteArray crcErrado = gz;
    crcErrado[crcErrado.size() - 8] = char(crcErrado[crcErrado.size() - 8] ^ 0x5A);
    QByteArray zlibErrado = zlib;
    zlibErrado[zlibErrado.size() - 1] = char(zlibErrado[zlibErrado.size() - 1] ^ 0x01);
    QByteArray zipErrado = zip;
    zipErrado[14] = char(zipErrado[14] ^ 0x01);
    const struct
    {
        const char *nome;
        QByteArray dados;
        qsizetype limite;
        QString mensagem;
    } recusas[] = {
        {"gzip CRC", crcErrado, 1 << 20, "incorrect data check"},
        {"zlib Adler", zlibErrado, 1 << 20, "incorrect data check"},
        {"zip CRC", zipErrado, 1 << 20, "CRC-32"},
        {"truncated", gz.left(gz.size() / 2), 1 << 20, "incompleto"},
        {"oversized", gzip(QByteArray(200000, ' ')), 100000, "maior que o limite de 100000 bytes"},
        // Name and extra-field lengths of 65535 in a 46-byte archive: the content would begin
        // far past the data.
        {"zip header past the data", fixtura("zip-nome-alem-dos-dados.bin"), 1 << 20, "arquivo ZIP incompleto"},
        // A stored size shorter than the stream: the entry ends where its header says.
        {"zip stream past its size", zipCurto, 1 << 20, "incompleto"},
    };
    for (const auto &r : recusas) {
        const QString msg = erro([&] { DescompactarDocumento(r.dados, r.limite); });
        EXPECT_TRUE(msg.contains(r.mensagem)) << r.nome << ": " << msg.toStdString();
    }
}

TEST(MensagensDistribuicao, AnswerDocumentsAreReadByTheirSchema)
{
    const QString procEvento = QStringLiteral(
        "<procEventoNFe versao=\"1.00\"><evento><infEvento Id=\"ID110111%1%2\"><cOrgao>35</cOrgao>"
        "<tpAmb>2</tpAmb><CNPJ>04252011000110</CNPJ><chNFe>%1</chNFe><dhEvento>2024-05-10T10:00:00-03:00</dhEvento>"
        "<tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento>"
        "<detEvento versao=\"1.00\"><descEvento>Cancelamento</descEvento><nProt>1</nProt><xJust>Erro &amp; "
        "acerto</xJust></detEvento></infEvento></evento><retEvento versao=\"1.00\"><infEvento><cStat>135</cStat>"
        "<nProt>2</nProt></infEvento></retEvento></procEventoNFe>").arg(kChave, QStringLiteral("01"));
    auto docZip = [](const QString &nsu, const QString &schema, const QString &xml) {
        return QStringLiteral("<docZip NSU=\"%1\" schema=\"%2\">%3</docZip>")
            .arg(nsu, schema, QString::fromLatin1(gzip(xml.toUtf8()).toBase64()));
    };
    TRetDistDFeInt ret;
    ret.Leitor().setArquivo(QStringLiteral("<retDistDFeInt versao=\"1.01\"><tpAmb>2</tpAmb><cStat>138</cStat>"
                                           "<ultNSU>000003000000002</ultNSU><maxNSU>000003000000002</maxNSU>"
                                           "<loteDistDFeInt>")
                            + docZip(QStringLiteral("000003000000001"), QStringLiteral("resNFe_v1.01.xsd"), resNFe(kChave))
                            + docZip(QStringLiteral("000003000000002"), QStringLiteral("procEventoNFe_v1.00.xsd"),
                                     procEvento)
                            + QStringLiteral("</loteDistDFeInt></retDistDFeInt>"));
    ASSERT_TRUE(ret.LerXml());
    EXPECT_EQ(ret.ultNSU, QStringLiteral("000003000000002"));
    ASSERT_EQ(ret.docZip.Count(), 2);
    const TdocZipCollectionItem &a = *ret.docZip[0];
    EXPECT_EQ(a.schema, schresNFe);
    EXPECT_EQ(a.resDFe.chDFe, kChave);
    EXPECT_EQ(a.resDFe.xNome, QStringLiteral("FORNECEDOR & FILHOS"));
    EXPECT_EQ(a.resDFe.vNF, Decimal4::fromRaw(15000000));
    EXPECT_TRUE(a.XML.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><resNFe")));
    const TdocZipCollectionItem &b = *ret.docZip[1];
    EXPECT_EQ(b.schema, schprocEventoNFe);
    EXPECT_EQ(b.procEvento.Id, QStringLiteral("ID110111") + kChave + QStringLiteral("01"));
    EXPECT_EQ(b.procEvento.tpEvento, teCancelamento);
    EXPECT_EQ(b.procEvento.detEvento.xJust, QStringLiteral("Erro & acerto"));
    EXPECT_EQ(b.procEvento.RetinfEvento.cStat, 135);

    TRetDistDFeInt nenhum;
    nenhum.Leitor().setArquivo(QStringLiteral("<retDistDFeInt versao=\"1.01\"><cStat>137</cStat></retDistDFeInt>"));
    EXPECT_TRUE(nenhum.LerXml());
    EXPECT_EQ(nenhum.docZip.Count(), 0);
    TRetDistDFeInt esquema;
    esquema.Leitor().setArquivo(QStringLiteral("<retDistDFeInt><docZip NSU=\"1\" schema=\"resXYZ_v1.xsd\">AA==</docZip>"
                                               "</retDistDFeInt>"));
    EXPECT_EQ(erro([&] { esquema.LerXml(); }), QStringLiteral("\"schresXYZ\" não é um valor TSchemaDFe válido."));
    TRetDistDFeInt zip;
    zip.Leitor().setArquivo(QStringLiteral("<retDistDFeInt><docZip NSU=\"000000000000005\" schema=\"resNFe_v1.01.xsd\">")
                            + QString::fromLatin1(fixtura("zip-nome-alem-dos-dados.bin").toBase64())
                            + QStringLiteral("</docZip></retDistDFeInt>"));
    EXPECT_EQ(erro([&] { zip.LerXml(); }), QStringLiteral("Documento NSU 000000000000005: arquivo ZIP incompleto"));
}

// The documents of an answer together unpack to at most kTamanhoMaximoResposta: each within its
// own limit, the one that passes the answer's is refused by its NSU. With a reader of documents
// set, each is handed over and its text let go before the next one is unpacked.
TEST(MensagensDistribuicao, AnAnswerIsBoundAsAWholeAndReadOneDocumentAtATime)
{
    QString grande = resNFe(kChave);
    grande.insert(grande.indexOf(QStringLiteral("</resNFe>")),
                  QString(TRetDistDFeInt::kTamanhoMaximoDocumento - 1024 - grande.size(), u' '));
    const QString base64 = QString::fromLatin1(gzip(grande.toUtf8()).toBase64());
    const auto resposta = [&base64](int documentos) {
        QString r = QStringLiteral("<retDistDFeInt versao=\"1.01\"><cStat>138</cStat><loteDistDFeInt>");
        for (int n = 1; n <= documentos; ++n)
            r += QStringLiteral("<docZip NSU=\"%1\" schema=\"resNFe_v1.01.xsd\">%2</docZip>")
                     .arg(QString::number(n).rightJustified(15, u'0'), base64);
        return r + QStringLiteral("</loteDistDFeInt></retDistDFeInt>");
    };
    const int cabem = int(TRetDistDFeInt::kTamanhoMaximoResposta / (TRetDistDFeInt::kTamanhoMaximoDocumento - 1024));
    ASSERT_EQ(cabem, 8);

    // One document more than fit: the ones before are handed over one at a time, each after the
    // one before it was let go, and the one past the answer's limit is refused by its NSU.
    TRetDistDFeInt ret;
    ret.Leitor().setArquivo(resposta(cabem + 1));
    int entregues = 0;
    ret.AoLerDocumento = [&](TdocZipCollectionItem &item) {
        ++entregues;
        EXPECT_EQ(item.resDFe.chDFe, kChave);
        EXPECT_FALSE(item.XML.isEmpty());
        for (int i = 0; i + 1 < ret.docZip.Count(); ++i)
            EXPECT_TRUE(ret.docZip[i]->XML.isEmpty()) << "document " << i + 1 << " still held";
    };
    EXPECT_EQ(erro([&] { ret.LerXml(); }),
              QStringLiteral("Documento NSU 000000000000009: a resposta passa do limite de %1 bytes descompactados")
                  .arg(TRetDistDFeInt::kTamanhoMaximoResposta));
    EXPECT_EQ(entregues, cabem);
    EXPECT_EQ(ret.docZip[cabem - 1]->resDFe.chDFe, kChave); // the fields read stay
}

// ---------------------------------------------------------------------------------------------
// The services against the simulator

class WsServicosDFeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(ssltest::pastaCertificados().isEmpty());
        sim = std::make_unique<corvane::test::SefazSimulator>(
            ssltest::arquivo("server.pem"), ssltest::arquivo("server.key"), ssltest::arquivo("ca.pem"));
        ASSERT_TRUE(sim->start());
        const QString ini = host.pasta() + QStringLiteral("/FiscalNFeServicos.ini");
        ASSERT_TRUE(sim->writeServicesIni(ini));
        host.carregarServicos(ini);
        TDFeSSL &ssl = host.SSL();
        ssl.SetSSLCryptLib(cryCapicom);
        ssl.SetSSLXmlSignLib(xsMsXmlCapicom);
        ssl.SetSSLHttpLib(httpIndy);
        ssl.SetSenha(ssltest::kSenha);
        ssl.SetArquivoPFX(ssltest::arquivo("shop-chain.pfx"));
        ssl.SetCABundle(ssltest::arquivo("ca.pem"));
        ssl.SetTimeOut(60000);
        host.Configuracoes().Arquivos().SetPathSchemas(QStringLiteral(CORVANE_SCHEMAS_DIR));
    }

    // Every request of a kind the simulator recorded, valid under its official schema.
    void conferirPedidos(const QString &servico, const QString &schema)
    {
        int n = 0;
        for (const QString &p : sim->recorded()) {
            if (!p.contains(QStringLiteral("-") + servico + QStringLiteral("-dados.xml")))
                continue;
            ++n;
            QByteArray erros;
            EXPECT_EQ(validarSchema(p, schema, &erros), 0) << p.toStdString() << erros.toStdString();
        }
        EXPECT_GT(n, 0) << servico.toStdString();
    }

    HostTeste host;
    std::unique_ptr<corvane::test::SefazSimulator> sim;
};

TEST_F(WsServicosDFeTest, RegisterQueryByEachKeyAndTheWrappedFormOfMT)
{
    TWebServices ws(&host);
    TNFeConsultaCadastro &cad = ws.ConsultaCadastro();
    cad.SetIE(QStringLiteral("110042490114"));
    cad.SetCNPJ(QStringLiteral("04252011000110"));
    EXPECT_TRUE(cad.IE().isEmpty());
    cad.SetCPF(QString());
    EXPECT_EQ(cad.CNPJ(), QStringLiteral("04252011000110"));
    ASSERT_TRUE(cad.Executar()) << cad.Msg().toStdString() << cad.DadosMsg().toStdString();
    EXPECT_EQ(cad.cStat(), 111);
    EXPECT_EQ(cad.cUF(), 35);
    ASSERT_EQ(cad.RetConsCad().InfCad.Count(), 1);
    EXPECT_EQ(cad.RetConsCad().InfCad[0]->CNPJ, QStringLiteral("04252011000110"));
    EXPECT_EQ(cad.RetConsCad().InfCad[0]->cMun, 3550308);

    sim->setControl(QJsonObject{{"cadastro_cstat", 112}});
    cad.SetUF(QStringLiteral("mt"));
    cad.SetIE(QStringLiteral("131234567"));
    ASSERT_TRUE(cad.Executar()) << cad.Msg().toStdString();
    EXPECT_EQ(cad.RetConsCad().InfCad.Count(), 2);
    const QString corpo = QString::fromUtf8(lerTexto(sim->recorded(QString()).last()).toUtf8());
    EXPECT_TRUE(corpo.contains(QStringLiteral("<consultaCadastro xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/"
                                              "CadConsultaCadastro4\"><nfeDadosMsg><ConsCad")))
        << corpo.toStdString();

    sim->setControl(QJsonObject{{"cadastro_cstat", 259}});
    cad.SetUF(QStringLiteral("SP"));
    EXPECT_FALSE(cad.Executar());
    EXPECT_EQ(cad.Msg(), QStringLiteral("Rejeicao: CNPJ da consulta nao cadastrado como contribuinte na UF"));
    conferirPedidos(QStringLiteral("cadastro"), QStringLiteral("consCad_v2.00.xsd"));
}

TEST_F(WsServicosDFeTest, CscAdministrationSucceedsOnlyFrom150To153)
{
    TWebServices ws(&host);
    EXPECT_TRUE(ws.AdministrarCSCExecutar(QStringLiteral("12345678"), ioConsultaCSC, 0, QString()));
    EXPECT_EQ(ws.AdministrarCSCNFCe().retAdmCSCNFCe().cStat, 150);
    EXPECT_EQ(ws.AdministrarCSCNFCe().retAdmCSCNFCe().dadosCsc[0]->idCsc, 1);
    EXPECT_TRUE(ws.AdministrarCSCExecutar(QStringLiteral("12345678"), ioRevogaCSC, 1,
                                          QStringLiteral("G8063VRTNDMO886S")));
    EXPECT_EQ(ws.AdministrarCSCNFCe().retAdmCSCNFCe().cStat, 152);
    for (int cStat : {149, 153, 154}) {
        sim->setControl(QJsonObject{{"csc_cstat", cStat}});
        EXPECT_EQ(ws.AdministrarCSCExecutar(QStringLiteral("12345678"), ioNovoCSC, 0, QString()), cStat == 153)
            << cStat;
    }
    // A request out of its layout is refused by the simulator's judge.
    sim->setControl(QJsonObject{});
    EXPECT_FALSE(ws.AdministrarCSCExecutar(QStringLiteral("1122233"), ioConsultaCSC, 0, QString()));
    EXPECT_TRUE(ws.AdministrarCSCMsg().startsWith(QStringLiteral("Rejeicao: Falha no Schema XML")));
}

TEST_F(WsServicosDFeTest, DistributionNamesAndSavesTheDocumentsByTheirDigits)
{
    host.Configuracoes().Arquivos().SetSalvar(true);
    host.Configuracoes().Arquivos().SetSalvarEvento(false);
    const QString pasta = host.pasta() + QStringLiteral("/download");
    host.Configuracoes().Arquivos().DownloadDFe().PathDownload = pasta;
    TWebServices ws(&host);
    ASSERT_TRUE(ws.DistribuicaoDFeExecutar(35, QStringLiteral("12345678000195"), QStringLiteral("3000000000"),
                                           QString(), QString()))
        << ws.DistribuicaoDFeMsg().toStdString();
    TDistribuicaoDFe &dist = ws.DistribuicaoDFe();
    EXPECT_EQ(dist.retDistDFeInt().cStat, 138);
    ASSERT_EQ(dist.ListaArqs().size(), 2);
    const QString chave = dist.retDistDFeInt().docZip[0]->resDFe.chDFe;
    EXPECT_EQ(dist.ListaArqs()[0], chave + QStringLiteral("-resNFe.xml"));
    EXPECT_EQ(dist.ListaArqs()[1], QStringLiteral("110111") + chave + QStringLiteral("01-procEventoNFe.xml"));
    EXPECT_EQ(dist.retDistDFeInt().ultNSU, QStringLiteral("000003000000002"));
    // With events off only the note summary is written.
    QStringList salvos;
    for (const QString &g : host.gravados)
        salvos << QFileInfo(g).fileName();
    EXPECT_EQ(salvos.filter(QStringLiteral("-resNFe.xml")).size(), 1);
    EXPECT_TRUE(salvos.filter(QStringLiteral("procEventoNFe")).isEmpty());

    // The NSU asked for and the key asked for each bring their one document; past the last, 137.
    ASSERT_TRUE(ws.DistribuicaoDFeExecutar(35, QStringLiteral("12345678000195"), QString(),
                                           QStringLiteral("3000000002"), QString()));
    EXPECT_EQ(dist.ListaArqs().size(), 1);
    ASSERT_TRUE(ws.DistribuicaoDFeExecutar(35, QStringLiteral("12345678000195"), QString(), QString(), chave));
    EXPECT_EQ(dist.retDistDFeInt().docZip.Count(), 2);
    ASSERT_TRUE(ws.DistribuicaoDFeExecutar(35, QStringLiteral("12345678000195"), QStringLiteral("3000000002"),
                                           QString(), QString()));
    EXPECT_EQ(dist.retDistDFeInt().cStat, 137);
    EXPECT_TRUE(dist.ListaArqs().isEmpty());
    conferirPedidos(QStringLiteral("distribuicao"), QStringLiteral("distDFeInt_v1.01.xsd"));
}

// The authorities and signers of other issuers' documents, made with openssl in a folder: a CA of
// their own ("ac"), trusted beside the fixtures' CA (the simulator's server chains to that one) in
// the bundle "confiaveis.pem"; the issuer of the fixture note, 11222333000181, with its CNPJ after
// the ':' of its name ("emitente-cn") or only in the ICP-Brasil otherName ("emitente-san"); a
// supplier, 04252011000110 ("fornecedor"); another company the CA also certified, 12345678000195
// ("outra"); and a certificate the issuer's name gives itself ("propria"). A second trusted
// authority ("ac-tempo", valid from long ago) certified the issuer for a month that ended 30 days
// ago ("vencido") and for a month that starts in 10 days ("futuro"); an authority that is not
// trusted certified the issuer too ("estranho"). Each has its ".key".
struct Signatarios
{
    explicit Signatarios(const QString &pasta) : pasta(pasta)
    {
        auto openssl = [&](const QStringList &args) {
            QByteArray out;
            const int rc = ssltest::executar(pasta, QStringLiteral("openssl"), args, &out);
            EXPECT_EQ(rc, 0) << args.join(u' ').toStdString() << out.toStdString();
        };
        const auto emitir = [&](const QString &nome, const QString &subj, const QString &ext) {
            openssl({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", nome + ".key", "-out", nome + ".csr", "-subj",
                     subj});
            QStringList args{"x509", "-req", "-in", nome + ".csr", "-CA", "ac.pem", "-CAkey", "ac.key",
                             "-set_serial", QString::number(++serial), "-days", "30", "-out", nome + ".pem"};
            if (!ext.isEmpty()) {
                ssltest::escreverArquivo(pasta + u'/' + nome + ".ext", ext.toUtf8());
                args << "-extfile" << nome + ".ext";
            }
            openssl(args);
        };
        openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ac.key", "-out", "ac.pem", "-subj",
                 "/C=BR/O=ICP-Brasil/CN=AC Documentos Teste", "-days", "30"});
        emitir("emitente-cn", "/C=BR/O=ICP-Brasil/CN=EMPRESA DE TESTE LTDA:11222333000181", QString());
        emitir("emitente-san", "/C=BR/O=ICP-Brasil/CN=EMPRESA DE TESTE LTDA",
               "subjectAltName=otherName:2.16.76.1.3.3;OCTETSTRING:11222333000181\n");
        emitir("fornecedor", "/C=BR/O=ICP-Brasil/CN=FORNECEDOR EXEMPLO SA:04252011000110", QString());
        emitir("outra", "/C=BR/O=ICP-Brasil/CN=OUTRA EMPRESA LTDA:12345678000195", QString());
        openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "propria.key", "-out", "propria.pem",
                 "-subj", "/C=BR/O=ICP-Brasil/CN=EMPRESA DE TESTE LTDA:11222333000181", "-days", "30"});
        openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ac-estranha.key", "-out",
                 "ac-estranha.pem", "-subj", "/C=BR/O=ICP-Brasil/CN=AC Estranha", "-days", "30"});
        openssl({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "estranho.key", "-out", "estranho.csr", "-subj",
                 "/C=BR/O=ICP-Brasil/CN=EMPRESA DE TESTE LTDA:11222333000181"});
        openssl({"x509", "-req", "-in", "estranho.csr", "-CA", "ac-estranha.pem", "-CAkey", "ac-estranha.key",
                 "-set_serial", "7", "-days", "30", "-out", "estranho.pem"});
        // Certificates valid from and to chosen days, made by `openssl ca`.
        ssltest::escreverArquivo(arquivo("ac.cnf"), "[ca]\ndefault_ca = c\n[c]\ndatabase = index.txt\n"
                                                    "new_certs_dir = .\nserial = serial\ndefault_md = sha256\n"
                                                    "policy = p\nunique_subject = no\n[p]\ncountryName = optional\n"
                                                    "organizationName = optional\ncommonName = supplied\n[v3ca]\n"
                                                    "basicConstraints = critical,CA:TRUE\n"
                                                    "keyUsage = critical,keyCertSign,cRLSign\n");
        ssltest::escreverArquivo(arquivo("index.txt"), QByteArray());
        ssltest::escreverArquivo(arquivo("serial"), "1000\n");
        const auto dia = [](int dias) {
            return QDateTime::currentDateTimeUtc().addDays(dias).toString(QStringLiteral("yyyyMMddHHmmss'Z'"));
        };
        const auto valido = [&](const QString &nome, const QString &subj, const QStringList &ac, int de, int ate) {
            openssl({"req", "-new", "-newkey", "rsa:2048", "-nodes", "-keyout", nome + ".key", "-out", nome + ".csr",
                     "-subj", subj});
            openssl(QStringList{"ca", "-batch", "-config", "ac.cnf", "-notext", "-in", nome + ".csr", "-out",
                                nome + ".pem", "-startdate", dia(de), "-enddate", dia(ate)}
                    + ac);
        };
        valido("ac-tempo", "/C=BR/O=ICP-Brasil/CN=AC Tempo Teste",
               {"-selfsign", "-keyfile", "ac-tempo.key", "-extensions", "v3ca"}, -400, 400);
        const QStringList porAcTempo{"-cert", "ac-tempo.pem", "-keyfile", "ac-tempo.key"};
        valido("vencido", "/C=BR/O=ICP-Brasil/CN=EMPRESA DE TESTE LTDA:11222333000181", porAcTempo, -60, -30);
        valido("futuro", "/C=BR/O=ICP-Brasil/CN=EMPRESA DE TESTE LTDA:11222333000181", porAcTempo, 10, 40);
        ssltest::escreverArquivo(confiaveis(), ssltest::lerArquivo(ssltest::arquivo("ca.pem"))
                                                   + ssltest::lerArquivo(arquivo("ac.pem"))
                                                   + ssltest::lerArquivo(arquivo("ac-tempo.pem")));
    }
    QString arquivo(const QString &nome) const { return pasta + u'/' + nome; }
    QString confiaveis() const { return arquivo(QStringLiteral("confiaveis.pem")); }
    QJsonObject assinante(const QString &nome) const
    {
        return QJsonObject{{"chave", arquivo(nome + QStringLiteral(".key"))},
                           {"certificado", arquivo(nome + QStringLiteral(".pem"))}};
    }

    QString pasta;
    int serial = 100;
};

// What is stored from the distribution is what the shop can trust: the supplier's cancellation as
// handed out is schema-valid and signed (checked here with xmllint and xmlsec1, on the file
// written); a document that fails its schema, or whose signature does not verify, is kept apart
// with a log line, and the sound documents of the same answer are stored as ever.
TEST_F(WsServicosDFeTest, DistributedDocumentsFailingTheirSchemaOrSignatureAreKeptApart)
{
    // The supplier's own certificate signs its cancellation.
    const Signatarios s(host.pasta());
    host.SSL().SetCABundle(s.confiaveis());
    sim->setControl(QJsonObject{{"distribuicao_assinante", s.assinante(QStringLiteral("fornecedor"))}});
    host.Configuracoes().Arquivos().SetSalvar(true);
    host.Configuracoes().Arquivos().SetSalvarEvento(true);
    host.Configuracoes().Arquivos().DownloadDFe().PathDownload = host.pasta() + QStringLiteral("/download");
    // What was written of the answer's documents (the request and the answer are saved beside them).
    const auto documentos = [this] {
        QStringList out;
        for (const QString &g : host.gravados)
            if (!g.endsWith(QStringLiteral("dist-dfe.xml")))
                out << g;
        return out;
    };
    TWebServices ws(&host);
    ASSERT_TRUE(ws.DistribuicaoDFeExecutar(35, QStringLiteral("12345678000195"), QString(), QString(), QString()))
        << ws.DistribuicaoDFeMsg().toStdString();
    QStringList gravados = documentos();
    ASSERT_EQ(gravados.size(), 2) << gravados.join(u' ').toStdString();
    EXPECT_TRUE(gravados.filter(QStringLiteral("/Recusados/")).isEmpty()) << host.log.join(u'\n').toStdString();
    const QStringList eventos = gravados.filter(QStringLiteral("-procEventoNFe.xml"));
    ASSERT_EQ(eventos.size(), 1);
    QByteArray saida;
    EXPECT_EQ(validarSchema(eventos[0], QStringLiteral("procEventoNFe_v1.00.xsd"), &saida), 0) << saida.toStdString();
    EXPECT_EQ(ssltest::executar(host.pasta(), QStringLiteral("xmlsec1"),
                                {QStringLiteral("--verify"), QStringLiteral("--trusted-pem"),
                                 s.arquivo(QStringLiteral("ac.pem")), QStringLiteral("--id-attr:Id"),
                                 QStringLiteral("http://www.portalfiscal.inf.br/nfe:infEvento"), eventos[0]},
                                &saida),
              0)
        << saida.toStdString();

    // The same cancellation with its justification changed after it was signed, and a summary
    // without its situation.
    QString adulterado = lerTexto(eventos[0]);
    adulterado.remove(QRegularExpression(QStringLiteral("^<\\?xml[^>]*\\?>")));
    ASSERT_TRUE(adulterado.contains(QStringLiteral("Pedido cancelado pelo cliente")));
    adulterado.replace(QStringLiteral("Pedido cancelado pelo cliente"), QStringLiteral("Pedido cancelado pelo fornecedor"));
    const QString outraChave = QStringLiteral("35240504252011000110550010000043221000302476");
    // (a summary of the first answer's note again, but another, would be kept apart: it is kept first)
    const QString novaChave = QStringLiteral("35240504252011000110550010000043231000302472");
    const QString semSituacao = QString(resNFe(outraChave)).remove(QStringLiteral("<cSitNFe>1</cSitNFe>"));
    sim->setControl(QJsonObject{
        {"distribuicao_docs",
         QJsonArray{QJsonObject{{"nsu", "000000000000011"}, {"schema", "resNFe_v1.01.xsd"}, {"xml", resNFe(novaChave)}},
                    QJsonObject{{"nsu", "000000000000012"}, {"schema", "procEventoNFe_v1.00.xsd"}, {"xml", adulterado}},
                    QJsonObject{{"nsu", "000000000000013"}, {"schema", "resNFe_v1.01.xsd"}, {"xml", semSituacao}}}}});
    host.gravados.clear();
    host.log.clear();
    ASSERT_TRUE(ws.DistribuicaoDFeExecutar(35, QStringLiteral("12345678000195"), QString(), QString(), QString()))
        << ws.DistribuicaoDFeMsg().toStdString();
    gravados = documentos();
    ASSERT_EQ(gravados.size(), 3) << gravados.join(u' ').toStdString();
    EXPECT_FALSE(gravados[0].contains(QStringLiteral("/Recusados/")));
    EXPECT_TRUE(gravados[0].endsWith(novaChave + QStringLiteral("-resNFe.xml")));
    EXPECT_TRUE(gravados[1].contains(QStringLiteral("/Recusados/"))) << gravados[1].toStdString();
    EXPECT_TRUE(gravados[2].contains(QStringLiteral("/Recusados/"))) << gravados[2].toStdString();
    EXPECT_TRUE(gravados[2].endsWith(outraChave + QStringLiteral("-resNFe.xml")));
    const QString log = host.log.join(u'\n');
    EXPECT_TRUE(log.contains(QRegularExpression(QStringLiteral(
        "Documento NSU 000000000000012 \\(110111\\d{44}01-procEventoNFe\\.xml\\) guardado à parte em [^\\n]*/Recusados/: "
        "assinatura: "))))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Documento NSU 000000000000013 (") + outraChave
                             + QStringLiteral("-resNFe.xml) guardado à parte em ")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral(": schema resNFe_v1.01.xsd: "))) << log.toStdString();
}

// The XML-DSig template of an enveloped signature referring to `uri`, its elements written with
// `prefixo` ("" or "ds:").
QString modeloAssinatura(const QString &uri, const QString &prefixo)
{
    const QString p = prefixo;
    return QStringLiteral("<%1Signature xmlns%2=\"http://www.w3.org/2000/09/xmldsig#\"><%1SignedInfo>"
                          "<%1CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
                          "<%1SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/><%1Reference "
                          "URI=\"#%3\"><%1Transforms><%1Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#"
                          "enveloped-signature\"/><%1Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-"
                          "20010315\"/></%1Transforms><%1DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#"
                          "sha1\"/><%1DigestValue></%1DigestValue></%1Reference></%1SignedInfo><%1SignatureValue>"
                          "</%1SignatureValue><%1KeyInfo><%1X509Data><%1X509Certificate></%1X509Certificate>"
                          "</%1X509Data></%1KeyInfo></%1Signature>")
        .arg(p, p.isEmpty() ? QString() : QStringLiteral(":") + p.chopped(1), uri);
}

// A text holding signature templates, signed by xmlsec1 with a signer's key and certificate; the
// element whose Id the references name is `porId`. Without the XML declaration.
QString assinarComXmlsec(const Signatarios &s, const QString &modelo, const QString &porId, const QString &signatario)
{
    static int n = 0;
    const QString entrada = s.arquivo(QStringLiteral("modelo-%1.xml").arg(++n));
    const QString saida = s.arquivo(QStringLiteral("assinado-%1.xml").arg(n));
    EXPECT_TRUE(ssltest::escreverArquivo(entrada, modelo.toUtf8()));
    QByteArray out;
    EXPECT_EQ(ssltest::executar(s.pasta, QStringLiteral("xmlsec1"),
                                {QStringLiteral("--sign"), QStringLiteral("--output"), saida,
                                 QStringLiteral("--privkey-pem"),
                                 s.arquivo(signatario + QStringLiteral(".key")) + u','
                                     + s.arquivo(signatario + QStringLiteral(".pem")),
                                 QStringLiteral("--id-attr:Id"),
                                 QStringLiteral("http://www.portalfiscal.inf.br/nfe:") + porId, entrada},
                                &out),
              0)
        << out.toStdString();
    return lerTexto(saida).remove(QRegularExpression(QStringLiteral("^<\\?xml[^>]*\\?>\\s*")));
}

// Now, as the documents' times are written (the signers' certificates are valid from now on).
QString agoraXml()
{
    return QDateTime::currentDateTime().toOffsetFromUtc(-3 * 3600).toString(Qt::ISODate);
}

// The fixture note (issuer 11222333000181) issued now, signed by `signatario` with its own
// signature or, with `referencia`, one whose reference names that Id (of its protocol), as the
// authorised note (nfeProc); `antes` changes the text before signing, `depois` after.
QString notaProcessada(const Signatarios &s, const QString &signatario, const QString &referencia = {},
                       const std::function<void(QString &)> &depois = {},
                       const std::function<void(QString &)> &antes = {})
{
    QString nfe = lerTexto(QStringLiteral(CORVANE_TEST_DATA_DIR "/ws/nfce_teste.xml"));
    if (antes)
        antes(nfe);
    nfe.remove(QRegularExpression(QStringLiteral("^<\\?xml[^>]*\\?>\\s*")));
    nfe.remove(QStringLiteral(" xmlns=\"http://www.portalfiscal.inf.br/nfe\""));
    nfe.replace(QStringLiteral("2024-01-15T10:00:00-03:00"), agoraXml());
    const QString id = QRegularExpression(QStringLiteral("Id=\"(NFe\\d{44})\"")).match(nfe).captured(1);
    nfe.replace(QStringLiteral("</NFe>"),
                modeloAssinatura(referencia.isEmpty() ? id : referencia, QString()) + QStringLiteral("</NFe>"));
    const QString modelo =
        QStringLiteral("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">%1<protNFe versao=\"4.00\">"
                       "<infProt Id=\"ID135240000012345\"><tpAmb>2</tpAmb><verAplic>SP_NFCE_PL_009_V400</verAplic>"
                       "<chNFe>%2</chNFe><dhRecbto>%3</dhRecbto><nProt>135240000012345</nProt>"
                       "<digVal>QUFBQUFBQUFBQUFBQUFBQUFBQUE=</digVal><cStat>100</cStat><xMotivo>Autorizado o uso da "
                       "NF-e</xMotivo></infProt></protNFe></nfeProc>")
            .arg(nfe, id.mid(3), agoraXml());
    QString assinado = assinarComXmlsec(s, modelo, referencia.isEmpty() ? QStringLiteral("infNFe")
                                                                        : QStringLiteral("infProt"),
                                        signatario);
    if (depois)
        depois(assinado);
    return assinado;
}

const QString kChaveFixtura = QStringLiteral("35240111222333000181650010000001231123456783");

// The issuer's cancellation of the fixture note (or one authored by `autor`, of the note `chave`,
// with the Id `idEvento` when given), sequence `seq`, signed by `signatario` in a signature
// written with `prefixo`, as its registered event (procEventoNFe); `depois` changes the text after
// signing.
QString cancelamentoProcessado(const Signatarios &s, int seq, const QString &signatario, const QString &prefixo,
                               const std::function<void(QString &)> &depois = {},
                               const QString &autor = QStringLiteral("11222333000181"),
                               const QString &chave = kChaveFixtura, const QString &idEvento = {})
{
    const QString id = idEvento.isEmpty() ? QStringLiteral("ID110111%1%2").arg(chave).arg(seq, 2, 10, QChar(u'0'))
                                          : idEvento;
    const QString modelo =
        QStringLiteral("<procEventoNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><evento versao=\"1.00\">"
                       "<infEvento Id=\"%1\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>%6</CNPJ>"
                       "<chNFe>%2</chNFe><dhEvento>%3</dhEvento><tpEvento>110111</tpEvento><nSeqEvento>%4"
                       "</nSeqEvento><verEvento>1.00</verEvento><detEvento versao=\"1.00\"><descEvento>Cancelamento"
                       "</descEvento><nProt>135240000012345</nProt><xJust>Pedido cancelado pelo cliente</xJust>"
                       "</detEvento></infEvento>%5</evento><retEvento versao=\"1.00\"><infEvento><tpAmb>2</tpAmb>"
                       "<verAplic>SP_EVENTOS_PL_100</verAplic><cOrgao>35</cOrgao><cStat>135</cStat><xMotivo>Evento "
                       "registrado e vinculado a NF-e</xMotivo><chNFe>%2</chNFe><tpEvento>110111</tpEvento><xEvento>"
                       "Cancelamento</xEvento><nSeqEvento>%4</nSeqEvento><dhRegEvento>%3</dhRegEvento><nProt>"
                       "135240000054400</nProt></infEvento></retEvento></procEventoNFe>")
            .arg(id, chave, agoraXml())
            .arg(seq)
            .arg(modeloAssinatura(id, prefixo), autor);
    QString assinado = assinarComXmlsec(s, modelo, QStringLiteral("infEvento"), signatario);
    if (depois)
        depois(assinado);
    return assinado;
}

// Other notes of the fixture's issuer: its note with another number.
const QString kChave124 = QStringLiteral("35240111222333000181650010000001241123456783");
const QString kChave125 = QStringLiteral("35240111222333000181650010000001251123456783");

// Makes the fixture note the issuer's note `chave`.
std::function<void(QString &)> comChave(const QString &chave)
{
    return [chave](QString &t) { t.replace(kChaveFixtura, chave); };
}

// A distributed note or event is trusted only when the issuer's own signature holds over the very
// document kept: the certificate that verifies it chains to the trusted authorities and is the
// issuer's (the author's). Forgeries a reader of the text could take for trusted are kept apart,
// each with its line in the operator's log file, beside sound documents kept with the others; the
// ones xmlsec1 can judge with the same authorities it judges the same way.
TEST_F(WsServicosDFeTest, DistributedDocumentsAreTrustedOnlyUnderTheirIssuersOwnVerifiedSignature)
{
    corvane::setProgramFolder(host.pasta());
    const auto restaurar = qScopeGuard([] { corvane::setProgramFolder(QString()); });
    const Signatarios s(host.pasta());
    host.SSL().SetCABundle(s.confiaveis());
    host.Configuracoes().Arquivos().SetSalvar(true);
    host.Configuracoes().Arquivos().SetSalvarEvento(true);
    host.Configuracoes().Arquivos().DownloadDFe().PathDownload = host.pasta() + QStringLiteral("/download");

    const auto certificadoDe = [&](const QString &nome) {
        return ssltest::derBase64(s.arquivo(nome + QStringLiteral(".pem")));
    };
    const QString confiavel = certificadoDe(QStringLiteral("emitente-cn"));
    // The first X509Certificate's text of a signed text written another way.
    const auto trocarCertificado = [](const QString &forma) {
        return [forma](QString &t) {
            const QRegularExpression primeiro(QStringLiteral("<X509Certificate>([^<]*)</X509Certificate>"));
            const QRegularExpressionMatch m = primeiro.match(t);
            t.replace(m.capturedStart(1), m.capturedLength(1), forma.arg(m.captured(1)));
        };
    };
    // The fixture note issued `dias` from now.
    const auto emitidaEm = [](int dias) {
        return [dias](QString &t) {
            t.replace(QStringLiteral("2024-01-15T10:00:00-03:00"),
                      QDateTime::currentDateTime().addDays(dias).toOffsetFromUtc(-3 * 3600).toString(Qt::ISODate));
        };
    };
    const char *const kForaDaValidade =
        "assinatura: certificado de \"CN=EMPRESA DE TESTE LTDA:11222333000181, O=ICP-Brasil, C=BR\" fora da validade em ";
    const QString assinaturaConfiavel =
        QRegularExpression(QStringLiteral("<Signature .*</Signature>"), QRegularExpression::DotMatchesEverythingOption)
            .match(notaProcessada(s, QStringLiteral("emitente-cn")))
            .captured(0);
    const auto comCopiaNoProtocolo = [&](const QString &forma) {
        return [=](QString &t) {
            trocarCertificado(forma)(t);
            t.replace(QStringLiteral("</infProt>"), QStringLiteral("</infProt>") + assinaturaConfiavel);
        };
    };
    const struct
    {
        const char *nome;
        QString xml;
        const char *schema;
        const char *falha; // nullptr: kept with the trusted documents
        int xmlsec1;       // what xmlsec1 --verify answers with the same authorities; -1: not asked
    } casos[] = {
        {"nota do emitente (CNPJ no nome)", notaProcessada(s, QStringLiteral("emitente-cn")), "procNFe_v4.00.xsd",
         nullptr, 0},
        // (each sound note its own, so that none takes another's name)
        {"nota do emitente (CNPJ no otherName)",
         notaProcessada(s, QStringLiteral("emitente-san"), QString(), {}, comChave(kChave124)), "procNFe_v4.00.xsd",
         nullptr, 0},
        {"cancelamento do emitente", cancelamentoProcessado(s, 1, QStringLiteral("emitente-san"), QString()),
         "procEventoNFe_v1.00.xsd", nullptr, 0},
        {"cancelamento do emitente com ds:",
         cancelamentoProcessado(s, 2, QStringLiteral("emitente-cn"), QStringLiteral("ds:")), "procEventoNFe_v1.00.xsd",
         nullptr, 0},
        {"cancelamento com ds: e xJust mudado depois",
         cancelamentoProcessado(s, 3, QStringLiteral("emitente-cn"), QStringLiteral("ds:"),
                                [](QString &t) {
                                    t.replace(QStringLiteral("Pedido cancelado pelo cliente"),
                                              QStringLiteral("Pedido cancelado pelo fornecedor"));
                                }),
         "procEventoNFe_v1.00.xsd", "assinatura: DigestValue não confere", 1},
        {"cancelamento de chave propria", cancelamentoProcessado(s, 4, QStringLiteral("propria"), QString()),
         "procEventoNFe_v1.00.xsd", "assinatura: certificado de ", 1},
        {"cancelamento ds: de chave propria",
         cancelamentoProcessado(s, 5, QStringLiteral("propria"), QStringLiteral("ds:")), "procEventoNFe_v1.00.xsd",
         "assinatura: certificado de ", 1},
        {"nota de chave propria com certificado confiavel num comentario",
         notaProcessada(s, QStringLiteral("propria"), QString(),
                        [&](QString &t) {
                            t.replace(QStringLiteral("<emit>"), QStringLiteral("<!-- <X509Certificate>") + confiavel
                                                                    + QStringLiteral("</X509Certificate> --><emit>"));
                        }),
         "procNFe_v4.00.xsd", "assinatura: certificado de ", 1},
        {"nota de chave propria com certificado em CDATA e assinatura confiavel no protocolo",
         notaProcessada(s, QStringLiteral("propria"), QString(), comCopiaNoProtocolo(QStringLiteral("<![CDATA[%1]]>"))),
         "procNFe_v4.00.xsd", "assinatura: certificado de ", 1},
        {"nota de chave propria com comentario vazio e assinatura confiavel no protocolo",
         notaProcessada(s, QStringLiteral("propria"), QString(), comCopiaNoProtocolo(QStringLiteral("<!---->%1"))),
         "procNFe_v4.00.xsd", "assinatura: certificado de ", 1},
        {"assinatura do emitente sobre infProt com o nome do emitente mudado",
         notaProcessada(s, QStringLiteral("emitente-cn"), QStringLiteral("ID135240000012345"),
                        [](QString &t) {
                            t.replace(QStringLiteral("EMPRESA DE TESTE LTDA"), QStringLiteral("EMPRESA FALSA LTDA"));
                        }),
         "procNFe_v4.00.xsd", "assinatura: a assinatura não se refere a infNFe ", -1},
        {"nota assinada por outra empresa confiavel", notaProcessada(s, QStringLiteral("outra")), "procNFe_v4.00.xsd",
         "assinatura: certificado de \"CN=OUTRA EMPRESA LTDA:12345678000195", 0},
        // The key names the issuer: another trusted company signing as the issuer of a note whose
        // key is the issuer's, or cancelling the issuer's note as its own author.
        {"nota de outra empresa confiavel com a chave do emitente",
         notaProcessada(s, QStringLiteral("outra"), QString(), {},
                        [](QString &t) {
                            t.replace(QStringLiteral("<emit><CNPJ>11222333000181</CNPJ>"),
                                      QStringLiteral("<emit><CNPJ>12345678000195</CNPJ>"));
                        }),
         "procNFe_v4.00.xsd",
         "assinatura: a chave 35240111222333000181650010000001231123456783 não é do emitente 12345678000195", 0},
        {"cancelamento da nota do emitente por outra empresa confiavel como autora",
         cancelamentoProcessado(s, 6, QStringLiteral("outra"), QString(), {}, QStringLiteral("12345678000195")),
         "procEventoNFe_v1.00.xsd",
         "assinatura: a chave 35240111222333000181650010000001231123456783 não é do autor do evento 12345678000195",
         0},
        // The certificate is judged at the signer's own time, never later than now (xmlsec1 judges
        // it now): one that expired after the note was issued still holds it; one that was not
        // valid yet at that time, or is not valid yet now, does not.
        {"nota de certificado vencido", notaProcessada(s, QStringLiteral("vencido")), "procNFe_v4.00.xsd",
         kForaDaValidade, 1},
        {"nota de certificado vencido emitida quando valia",
         notaProcessada(s, QStringLiteral("vencido"), QString(), {},
                        [&](QString &t) {
                            emitidaEm(-45)(t);
                            comChave(kChave125)(t);
                        }),
         "procNFe_v4.00.xsd", nullptr, 1},
        {"nota de certificado ainda nao valido", notaProcessada(s, QStringLiteral("futuro")), "procNFe_v4.00.xsd",
         kForaDaValidade, 1},
        {"nota datada de quando o certificado ainda nao valido valera",
         notaProcessada(s, QStringLiteral("futuro"), QString(), {}, emitidaEm(20)), "procNFe_v4.00.xsd",
         kForaDaValidade, 1},
        {"nota do emitente certificado por autoridade nao confiavel", notaProcessada(s, QStringLiteral("estranho")),
         "procNFe_v4.00.xsd",
         "assinatura: certificado de \"CN=EMPRESA DE TESTE LTDA:11222333000181, O=ICP-Brasil, C=BR\" não emitido por "
         "autoridade confiável",
         1},
    };
    QJsonArray docs;
    int nsu = 20;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        const QString arquivo = host.pasta() + QStringLiteral("/caso-%1.xml").arg(++nsu);
        ssltest::escreverArquivo(arquivo, c.xml.toUtf8());
        // Each one passes its schema: it is its signature that decides.
        QByteArray saida;
        EXPECT_EQ(validarSchema(arquivo, QLatin1String(c.schema), &saida), 0) << saida.toStdString();
        if (c.xmlsec1 >= 0) {
            const bool nota = QLatin1String(c.schema).startsWith(QLatin1String("procNFe"));
            EXPECT_EQ(ssltest::executar(host.pasta(), QStringLiteral("xmlsec1"),
                                        {QStringLiteral("--verify"), QStringLiteral("--trusted-pem"),
                                         s.arquivo(QStringLiteral("ac.pem")), QStringLiteral("--trusted-pem"),
                                         s.arquivo(QStringLiteral("ac-tempo.pem")), QStringLiteral("--id-attr:Id"),
                                         QStringLiteral("http://www.portalfiscal.inf.br/nfe:")
                                             + (nota ? QStringLiteral("infNFe") : QStringLiteral("infEvento")),
                                         arquivo},
                                        &saida) != 0,
                      c.xmlsec1 != 0)
                << saida.toStdString();
        }
        docs.append(QJsonObject{{"nsu", QStringLiteral("0000000000000%1").arg(nsu)},
                                {"schema", QLatin1String(c.schema)},
                                {"xml", c.xml}});
    }
    sim->setControl(QJsonObject{{"distribuicao_docs", docs}});
    TWebServices ws(&host);
    ASSERT_TRUE(ws.DistribuicaoDFeExecutar(35, QStringLiteral("12345678000195"), QString(), QString(), QString()))
        << ws.DistribuicaoDFeMsg().toStdString();

    QStringList gravados;
    for (const QString &g : host.gravados)
        if (!g.endsWith(QStringLiteral("dist-dfe.xml")))
            gravados << g;
    ASSERT_EQ(gravados.size(), int(std::size(casos))) << gravados.join(u' ').toStdString();
    // The operator's log is written in Windows-1252.
    QStringDecoder cp1252("windows-1252");
    const QString log = cp1252.decode(ssltest::lerArquivo(host.pasta() + QStringLiteral("/logPDV.txt")));
    nsu = 20;
    for (size_t i = 0; i < std::size(casos); ++i) {
        const auto &c = casos[i];
        SCOPED_TRACE(c.nome);
        const QString linha = QStringLiteral("Documento NSU 0000000000000%1 (").arg(++nsu);
        EXPECT_EQ(gravados[int(i)].contains(QStringLiteral("/Recusados/")), c.falha != nullptr)
            << gravados[int(i)].toStdString();
        const qsizetype at = log.indexOf(linha);
        EXPECT_EQ(at >= 0, c.falha != nullptr) << log.toStdString();
        if (at >= 0 && c.falha) {
            const QString resto = log.mid(at, log.indexOf(u'\n', at) - at);
            EXPECT_TRUE(resto.contains(QStringLiteral("/Recusados/: ") + QString::fromUtf8(c.falha)))
                << resto.toStdString();
        }
    }
}

// Shapes of a trusted issuer's signature that the schema of a distributed note already refuses
// (so the distribution keeps them apart for their schema) are refused by the signature check on
// its own too, though xmlsec1 verifies most of them: a second Signature before the issuer's, a
// reference to the whole document, an Id the signature shares with infNFe, a transform other than
// the enveloped one and Canonical XML 1.0.
TEST_F(WsServicosDFeTest, TheSignatureCheckAloneRefusesShapesTheSchemaAlsoRefuses)
{
    const Signatarios s(host.pasta());
    host.SSL().SetCABundle(s.confiaveis());
    const QString id = QStringLiteral("NFe35240111222333000181650010000001231123456783");
    const QRegularExpression assinatura(QStringLiteral("<Signature .*</Signature>"),
                                        QRegularExpression::DotMatchesEverythingOption);
    // The issuer's signed note signed again by the issuer after `mudar` changes its template.
    const auto reassinada = [&](const std::function<void(QString &)> &mudar) {
        QString t = notaProcessada(s, QStringLiteral("emitente-cn"));
        for (const char *e : {"DigestValue", "SignatureValue", "X509Certificate"})
            t.replace(QRegularExpression(QStringLiteral("<%1>[^<]*</%1>").arg(QLatin1String(e))),
                      QStringLiteral("<%1></%1>").arg(QLatin1String(e)));
        mudar(t);
        return assinarComXmlsec(s, t, QStringLiteral("infNFe"), QStringLiteral("emitente-cn"));
    };
    const QString forjada = assinatura.match(notaProcessada(s, QStringLiteral("propria"))).captured(0);
    const struct
    {
        const char *nome;
        QString xml;
        const char *falha;
        int xmlsec1;
    } casos[] = {
        {"assinatura forjada antes da do emitente",
         QString(notaProcessada(s, QStringLiteral("emitente-cn"))).replace(QStringLiteral("</infNFe>"),
                                                                           QStringLiteral("</infNFe>") + forjada),
         "NFe sem uma única assinatura sua", 1},
        {"referencia ao documento inteiro",
         reassinada([&](QString &t) { t.replace(QStringLiteral("URI=\"#") + id + u'"', QStringLiteral("URI=\"\"")); }),
         "a assinatura não se refere a infNFe", 0},
        {"Id da assinatura igual ao de infNFe",
         reassinada([&](QString &t) {
             t.replace(QStringLiteral("<Signature "), QStringLiteral("<Signature Id=\"%1\" ").arg(id));
         }),
         "Id \"NFe35240111222333000181650010000001231123456783\" repetido no documento", 0},
        {"Canonical XML exclusivo",
         reassinada([](QString &t) {
             t.replace(QStringLiteral("<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"),
                       QStringLiteral("<Transform Algorithm=\"http://www.w3.org/2001/10/xml-exc-c14n#\"/>"));
         }),
         "assinatura não verificada", 0},
    };
    int n = 0;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        const QString arquivo = host.pasta() + QStringLiteral("/forma-%1.xml").arg(++n);
        ssltest::escreverArquivo(arquivo, c.xml.toUtf8());
        QByteArray saida;
        EXPECT_NE(validarSchema(arquivo, QStringLiteral("procNFe_v4.00.xsd"), &saida), 0);
        EXPECT_EQ(ssltest::executar(host.pasta(), QStringLiteral("xmlsec1"),
                                    {QStringLiteral("--verify"), QStringLiteral("--trusted-pem"),
                                     s.arquivo(QStringLiteral("ac.pem")), QStringLiteral("--id-attr:Id"),
                                     QStringLiteral("http://www.portalfiscal.inf.br/nfe:infNFe"), arquivo},
                                    &saida) != 0,
                  c.xmlsec1 != 0)
            << saida.toStdString();
        QString msg;
        EXPECT_FALSE(host.SSL().VerificarAssinaturaEmitente(c.xml, QStringLiteral("infNFe"), msg));
        EXPECT_TRUE(msg.startsWith(QString::fromUtf8(c.falha))) << msg.toStdString();
    }
}

// An answer a shop must not trust: a document key that would name a file outside the folder, a
// document that unpacks past the limit, a wrong check sum. Each is refused with a message and
// nothing is written.
TEST_F(WsServicosDFeTest, DistributionRefusesCraftedOversizedAndDamagedDocuments)
{
    host.Configuracoes().Arquivos().SetSalvar(true);
    host.Configuracoes().Arquivos().DownloadDFe().PathDownload = host.pasta() + QStringLiteral("/download");
    const QString bom = resNFe(kChave);
    const struct
    {
        const char *nome;
        QJsonObject doc;
        QString mensagem;
    } casos[] = {
        {"crafted key",
         QJsonObject{{"nsu", "000000000000007"}, {"schema", "resNFe_v1.01.xsd"}, {"xml", resNFe("../../../../tmp/x")}},
         "Documento NSU 000000000000007 recusado: chave \"../../../../tmp/x\""},
        {"oversized", QJsonObject{{"nsu", "000000000000008"}, {"schema", "resNFe_v1.01.xsd"}, {"xml", bom},
                                  {"falha", "grande"}},
         "Documento NSU 000000000000008: documento maior que o limite"},
        {"bad check sum", QJsonObject{{"nsu", "000000000000009"}, {"schema", "resNFe_v1.01.xsd"}, {"xml", bom},
                                      {"falha", "crc"}},
         "Documento NSU 000000000000009: conteúdo compactado inválido (incorrect data check)"},
    };
    for (const auto &c : casos) {
        // The good document first: refusing the answer must not leave it half saved either.
        sim->setControl(QJsonObject{
            {"distribuicao_docs",
             QJsonArray{QJsonObject{{"nsu", "000000000000001"}, {"schema", "resNFe_v1.01.xsd"}, {"xml", bom}}, c.doc}}});
        host.gravados.clear();
        TWebServices ws(&host);
        const QString msg = erro([&] {
            ws.DistribuicaoDFeExecutar(35, QStringLiteral("12345678000195"), QString(), QString(), QString());
        });
        EXPECT_TRUE(msg.startsWith(QStringLiteral("WebService Distribuição de DFe:"))) << c.nome;
        EXPECT_TRUE(msg.contains(c.mensagem)) << c.nome << ": " << msg.toStdString();
        EXPECT_TRUE(host.gravados.filter(QStringLiteral(".xml")).filter(QStringLiteral("res")).isEmpty()) << c.nome;
    }
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/x-resNFe.xml")));
}

TEST_F(WsServicosDFeTest, FreeFormSendGoesOnlyToHttpsAndAnswersTheBody)
{
    TWebServices ws(&host);
    TNFeEnvioWebService &envio = ws.EnvioWebService();
    envio.XMLEnvio = QStringLiteral("<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
                                    "<tpAmb>2</tpAmb><cUF>35</cUF><xServ>STATUS</xServ></consStatServ>");
    envio.SoapActionEnvio = QStringLiteral("http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/"
                                           "nfeStatusServicoNF");
    envio.URLEnvio = sim->url(QStringLiteral("/SP/homologacao/NFeStatusServico4")).replace(QStringLiteral("https:"),
                                                                            QStringLiteral("http:"));
    const int antes = sim->recorded().size();
    EXPECT_TRUE(erro([&] { envio.Executar(); }).contains(QStringLiteral("somente endereços https")));
    EXPECT_EQ(sim->recorded().size(), antes);

    envio.URLEnvio = sim->url(QStringLiteral("/SP/homologacao/NFeStatusServico4"));
    ASSERT_TRUE(envio.Executar());
    EXPECT_EQ(envio.Versao(), QStringLiteral("4.00"));
    EXPECT_TRUE(envio.RetWS().contains(QStringLiteral("<cStat>107</cStat>"))) << envio.RetWS().toStdString();
    EXPECT_TRUE(lerTexto(sim->recorded(QString()).last()).contains(envio.XMLEnvio));

    envio.SoapActionEnvio.clear();
    const QString semAcao = erro([&] { envio.Executar(); });
    EXPECT_TRUE(semAcao.contains(QStringLiteral("não definido para: TNFeEnvioWebService"))) << semAcao.toStdString();
}

// The trusted authorities are read once, not once per document: while their file keeps its time
// and size, what it holds now is not read again; once the file changes, it is.
TEST_F(WsServicosDFeTest, TheTrustedAuthoritiesAreReadOnceUntilTheirFileChanges)
{
    const Signatarios s(host.pasta());
    const QString bundle = s.arquivo(QStringLiteral("uma-leitura.pem"));
    const QByteArray autoridades = ssltest::lerArquivo(s.arquivo(QStringLiteral("ac.pem")));
    ASSERT_TRUE(ssltest::escreverArquivo(bundle, autoridades));
    host.SSL().SetCABundle(bundle);
    const QString nota = notaProcessada(s, QStringLiteral("emitente-cn"));
    QString msg;
    ASSERT_TRUE(host.SSL().VerificarAssinaturaEmitente(nota, QStringLiteral("infNFe"), msg)) << msg.toStdString();

    // The same size and time, nothing trusted in it: the authorities read first still decide.
    QFile arquivo(bundle);
    ASSERT_TRUE(arquivo.open(QIODevice::ReadWrite));
    const QDateTime modificado = arquivo.fileTime(QFileDevice::FileModificationTime);
    arquivo.write(QByteArray(autoridades.size(), 'x'));
    ASSERT_TRUE(arquivo.flush());
    ASSERT_TRUE(arquivo.setFileTime(modificado, QFileDevice::FileModificationTime));
    arquivo.close();
    EXPECT_TRUE(host.SSL().VerificarAssinaturaEmitente(nota, QStringLiteral("infNFe"), msg)) << msg.toStdString();

    // Changed: read again, and nothing in it is trusted.
    ASSERT_TRUE(arquivo.open(QIODevice::ReadWrite));
    ASSERT_TRUE(arquivo.setFileTime(modificado.addSecs(60), QFileDevice::FileModificationTime));
    arquivo.close();
    EXPECT_FALSE(host.SSL().VerificarAssinaturaEmitente(nota, QStringLiteral("infNFe"), msg));
    EXPECT_TRUE(msg.startsWith(QStringLiteral("autoridades confiáveis não lidas"))) << msg.toStdString();
}

// ---------------------------------------------------------------------------------------------
// The distribution as the program runs it: the emission component with the web services it
// installs, against the simulator.

class DistribuicaoPeloComponenteTest : public comptest::ComponenteSimuladorTest
{
};

// A distributed document is named and filed by the fields of its own element, and a signed one by
// the element its issuer's signature covers: a comment or a processing instruction holding
// another company's note, or another event's Id, is never read for it; an event whose Id says
// another event than its own fields is kept apart; and a document kept is never replaced by a
// different one of the same name (the same one again changes nothing).
TEST_F(DistribuicaoPeloComponenteTest, DocumentoEhGuardadoPeloElementoAssinadoSemSubstituirOutro)
{
    corvane::setProgramFolder(m_dir.path());
    const auto restaurar = qScopeGuard([] { corvane::setProgramFolder(QString()); });
    QDir().mkpath(m_dir.path() + QStringLiteral("/assinantes"));
    const Signatarios s(m_dir.path() + QStringLiteral("/assinantes"));
    m_fiscal.SSL().SetCABundle(s.confiaveis());
    TArquivosConfNFe &arq = m_fiscal.Configuracoes().Arquivos();
    arq.SetSalvar(true);
    arq.SetSalvarEvento(true);
    const QString download = m_dir.path() + QStringLiteral("/download");
    arq.DownloadDFe().PathDownload = download;
    arq.DownloadDFe().SepararPorNome = true; // a note under its issuer's name

    const QString k = kChaveFixtura;                                                    // the issuer's note
    const QString ko = QStringLiteral("35240112345678000195650010000000011000000010"); // another company's
    const auto arquivos = [&] {
        QStringList out;
        QDirIterator it(download, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << QDir(download).relativeFilePath(it.next());
        out.sort();
        return out;
    };
    const auto distribuir = [&](const QJsonArray &docs) {
        sim->setControl(QJsonObject{{"distribuicao_docs", docs}});
        return m_fiscal.DistribuicaoDFePorUltNSU(35, comptest::kCNPJLoja, QStringLiteral("0"));
    };
    const auto doc = [](const char *nsu, const char *schema, const QString &xml) {
        return QJsonObject{{"nsu", QLatin1String(nsu)}, {"schema", QLatin1String(schema)}, {"xml", xml}};
    };
    const QString mes = QDate::currentDate().toString(QStringLiteral("yyyyMM"));
    // The name of the cancellation `seq` of the note `chave`.
    const auto nomeEvento = [](const QString &chave, int seq) {
        return QStringLiteral("110111") + chave + QString::number(seq).rightJustified(2, u'0')
               + QStringLiteral("-procEventoNFe.xml");
    };
    const auto evento = [&](const QString &chave, int seq) { return mes + u'/' + nomeEvento(chave, seq); };

    // The issuer's cancellation, kept.
    const QString cancelamento = cancelamentoProcessado(s, 1, QStringLiteral("emitente-cn"), QString());
    ASSERT_TRUE(distribuir({doc("000000000000001", "procEventoNFe_v1.00.xsd", cancelamento)}));
    ASSERT_EQ(arquivos(), QStringList{evento(k, 1)});
    const QByteArray guardado = ssltest::lerArquivo(download + u'/' + evento(k, 1));

    const QString outraNota = QStringLiteral("<NFe><infNFe versao=\"4.00\" Id=\"NFe%1\"><ide><dhEmi>%2</dhEmi></ide><emit>"
                                             "<CNPJ>12345678000195</CNPJ><xNome>OUTRA EMPRESA LTDA</xNome><IE>111</IE>"
                                             "</emit></infNFe></NFe>")
                                  .arg(ko, agoraXml());
    const auto antesDaNota = [](const QString &texto) {
        return [texto](QString &t) { t.replace(QStringLiteral("<NFe>"), texto + QStringLiteral("<NFe>")); };
    };
    const QString outroEvento = QStringLiteral("<evento><infEvento Id=\"ID110111") + ko
                                + QStringLiteral("01\"><CNPJ>12345678000195</CNPJ><chNFe>") + ko
                                + QStringLiteral("</chNFe><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento>"
                                                 "</infEvento></evento>");
    const QString outroCancelamento = cancelamentoProcessado(s, 1, QStringLiteral("emitente-san"), QString());
    const QJsonArray docs{
        // A sound note with another company's note in a comment, and one with it in a
        // processing instruction.
        doc("000000000000002", "procNFe_v4.00.xsd",
            notaProcessada(s, QStringLiteral("emitente-cn"), QString(),
                           antesDaNota(QStringLiteral("<!-- ") + outraNota + QStringLiteral(" -->")))),
        doc("000000000000003", "procNFe_v4.00.xsd",
            notaProcessada(s, QStringLiteral("emitente-cn"), QString(),
                           antesDaNota(QStringLiteral("<?dados ") + outraNota + QStringLiteral("?>")), comChave(kChave124))),
        // Another company's sound cancellation of its own note, whose Id names the issuer's.
        doc("000000000000004", "procEventoNFe_v1.00.xsd",
            cancelamentoProcessado(s, 1, QStringLiteral("outra"), QString(), {}, QStringLiteral("12345678000195"), ko,
                                   QStringLiteral("ID110111") + k + QStringLiteral("01"))),
        // The kept cancellation again, then another sound one of the same name (its issuer's
        // other certificate).
        doc("000000000000005", "procEventoNFe_v1.00.xsd", cancelamento),
        doc("000000000000006", "procEventoNFe_v1.00.xsd", outroCancelamento),
        // The issuer's second cancellation with another company's event in a comment before it.
        doc("000000000000007", "procEventoNFe_v1.00.xsd",
            cancelamentoProcessado(s, 2, QStringLiteral("emitente-cn"), QString(),
                                   [&](QString &t) {
                                       t.replace(QStringLiteral("<evento "),
                                                 QStringLiteral("<!-- ") + outroEvento + QStringLiteral(" --><evento "));
                                   })),
        // An Id in other letters, refused by its schema: named by its fields all the same.
        doc("000000000000008", "procEventoNFe_v1.00.xsd",
            cancelamentoProcessado(s, 3, QStringLiteral("emitente-cn"), QString(), {}, QStringLiteral("11222333000181"),
                                   k, QStringLiteral("id110111") + k + QStringLiteral("03"))),
    };
    ASSERT_TRUE(distribuir(docs)) << ws->DistribuicaoDFe().Msg().toStdString();

    const QString nota = QStringLiteral("EMPRESADETESTELTDA/") + mes + QStringLiteral("/%1-nfe.xml");
    QStringList esperados{nota.arg(k),
                          nota.arg(kChave124),
                          evento(k, 1),
                          evento(k, 2),
                          mes + QStringLiteral("/Recusados/") + nomeEvento(ko, 1),
                          mes + QStringLiteral("/Recusados/") + nomeEvento(k, 1),
                          mes + QStringLiteral("/Recusados/") + nomeEvento(k, 3)};
    esperados.sort();
    EXPECT_EQ(arquivos(), esperados);
    EXPECT_EQ(ws->DistribuicaoDFe().ListaArqs(),
              (QStringList{k + QStringLiteral("-nfe.xml"), kChave124 + QStringLiteral("-nfe.xml"),
                           nomeEvento(ko, 1), nomeEvento(k, 1), nomeEvento(k, 1), nomeEvento(k, 2), nomeEvento(k, 3)}));
    // The cancellation kept first is as it was.
    EXPECT_EQ(ssltest::lerArquivo(download + u'/' + evento(k, 1)), guardado);
    // The documents apart are the ones given, each told in the operator's log.
    EXPECT_EQ(lerTexto(download + u'/' + mes + QStringLiteral("/Recusados/") + nomeEvento(k, 1)),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + outroCancelamento.trimmed())
        << "the second cancellation apart";
    QStringDecoder cp1252("windows-1252");
    const QString log = cp1252.decode(ssltest::lerArquivo(m_dir.path() + QStringLiteral("/logPDV.txt")));
    EXPECT_TRUE(log.contains(QStringLiteral("Documento NSU 000000000000004 (") + nomeEvento(ko, 1)
                             + QStringLiteral(") guardado à parte em ")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("assinatura: Id \"ID110111") + k
                             + QStringLiteral("01\" do evento não confere com tpEvento \"110111\", chNFe \"") + ko
                             + QStringLiteral("\" e nSeqEvento \"1\"")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Documento NSU 000000000000006 (") + nomeEvento(k, 1)
                             + QStringLiteral(") guardado à parte em ") + download + u'/' + mes
                             + QStringLiteral("/Recusados/: já há outro documento guardado como ") + nomeEvento(k, 1)
                             + QStringLiteral(" em ")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Documento NSU 000000000000008 (")));
    for (const char *nsu : {"000000000000002", "000000000000003", "000000000000005", "000000000000007"})
        EXPECT_FALSE(log.contains(QStringLiteral("Documento NSU ") + QLatin1String(nsu))) << nsu;
}
