// The upgrade of an installed database's structure to the model database a release brings
// (the update's "BANCONOVO.zip": BD/Update/datpdvnovo.fdb for the till, basenovo.fdb for the
// shop's server program).
//
// What a caller may rely on:
// - Nothing is changed unless both files exist, the installed database is open by no other
//   connection (the upgrade runs before the program's own data module opens it) and a gbak
//   backup of it was written beside it ("<file>.yyyyMMdd-HHmmss.fbk", "..._02.fbk" for a second
//   one within the same second; with the database's own permissions). When an upgrade ends
//   with the database in a known state (finished, or put back as it was) the newest two
//   backups are kept; the backup taken before an upgrade that has not finished is never removed.
// - One upgrade of a database at a time (a lock on "<file>.atualizacao-trava", let go when the
//   process ends however it ends); a second one is refused. A caller that reads or prepares
//   between its calls (the model built beside the database) holds the lock across them.
// - From the moment its backup is on disk until it finished or put the database back, an
//   upgrade is recorded as unfinished in "<file>.atualizacao-pendente" (the backup's name,
//   written whole or not at all). A run that finds that record (the upgrade was killed) first
//   restores that backup, before it reads or changes anything: a killed upgrade may leave even
//   pages of a table it never finished creating, on which later statements fail or crash the
//   engine. The restore goes into a file beside the database, renamed over it once whole, so a
//   run killed during it leaves the old file and the record, and the next run restores again.
//   While the record stands no other program works on the database (db::openDatabase refuses
//   it, telling why): not even when a restore failed (a full disk), whatever it would write
//   would be taken back by the restore the next run makes.
// - A restored file (and the image put back when a restore fails) has the owner, group and
//   mode of the file it replaces; a restore that cannot give it them replaces nothing.
// - For the whole upgrade the database is shut to every other program (Firebird's
//   single-connection shutdown, kept in the file's header, held by the upgrade's connection):
//   no program can write between the backup and a restore. It is open again when the run
//   ends, whatever the outcome; a run that finds it left shut by a killed one opens it.
// - The script only adds (comparadorbanco.h): no table, column or row of the shop is dropped.
//   What it keeps as installed is listed in the result's report and in logUpdate.txt.
// - Each statement is committed before the next one runs (Firebird compiles a statement
//   against committed metadata only, so a procedure cannot use a column added in the same
//   transaction). When a statement fails, the database is put back as it was before the first
//   step: the gbak backup is restored in its place (rebuilt from its rows and structure, so no
//   page an earlier upgrade killed half-way left behind comes back); only when that restore
//   fails is the file's image, taken under the shutdown, put back. The installed database is
//   either fully upgraded or holds exactly what it held; the failure is logged and answered,
//   never swallowed.
// - After the structure, the model's schema-version rows (table VERSAO_BANCO, one row per
//   numbered script the model was built from) are copied, so the installed database records
//   the release it now matches.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace corvane::app {

struct ResultadoAtualizacaoBanco
{
    bool ok = false;
    QString erro;            // why it failed, for the operator; empty when ok
    int passos = 0;          // statements run
    QStringList relatorio;   // what was kept as installed (tables, columns... the model lacks)
    QString copiaSeguranca;  // the gbak backup written, when one was
};

class TravaAtualizacao;

class AtualizacaoBanco
{
public:
    AtualizacaoBanco();
    ~AtualizacaoBanco();
    AtualizacaoBanco(const AtualizacaoBanco &) = delete;
    AtualizacaoBanco &operator=(const AtualizacaoBanco &) = delete;

    using Registro = std::function<void(const QString &texto)>;
    using Progresso = std::function<void(int valor, int maximo)>;

    // The installed database and the new model for a type: "PDV" the till's local database
    // (BD/DATPDV.FDB and BD/Update/datpdvnovo.fdb under the program folder), "SERVER" the shop
    // server program's (BD/base.fdb and BD/Update/basenovo.fdb under its program folder).
    // Folder and file names are matched ignoring letter case. False for any other type.
    static bool Caminhos(const QString &tipo, QString *instalado, QString *modelo);

    // Progress lines (status bar and log) and the progress of the steps.
    void setRegistro(Registro registro) { m_registro = std::move(registro); }
    void setProgresso(Progresso progresso) { m_progresso = std::move(progresso); }

    // Takes the upgrade lock of `instalado` and holds it until this object is destroyed, so that
    // what the caller does between retoma and executa on that database (reading its versions,
    // building the model beside it) runs while no other upgrade of it can. False with the
    // reason when another program holds it.
    bool reserva(const QString &instalado, QString *erro);

    // Brings `instalado` up to `modelo`. Needs the Firebird environment prepared.
    ResultadoAtualizacaoBanco executa(const QString &instalado, const QString &modelo);

    // What a run does first, for a caller that reads the database before it knows whether to
    // upgrade it: an upgrade that did not finish is undone (its backup restored) and the
    // database, when a killed upgrade left it shut, is opened to every program again. Not ok
    // when the database is missing, being upgraded by another program, or the backup cannot be
    // restored (the database is then open to the engine, its record of the unfinished upgrade
    // keeps every other program off it, and the next run restores it again).
    ResultadoAtualizacaoBanco retoma(const QString &instalado);

    // The schema-version rows of a database (the scripts it was built from or brought up to);
    // an empty list for a database older than the version table. False with `erro` when the
    // database cannot be read.
    static bool VersoesRegistradas(const QString &banco, QStringList *nomes, QString *erro);

    // The gbak program (CORVANE_GBAK, else gbak from PATH).
    static QString programaGbak();

private:
    void registra(const QString &texto) const;
    // Restores the backup an unfinished upgrade recorded, if there is one (the restored file is
    // left shut). False with the reason when it cannot.
    bool recupera(const QString &instalado, QString *erro);
    // gfix -online: empty when the database is open (it was, or now is), else the reason (logged).
    // With `avisa`, opening a database found shut is logged.
    QString abreAosOutros(const QString &instalado, bool avisa);
    // The lock of `instalado` for one call: none when reserva holds it already; an empty pointer
    // with `erro` when another program holds it.
    bool travaParaChamada(const QString &instalado, std::unique_ptr<TravaAtualizacao> *trava, QString *erro) const;

    Registro m_registro;
    Progresso m_progresso;
    std::unique_ptr<TravaAtualizacao> m_reserva;
    QString m_reservado; // the database m_reserva locks
};

} // namespace corvane::app
