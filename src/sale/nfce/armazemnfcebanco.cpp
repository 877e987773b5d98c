/*
 * Implements the NFC-e send's store for one terminal. The note number and the three note folders
 * live in the PARAMETROS row of COD_CAIXA, the contingency coupons in CUPOM, and the note being
 * issued in a compact JSON file of its own. Every write goes through executa, which runs one
 * statement in its own transaction. A database error (sql::ErroBanco), a transaction that fails to
 * start or commit, or a file that cannot be read or written is rethrown through falha as
 * std::runtime_error carrying its text, so callers only see that one exception type.
 */
#include "sale/nfce/armazemnfcebanco.h"

#include "platform/core/paths.h"
#include "platform/database/firebird.h"
#include "sale/store/sqlvenda.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <stdexcept>

namespace corvane::sale::nfce {

namespace {

// Being [[noreturn]], it lets methods such as numeroAtual end in a catch block without a return
// statement.
[[noreturn]] void falha(const QString &texto)
{
    throw std::runtime_error(texto.toStdString());
}

// A null or blank column falls back to the default under the program folder. For example, NULL in
// NFCE_PASTA_VALIDADAS gives programPath("NFCe/Validadas"), while a filled column goes through
// localPath as written.
QString pasta(const QVariant &valor, const QString &padrao)
{
    const QString texto = valor.isNull() ? QString() : valor.toString().trimmed();
    return texto.isEmpty() ? programPath(padrao) : localPath(texto);
}

} // namespace

// With no file given, each terminal gets its own pending file: caixa 3 uses
// "BD/NFCePendente3.json".
ArmazemNFCeBanco::ArmazemNFCeBanco(QSqlDatabase db, int codCaixa, QString arquivoPendente)
    : m_db(db), m_codCaixa(codCaixa), m_arquivoPendente(std::move(arquivoPendente))
{
    if (m_arquivoPendente.isEmpty())
        m_arquivoPendente = programPath(QStringLiteral("BD/NFCePendente%1.json").arg(codCaixa));
}

// The statement is finished before the commit. If the statement throws, the commit is never
// reached, and the ErroBanco's text is rethrown.
void ArmazemNFCeBanco::executa(const QString &sql, const QVariantList &valores)
{
    db::Transaction t(m_db);
    if (!t.isActive())
        falha(t.lastError());
    try {
        sql::executa(m_db, sql, valores).finish();
    } catch (const sql::ErroBanco &e) {
        falha(e.texto);
    }
    if (!t.commit())
        falha(t.lastError());
}

// Reads a single column. A NULL NFCE_NUMERO converts to 0.
int ArmazemNFCeBanco::numeroAtual()
{
    try {
        return sql::leLinha(m_db, QStringLiteral("select NFCE_NUMERO from PARAMETROS where COD_CAIXA = ?"),
                            {m_codCaixa}, 1)[0]
            .toInt();
    } catch (const sql::ErroBanco &e) {
        falha(e.texto);
    }
}

// Overwrites the number unconditionally, unlike avancaNumero.
void ArmazemNFCeBanco::gravaProximoNumero(int numero)
{
    executa(QStringLiteral("update PARAMETROS set NFCE_NUMERO = ? where COD_CAIXA = ?"), {numero, m_codCaixa});
}

// Only ever raises the number. With proximo 118, a stored 110 or NULL becomes 118, while a stored
// 120 stays 120, since the where clause matches no row.
void ArmazemNFCeBanco::avancaNumero(int proximo)
{
    executa(QStringLiteral("update PARAMETROS set NFCE_NUMERO = ? where COD_CAIXA = ? "
                           "and (NFCE_NUMERO is null or NFCE_NUMERO < ?)"),
            {proximo, m_codCaixa, proximo});
}

PastasNFCe ArmazemNFCeBanco::pastas()
{
    QVariantList v;
    try {
        v = sql::leLinha(m_db,
                         QStringLiteral("select NFCE_PASTA_VALIDADAS, NFCE_PASTA_TRANSMITIDAS, NFCE_PASTA_CONTINGENCIAS "
                                        "from PARAMETROS where COD_CAIXA = ?"),
                         {m_codCaixa}, 3);
    } catch (const sql::ErroBanco &e) {
        falha(e.texto);
    }
    // Each folder is resolved independently, so one blank column does not affect the other two.
    PastasNFCe p;
    p.validadas = pasta(v.at(0), QStringLiteral("NFCe/Validadas"));
    p.transmitidas = pasta(v.at(1), QStringLiteral("NFCe/Transmitidas"));
    p.contingencias = pasta(v.at(2), QStringLiteral("NFCe/Contingencias"));
    return p;
}

// A missing file means no pending note. A file that cannot be opened throws. Unparsable content or
// an empty JSON object also means none. Keys that are absent read as empty strings or 0.
std::optional<NotaPendente> ArmazemNFCeBanco::pendente()
{
    QFile f(m_arquivoPendente);
    if (!f.exists())
        return std::nullopt;
    if (!f.open(QIODevice::ReadOnly))
        falha(QStringLiteral("Não foi possível ler ") + m_arquivoPendente);
    const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    if (o.isEmpty())
        return std::nullopt;
    NotaPendente p;
    p.cupom = o.value(QStringLiteral("cupom")).toString();
    p.numero = o.value(QStringLiteral("numero")).toInt();
    p.chave = o.value(QStringLiteral("chave")).toString();
    p.arquivo = o.value(QStringLiteral("arquivo")).toString();
    p.estado = o.value(QStringLiteral("estado")).toInt();
    p.protocolo = o.value(QStringLiteral("protocolo")).toString();
    return p;
}

void ArmazemNFCeBanco::gravaPendente(const std::optional<NotaPendente> &nota)
{
    // Clearing removes the file; a failed removal is not reported.
    if (!nota) {
        QFile::remove(m_arquivoPendente);
        return;
    }
    const QJsonObject o{{QStringLiteral("cupom"), nota->cupom},     {QStringLiteral("numero"), nota->numero},
                        {QStringLiteral("chave"), nota->chave},     {QStringLiteral("arquivo"), nota->arquivo},
                        {QStringLiteral("estado"), nota->estado},   {QStringLiteral("protocolo"), nota->protocolo}};
    // The folder is created first. QSaveFile then writes to a temporary file and replaces the
    // target only on commit, so an interrupted write keeps the previous note.
    QDir().mkpath(QFileInfo(m_arquivoPendente).absolutePath());
    QSaveFile f(m_arquivoPendente);
    if (!f.open(QIODevice::WriteOnly) || f.write(QJsonDocument(o).toJson(QJsonDocument::Compact)) < 0 || !f.commit())
        falha(QStringLiteral("Não foi possível gravar ") + m_arquivoPendente);
}

// Lists the unsent coupons (OFFLINE = 1) in note-number order, up to 100000 rows. Rows with a
// blank key are skipped.
QList<ContingenciaPendente> ArmazemNFCeBanco::contingenciasPendentes()
{
    QList<QSqlRecord> linhas;
    try {
        linhas = sql::leLinhas(m_db,
                               QStringLiteral("select CHAVE_NFCE from CUPOM where OFFLINE = 1 and COD_CAIXA = ? "
                                              "order by NFCE_NUM"),
                               {m_codCaixa}, 100000);
    } catch (const sql::ErroBanco &e) {
        falha(e.texto);
    }
    // Reads the folders from PARAMETROS once for the whole list.
    const QString raiz = pastas().contingencias;
    QList<ContingenciaPendente> out;
    for (const QSqlRecord &l : linhas) {
        ContingenciaPendente c;
        c.chave = l.value(0).toString().trimmed();
        if (c.chave.isEmpty())
            continue;
        // Any month's folder: a note left from an earlier month is found too.
        QDirIterator it(raiz, {c.chave + QStringLiteral("-nfe.xml")}, QDir::Files, QDirIterator::Subdirectories);
        // Takes the first match found. When nothing matches, arquivo stays empty but the coupon is
        // still listed.
        if (it.hasNext())
            c.arquivo = it.next();
        out << c;
    }
    return out;
}

// Only rows still at OFFLINE = 1 change, so repeating the call for the same key updates nothing.
// The stored key is replaced by chaveAutorizada unless that is empty.
void ArmazemNFCeBanco::marcaContingenciaEnviada(const QString &chave, const QString &protocolo,
                                                const QString &chaveAutorizada)
{
    executa(QStringLiteral("update CUPOM set OFFLINE = 3, NFCE_PROTOCOLO = ?, CHAVE_NFCE = ?, ERRO_CONTINGENCIA = NULL "
                           "where CHAVE_NFCE = ? and COD_CAIXA = ? and OFFLINE = 1"),
            {protocolo, chaveAutorizada.isEmpty() ? chave : chaveAutorizada, chave, m_codCaixa});
}

// The error text is cut to 2000 characters. Coupons no longer at OFFLINE = 1 are left unchanged.
void ArmazemNFCeBanco::gravaErroContingencia(const QString &chave, const QString &erro)
{
    executa(QStringLiteral("update CUPOM set ERRO_CONTINGENCIA = ? where CHAVE_NFCE = ? and COD_CAIXA = ? and OFFLINE = 1"),
            {erro.left(2000), chave, m_codCaixa});
}

} // namespace corvane::sale::nfce
