// The engine with nothing of ours on top, for the benchmarks' bare side: Firebird's own object API
// (the client library the till links), statements prepared once and executed in as many
// transactions as the caller starts, every column of a row fetched into the statement's own
// message buffer. What the till does beyond this is the cost the benchmarks print as a ratio.
//
// Every call throws std::runtime_error with the engine's message on failure; a benchmark that
// gets one gives up.
#pragma once

#include "contagem_motor.h"

#include <firebird/Interface.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace benchnu {

using Status = Firebird::ThrowStatusWrapper;

inline Firebird::IMaster *mestre()
{
    static Firebird::IMaster *m = Firebird::fb_get_master_interface();
    return m;
}

// Runs `f` with a status wrapper; an engine error becomes std::runtime_error with its text.
template<typename F>
auto comStatus(F &&f)
{
    Status st(mestre()->getStatus());
    try {
        if constexpr (std::is_void_v<decltype(f(st))>) {
            f(st);
            st.dispose();
        } else {
            auto r = f(st);
            st.dispose();
            return r;
        }
    } catch (const Firebird::FbException &e) {
        char texto[1024];
        mestre()->getUtilInterface()->formatStatus(texto, sizeof texto, e.getStatus());
        st.dispose();
        throw std::runtime_error(texto);
    }
}

// A statement prepared once; its input and output messages are the engine's own layout.
class Comando
{
public:
    Comando(Firebird::IAttachment *att, Firebird::ITransaction *tra, const std::string &sql)
    {
        comStatus([&](Status &st) {
            m_stmt = att->prepare(&st, tra, 0, sql.c_str(), 3, Firebird::IStatement::PREPARE_PREFETCH_METADATA);
            m_in = m_stmt->getInputMetadata(&st);
            m_out = m_stmt->getOutputMetadata(&st);
            m_entrada.assign(m_in->getMessageLength(&st), 0);
            m_saida.assign(m_out->getMessageLength(&st), 0);
            m_colunas = m_out->getCount(&st);
        });
    }
    ~Comando()
    {
        comStatus([&](Status &st) {
            m_in->release();
            m_out->release();
            m_stmt->free(&st);
        });
    }
    Comando(const Comando &) = delete;
    Comando &operator=(const Comando &) = delete;

    // Parameter `i` (0-based) set in the input message: text, integer or double, as the engine
    // declared the parameter (VARCHAR, INTEGER/SMALLINT, DOUBLE). A null pointer text is NULL.
    void texto(unsigned i, const char *v)
    {
        comStatus([&](Status &st) {
            unsigned char *p = m_entrada.data() + m_in->getOffset(&st, i);
            short *nulo = reinterpret_cast<short *>(m_entrada.data() + m_in->getNullOffset(&st, i));
            *nulo = v ? 0 : -1;
            if (!v)
                return;
            const unsigned max = m_in->getLength(&st, i);
            const unsigned n = std::min<unsigned>(unsigned(std::strlen(v)), max);
            const unsigned short n16 = static_cast<unsigned short>(n);
            std::memcpy(p, &n16, 2);
            std::memcpy(p + 2, v, n);
        });
    }
    void inteiro(unsigned i, int v)
    {
        comStatus([&](Status &st) {
            *reinterpret_cast<short *>(m_entrada.data() + m_in->getNullOffset(&st, i)) = 0;
            std::memcpy(m_entrada.data() + m_in->getOffset(&st, i), &v, sizeof v);
        });
    }
    void real(unsigned i, double v)
    {
        comStatus([&](Status &st) {
            *reinterpret_cast<short *>(m_entrada.data() + m_in->getNullOffset(&st, i)) = 0;
            std::memcpy(m_entrada.data() + m_in->getOffset(&st, i), &v, sizeof v);
        });
    }

    // Executes a statement that returns no rows (or one, for EXECUTE PROCEDURE).
    void executa(Firebird::ITransaction *tra)
    {
        comStatus([&](Status &st) {
            m_stmt->execute(&st, tra, m_in, m_entrada.data(), m_out, m_saida.empty() ? nullptr : m_saida.data());
        });
    }

    // Opens the cursor and fetches the first row into the output message; false when none.
    bool primeiraLinha(Firebird::ITransaction *tra)
    {
        return comStatus([&](Status &st) {
            Firebird::IResultSet *rs = m_stmt->openCursor(&st, tra, m_in, m_entrada.data(), m_out, 0);
            const bool achou = rs->fetchNext(&st, m_saida.data()) == Firebird::IStatus::RESULT_OK;
            rs->close(&st);
            return achou;
        });
    }

    // The fetched row's column `i` as the engine laid it out (for a caller that copies columns on).
    const unsigned char *coluna(unsigned i) const
    {
        return comStatus([&](Status &st) { return m_saida.data() + m_out->getOffset(&st, i); });
    }
    unsigned colunas() const { return m_colunas; }

    // Typed reads of the fetched row (INTEGER; DOUBLE or a scaled NUMERIC; VARCHAR as its bytes).
    int inteiroDe(unsigned i) const
    {
        int v;
        std::memcpy(&v, coluna(i), sizeof v);
        return v;
    }
    double realDe(unsigned i) const
    {
        return comStatus([&](Status &st) {
            const unsigned char *p = coluna(i);
            if ((m_out->getType(&st, i) & ~1u) == SQL_INT64) {
                long long n;
                std::memcpy(&n, p, sizeof n);
                double v = double(n);
                for (int e = m_out->getScale(&st, i); e < 0; ++e)
                    v /= 10;
                return v;
            }
            double v;
            std::memcpy(&v, p, sizeof v);
            return v;
        });
    }
    std::string textoDe(unsigned i) const
    {
        const unsigned char *p = coluna(i);
        unsigned short n;
        std::memcpy(&n, p, 2);
        return std::string(reinterpret_cast<const char *>(p + 2), n);
    }

private:
    Firebird::IStatement *m_stmt = nullptr;
    Firebird::IMessageMetadata *m_in = nullptr;
    Firebird::IMessageMetadata *m_out = nullptr;
    std::vector<unsigned char> m_entrada, m_saida;
    unsigned m_colunas = 0;
};

// One attachment to a database file (no host: in-process, as the till opens it).
class Banco
{
public:
    explicit Banco(const std::string &caminho)
    {
        comStatus([&](Status &st) {
            Firebird::IXpbBuilder *dpb =
                mestre()->getUtilInterface()->getXpbBuilder(&st, Firebird::IXpbBuilder::DPB, nullptr, 0);
            dpb->insertString(&st, isc_dpb_user_name, "SYSDBA");
            dpb->insertString(&st, isc_dpb_lc_ctype, "UTF8");
            m_att = mestre()->getDispatcher()->attachDatabase(&st, caminho.c_str(), dpb->getBufferLength(&st),
                                                              dpb->getBuffer(&st));
            dpb->dispose();
        });
    }
    ~Banco()
    {
        comStatus([&](Status &st) { m_att->detach(&st); });
    }
    Banco(const Banco &) = delete;
    Banco &operator=(const Banco &) = delete;

    // A transaction with the engine's default parameters (read and write).
    Firebird::ITransaction *inicia()
    {
        contagemmotor::contaIniciada(true);
        return comStatus([&](Status &st) { return m_att->startTransaction(&st, 0, nullptr); });
    }
    static void confirma(Firebird::ITransaction *tra)
    {
        comStatus([&](Status &st) { tra->commit(&st); });
    }
    std::unique_ptr<Comando> prepara(const std::string &sql)
    {
        Firebird::ITransaction *tra = inicia();
        auto c = std::make_unique<Comando>(m_att, tra, sql);
        confirma(tra);
        return c;
    }

private:
    Firebird::IAttachment *m_att = nullptr;
};

} // namespace benchnu
