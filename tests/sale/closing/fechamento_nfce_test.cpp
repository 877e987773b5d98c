// CONFIRMAR of an NFC-e on the program's own store and note road (the authority answering at
// once): the sale costs two transactions, the note being issued recorded and then the sale
// stored, the print job's marks being kept beside the database. And the till killed with SIGKILL
// at every mark and every printer write, paid in cash and by card, one test per kill point: the
// restart stores the sale once with the note it issued, sends no second note, leaves no coupon
// marked open, and the paper holds the authorised note's DANFE (a second one only when the
// operator asked for it, and that one says "REIMPRESSÃO") and every receipt block once, or once
// more under a "REIMPRESSÃO" line; also when the marks file was replaced, before the restart, by
// a valid one of another sale, or one of the file's earlier format naming no sale. And the marks
// of a stored sale, left behind by a kill before they were forgotten or by a file that takes no
// second write, never make the next sale's paper a reprint.
#include "../nfce/nota_support.h"

#include "devices/printer/camadaimpressao.h"
#include "nfce/emission/danfe/fiscalnfedanfce.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/database/firebird.h"
#include "sale/closing/impressoracamada.h"
#include "sale/closing/montagemfechamento.h"
#include "sale/closing/sequenciafechamento.h"
#include "sale/nfce/store/armazemnfcebanco.h"
#include "sale/nfce/emissornfce.h"
#include "sale/nfce/envianfce.h"
#include "sale/store/gravacaofechamento.h"
#include "support/ambiente_teste.h"
#include "support/test_database.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

namespace corvane::sale {
namespace {

using test::TestProgramFolder;
using corvane::nfce::IWebServicesNFe;
using corvane::nfce::TFiscalNFe;
using corvane::nfce::TFiscalNFeDANFCEFR;
using corvane::nfce::TProcNFe;

// The authority authorising every note at once; each note sent adds a line to `log`, and a query
// by key finds the notes that log holds authorised (also those a killed run sent).
class AutoridadeImediata : public IWebServicesNFe
{
public:
    AutoridadeImediata(TFiscalNFe &f, QString log) : m_f(f), m_log(std::move(log)) {}
    void LimparEnvio() override {}
    bool Envia(const QString &, bool, bool) override
    {
        QFile f(m_log);
        f.open(QIODevice::Append);
        f.write(m_f.NotasFiscais().Items(0)->NFe().infNFe.ID.toLatin1() + '\n');
        TProcNFe &p = m_f.NotasFiscais().Items(0)->NFe().procNFe;
        p.cStat = 100;
        p.nProt = QStringLiteral("151000000000001");
        return true;
    }
    int EnviarCStat() const override { return 100; }
    bool Inutiliza(const QString &, const QString &, int, int, int, int, int) override { return false; }
    bool ConsultaExecutar(const QString &chave) override
    {
        QFile f(m_log);
        m_consulta = f.open(QIODevice::ReadOnly) && f.readAll().contains("NFe" + chave.toLatin1()) ? 100 : 217;
        return true;
    }
    int ConsultaCStat() const override { return m_consulta; }
    QString ConsultaProtocolo() const override
    {
        return m_consulta == 100 ? QStringLiteral("151000000000001") : QString();
    }
    QString ConsultaNFeChave() const override { return {}; }
    QString ConsultaMsg() const override { return {}; }
    bool EnvEventoExecutar(int) override { return false; }
    QString EnvEventoMsg() const override { return {}; }
    QString EnvEventoXMotivo() const override { return {}; }
    bool StatusServicoExecutar() override { return true; }
    int StatusServicoCStat() const override { return 107; }

private:
    TFiscalNFe &m_f;
    QString m_log;
    int m_consulta = 217;
};

// Counts the child's events (each record saved or marked, each printer write, each card answer,
// the DANFE, the store) and dies with SIGKILL right after the one it was told.
struct Queda
{
    int alvo = 0;
    int n = 0;
    void evento()
    {
        ++n;
        if (alvo > 0 && n == alvo)
            ::raise(SIGKILL);
    }
};
Queda queda;

// The receipt printer of the program; each write that reaches the port is an event (the steps of
// a job gathered are not: the job's end is).
struct ImpressoraQueCai : ImpressoraCamada
{
    using ImpressoraCamada::ImpressoraCamada;
    bool juntando = false;
    QString e(QString r)
    {
        if (!juntando)
            queda.evento();
        return r;
    }
    QString ImprimeTotais(const QString &t, const QString &u, double v) override
    {
        return e(ImpressoraCamada::ImprimeTotais(t, u, v));
    }
    QString ImprimeFormaPagamento(const QString &f, double v) override
    {
        return e(ImpressoraCamada::ImprimeFormaPagamento(f, v));
    }
    QString ImprimeFechamento(const QString &m, double p, double t) override
    {
        return e(ImpressoraCamada::ImprimeFechamento(m, p, t));
    }
    QString ImprimeCentralizado(const QString &t) override { return e(ImpressoraCamada::ImprimeCentralizado(t)); }
    QString ImprimeTexto(const QStringList &l) override { return e(ImpressoraCamada::ImprimeTexto(l)); }
    QString ImprimeDocumento(const QStringList &l) override { return e(ImpressoraCamada::ImprimeDocumento(l)); }
    QString AvancaPapel() override { return e(ImpressoraCamada::AvancaPapel()); }
    bool iniciaTrabalho() override { return juntando = ImpressoraCamada::iniciaTrabalho(); }
    QString concluiTrabalho(bool imprimir) override
    {
        juntando = false;
        return e(ImpressoraCamada::concluiTrabalho(imprimir));
    }
};

// The program's store; each save of the closing record, each mark kept beside the database and
// the sale's store are events.
struct LojaQueCai : GravacaoFechamentoFirebird
{
    using GravacaoFechamentoFirebird::GravacaoFechamentoFirebird;
    void salva(const RegistroFechamento &r) override
    {
        GravacaoFechamentoFirebird::salva(r);
        queda.evento();
    }
    bool marcaTrabalho(const RegistroFechamento &r) override
    {
        const bool marcado = GravacaoFechamentoFirebird::marcaTrabalho(r);
        if (marcado)
            queda.evento();
        return marcado;
    }
    void grava(const VendaFechamento &v, const RegistroFechamento &r) override
    {
        GravacaoFechamentoFirebird::grava(v, r);
        queda.evento();
    }
};

// A card client approving every card, with one receipt per sale.
struct CartaoAprova : ClienteCartao
{
    QString novoSequencial() override { return QStringLiteral("1"); }
    TransacaoCartao paga(const QString &, int, int, double) override
    {
        TransacaoCartao t;
        t.aprovada = true;
        t.autorizacao = QStringLiteral("123456");
        t.modalidade = 1;
        queda.evento();
        return t;
    }
    QList<QStringList> comprovantes() override
    {
        return {{QStringLiteral("COMPROVANTE DO CARTAO"), QStringLiteral("VALOR APROVADO R$ 7,50")}};
    }
    void confirma(const QString &, int) override {}
    void desfaz(const QString &, int) override {}
};

// Answers Yes; every question asked is kept in `arquivo`.
struct OperadorSim : OperadorFechamento
{
    QString arquivo;
    QStringList avisos;
    bool pergunta(const QString &texto, const QString &) override
    {
        QFile f(arquivo);
        f.open(QIODevice::Append);
        f.write(texto.toUtf8() + '\n');
        return true;
    }
    void avisa(const QString &texto, const QString &) override { avisos << texto; }
    std::optional<CrediarioConfirmado> crediario(const VendaFechamento &) override { return std::nullopt; }
};

// The open coupon 000123 (or `numero`, opened at `hora`), marked open as the opening marks it:
// three waters at 2.50; note number 700 next.
void abreCupom(TestProgramFolder &pasta, const QString &numero = QStringLiteral("000123"),
               const QString &hora = QStringLiteral("10:00:00"))
{
    QSqlDatabase db = pasta.local();
    pasta.exec(db, QStringLiteral("DELETE FROM PARAMETROS;"
                                  "INSERT INTO PARAMETROS (COD_CAIXA, IMPRESSORA_TIPO, NFCE_NUMERO, NFCE_SERIE, "
                                  "PDV_ABERTO) VALUES (1, 1, 700, 1, 'SIM');"
                                  "EXECUTE PROCEDURE ST_CUPOM_TEMP_INSERT('%1', '%1', 'CX001', "
                                  "'2024-05-17', '%2');"
                                  "INSERT INTO CUPOM_ITEM_TEMP (CODIGO, ITEM, COD_PRODUTO, UNIDADE, QTDE, "
                                  "VALOR_UNITARIO, VALOR_TOTAL, CST, CANCELADO) VALUES ('i1', 1, 3, 'UN', 3, 2.5, "
                                  "7.5, '060', 0)")
                           .arg(numero, hora));
    db.close();
}

struct Resultado
{
    SequenciaFechamento::Fim fim = SequenciaFechamento::Fim::Recusada;
    QString mensagem;
    qint64 transacoes = -1;
    int eventos = 0;
};

qint64 transacaoAtual(QSqlDatabase db)
{
    db::Transaction t(db);
    QSqlQuery q(db);
    q.exec(QStringLiteral("SELECT CURRENT_TRANSACTION FROM RDB$DATABASE"));
    return q.next() ? q.value(0).toLongLong() : -1;
}

// The program's start on the database of `pasta` and CONFIRMAR of its open coupon in cash (or
// by card), with the store, the note road and the receipt printer the till runs, dying right
// after event `alvo` (none: to its end).
Resultado confirmaNoBanco(const QString &pasta, int alvo, bool cartao);

Resultado confirma(const QString &pasta, int alvo = 0, bool cartao = false)
{
    const Resultado r = confirmaNoBanco(pasta, alvo, cartao);
    QSqlDatabase::database(QStringLiteral("fechamento_nfce"), false).close();
    QSqlDatabase::removeDatabase(QStringLiteral("fechamento_nfce"));
    return r;
}

Resultado confirmaNoBanco(const QString &pasta, int alvo, bool cartao)
{
    queda = Queda{alvo, 0};
    Resultado r;
    corvane::setProgramFolder(pasta);
    db::ConnectionSettings s;
    s.path = pasta + QStringLiteral("/BD/DATPDV.FDB");
    QString erro;
    QSqlDatabase db = db::openDatabase(QStringLiteral("fechamento_nfce"), s, &erro);
    if (!db.isOpen()) {
        r.mensagem = erro;
        return r;
    }
    // The terminal the devices read.
    corvane::test::AmbienteTeste ambiente;
    ambiente.CodCaixa = 1;
    ambiente.TipoImpressora = core::NaoFiscal;
    devices::CriaImpressora()->setPausaLinha(0);

    TFiscalNFe fiscal;
    // As the emission tests set it up, on the program's own services table.
    auto &cf = fiscal.Configuracoes();
    cf.Geral().SetModeloDF(moNFCe);
    cf.Geral().SetVersaoDF(ve400);
    cf.Geral().SetVersaoQRCode(veqr200);
    cf.Geral().SetIdCSC(QStringLiteral("000001"));
    cf.Geral().SetCSC(comptest::kCSC);
    cf.Geral().SetSSLCryptLib(corvane::nfce::cryOpenSSL);
    cf.Geral().SetSSLXmlSignLib(corvane::nfce::xsLibXml2);
    cf.Geral().SetSSLHttpLib(corvane::nfce::httpIndy);
    cf.Certificados().SetArquivoPFX(ssltest::arquivo(QStringLiteral("shop.pfx")));
    cf.Certificados().SetSenha(ssltest::kSenha);
    cf.WebServices().SetUF(QStringLiteral("MT"));
    cf.WebServices().SetAmbiente(taHomologacao);
    cf.Arquivos().SetPathSalvar(pasta + QStringLiteral("/Docs"));
    cf.Arquivos().SetSepararPorMes(true);
    cf.Arquivos().SetPathSchemas(QStringLiteral(CORVANE_SCHEMAS_DIR));
    fiscal.SetWebServices(std::make_unique<AutoridadeImediata>(fiscal, pasta + QStringLiteral("/enviadas.txt")));
    TFiscalNFeDANFCEFR danfe;
    danfe.SetFiscalNFe(&fiscal);
    // Each DANFE printed is a line, which says whether the DANFE said it is a reprint.
    danfe.Driver().Imprimir = [&](const corvane::report::PreparedReport &p) {
        bool reimpressao = false;
        for (const corvane::report::PreparedPage &pagina : p.pages)
            for (const corvane::report::PreparedLine &l : pagina.lines)
                reimpressao = reimpressao || l.text.contains(QStringLiteral("REIMPRESSÃO"));
        QFile f(pasta + QStringLiteral("/danfes.txt"));
        f.open(QIODevice::Append);
        f.write(reimpressao ? "DANFE REIMPRESSAO\n" : "DANFE\n");
        f.close();
        queda.evento();
    };
    notateste::LeituraMT leitura;
    nfce::ArmazemNFCeBanco armazem(db, 1);
    nfce::ConfigEnvioNFCe c;
    c.opcoes.ambiente = taHomologacao;
    c.opcoes.formas.dinheiro = QStringList{QStringLiteral("DINHEIRO")};
    c.opcoes.formas.cartaoDebito = QStringList{QStringLiteral("CARTAO DEBITO")};
    c.pergunta = [](const QString &) { return false; };
    nfce::EnvioNFCe envio(fiscal, leitura, armazem, c);
    nfce::EmissorNFCe emissor(envio, fiscal);
    emissor.impressaoDANFE = [] {
        corvane::nfce::ImpressaoDANFEVenda i;
        i.modelo = QStringLiteral(CORVANE_SOURCE_DIR "/report/DANFeNFCe.fr3");
        return i;
    };

    ImpressoraQueCai impressora(QStringLiteral("LPT1"), core::NaoFiscal);
    LojaQueCai store(db, [](const QString &f) { return f == QLatin1String("DINHEIRO") ? 0 : 3; });
    // Killed at a step of the store named by the parent, and a marks file that takes its first
    // write and refuses every later one, when the parent asks for them.
    const QString passoQueda = qEnvironmentVariable("CORVANE_FECHAMENTO_NFCE_QUEDA_PASSO");
    if (!passoQueda.isEmpty())
        store.setFalhaInjetada([passoQueda](const QString &passo) {
            if (passo == passoQueda)
                ::raise(SIGKILL);
        });
    if (qEnvironmentVariableIntValue("CORVANE_FECHAMENTO_NFCE_MARCAS_UMA_ESCRITA") == 1)
        store.setFalhaMarcas([arquivo = pasta + QStringLiteral("/BD/marcaimpressao.txt")] {
            return QFileInfo(arquivo).size() > 0;
        });
    OperadorSim operador;
    operador.arquivo = pasta + QStringLiteral("/perguntas.txt");
    CartaoAprova cartaoAprova;
    ConfigFechamento cfg;
    // The program's log (logPDV.txt in the program folder).
    cfg.log = [](const QString &t) { corvane::LogSemFalha(t); };
    cfg.familias.dinheiro = {QStringLiteral("DINHEIRO")};
    cfg.familias.cartaoDebito = {QStringLiteral("CARTAO DEBITO")};
    cfg.habTef = cartao;
    SequenciaFechamento sequencia(
        cfg, MontagemFechamento().servicos(store, &impressora, cartao ? &cartaoAprova : nullptr, &emissor, &operador));
    // The program's start: the open coupon's cards are undone, to be charged again.
    sequencia.recuperaCartoes();

    const std::optional<CupomAberto> aberto = store.cupomAberto();
    if (!aberto) {
        r.mensagem = QStringLiteral("sem cupom aberto");
        return r;
    }
    VendaFechamento v;
    if (aberto->registro.venda) {
        v = *aberto->registro.venda;
    } else {
        v.serieCaixa = QStringLiteral("CX001");
        v.codCaixa = 1;
        v.numeroCupom = aberto->numero;
        v.numeroCCF = aberto->ccf;
        v.dataMovimento = aberto->data;
        v.horaCupom = aberto->hora;
        v.itens = aberto->itens;
        v.totalCupom = 7.5;
        v.totalPagar = 7.5;
        if (cartao) {
            v.pagamentos[0] = {QStringLiteral("CARTAO DEBITO"), 7.5};
            v.totalizador = 7.5;
        } else {
            v.pagamentos[0] = {QStringLiteral("DINHEIRO"), 10};
            v.totalizador = 10;
            v.troco = 2.5;
        }
    }
    const qint64 antes = transacaoAtual(db);
    const SequenciaFechamento::Resultado fim = sequencia.confirma(v);
    r.transacoes = transacaoAtual(db) - antes - 1;
    r.fim = fim.fim;
    r.mensagem = fim.mensagem + operador.avisos.join(QLatin1Char('\n'));
    r.eventos = queda.n;
    devices::LiberaImpressora();
    return r;
}

int conta(QSqlDatabase db, const QString &sql)
{
    db::Transaction t(db);
    QSqlQuery q(db);
    EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
    return q.next() ? q.value(0).toInt() : -1;
}

int linhas(const QString &arquivo, const QByteArray &marca)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? int(f.readAll().count(marca)) : 0;
}

bool certificados() { return !ssltest::pastaCertificados().isEmpty(); }

// Child side: CONFIRMAR killed after event CORVANE_FECHAMENTO_NFCE_QUEDA (none: run to its end),
// by card when CORVANE_FECHAMENTO_NFCE_CARTAO is 1. Prints "GRAVADA <events>" once stored, "NADA"
// when there was no open coupon (stored before the kill).
TEST(FechamentoNFCe, Filho)
{
    const QString pasta = qEnvironmentVariable("CORVANE_FECHAMENTO_NFCE_PASTA");
    if (pasta.isEmpty())
        GTEST_SKIP() << "started by FechamentoNFCe.QuedaEmCadaMarcaEEscrita*";
    ASSERT_TRUE(db::prepareFirebirdEnvironment(TestProgramFolder::firebirdRoot()));
    const Resultado r = confirma(pasta, qEnvironmentVariableIntValue("CORVANE_FECHAMENTO_NFCE_QUEDA"),
                                 qEnvironmentVariableIntValue("CORVANE_FECHAMENTO_NFCE_CARTAO") == 1);
    if (r.mensagem == QLatin1String("sem cupom aberto")) {
        std::printf("NADA\n");
        std::fflush(stdout);
        return;
    }
    ASSERT_EQ(r.fim, SequenciaFechamento::Fim::Gravada) << r.mensagem.toStdString();
    std::printf("GRAVADA %d\n", r.eventos);
    std::fflush(stdout);
}

TEST(FechamentoNFCe, DuasTransacoesEAsMarcasDoTrabalhoAoLadoDoBanco)
{
    ASSERT_TRUE(certificados());
    TestProgramFolder pasta;
    abreCupom(pasta);
    const Resultado r = confirma(pasta.path());
    ASSERT_EQ(r.fim, SequenciaFechamento::Fim::Gravada) << r.mensagem.toStdString();
    // The note being issued with the closing's reads, then the sale stored: no save between.
    EXPECT_EQ(r.transacoes, 2);
    EXPECT_TRUE(QFile::exists(pasta.path() + QStringLiteral("/BD/marcaimpressao.txt")));
    EXPECT_EQ(linhas(pasta.path() + QStringLiteral("/danfes.txt"), "DANFE"), 1);
    EXPECT_EQ(linhas(pasta.path() + QStringLiteral("/enviadas.txt"), "NFe"), 1);
    EXPECT_FALSE(QFile::exists(pasta.path() + QStringLiteral("/perguntas.txt")));
    QSqlDatabase db = pasta.local();
    EXPECT_EQ(conta(db, QStringLiteral("SELECT COUNT(*) FROM CUPOM WHERE NFCE_NUM = 700 AND OFFLINE = 0")), 1);
    EXPECT_EQ(conta(db, QStringLiteral("SELECT COUNT(*) FROM CUPOM_TEMP")), 0);
    EXPECT_EQ(conta(db, QStringLiteral("SELECT COUNT(*) FROM PARAMETROS WHERE NFCE_PENDENTE IS NULL")), 1);
    // The coupon's open mark went with the store, in its transaction.
    EXPECT_EQ(conta(db, QStringLiteral("SELECT COUNT(*) FROM PARAMETROS WHERE PDV_ABERTO = 'NAO'")), 1);
}

QByteArray conteudo(const QString &arquivo)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// `marca` on the paper once, or twice with a "REIMPRESSÃO" line between the two.
void umaVezOuReimpresso(const QByteArray &papel, const QByteArray &marca, const QString &caso)
{
    const qsizetype primeira = papel.indexOf(marca);
    ASSERT_GE(primeira, 0) << caso.toStdString() << ": " << marca.constData() << " missing";
    const qsizetype segunda = papel.indexOf(marca, primeira + 1);
    if (segunda < 0)
        return;
    EXPECT_LT(papel.indexOf(marca, segunda + 1), 0) << caso.toStdString() << ": " << marca.constData() << " thrice";
    EXPECT_TRUE(papel.mid(primeira, segunda - primeira).contains("REIMPRESS"))
        << caso.toStdString() << ": " << marca.constData() << " twice with no reprint line";
}

// One run of the child on `pasta`, killed after event `alvo` (0: to its end, no kill).
struct Execucao
{
    bool morto = false;
    QString saida;
};

Execucao roda(const TestProgramFolder &pasta, int alvo, bool cartao, const QMap<QString, QString> &extra = {})
{
    QProcess filho;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        env.insert(it.key(), it.value());
    env.insert(QStringLiteral("CORVANE_FECHAMENTO_NFCE_PASTA"), pasta.path());
    env.insert(QStringLiteral("CORVANE_FECHAMENTO_NFCE_QUEDA"), QString::number(alvo));
    env.insert(QStringLiteral("CORVANE_FECHAMENTO_NFCE_CARTAO"), cartao ? QStringLiteral("1") : QStringLiteral("0"));
    // A process killed inside the engine may leave its lock table unusable: each child has a lock
    // folder of its own, and the parent holds no attachment while a child lives.
    static int filhos = 0;
    const QString travas = pasta.path() + QStringLiteral("/travas-%1").arg(++filhos);
    QDir().mkpath(travas);
    env.insert(QStringLiteral("FIREBIRD_LOCK"), travas);
    filho.setProcessEnvironment(env);
    filho.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=FechamentoNFCe.Filho")});
    Execucao e;
    EXPECT_TRUE(filho.waitForStarted(-1));
    // As long as the child's own run takes: it always ends, killed or stored.
    EXPECT_TRUE(filho.waitForFinished(-1));
    e.morto = filho.exitStatus() == QProcess::CrashExit;
    e.saida = QString::fromUtf8(filho.readAllStandardOutput());
    return e;
}

const QString ArquivoMarcas = QStringLiteral("/BD/marcaimpressao.txt");

// Whether the marks file holds a slot written (a slot cleared at the sale's end starts with 0).
bool marcasEscritas(const QByteArray &arquivo)
{
    return arquivo.startsWith("MARCA") || arquivo.mid(4096).startsWith("MARCA");
}

// A valid marks file of another sale (coupon 000122, opened at 09:00): that sale killed at its
// first event that leaves one.
QByteArray marcasDeOutraVenda()
{
    for (int alvo = 1; alvo < 60; ++alvo) {
        TestProgramFolder pasta;
        abreCupom(pasta, QStringLiteral("000122"), QStringLiteral("09:00:00"));
        const Execucao e = roda(pasta, alvo, false);
        const QByteArray marcas = conteudo(pasta.path() + ArquivoMarcas);
        if (e.morto && marcasEscritas(marcas))
            return marcas;
        if (!e.morto)
            break;
    }
    ADD_FAILURE() << "no closing left a marks file";
    return {};
}

// The same marks as the earlier version of the file wrote them: slots that name no sale
// ("MARCA2 <number> <sha-1 of the base> <length> <sha-1>\n<record>").
QByteArray semVenda(const QByteArray &marcas)
{
    QByteArray r;
    for (int i = 0; i < 2; ++i) {
        const QByteArray slot = marcas.mid(i * 4096, 4096);
        const qsizetype fim = slot.indexOf('\n');
        if (!slot.startsWith("MARCA3 ") || fim < 0) {
            r += slot.leftJustified(4096, '\0', true);
            continue;
        }
        QList<QByteArray> campos = slot.mid(7, fim - 7).split(' ');
        const QByteArray registro = slot.mid(fim + 1, campos.at(3).toInt());
        const QByteArray cabeca = campos.at(0) + ' ' + campos.at(2) + ' ' + campos.at(3);
        const QByteArray resumo =
            QCryptographicHash::hash(cabeca + '\n' + registro, QCryptographicHash::Sha1).toHex();
        r += ("MARCA2 " + cabeca + ' ' + resumo + '\n' + registro).leftJustified(4096, '\0', true);
    }
    return r;
}

// The next sale at the till: coupon `numero` opened at `hora`, three waters, with the terminal's
// note numbering as the sales before left it.
void abreCupomSeguinte(TestProgramFolder &pasta, const QString &numero, const QString &hora)
{
    QSqlDatabase db = pasta.local();
    pasta.exec(db, QStringLiteral("UPDATE PARAMETROS SET PDV_ABERTO = 'SIM';"
                                  "EXECUTE PROCEDURE ST_CUPOM_TEMP_INSERT('%1', '%1', 'CX001', '2024-05-17', '%2');"
                                  "INSERT INTO CUPOM_ITEM_TEMP (CODIGO, ITEM, COD_PRODUTO, UNIDADE, QTDE, "
                                  "VALOR_UNITARIO, VALOR_TOTAL, CST, CANCELADO) VALUES ('i2', 1, 3, 'UN', 3, 2.5, "
                                  "7.5, '060', 0)")
                           .arg(numero, hora));
    db.close();
}

enum class Variante { Dinheiro, Cartao, MarcasDeOutraVenda, MarcasSemVenda };

// The closing killed right after event `alvo` and restarted (with the marks file replaced by a
// valid one of another sale before the restart, or the same in the earlier format, for those
// variants): every authorised note has its
// DANFE on paper (a second one only when the operator was asked, and saying it is a reprint), the
// receipt's closing block once or once more marked as a reprint, the card's receipt, one note
// sent, one sale stored and no coupon marked open. False when the closing ended before event
// `alvo`.
bool quedaNoEvento(Variante variante, int alvo)
{
    const bool cartao = variante == Variante::Cartao;
    const QString caso = QStringLiteral("%1, queda no evento %2")
                             .arg(cartao ? QStringLiteral("cartão") : QStringLiteral("dinheiro"))
                             .arg(alvo);
    const QByteArray outra = variante == Variante::MarcasDeOutraVenda ? marcasDeOutraVenda()
                             : variante == Variante::MarcasSemVenda   ? semVenda(marcasDeOutraVenda())
                                                                      : QByteArray();
    TestProgramFolder pasta;
    abreCupom(pasta);
    const Execucao morta = roda(pasta, alvo, cartao);
    if (!morta.morto) {
        // The whole closing ran before event `alvo`.
        EXPECT_TRUE(morta.saida.contains(QLatin1String("GRAVADA"))) << caso.toStdString() << morta.saida.toStdString();
        return false;
    }
    if (!outra.isEmpty()) {
        QFile f(pasta.path() + ArquivoMarcas);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(outra);
    }
    const Execucao reinicio = roda(pasta, 0, cartao);
    EXPECT_FALSE(reinicio.morto) << caso.toStdString();
    EXPECT_TRUE(reinicio.saida.contains(QLatin1String("GRAVADA")) || reinicio.saida.contains(QLatin1String("NADA")))
        << caso.toStdString() << reinicio.saida.toStdString();

    const QByteArray papel = conteudo(pasta.path() + QStringLiteral("/LPT1.txt"));
    const QList<QByteArray> danfes = conteudo(pasta.path() + QStringLiteral("/danfes.txt")).split('\n');
    const QByteArray perguntado = conteudo(pasta.path() + QStringLiteral("/perguntas.txt"));
    const int pediu = int(perguntado.count("O DANFE da nota 700 pode não ter sido impresso: imprimir?"));
    EXPECT_EQ(perguntado.count('\n'), pediu) << caso.toStdString() << perguntado.constData();
    EXPECT_LE(pediu, 1) << caso.toStdString();
    const int impressos = int(danfes.count("DANFE") + danfes.count("DANFE REIMPRESSAO"));
    EXPECT_GE(impressos, 1) << caso.toStdString();
    EXPECT_LE(impressos, 1 + pediu) << caso.toStdString();
    // Printed again at the operator's word: the DANFE says so.
    EXPECT_EQ(danfes.mid(1).count("DANFE"), 0) << caso.toStdString();
    umaVezOuReimpresso(papel, "VL. PAGO:", caso);
    // The restart undoes the card and charges it again: the new charge's receipt is a new one.
    if (cartao) {
        EXPECT_TRUE(papel.contains("COMPROVANTE DO CARTAO")) << caso.toStdString();
    }
    EXPECT_EQ(linhas(pasta.path() + QStringLiteral("/enviadas.txt"), "NFe"), 1) << caso.toStdString();
    QSqlDatabase db = pasta.local();
    EXPECT_EQ(conta(db, QStringLiteral("SELECT COUNT(*) FROM CUPOM")), 1) << caso.toStdString();
    EXPECT_EQ(conta(db, QStringLiteral("SELECT COUNT(*) FROM CUPOM WHERE NFCE_NUM = 700 AND OFFLINE = 0 AND "
                                       "CHAVE_NFCE <> '' AND CANCELADO = 0")),
              1)
        << caso.toStdString();
    EXPECT_EQ(conta(db, QStringLiteral("SELECT COUNT(*) FROM CUPOM_ITEM")), 1) << caso.toStdString();
    EXPECT_EQ(conta(db, QStringLiteral("SELECT COUNT(*) FROM CUPOM_TEMP")), 0) << caso.toStdString();
    // No coupon marked open: the next start finds nothing "not finished" to cancel.
    EXPECT_EQ(conta(db, QStringLiteral("SELECT COUNT(*) FROM PARAMETROS WHERE PDV_ABERTO = 'NAO'")), 1)
        << caso.toStdString();
    db.close();

    // The next sale, never interrupted: its paper is its own, once and unmarked, its only DANFE
    // unmarked, nothing asked about any note; the first sale's DANFE neither lost nor doubled.
    abreCupomSeguinte(pasta, QStringLiteral("000124"), QStringLiteral("10:05:00"));
    const Execucao seguinte = roda(pasta, 0, false);
    EXPECT_FALSE(seguinte.morto) << caso.toStdString();
    EXPECT_TRUE(seguinte.saida.contains(QLatin1String("GRAVADA"))) << caso.toStdString() << seguinte.saida.toStdString();
    const QByteArray papelSeguinte = conteudo(pasta.path() + QStringLiteral("/LPT1.txt")).mid(papel.size());
    EXPECT_FALSE(papelSeguinte.contains("REIMPRESS")) << caso.toStdString() << papelSeguinte.constData();
    EXPECT_EQ(papelSeguinte.count("VL. PAGO:"), 1) << caso.toStdString();
    const QByteArray danfesTodos = conteudo(pasta.path() + QStringLiteral("/danfes.txt"));
    EXPECT_EQ(danfesTodos.split('\n').mid(danfes.size() - 1), (QList<QByteArray>{"DANFE", ""})) << caso.toStdString();
    EXPECT_EQ(conteudo(pasta.path() + QStringLiteral("/perguntas.txt")), perguntado) << caso.toStdString();
    db = pasta.local();
    EXPECT_EQ(conta(db, QStringLiteral("SELECT COUNT(*) FROM CUPOM")), 2) << caso.toStdString();
    EXPECT_EQ(conta(db, QStringLiteral("SELECT COUNT(DISTINCT NFCE_NUM) FROM CUPOM WHERE CHAVE_NFCE <> ''")), 2)
        << caso.toStdString();
    EXPECT_EQ(conta(db, QStringLiteral("SELECT COUNT(*) FROM CUPOM_TEMP")), 0) << caso.toStdString();
    db.close();
    EXPECT_EQ(linhas(pasta.path() + QStringLiteral("/enviadas.txt"), "NFe"), 2) << caso.toStdString();
    std::printf("[ queda   ] %s: %s%s\n", qPrintable(caso), papel.contains("REIMPRESS") ? "reimpressão marcada" : "",
                pediu ? ", com a pergunta do DANFE" : "");
    return true;
}

// The kill points of one closing: its marks, its printer writes, the DANFE, its card and its
// store. Each has its test (parameter: the event the child dies after); the closing run to its
// end counts its events, all of them below these bounds.
constexpr int EventosDinheiro = 8;
constexpr int EventosCartao = 14;

// The closing in cash and by card has fewer events than there are kill-point tests, and more
// than its marks and writes: the job's mark and write, the DANFE's mark and print, the store; by
// card also its charge, its record and its receipt's mark and write.
TEST(FechamentoNFCe, CadaEventoDoFechamentoTemSeuTesteDeQueda)
{
    ASSERT_TRUE(certificados());
    for (const bool cartao : {false, true}) {
        TestProgramFolder pasta;
        abreCupom(pasta);
        const Execucao e = roda(pasta, 0, cartao);
        ASSERT_FALSE(e.morto);
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("GRAVADA (\\d+)")).match(e.saida);
        ASSERT_TRUE(m.hasMatch()) << e.saida.toStdString();
        EXPECT_GE(m.captured(1).toInt(), cartao ? 8 : 5);
        EXPECT_LT(m.captured(1).toInt(), cartao ? EventosCartao : EventosDinheiro) << (cartao ? "cartão" : "dinheiro");
        std::printf("[ queda   ] %s: %s eventos\n", cartao ? "cartão" : "dinheiro", qPrintable(m.captured(1)));
    }
}

class QuedaNoFechamento : public ::testing::TestWithParam<std::tuple<Variante, int>>
{
};

TEST_P(QuedaNoFechamento, NoEvento)
{
    ASSERT_TRUE(certificados());
    if (!quedaNoEvento(std::get<0>(GetParam()), std::get<1>(GetParam())))
        GTEST_SKIP() << "the closing ended before this event";
}

std::string nomeQueda(const ::testing::TestParamInfo<std::tuple<Variante, int>> &i)
{
    const char *v[] = {"Dinheiro", "Cartao", "MarcasDeOutraVenda", "MarcasSemVenda"};
    return std::string(v[int(std::get<0>(i.param))]) + "_" + std::to_string(std::get<1>(i.param));
}

INSTANTIATE_TEST_SUITE_P(FechamentoNFCe, QuedaNoFechamento,
                         ::testing::Combine(::testing::Values(Variante::Dinheiro, Variante::MarcasDeOutraVenda,
                                                              Variante::MarcasSemVenda),
                                            ::testing::Range(1, EventosDinheiro)),
                         nomeQueda);
INSTANTIATE_TEST_SUITE_P(FechamentoNFCeCartao, QuedaNoFechamento,
                         ::testing::Combine(::testing::Values(Variante::Cartao), ::testing::Range(1, EventosCartao)),
                         nomeQueda);

// A sale stored with its marks still in the file (killed between the store's commit and their
// forgetting, then restarted; or a file that takes its first write and refuses the rest, so they
// are never forgotten): the next sale, never interrupted, prints its receipt once and its only
// DANFE unmarked, asks nothing about any note, and the log blames no other sale; a forgetting
// that failed is in the log.
TEST(FechamentoNFCe, MarcasDeUmaVendaNaoFalamPelaSeguinte)
{
    ASSERT_TRUE(certificados());
    const QMap<QString, QString> queda{{QStringLiteral("CORVANE_FECHAMENTO_NFCE_QUEDA_PASSO"),
                                        QStringLiteral("ESQUECE_MARCAS")}};
    const QMap<QString, QString> umaEscrita{{QStringLiteral("CORVANE_FECHAMENTO_NFCE_MARCAS_UMA_ESCRITA"),
                                             QStringLiteral("1")}};
    struct Caso
    {
        const char *nome;
        QMap<QString, QString> primeira, depois; // the stored sale's run; the runs after it
        QString numero, hora;                    // the next sale's
    };
    const Caso casos[] = {
        {"queda antes de esquecer as marcas", queda, {}, QStringLiteral("000124"), QStringLiteral("10:05:00")},
        {"arquivo que só aceita a primeira escrita", umaEscrita, umaEscrita, QStringLiteral("000124"),
         QStringLiteral("10:05:00")},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        TestProgramFolder pasta;
        const QString p = pasta.path();
        abreCupom(pasta);
        const Execucao primeira = roda(pasta, 0, false, caso.primeira);
        ASSERT_TRUE(marcasEscritas(conteudo(p + ArquivoMarcas))) << primeira.saida.toStdString();
        if (primeira.morto) {
            // The restart finds the sale stored and nothing open: the marks go.
            const Execucao reinicio = roda(pasta, 0, false, caso.depois);
            EXPECT_TRUE(reinicio.saida.contains(QLatin1String("NADA"))) << reinicio.saida.toStdString();
            EXPECT_FALSE(marcasEscritas(conteudo(p + ArquivoMarcas)));
        } else {
            EXPECT_TRUE(primeira.saida.contains(QLatin1String("GRAVADA"))) << primeira.saida.toStdString();
        }
        const qsizetype papel = conteudo(p + QStringLiteral("/LPT1.txt")).size();
        const qsizetype danfes = conteudo(p + QStringLiteral("/danfes.txt")).size();
        const qsizetype log = conteudo(p + QStringLiteral("/logPDV.txt")).size();
        {
            QSqlDatabase db = pasta.local();
            EXPECT_EQ(conta(db, QStringLiteral("SELECT COUNT(*) FROM CUPOM")), 1);
            db.close();
        }

        abreCupomSeguinte(pasta, caso.numero, caso.hora);
        const Execucao seguinte = roda(pasta, 0, false, caso.depois);
        EXPECT_FALSE(seguinte.morto);
        EXPECT_TRUE(seguinte.saida.contains(QLatin1String("GRAVADA"))) << seguinte.saida.toStdString();
        const QByteArray papelSeguinte = conteudo(p + QStringLiteral("/LPT1.txt")).mid(papel);
        EXPECT_FALSE(papelSeguinte.contains("REIMPRESS")) << papelSeguinte.constData();
        EXPECT_EQ(papelSeguinte.count("VL. PAGO:"), 1);
        EXPECT_EQ(conteudo(p + QStringLiteral("/danfes.txt")).mid(danfes), QByteArray("DANFE\n"));
        EXPECT_EQ(conteudo(p + QStringLiteral("/perguntas.txt")), QByteArray());
        const QString logSeguinte = QString::fromLatin1(conteudo(p + QStringLiteral("/logPDV.txt")).mid(log));
        EXPECT_FALSE(logSeguinte.contains(QLatin1String("outra venda"))) << logSeguinte.toStdString();
        EXPECT_FALSE(logSeguinte.contains(QLatin1String("interrompida"))) << logSeguinte.toStdString();
        // A file that keeps the marks it could not forget says so.
        if (!caso.depois.isEmpty()) {
            const QString todo = QString::fromLatin1(conteudo(p + QStringLiteral("/logPDV.txt")));
            EXPECT_TRUE(todo.contains(QStringLiteral("não puderam ser apagadas (fim da venda)")))
                << todo.toStdString();
        }
        // Both sales stored, each once, with its own note; nothing left open.
        QSqlDatabase db = pasta.local();
        EXPECT_EQ(conta(db, QStringLiteral("SELECT COUNT(*) FROM CUPOM")), 2);
        EXPECT_EQ(conta(db, QStringLiteral("SELECT COUNT(DISTINCT NFCE_NUM) FROM CUPOM")), 2);
        EXPECT_EQ(conta(db, QStringLiteral("SELECT COUNT(*) FROM CUPOM_TEMP")), 0);
        db.close();
    }
}

} // namespace
} // namespace corvane::sale
