// The reads of the note build over the local database: the product rows (ESTOQUE), the issuer
// row (EMITENTE of company 1) and this terminal's parameters (PARAMETROS).
// Statements prepared once for the connection's life; the reads of one build
// (iniciaLeitura .. encerraLeitura) share one read transaction, other reads run in one each; all
// of them run in the closing's joint transaction while one is open (sale/store/trabalhoconjunto.h).
// A failed read throws std::runtime_error with the engine's text.
#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <memory>

namespace corvane::db {
class NativeConnection;
class NativeTransaction;
} // namespace corvane::db

namespace corvane::sale {

// The ESTOQUE columns the note reads.
struct ProdutoNota
{
    int codigo = 0;
    QString nome;
    QString codBarra;
    QString ncm;
    QString cst;
    double aliqNacional = 0;
    QString csosn;
    QString cest;
    QString cfop;
    QString unidade;
    double fcpPercent = 0;
    QString cBenef;
};

// The issuer: the EMITENTE row of company 1 (the note's build completes it with the issuer data
// of the terminal).
struct EmitenteNota
{
    QString uf;
    int codMunicipio = 0;
    QString endereco;
    QString numero;
    QString complemento;
    QString bairro;
    QString cidade;
    int crt = 0;
    double pis = 0;
    double cofins = 0;
    int cstPis = 0;
    int cstCofins = 0;
    QString cnpj;
    QString ie;
    QString filial;
    QString fantasia;
    QString im;
    QString cnae;
    QString telefone;
    QString cep;
};

// This terminal's PARAMETROS columns the note reads.
struct ParametrosNota
{
    int serie = 1;
    bool tresCasas = false; // CONFERE_CASA_DECIMAL non-zero
    QString textoRodape;
    QString moduloNumPed;
};

class LeituraNotaStore
{
public:
    LeituraNotaStore(QSqlDatabase db, int codCaixa);
    ~LeituraNotaStore();

    // The rows of the products, in the order asked, in one transaction; throws when one is missing
    // ("Produto <código> não encontrado no estoque").
    QList<ProdutoNota> produtos(const QList<int> &codigos);
    // The EMITENTE row of company 1 (empty values when there is none).
    EmitenteNota emitente();
    // This terminal's row (defaults when there is none).
    ParametrosNota parametros();
    // The reads up to encerraLeitura share one read transaction.
    void iniciaLeitura();
    void encerraLeitura() noexcept;

private:
    // Runs `leitura` in the build's read transaction, or in one of its own.
    template<typename F>
    auto le(F leitura);

    QSqlDatabase m_db;
    int m_codCaixa;
    std::unique_ptr<db::NativeConnection> m_nativa;
    std::unique_ptr<db::NativeTransaction> m_transacao; // the build's, between iniciaLeitura and encerraLeitura
};

} // namespace corvane::sale
