/*
 * Reads and writes the receivables data on the server database through Qt SQL. Every read runs in
 * a short transaction of its own through le, and each row is mapped by column name into the shared
 * structs. The instalment listings share one query, built from the caller's condition plus a
 * situation filter, and each row is completed by calculaCampos. gravaRecebimento writes a planned
 * receipt as one unit of work. It confirms the till is open, updates each instalment only if it
 * still holds the values read, and inserts the receipt lines, bank entry, remaining instalment and
 * till movements. After a lock conflict it retries the whole unit.
 */
#include "backoffice/receivables/receberstore.h"

#include "core/texto.h"
#include "platform/database/codigosservidor.h"
#include "platform/database/erro.h"
#include "platform/database/firebird.h"
#include "platform/database/sql.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>

#include <functional>

namespace corvane::backoffice::receivables {

namespace {

using db::DatabaseError;

QVariant nulo(const Valor &v)
{
    // An empty Valor is bound as a NULL typed as double, so the column receives NULL rather than
    // 0.
    return v ? QVariant(*v) : QVariant(QMetaType::fromType<double>());
}

QVariant data(const QDate &d)
{
    // An invalid date is bound as a NULL date, so an unset payment or entry date is stored as
    // NULL.
    return d.isValid() ? QVariant(d) : QVariant(QMetaType::fromType<QDate>());
}

using db::sql::executa;

// Runs `corpo` in a transaction of its own, committed when it returns.
void emTransacao(QSqlDatabase db, const std::function<void()> &corpo)
{
    // A closed connection is reported as a DatabaseError before any statement runs, so callers
    // handle it like any other database failure.
    if (!db.isOpen())
        throw db::DatabaseError(QStringLiteral("Banco de dados do servidor não conectado."));
    db::inTransaction(db, corpo);
}

QList<QSqlRecord> le(QSqlDatabase db, const QString &sql, const QVariantList &valores)
{
    QList<QSqlRecord> linhas;
    emTransacao(db, [&] {
        // Every row is copied out before the transaction ends; finish then releases the result set
        // while the transaction is still open.
        QSqlQuery q = executa(db, sql, valores);
        while (q.next())
            linhas << q.record();
        q.finish();
    });
    return linhas;
}

QString texto(const QSqlRecord &r, const char *campo)
{
    // Values are trimmed because fixed-width text columns come back padded; a NULL becomes an
    // empty text.
    return r.value(QLatin1String(campo)).toString().trimmed();
}

double numero(const QSqlRecord &r, const char *campo)
{
    // A NULL or non-numeric column reads as 0. The COALESCE(..., 0) checks in
    // gravaRecebimentoUmaVez depend on this.
    return r.value(QLatin1String(campo)).toDouble();
}

QDate dia(const QSqlRecord &r, const char *campo)
{
    // A NULL date reads as an invalid QDate, which data() turns back into NULL when written.
    return r.value(QLatin1String(campo)).toDate();
}

ClienteServidor cliente(const QSqlRecord &r)
{
    ClienteServidor c;
    c.codigo = texto(r, "CODIGO");
    c.nome = texto(r, "NOME");
    c.endereco = texto(r, "ENDERECO");
    c.bairro = texto(r, "BAIRRO");
    c.cidade = texto(r, "CIDADE");
    c.uf = texto(r, "UF");
    c.cpf = texto(r, "CPF");
    c.limite = numero(r, "LIMITE");
    c.situacao = r.value(QStringLiteral("SITUACAO")).toInt();
    return c;
}

Parcela parcela(const QSqlRecord &r)
{
    Parcela p;
    p.codigo = texto(r, "CODIGO");
    p.codCliente = texto(r, "CODCLIENTE");
    p.codVenda = texto(r, "CODVENDA");
    p.codVendedor = texto(r, "CODVENDEDOR");
    p.codCaixa = texto(r, "CODCAIXA");
    p.dataEmissao = dia(r, "DATA_EMISSAO");
    p.dataVencimento = dia(r, "DATA_VENCIMENTO");
    p.dataPagamento = dia(r, "DATA_PAGAMENTO");
    p.documento = texto(r, "DOCUMENTO");
    p.valorOriginal = numero(r, "VALOR_ORIGINAL");
    p.valorPago = numero(r, "VALOR_PAGO");
    p.valorAtual = numero(r, "VALOR_ATUAL");
    p.valorJuros = numero(r, "VALOR_JUROS");
    p.valorDesconto = numero(r, "VALOR_DESCONTO");
    p.situacao = r.value(QStringLiteral("SITUACAO")).toInt();
    // The list's marks start cleared whatever the server column holds.
    p.filtro = 0;
    p.nossoNumero = texto(r, "NOSSONUMERO");
    p.tipo = texto(r, "TIPO");
    p.codCedente = texto(r, "CODCEDENTE");
    p.codRegiao = texto(r, "CODREGIAO");
    return p;
}

QString condicaoSituacao(FiltroSituacao filtro, QVariantList &valores, const QDate &hoje)
{
    // For Vencidas, today's date is appended after the caller's values, matching the position of
    // its placeholder at the end of the WHERE clause. Todas adds no condition.
    switch (filtro) {
    case FiltroSituacao::Abertas:
        return QStringLiteral(" AND SITUACAO = 1 ");
    case FiltroSituacao::Vencidas:
        valores << hoje;
        return QStringLiteral(" AND SITUACAO = 1 AND DATA_VENCIMENTO <= ? ");
    case FiltroSituacao::Recebidas:
        return QStringLiteral(" AND SITUACAO = 2 ");
    case FiltroSituacao::Todas:
        break;
    }
    return QString();
}

QString zeros(int n, int largura)
{
    return core::StrZero(qint64(n), largura);
}

} // namespace

QString mensagemCaixaFechado()
{
    return QStringLiteral("Este caixa está fechado! Favor verificar...");
}

QString mensagemCaixaNaoEncontrado()
{
    return QStringLiteral("Este caixa não está cadastrado no servidor! Favor verificar...");
}

ParcelaAlterada::ParcelaAlterada(const QString &codigoParcela)
    : db::DatabaseError(QStringLiteral("A prestação %1 foi recebida ou alterada em outro caixa enquanto este "
                                       "recebimento era feito: nada foi gravado.\r\nConsulte a prestação outra vez.")
                            .arg(codigoParcela)),
      codigo(codigoParcela)
{
}

QString proximoCodigoServidor(QSqlDatabase db, const QString &tabela, int digitos)
{
    const std::optional<qint64> anterior = db::CodigosServidor(db).avancaNaTransacao(tabela);
    if (!anterior)
        throw db::DatabaseError(QStringLiteral("Não foi possível concluir com a operação!\r"
                                               "Erro: Código de sequência não encontrado na tabela de códigos."));
    // The value before the advance is the new code; a previous value of 0 or less still yields 1.
    // The advance happens in the caller's transaction, so it is undone with it.
    return core::StrZero(*anterior > 0 ? *anterior : 1, digitos);
}

ConfigReceber ReceberStore::config()
{
    ConfigReceber c;
    const QList<QSqlRecord> r = le(m_db, QStringLiteral("SELECT FIRST 1 * FROM C000001 ORDER BY CODIGO"), {});
    // An empty parameter table gives a default-constructed ConfigReceber instead of an error.
    if (r.isEmpty())
        return c;
    const QSqlRecord &l = r.first();
    c.carencia = l.value(QStringLiteral("CONTASRECEBER_CARENCIA")).toInt();
    c.jurosDinheiro = l.value(QStringLiteral("CONTASRECEBER_JUROS_DINHEIRO")).toInt();
    c.valorJuros = numero(l, "CONTASRECEBER_VALORJUROS");
    c.taxaJurosPct = numero(l, "CONTASRECEBER_TAXAJUROS");
    c.multa = numero(l, "CONTASRECEBER_MULTA");
    c.descontoPermitir = l.value(QStringLiteral("CONTASRECEBER_DESCONTO_PERMITIR")).toInt();
    c.descontoPercent = numero(l, "CONTASRECEBER_DESCONTO_PERCENT");
    c.planoRecebto = texto(l, "PLANO_RECEBTO_CREDIARIO");
    return c;
}

std::optional<ClienteServidor> ReceberStore::cliente(const QString &codigo)
{
    const QList<QSqlRecord> r =
        le(m_db, QStringLiteral("SELECT * FROM C000007 WHERE CODIGO = ? ORDER BY NOME"), {codigo});
    if (r.isEmpty())
        return std::nullopt;
    // If several rows share the code, the first one in name order is used.
    return receivables::cliente(r.first());
}

QList<ClienteServidor> ReceberStore::clientesPorNome(const QString &inicio)
{
    QList<ClienteServidor> lista;
    // STARTING WITH compares the text as typed, quotes and "%" included.
    for (const QSqlRecord &r :
         le(m_db, QStringLiteral("SELECT * FROM C000007 WHERE UPPER(NOME) STARTING WITH ? ORDER BY NOME"),
            {inicio.toUpper()}))
        lista << receivables::cliente(r);
    return lista;
}

QList<Parcela> ReceberStore::parcelas(const QString &condicao, const QVariantList &valoresCondicao,
                                      FiltroSituacao filtro, const QDate &hoje, const ConfigReceber &cfg)
{
    // The caller's values come first because its condition precedes the situation condition in the
    // text. The condition text is always one of the fixed strings of the functions below.
    QVariantList valores = valoresCondicao;
    const QString situacao = condicaoSituacao(filtro, valores, hoje);
    QList<Parcela> lista;
    for (const QSqlRecord &r : le(m_db,
                                  QStringLiteral("SELECT * FROM C000049 WHERE ") + condicao + situacao +
                                      QStringLiteral(" ORDER BY DATA_VENCIMENTO, CODIGO"),
                                  valores)) {
        Parcela p = parcela(r);
        calculaCampos(p, cfg, hoje);
        lista << p;
    }
    return lista;
}

QList<Parcela> ReceberStore::parcelasCliente(const QString &codCliente, FiltroSituacao filtro, const QDate &hoje,
                                             const ConfigReceber &cfg)
{
    return parcelas(QStringLiteral("CODCLIENTE = ?"), {codCliente}, filtro, hoje, cfg);
}

QList<Parcela> ReceberStore::parcelasNossoNumero(const QString &texto, FiltroSituacao filtro, const QDate &hoje,
                                                 const ConfigReceber &cfg)
{
    // CONTAINING matches the text anywhere in NOSSONUMERO, without regard to case.
    return parcelas(QStringLiteral("NOSSONUMERO CONTAINING ?"), {texto}, filtro, hoje, cfg);
}

QList<Parcela> ReceberStore::parcelasCodigo(const QString &codigo, FiltroSituacao filtro, const QDate &hoje,
                                            const ConfigReceber &cfg)
{
    return parcelas(QStringLiteral("CODIGO = ?"), {codigo}, filtro, hoje, cfg);
}

QList<Parcela> ReceberStore::parcelasAbertas(const QString &codCliente, const QStringList &codigos,
                                             const QDate &hoje, const ConfigReceber &cfg)
{
    // With no codes there is no query, since "IN ()" would not be valid SQL; grava then sees no
    // open instalments.
    if (codigos.isEmpty())
        return {};
    QStringList marcas;
    // The customer code is the first value because its placeholder comes first; one placeholder
    // and one value follow for each code.
    QVariantList valores{codCliente};
    for (const QString &c : codigos) {
        marcas << QStringLiteral("?");
        valores << c;
    }
    QList<Parcela> lista;
    // Only rows still open come back. A marked instalment that was paid elsewhere is simply
    // missing, and grava's comparison with the window's list detects that.
    for (const QSqlRecord &r :
         le(m_db,
            QStringLiteral("SELECT * FROM C000049 WHERE CODCLIENTE = ? AND SITUACAO = 1 AND CODIGO IN (") +
                marcas.join(QLatin1Char(',')) + QStringLiteral(") ORDER BY DATA_VENCIMENTO, CODIGO"),
            valores)) {
        Parcela p = parcela(r);
        calculaCampos(p, cfg, hoje);
        lista << p;
    }
    return lista;
}

bool ReceberStore::desbloqueiaSemParcelasAbertas(const QString &codCliente)
{
    int alteradas = 0;
    emTransacao(m_db, [&] {
        // One statement applies both conditions, so an instalment opened by another till cannot
        // slip in between a check and the update.
        QSqlQuery q = executa(m_db,
                              QStringLiteral("UPDATE C000007 SET SITUACAO = 1 WHERE CODIGO = ? AND SITUACAO = 3 AND "
                                             "NOT EXISTS (SELECT 1 FROM C000049 WHERE CODCLIENTE = ? AND SITUACAO = 1)"),
                              {codCliente, codCliente});
        alteradas = q.numRowsAffected();
    });
    // True only when the customer was in situation 3 and had no open instalment left.
    return alteradas > 0;
}

std::optional<CaixaServidor> ReceberStore::caixa(int codCaixa)
{
    const QList<QSqlRecord> r =
        le(m_db, QStringLiteral("SELECT * FROM C000045 WHERE UPPER(CODIGO) = UPPER(?)"), {zeros(codCaixa, 6)});
    if (r.isEmpty())
        return std::nullopt;
    return CaixaServidor{texto(r.first(), "CODIGO"), r.first().value(QStringLiteral("SITUACAO")).toInt(),
                         dia(r.first(), "DATA")};
}

QList<RecebimentoParcela> ReceberStore::recebimentos(const QString &codigoParcela, const QString &codCliente)
{
    QList<RecebimentoParcela> lista;
    for (const QSqlRecord &r :
         le(m_db, QStringLiteral("SELECT * FROM C000050 WHERE CODCONTA = ? AND CODCLIENTE = ? ORDER BY DATA, CODIGO"),
            {codigoParcela.left(9), codCliente})) {
        RecebimentoParcela p;
        p.data = dia(r, "DATA");
        p.valorPago = numero(r, "VALOR_PAGO");
        p.dinheiro = numero(r, "DINHEIRO");
        p.chequeAV = numero(r, "CHEQUEAV");
        p.chequeAP = numero(r, "CHEQUEAP");
        p.cartao = numero(r, "CARTAO");
        p.boleto = numero(r, "BOLETO");
        p.caixaBanco = r.value(QStringLiteral("CAIXA_BANCO")).toInt();
        lista << p;
    }
    return lista;
}

QList<ProdutoVenda> ReceberStore::produtos(const QString &codVenda, const QString &codCliente)
{
    QList<ProdutoVenda> lista;
    for (const QSqlRecord &r :
         le(m_db,
            QStringLiteral("SELECT MOV.*, PRO.PRODUTO FROM C000032 MOV, C000025 PRO WHERE MOV.CODPRODUTO = PRO.CODIGO "
                           "AND MOV.CODNOTA = ? AND MOV.MOVIMENTO IN (0, 2, 7, 9) AND MOV.CODCLIENTE = ? "
                           "ORDER BY MOV.CODIGO"),
            {codVenda, codCliente})) {
        ProdutoVenda p;
        p.codProduto = texto(r, "CODPRODUTO");
        p.produto = texto(r, "PRODUTO");
        p.unidade = texto(r, "UNIDADE");
        p.serial = texto(r, "SERIAL");
        p.cst = texto(r, "CST");
        p.qtde = numero(r, "QTDE");
        p.unitario = numero(r, "UNITARIO");
        p.total = numero(r, "TOTAL");
        p.aliquota = numero(r, "ALIQUOTA");
        lista << p;
    }
    return lista;
}

QList<ServicoVenda> ReceberStore::servicos(const QString &codVenda, const QString &codCliente)
{
    QList<ServicoVenda> lista;
    for (const QSqlRecord &r :
         le(m_db, QStringLiteral("SELECT * FROM C000053 WHERE CODOS = ? AND CODCLIENTE = ? ORDER BY CODIGO"),
            {codVenda, codCliente})) {
        ServicoVenda s;
        s.codServico = texto(r, "CODSERVICO");
        s.servico = texto(r, "SERVICO");
        s.valor = numero(r, "VALOR");
        lista << s;
    }
    return lista;
}

void ReceberStore::gravaNossoNumero(const QString &codigoParcela, const QString &nossoNumero)
{
    emTransacao(m_db, [&] {
        // The number of rows changed is not checked: an unknown instalment code changes nothing
        // and raises no error.
        executa(m_db, QStringLiteral("UPDATE C000049 SET NOSSONUMERO = ? WHERE CODIGO = ?"),
                {nossoNumero, codigoParcela});
    });
}

namespace {
ContaCorrente conta(const QSqlRecord &r)
{
    return {texto(r, "CODIGO"), texto(r, "CONTA"),   texto(r, "CODBANCO"),
            texto(r, "BANCO"),  texto(r, "AGENCIA"), texto(r, "TITULAR")};
}
// The LEFT JOIN keeps an account whose bank number has no bank row; its BANCO then reads as empty.
const char *const SelecaoContas = "SELECT C.CODIGO, C.CONTA, C.CODBANCO, B.BANCO, C.AGENCIA, C.TITULAR "
                                  "FROM C000041 C LEFT JOIN C000013 B ON B.NUMERO = C.CODBANCO ";
} // namespace

QList<ContaCorrente> ReceberStore::contas()
{
    QList<ContaCorrente> lista;
    for (const QSqlRecord &r : le(m_db, QString::fromLatin1(SelecaoContas) + QStringLiteral("ORDER BY C.CONTA"), {}))
        lista << conta(r);
    return lista;
}

std::optional<ContaCorrente> ReceberStore::contaPorNumero(const QString &numeroConta)
{
    const QList<QSqlRecord> r = le(
        m_db, QString::fromLatin1(SelecaoContas) + QStringLiteral("WHERE C.CONTA = ? ORDER BY C.CONTA"), {numeroConta});
    if (r.isEmpty())
        return std::nullopt;
    return conta(r.first());
}

namespace {

// The most times a receipt is written again after another till's code got in its way.
constexpr int TentativasRecebimento = 20;

// Whether the failure is another transaction's hold on a row this one updates (Firebird's
// "deadlock" / "update conflicts with concurrent update"): the unit of work was undone whole.
bool conflitoComOutroCaixa(const db::DatabaseError &erro)
{
    // The message is matched lower-cased, so both wordings the driver may give are recognised.
    const QString texto = erro.message().toLower();
    return texto.contains(QLatin1String("deadlock")) || texto.contains(QLatin1String("conflict"));
}

} // namespace

QString ReceberStore::gravaRecebimento(const PlanoRecebimento &plano, const ContextoRecebimento &ctx)
{
    // Each new code comes from C000000 inside the receipt's unit of work, so a receipt that fails
    // leaves no code used. Another till taking a code of the same table at the same moment (its
    // receipt, or the back office's) holds that row until it commits, and this unit of work then
    // fails on its own update of the row, undone whole: it is written again from the start, a
    // bounded number of times. The instalments stay conditioned on the rows as they were read,
    // so a receipt recorded meanwhile on the same instalment still refuses this one.
    for (int tentativa = 1;; ++tentativa) {
        try {
            return gravaRecebimentoUmaVez(plano, ctx);
        } catch (const ParcelaAlterada &) {
            throw;
        } catch (const CaixaIndisponivel &) {
            throw;
        } catch (const db::DatabaseError &e) {
            if (tentativa >= TentativasRecebimento || !conflitoComOutroCaixa(e))
                throw;
            // The wait grows by 5 ms per attempt up to 50 ms. Over the 19 waits before the
            // twentieth and last attempt, that totals 725 ms.
            QThread::msleep(qMin(5 * tentativa, 50));
        }
    }
}

QString ReceberStore::gravaRecebimentoUmaVez(const PlanoRecebimento &plano, const ContextoRecebimento &ctx)
{
    QString codigoRestante;
    emTransacao(m_db, [&] {
        // The till is judged here, in the receipt's own unit of work, never by what was read
        // before the cashier was asked: the back office may close it meanwhile. The row is
        // written to itself, so a closing of it cannot commit beside this receipt (whichever
        // comes second waits for the first or fails and is tried again, and then sees it).
        QSqlQuery caixa = db::sql::prepara(m_db,
                                           QStringLiteral("UPDATE C000045 SET SITUACAO = SITUACAO WHERE "
                                                          "UPPER(CODIGO) = UPPER(?) AND SITUACAO = 1"),
                                           {zeros(ctx.codCaixa, 6)});
        // The query is executed here, not through executa, so a failure becomes a DatabaseError.
        // If it is a lock conflict, gravaRecebimento tries again.
        if (!caixa.exec())
            throw db::DatabaseError(caixa.lastError().text());
        // No row updated means the till is closed or not registered. A count of rows with that
        // code tells the two apart for the message.
        if (caixa.numRowsAffected() != 1) {
            QSqlQuery existe = executa(m_db, QStringLiteral("SELECT COUNT(*) FROM C000045 WHERE UPPER(CODIGO) = UPPER(?)"),
                                       {zeros(ctx.codCaixa, 6)});
            const bool cadastrado = existe.next() && existe.value(0).toInt() > 0;
            existe.finish();
            throw CaixaIndisponivel(cadastrado ? mensagemCaixaFechado() : mensagemCaixaNaoEncontrado());
        }
        for (const AtualizacaoParcela &a : plano.parcelas) {
            QString sql = QStringLiteral("UPDATE C000049 SET DATA_PAGAMENTO = ?, VALOR_PAGO = ?, VALOR_ATUAL = ?, "
                                         "SITUACAO = ?");
            QVariantList v{data(a.dataPagamento), a.valorPago, a.valorAtual, a.situacao};
            // FILTRO is written only when the plan sets it; otherwise the column keeps what it
            // had.
            if (a.filtro) {
                sql += QStringLiteral(", FILTRO = ?");
                v << *a.filtro;
            }
            // Only over the row as it was read: a receipt recorded meanwhile at another till is
            // never overwritten with balances computed before it.
            v << a.codigo << a.valorPagoLido << a.valorAtualLido << a.situacaoLida;
            QSqlQuery q = db::sql::prepara(m_db,
                                           sql + QStringLiteral(" WHERE CODIGO = ? AND COALESCE(VALOR_PAGO, 0) = ? "
                                                                "AND COALESCE(VALOR_ATUAL, 0) = ? AND SITUACAO = ?"),
                                           v);
            if (!q.exec()) {
                // Another till's transaction holds the row (its receipt not yet settled).
                if (db::sql::conflito(q.lastError()))
                    throw ParcelaAlterada(a.codigo);
                throw db::DatabaseError(q.lastError().text());
            }
            // Zero rows means the instalment no longer holds the values read. The unit of work
            // fails whole, so earlier instalments in this loop are undone too.
            if (q.numRowsAffected() != 1)
                throw ParcelaAlterada(a.codigo);
        }
        for (const LinhaRecibo &r : plano.recibos)
            executa(m_db,
                    QStringLiteral("INSERT INTO C000050 (CODCONTA, DATA, VALOR_PARCELA, VALOR_JUROS, VALOR_DESCONTO, "
                                   "VALOR_PAGO, DINHEIRO, CHEQUEAV, CHEQUEAP, CARTAO, BOLETO, TROCO, CREDITO, "
                                   "CODCLIENTE, CAIXA_BANCO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    {r.codConta, data(r.data), nulo(r.valorParcela), nulo(r.valorJuros), nulo(r.valorDesconto),
                     nulo(r.valorPago), nulo(r.dinheiro), nulo(r.chequeAV), nulo(r.chequeAP), nulo(r.cartao),
                     nulo(r.boleto), nulo(r.troco), nulo(r.credito), r.codCliente, r.caixaBanco});
        if (plano.banco)
            executa(m_db,
                    QStringLiteral("INSERT INTO C000042 (CODIGO, DATA, CODCONTACORRENTE, VALOR, DOCUMENTO, "
                                   "HISTORICO, TIPO, CODCONTA) VALUES (?, ?, ?, ?, ?, ?, 'C', ?)"),
                    {proximoCodigoServidor(m_db, QStringLiteral("000042"), 6), data(plano.banco->data),
                     plano.banco->codContaCorrente, plano.valorBanco, plano.banco->documento.left(30),
                     plano.banco->historico.left(100), ctx.plano});
        if (plano.parcelaRestante) {
            // The new instalment's code is the next "000049" code with "/RE" appended. It is
            // returned to the caller as codigoRestante.
            codigoRestante = proximoCodigoServidor(m_db, QStringLiteral("000049"), 6) + QStringLiteral("/RE");
            executa(m_db,
                    QStringLiteral("INSERT INTO C000049 (CODIGO, CODVENDA, CODCLIENTE, CODVENDEDOR, CODCAIXA, "
                                   "DATA_EMISSAO, DATA_VENCIMENTO, VALOR_ORIGINAL, VALOR_ATUAL, DOCUMENTO, TIPO, "
                                   "SITUACAO, FILTRO) VALUES (?, 'RESTAN', ?, ?, ?, ?, ?, ?, ?, 'RESTANTE DEBITO', "
                                   "'CARTEIRA', 1, 0)"),
                    {codigoRestante, ctx.codCliente, zeros(ctx.codUsuario, 6), QString::number(ctx.codCaixa),
                     data(plano.parcelaRestante->data), data(plano.parcelaRestante->data),
                     plano.parcelaRestante->valor,
                     plano.parcelaRestante->valor});
        }
        for (const Movimento &m : plano.movimentos)
            executa(m_db,
                    QStringLiteral("INSERT INTO C000044 (CODIGO, CODCAIXA, CODOPERADOR, DATA, VALOR, ENTRADA, SAIDA, "
                                   "CODCONTA, MOVIMENTO, SITUACAO, HISTORICO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?)"),
                    {proximoCodigoServidor(m_db, QStringLiteral("000044"), 8), zeros(ctx.codCaixa, 6),
                     zeros(ctx.codUsuario, 6), data(ctx.dataCaixa), m.valor, nulo(m.entrada), nulo(m.saida), ctx.plano,
                     m.movimento, m.historico.left(100)});
    });
    // The result is empty when the plan had no remaining instalment.
    return codigoRestante;
}

} // namespace corvane::backoffice::receivables
