// The note list and its notes: writing, signing (checked by xmlsec1), schema validation (official
// files), saving under the configured folders and loading back.
#include "component_support.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

using namespace comptest;

namespace {

QString lerTexto(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A component that is not an NF-e component.
class OutroDFe : public TFiscalDFe
{
public:
    OutroDFe() { Inicializar(); }
};

} // namespace

TEST(NotasFiscais, OwnerMustBeTheNFeComponent)
{
    OutroDFe outro;
    EXPECT_EQ(erroDe([&] { TNotasFiscais lista(&outro); }), QStringLiteral("AOwner deve ser do tipo TFiscalNFe"));
}

TEST_F(ComponenteTest, NewNoteStartsFromTheConfiguration)
{
    m_fiscal.Configuracoes().Geral().SetFormaEmissao(teOffLine);
    NotaFiscal *nota = m_fiscal.NotasFiscais().Add();
    const TNFe &n = nota->NFe();
    EXPECT_EQ(n.Ide.modelo, 65);
    EXPECT_DOUBLE_EQ(n.infNFe.Versao(), 4.0);
    EXPECT_EQ(n.Ide.tpNF, tnSaida);
    EXPECT_EQ(n.Ide.indPag, ipVista);
    EXPECT_EQ(n.Ide.verProc, QStringLiteral("FiscalNFe"));
    EXPECT_EQ(n.Ide.tpAmb, taHomologacao);
    EXPECT_EQ(n.Ide.tpEmis, teOffLine);
    EXPECT_EQ(n.Emit.EnderEmit.nro, QStringLiteral("SEM NUMERO"));
    EXPECT_EQ(n.Emit.EnderEmit.cPais, 1058);
    EXPECT_EQ(n.Dest.EnderDest.xPais, QStringLiteral("BRASIL"));

    // Insert puts a note at a position; Items outside the list is null.
    NotaFiscal *primeira = m_fiscal.NotasFiscais().Insert(0);
    EXPECT_EQ(m_fiscal.NotasFiscais().Items(0), primeira);
    EXPECT_EQ(m_fiscal.NotasFiscais().Items(1), nota);
    EXPECT_EQ(m_fiscal.NotasFiscais().Items(2), nullptr);
}

// The note built in code is saved as <key>-nfe.xml under <PathNFe>/<yyyymm> and read back whole.
TEST_F(ComponenteTest, SavedNoteLoadsBackWithItsKeyAndTotals)
{
    NotaFiscal *nota = novaNota(4321);
    nota->GerarXML();
    const QString chave = nota->NumID();
    ASSERT_EQ(chave.size(), 44);
    EXPECT_TRUE(nota->NFe().infNFe.ID == QStringLiteral("NFe") + chave);

    ASSERT_TRUE(nota->GravarXML());
    const QString esperado = pastaMesAtual() + QLatin1Char('/') + chave + QStringLiteral("-nfe.xml");
    EXPECT_EQ(QDir::cleanPath(nota->NomeArq), esperado);
    ASSERT_TRUE(QFile::exists(esperado));
    EXPECT_TRUE(lerTexto(esperado).startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe")));

    // With EmissaoPathNFe the month is the note's own.
    m_fiscal.Configuracoes().Arquivos().SetEmissaoPathNFe(true);
    EXPECT_EQ(QDir::cleanPath(nota->CalcularPathArquivo()), m_dir.path() + QStringLiteral("/NFCe/Transmitidas/202403"));

    TFiscalNFe outro;
    ASSERT_TRUE(outro.NotasFiscais().LoadFromFile(esperado));
    ASSERT_EQ(outro.NotasFiscais().Count(), 1);
    const NotaFiscal *lida = outro.NotasFiscais().Items(0);
    EXPECT_EQ(lida->NumID(), chave);
    EXPECT_EQ(lida->NomeArq, esperado);
    EXPECT_EQ(lida->NFe().Total.ICMSTot.vNF, dec("14.99"));
    EXPECT_EQ(lida->NFe().Total.ICMSTot.vProd, dec("14.99"));
    ASSERT_EQ(lida->NFe().Det.Count(), 2);
    EXPECT_EQ(lida->NFe().Det.Items(1)->Prod.vProd, dec("4.99"));
    EXPECT_EQ(lida->NFe().Ide.nNF, 4321);
    EXPECT_EQ(lida->XMLOriginal(), lerTexto(esperado));
}

TEST_F(ComponenteTest, FileNameRules)
{
    NotaFiscal *nota = novaNota();
    EXPECT_EQ(erroDe([&] { nota->CalcularNomeArquivo(); }), QStringLiteral("ID Inválido. Impossível Salvar XML"));
    nota->GerarXML();
    const QString nome = nota->NumID() + QStringLiteral("-nfe.xml");
    const QString pasta = m_dir.path() + QStringLiteral("/x");
    EXPECT_EQ(nota->CalcularNomeArquivoCompleto(QString(), pasta), pasta + QLatin1Char('/') + nome);
    EXPECT_EQ(nota->CalcularNomeArquivoCompleto(QStringLiteral("/tmp/y/z.xml"), pasta), QStringLiteral("/tmp/y/z.xml"));

    // A name with its own folder ignores the folder argument and the configured folders.
    const QString propria = m_dir.path() + QStringLiteral("/propria/nota.xml");
    EXPECT_TRUE(nota->GravarXML(propria, pasta));
    EXPECT_TRUE(QFile::exists(propria));
    EXPECT_FALSE(QDir(pasta).exists());

    // A new key moves NomeArq to the new default name in the same folder.
    nota->NFe().Ide.nNF = 999;
    nota->GerarXML();
    EXPECT_EQ(nota->NomeArq, m_dir.path() + QStringLiteral("/propria/") + nota->NumID() + QStringLiteral("-nfe.xml"));

    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    buffer.write("lixo anterior que deve sumir");
    EXPECT_TRUE(nota->GravarStream(buffer));
    EXPECT_EQ(QString::fromUtf8(buffer.data()), nota->XMLOriginal());
}

TEST_F(ComponenteTest, SignedNfceCarriesItsQrCodeAndVerifiesWithXmlsec)
{
    ASSERT_TRUE(usarCertificado());
    NotaFiscal *nota = novaNota(77);
    nota->Assinar();

    const TNFe &n = nota->NFe();
    EXPECT_TRUE(n.infNFeSupl.qrCode.startsWith(QStringLiteral("http")));
    EXPECT_TRUE(n.infNFeSupl.qrCode.contains(nota->NumID() + QStringLiteral("|2|2|1|")));
    EXPECT_FALSE(n.infNFeSupl.urlChave.isEmpty());
    EXPECT_EQ(n.signature.URI, QStringLiteral("#NFe") + nota->NumID());
    EXPECT_FALSE(n.signature.DigestValue.isEmpty());
    EXPECT_FALSE(n.signature.X509Certificate.isEmpty());

    const QString assinado = nota->XMLAssinado();
    EXPECT_EQ(assinado, nota->XMLOriginal());
    EXPECT_EQ(assinado.count(QStringLiteral("<Signature xmlns")), 1);
    EXPECT_TRUE(assinado.contains(QStringLiteral("<infNFeSupl><qrCode><![CDATA[")));

    // Saved on signing, in the current month's folder.
    const QString arquivo = pastaMesAtual() + QLatin1Char('/') + nota->NumID() + QStringLiteral("-nfe.xml");
    ASSERT_TRUE(QFile::exists(arquivo));
    EXPECT_EQ(lerTexto(arquivo), assinado);

    // Independent checks: xmlsec1 and the official schema.
    QByteArray saida;
    EXPECT_EQ(ssltest::executar(m_dir.path(), QStringLiteral("xmlsec1"),
                                {"--verify", "--trusted-pem", ssltest::arquivo("ca.pem"), "--id-attr:Id",
                                 "http://www.portalfiscal.inf.br/nfe:infNFe", arquivo},
                                &saida),
              0)
        << saida.toStdString();
    EXPECT_EQ(ssltest::executar(m_dir.path(), QStringLiteral("xmllint"),
                                {"--noout", "--schema", CORVANE_SCHEMAS_DIR "/nfe_v4.00.xsd", arquivo}, &saida),
              0)
        << saida.toStdString();
    EXPECT_NO_THROW(nota->Validar());
    EXPECT_TRUE(nota->VerificarAssinatura());
    QString erros;
    EXPECT_TRUE(m_fiscal.NotasFiscais().VerificarAssinatura(erros)) << erros.toStdString();

    // Signing again replaces the signature instead of adding a second one.
    nota->Assinar();
    EXPECT_EQ(nota->XMLAssinado().count(QStringLiteral("<Signature xmlns")), 1);
    EXPECT_NO_THROW(nota->Validar());

    // A changed byte in infNFe fails the check with the note's number.
    nota->SetXMLOriginal(nota->XMLOriginal().replace(QStringLiteral("LEITE INTEGRAL 1L"), QStringLiteral("LEITE INTEGRAL 2L")));
    EXPECT_FALSE(nota->VerificarAssinatura());
    EXPECT_TRUE(nota->ErroValidacao().startsWith(QStringLiteral("Falha na validação da assinatura da nota: 77\r\n")));
}

// The till's signer (xmlsec1 through the store's certificate) puts the QR group into the signed
// text and validates the document it keeps in memory; both must stand for the text itself.
TEST_F(ComponenteTest, TheTillsSignerGivesTheWritersBytesAndValidatesTheTextItGave)
{
    ASSERT_TRUE(usarCertificado());
    m_fiscal.Configuracoes().Geral().SetSSLLib(libCapicomLocalSoap);
    NotaFiscal *nota = novaNota(61);
    nota->NFe().Emit.xFant = QStringLiteral("A & B <Mercado> \"Ção\"");
    nota->Assinar();
    const QString assinado = nota->XMLAssinado();
    EXPECT_TRUE(assinado.contains(QStringLiteral("</infNFe><infNFeSupl><qrCode><![CDATA[")));
    EXPECT_NO_THROW(nota->Validar());
    QByteArray saida;
    const QString arquivo = pastaMesAtual() + QLatin1Char('/') + nota->NumID() + QStringLiteral("-nfe.xml");
    EXPECT_EQ(ssltest::executar(m_dir.path(), QStringLiteral("xmlsec1"),
                                {"--verify", "--trusted-pem", ssltest::arquivo("ca.pem"), "--id-attr:Id",
                                 "http://www.portalfiscal.inf.br/nfe:infNFe", arquivo},
                                &saida),
              0)
        << saida.toStdString();
    // The writer gives the same bytes from the tree.
    EXPECT_EQ(nota->GerarXML().toStdString(), assinado.toStdString());

    // A note validates its own text: not the document of a note signed after it, nor the one it
    // was signed as when its text changed since.
    NotaFiscal *semNome = novaNota(62);
    semNome->NFe().Emit.xNome.clear();
    semNome->Assinar();
    NotaFiscal *boa = novaNota(63);
    boa->Assinar();
    EXPECT_TRUE(erroDe([&] { semNome->Validar(); }).startsWith(QStringLiteral("Falha na validação dos dados da nota: 62")));
    EXPECT_NO_THROW(boa->Validar());
    NotaFiscal *mudada = novaNota(64);
    mudada->Assinar();
    mudada->SetXMLOriginal(mudada->XMLAssinado().replace(QStringLiteral("<mod>65</mod>"), QStringLiteral("<mod>99</mod>")));
    EXPECT_TRUE(erroDe([&] { mudada->Validar(); }).startsWith(QStringLiteral("Falha na validação dos dados da nota: 64")));
}

// A copy is not waited on to reach the disk, but it still replaces the file whole and leaves
// nothing else in the folder; a text already saved is saved again once its file is gone.
TEST_F(ComponenteTest, ACopyReplacesTheFileWholeAndAGoneFileIsWrittenAgain)
{
    NotaFiscal *nota = novaNota(71);
    nota->GerarXML();
    const QString pasta = m_dir.path() + QStringLiteral("/Copias");
    const QString arquivo = pasta + QStringLiteral("/nota.xml");
    ASSERT_TRUE(QDir().mkpath(pasta));
    {
        QFile velho(arquivo);
        ASSERT_TRUE(velho.open(QIODevice::WriteOnly));
        velho.write(QByteArray(200000, 'x'));
    }
    EXPECT_TRUE(nota->GravarXML(QStringLiteral("nota.xml"), pasta, false));
    EXPECT_EQ(lerTexto(arquivo), nota->XMLOriginal());
    EXPECT_EQ(QDir(pasta).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("nota.xml")});

    ASSERT_TRUE(QFile::remove(arquivo));
    EXPECT_TRUE(nota->GravarXML(QStringLiteral("nota.xml"), pasta));
    EXPECT_EQ(lerTexto(arquivo), nota->XMLOriginal());
}

TEST_F(ComponenteTest, ReadingXmlAssinadoOfAnUnsignedNoteSignsAndSavesIt)
{
    ASSERT_TRUE(usarCertificado());
    NotaFiscal *nota = novaNota(88);
    const QString assinado = nota->XMLAssinado();
    EXPECT_EQ(assinado.count(QStringLiteral("<Signature xmlns")), 1);
    EXPECT_FALSE(nota->NFe().infNFeSupl.qrCode.isEmpty());
    EXPECT_EQ(lerTexto(pastaMesAtual() + QLatin1Char('/') + nota->NumID() + QStringLiteral("-nfe.xml")), assinado);
    EXPECT_TRUE(nota->NomeArq.isEmpty());

    // Saving only processed notes: signing writes nothing.
    m_fiscal.Configuracoes().Arquivos().SetSalvarApenasNFeProcessadas(true);
    NotaFiscal *outra = novaNota(89);
    outra->Assinar();
    EXPECT_FALSE(QFile::exists(pastaMesAtual() + QLatin1Char('/') + outra->NumID() + QStringLiteral("-nfe.xml")));
}

TEST_F(ComponenteTest, ModelFiftyFiveGetsNoQrCode)
{
    ASSERT_TRUE(usarCertificado());
    m_fiscal.Configuracoes().Arquivos().SetSalvar(false);
    NotaFiscal *nota = novaNota();
    nota->NFe().Ide.modelo = 55;
    nota->NFe().Ide.tpImp = tiRetrato;
    nota->Assinar();
    EXPECT_TRUE(nota->NFe().infNFeSupl.qrCode.isEmpty());
    EXPECT_FALSE(nota->XMLAssinado().contains(QStringLiteral("infNFeSupl")));
    EXPECT_FALSE(QDir(pastaMesAtual()).exists());
}

TEST_F(ComponenteTest, CertificateOfAnotherCompanyIsRefusedBeforeSigning)
{
    ASSERT_TRUE(usarCertificado());
    NotaFiscal *nota = novaNota();
    nota->NFe().Emit.CNPJCPF = QStringLiteral("11222333000181");
    EXPECT_FALSE(erroDe([&] { nota->Assinar(); }).isEmpty());
    EXPECT_TRUE(nota->XMLOriginal().isEmpty());
}

TEST_F(ComponenteTest, SchemaFailureRaisesWithOrWithoutTheValidatorsText)
{
    ASSERT_TRUE(usarCertificado());
    m_fiscal.Configuracoes().Arquivos().SetSalvar(false);
    NotaFiscal *nota = novaNota(55);
    nota->NFe().Emit.xNome.clear(); // mandatory: the schema refuses the note
    nota->Assinar();
    const QString assinado = nota->XMLAssinado();

    const QString completo = erroDe([&] { nota->Validar(); });
    EXPECT_TRUE(completo.startsWith(QStringLiteral("Falha na validação dos dados da nota: 55\r\n")));
    EXPECT_EQ(completo, nota->ErroValidacaoCompleto());
    EXPECT_TRUE(completo.size() > nota->ErroValidacao().size());
    EXPECT_TRUE(completo.startsWith(nota->ErroValidacao() + QStringLiteral("\r\n")));

    m_fiscal.Configuracoes().Geral().SetExibirErroSchema(false);
    EXPECT_EQ(erroDe([&] { nota->Validar(); }), nota->ErroValidacao());
    // A failed validation keeps the signed text.
    EXPECT_EQ(nota->XMLAssinado(), assinado);
}

TEST_F(ComponenteTest, XmlOriginalIsKeptAsUtf8AndFollowsTheSignature)
{
    NotaFiscal *nota = m_fiscal.NotasFiscais().Add();
    nota->SetXMLOriginal(QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><NFe>ç</NFe>"));
    EXPECT_EQ(nota->XMLOriginal(), QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe>ç</NFe>"));
    nota->SetXMLOriginal(QStringLiteral("<NFe><Signature>x</Signature></NFe>"));
    EXPECT_EQ(nota->XMLAssinado(), nota->XMLOriginal());
    nota->SetXMLOriginal(QStringLiteral("<NFe/>"));
    EXPECT_EQ(nota->XML(), QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe/>"));
}

TEST_F(ComponenteTest, LoadFromStringSplitsNotesAndEnvelopes)
{
    NotaFiscal *a = novaNota(1);
    a->GerarXML();
    NotaFiscal *b = novaNota(2);
    b->NFe().procNFe.nProt = QStringLiteral("135240000000321");
    b->NFe().procNFe.cStat = 100;
    b->NFe().procNFe.chNFe = QStringLiteral("x");
    b->GerarXML();
    const QString textoA = a->XMLOriginal();
    const QString textoB = b->XMLOriginal();
    ASSERT_TRUE(textoB.contains(QStringLiteral("<nfeProc")));

    TFiscalNFe outro;
    TNotasFiscais &lista = outro.NotasFiscais();
    EXPECT_FALSE(lista.LoadFromString(QStringLiteral("<?xml version=\"1.0\"?><nada/>")));
    EXPECT_EQ(lista.Count(), 0);

    // Two documents one after the other, blanks between them dropped.
    ASSERT_TRUE(lista.LoadFromString(textoA + QStringLiteral("\r\n  \n") + textoB));
    ASSERT_EQ(lista.Count(), 2);
    EXPECT_EQ(lista.Items(0)->NumID(), a->NumID());
    EXPECT_TRUE(lista.Items(0)->NFe().procNFe.nProt.isEmpty());
    EXPECT_EQ(lista.Items(1)->NumID(), b->NumID());
    EXPECT_EQ(lista.Items(1)->NFe().procNFe.nProt, QStringLiteral("135240000000321"));
    EXPECT_TRUE(lista.Items(1)->Confirmada());
    EXPECT_TRUE(lista.Items(1)->XMLOriginal().startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc")));
    EXPECT_TRUE(lista.Items(1)->XMLOriginal().endsWith(QStringLiteral("</nfeProc>")));

    // LoadFromFile names only the notes it added.
    const QString arquivo = m_dir.path() + QStringLiteral("/b.xml");
    ASSERT_TRUE(m_fiscal.Gravar(arquivo, textoB));
    lista.Clear();
    lista.LoadFromString(textoA);
    ASSERT_TRUE(lista.LoadFromFile(arquivo));
    ASSERT_EQ(lista.Count(), 2);
    EXPECT_TRUE(lista.Items(0)->NomeArq.isEmpty());
    EXPECT_EQ(lista.Items(1)->NomeArq, arquivo);

    // A document that is not a whole note leaves no half-read note behind.
    QString truncado = textoA;
    truncado.remove(QStringLiteral("<total>"));
    EXPECT_FALSE(erroDe([&] { lista.LoadFromString(truncado); }).isEmpty());
    EXPECT_EQ(lista.Count(), 2);

    EXPECT_FALSE(erroDe([&] { lista.LoadFromFile(m_dir.path() + QStringLiteral("/naoexiste.xml")); }).isEmpty());

    // One byte that is not UTF-8: the file is refused with the byte's position, never read as
    // Latin-1 (which would change every accented word), and nothing is added.
    QFile bruto(arquivo);
    ASSERT_TRUE(bruto.open(QIODevice::ReadOnly));
    QByteArray bytes = bruto.readAll();
    bruto.close();
    const qsizetype posicao = bytes.indexOf("<xNome>") + 7;
    bytes.insert(posicao, '\xe9');
    const QString ruim = m_dir.path() + QStringLiteral("/ruim.xml");
    QFile saida(ruim);
    ASSERT_TRUE(saida.open(QIODevice::WriteOnly));
    saida.write(bytes);
    saida.close();
    const QString msg = erroDe([&] { lista.LoadFromFile(ruim); });
    EXPECT_EQ(msg, QStringLiteral("Arquivo %1 não está em UTF-8: byte inválido na posição %2.").arg(ruim).arg(posicao));
    EXPECT_EQ(lista.Count(), 2);
}

TEST_F(ComponenteTest, EscapedTextSurvivesLoading)
{
    NotaFiscal *nota = novaNota();
    // The second item: in homologation the first one carries the authority's fixed text.
    nota->NFe().Det.Items(1)->Prod.xProd = QStringLiteral("PAO & LEITE <PROMO>");
    nota->GerarXML();
    TFiscalNFe outro;
    ASSERT_TRUE(outro.NotasFiscais().LoadFromString(nota->XMLOriginal()));
    EXPECT_EQ(outro.NotasFiscais().Items(0)->NFe().Det.Items(1)->Prod.xProd, QStringLiteral("PAO & LEITE <PROMO>"));
}

TEST_F(ComponenteTest, ListOperationsWithoutTheirComponents)
{
    TNotasFiscais &lista = m_fiscal.NotasFiscais();
    QString erros;
    EXPECT_FALSE(lista.VerificarAssinatura(erros));
    EXPECT_EQ(erros, QStringLiteral("Nenhuma NFCe carregada"));
    EXPECT_FALSE(lista.GravarXML());

    EXPECT_EQ(erroDe([&] { lista.Imprimir(); }), QStringLiteral("Componente DANFE não associado."));
    EXPECT_EQ(erroDe([&] { lista.ImprimirPDF(); }), QStringLiteral("Componente DANFE não associado."));
    EXPECT_EQ(erroDe([&] { m_fiscal.ImprimirEvento(); }), QStringLiteral("Componente DANFE não associado."));
    NotaFiscal *nota = novaNota();
    EXPECT_EQ(erroDe([&] { nota->Imprimir(); }), QStringLiteral("Componente DANFCe não associado."));
    EXPECT_EQ(erroDe([&] { nota->EnviarEmail(QStringLiteral("a@b.c"), QStringLiteral("x"), {}); }),
              QStringLiteral("Componente FiscalMail não associado"));
}
