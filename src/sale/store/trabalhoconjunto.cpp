/*
 * Keeps at most one joint transaction per connection name in a process-wide registry. A second
 * object for the same name registers nothing and stays idle. leitura lends the open transaction to
 * the stores' reads. The write put off by adiaEscrita runs first when escreveComAdiadas takes it,
 * and m_adiadas records how it ended.
 */
#include "sale/store/trabalhoconjunto.h"

#include "platform/database/erro.h"

#include <QHash>

#include <stdexcept>

namespace corvane::sale {

namespace {

QHash<QString, TrabalhoConjunto *> &abertos()
{
    // A function-local static with no lock, so it serves a single thread only.
    static QHash<QString, TrabalhoConjunto *> h;
    return h;
}

} // namespace

TrabalhoConjunto::TrabalhoConjunto(QSqlDatabase db, db::NativeConnection &conexao, bool escrita)
    : m_nome(db.connectionName()), m_somenteLeitura(!escrita)
{
    // Stays idle with m_leitura null and m_registrado false, so its destructor never removes the
    // other object's entry.
    if (abertos().contains(m_nome))
        return;
    m_leitura = std::make_unique<db::NativeTransaction>(
        conexao, escrita ? db::NativeTransaction::Write : db::NativeTransaction::Read);
    abertos().insert(m_nome, this);
    m_registrado = true;
}

TrabalhoConjunto::~TrabalhoConjunto()
{
    encerraLeitura();
    if (m_registrado)
        abertos().remove(m_nome);
}

TrabalhoConjunto *TrabalhoConjunto::de(const QSqlDatabase &db)
{
    return abertos().value(db.connectionName(), nullptr);
}

db::NativeTransaction *TrabalhoConjunto::leitura()
{
    return m_leitura && m_leitura->isActive() ? m_leitura.get() : nullptr;
}

void TrabalhoConjunto::encerraLeitura() noexcept
{
    if (!m_leitura)
        return;
    // Nothing was written in it (a write that took it committed and ended it).
    m_leitura->rollback();
    m_leitura.reset();
}

void TrabalhoConjunto::adiaEscrita(std::function<void(db::NativeTransaction &)> escrita)
{
    m_escrita = std::move(escrita);
    // An empty function puts nothing off, leaving the state at Nenhuma.
    m_adiadas = m_escrita ? Adiadas::Pendentes : Adiadas::Nenhuma;
    m_erro.clear();
}

void TrabalhoConjunto::escreveAdiadas(db::NativeTransaction &t)
{
    if (m_adiadas != Adiadas::Pendentes || !m_escrita)
        return;
    try {
        m_escrita(t);
    } catch (const db::DatabaseError &e) {
        m_adiadas = Adiadas::Falharam;
        m_erro = e.message();
        throw;
    } catch (const std::exception &e) {
        m_adiadas = Adiadas::Falharam;
        m_erro = QString::fromUtf8(e.what());
        throw;
    }
    // Set only after the put-off writes succeeded, so a failure keeps Falharam and fimDaEscrita
    // leaves it alone.
    m_escrevendo = true;
}

void TrabalhoConjunto::fimDaEscrita(bool gravada) noexcept
{
    if (!m_escrevendo)
        return;
    m_escrevendo = false;
    // On an undo the state stays Pendentes and m_escrita is kept, so the next write runs the
    // put-off writes again.
    if (gravada) {
        m_adiadas = Adiadas::Gravadas;
        m_escrita = nullptr;
    }
}

} // namespace corvane::sale
