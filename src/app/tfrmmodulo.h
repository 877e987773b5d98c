// Tfrmmodulo: the one data module of the program (a plain object, not a window).
//
// It owns the local database connection (BD/DATPDV.FDB under the program folder, embedded),
// the shop server connections once the sale opens them, and the scale. Its creation
// (DataModuleCreate) opens the local database and reads the terminal's configuration through
// its store (armazemterminal.h) into the program-wide values (globais.h) once; later changes to
// the tables take effect at the next start.
//
// The column lookups (run by the terminal's store) build their statement from the column and
// table names given, which must be the callers' constants (plain SQL names; anything else is
// refused); the key is always a bound parameter.
#pragma once

#include "devices/scale/balanca.h"
#include "core/formaspgto.h"
#include "sale/nfce/configuracaonfce.h"
#include "nfce/emission/component/fiscalnfe.h"
#include "nfce/emission/danfe/fiscalnfedanfce.h"
#include "platform/database/conexaolocal.h"

#include <QObject>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace corvane::db {
struct ConnectionSettings;
}

namespace corvane::app {

class Tfrmmodulo : public QObject
{
    Q_OBJECT
public:
    // Connection names of the module's connections.
    static constexpr const char *NomeConexao = db::NomeConexaoLocal;
    static constexpr const char *NomeConexaoServidor = "Conexao_Servidor";
    static constexpr const char *NomeZBase = "zBASE";

    // What the operator is told when the local database cannot be opened (the program ends).
    static QString MensagemFalhaBancoLocal()
    {
        return QStringLiteral("Não foi possível conectar ao banco de dados local!\r\n"
                              " O sistema será finalizado!");
    }
    // The same for the local database at `caminho`, saying why when an upgrade of its structure
    // has not finished (no program works on it then: db::unfinishedUpgrade).
    static QString MensagemFalhaBancoLocal(const QString &caminho);

    explicit Tfrmmodulo(QObject *parent = nullptr);
    ~Tfrmmodulo() override;

    // Opens the local database and reads the start-up values. On a failed connection (or
    // PARAMETROS unreadable) it tells the operator "Não foi possível conectar ao banco de dados
    // local!" (or why no program may open it while an upgrade of it has not finished) and
    // answers false: the program must end. Errors while reading the shop settings
    // are logged and told, and the start-up goes on.
    bool DataModuleCreate();

    QSqlDatabase conexao() const;
    // The server connections; invalid until conectaServidor succeeded.
    QSqlDatabase Conexao_Servidor() const;
    QSqlDatabase zBASE() const;
    // Opens both server connections on the shop server's database.
    bool conectaServidor(const db::ConnectionSettings &settings, QString *erro = nullptr);
    void desconectaServidor();

    // ConectaBaseServidor: opens Conexao_Servidor, then zBASE, on the shop server's database
    // named by this terminal's PARAMETROS row: BANCO_HOST (empty, "localhost" or "127.0.0.1":
    // the file is opened embedded; "host" or "host/port": a Firebird server) and
    // BANCO_CAMINHO_BASE (a path on that host; for an embedded file a Windows or relative path
    // is taken below the program folder). User and password come from CFG/cfg.ini, section
    // [Servidor], keys Usuario (default SYSDBA) and Senha. Sets ServidorConectado on success;
    // any failure throws db::DatabaseError with the driver's text and leaves the flag as it was.
    void ConectaBaseServidor();
    // DesconectaBaseServidor: closes Conexao_Servidor only; zBASE stays open and
    // ServidorConectado stays set. Conexao_Servidor() reopens it on its next use.
    void DesconectaBaseServidor();
    // The server settings ConectaBaseServidor uses (read from PARAMETROS and cfg.ini).
    db::ConnectionSettings configuracaoServidor();

    // "SELECT <CampoRetorno> FROM <TABELA> WHERE <Campochave> = :cod": the first row's column
    // as an integer (0 for NULL or no row) / as text (empty). Throw db::DatabaseError on a
    // database failure.
    int RetornaIntegerTabela(const QString &CampoRetorno, const QString &TABELA, const QString &Campochave,
                             int ValorChave);
    QString RetornaStringTabela(const QString &CampoRetorno, const QString &TABELA, const QString &Campochave,
                                int ValorChave);
    // "SELECT <CampoRetorno> FROM <TABELA>": the first row's value (invalid with no row).
    QVariant RetornaCampoTabela(const QString &CampoRetorno, const QString &TABELA);

    static QVariant Iif(bool Condicao, const QVariant &Verdadeiro, const QVariant &Falso);
    // Two upper-case hexadecimal digits per character, from its low byte.
    static QString StrToHex(const QString &S);

    // A payment-form name list as stored in CONFIG: items end at a comma or a blank; an item in
    // double quotes may hold both ("" inside it is one quote).
    static QStringList separaNomes(const QString &texto);

    // Tfrmmodulo.codifica: the next 6-digit code of a server table through zBASE.
    QString codifica(const QString &TABELA);

    // The payment forms of this terminal (built by CarregaFormasPgto at the creation).
    const QList<core::FormaPgto> &tbForma_Pgto() const { return m_tbForma_Pgto; }
    // Builds tbForma_Pgto from the CONFIG name lists and PARAMETROS.FORMAS_PGTO of this
    // terminal. Lists absent, an empty mask or a database error: the operator is told
    // "Erro ao carregar formas de pagamento" (the table keeps what was built, usually nothing).
    void CarregaFormasPgto();
    // The forma_tipo of the payment form named `forma` (exact, case-sensitive; the later row
    // when the name is in two lists); -1 for an unknown name.
    int tbeFormaparaIntTipo(const QString &forma) const;

    // True when some ADM row of level `nivel` has the password `senha` (both compared as
    // text, equality); CodGerente then holds its CODIGO. Database errors throw db::DatabaseError.
    bool GerenteLiberou(const QString &senha, const QString &nivel);

    // The NFC-e component `FiscalNFCe`, with its web services installed and the settings the
    // module keeps from start-up; ConfigurarNFCe copies this terminal's NFC-e parameters into it
    // before every use.
    nfce::TFiscalNFe &FiscalNFCe() { return *m_fiscalNFCe; }
    // The component's DANFE NFC-e printer `FiscalDANFENFCe` (linked to FiscalNFCe).
    nfce::TFiscalNFeDANFCEFR &FiscalDANFENFCe() { return *m_fiscalDANFENFCe; }
    // A refusal (a PARAMETROS value that is wrong) is raised, logged and kept: until a later call
    // succeeds, RecusaConfiguracaoNFCe names the wrong value and no note may be issued, since the
    // component would still hold its start-up state and environment.
    void ConfigurarNFCe();
    QString RecusaConfiguracaoNFCe() const { return m_recusaNFCe; }
    bool NFCeConfigurada() const { return m_recusaNFCe.isEmpty(); }
    void CarregaDadosEmitente() { configuracaoNFCe().CarregaDadosEmitente(); }
    static QString GetSiteConsulta(const QString &UF, TTipoAmbiente Ambiente)
    {
        return sale::nfce::ConfiguracaoNFCe::GetSiteConsulta(UF, Ambiente);
    }

    devices::Balanca &balanca() { return *m_balanca; }
    devices::ConfiguracaoBalanca configuracaoBalanca() const { return m_balanca->configuracao(); }
    // Replaces the scale (the serial driver, when one is configured).
    void setBalanca(std::unique_ptr<devices::Balanca> balanca) { m_balanca = std::move(balanca); }

private:
    // Puts the scale read with the terminal's configuration in place (BalancaModelo 0: none).
    void aplicaBalanca();

    sale::nfce::ConfiguracaoNFCe configuracaoNFCe();

    std::unique_ptr<devices::Balanca> m_balanca;
    std::unique_ptr<nfce::TFiscalNFe> m_fiscalNFCe;
    std::unique_ptr<nfce::TFiscalNFeDANFCEFR> m_fiscalDANFENFCe; // goes before the component
    QString m_recusaNFCe; // the last ConfigurarNFCe refusal; empty once configured
    QList<core::FormaPgto> m_tbForma_Pgto;
};

// The data module of the running program (set by the start-up), or nullptr.
extern Tfrmmodulo *frmmodulo;

} // namespace corvane::app
