// The closing's statements on the local database: the closed sale stored through its stored
// procedures in one transaction (the terminal's PDV_ABERTO back to "NAO" with it), the temporary payment rows, the card confirmations still to
// send, the closing record kept in the open coupon (CUPOM_TEMP.FECHAMENTO_TEXTO, or FECHAMENTO
// when it is longer than that column) or, for the marks of a print job, in a synced file beside
// the database (sale/store/marcaimpressao.h) read back with it, the open coupon read back for a
// recovery, and the open coupon stored as cancelled.
//
// Every failure becomes an ErroGravacao carrying the engine's text; a key already stored is
// marked as such. Updates of a stored coupon are keyed on its own CODIGO. Every operation is one
// transaction of its own (the reads a read-only one, or the joint transaction of
// sale/store/trabalhoconjunto.h while one is open on the connection), with statements prepared once
// for the connection's life (platform/database/native.h).
#pragma once

#include "sale/core/gravacaovenda.h"

#include <QDateTime>
#include <QSqlDatabase>

#include <functional>
#include <memory>

namespace corvane::db {
class NativeConnection;
class NativeTransaction;
} // namespace corvane::db

namespace corvane::sale::store {
class MarcaImpressao;
} // namespace corvane::sale::store

namespace corvane::sale {

// The open coupon as CUPOM_TEMP and CUPOM_ITEM_TEMP hold it.
struct CupomAberto
{
    QString numero, ccf;
    QDate data;
    QTime hora;
    bool totalizado = false, pago1 = false, pago2 = false, pago3 = false, finalizado = false;
    // Items in item-number order; an item with a cancellation row comes back cancelled.
    QList<ItemFechamento> itens;
    RegistroFechamento registro;
    // Still marked as awaiting the printer (never printed): the opening, and the item and
    // cancellation lines by item number.
    bool cabecalhoAguardando = false;
    QList<int> itensAguardando, cancelamentosAguardando;
};

class TrabalhoConjunto;

class GravacaoFechamentoFirebird : public GravacaoVenda, public RegistroEtapas, public JuncaoDocumento
{
public:
    // `tipoForma`: the forma_tipo of a form name (the payment-form table). Instalments and slip
    // records are written with the program's time.
    GravacaoFechamentoFirebird(QSqlDatabase db, std::function<int(const QString &)> tipoForma);
    ~GravacaoFechamentoFirebird() override;

    // Tests: called with the name of each step of `grava` before it runs; throwing there
    // stands for a failure in the middle of the transaction ("ESQUECE_MARCAS": after the commit,
    // before the print marks are forgotten).
    void setFalhaInjetada(std::function<void(const QString &passo)> falha) { m_falha = std::move(falha); }
    // Tests: asked before each write of the print marks file; true stands for a write the disk
    // refused.
    void setFalhaMarcas(std::function<bool()> falha);

    // --- GravacaoVenda ---
    void gravaFormasTemporarias(const VendaFechamento &venda) override;
    bool gravaFormasTemporarias(const VendaFechamento &venda, const RegistroFechamento &registro) override;
    void removeFormasTemporarias(const VendaFechamento &venda) override;
    void grava(const VendaFechamento &venda, const RegistroFechamento &registro) override;
    bool cupomGravado(const VendaFechamento &venda) override;
    QList<CartaoRegistrado> confirmacoesPendentes() override;
    void confirmacoesEnviadas(const QString &chaveCupom) override;
    // Whether a stored coupon holds a card asked for within the second of `momento` whose
    // confirmation was already sent (none of its coupon's confirmations is still to send).
    bool cartaoConfirmado(const QDateTime &momento);

    // --- RegistroEtapas ---
    RegistroFechamento carrega() override;
    void salva(const RegistroFechamento &registro) override;
    // In the small synced file beside the database (store::MarcaImpressao) over the record this
    // store last read or saved for the open coupon (the printer steps' flags of the open coupon
    // read from it until a save in the database writes them); false when it knows none, when that
    // record was saved while the file kept another sale's marks (or by an earlier version), or
    // when the file cannot take it. Read back with the open coupon: a damaged file or another
    // sale's marks in its place count as this sale's marks lost only over a record saved to be
    // followed there; else they count as none and are forgotten. Forgetting that fails is logged.
    bool marcaTrabalho(const RegistroFechamento &registro) override;

    // --- JuncaoDocumento --- (the joint transaction on this store's connection; the rows and the record
    // put off go into the note's pending record, ArmazemNFCeBanco::gravaPendente)
    void abreJuncao(bool escrita = true) override;
    void adiaFormasTemporarias(const VendaFechamento &venda, const RegistroFechamento &registro) override;
    Adiadas fimAdiadas(QString *erro) override;
    void encerraJuncao() noexcept override;

    // The open coupon, when there is one.
    std::optional<CupomAberto> cupomAberto();

    // The open coupon cancelled (F4 while a coupon is open): its temporary rows removed and the
    // coupon stored as cancelled with its items and the used payment slots, or, when a coupon
    // with its key is already stored, that coupon and its items marked cancelled; the
    // supervisor who authorised it written in COD_SUP_AUT, and the terminal's PDV_ABERTO "NAO".
    // One transaction.
    void cancelaCupomAberto(const VendaFechamento &venda, int codGerente);

private:
    void passo(const QString &nome) const;
    void gravaFormas(db::NativeTransaction &t, const VendaFechamento &v);
    // The record's text as written in the open coupon's row.
    QByteArray gravaRegistro(db::NativeTransaction &t, const RegistroFechamento &r);
    // The database now holds `texto` as the open coupon's record (after the commit that wrote it).
    void registroNoBanco(const QByteArray &texto);
    // The open coupon gone from the database (stored or cancelled).
    void semCupomAberto();

    QSqlDatabase m_db;
    // The store's statements, prepared once for the connection's life.
    std::unique_ptr<db::NativeConnection> m_nativa;
    std::function<int(const QString &)> m_tipoForma;
    std::function<void(const QString &)> m_falha;
    std::unique_ptr<TrabalhoConjunto> m_conjunto; // between abreJuncao and encerraJuncao
    // The open coupon (number, date, time) and its record's text as the database holds them, as
    // this store last read or wrote them; the base of the record kept in m_marca.
    std::optional<QByteArray> m_cupomNoBanco, m_registroNoBanco;
    // The marks file holds nothing of another sale (as the last read of the open coupon left it):
    // the records saved say that this sale's marks may follow them there.
    bool m_marcasLivres = false;
    QByteArray m_registroAdiado; // written by the writes put off, until they are committed
    std::unique_ptr<store::MarcaImpressao> m_marca;
};

} // namespace corvane::sale
