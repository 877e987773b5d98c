// The closing's reads, and its first write, joined across the sale's stores of one local
// connection.
//
// While a TrabalhoConjunto lives for a connection (named by the Qt connection's name), every read
// that a store of the sale runs on that connection goes into its one read-only transaction instead
// of one of its own: the closing's record, the note's number and folders, the products, the issuer
// and the terminal's parameters are read in one transaction. A store's write never goes into it.
//
// Writes may be put off (adiaEscrita): the first store write that takes them (the note being
// issued recorded, before anything sends it) runs them first, in its own transaction, so that they
// and that write last together or not at all. What became of them is kept for the one who put them
// off (`adiadas`).
//
// One at a time per connection, on the main thread; the object that opens it owns it, and its end
// ends the read transaction and forgets what was put off and never written.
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

    // Opens the read transaction on `conexao` for the connection `db`. When one is already open
    // for that connection this one stays idle (the open one serves both).
    TrabalhoConjunto(QSqlDatabase db, db::NativeConnection &conexao);
    ~TrabalhoConjunto();
    TrabalhoConjunto(const TrabalhoConjunto &) = delete;
    TrabalhoConjunto &operator=(const TrabalhoConjunto &) = delete;

    // The one open for the connection of `db`, or nullptr.
    static TrabalhoConjunto *de(const QSqlDatabase &db);

    // The joint read transaction while it is open (nullptr once ended).
    db::NativeTransaction *leitura();
    // Ends the read transaction (the writes put off stay put off).
    void encerraLeitura() noexcept;

    // `escrita` runs first in the next write that takes the writes put off; it throws to fail it.
    void adiaEscrita(std::function<void(db::NativeTransaction &)> escrita);
    // For the store whose write takes them: the writes put off, run in `t` (nothing when none are
    // pending). A failure of theirs is kept and thrown on.
    void escreveAdiadas(db::NativeTransaction &t);
    // For the same store, after its write: committed (`gravada`) or undone.
    void fimDaEscrita(bool gravada) noexcept;

    Adiadas adiadas() const { return m_adiadas; }
    QString erroAdiadas() const { return m_erro; }

private:
    QString m_nome;
    std::unique_ptr<db::NativeTransaction> m_leitura;
    std::function<void(db::NativeTransaction &)> m_escrita;
    Adiadas m_adiadas = Adiadas::Nenhuma;
    bool m_escrevendo = false; // taken by a write not yet ended
    QString m_erro;
    bool m_registrado = false;
};

// Runs `leitura(t)` in the joint read transaction open for `db`, or in a read-only transaction of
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
