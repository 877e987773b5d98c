/*
 * Holds the till's database connections and fiscal components. DataModuleCreate opens the named
 * local connection and loads the terminal parameters, scale settings and payment forms into the
 * globals. conectaServidor adds a server connection and a zBASE connection over the same settings,
 * and the lookups and codifica read through ArmazemTerminal or SequenciaC000000 on these
 * connections. The constructor builds the NFC-e component and its DANFE printer and binds them to
 * each other; configuracaoNFCe hands the printer to the NFC-e configuration through callbacks. The
 * destructor removes every named connection.
 */
#include "app/tfrmmodulo.h"

#include "nfce/emission/danfe/impressaovenda.h"
#include "nfce/emission/webservices/fiscalnfewebservicesowner.h"
#include "nfce/model/exceptions.h"

#include "app/armazemterminal.h"
#include "app/codifica.h"
#include "core/money.h"
#include "platform/database/consultas.h"
#include "platform/ui/erros.h"
#include "app/globais.h"
#include "platform/ui/kdialog.h"
#include "platform/core/log.h"
#include "platform/core/inifile.h"
#include "platform/core/paths.h"
#include "platform/database/erro.h"
#include "platform/database/firebird.h"
#include "platform/ui/dialogservice.h"

#include <QDir>
#include <QFileInfo>

namespace corvane::app {

Tfrmmodulo *frmmodulo = nullptr;

namespace {

// A null column value counts as 0, and toInt also gives 0 for a non-numeric one.
int inteiro(const QVariant &valor)
{
    return valor.isNull() ? 0 : valor.toInt();
}

void removeConexao(const char *nome)
{
    const QString name = QString::fromLatin1(nome);
    if (!QSqlDatabase::contains(name))
        return;
    {
        // The handle lives in its own block so it is destroyed before removeDatabase, which
        // expects no copy of the connection to be still in use.
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace

Tfrmmodulo::Tfrmmodulo(QObject *parent)
    : QObject(parent)
    , m_balanca(std::make_unique<devices::BalancaSemDriver>())
    , m_fiscalNFCe(std::make_unique<nfce::TFiscalNFe>())
{
    setObjectName(QStringLiteral("frmmodulo"));
    // Web services are installed before the initial configuration is applied to the component, and
    // the status callback is attached last.
    nfce::InstalarWebServices(*m_fiscalNFCe);
    sale::nfce::ConfiguracaoNFCe::ConfigurarComponenteInicial(*m_fiscalNFCe);
    m_fiscalNFCe->OnStatusChange = sale::nfce::FiscalNFCeStatusChange;

    // The DANFE NFC-e printer with the settings it is stored with.
    m_fiscalDANFENFCe = std::make_unique<nfce::TFiscalNFeDANFCEFR>();
    nfce::TFiscalNFeDANFCEFR &danfe = *m_fiscalDANFENFCe;
    danfe.SetPathPDF(QStringLiteral("C:\\Corvanetek\\pdv\\PDF\\"));
    danfe.Logo = QStringLiteral("C:\\Corvanetek\\pdv\\Img\\logo-nfce.jpg");
    danfe.Sistema = QStringLiteral("Corvane PDV");
    danfe.MargemInferior = 0.8;
    danfe.MargemSuperior = 0.8;
    danfe.MargemEsquerda = 0.6;
    danfe.MargemDireita = 0.51;
    danfe.SetTipoDANFE(tiNFCe);
    danfe.ImprimeNomeFantasia = true;
    // The printer is tied to the fiscal component it prints for; this module owns both.
    danfe.SetFiscalNFe(m_fiscalNFCe.get());
}

sale::nfce::ConfiguracaoNFCe Tfrmmodulo::configuracaoNFCe()
{
    sale::nfce::ConfiguracaoNFCe configuracao(conexao(), *m_fiscalNFCe, globais().CodCaixa);
    nfce::TFiscalNFeDANFCEFR *danfe = m_fiscalDANFENFCe.get();
    sale::nfce::DANFeConfiguracao ligacao;
    // The callbacks keep a raw pointer to the printer, which stays valid only while this module
    // lives.
    ligacao.SetFastFile = [danfe](const QString &arquivo) { danfe->SetFastFile(arquivo); };
    ligacao.SetTipoNFCe = [danfe] { danfe->SetTipoDANFE(tiNFCe); };
    ligacao.SetLogo = [danfe](const QString &arquivo) { danfe->Logo = arquivo; };
    configuracao.SetDANFE(ligacao);
    return configuracao;
}

void Tfrmmodulo::ConfigurarNFCe()
{
    // A successful configuration clears the recorded refusal; a failed one records its message,
    // logs it and rethrows it to the caller.
    try {
        configuracaoNFCe().ConfigurarNFCe();
        m_recusaNFCe.clear();
    } catch (const nfce::EFiscalDFeException &e) {
        m_recusaNFCe = e.message();
        Log(QStringLiteral("Configuração da NFC-e recusada: ") + m_recusaNFCe);
        throw;
    } catch (const std::exception &e) {
        m_recusaNFCe = QString::fromUtf8(e.what());
        Log(QStringLiteral("Configuração da NFC-e recusada: ") + m_recusaNFCe);
        throw;
    }
}

Tfrmmodulo::~Tfrmmodulo()
{
    if (frmmodulo == this)
        frmmodulo = nullptr;
    // Each removal closes the connection first and skips a name that was never added.
    removeConexao(NomeZBase);
    removeConexao(NomeConexaoServidor);
    removeConexao(NomeConexao);
}

QSqlDatabase Tfrmmodulo::conexao() const
{
    return QSqlDatabase::database(QString::fromLatin1(NomeConexao), false);
}

QSqlDatabase Tfrmmodulo::Conexao_Servidor() const
{
    // A connection closed by DesconectaBaseServidor opens again here, as the server queries
    // reopen it when they next run.
    QSqlDatabase db = QSqlDatabase::database(QString::fromLatin1(NomeConexaoServidor), false);
    // Reopens only a registered connection that is closed while ServidorConectado is set; a name
    // never added gives an invalid handle, returned as it is.
    if (db.isValid() && !db.isOpen() && globais().ServidorConectado)
        db.open();
    return db;
}

QSqlDatabase Tfrmmodulo::zBASE() const
{
    // Unlike Conexao_Servidor, this never reopens the connection.
    return QSqlDatabase::database(QString::fromLatin1(NomeZBase), false);
}

bool Tfrmmodulo::conectaServidor(const db::ConnectionSettings &settings, QString *erro)
{
    if (!db::openDatabase(QString::fromLatin1(NomeConexaoServidor), settings, erro).isOpen())
        return false;
    // Both connections use the same settings; when the second fails, the first is removed too, so
    // no half-made pair is left.
    if (!db::openDatabase(QString::fromLatin1(NomeZBase), settings, erro).isOpen()) {
        removeConexao(NomeConexaoServidor);
        return false;
    }
    return true;
}

db::ConnectionSettings Tfrmmodulo::configuracaoServidor()
{
    const int caixa = globais().CodCaixa;
    db::ConnectionSettings s;
    s.host = RetornaStringTabela(QStringLiteral("BANCO_HOST"), QStringLiteral("PARAMETROS"),
                                 QStringLiteral("COD_CAIXA"), caixa).trimmed();
    s.path = RetornaStringTabela(QStringLiteral("BANCO_CAMINHO_BASE"), QStringLiteral("PARAMETROS"),
                                 QStringLiteral("COD_CAIXA"), caixa).trimmed();
    const bool embutido = s.host.isEmpty() || s.host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0
                          || s.host == QLatin1String("127.0.0.1");
    if (embutido)
        s.path = localPath(s.path);
    const IniFile ini(programPath(QStringLiteral("CFG/cfg.ini")));
    // The server user falls back to SYSDBA when cfg.ini has none.
    s.user = ini.readString(QStringLiteral("Servidor"), QStringLiteral("Usuario"), QStringLiteral("SYSDBA"));
    s.password = ini.readString(QStringLiteral("Servidor"), QStringLiteral("Senha"));
    return s;
}

void Tfrmmodulo::ConectaBaseServidor()
{
    const db::ConnectionSettings s = configuracaoServidor();
    // An empty base path is refused before any connection is tried.
    if (s.path.isEmpty())
        throw db::DatabaseError(QStringLiteral("O caminho do banco de dados do servidor (BANCO_CAMINHO_BASE) "
                                               "não está configurado."));
    QString erro;
    if (!conectaServidor(s, &erro))
        throw db::DatabaseError(erro);
    // The flag is set only once both connections are open, and Conexao_Servidor relies on it to
    // reopen.
    globais().ServidorConectado = true;
}

void Tfrmmodulo::DesconectaBaseServidor()
{
    QSqlDatabase db = QSqlDatabase::database(QString::fromLatin1(NomeConexaoServidor), false);
    // Only closes the server connection and keeps its name registered, so Conexao_Servidor can
    // open it again; zBASE is left as it is.
    if (db.isOpen())
        db.close();
}

void Tfrmmodulo::desconectaServidor()
{
    // Removes both server-side connections entirely, unlike DesconectaBaseServidor.
    removeConexao(NomeZBase);
    removeConexao(NomeConexaoServidor);
}

int Tfrmmodulo::RetornaIntegerTabela(const QString &CampoRetorno, const QString &TABELA,
                                     const QString &Campochave, int ValorChave)
{
    return inteiro(ArmazemTerminal(conexao()).valorColuna(CampoRetorno, TABELA, Campochave, ValorChave));
}

QString Tfrmmodulo::RetornaStringTabela(const QString &CampoRetorno, const QString &TABELA,
                                        const QString &Campochave, int ValorChave)
{
    return db::texto(ArmazemTerminal(conexao()).valorColuna(CampoRetorno, TABELA, Campochave, ValorChave));
}

QVariant Tfrmmodulo::RetornaCampoTabela(const QString &CampoRetorno, const QString &TABELA)
{
    return ArmazemTerminal(conexao()).valorColuna(CampoRetorno, TABELA);
}

QVariant Tfrmmodulo::Iif(bool Condicao, const QVariant &Verdadeiro, const QVariant &Falso)
{
    // As with any function argument, the caller evaluates both branches before the choice is made.
    return Condicao ? Verdadeiro : Falso;
}

QString Tfrmmodulo::StrToHex(const QString &S)
{
    static const char digitos[] = "0123456789ABCDEF";
    QString result;
    result.reserve(S.size() * 2);
    for (const QChar c : S) {
        // Only the low 8 bits of each UTF-16 unit are kept, written as two upper-case hex digits.
        // For example, "A" (0x41) gives 4 then 1, so "41". A character above U+00FF loses its high
        // byte.
        const int byte = c.unicode() & 0xFF;
        result += QLatin1Char(digitos[byte >> 4]);
        result += QLatin1Char(digitos[byte & 0x0F]);
    }
    return result;
}

QStringList Tfrmmodulo::separaNomes(const QString &texto)
{
    return ArmazemTerminal::separaNomes(texto);
}

QString Tfrmmodulo::codifica(const QString &TABELA)
{
    // Codes are drawn over the zBASE server connection, not the local one.
    return SequenciaC000000(zBASE()).codificaModulo(TABELA);
}

QString Tfrmmodulo::MensagemFalhaBancoLocal(const QString &caminho)
{
    // A local database whose structure upgrade did not finish gets that explanation plus the
    // closing notice; any other failure gets the general message.
    const QString inacabada = db::unfinishedUpgrade(caminho);
    if (inacabada.isEmpty())
        return MensagemFalhaBancoLocal();
    return inacabada + QStringLiteral("\r\n O sistema será finalizado!");
}

bool Tfrmmodulo::DataModuleCreate()
{
    Globais &g = globais();
    std::unique_ptr<ArmazemTerminal> armazem;
    const QString caminho = programPath(QStringLiteral("BD/DATPDV.FDB"));
    // Steps 1 to 4 share one catch: any failure removes the local connection, is logged and told,
    // and ends the start-up with false.
    try {
        // 1. The local connection.
        if (!QFileInfo::exists(caminho))
            throw db::DatabaseError(QStringLiteral("%1 não existe").arg(caminho));
        db::ConnectionSettings settings;
        settings.path = caminho;
        QString erro;
        if (!db::openDatabase(QString::fromLatin1(NomeConexao), settings, &erro).isOpen())
            throw db::DatabaseError(erro);
        // 2.-4. The terminal and its parameters, the scale.
        armazem = std::make_unique<ArmazemTerminal>(conexao());
        armazem->leParametros(g);
    } catch (const std::exception &e) {
        LogSemFalha(QStringLiteral("Erro ao conectar ao banco de dados local: ") + QString::fromStdString(e.what()));
        removeConexao(NomeConexao);
        ui::KDialog(MensagemFalhaBancoLocal(caminho), QStringLiteral("Corvane"), 1, false);
        return false;
    }
    // The scale is set up after leParametros has filled the scale settings in the globals.
    aplicaBalanca();

    // 6.-13. Past the connection a failure is told and the start-up goes on.
    auto relata = [](const QString &onde, const std::exception &e) {
        const QString mensagem = onde + QString::fromStdString(e.what());
        LogSemFalha(mensagem);
        ui::KDialog(mensagem, QStringLiteral("Corvane"), 1, false);
    };
    // If leConfig throws, this 0 is what reaches leParametrosFinais.
    int usaTefTecban = 0;
    try {
        usaTefTecban = armazem->leConfig(g);
    } catch (const std::exception &e) {
        relata(QStringLiteral("Erro ao ler as configurações da loja: "), e);
    }
    // Payment forms load between the two reads and handle their own errors.
    CarregaFormasPgto();
    try {
        armazem->leParametrosFinais(g, usaTefTecban, PastaAplicativo());
    } catch (const std::exception &e) {
        relata(QStringLiteral("Erro ao ler os parâmetros do caixa: "), e);
    }
    // Once past the connection, the answer is true even when later steps failed.
    return true;
}

void Tfrmmodulo::aplicaBalanca()
{
    // The scale's errors never stop the start-up.
    const core::ConfiguracaoTerminal &c = globais();
    try {
        globais().ServidorConectado = false;
        // The scale is deactivated first; a model of 0 leaves it deactivated, and any other model
        // is given its model, speed and port again.
        m_balanca->Desativar();
        if (c.BalancaModelo != 0) {
            m_balanca->setModelo(c.BalancaModelo);
            m_balanca->setVelocidade(c.BalancaVelocidade);
            m_balanca->setPorta(c.BalancaPorta);
        }
    } catch (const std::exception &) {
        globais().ServidorConectado = false;
    }
}

void Tfrmmodulo::CarregaFormasPgto()
{
    // The table is emptied first, so any failure leaves no payment forms.
    m_tbForma_Pgto.clear();
    bool ok = false;
    try {
        const Globais &g = globais();
        const QString mascara = ArmazemTerminal(conexao()).mascaraFormas(g.CodCaixa);
        ok = core::montaFormasPgto(g, mascara, m_tbForma_Pgto);
    } catch (const std::exception &e) {
        LogSemFalha(QStringLiteral("Ao carregar as formas de pagamento: ") + QString::fromStdString(e.what()));
    }
    // The operator is told both when montaFormasPgto rejects the mask and when reading it threw;
    // the title falls back to Corvane while none is set.
    if (!ok) {
        const QString titulo = globais().TituloAplicacao.isEmpty() ? QStringLiteral("Corvane")
                                                                   : globais().TituloAplicacao;
        ui::dialogs().information(titulo, QString::fromUtf8(core::MensagemErroFormasPgto));
    }
}

int Tfrmmodulo::tbeFormaparaIntTipo(const QString &forma) const
{
    return core::tipoDaForma(m_tbForma_Pgto, forma);
}

bool Tfrmmodulo::GerenteLiberou(const QString &senha, const QString &nivel)
{
    // CodGerente changes only on a match; a refused password leaves the previous value.
    const std::optional<int> codigo = ArmazemTerminal(conexao()).supervisor(senha, nivel);
    if (!codigo)
        return false;
    globais().CodGerente = *codigo;
    return true;
}

} // namespace corvane::app
