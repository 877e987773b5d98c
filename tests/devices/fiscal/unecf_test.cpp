// The fiscal-printer layer against the simulated printer of each maker, and its decoders of
// return codes and status against a library that answers fixed values.
#include "core/relogio.h"
#include "devices/fiscal/retornoecf.h"
#include "devices/fiscal/simuladorecf.h"
#include "devices/fiscal/unecf.h"
#include "platform/core/paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace corvane;
using namespace corvane::fiscal;

namespace {

using Fab = SimuladorECF::Fabricante;

// The simulated printer's own clock, so DataHoraECF reads 01/07/2020 15:30:00 from the printer,
// unlike the computer clock set in SetUp.
const QDateTime Relogio(QDate(2020, 7, 1), QTime(15, 30, 0));

// Installs a simulated printer as the model's library for one test.
class ECFTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;

    // The program folder lives in a temporary directory, a fiscal printer is reported present, and
    // the computer clock is fixed at 02/01/2031 03:04:05, so a time taken from the wrong source
    // shows.
    void SetUp() override
    {
        QDir().mkpath(dir.filePath("PDV"));
        setProgramFolder(dir.filePath("PDV"));
        setImpressoraFiscal([] { return true; });
        core::instalaRelogio([] { return QDateTime(QDate(2031, 1, 2), QTime(3, 4, 5)); });
    }
    void TearDown() override
    {
        // Models 0 to 5 are the ones the tests install, so none keeps a pointer to a simulator
        // that has gone out of scope.
        for (int m = 0; m <= 5; ++m)
            setBibliotecaECF(m, nullptr);
        setImpressoraFiscal(nullptr);
        core::instalaRelogio({});
        setProgramFolder(QString());
    }

    // A printer with a reduction behind it (50,00) and a day of 100,50 so far.
    static void preparar(SimuladorECF &ecf)
    {
        ecf.setRelogio([] { return Relogio; });
        // The simulator writes its return files under RaizUnidadeSistema(), the folder from which
        // the layer reads Retorno.txt.
        ecf.setPastaRetorno(RaizUnidadeSistema());
        auto &e = ecf.estado();
        e.coo = 120;
        e.ccf = 44;
        e.gnf = 7;
        e.crg = 3;
        e.cdc = 2;
        ecf.abrirCupom();
        // Amounts are in cents: 5000 is the 50,00 behind the reduction and 10050 the day's 100,50,
        // so the grand total 150,5 is their sum.
        ecf.venderItem(5000);
        ecf.fecharCupom();
        ecf.reducaoZ();
        ecf.venderItem(10050);
        // COO and CCF are set after the sales and the reduction, so the queries expect exactly 123
        // and 45.
        e.coo = 123;
        e.ccf = 45;
    }
};

struct Variante
{
    const char *nome;
    int modelo;
    Fab fabricante;
};
// Model numbers per maker; every expected table below is indexed by modelo - 1 in this order.
const Variante Variantes[] = {
    {"Bematech", 1, Fab::Bematech},
    {"Daruma", 2, Fab::Daruma},
    {"Conversor", 3, Fab::Conversor},
    {"Epson", 4, Fab::Epson},
};

// A library answering fixed values, for the decoders.
class BibliotecaFixa : public BibliotecaECF
{
public:
    // Handlers by function name; each fills the text and integer out-lists and returns the
    // library's code. A name without a handler returns -99, and every call is recorded by name.
    std::map<QByteArray, std::function<int(QList<QByteArray> &, QList<int> &)>> funcoes;
    QStringList chamadas;
    int chamar(const QByteArray &f, QList<QByteArray> &t, QList<int> &i) override
    {
        chamadas << QString::fromLatin1(f);
        auto it = funcoes.find(f);
        return it == funcoes.end() ? -99 : it->second(t, i);
    }
};

} // namespace

TEST_F(ECFTest, QueriesOfEveryMakerReadTheSimulatedPrinter)
{
    struct Consulta
    {
        const char *nome;
        std::function<QString(int)> passo;
        QString esperado[4];   // models 1 to 4
    };
    // Models 2 to 4 return the serial left-justified to 20 columns, while Bematech returns it
    // bare.
    const QString serie20 = QStringLiteral("SIM0123456789").leftJustified(20, ' ');
    const QList<Consulta> consultas = {
        {"NumeroSerieECF", NumeroSerieECF, {"SIM0123456789", serie20, serie20, serie20}},
        {"NumeroCupomECF", NumeroCupomECF, {"000123", "000123", "000123", "000123"}},
        {"ContadorCupomFiscalECF", ContadorCupomFiscalECF, {"000045", "000045", "000045", "000045"}},
        {"ContadorRelatorioGerencialECF", ContadorRelatorioGerencialECF, {"000003", "000003", "000003", "000003"}},
        {"OperacoesNaoFiscaisECF", OperacoesNaoFiscaisECF, {"000007", "000007", "000007", "000007"}},
        {"ContadorComprovantesCreditoECF", ContadorComprovantesCreditoECF, {"0002", "0002", "0002", "000002"}},
        {"DataHoraECF", DataHoraECF, {"01/07/2020 15:30:00", "01/07/2020 15:30:00", "01/07/2020 15:30:00",
                                      "01/07/2020 15:30:00"}},
        {"StatusCupomECF", StatusCupomECF, {"NAO", "NAO", "NAO", "NAO"}},
        {"GrandeTotalECF", GrandeTotalECF, {"150,5", "150,5", "150,5", "150,5"}},
        {"VendaBrutaECF", VendaBrutaECF, {"100,5", "50", "100,5", "100,5"}},
        {"DadosUltimaReducaoECF", DadosUltimaReducaoECF, {"50", "50", "50", "50"}},
    };
    for (const Variante &v : Variantes) {
        SimuladorECF ecf(v.fabricante);
        preparar(ecf);
        setBibliotecaECF(v.modelo, &ecf);
        for (const Consulta &c : consultas) {
            SCOPED_TRACE(std::string(v.nome) + " " + c.nome);
            // Each answer is checked against its maker's format: the widths of the serial and the
            // credit counter differ, and Daruma's gross sale is 50, equal to the last reduction,
            // where the others give the day's 100,5.
            EXPECT_EQ(c.passo(v.modelo), c.esperado[v.modelo - 1]);
        }
        ecf.abrirCupom();
        EXPECT_EQ(StatusCupomECF(v.modelo), "SIM") << v.nome;
        ecf.iniciarPagamento();
        // Bematech's flags tell a coupon in payment apart: no longer "open" for the till.
        EXPECT_EQ(StatusCupomECF(v.modelo), v.modelo == 1 ? "NAO" : "SIM") << v.nome;
        EXPECT_TRUE(ecf.desconhecidas().isEmpty()) << v.nome << ecf.desconhecidas().join(',').toStdString();
    }
}

TEST_F(ECFTest, ReportsAndLinkedVouchersMoveTheCountersAndRefusalsComeBackDecoded)
{
    struct Esperado
    {
        QString fecharDeNovo;          // closing a report that is not open
        QString relatorioComCupom;     // a report while a fiscal coupon is open
    };
    const Esperado esperados[4] = {
        {" Comando não Executado.", " Cupom Aberto Comando não Executado."},
        {"Documento não foi aberto.", "Documento sendo emitido."},
        {" Comando não Executado.", " Cupom Aberto Comando não Executado."},
        {"Relatório gerencial não aberto.", "Comando inválido para o estado atual."},
    };
    for (const Variante &v : Variantes) {
        SCOPED_TRACE(v.nome);
        SimuladorECF ecf(v.fabricante);
        preparar(ecf);
        setBibliotecaECF(v.modelo, &ecf);
        const auto &e = ecf.estado();
        const Esperado &esperado = esperados[v.modelo - 1];

        EXPECT_EQ(AbreRelatorioGerencialECF(v.modelo, "COMPROVANTE TEF"), "OK");
        EXPECT_EQ(LinhaRelatorioGerencialECF(v.modelo, "linha 2"), "OK");
        EXPECT_EQ(FechaRelatorioGerencialECF(v.modelo), "OK");
        // One report moves COO from 123 to 124, the report counter from 3 to 4 and the non-fiscal
        // counter from 7 to 8, all starting from preparar's values.
        EXPECT_EQ(e.coo, 124);
        EXPECT_EQ(e.crg, 4);
        EXPECT_EQ(e.gnf, 8);
        // Two printed lines, the first being the report's title.
        EXPECT_EQ(ecf.impresso().size(), 2);
        EXPECT_TRUE(ecf.impresso()[0].startsWith("COMPROVANTE TEF"));
        // A second close finds no report open and must return that maker's refusal decoded to
        // text, not "OK".
        EXPECT_EQ(FechaRelatorioGerencialECF(v.modelo), esperado.fecharDeNovo);

        EXPECT_EQ(LinhaComprovanteVinculadoECF(v.modelo, "VIA CLIENTE"), "OK");
        EXPECT_EQ(LinhaComprovanteVinculadoECF(v.modelo, "VALOR 10,00"), "OK");
        EXPECT_EQ(FechaComprovanteVinculadoECF(v.modelo), "OK");
        // The linked voucher moves its own counter from 2 to 3 and COO once more, to 125, and is
        // left closed.
        EXPECT_EQ(e.cdc, 3);
        EXPECT_EQ(e.coo, 125);
        EXPECT_FALSE(e.vinculadoAberto);

        ecf.abrirCupom();
        // With a fiscal coupon open the report is refused, each maker in its own words, and no
        // report is left open.
        EXPECT_EQ(AbreRelatorioGerencialECF(v.modelo, "X"), esperado.relatorioComCupom);
        EXPECT_FALSE(e.relatorioAberto);
        EXPECT_TRUE(ecf.desconhecidas().isEmpty());
    }
}

TEST_F(ECFTest, PrinterOffPaperOutAndLibraryFailuresAreToldNotTakenAsValues)
{
    // Texts for a printer that is off, indexed by modelo - 1; Epson gives only "ERRO".
    const QString off[4] = {"Erro de Comunicação!", "Erro de Comunicação!", "Erro de Comunicação!", "ERRO"};
    for (const Variante &v : Variantes) {
        SCOPED_TRACE(v.nome);
        SimuladorECF ecf(v.fabricante);
        preparar(ecf);
        setBibliotecaECF(v.modelo, &ecf);
        ecf.estado().desligada = true;
        EXPECT_EQ(NumeroCupomECF(v.modelo), off[v.modelo - 1]);
        ecf.estado().desligada = false;
        ecf.estado().semPapel = true;
        // With paper out Epson still returns the coupon number 000123, where the others return
        // their paper message.
        const QString semPapel[4] = {" Fim do Papel!", "Fim da bobina de papel.", " Fim do Papel!", "000123"};
        EXPECT_EQ(NumeroCupomECF(v.modelo), semPapel[v.modelo - 1]);
    }
    // The library's own failure codes, Bematech's way.
    SimuladorECF bema(Fab::Bematech);
    setBibliotecaECF(1, &bema);
    // The next library call fails with -6, which Bematech decodes as printer off or disconnected;
    // the same text is left in MensagemECF.
    bema.falharProxima(-6);
    EXPECT_EQ(NumeroCupomECF(1), "Impressora Desligada ou Desconectada!");
    EXPECT_EQ(MensagemECF, "Impressora Desligada ou Desconectada!");
    // A model whose library is not installed reaches no printer.
    EXPECT_EQ(NumeroCupomECF(2), "Erro de Comunicação!");
    EXPECT_EQ(NumeroCupomECF(4), "ERRO");
}

TEST_F(ECFTest, UnknownModelsAnswerErroOrEmptyAndCallNothingAndTheClockComesFromTheComputerWithoutAFiscalPrinter)
{
    SimuladorECF ecf(Fab::Bematech);
    // Installing a library for models 0 and 5 changes nothing: every query answers ERRO or empty
    // text and the simulator's call list stays empty.
    setBibliotecaECF(0, &ecf);
    setBibliotecaECF(5, &ecf);
    for (int modelo : {0, 5}) {
        SCOPED_TRACE(modelo);
        for (auto passo : {NumeroSerieECF, NumeroCupomECF, ContadorCupomFiscalECF, ContadorRelatorioGerencialECF,
                           OperacoesNaoFiscaisECF, ContadorComprovantesCreditoECF, DataHoraECF,
                           FechaRelatorioGerencialECF, FechaComprovanteVinculadoECF, FechaPortaECF})
            EXPECT_EQ(passo(modelo), "ERRO");
        EXPECT_EQ(AbreRelatorioGerencialECF(modelo, "x"), "ERRO");
        EXPECT_EQ(LinhaComprovanteVinculadoECF(modelo, "x"), "ERRO");
        for (auto passo : {StatusCupomECF, GrandeTotalECF, VendaBrutaECF, DadosUltimaReducaoECF})
            EXPECT_EQ(passo(modelo), "");
    }
    EXPECT_TRUE(ecf.chamadas().isEmpty());

    // With no fiscal printer the time comes from the computer clock installed in SetUp, for every
    // model tried, and the library is still never called.
    setImpressoraFiscal([] { return false; });
    for (int modelo : {0, 1, 4})
        EXPECT_EQ(DataHoraECF(modelo), "02/01/2031 03:04:05");
    EXPECT_TRUE(ecf.chamadas().isEmpty());
}

TEST_F(ECFTest, EpsonLinkedVoucherIsClosedOnlyWhenOpenAndPortsCloseTheMakersWay)
{
    SimuladorECF epson(Fab::Epson);
    setBibliotecaECF(4, &epson);
    epson.abrirCupom();
    // An open fiscal coupon is not an open linked voucher: Epson's close answers ERRO without
    // calling the close function.
    EXPECT_EQ(FechaComprovanteVinculadoECF(4), "ERRO");
    EXPECT_FALSE(epson.chamadas().contains("EPSON_NaoFiscal_Fechar_CCD"));

    SimuladorECF conversor(Fab::Conversor);
    setBibliotecaECF(3, &conversor);
    EXPECT_EQ(FechaPortaECF(1), "OK");
    EXPECT_EQ(FechaPortaECF(2), "OK");
    // Only model 3 reaches this library, with the single call ECF_FechaPortaSerial, and answers
    // ERRO; models 1, 2 and 4 answer OK without any call here.
    EXPECT_EQ(FechaPortaECF(3), "ERRO");
    EXPECT_EQ(conversor.chamadas(), QStringList({"ECF_FechaPortaSerial"}));
    EXPECT_EQ(FechaPortaECF(4), "OK");
}

TEST_F(ECFTest, ReturnCodesDecodePerMaker)
{
    struct Caso
    {
        int modelo;
        int codigo;
        QString texto;
    };
    const QList<Caso> casos = {
        {1, 1, "OK"},
        {1, 0, "Erro de Comunicação!"},
        {1, -4, "Arquivo BemaFI32.INI não encontrado. Verifique!"},
        {3, -4, "Arquivo INI não encontrado. Verifique!"},
        {1, -9, "OK"},
        {1, -27, "OK"},
        {1, -22, "Não foi possível terminar a Impressão!"},
        {3, -22, "Não foi possível terminal a Impressão!"},
        {3, -23, "Não foi possível terminal a Operação!"},
        {1, -28, "Não há Informações para serem Impressas!"},
        {2, 1, "OK"},
        {2, -1, "Erro de Comunicação!"},
        {2, 0, "Erro de Comunicação!"},
        {4, 0, "OK"},
        {5, -1, "Erro de Comunicação!"},
        {5, 0, "OK"},
        {7, -1, ""},
    };
    for (const Caso &c : casos) {
        // RetornoECF is the global the decoder reads, so each case sets it and then decodes for
        // one model; the same code gives different text per model, as -4, -22 and 0 show, and
        // model 7 gives empty text.
        RetornoECF = c.codigo;
        EXPECT_EQ(MensagemRetornoECF(c.modelo), c.texto) << c.modelo << " " << c.codigo;
    }
}

TEST_F(ECFTest, StatusDecodersReadTheBytesTheExtendedErrorAndTheEpsonStateText)
{
    BibliotecaFixa lib;
    // Captured by reference in the handlers below, so each case's preparar changes what the next
    // StatusECF reads; values a case leaves unset carry over from the cases before it.
    int ack = 6, st1 = 0, st2 = 0;
    QByteArray extendido = "000";
    QByteArray estado = "00000000" "0000" "0080" "0000";
    for (const char *f : {"Bematech_FI_RetornoImpressora", "ECF_RetornoImpressora", "Daruma_FI_RetornoImpressora"})
        lib.funcoes[f] = [&](QList<QByteArray> &, QList<int> &i) {
            i = {ack, st1, st2};
            return 1;
        };
    lib.funcoes["Daruma_FI_RetornaErroExtendido"] = [&](QList<QByteArray> &t, QList<int> &) {
        t[0] = extendido;
        return 1;
    };
    // The Epson state call answers 0 here; the last check shows that another code turns the status
    // into ERRO.
    lib.funcoes["EPSON_Obter_Estado_Impressora"] = [&](QList<QByteArray> &t, QList<int> &) {
        t[0] = estado;
        return 0;
    };
    for (int m = 1; m <= 4; ++m)
        setBibliotecaECF(m, &lib);

    struct Caso
    {
        const char *nome;
        int modelo;
        std::function<void()> preparar;
        QString texto;
    };
    const QList<Caso> casos = {
        {"fim do papel e parametros", 1, [&] { st1 = 129; st2 = 0; },
         " Fim do Papel! Nº de Parâmetros Inválidos!"},
        {"bit sem texto", 1, [&] { st1 = 64; }, "OK"},
        {"st2 todos", 3, [&] { st1 = 0; st2 = 0x81; }, " Tipo de Parâmetro Inválido! Comando não Executado."},
        {"NAK", 1, [&] { ack = 21; st1 = 255; }, "A Impressora retornou NAK. O programa será abortado!"},
        {"ack desconhecido", 1, [&] { ack = 0; }, "OK"},
        {"daruma manutencao", 2, [&] { extendido = "00"; }, "IF em modo Manutenção. Foi ligada sem o Jumper de Operação."},
        {"daruma sem erro", 2, [&] { extendido = "000"; }, "OK"},
        {"daruma 999", 2, [&] { extendido = "999 "; },
         "Impressora Fiscal não responde. Verifique se está ligada ou o cabo está conectado corretamente."},
        {"epson sem erro", 4, [&] { estado = "00000000" "0800" "0080" "0000"; }, "Resultado sem erro."},
        {"epson periodo fechado", 4, [&] { estado = "00000000" "0000" "0000" "0000"; },
         "Período de vendas fechado.Resultado sem erro."},
        {"epson tudo", 4, [&] { estado = "02000001" "C008" "0C80" "0a12"; },
         "String com data inválida.Porta já está aberta.Impressora Desligada.Erro de impressão."
         "Impressora sem papel.Erro de leitura/escrita da Memória Fiscal."
         "Não foi possível cancelar último Cupom Fiscal."},
        {"epson memoria", 4, [&] { estado = "00000003" "0000" "0880" "ABCD"; },
         "Erro interno da biblioteca.Memória Fiscal cheia.Erro desconhecido."},
    };
    // Order matters: "ack desconhecido" still has st1 = 255 from the NAK case yet expects OK, so
    // an ack other than 6 or 21 yields no status text.
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        c.preparar();
        EXPECT_EQ(StatusECF(c.modelo), c.texto);
    }
    ack = 6;
    st1 = 1;
    st2 = 4;
    StatusECF(3);
    // The bytes read by the last status call stay in the globals AckECF, St1ECF and St2ECF.
    EXPECT_EQ(AckECF, 6);
    EXPECT_EQ(St1ECF, 1);
    EXPECT_EQ(St2ECF, 4);

    estado = "00000000" "00G0" "0080" "0000";
    // A G in the second group of the state text cannot be converted, and StatusECF throws
    // ErroConversaoECF instead of returning text.
    EXPECT_THROW(StatusECF(4), ErroConversaoECF);
    lib.funcoes["EPSON_Obter_Estado_Impressora"] = [](QList<QByteArray> &, QList<int> &) { return 5; };
    // A return code of 5 from the Epson state call makes StatusECF answer ERRO.
    EXPECT_EQ(StatusECF(4), "ERRO");
}

TEST_F(ECFTest, AmountsOfTheTotalsAndWhatIsNotANumber)
{
    BibliotecaFixa lib;
    QByteArray gt;
    // The grand total comes as an 18-digit buffer whose last two digits are cents; the text drops
    // trailing zero decimals, so ...100000 gives 1000 and ...12345 gives 123,45.
    lib.funcoes["Bematech_FI_GrandeTotal"] = [&](QList<QByteArray> &t, QList<int> &) {
        t[0] = gt;
        return 1;
    };
    lib.funcoes["Bematech_FI_RetornoImpressora"] = [](QList<QByteArray> &, QList<int> &i) {
        i = {6, 0, 0};
        return 1;
    };
    // The summary call succeeds but writes nothing, so VendaBrutaECF depends only on the
    // Retorno.txt this test writes or leaves out.
    lib.funcoes["Bematech_FI_MapaResumoMFD"] = [](QList<QByteArray> &, QList<int> &) { return 1; };
    setBibliotecaECF(1, &lib);
    for (const auto &[buffer, texto] : std::map<QByteArray, QString>{
             {"000000000000000005", "0,05"}, {"000000000000012345", "123,45"}, {"000000000000000000", "0"},
             {"000000000000100000", "1000"}})
    {
        gt = buffer;
        EXPECT_EQ(GrandeTotalECF(1), texto) << buffer.constData();
    }
    // Eighteen blanks are no number: the conversion throws rather than returning 0.
    gt = "                  ";
    EXPECT_THROW(GrandeTotalECF(1), ErroConversaoECF);

    // No summary file: the file is named.
    EXPECT_EQ(VendaBrutaECF(1), "Arquivo C:\\\\Retorno.txt não encontrado!");
    QFile arquivo(RaizUnidadeSistema() + "/Retorno.txt");
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.write("MAPA\r\nSem a linha\r\n");
    arquivo.close();
    // A summary file without the line VendaBrutaECF looks for throws, while the empty file below
    // reads as 0.
    EXPECT_THROW(VendaBrutaECF(1), ErroConversaoECF);
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate));
    arquivo.close();
    EXPECT_EQ(VendaBrutaECF(1), "0");
}

TEST(FormataValorECF, DecimalsRoundingAndTheSeparator)
{
    struct Caso
    {
        int decimais;
        bool tirar;
        qint64 valor;
        QString texto;
    };
    // The integer is read as ten-thousandths: 12345000 is 1234.5000, shown as 1234,50 at two
    // decimals or rounded to 1235 at none; 5 is 0.0005, rounding up to 0,001; six decimals pad
    // 0.0001 to 0,000100; with tirar set the separator is dropped, giving 123450.
    const QList<Caso> casos = {
        {2, true, 12345000, "123450"},
        {2, false, 12345000, "1234,50"},
        {0, false, 12345000, "1235"},
        {0, true, 12344999, "1234"},
        {3, false, 5, "0,001"},
        {2, false, 0, "0,00"},
        {2, false, -12345, "-1,23"},
        {2, false, -12355, "-1,24"},
        {4, false, 1, "0,0001"},
        {6, false, 1, "0,000100"},
        {2, false, 1234567890123, "123456789,01"},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(FormataValorECF(c.decimais, c.tirar, c.valor), c.texto) << c.valor << " " << c.decimais;
}
