/*
 * Reads a terminal's settings from the local database into core::ConfiguracaoTerminal and answers
 * the till's smaller lookups (operators, supervisors, a column's value, the payment mask).
 * leParametros reads the terminal's PARAMETROS row and keeps it, and leParametrosFinais reads the
 * rest of its columns from that kept copy, so it must run after leParametros. When the row is
 * absent, every column reads as 0 or empty text, and the flags that test for 0 then come out true.
 */
#include "app/armazemterminal.h"

#include "platform/database/consultas.h"
#include "core/texto.h"
#include "core/money.h"
#include "nfce/emission/danfe/impressaovenda.h"
#include "platform/database/erro.h"
#include "platform/database/firebird.h"
#include "platform/database/sql.h"

#include <QDir>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QVariant>

#include <limits>

namespace corvane::app {

namespace {

// A column of a record that must be there (a missing column is a structure error).
QVariant coluna(const QSqlRecord &linha, const char *nome, bool achou)
{
    // Without a row, every column reads as a null value, so the callers' defaults apply instead of
    // a structure error.
    if (!achou)
        return QVariant();
    const int index = linha.indexOf(QLatin1String(nome));
    if (index < 0)
        throw db::DatabaseError(QStringLiteral("Coluna %1 não encontrada").arg(QLatin1String(nome)));
    return linha.value(index);
}

int inteiro(const QVariant &valor)
{
    // Null reads as 0, which the flags compared with 0 below take as switched on.
    return valor.isNull() ? 0 : valor.toInt();
}

// The widest text bound against the operator columns (they are 40 characters wide).
constexpr int TamanhoMaximoTexto = 255;

QString nomeSql(const QString &nome)
{
    // Only plain identifiers pass (a letter or underscore first, then letters, digits, _ or $),
    // because these names are pasted into the SQL text rather than bound.
    static const QRegularExpression valido(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*$"));
    if (!valido.match(nome).hasMatch())
        throw db::DatabaseError(QStringLiteral("Nome inválido numa consulta: \"%1\"").arg(nome));
    return nome;
}

} // namespace

ArmazemTerminal::ArmazemTerminal(QSqlDatabase db) : m_db(std::move(db)) {}

void ArmazemTerminal::leParametros(core::ConfiguracaoTerminal &c)
{
    bool achou = false;
    // The terminal's number is taken from the first PARAMETROS row; with no row it is 0, and the
    // lookup below still runs with COD_CAIXA 0.
    const QSqlRecord primeira = db::primeiraLinha(m_db, QStringLiteral("SELECT COD_CAIXA FROM PARAMETROS"), {}, achou);
    c.CodCaixa = achou ? inteiro(primeira.value(0)) : 0;

    m_temParametros = false;
    // The row is kept in m_parametros so that leParametrosFinais can read its remaining columns
    // without another query.
    m_parametros = db::primeiraLinha(m_db, QStringLiteral("SELECT * FROM PARAMETROS WHERE COD_CAIXA = ?"),
                                 {c.CodCaixa}, m_temParametros);
    const QSqlRecord &p = m_parametros;
    const bool tem = m_temParametros;
    auto i = [&](const char *nome) { return inteiro(coluna(p, nome, tem)); };
    auto t = [&](const char *nome) { return db::texto(coluna(p, nome, tem)); };

    c.iImpressora = i("IMPRESSORA_TIPO");
    // Only 0 and 1 are mapped; any other number leaves TipoImpressora as it was, while iImpressora
    // keeps the raw value. The drawer below follows the same rule.
    if (c.iImpressora == 0)
        c.TipoImpressora = core::SemImpressora;
    else if (c.iImpressora == 1)
        c.TipoImpressora = core::NaoFiscal;
    c.iGaveta = i("GAVETA_TIPO");
    if (c.iGaveta == 0)
        c.GavetaImpressora = core::SemGaveta;
    else if (c.iGaveta == 1)
        c.GavetaImpressora = core::GavImpNaoFiscal;
    c.CaixaAutoLogin = i("CAIXA_ALOGIN");
    c.CopiasDanfe = i("DANFE_COPIAS");
    c.IdentificaVendedor = i("IDENTIFICA_VENDEDOR");
    c.SolicitaIdCupom = i("SOLICITA_ID_CUPOM");
    // These flags are stored inverted: 0 in the column means on, so a missing row switches them
    // all on.
    c.BloqueiaEstoqueNegativo = i("BLOCK_ESTQ_NEG") == 0;
    c.FechamentoAgrupaVendedor = i("FECHAMENTO_AGRUPARVENDEDOR") == 0;
    c.ExibeEstoqueVenda = i("EXIBE_ESTQ_VENDA") == 0;
    c.DescAcres = t("DESC_ACRES");
    c.SufixoDanfe = nfce::SufixoTemplateDANFE(i("TIPODANFENFCE"));
    c.hab_touch = i("HAB_TOUCH") == 0;

    // The scale: its columns never stop the start-up.
    try {
        // A missing scale column throws db::DatabaseError from coluna. Here that only turns the
        // scale off (model 0), whereas a missing column above stops the whole read.
        c.BalancaModelo = i("BALANCA_MODELO");
        if (c.BalancaModelo != 0) {
            // Speed, port and timeout are read only for a configured scale; with model 0 they keep
            // their earlier values.
            c.BalancaVelocidade = i("BALANCA_VELOCIDADE");
            c.BalancaPorta = t("BALANCA_PORTA");
            c.BalancaTimeout = i("BALANCA_TIMEOUT");
        }
    } catch (const std::exception &) {
        c.BalancaModelo = 0;
    }
}

void ArmazemTerminal::leParametrosFinais(core::ConfiguracaoTerminal &c, int usaTefTecban,
                                         const QString &pastaPrograma)
{
    const QSqlRecord &p = m_parametros;
    const bool tem = m_temParametros;
    auto i = [&](const char *nome) { return inteiro(coluna(p, nome, tem)); };
    auto t = [&](const char *nome) { return db::texto(coluna(p, nome, tem)); };

    c.AutorizaCanItem = i("AUTORIZA_CAN_ITEM") == 0;
    c.AutorizaCanCupom = i("AUTORIZA_CAN_CUPOM") == 0;
    c.AutorizaDescAcres = i("AUTORIZA_DESC_ACRES") == 0;
    c.AutorizaFechamento = i("AUTORIZA_FECHAMENTO") == 0;
    c.CadastraCheque = i("CADASTRA_CHEQUE") == 0;
    c.CadastraCred = i("CADASTRA_CRED") == 0;

    c.PastaAplicativo = pastaPrograma + QLatin1Char('/');
    // The configuration folder keeps its name in whatever letter case it was installed with
    // ("CFG" in a shop); names here are compared ignoring case, as on the system it came from.
    QString pastaCfg = QStringLiteral("cfg");
    // Example: a folder installed as "CFG" gives a PastaCfg ending in "CFG"; with no match, the
    // lower-case "cfg" is used as is.
    for (const QString &nome : QDir(pastaPrograma).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (nome.compare(pastaCfg, Qt::CaseInsensitive) == 0) {
            pastaCfg = nome;
            break;
        }
    }
    c.PastaCfg = c.PastaAplicativo + pastaCfg;
    c.ArquivoCfg = QStringLiteral("cfg.ini");
    // PastaAplicativo already ends in a slash, so the path is the program folder, the cfg folder,
    // a slash and cfg.ini.
    c.CaminhoCfgIni = c.PastaCfg + QLatin1Char('/') + c.ArquivoCfg;

    c.BalancaDigitos = i("BALANCA_NDIGITOS");
    c.HabLogo = i("HAB_LOGO") == 0;
    c.CaminhoLogo = t("CAMINHO_LOGO");
    c.ModuloAtivado = i("MODULO_ATIVADO") == 0;
    c.SerieCaixa = QStringLiteral("CX") + core::StrZero(c.CodCaixa, 3);
    c.CasasDecimais = core::casasDecimais(i("CONFERE_CASA_DECIMAL"));
    c.HabTEF = i("HAB_TEF") == 0;
    // TecBan TEF is used only when HAB_TEF switches TEF on and the usaTefTecban handed in is
    // exactly 1.
    c.UsaTefTecban = c.HabTEF && usaTefTecban == 1;
    // Only a text starting with "1" turns this on; any other value leaves EnviaEmailFechamento as
    // it was and never clears it.
    if (t("EMAIL_OP").startsWith(QLatin1Char('1')))
        c.EnviaEmailFechamento = true;
    c.EmailDestinatario = t("EMAIL_ENDREC");
}

int ArmazemTerminal::leConfig(core::ConfiguracaoTerminal &c)
{
    // The settings row is the one without a parameter name; the others are name/value rows.
    bool achou = false;
    // FIRST 1 with ORDER BY CODIGO picks the lowest code when several rows have no parameter name.
    const QSqlRecord r = db::primeiraLinha(
        m_db, QStringLiteral("SELECT FIRST 1 * FROM CONFIG WHERE PARNOM IS NULL ORDER BY CODIGO"), {}, achou);
    auto i = [&](const char *nome) { return inteiro(coluna(r, nome, achou)); };
    auto t = [&](const char *nome) { return db::texto(coluna(r, nome, achou)); };

    c.SenhaDesconto = i("senha_desconto");
    const QVariant desconto = coluna(r, "desconto_maximo", achou);
    // A missing or null maximum discount reads as 0.0.
    c.DescontoMaximo = desconto.isNull() ? 0.0 : desconto.toDouble();
    c.ComprovanteCrediario = i("COMPROVANTE_CREDIARIO");
    c.ComprovanteCrediarioProduto = i("COMPROVANTE_CREDIARIO_PRODUTO");
    c.TotalizadorNFCrediario = t("TOTALIZADOR_NF_CREDIARIO");
    c.NomeTotalizadorNFCrediario = t("Nome_TOTALIZADOR_NF_CREDIARIO");
    c.TotalizadorNFRecebimento = t("TOTALIZADOR_NF_RECEBIMENTO");
    c.NomeTotalizadorNFRecebimento = t("Nome_TOTALIZADOR_NF_RECEBIMENTO");
    c.TotalizadorSangria = t("totalizador_sangria");
    c.TotalizadorSuprimento = t("totalizador_suprimento");
    // The payment lists are replaced only when the row exists; otherwise the earlier lists stay.
    if (achou) {
        c.FormasCheque = separaNomes(t("forma_cheque"));
        c.FormasCartaoCredito = separaNomes(t("forma_cartao_credito"));
        c.FormasCartaoDebito = separaNomes(t("forma_cartao_debito"));
        c.FormasCrediario = separaNomes(t("forma_crediario"));
        c.FormasConvenio = separaNomes(t("forma_convenio"));
        c.FormasDinheiro = separaNomes(t("forma_dinheiro"));
        c.FormasValeAlimentacao = separaNomes(t("forma_vale_alimentacao"));
        c.FormasValeRefeicao = separaNomes(t("forma_vale_refeicao"));
        c.FormasValeCombustivel = separaNomes(t("forma_vale_combustivel"));
        c.FormasValePresente = separaNomes(t("forma_vale_presente"));
        c.FormasOutras = separaNomes(t("forma_outras"));
    }
    // Unlike the PARAMETROS flags, these are on only when the column holds 1.
    c.MudaQtde = i("muda_qtde") == 1;
    c.MudaUnitario = i("muda_unitario") == 1;
    c.MudaTotal = i("muda_total") == 1;
    // Answers the raw usa_tef_tecban value, or 0 without a row, and leaves any decision to the
    // caller.
    return i("usa_tef_tecban");
}

QString ArmazemTerminal::mascaraFormas(int codCaixa)
{
    bool achou = false;
    const QSqlRecord r = db::primeiraLinha(m_db, QStringLiteral("SELECT FORMAS_PGTO FROM PARAMETROS WHERE COD_CAIXA = ?"),
                                       {codCaixa}, achou);
    // Empty text when the terminal has no PARAMETROS row.
    return achou ? db::texto(r.value(0)) : QString();
}

int ArmazemTerminal::lockumApp()
{
    // As in leParametros, the terminal is the first PARAMETROS row's, or 0 with no row; both reads
    // run inside one transaction that is committed at the end.
    db::Transaction transaction(m_db);
    transaction.requireActive();
    int codCaixa = 0;
    {
        QSqlQuery caixa = db::sql::executa(m_db, QStringLiteral("SELECT COD_CAIXA FROM PARAMETROS"), {});
        if (caixa.next())
            codCaixa = inteiro(caixa.value(0));
    }
    QSqlQuery lockum = db::sql::executa(m_db, QStringLiteral("SELECT LOCKUM_APP FROM PARAMETROS WHERE COD_CAIXA = ?"),
                                        {codCaixa});
    const int valor = lockum.next() ? inteiro(lockum.value(0)) : 0;
    // The query is finished before the commit, as avanca also does with its own query.
    lockum.finish();
    transaction.commit();
    return valor;
}

QVariant ArmazemTerminal::valorColuna(const QString &campo, const QString &tabela, const QString &chave, int valor)
{
    // The three names pass nomeSql before they are pasted in; only the key's value is bound.
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(nomeSql(campo), nomeSql(tabela), nomeSql(chave));
    // Only the first column of the answered row is used; if the list is empty, value(0) gives a
    // null QVariant instead of failing.
    return db::sql::leLinha(m_db, sql, {valor}, 1).value(0);
}

QVariant ArmazemTerminal::valorColuna(const QString &campo, const QString &tabela)
{
    const QString sql = QStringLiteral("SELECT %1 FROM %2").arg(nomeSql(campo), nomeSql(tabela));
    return db::sql::leLinha(m_db, sql, {}, 1).value(0);
}

QStringList ArmazemTerminal::nomesOperadores()
{
    QStringList nomes;
    // No row limit: every operator name in ADM, in the order the database returns them.
    for (const QSqlRecord &linha : db::sql::leLinhas(m_db, QStringLiteral("SELECT INFO1 FROM ADM"), {},
                                                     std::numeric_limits<int>::max()))
        nomes << linha.value(0).toString();
    return nomes;
}

std::optional<int> ArmazemTerminal::supervisor(const QString &senha, const QString &nivel)
{
    if (senha.size() > TamanhoMaximoTexto || nivel.size() > TamanhoMaximoTexto)
        return std::nullopt; // wider than the columns: no row can hold it
    // Matches the level in INFO3 and the password in INFO2. The size check above keeps both bound
    // texts within these VARCHAR(255) casts, and ORDER BY CODIGO makes the lowest code win when
    // several rows match.
    const QVariantList linha = db::sql::leLinha(
        m_db,
        QStringLiteral("SELECT CODIGO, INFO2 FROM ADM WHERE INFO3 = CAST(? AS VARCHAR(255)) "
                       "AND INFO2 = CAST(? AS VARCHAR(255)) ORDER BY CODIGO"),
        {nivel, senha}, 2);
    // A null INFO2 means no row was read, since a matching row holds the given password there.
    if (linha.value(1).isNull())
        return std::nullopt;
    return linha.value(0).toInt();
}

std::optional<ArmazemTerminal::Operador> ArmazemTerminal::operador(const QString &usuario, const QString &senha)
{
    if (usuario.size() > TamanhoMaximoTexto || senha.size() > TamanhoMaximoTexto)
        return std::nullopt;
    // Tries the user text first as the operator's code and then against the upper-cased name, so a
    // name matches only when the given text is already upper case; the first form that finds a row
    // wins.
    for (const char *coluna : {"CAST(CODIGO AS VARCHAR(20))", "UPPER(INFO1)"}) {
        const QList<QSqlRecord> linhas = db::sql::leLinhas(
            m_db,
            QStringLiteral("SELECT CODIGO, INFO1 FROM ADM WHERE %1 LIKE CAST(? AS VARCHAR(255)) "
                           "AND INFO2 = CAST(? AS VARCHAR(255)) ORDER BY CODIGO")
                .arg(QLatin1String(coluna)),
            {usuario, senha}, 1);
        if (!linhas.isEmpty())
            return Operador{linhas.first().value(0), linhas.first().value(1).toString()};
    }
    return std::nullopt;
}

QStringList ArmazemTerminal::separaNomes(const QString &texto)
{
    // The comma-text rules of the list the names were written with.
    QStringList nomes;
    const int n = texto.size();
    // Characters 1 to 32 count as blanks; a NUL (0) does not.
    auto branco = [&](int i) { return i < n && texto.at(i).unicode() >= 1 && texto.at(i).unicode() <= 32; };
    int i = 0;
    while (branco(i))
        ++i;
    // An empty or all-blank text gives an empty list; blanks, like commas, separate names, so "a
    // b" gives a and b.
    while (i < n) {
        QString nome;
        // A quoted name runs to its closing quote, a doubled quote stands for one quote, and any
        // commas or blanks inside are kept.
        if (texto.at(i) == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (texto.at(i) == QLatin1Char('"')) {
                    if (i + 1 < n && texto.at(i + 1) == QLatin1Char('"')) {
                        nome += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                nome += texto.at(i++);
            }
        } else {
            const int inicio = i;
            // An unquoted name ends at a comma or at any character up to 32; ",," yields an empty
            // name between them, so "a,,b" gives a, an empty text and b.
            while (i < n && texto.at(i).unicode() > 32 && texto.at(i) != QLatin1Char(','))
                ++i;
            nome = texto.mid(inicio, i - inicio);
        }
        nomes << nome;
        while (branco(i))
            ++i;
        if (i < n && texto.at(i) == QLatin1Char(',')) {
            // A trailing comma adds one last empty name: "a,b," gives a, b and an empty text.
            if (i + 1 == n)
                nomes << QString();
            do {
                ++i;
            } while (branco(i));
        }
    }
    return nomes;
}

} // namespace corvane::app
