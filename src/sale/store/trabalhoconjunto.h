// The closing's reads, and its first write, joined across the sale's stores of one local
// connection.
//
// While a TrabalhoConjunto lives for a connection (named by the Qt connection's name), every read
// that a store of the sale runs on that connection goes into its one transaction instead of one of
// its own: the closing's record, the note's number and folders, the products, the issuer and the
// terminal's parameters are read in one transaction. It is a write transaction that writes nothing
// until the first store write that takes the writes put off (adiaEscrita): that write (the note
// being issued recorded, before anything sends it) runs in it, after them, and commits it, so that
// the reads, the writes put off and that write are one transaction, and they last together or not
// at all. Any other write of a store runs in a transaction of its own. What became of the writes
// put off is kept for the one who put them off (`adiadas`).
//
// One at a time per connection, on the main thread; the object that opens it owns it, and its end
// ends the transaction (nothing was written in it unless a write took it, which committed it) and
// forgets what was put off and never written.
#pragma once

#include "platform/database/native.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <memory>
#include <type_traits>

namespace corvane::sale {

class TrabalhoConjunto
{
public:
    // The state of the writes put off.
    enum class Adiadas {
        Nenhuma,    // none were put off
        Pendentes,  // put off, no write took them yet (or the write that took them was undone)
        Gravadas,   // written with the write that took them
        Falharam,   // they failed themselves (their text in `erroAdiadas`); nothing of that write stays
    };

    // Opens the joint transaction on `conexao` for the connection `db`; without `escrita` a
    // read-only one, which no write takes (a write then runs in a transaction of its own). When one
    // is already open for that connection this one stays idle (the open one serves both).
    TrabalhoConjunto(QSqlDatabase db, db::NativeConnection &conexao, bool escrita = true);
    ~TrabalhoConjunto();
    TrabalhoConjunto(const TrabalhoConjunto &) = delete;
    TrabalhoConjunto &operator=(const TrabalhoConjunto &) = delete;

    // The one open for the connection of `db`, or nullptr.
    static TrabalhoConjunto *de(const QSqlDatabase &db);

    // The joint transaction while it is open (nullptr once ended or committed by a write).
    db::NativeTransaction *leitura();
    // The same, for a write: nullptr too when it is a read-only one.
    db::NativeTransaction *paraEscrita() { return m_somenteLeitura ? nullptr : leitura(); }
    // Ends the joint transaction (the writes put off stay put off).
    void encerraLeitura() noexcept;

    // `escrita` runs first in the next write that takes the writes put off; it throws to fail it.
    void adiaEscrita(std::function<void(db::NativeTransaction &)> escrita);

    Adiadas adiadas() const { return m_adiadas; }
    QString erroAdiadas() const { return m_erro; }

    // A store's write that takes the writes put off: `escrita(t)` after them, in the joint
    // transaction open for `db` (committed here, which ends it) or, with none open, in a
    // transaction of `conexao` of its own. Throws what they throw, and then nothing of them stays.
    template<typename F>
    static void escreveComAdiadas(const QSqlDatabase &db, db::NativeConnection &conexao, F &&escrita);

private:
    // The writes put off, run in `t` (nothing when none are pending); a failure of theirs is kept
    // and thrown on.
    void escreveAdiadas(db::NativeTransaction &t);
    // After the write that took them: committed (`gravada`) or undone.
    void fimDaEscrita(bool gravada) noexcept;

    QString m_nome;
    std::unique_ptr<db::NativeTransaction> m_leitura;
    std::function<void(db::NativeTransaction &)> m_escrita;
    Adiadas m_adiadas = Adiadas::Nenhuma;
    bool m_escrevendo = false; // taken by a write not yet ended
    QString m_erro;
    bool m_registrado = false;
    bool m_somenteLeitura = false;
};

template<typename F>
void TrabalhoConjunto::escreveComAdiadas(const QSqlDatabase &db, db::NativeConnection &conexao, F &&escrita)
{
    TrabalhoConjunto *j = de(db);
    db::NativeTransaction *conjunta = j ? j->paraEscrita() : nullptr;
    std::unique_ptr<db::NativeTransaction> propria;
    if (!conjunta)
        propria = std::make_unique<db::NativeTransaction>(conexao);
    db::NativeTransaction &t = conjunta ? *conjunta : *propria;
    try {
        if (j)
            j->escreveAdiadas(t);
        escrita(t);
        t.commit();
    } catch (...) {
        t.rollback();
        if (j) {
            j->fimDaEscrita(false);
            if (conjunta)
                j->m_leitura.reset();
        }
        throw;
    }
    if (j) {
        j->fimDaEscrita(true);
        if (conjunta)
            j->m_leitura.reset();
    }
}

// Runs `leitura(t)` in the joint transaction open for `db`, or in a read-only transaction of
// `conexao` of its own.
template<typename F>
auto leNoConjunto(const QSqlDatabase &db, db::NativeConnection &conexao, F &&leitura)
{
    if (TrabalhoConjunto *j = TrabalhoConjunto::de(db))
        if (db::NativeTransaction *t = j->leitura())
            return leitura(*t);
    db::NativeTransaction t(conexao, db::NativeTransaction::Read);
    if constexpr (std::is_void_v<decltype(leitura(t))>) {
        leitura(t);
        t.commit();
    } else {
        auto r = leitura(t);
        t.commit();
        return r;
    }
}

} // namespace corvane::sale
