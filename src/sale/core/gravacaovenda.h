// The closing's stores as the closing sees them: the closed sale and its temporary payment rows,
// the closing record kept with the open coupon, and the closing's reads joined with its
// document's first write. The sale's store implements them on the local database
// (sale/store/gravacaofechamento.h); the tests plug in doubles that count and fail on cue.
#pragma once

#include "sale/core/registrofechamento.h"
#include "sale/core/vendafechamento.h"

#include <QList>
#include <QString>

#include <stdexcept>

namespace corvane::sale {

// A failure of the store; `violacaoChave` marks a key already stored.
class ErroGravacao : public std::runtime_error
{
public:
    ErroGravacao(const QString &texto, bool violacaoChave = false)
        : std::runtime_error(texto.toStdString()), m_texto(texto), m_violacao(violacaoChave)
    {
    }
    QString texto() const { return m_texto; }
    bool violacaoChave() const { return m_violacao; }

private:
    QString m_texto;
    bool m_violacao;
};

// The store of the closing (throws ErroGravacao).
class GravacaoVenda
{
public:
    virtual ~GravacaoVenda() = default;
    // The temporary payment rows (COD_CUPOM "temp") the document reads.
    virtual void gravaFormasTemporarias(const VendaFechamento &venda) = 0;
    // The same rows and the closing record in one transaction, for a store that keeps the
    // closing record too (`registro` is then that store's RegistroEtapas). False when it does not:
    // nothing was written.
    virtual bool gravaFormasTemporarias(const VendaFechamento &venda, const RegistroFechamento &registro)
    {
        Q_UNUSED(venda);
        Q_UNUSED(registro);
        return false;
    }
    virtual void removeFormasTemporarias(const VendaFechamento &venda) = 0;
    // The closed sale, all of it or nothing: coupon, items, payments, instalments, the
    // store-credit slip record, the consumer, the card confirmations still to send, and the
    // open coupon removed.
    virtual void grava(const VendaFechamento &venda, const RegistroFechamento &registro) = 0;
    virtual bool cupomGravado(const VendaFechamento &venda) = 0;
    // The card confirmations of a stored coupon, still to send / sent.
    virtual QList<CartaoRegistrado> confirmacoesPendentes() = 0;
    virtual void confirmacoesEnviadas(const QString &chaveCupom) = 0;
};

// The closing record of the open coupon (kept with it, removed when the sale is stored).
class RegistroEtapas
{
public:
    virtual ~RegistroEtapas() = default;
    virtual RegistroFechamento carrega() = 0;
    virtual void salva(const RegistroFechamento &registro) = 0;
    // The record with the marks of a printer step or a print job (begun) kept, where the store
    // can, without a transaction of the database, so that a stop from here on finds it as
    // `carrega` reads it. False when nothing was kept: the caller saves it.
    virtual bool marcaTrabalho(const RegistroFechamento &registro)
    {
        Q_UNUSED(registro);
        return false;
    }
};

// The closing's reads joined with its document's, and its first write with the document's own (all
// of them one transaction), for a store that offers it (the closing's store on the database where the NFC-e keeps the note
// being issued).
class JuncaoDocumento
{
public:
    enum class Adiadas {
        Gravadas,    // written with the document's write
        NaoGravadas, // nothing of them was written (no write took them, or it was undone)
        Falharam,    // they failed themselves; the document's write was undone with them
    };
    virtual ~JuncaoDocumento() = default;
    // From here until encerraJuncao the reads of the closing and of its document share one
    // transaction, which the document's first write ends. Without `escrita` (a document that
    // writes nothing before it is issued) that transaction is a read-only one and no write takes it.
    virtual void abreJuncao(bool escrita = true) = 0;
    // The temporary payment rows and `registro` put off into the document's first write on the
    // database (the note being issued recorded, before anything sends it): they last with it or
    // not at all.
    virtual void adiaFormasTemporarias(const VendaFechamento &venda, const RegistroFechamento &registro) = 0;
    // What became of the rows and the record put off (the store's text in `erro` when they failed);
    // they are forgotten.
    virtual Adiadas fimAdiadas(QString *erro) = 0;
    virtual void encerraJuncao() noexcept = 0;
};

} // namespace corvane::sale
