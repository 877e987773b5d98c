/*
 * Keeps a terminal's NFC-e state in its PARAMETROS row (next note number, the note being issued as
 * JSON, three folders) and the contingency coupons' state in CUPOM. Every read of number, folders
 * or pending note goes through estado, which reads the row in leNoConjunto, decodes the JSON,
 * carries over an old-release file and resolves folder defaults. Single writes run through executa
 * in a transaction of their own, while gravaPendente goes through
 * TrabalhoConjunto::escreveComAdiadas together with the closing's put-off writes. Database errors
 * leave the store as std::runtime_error.
 */
#include "sale/nfce/store/armazemnfcebanco.h"

#include "platform/core/paths.h"
#include "platform/database/native.h"
#include "sale/store/sqlvenda.h"
#include "sale/store/trabalhoconjunto.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <stdexcept>

namespace corvane::sale::nfce {

namespace {

// The terminal's row was not there to be written.
struct SemLinha
{
};

// Turns driver texts and the store's own messages into std::runtime_error, the one error kind the
// methods below let out.
[[noreturn]] void falha(const QString &texto)
{
    throw std::runtime_error(texto.toStdString());
}

// A null or blank column falls back to the default folder under the program's path; a set value
// goes through localPath. Example: NFCE_PASTA_TRANSMITIDAS null gives
// programPath("NFCe/Transmitidas").
QString pasta(const QVariant &valor, const QString &padrao)
{
    const QString texto = valor.isNull() ? QString() : valor.toString().trimmed();
    return texto.isEmpty() ? programPath(padrao) : localPath(texto);
}

// estado reads these columns by position: 0 number, 1 pending JSON, 2 to 4 the folders, in this
// order.
const QString SqlEstado = QStringLiteral("select NFCE_NUMERO, NFCE_PENDENTE, NFCE_PASTA_VALIDADAS, "
                                         "NFCE_PASTA_TRANSMITIDAS, NFCE_PASTA_CONTINGENCIAS from PARAMETROS "
                                         "where COD_CAIXA = ?");

// A null column, text that is not a JSON object, or an empty object all mean no pending note;
// missing keys read as empty text or 0.
std::optional<NotaPendente> pendenteDe(const QVariant &valor)
{
    if (valor.isNull())
        return std::nullopt;
    const QJsonObject o = QJsonDocument::fromJson(valor.toString().toUtf8()).object();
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

QString textoDe(const NotaPendente &nota)
{
    // The same six keys pendenteDe reads, so a note written here reads back unchanged.
    const QJsonObject o{{QStringLiteral("cupom"), nota.cupom},     {QStringLiteral("numero"), nota.numero},
                        {QStringLiteral("chave"), nota.chave},     {QStringLiteral("arquivo"), nota.arquivo},
                        {QStringLiteral("estado"), nota.estado},   {QStringLiteral("protocolo"), nota.protocolo}};
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

} // namespace

ArmazemNFCeBanco::ArmazemNFCeBanco(QSqlDatabase db, int codCaixa)
    : m_db(db), m_codCaixa(codCaixa), m_nativa(std::make_unique<db::NativeConnection>(db))
{
}

ArmazemNFCeBanco::~ArmazemNFCeBanco() = default;

// Answers the affected row count; a zero count is not an error here, so updates on a terminal
// without a row pass silently.
int ArmazemNFCeBanco::executa(const QString &sql, const QVariantList &valores)
{
    try {
        db::NativeTransaction t(*m_nativa);
        const int linhas = t.execute(sql, valores).rowsAffected();
        t.commit();
        return linhas;
    } catch (const db::DatabaseError &e) {
        falha(e.message());
    }
}

EstadoNFCe ArmazemNFCeBanco::estado()
{
    EstadoNFCe e;
    QVariantList v;
    try {
        leNoConjunto(m_db, *m_nativa, [&](db::NativeTransaction &t) {
            db::NativeStatement &q = t.execute(SqlEstado, {m_codCaixa});
            const bool achou = q.next();
            // Five nulls stand in when the terminal has no row, so every v.at below is in range;
            // the result is then number 0, no pending note and the default folders.
            for (int i = 0; i < 5; ++i)
                v << (achou ? q.value(i) : QVariant());
            q.close();
        });
    } catch (const db::DatabaseError &erro) {
        falha(erro.message());
    }
    e.numero = v.at(0).toInt();
    e.pendente = pendenteDe(v.at(1));
    // The old file is looked at only when the row holds no pending note. Its note was written with
    // the number moved past it, but e.numero was read before that, hence the max: stored 10 and
    // file note 12 give 13.
    if (!e.pendente && (e.pendente = pendenteDoArquivoAntigo()))
        e.numero = std::max(e.numero, e.pendente->numero + 1);
    e.pastas.validadas = pasta(v.at(2), QStringLiteral("NFCe/Validadas"));
    e.pastas.transmitidas = pasta(v.at(3), QStringLiteral("NFCe/Transmitidas"));
    e.pastas.contingencias = pasta(v.at(4), QStringLiteral("NFCe/Contingencias"));
    return e;
}

std::optional<NotaPendente> ArmazemNFCeBanco::pendenteDoArquivoAntigo()
{
    const QString arquivo = programPath(QStringLiteral("BD/NFCePendente%1.json").arg(m_codCaixa));
    QFile f(arquivo);
    if (!f.exists())
        return std::nullopt;
    // A file that exists but cannot be opened throws instead of counting as no note.
    if (!f.open(QIODevice::ReadOnly))
        falha(QStringLiteral("Não foi possível ler ") + arquivo);
    const std::optional<NotaPendente> nota = pendenteDe(QString::fromUtf8(f.readAll()));
    f.close();
    // Into the row first (moving the number past it), then the file goes: a stop between the two
    // reads the row.
    if (nota)
        gravaPendente(*nota);
    // Removed even when its text held no note, so a bad file is not read again; a failed removal
    // throws after the row was already written.
    if (!QFile::remove(arquivo))
        falha(QStringLiteral("Não foi possível remover ") + arquivo);
    return nota;
}

int ArmazemNFCeBanco::numeroAtual()
{
    return estado().numero;
}

void ArmazemNFCeBanco::gravaProximoNumero(int numero)
{
    // Overwrites the number unconditionally, unlike avancaNumero.
    executa(QStringLiteral("update PARAMETROS set NFCE_NUMERO = ? where COD_CAIXA = ?"), {numero, m_codCaixa});
}

void ArmazemNFCeBanco::avancaNumero(int proximo)
{
    // Only moves the number forward: stored 15 stays 15 for proximo 12 and becomes 20 for proximo
    // 20.
    executa(QStringLiteral("update PARAMETROS set NFCE_NUMERO = ? where COD_CAIXA = ? "
                           "and (NFCE_NUMERO is null or NFCE_NUMERO < ?)"),
            {proximo, m_codCaixa, proximo});
}

PastasNFCe ArmazemNFCeBanco::pastas()
{
    // Like pendente and numeroAtual, reads the whole state again, so the old file can be carried
    // over from any of them.
    return estado().pastas;
}

std::optional<NotaPendente> ArmazemNFCeBanco::pendente()
{
    return estado().pendente;
}

void ArmazemNFCeBanco::gravaPendente(const NotaPendente &nota)
{
    // The writes the closing put off (its temporary payment rows and its record of the note being
    // asked for) go first in this one: they last with the note's record or not at all.
    int linhas = 0;
    try {
        TrabalhoConjunto::escreveComAdiadas(m_db, *m_nativa, [&](db::NativeTransaction &t) {
            // The number only moves forward past the note: note 7 over stored 5 gives 8, over
            // stored 9 leaves 9.
            linhas = t.execute(QStringLiteral("update PARAMETROS set NFCE_PENDENTE = ?, NFCE_NUMERO = case when "
                                              "NFCE_NUMERO is null or NFCE_NUMERO <= ? then ? else NFCE_NUMERO end "
                                              "where COD_CAIXA = ?"),
                               {textoDe(nota), nota.numero, nota.numero + 1, m_codCaixa})
                         .rowsAffected();
            // No PARAMETROS row for the terminal leaves the work by exception; it is caught below
            // and reported with terminal and note number.
            if (linhas == 0)
                throw SemLinha();
        });
    } catch (const db::DatabaseError &e) {
        falha(e.message());
    } catch (const SemLinha &) {
    }
    if (linhas == 0)
        falha(QStringLiteral("Parâmetros do caixa %1 não encontrados para registrar a NFC-e %2")
                  .arg(m_codCaixa)
                  .arg(nota.numero));
}

bool ArmazemNFCeBanco::tomaAdiadas()
{
    // True while a TrabalhoConjunto is attached to this connection.
    return TrabalhoConjunto::de(m_db) != nullptr;
}

void ArmazemNFCeBanco::gravaAdiadas()
{
    TrabalhoConjunto *conjunto = TrabalhoConjunto::de(m_db);
    // Nothing to do without joint work or when its put-off writes are not pending; an empty work
    // then makes escreveComAdiadas write them alone.
    if (!conjunto || conjunto->adiadas() != TrabalhoConjunto::Adiadas::Pendentes)
        return;
    try {
        TrabalhoConjunto::escreveComAdiadas(m_db, *m_nativa, [](db::NativeTransaction &) {});
    } catch (const db::DatabaseError &e) {
        falha(e.message());
    }
}

void ArmazemNFCeBanco::descartaPendente(const NotaPendente &nota, bool devolveNumero)
{
    // Clears the pending note; with devolveNumero the number goes back only if it still stands
    // just past the note: note 7 with stored 8 gives 7, stored 9 stays.
    executa(QStringLiteral("update PARAMETROS set NFCE_PENDENTE = null, NFCE_NUMERO = case when ? = 1 and "
                           "NFCE_NUMERO = ? then ? else NFCE_NUMERO end where COD_CAIXA = ?"),
            {devolveNumero ? 1 : 0, nota.numero + 1, nota.numero, m_codCaixa});
}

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
    const QString raiz = pastas().contingencias;
    QList<ContingenciaPendente> out;
    for (const QSqlRecord &l : linhas) {
        ContingenciaPendente c;
        c.chave = l.value(0).toString().trimmed();
        // A coupon with a blank key is left out of the list.
        if (c.chave.isEmpty())
            continue;
        // Any month's folder: a note left from an earlier month is found too.
        QDirIterator it(raiz, {c.chave + QStringLiteral("-nfe.xml")}, QDir::Files, QDirIterator::Subdirectories);
        // The first match found is taken; with none, the coupon is still listed with an empty file
        // path.
        if (it.hasNext())
            c.arquivo = it.next();
        out << c;
    }
    return out;
}

void ArmazemNFCeBanco::marcaContingenciaEnviada(const QString &chave, const QString &protocolo,
                                                const QString &chaveAutorizada)
{
    // The OFFLINE = 1 condition makes a repeated call change nothing; the key is replaced by the
    // authorised one when given, and the stored error cleared.
    executa(QStringLiteral("update CUPOM set OFFLINE = 3, NFCE_PROTOCOLO = ?, CHAVE_NFCE = ?, ERRO_CONTINGENCIA = NULL "
                           "where CHAVE_NFCE = ? and COD_CAIXA = ? and OFFLINE = 1"),
            {protocolo, chaveAutorizada.isEmpty() ? chave : chaveAutorizada, chave, m_codCaixa});
}

void ArmazemNFCeBanco::gravaErroContingencia(const QString &chave, const QString &erro)
{
    // The message is cut to 2000 characters and kept only while the coupon is still
    // offline-pending.
    executa(QStringLiteral("update CUPOM set ERRO_CONTINGENCIA = ? where CHAVE_NFCE = ? and COD_CAIXA = ? and OFFLINE = 1"),
            {erro.left(2000), chave, m_codCaixa});
}

} // namespace corvane::sale::nfce
