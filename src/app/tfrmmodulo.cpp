#include "app/tfrmmodulo.h"

#include "nfce/emission/danfe/impressaovenda.h"
#include "nfce/emission/webservices/fiscalnfewebservicesowner.h"
#include "nfce/model/exceptions.h"

#include "app/codifica.h"
#include "core/money.h"
#include "app/consultas.h"
#include "app/erros.h"
#include "app/funcoes.h"
#include "app/globais.h"
#include "app/kdialog.h"
#include "app/log.h"
#include "platform/core/inifile.h"
#include "platform/core/paths.h"
#include "platform/database/erro.h"
#include "platform/database/firebird.h"
#include "platform/ui/dialogservice.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>

namespace corvane::app {

Tfrmmodulo *frmmodulo = nullptr;

namespace {

// The widest text bound against the operator columns (they are 40 characters wide).
constexpr int TamanhoMaximoTexto = 255;

QString nomeSql(const QString &nome)
{
    static const QRegularExpression valido(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*$"));
    if (!valido.match(nome).hasMatch())
        throw DatabaseError(QStringLiteral("Nome inválido numa consulta: \"%1\"").arg(nome));
    return nome;
}

// A column of a record that must be there (a missing column is a structure error).
QVariant coluna(const QSqlRecord &linha, const char *nome, bool achou)
{
    if (!achou)
        return QVariant();
    const int index = linha.indexOf(QLatin1String(nome));
    if (index < 0)
        throw DatabaseError(QStringLiteral("Coluna %1 não encontrada").arg(QLatin1String(nome)));
    return linha.value(index);
}

int inteiro(const QVariant &valor)
{
    return valor.isNull() ? 0 : valor.toInt();
}

void removeConexao(const char *nome)
{
    const QString name = QString::fromLatin1(nome);
    if (!QSqlDatabase::contains(name))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace

Tfrmmodulo::Tfrmmodulo(QObject *parent)
    : QObject(parent)
    , m_balanca(std::make_unique<BalancaSemDriver>())
    , m_fiscalNFCe(std::make_unique<nfce::TFiscalNFe>())
{
    setObjectName(QStringLiteral("frmmodulo"));
    nfce::InstalarWebServices(*m_fiscalNFCe);
    ConfiguracaoNFCe::ConfigurarComponenteInicial(*m_fiscalNFCe);
    m_fiscalNFCe->OnStatusChange = FiscalNFCeStatusChange;

    // The DANFE NFC-e printer with the settings it is stored with.
    m_fiscalDANFENFCe = std::make_unique<nfce::TFiscalNFeDANFCEFR>();
    nfce::TFiscalNFeDANFCEFR &danfe = *m_fiscalDANFENFCe;
    danfe.SetPathPDF(QStringLiteral("C:\\Corvanetek\\pdv\\PDF\\"));
    danfe.Logo = QStringLiteral("C:\\Corvanetek\\pdv\\Img\\logo-nfce.jpg");
    danfe.Sistema = QStringLiteral("Corvane PDV");
    danfe.MargemInferior = 0.8;
    danfe.MargemSuperior = 0.8;
    danfe.MargemEsquerda = 0.6;
    danfe.MargemDireita = 0.51;
    danfe.SetTipoDANFE(tiNFCe);
    danfe.ImprimeNomeFantasia = true;
    danfe.SetFiscalNFe(m_fiscalNFCe.get());
}

ConfiguracaoNFCe Tfrmmodulo::configuracaoNFCe()
{
    ConfiguracaoNFCe configuracao(conexao(), *m_fiscalNFCe, globais().CodCaixa);
    nfce::TFiscalNFeDANFCEFR *danfe = m_fiscalDANFENFCe.get();
    DANFeConfiguracao ligacao;
    ligacao.SetFastFile = [danfe](const QString &arquivo) { danfe->SetFastFile(arquivo); };
    ligacao.SetTipoNFCe = [danfe] { danfe->SetTipoDANFE(tiNFCe); };
    ligacao.SetLogo = [danfe](const QString &arquivo) { danfe->Logo = arquivo; };
    configuracao.SetDANFE(ligacao);
    return configuracao;
}

void Tfrmmodulo::ConfigurarNFCe()
{
    try {
        configuracaoNFCe().ConfigurarNFCe();
        m_recusaNFCe.clear();
    } catch (const nfce::EFiscalDFeException &e) {
        m_recusaNFCe = e.message();
        Log(QStringLiteral("Configuração da NFC-e recusada: ") + m_recusaNFCe);
        throw;
    } catch (const std::exception &e) {
        m_recusaNFCe = QString::fromUtf8(e.what());
        Log(QStringLiteral("Configuração da NFC-e recusada: ") + m_recusaNFCe);
        throw;
    }
}

Tfrmmodulo::~Tfrmmodulo()
{
    if (frmmodulo == this)
        frmmodulo = nullptr;
    removeConexao(NomeZBase);
    removeConexao(NomeConexaoServidor);
    removeConexao(NomeConexao);
}

QSqlDatabase Tfrmmodulo::conexao() const
{
    return QSqlDatabase::database(QString::fromLatin1(NomeConexao), false);
}

QSqlDatabase Tfrmmodulo::Conexao_Servidor() const
{
    // A connection closed by DesconectaBaseServidor opens again here, as the server queries
    // reopen it when they next run.
    QSqlDatabase db = QSqlDatabase::database(QString::fromLatin1(NomeConexaoServidor), false);
    if (db.isValid() && !db.isOpen() && globais().ServidorConectado)
        db.open();
    return db;
}

QSqlDatabase Tfrmmodulo::zBASE() const
{
    return QSqlDatabase::database(QString::fromLatin1(NomeZBase), false);
}

bool Tfrmmodulo::conectaServidor(const db::ConnectionSettings &settings, QString *erro)
{
    if (!db::openDatabase(QString::fromLatin1(NomeConexaoServidor), settings, erro).isOpen())
        return false;
    if (!db::openDatabase(QString::fromLatin1(NomeZBase), settings, erro).isOpen()) {
        removeConexao(NomeConexaoServidor);
        return false;
    }
    return true;
}

db::ConnectionSettings Tfrmmodulo::configuracaoServidor()
{
    const int caixa = globais().CodCaixa;
    db::ConnectionSettings s;
    s.host = RetornaStringTabela(QStringLiteral("BANCO_HOST"), QStringLiteral("PARAMETROS"),
                                 QStringLiteral("COD_CAIXA"), caixa).trimmed();
    s.path = RetornaStringTabela(QStringLiteral("BANCO_CAMINHO_BASE"), QStringLiteral("PARAMETROS"),
                                 QStringLiteral("COD_CAIXA"), caixa).trimmed();
    const bool embutido = s.host.isEmpty() || s.host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0
                          || s.host == QLatin1String("127.0.0.1");
    if (embutido)
        s.path = localPath(s.path);
    const IniFile ini(programPath(QStringLiteral("CFG/cfg.ini")));
    s.user = ini.readString(QStringLiteral("Servidor"), QStringLiteral("Usuario"), QStringLiteral("SYSDBA"));
    s.password = ini.readString(QStringLiteral("Servidor"), QStringLiteral("Senha"));
    return s;
}

void Tfrmmodulo::ConectaBaseServidor()
{
    const db::ConnectionSettings s = configuracaoServidor();
    if (s.path.isEmpty())
        throw db::DatabaseError(QStringLiteral("O caminho do banco de dados do servidor (BANCO_CAMINHO_BASE) "
                                               "não está configurado."));
    QString erro;
    if (!conectaServidor(s, &erro))
        throw db::DatabaseError(erro);
    globais().ServidorConectado = true;
}

void Tfrmmodulo::DesconectaBaseServidor()
{
    QSqlDatabase db = QSqlDatabase::database(QString::fromLatin1(NomeConexaoServidor), false);
    if (db.isOpen())
        db.close();
}

void Tfrmmodulo::desconectaServidor()
{
    removeConexao(NomeZBase);
    removeConexao(NomeConexaoServidor);
}

QSqlRecord Tfrmmodulo::primeiraLinha(const QString &sql, const QVariantList &valores, bool *achou)
{
    return app::primeiraLinha(conexao(), sql, valores, *achou);
}

QVariant Tfrmmodulo::primeiroValor(const QString &sql, const QVariantList &valores)
{
    bool achou = false;
    const QSqlRecord linha = primeiraLinha(sql, valores, &achou);
    return achou ? linha.value(0) : QVariant();
}

int Tfrmmodulo::RetornaIntegerTabela(const QString &CampoRetorno, const QString &TABELA,
                                     const QString &Campochave, int ValorChave)
{
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                            .arg(nomeSql(CampoRetorno), nomeSql(TABELA), nomeSql(Campochave));
    return inteiro(primeiroValor(sql, {ValorChave}));
}

QString Tfrmmodulo::RetornaStringTabela(const QString &CampoRetorno, const QString &TABELA,
                                        const QString &Campochave, int ValorChave)
{
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                            .arg(nomeSql(CampoRetorno), nomeSql(TABELA), nomeSql(Campochave));
    return texto(primeiroValor(sql, {ValorChave}));
}

QVariant Tfrmmodulo::RetornaCampoTabela(const QString &CampoRetorno, const QString &TABELA)
{
    const QString sql = QStringLiteral("SELECT %1 FROM %2").arg(nomeSql(CampoRetorno), nomeSql(TABELA));
    return primeiroValor(sql, {});
}

QVariant Tfrmmodulo::Iif(bool Condicao, const QVariant &Verdadeiro, const QVariant &Falso)
{
    return Condicao ? Verdadeiro : Falso;
}

QString Tfrmmodulo::StrToHex(const QString &S)
{
    static const char digitos[] = "0123456789ABCDEF";
    QString result;
    result.reserve(S.size() * 2);
    for (const QChar c : S) {
        const int byte = c.unicode() & 0xFF;
        result += QLatin1Char(digitos[byte >> 4]);
        result += QLatin1Char(digitos[byte & 0x0F]);
    }
    return result;
}

QStringList Tfrmmodulo::separaNomes(const QString &texto)
{
    // The comma-text rules of the list the names were written with.
    QStringList nomes;
    const int n = texto.size();
    auto branco = [&](int i) { return i < n && texto.at(i).unicode() >= 1 && texto.at(i).unicode() <= 32; };
    int i = 0;
    while (branco(i))
        ++i;
    while (i < n) {
        QString nome;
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
            while (i < n && texto.at(i).unicode() > 32 && texto.at(i) != QLatin1Char(','))
                ++i;
            nome = texto.mid(inicio, i - inicio);
        }
        nomes << nome;
        while (branco(i))
            ++i;
        if (i < n && texto.at(i) == QLatin1Char(',')) {
            if (i + 1 == n)
                nomes << QString();
            do {
                ++i;
            } while (branco(i));
        }
    }
    return nomes;
}

QString Tfrmmodulo::codifica(const QString &TABELA)
{
    return SequenciaC000000(zBASE()).codificaModulo(TABELA);
}

bool Tfrmmodulo::DataModuleCreate()
{
    QSqlRecord parametros;
    bool temParametros = false;
    try {
        // 1. The local connection.
        const QString caminho = programPath(QStringLiteral("BD/DATPDV.FDB"));
        if (!QFileInfo::exists(caminho))
            throw DatabaseError(QStringLiteral("%1 não existe").arg(caminho));
        db::ConnectionSettings settings;
        settings.path = caminho;
        QString erro;
        if (!db::openDatabase(QString::fromLatin1(NomeConexao), settings, &erro).isOpen())
            throw DatabaseError(erro);
        // 2.-4. The terminal and its parameters, the scale.
        leParametros(parametros, temParametros);
    } catch (const std::exception &e) {
        try {
            Log(QStringLiteral("Erro ao conectar ao banco de dados local: ") + QString::fromStdString(e.what()));
        } catch (...) {
        }
        removeConexao(NomeConexao);
        KDialog(MensagemFalhaBancoLocal(), QStringLiteral("Corvane"), 1, false);
        return false;
    }

    // 6.-13. Past the connection a failure is told and the start-up goes on.
    auto relata = [](const QString &onde, const std::exception &e) {
        const QString mensagem = onde + QString::fromStdString(e.what());
        try {
            Log(mensagem);
        } catch (...) {
        }
        KDialog(mensagem, QStringLiteral("Corvane"), 1, false);
    };
    int usaTefTecban = 0;
    try {
        usaTefTecban = leConfig();
    } catch (const std::exception &e) {
        relata(QStringLiteral("Erro ao ler as configurações da loja: "), e);
    }
    CarregaFormasPgto();
    try {
        leParametrosFinais(parametros, temParametros, usaTefTecban);
    } catch (const std::exception &e) {
        relata(QStringLiteral("Erro ao ler os parâmetros do caixa: "), e);
    }
    return true;
}

void Tfrmmodulo::CarregaFormasPgto()
{
    m_tbForma_Pgto.clear();
    bool ok = false;
    try {
        const Globais &g = globais();
        const QString mascara =
            RetornaStringTabela(QStringLiteral("FORMAS_PGTO"), QStringLiteral("PARAMETROS"),
                                QStringLiteral("COD_CAIXA"), g.CodCaixa);
        ok = montaFormasPgto(g, mascara, m_tbForma_Pgto);
    } catch (const std::exception &e) {
        try {
            Log(QStringLiteral("Ao carregar as formas de pagamento: ") + QString::fromStdString(e.what()));
        } catch (...) {
        }
    }
    if (!ok) {
        const QString titulo = globais().TituloAplicacao.isEmpty() ? QStringLiteral("Corvane")
                                                                   : globais().TituloAplicacao;
        ui::dialogs().information(titulo, QString::fromUtf8(MensagemErroFormasPgto));
    }
}

int Tfrmmodulo::tbeFormaparaIntTipo(const QString &forma) const
{
    return tipoDaForma(m_tbForma_Pgto, forma);
}

bool Tfrmmodulo::GerenteLiberou(const QString &senha, const QString &nivel)
{
    if (senha.size() > TamanhoMaximoTexto || nivel.size() > TamanhoMaximoTexto)
        return false; // wider than the columns: no row can hold it
    bool achou = false;
    const QSqlRecord linha = primeiraLinha(
        QStringLiteral("SELECT CODIGO, INFO2 FROM ADM WHERE INFO3 = CAST(? AS VARCHAR(255)) "
                       "AND INFO2 = CAST(? AS VARCHAR(255)) ORDER BY CODIGO"),
        {nivel, senha}, &achou);
    if (!achou || linha.value(1).isNull())
        return false;
    globais().CodGerente = linha.value(0).toInt();
    return true;
}

void Tfrmmodulo::leParametros(QSqlRecord &p, bool &achou)
{
    Globais &g = globais();
    g.CodCaixa = inteiro(RetornaCampoTabela(QStringLiteral("COD_CAIXA"), QStringLiteral("PARAMETROS")));

    achou = false;
    p = primeiraLinha(QStringLiteral("SELECT * FROM PARAMETROS WHERE COD_CAIXA = ?"), {g.CodCaixa}, &achou);
    auto i = [&](const char *nome) { return inteiro(coluna(p, nome, achou)); };
    auto t = [&](const char *nome) { return texto(coluna(p, nome, achou)); };

    g.iImpressora = i("IMPRESSORA_TIPO");
    if (g.iImpressora == 0)
        g.TipoImpressora = SemImpressora;
    else if (g.iImpressora == 1)
        g.TipoImpressora = NaoFiscal;
    g.iGaveta = i("GAVETA_TIPO");
    if (g.iGaveta == 0)
        g.GavetaImpressora = SemGaveta;
    else if (g.iGaveta == 1)
        g.GavetaImpressora = GavImpNaoFiscal;
    g.CaixaAutoLogin = i("CAIXA_ALOGIN");
    g.CopiasDanfe = i("DANFE_COPIAS");
    g.IdentificaVendedor = i("IDENTIFICA_VENDEDOR");
    g.SolicitaIdCupom = i("SOLICITA_ID_CUPOM");
    g.BloqueiaEstoqueNegativo = i("BLOCK_ESTQ_NEG") == 0;
    g.FechamentoAgrupaVendedor = i("FECHAMENTO_AGRUPARVENDEDOR") == 0;
    g.ExibeEstoqueVenda = i("EXIBE_ESTQ_VENDA") == 0;
    g.DescAcres = t("DESC_ACRES");
    g.SufixoDanfe = nfce::SufixoTemplateDANFE(i("TIPODANFENFCE"));
    g.hab_touch = i("HAB_TOUCH") == 0;

    // The scale: its errors never stop the start-up.
    try {
        g.ServidorConectado = false;
        m_balanca->Desativar();
        const int modelo = i("BALANCA_MODELO");
        if (modelo != 0) {
            m_balanca->setModelo(modelo);
            m_balanca->setVelocidade(i("BALANCA_VELOCIDADE"));
            m_balanca->setPorta(t("BALANCA_PORTA"));
            g.BalancaTimeout = i("BALANCA_TIMEOUT");
        }
    } catch (const std::exception &) {
        g.ServidorConectado = false;
    }
}

void Tfrmmodulo::leParametrosFinais(const QSqlRecord &p, bool achou, int usaTefTecban)
{
    Globais &g = globais();
    auto i = [&](const char *nome) { return inteiro(coluna(p, nome, achou)); };
    auto t = [&](const char *nome) { return texto(coluna(p, nome, achou)); };

    g.AutorizaCanItem = i("AUTORIZA_CAN_ITEM") == 0;
    g.AutorizaCanCupom = i("AUTORIZA_CAN_CUPOM") == 0;
    g.AutorizaDescAcres = i("AUTORIZA_DESC_ACRES") == 0;
    g.AutorizaFechamento = i("AUTORIZA_FECHAMENTO") == 0;
    g.CadastraCheque = i("CADASTRA_CHEQUE") == 0;
    g.CadastraCred = i("CADASTRA_CRED") == 0;

    g.PastaAplicativo = PastaAplicativo() + QLatin1Char('/');
    // The configuration folder keeps its name in whatever letter case it was installed with
    // ("CFG" in a shop); names here are compared ignoring case, as on the system it came from.
    QString pastaCfg = QStringLiteral("cfg");
    for (const QString &nome : QDir(PastaAplicativo()).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (nome.compare(pastaCfg, Qt::CaseInsensitive) == 0) {
            pastaCfg = nome;
            break;
        }
    }
    g.PastaCfg = g.PastaAplicativo + pastaCfg;
    g.ArquivoCfg = QStringLiteral("cfg.ini");
    g.CaminhoCfgIni = g.PastaCfg + QLatin1Char('/') + g.ArquivoCfg;

    g.BalancaDigitos = i("BALANCA_NDIGITOS");
    g.HabLogo = i("HAB_LOGO") == 0;
    g.CaminhoLogo = t("CAMINHO_LOGO");
    g.ModuloAtivado = i("MODULO_ATIVADO") == 0;
    g.SerieCaixa = QStringLiteral("CX") + StrZero(g.CodCaixa, 3);
    g.CasasDecimais = core::casasDecimais(i("CONFERE_CASA_DECIMAL"));
    g.HabTEF = i("HAB_TEF") == 0;
    g.UsaTefTecban = g.HabTEF && usaTefTecban == 1;
    if (t("EMAIL_OP").startsWith(QLatin1Char('1')))
        g.EnviaEmailFechamento = true;
    g.EmailDestinatario = t("EMAIL_ENDREC");
}

int Tfrmmodulo::leConfig()
{
    Globais &g = globais();
    // The settings row is the one without a parameter name; the others are name/value rows.
    bool achou = false;
    const QSqlRecord c = primeiraLinha(
        QStringLiteral("SELECT FIRST 1 * FROM CONFIG WHERE PARNOM IS NULL ORDER BY CODIGO"), {}, &achou);
    auto i = [&](const char *nome) { return inteiro(coluna(c, nome, achou)); };
    auto t = [&](const char *nome) { return texto(coluna(c, nome, achou)); };

    g.SenhaDesconto = i("senha_desconto");
    const QVariant desconto = coluna(c, "desconto_maximo", achou);
    g.DescontoMaximo = desconto.isNull() ? 0.0 : desconto.toDouble();
    g.ComprovanteCrediario = i("COMPROVANTE_CREDIARIO");
    g.ComprovanteCrediarioProduto = i("COMPROVANTE_CREDIARIO_PRODUTO");
    g.TotalizadorNFCrediario = t("TOTALIZADOR_NF_CREDIARIO");
    g.NomeTotalizadorNFCrediario = t("Nome_TOTALIZADOR_NF_CREDIARIO");
    g.TotalizadorNFRecebimento = t("TOTALIZADOR_NF_RECEBIMENTO");
    g.NomeTotalizadorNFRecebimento = t("Nome_TOTALIZADOR_NF_RECEBIMENTO");
    g.TotalizadorSangria = t("totalizador_sangria");
    g.TotalizadorSuprimento = t("totalizador_suprimento");
    if (achou) {
        g.FormasCheque = separaNomes(t("forma_cheque"));
        g.FormasCartaoCredito = separaNomes(t("forma_cartao_credito"));
        g.FormasCartaoDebito = separaNomes(t("forma_cartao_debito"));
        g.FormasCrediario = separaNomes(t("forma_crediario"));
        g.FormasConvenio = separaNomes(t("forma_convenio"));
        g.FormasDinheiro = separaNomes(t("forma_dinheiro"));
        g.FormasValeAlimentacao = separaNomes(t("forma_vale_alimentacao"));
        g.FormasValeRefeicao = separaNomes(t("forma_vale_refeicao"));
        g.FormasValeCombustivel = separaNomes(t("forma_vale_combustivel"));
        g.FormasValePresente = separaNomes(t("forma_vale_presente"));
        g.FormasOutras = separaNomes(t("forma_outras"));
    }
    g.MudaQtde = i("muda_qtde") == 1;
    g.MudaUnitario = i("muda_unitario") == 1;
    g.MudaTotal = i("muda_total") == 1;
    return i("usa_tef_tecban");
}

} // namespace corvane::app
