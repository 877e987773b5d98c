#include "sale/store/gravacaofechamento.h"
#include "core/relogio.h"

#include "platform/core/beforeoutput.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/database/native.h"
#include "sale/core/parcelas.h"
#include "sale/core/dadosvenda.h"
#include "sale/core/formatos.h"
#include "sale/store/marcaimpressao.h"
#include "sale/store/sqlvenda.h"
#include "sale/store/trabalhoconjunto.h"

#include <QFileInfo>
#include <QSet>

namespace corvane::sale {

namespace {

const QVariant nuloInt{QMetaType::fromType<int>()};
const QVariant nuloTexto{QMetaType::fromType<QString>()};

// The characters CUPOM_TEMP.FECHAMENTO_TEXTO holds.
constexpr int TamanhoFechamentoTexto = 8000;

QVariant inteiroOuNulo(const QString &texto)
{
    bool ok = false;
    const int v = texto.trimmed().toInt(&ok);
    return ok ? QVariant(v) : nuloInt;
}

[[noreturn]] void falha(const QString &texto)
{
    throw ErroGravacao(texto, texto.toUpper().contains(QLatin1String("VIOLATION")));
}

// Runs `trabalho` in one transaction of `c` (Write, or a Read for reads only); any failure
// rolls everything back and becomes an ErroGravacao.
// A read joins the joint transaction open on the connection, when there is one.
template<typename F>
void emTransacao(QSqlDatabase db, db::NativeConnection &c, F trabalho,
                 db::NativeTransaction::Mode modo = db::NativeTransaction::Write)
{
    try {
        if (modo == db::NativeTransaction::Read) {
            leNoConjunto(db, c, trabalho);
            return;
        }
        db::NativeTransaction t(c, modo);
        trabalho(t);
        t.commit();
    } catch (const db::DatabaseError &e) {
        falha(e.message());
    } catch (const ErroGravacao &) {
        throw;
    } catch (const std::exception &e) {
        falha(QString::fromStdString(e.what()));
    }
}

// The print job's marks beside the local database's file (under the program folder when the
// database is not a local file).
QString arquivoMarca(const QSqlDatabase &db)
{
    const QFileInfo banco(db.databaseName());
    if (banco.isAbsolute() && banco.exists())
        return banco.absolutePath() + QStringLiteral("/marcaimpressao.txt");
    return programPath(QStringLiteral("BD/marcaimpressao.txt"));
}

// The record's text in the open coupon's row starts with this when it was saved while the marks
// file held nothing of another sale: the marks of this sale may follow it there, so another sale's
// marks found in their place later mean this sale's were lost. A record without it (saved while an
// earlier sale's marks could not be forgotten, or by an earlier version) has no marks in the file:
// another sale's found there are that sale's, left behind.
const QByteArray MarcasAoLado = QByteArrayLiteral("{\"marcasAoLado\":true,");

bool comMarcasAoLado(const QByteArray &texto)
{
    return texto.startsWith(MarcasAoLado);
}

// The marks file of the sale that was open, forgotten; a file that keeps them is said in the log,
// since the next sale will find them there.
bool esqueceMarcas(store::MarcaImpressao &marca, const QString &quando)
{
    QString erro;
    if (marca.esquece(&erro))
        return true;
    corvane::LogSemFalha(QStringLiteral("As marcas de impressão (%1) não puderam ser apagadas (%2): %3. Nenhuma "
                                        "venda as toma por suas.")
                             .arg(QFileInfo(marca.arquivo()).fileName(), quando, erro));
    return false;
}

QString digitos(const QString &t)
{
    QString r;
    for (const QChar c : t)
        if (c.isDigit())
            r += c;
    return r;
}

} // namespace

GravacaoFechamentoFirebird::GravacaoFechamentoFirebird(QSqlDatabase db, std::function<int(const QString &)> tipoForma)
    : m_db(db), m_nativa(std::make_unique<db::NativeConnection>(db)), m_tipoForma(std::move(tipoForma)),
      m_marca(std::make_unique<store::MarcaImpressao>(arquivoMarca(db)))
{
}

GravacaoFechamentoFirebird::~GravacaoFechamentoFirebird() = default;

void GravacaoFechamentoFirebird::setFalhaMarcas(std::function<bool()> falha)
{
    m_marca->setFalhaEscrita(std::move(falha));
}

void GravacaoFechamentoFirebird::passo(const QString &nome) const
{
    if (m_falha)
        m_falha(nome);
}

void GravacaoFechamentoFirebird::gravaFormas(db::NativeTransaction &t, const VendaFechamento &v)
{
    t.execute(QStringLiteral("DELETE FROM CUPOM_FORMA WHERE CODIGO IN (?, ?, ?) OR COD_CUPOM = 'temp'"),
              {v.chaveForma(1), v.chaveForma(2), v.chaveForma(3)});
    for (int n = 1; n <= 3; ++n) {
        const SlotPagamento &s = v.pagamentos[n - 1];
        if (!s.usado())
            continue;
        const QString forma = s.forma.left(30);
        t.execute(QStringLiteral("EXECUTE PROCEDURE ST_CUPOM_FORMA_INSERT(?, ?, ?, ?, ?, ?, ?, ?)"),
                  {v.chaveForma(n), QStringLiteral("temp"), forma, s.valor, n, QStringLiteral("CUPOM NAO FISCAL"),
                   s.parcelas > 0 ? QVariant(s.parcelas) : nuloInt, m_tipoForma ? m_tipoForma(forma) : -1});
    }
}

void GravacaoFechamentoFirebird::gravaFormasTemporarias(const VendaFechamento &v)
{
    emTransacao(m_db, *m_nativa, [&](db::NativeTransaction &t) { gravaFormas(t, v); });
}

bool GravacaoFechamentoFirebird::gravaFormasTemporarias(const VendaFechamento &v, const RegistroFechamento &r)
{
    QByteArray texto;
    emTransacao(m_db, *m_nativa, [&](db::NativeTransaction &t) {
        gravaFormas(t, v);
        texto = gravaRegistro(t, r);
    });
    registroNoBanco(texto);
    return true;
}

void GravacaoFechamentoFirebird::removeFormasTemporarias(const VendaFechamento &)
{
    emTransacao(m_db, *m_nativa, [&](db::NativeTransaction &t) { t.execute(QStringLiteral("DELETE FROM CUPOM_FORMA WHERE COD_CUPOM = 'temp'"), {}); });
}

void GravacaoFechamentoFirebird::grava(const VendaFechamento &v, const RegistroFechamento &r)
{
    const QString chave = v.chaveCupom();
    const QDateTime agora = core::agora();
    const DocumentoEmitido doc = r.documento.value_or(DocumentoEmitido{});
    beforeOutput(); // the logs that gather their lines write them before the sale is stored
    emTransacao(m_db, *m_nativa, [&](db::NativeTransaction &t) {
        passo(QStringLiteral("ST_CUPOM_INSERT"));
        const int vendedor = (v.identificaVendedor && v.codVendedor != 0) ? v.codVendedor : v.codOperador;
        // The coupon keeps the NFC-e series of its terminal, the series its note was issued under.
        int serie = v.nfceSerie;
        if (serie == 0) {
            db::NativeStatement &p = t.execute(QStringLiteral("SELECT NFCE_SERIE FROM PARAMETROS WHERE COD_CAIXA = ?"),
                                               {v.codCaixa});
            if (p.next())
                serie = p.value(0).toInt();
        }
        // The note's key, protocol and state go with the row (a contingency note's file just after).
        t.execute(
                QStringLiteral("EXECUTE PROCEDURE ST_CUPOM_INSERT(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                               "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {chave, v.numeroCupom, v.numeroCCF, v.serieCaixa, v.dataMovimento, v.horaCupom, v.qtdeItens(),
                 v.totalCupom, v.descontoCupom(), v.acrescimoFechamento, v.totalPagar, v.totalizador, v.troco,
                 inteiroOuNulo(v.cliente.codigo), 0, v.documentoConsumidor.left(20), v.nomeConsumidor.left(40),
                 vendedor, v.codCaixa, serie, QStringLiteral("01"),
                 doc.tipo == QLatin1String("NFCE") ? QVariant(doc.numero) : QVariant(0), v.codOperador, nuloInt,
                 nuloInt, v.numeroPedidoModulo, doc.chave, doc.protocolo, doc.offline});
        // A delivery's fee is in VALOR_TOTAL; its own column says how much of it.
        if (v.taxaCobrada() > 0)
            t.execute(QStringLiteral("UPDATE CUPOM SET VALOR_FRETE = ? WHERE CODIGO = ?"), {v.taxaCobrada(), chave});
        passo(QStringLiteral("CUPOM_NFCE"));
        // A contingency note names its XML file, where the list of notes reprints and sends it from.
        if (doc.tipo == QLatin1String("NFCE") && doc.offline == 1 && !doc.arquivo.trimmed().isEmpty())
            t.execute(QStringLiteral("UPDATE CUPOM SET CHAVE_NFCE_OFF = ? WHERE CODIGO = ?"),
                    {doc.arquivo.trimmed().left(500), chave});

        // The note issued for this sale is done with once the sale is stored: the terminal's
        // record of the note being issued goes with the same transaction, so that no later sale
        // (one cancelled and given a number again among them) takes that note for its own.
        if (doc.tipo == QLatin1String("NFCE"))
            t.execute(QStringLiteral("UPDATE PARAMETROS SET NFCE_PENDENTE = NULL WHERE COD_CAIXA = ? AND "
                                     "NFCE_PENDENTE CONTAINING ?"),
                      {v.codCaixa, QStringLiteral("\"cupom\":\"%1\"").arg(chave)});

        passo(QStringLiteral("ST_CUPOM_TEMP_DELETE"));
        t.execute(QStringLiteral("EXECUTE PROCEDURE ST_CUPOM_TEMP_DELETE"), {});
        // The open coupon's mirror goes with it: a stop right after the store finds no coupon open,
        // never one "not finished" to be cancelled under the next number.
        t.execute(QStringLiteral("UPDATE PARAMETROS SET PDV_ABERTO = 'NAO' WHERE COD_CAIXA = ?"), {v.codCaixa});

        // One statement, prepared once for the connection, for every item.
        const QString insereItem = QStringLiteral(
            "EXECUTE PROCEDURE ST_CUPOM_ITEM_INSERT(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        for (const ItemFechamento &i : v.itens) {
            passo(QStringLiteral("ST_CUPOM_ITEM_INSERT"));
            t.execute(insereItem, {v.chaveItem(i.item), chave, i.item, i.codProduto, i.unidade, i.qtde, i.unitario,
                                   i.qtde * i.unitario, i.desconto, i.acrescimo, i.total, i.cst, i.aliquota,
                                   i.cancelado ? 1 : 0, CodigoTotalizador(i.cst, i.aliquota), i.tamanho.left(5),
                                   i.cor.left(5), i.grade ? 1 : 0, i.codigoBarras.left(13)});
        }

        // The fuellings the sale's items sell (never a cancelled item's) are sold with the sale:
        // the item keeps its fuelling and the fuelling leaves the pending ones in this transaction.
        for (const ItemFechamento &i : v.itens) {
            if (i.cancelado || i.codAbastecimento <= 0)
                continue;
            passo(QStringLiteral("POSTO_ABASTECIMENTO"));
            t.execute(QStringLiteral("UPDATE CUPOM_ITEM SET COD_ABASTECIMENTO = ? WHERE CODIGO = ?"),
                      {i.codAbastecimento, v.chaveItem(i.item)});
            t.execute(QStringLiteral("UPDATE POSTO_ABASTECIMENTO SET SITUACAO = 1 WHERE CODIGO = ? AND SITUACAO = 0"),
                      {i.codAbastecimento});
        }

        // Card slots are renamed after the modality of the card client's answer.
        QMap<int, int> modalidade;
        for (const CartaoRegistrado &c : r.cartoes)
            if (c.aprovado && c.modalidade > 0)
                modalidade[c.slot] = c.modalidade;
        for (int n = 1; n <= 3; ++n) {
            const SlotPagamento &s = v.pagamentos[n - 1];
            if (!s.usado())
                continue;
            QString forma = s.forma.left(30);
            // A renamed card slot keeps the type of its card (3 debit, 2 credit): the new name
            // need not be one of the shop's form names.
            int tipo = -1;
            if (modalidade.value(n) == 1) {
                forma = QStringLiteral("Cartao Debito");
                tipo = 3;
            } else if (modalidade.value(n) == 2) {
                forma = QStringLiteral("Cartao Credito");
                tipo = 2;
            } else if (m_tipoForma) {
                tipo = m_tipoForma(forma);
            }
            passo(QStringLiteral("ST_CUPOM_FORMA_INSERT"));
            t.execute(QStringLiteral("EXECUTE PROCEDURE ST_CUPOM_FORMA_INSERT(?, ?, ?, ?, ?, ?, ?, ?)"),
                    {v.chaveForma(n), chave, forma, s.valor, n, QStringLiteral("CUPOM NAO FISCAL"),
                     s.parcelas > 0 ? QVariant(s.parcelas) : nuloInt, tipo});
        }
        t.execute(QStringLiteral("DELETE FROM CUPOM_FORMA WHERE COD_CUPOM = 'temp'"), {});

        if (r.crediarioConfirmado && r.parcelasCrediario > 0 && r.totalCrediario > 0) {
            for (const Parcela &p : calculaParcelas(r.totalCrediario, r.parcelasCrediario, v.dataMovimento)) {
                passo(QStringLiteral("ST_CUPOM_CREDIARIO_INSERT"));
                t.execute(QStringLiteral("EXECUTE PROCEDURE ST_CUPOM_CREDIARIO_INSERT(?, ?, ?, ?, ?, ?, ?, ?)"),
                        {v.chaveCrediario(p.numero), chave, v.dataMovimento, agora.time(),
                         inteiroOuNulo(v.cliente.codigo), p.vencimento, p.valor, r.formaCrediario.left(30)});
            }
        }

        if (r.comprovanteCrediarioImpresso) {
            const QString coo = digitos(r.cooCrediario).rightJustified(6, QLatin1Char('0'));
            if (coo != QLatin1String("000000")) {
                VendaFechamento doSlip = v;
                doSlip.numeroCupom = coo;
                passo(QStringLiteral("ST_NAO_FISCAL"));
                t.execute(QStringLiteral("EXECUTE PROCEDURE ST_NAO_FISCAL(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                        {doSlip.chaveCupom(), v.serieCaixa, v.dataMovimento, QStringLiteral("RG"),
                         QStringLiteral("RELATÓRIO GERENCIAL"), 0, coo, r.gnfCrediario, r.grgCrediario, nuloTexto,
                         QStringLiteral("RG"), agora.time()});
            }
        }

        passo(QStringLiteral("ST_CUPOM_CONSUMIDOR_INSERT"));
        const ClienteFechamento &c = v.cliente;
        t.execute(QStringLiteral("EXECUTE PROCEDURE ST_CUPOM_CONSUMIDOR_INSERT(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {chave, inteiroOuNulo(c.codigo), c.nome.left(80), c.endereco.left(80), c.cidade.left(50), c.uf.left(2),
                 c.cep.left(9), c.documento.left(18), c.placa.left(10), c.km.left(10), c.vendedorVeiculo.left(50)});

        for (const CartaoRegistrado &k : r.cartoes) {
            if (!k.aprovado)
                continue;
            passo(QStringLiteral("CUPOM_TEF_PENDENTE"));
            t.execute(
                    QStringLiteral("INSERT INTO CUPOM_TEF_PENDENTE (COD_CUPOM, SEQUENCIAL, INDICE, VALOR) "
                                   "VALUES (?, ?, ?, ?)"),
                    {chave, k.sequencial, k.indice, k.valor});
            // What the card's administrative cancellation asks for, if the coupon is cancelled.
            passo(QStringLiteral("CUPOM_CARTAO"));
            t.execute(QStringLiteral("INSERT INTO CUPOM_CARTAO (COD_CUPOM, INDICE, SLOT, VALOR, NSU, AUTORIZACAO, REDE, "
                                     "MOMENTO, MODALIDADE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                      {chave, k.indice, k.slot, k.valor, k.nsu.left(20), k.codigoAutorizacao.left(20), k.rede.left(20),
                       k.momento.isValid() ? QVariant(k.momento) : QVariant(QMetaType(QMetaType::QDateTime)),
                       k.modalidade});
        }
        passo(QStringLiteral("COMMIT"));
    });
    passo(QStringLiteral("ESQUECE_MARCAS"));
    semCupomAberto();
}

bool GravacaoFechamentoFirebird::cupomGravado(const VendaFechamento &v)
{
    bool gravado = false;
    emTransacao(
        m_db, *m_nativa,
        [&](db::NativeTransaction &t) {
            db::NativeStatement &q = t.execute(QStringLiteral("SELECT COUNT(*) FROM CUPOM WHERE CODIGO = ?"), {v.chaveCupom()});
            gravado = q.next() && q.value(0).toInt() > 0;
        },
        db::NativeTransaction::Read);
    return gravado;
}

QList<CartaoRegistrado> GravacaoFechamentoFirebird::confirmacoesPendentes()
{
    QList<CartaoRegistrado> r;
    emTransacao(
        m_db, *m_nativa,
        [&](db::NativeTransaction &t) {
            db::NativeStatement &l = t.execute(QStringLiteral("SELECT COD_CUPOM, SEQUENCIAL, INDICE, VALOR FROM "
                                                              "CUPOM_TEF_PENDENTE ORDER BY COD_CUPOM, SEQUENCIAL, INDICE"));
            while (r.size() < 1000 && l.next()) {
                CartaoRegistrado c;
                c.chaveCupom = l.value(0).toString();
                c.sequencial = l.value(1).toString();
                c.indice = l.value(2).toInt();
                c.valor = l.value(3).toDouble();
                c.aprovado = true;
                r << c;
            }
        },
        db::NativeTransaction::Read);
    return r;
}

void GravacaoFechamentoFirebird::confirmacoesEnviadas(const QString &chaveCupom)
{
    emTransacao(m_db, *m_nativa, [&](db::NativeTransaction &t) {
        t.execute(QStringLiteral("DELETE FROM CUPOM_TEF_PENDENTE WHERE COD_CUPOM = ?"), {chaveCupom});
    });
}

bool GravacaoFechamentoFirebird::cartaoConfirmado(const QDateTime &momento)
{
    const QDateTime inicio(momento.date(), QTime(momento.time().hour(), momento.time().minute(), momento.time().second()));
    bool confirmado = false;
    emTransacao(
        m_db, *m_nativa,
        [&](db::NativeTransaction &t) {
            db::NativeStatement &q = t.execute(
                QStringLiteral("SELECT COUNT(*) FROM CUPOM_CARTAO C WHERE C.MOMENTO >= ? AND C.MOMENTO < ? AND NOT EXISTS "
                               "(SELECT 1 FROM CUPOM_TEF_PENDENTE P WHERE P.COD_CUPOM = C.COD_CUPOM)"),
                {inicio, inicio.addSecs(1)});
            confirmado = q.next() && q.value(0).toInt() > 0;
        },
        db::NativeTransaction::Read);
    return confirmado;
}

void GravacaoFechamentoFirebird::abreJuncao(bool escrita)
{
    encerraJuncao();
    try {
        m_conjunto = std::make_unique<TrabalhoConjunto>(m_db, *m_nativa, escrita);
    } catch (const db::DatabaseError &e) {
        falha(e.message());
    }
}

void GravacaoFechamentoFirebird::adiaFormasTemporarias(const VendaFechamento &v, const RegistroFechamento &r)
{
    if (!m_conjunto)
        abreJuncao();
    m_conjunto->adiaEscrita([this, v, r](db::NativeTransaction &t) {
        gravaFormas(t, v);
        m_registroAdiado = gravaRegistro(t, r);
    });
}

JuncaoDocumento::Adiadas GravacaoFechamentoFirebird::fimAdiadas(QString *erro)
{
    if (!m_conjunto)
        return Adiadas::NaoGravadas;
    const TrabalhoConjunto::Adiadas a = m_conjunto->adiadas();
    if (erro)
        *erro = m_conjunto->erroAdiadas();
    m_conjunto->adiaEscrita({});
    if (a == TrabalhoConjunto::Adiadas::Gravadas) {
        registroNoBanco(m_registroAdiado);
        return Adiadas::Gravadas;
    }
    return a == TrabalhoConjunto::Adiadas::Falharam ? Adiadas::Falharam : Adiadas::NaoGravadas;
}

void GravacaoFechamentoFirebird::encerraJuncao() noexcept
{
    m_conjunto.reset();
}

RegistroFechamento GravacaoFechamentoFirebird::carrega()
{
    const std::optional<CupomAberto> c = cupomAberto();
    return c ? c->registro : RegistroFechamento{};
}

QByteArray GravacaoFechamentoFirebird::gravaRegistro(db::NativeTransaction &t, const RegistroFechamento &r)
{
    // The items stay in CUPOM_ITEM_TEMP; the record keeps the rest of the sale.
    RegistroFechamento semItens = r;
    if (semItens.venda)
        semItens.venda->itens.clear();
    // In the row itself when it fits the column (one page to write), else in the BLOB.
    QByteArray json = semItens.paraJson();
    if (m_marcasLivres && json.startsWith('{') && json.size() > 2)
        json.insert(1, MarcasAoLado.mid(1));
    const bool cabe = QString::fromUtf8(json).size() <= TamanhoFechamentoTexto;
    db::NativeStatement &q = t.execute(QStringLiteral("UPDATE CUPOM_TEMP SET FECHAMENTO_TEXTO = ?, FECHAMENTO = ?"),
                                       {cabe ? QVariant(json) : nuloTexto, cabe ? nuloTexto : QVariant(json)});
    if (q.rowsAffected() == 0)
        falha(QStringLiteral("Não há cupom aberto para registrar o fechamento."));
    // The printer steps' flags of the open coupon, as the recovery reads them.
    for (const QString &etapa : {Etapa::Totalizado, Etapa::Pago(1), Etapa::Pago(2), Etapa::Pago(3),
                                 Etapa::Finalizado})
        if (r.feita(etapa))
            t.execute(QStringLiteral("EXECUTE PROCEDURE ST_CUPOM_TEMP_EDIT(?)"), {etapa});
    return json;
}

void GravacaoFechamentoFirebird::salva(const RegistroFechamento &r)
{
    QByteArray texto;
    emTransacao(m_db, *m_nativa, [&](db::NativeTransaction &t) { texto = gravaRegistro(t, r); });
    registroNoBanco(texto);
}

void GravacaoFechamentoFirebird::registroNoBanco(const QByteArray &texto)
{
    if (m_cupomNoBanco)
        m_registroNoBanco = texto;
}

void GravacaoFechamentoFirebird::semCupomAberto()
{
    m_cupomNoBanco.reset();
    m_registroNoBanco.reset();
    m_marcasLivres = false;
    esqueceMarcas(*m_marca, QStringLiteral("fim da venda"));
}

bool GravacaoFechamentoFirebird::marcaTrabalho(const RegistroFechamento &r)
{
    // Only over a record that says its marks may follow it in the file: one that does not leaves
    // another sale's marks found there for nothing, so marks of this sale must not go there.
    if (!m_cupomNoBanco || !m_registroNoBanco || !comMarcasAoLado(*m_registroNoBanco))
        return false;
    RegistroFechamento semItens = r;
    if (semItens.venda)
        semItens.venda->itens.clear();
    return m_marca->grava(*m_cupomNoBanco, *m_cupomNoBanco + '\n' + *m_registroNoBanco, semItens.paraJson());
}

std::optional<CupomAberto> GravacaoFechamentoFirebird::cupomAberto()
{
    std::optional<CupomAberto> aberto;
    bool esquecer = false, livres = true;
    // The coupon and its lines in one read transaction: they are seen as one moment left them.
    emTransacao(
        m_db, *m_nativa,
        [&](db::NativeTransaction &t) {
            db::NativeStatement &h = t.execute(QStringLiteral(
                "SELECT NUMERO, CCF, DATA, HORA, TOTALIZADO, PAGO1, PAGO2, PAGO3, FINALIZADO, FECHAMENTO, "
                "AGUARDA_IMPRESSORA, FECHAMENTO_TEXTO FROM CUPOM_TEMP"));
            if (!h.next()) {
                m_cupomNoBanco.reset();
                m_registroNoBanco.reset();
                return;
            }
            CupomAberto c;
            c.numero = h.value(0).toString();
            c.ccf = h.value(1).toString();
            c.data = h.value(2).toDate();
            c.hora = h.value(3).toTime();
            c.totalizado = h.value(4).toInt() != 0;
            c.pago1 = h.value(5).toInt() != 0;
            c.pago2 = h.value(6).toInt() != 0;
            c.pago3 = h.value(7).toInt() != 0;
            c.finalizado = h.value(8).toInt() != 0;
            const QByteArray texto =
                h.value(11).isNull() ? h.value(9).toByteArray() : h.value(11).toString().toUtf8();
            m_cupomNoBanco = c.numero.toUtf8() + '|' + c.data.toString(Qt::ISODate).toUtf8() + '|'
                             + c.hora.toString(Qt::ISODateWithMs).toUtf8();
            m_registroNoBanco = texto;
            // The marks of a print job kept over this very record are its newer state. A damaged
            // file, or marks of another sale (or naming none) in their place, leave this sale's
            // lost only when its record says they went to the file; otherwise they are an earlier
            // sale's, left behind (a stop between that sale's store and their forgetting), and
            // are forgotten now: they never speak for this sale. Marks naming this sale over an
            // older record are its own past when it saved a record (the database's is newer);
            // before it saved any they are a sale's given the same number at the same moment.
            bool danificado = false, outraVenda = false, passado = false;
            const std::optional<QByteArray> marcado = m_marca->le(*m_cupomNoBanco, *m_cupomNoBanco + '\n' + texto,
                                                                       &danificado, &outraVenda, &passado);
            const bool perdidas = (danificado || outraVenda) && comMarcasAoLado(texto);
            const bool proprias = passado && !outraVenda && !texto.isEmpty();
            esquecer = (danificado || passado) && !perdidas && !proprias;
            livres = !proprias || comMarcasAoLado(texto);
            c.registro = RegistroFechamento::deJson(marcado ? *marcado : texto);
            c.registro.marcasDanificadas = perdidas;
            c.registro.marcasDeOutraVenda = perdidas && outraVenda;
            // The printer steps' flags of the open coupon, kept with the marks until the next save
            // in the database writes them in the row.
            c.totalizado = c.totalizado || c.registro.feita(Etapa::Totalizado);
            c.pago1 = c.pago1 || c.registro.feita(Etapa::Pago(1));
            c.pago2 = c.pago2 || c.registro.feita(Etapa::Pago(2));
            c.pago3 = c.pago3 || c.registro.feita(Etapa::Pago(3));
            c.finalizado = c.finalizado || c.registro.feita(Etapa::Finalizado);
            c.cabecalhoAguardando = h.value(10).toString().trimmed() == MarcaCabecalho;
            h.close();
            // Item rows and cancellation rows ("...C", CANCELADO 1) by item number.
            db::NativeStatement &l = t.execute(QStringLiteral(
                "SELECT I.ITEM, I.COD_PRODUTO, P.NOME, I.UNIDADE, I.QTDE, I.VALOR_UNITARIO, I.VALOR_DESCONTO, "
                "I.VALOR_ACRESCIMO, I.VALOR_TOTAL, I.CST, I.ALIQUOTA, I.CANCELADO, I.TAMANHO, I.COR, "
                "I.GRADE, I.GRADE_CODBARRAS, I.AGUARDA_IMPRESSORA, I.COD_ABASTECIMENTO FROM CUPOM_ITEM_TEMP I "
                "LEFT JOIN ESTOQUE P "
                "ON P.CODIGO = I.COD_PRODUTO ORDER BY I.ITEM, I.CANCELADO"));
            QSet<int> cancelados;
            while (l.next()) {
                const bool aguardando = l.value(16).toInt() != 0;
                if (l.value(11).toInt() != 0) {
                    cancelados.insert(l.value(0).toInt());
                    if (aguardando)
                        c.cancelamentosAguardando << l.value(0).toInt();
                    continue;
                }
                if (aguardando)
                    c.itensAguardando << l.value(0).toInt();
                ItemFechamento i;
                i.item = l.value(0).toInt();
                i.codProduto = l.value(1).toInt();
                i.produto = l.value(2).toString();
                i.unidade = l.value(3).toString();
                i.qtde = l.value(4).toDouble();
                i.unitario = l.value(5).toDouble();
                i.desconto = l.value(6).toDouble();
                i.acrescimo = l.value(7).toDouble();
                i.total = l.value(8).toDouble();
                i.cst = l.value(9).toString();
                i.aliquota = l.value(10).toDouble();
                i.tamanho = l.value(12).toString().trimmed();
                i.cor = l.value(13).toString().trimmed();
                i.grade = l.value(14).toInt() != 0;
                i.codigoBarras = l.value(15).toString();
                i.codAbastecimento = l.value(17).toInt();
                c.itens << i;
            }
            for (ItemFechamento &i : c.itens)
                i.cancelado = cancelados.contains(i.item);
            if (c.registro.venda)
                c.registro.venda->itens = c.itens;
            aberto = c;
        },
        db::NativeTransaction::Read);
    if (!aberto) {
        // No sale open (a stop after the last one was stored, before its marks were forgotten):
        // nothing in the file is anyone's.
        m_marcasLivres = false;
        esqueceMarcas(*m_marca, QStringLiteral("nenhum cupom aberto"));
    } else {
        // The file is this sale's to mark in unless it keeps another's that cannot be forgotten
        // (its own older marks are its record's to say).
        m_marcasLivres = esquecer ? esqueceMarcas(*m_marca, QStringLiteral("cupom ") + aberto->numero) : livres;
    }
    return aberto;
}

void GravacaoFechamentoFirebird::cancelaCupomAberto(const VendaFechamento &v, int codGerente)
{
    const QString chave = v.chaveCupom();
    emTransacao(m_db, *m_nativa, [&](db::NativeTransaction &t) {
        t.execute(QStringLiteral("EXECUTE PROCEDURE ST_CUPOM_TEMP_DELETE"), {});
        db::NativeStatement &existe = t.execute(QStringLiteral("SELECT COUNT(*) FROM CUPOM WHERE CODIGO = ?"), {chave});
        const bool gravado = existe.next() && existe.value(0).toInt() > 0;
        existe.close();
        if (gravado) {
            t.execute(QStringLiteral("UPDATE CUPOM SET CANCELADO = 1 WHERE CODIGO = ?"), {chave});
            t.execute(QStringLiteral("UPDATE CUPOM_ITEM SET CANCELADO = 1 WHERE COD_CUPOM = ?"), {chave});
        } else {
            t.execute(
                    QStringLiteral("EXECUTE PROCEDURE ST_CUPOM_INSERT(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                   "?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    {chave, v.numeroCupom, v.numeroCCF, v.serieCaixa, v.dataMovimento, v.horaCupom, v.qtdeItens(),
                     v.totalCupom, v.descontoCupom(), v.acrescimoFechamento, v.totalCupom, v.totalCupom, 0,
                     inteiroOuNulo(v.cliente.codigo), 1, nuloTexto, nuloTexto, v.codOperador, v.codCaixa, v.nfceSerie,
                     QStringLiteral("01"), 0, v.codOperador, nuloInt, nuloInt, v.numeroPedidoModulo});
            for (const ItemFechamento &i : v.itens)
                t.execute(
                        QStringLiteral("EXECUTE PROCEDURE ST_CUPOM_ITEM_INSERT(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                       "?, ?, ?, ?, ?)"),
                        {v.chaveItem(i.item), chave, i.item, i.codProduto, i.unidade, i.qtde, i.unitario,
                         i.qtde * i.unitario, i.desconto, i.acrescimo, i.total, i.cst, i.aliquota, 1,
                         CodigoTotalizador(i.cst, i.aliquota), i.tamanho.left(5), i.cor.left(5), i.grade ? 1 : 0,
                         i.codigoBarras.left(13)});
            for (int n = 1; n <= 3; ++n) {
                const SlotPagamento &s = v.pagamentos[n - 1];
                if (!s.usado())
                    continue;
                const QString forma = s.forma.left(30);
                t.execute(QStringLiteral("EXECUTE PROCEDURE ST_CUPOM_FORMA_INSERT(?, ?, ?, ?, ?, ?, ?, ?)"),
                        {v.chaveForma(n), chave, forma, s.valor, n, QStringLiteral("CUPOM NAO FISCAL"), nuloInt,
                         m_tipoForma ? m_tipoForma(forma) : -1});
            }
        }
        t.execute(QStringLiteral("DELETE FROM CUPOM_FORMA WHERE COD_CUPOM = 'temp'"), {});
        t.execute(QStringLiteral("UPDATE CUPOM SET COD_SUP_AUT = ? WHERE CODIGO = ?"), {codGerente, chave});
        t.execute(QStringLiteral("UPDATE PARAMETROS SET PDV_ABERTO = 'NAO' WHERE COD_CAIXA = ?"), {v.codCaixa});
    });
    semCupomAberto();
}

} // namespace corvane::sale
