#include "sale/module/modulovenda.h"
#include "core/relogio.h"

#include "platform/core/log.h"
#include "nfce/emission/component/fiscalnfe.h"
#include "nfce/emission/webservices/fiscalnfewebservices.h"
#include "sale/ui/cancelamentovenda.h"
#include "sale/ui/fechamentovenda.h"
#include "sale/closing/impressoracamada.h"
#include "platform/core/paths.h"
#include "platform/core/processos.h"
#include "platform/database/firebird.h"
#include "platform/ports/portwriter.h"
#include "platform/ui/inputlock.h"
#include "platform/ui/scripteddialogservice.h"
#include "report/escpos.h"
#include "report/reporterror.h"
#include "sale/module/arquivosmodulo.h"
#include "sale/module/despachantemodulo.h"
#include "sale/module/exportacoesmodulo.h"
#include "sale/module/modulostore.h"
#include "sale/module/pedidomodulo.h"
#include "sale/core/mapateclas.h"
#include "sale/store/sqlvenda.h"
#include "sale/ui/janelascliente.h"
#include "sale/ui/janelasvenda.h"
#include "sale/ui/painelfechamento.h"
#include "sale/ui/tfrmvenda.h"

#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScopeGuard>
#include <QSqlRecord>

#include <algorithm>
#include <cmath>
#include <memory>

namespace corvane::sale::modulo {

namespace {

QString &pastaRelatorios()
{
    static QString p;
    return p;
}

// The template `nome` + `sufixo` + ".fr3" of the Report folder; without the DANFE suffix when the
// shop has no template of that printer kind.
QString relatorio(const QString &nome, const QString &sufixo = QString())
{
    const QString pasta = pastaRelatorios().isEmpty() ? programPath(QStringLiteral("Report")) : pastaRelatorios();
    const QString comSufixo = pasta + QLatin1Char('/') + nome + sufixo + QStringLiteral(".fr3");
    if (sufixo.isEmpty() || QFile::exists(comSufixo))
        return comSufixo;
    return pasta + QLatin1Char('/') + nome + QStringLiteral(".fr3");
}

void enter(QWidget *w)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// PARAMETROS.TEXTO_RODAPE of the terminal (empty when unreadable: the slip still prints).
QString rodape(QSqlDatabase db, int codCaixa)
{
    try {
        return leRodape(db, codCaixa);
    } catch (const sql::ErroBanco &e) {
        corvane::LogSemFalha(QStringLiteral("Rodapé ilegível: ") + e.texto);
        return {};
    }
}

QString br(double v) { return QString::number(v, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(',')); }

void soma(void (*somaContador)(QSqlDatabase, int, int), QSqlDatabase db, int codCaixa, int n)
{
    try {
        somaContador(db, codCaixa, n);
    } catch (const sql::ErroBanco &e) {
        corvane::LogSemFalha(QStringLiteral("Erro ao somar num batidos: ") + e.texto);
    }
}

// The order under way: the order whose items the companion had put on the open coupon and whose
// preparation slips went to the kitchen, and how many of each slip (by a fingerprint of what it
// says). The order is known by itself, not by the command that carried it: by its number (the
// terminal's order counter, which grows once an order is sold or abandoned after a slip carried
// its number) and the coupon its items are on, so that the order sold again under another command
// (CONTINUA after an error, also after the program stopped or restarted) sends the kitchen only
// the slips it was not sent yet, and another order never joins its items. An item's preparation
// slip sent before the order is sold (command 5) starts it too, with no coupon yet. It lives in
// the program folder (PedidoCozinha.txt: the program folder, the order's number, its coupon (empty
// before its items are on one) and the command file that last carried it, then "count
// fingerprint" per slip), written whole at each change (a new file renamed over the old one). A
// file that cannot be read, or that another program folder wrote, is no memory: the slips are
// printed again rather than lost. Forgotten (the file removed) once the order is sold or
// abandoned.
class PedidoEmCurso
{
public:
    PedidoEmCurso() : m_arquivo(programPath(QStringLiteral("PedidoCozinha.txt"))) { le(); }

    bool existe() const { return m_numero > 0; }
    int numero() const { return m_numero; }
    const QString &cupom() const { return m_cupom; }
    const QString &id() const { return m_id; }
    // A kitchen slip went out with the order's number.
    bool numeroImpresso() const { return existe() && !m_slips.isEmpty(); }

    // The memory of order `numero` only: one of another number is an order sold or abandoned
    // some other way (the counter moved), and is forgotten.
    void confere(int numero)
    {
        if (existe() && numero != m_numero)
            esquece();
    }
    // Order `numero`'s items go on coupon `cupom`, carried by command file ENV`id`.xml; the
    // slips the order was already sent are kept.
    void inicia(int numero, const QString &cupom, const QString &id)
    {
        if (numero != m_numero)
            m_slips.clear();
        m_numero = numero;
        m_cupom = cupom;
        m_id = id;
        grava();
    }
    // An item's preparation slip of order `numero` went to the kitchen before its sale (command 5):
    // the order is under way, its items on no coupon yet when it is a new one.
    void preparou(int numero, const QString &slip)
    {
        if (numero != m_numero) {
            m_slips.clear();
            m_cupom.clear();
            m_id.clear();
        }
        m_numero = numero;
        imprimiu(QStringLiteral("PED") + QChar(0x1f) + slip);
    }
    int impressos(const QString &slip) const { return m_slips.value(digital(slip)); }
    // Recorded once the slip went to the kitchen; a failure to record is logged (the slip is out).
    void imprimiu(const QString &slip)
    {
        ++m_slips[digital(slip)];
        grava();
    }
    void esquece()
    {
        m_numero = 0;
        m_cupom.clear();
        m_id.clear();
        m_slips.clear();
        if (QFile::exists(m_arquivo) && !QFile::remove(m_arquivo))
            corvane::LogSemFalha(QStringLiteral("Preparo do pedido não esquecido: %1").arg(m_arquivo));
    }

private:
    // The program folder as the file names it: a copy brought from elsewhere names another.
    static QString pasta()
    {
        const QString canonica = QFileInfo(PastaAplicativo()).canonicalFilePath();
        return canonica.isEmpty() ? PastaAplicativo() : canonica;
    }
    static QByteArray digital(const QString &slip)
    {
        return QCryptographicHash::hash(slip.toUtf8(), QCryptographicHash::Sha1).toHex();
    }
    static bool semQuebra(const QString &t) { return !t.contains(QLatin1Char('\n')) && !t.contains(QLatin1Char('\r')); }
    void grava()
    {
        QSaveFile f(m_arquivo);
        QByteArray texto;
        if (semQuebra(pasta()) && semQuebra(m_cupom) && semQuebra(m_id)) {
            texto = pasta().toUtf8() + '\n' + QByteArray::number(m_numero) + '\n' + m_cupom.toUtf8() + '\n'
                    + m_id.toUtf8() + '\n';
            for (auto it = m_slips.cbegin(); it != m_slips.cend(); ++it)
                texto += QByteArray::number(it.value()) + ' ' + it.key() + '\n';
        } // else an empty file: no memory, the slips printed again rather than lost
        if (!f.open(QIODevice::WriteOnly) || f.write(texto) != texto.size() || !f.commit())
            corvane::LogSemFalha(QStringLiteral("Pedido %1: preparo não registrado em %2: %3")
                                     .arg(m_numero)
                                     .arg(m_arquivo, f.errorString()));
    }
    void le()
    {
        QFile f(m_arquivo);
        if (!f.open(QIODevice::ReadOnly))
            return;
        const QList<QByteArray> linhas = f.readAll().split('\n');
        if (linhas.size() < 5 || QString::fromUtf8(linhas[0]) != pasta())
            return; // another program folder's, an earlier program's or cut short: no memory
        bool ok = false;
        const int numero = linhas[1].toInt(&ok);
        if (!ok || numero <= 0)
            return;
        QHash<QByteArray, int> slips;
        for (qsizetype i = 4; i < linhas.size(); ++i) {
            if (linhas[i].isEmpty())
                continue;
            const QList<QByteArray> campos = linhas[i].split(' ');
            const int n = campos.value(0).toInt(&ok);
            if (campos.size() != 2 || !ok || n <= 0 || campos[1].size() != 40)
                return; // not ours, or cut short: no memory
            slips.insert(campos[1], n);
        }
        m_numero = numero;
        m_cupom = QString::fromUtf8(linhas[2]);
        m_id = QString::fromUtf8(linhas[3]);
        m_slips = slips;
    }

    QString m_arquivo;
    int m_numero = 0; // 0: no order under way
    QString m_cupom;
    QString m_id;
    QHash<QByteArray, int> m_slips;
};

// The commands on one sale screen.
class ExecutorVenda : public ExecutorModulo
{
public:
    explicit ExecutorVenda(TfrmVenda &tela) : m_tela(tela) {}

    bool vendaGravada = false;

    ResultadoComando executa(int tipo, const QString &texto, const QString &id) override
    {
        SessaoVenda &s = m_tela.sessao();
        const core::ConfiguracaoTerminal &g = terminal();
        switch (tipo) {
        case 0:
            if (leTipoGaveta(s.banco(), g.CodCaixa) == 1) {
                const QString r = AbreGaveta(s.banco(), g.CodCaixa, m_tela.ambiente().caixa().PortaGaveta);
                if (r != QLatin1String("OK"))
                    throw ErroComando(r);
            }
            return {};
        case 2:
            return {QString::number(leNumeroPedido(s.banco(), g.CodCaixa))};
        case 3:
            return {QString::number(leNumeroBatidos(s.banco(), g.CodCaixa))};
        case 5:
            return preparo(id);
        case 14:
            m_tela.showMinimized();
            if (QWidget *principal = m_tela.parentWidget())
                principal->window()->showMinimized();
            return {};
        case 99:
            return pedido(texto, id);
        case 100:
        case 101: {
            ExportacoesModulo e(s.banco(), pastaModulo());
            if (tipo == 101) {
                e.exportaClientes();
            } else {
                ListasFormas f;
                for (const auto *l : {&g.FormasDinheiro, &g.FormasCheque, &g.FormasCartaoCredito,
                                      &g.FormasCartaoDebito, &g.FormasCrediario, &g.FormasConvenio,
                                      &g.FormasValeAlimentacao, &g.FormasValeRefeicao, &g.FormasValeCombustivel,
                                      &g.FormasValePresente, &g.FormasOutras})
                    f << l->value_or(QStringList{});
                e.exportaTudo(f);
            }
            return {};
        }
        case 1:
            statusAutoridade();
            return {};
        case 4:
        case 11:
            if (!Cancela_cupom_fechado(m_tela, tipo == 4 ? QString() : texto.trimmed(), true))
                throw ErroComando(QStringLiteral("Erro de cancelamento de cupom : 'SEFAZ OFFLINE'"));
            return {};
        case 7:
            dadosCliente(texto);
            return {};
        case 12:
            reimprimePedido(texto);
            return {};
        case 6:
            novoCliente(id);
            return {};
        case 8:
        case 13: {
            // The till's closing, or the operator's: the window of Ctrl+F / Ctrl+Shift+F, with
            // the keyboard's own rules (no till closing while a sale is open). Answered by what
            // happened: a closing not finished is an error.
            const auto fechamento = janelasVenda().resposta<FechamentoModulo>();
            if (!fechamento)
                throw ErroComando(naoDisponivel(tipo));
            recusaComVendaAberta(tipo == 8 ? Comando::FecharCaixa : Comando::TrocarOperador);
            const QString erro = fechamento(m_tela, tipo == 8);
            if (!erro.isEmpty())
                throw ErroComando(erro);
            return {};
        }
        case 9:
        case 10: {
            const MovimentoModulo m = leMovimento(texto);
            const auto movimento = janelasVenda().resposta<MovimentoCaixaModulo>();
            if (!movimento)
                throw ErroComando(naoDisponivel(tipo));
            recusaComVendaAberta(tipo == 9 ? Comando::Sangria : Comando::Suprimento);
            const QString erro = movimento(m_tela, tipo == 9, m.valor, m.motivo);
            if (!erro.isEmpty())
                throw ErroComando(erro);
            return {};
        }
        default:
            return {}; // a number no command uses: "OK", nothing done
        }
    }

private:
    static QString naoDisponivel(int tipo)
    {
        return QStringLiteral("Comando %1 não disponível neste terminal").arg(tipo);
    }

    void recusaComVendaAberta(Comando c)
    {
        if (!avaliaComando(c, m_tela.sessao().EstadoCupom.aberto).permitido)
            throw ErroComando(QStringLiteral("Venda Aberta!"));
    }

    // The order under way is abandoned, `numero` the order counter: when a kitchen slip carried the
    // order's number, the counter passes it first, so that no other order's slips carry it again
    // (also after a restart: the counter is the terminal's row, the order under way its file). A
    // counter that cannot be moved is the error, the order kept for the next try. Answers the
    // counter now.
    int abandonaPedido(int numero)
    {
        SessaoVenda &s = m_tela.sessao();
        m_pedido.confere(numero);
        if (m_pedido.numeroImpresso()) {
            somaNumeroPedido(s.banco(), terminal().CodCaixa, 0);
            corvane::LogSemFalha(QStringLiteral("Pedido %1 abandonado depois de impresso na cozinha: o próximo pedido é o %2.")
                                     .arg(numero)
                                     .arg(numero + 1));
            ++numero;
        }
        m_pedido.esquece();
        return numero;
    }

    // The open coupon cancelled as the module cancels it: nobody is at the till, so no supervisor
    // is asked; a closing panel is left first. An error while the coupon stays open.
    void cancelaCupomAberto()
    {
        SessaoVenda &s = m_tela.sessao();
        if (auto *p = m_tela.findChild<PainelFechamento *>(QStringLiteral("pn_fechamento")); p && p->isVisible())
            p->cancelar();
        if (!s.EstadoCupom.aberto)
            return;
        if (!cancelaCupomAbertoSemAutorizacao(m_tela) || s.EstadoCupom.aberto)
            throw ErroComando(QStringLiteral("Erro de cancelamento de cupom : '%1'").arg(s.mensagem().trimmed()));
    }

    // Command 6: the customer of CLI.xml recorded on this till under the next customer code
    // of the shop's server. Not recorded is an error (the file stays for a later try).
    void novoCliente(const QString &id)
    {
        const QString arquivo = pastaModulo() + QStringLiteral("/CLI.xml");
        const ClienteModulo c = leClienteModulo(arquivo);
        const int codigo = Grava_Cliente_Modulo(c);
        corvane::LogSemFalha(QStringLiteral("Módulo: cliente %1 - %2 gravado.").arg(codigo).arg(c.nome));
        QFile::remove(arquivo);
        Responde_Modulo(pastaComandos(), 6, QStringLiteral("REALIZAR"), id, QString());
    }

    int Grava_Cliente_Modulo(const ClienteModulo &c)
    {
        const QString falha = QStringLiteral("Cliente não gravado : '%1'");
        ServidorLoja &servidor = m_tela.ambiente().servidor();
        if (!servidor.disponivel())
            throw ErroComando(falha.arg(QStringLiteral("servidor não configurado")));
        // No one at the till: a question is answered No and its text becomes the error.
        ui::ScriptedDialogService semOperador;
        if (!servidor.conectado()) {
            try {
                servidor.conecta();
            } catch (const std::exception &e) {
                throw ErroComando(falha.arg(QString::fromUtf8(e.what())));
            }
        }
        struct Desconecta
        {
            ServidorLoja &s;
            ~Desconecta() { s.desconecta(); }
        } desconecta{servidor};
        bool ok = false;
        const int codigo = servidor.codifica(QStringLiteral("000007")).toInt(&ok);
        if (!ok || codigo <= 0)
            throw ErroComando(falha.arg(semOperador.messageTexts().value(0, QStringLiteral("código indisponível"))
                                            .simplified()));
        QSqlDatabase local = m_tela.sessao().banco();
        try {
            gravaClienteModulo(local, codigo, c);
        } catch (const sql::ErroBanco &e) {
            throw ErroComando(falha.arg(e.texto));
        }
        return codigo;
    }

    // Command 1: the authority answers (status 107), else "SEFAZ OFFLINE".
    void statusAutoridade()
    {
        const QString offline = QStringLiteral("Erro de status : 'SEFAZ OFFLINE'");
        AmbienteVenda &ambiente = m_tela.ambiente();
        ::corvane::nfce::TFiscalNFe *componente = ambiente.componenteNFCe();
        if (!componente)
            throw ErroComando(offline);
        try {
            ambiente.configuraNFCe();
            ::corvane::nfce::IWebServicesNFe *ws = componente->WebServices();
            if (!ws)
                throw ErroComando(offline);
            ws->StatusServicoExecutar();
            if (ws->StatusServicoCStat() != 107)
                throw ErroComando(offline);
        } catch (const ErroComando &) {
            throw;
        } catch (...) {
            throw ErroComando(offline);
        }
    }

    // Command 7: the customer's data slip (Report/InformacoesCliente.fr3).
    void dadosCliente(const QString &texto)
    {
        bool ok = false;
        const int codigo = texto.trimmed().toInt(&ok);
        QHash<QString, QString> variaveis;
        if (ok)
            variaveis = variaveisInformacoesCliente(m_tela.armazem().clientes(), codigo);
        if (variaveis.isEmpty())
            throw ErroComando(QStringLiteral("Cliente não encontrado : '%1'").arg(texto.trimmed().left(20)));
        if (!impressaoRelatorio())
            throw ErroComando(QStringLiteral("Impressão de relatório indisponível"));
        try {
            impressaoRelatorio()(&m_tela, QStringLiteral("Report/InformacoesCliente.fr3"), variaveis);
        } catch (const report::ReportError &e) {
            throw ErroComando(e.message());
        }
    }

    // Command 12: the coupon of order `texto` + 1 stored since the till was opened, reprinted.
    // No such coupon is an error (never the last coupon instead).
    void reimprimePedido(const QString &texto)
    {
        const QString erro = QStringLiteral("Erro de reimpressao de cupom : '?'");
        bool ok = false;
        const int pedido = texto.trimmed().toInt(&ok) + 1;
        if (!ok)
            throw ErroComando(erro);
        SessaoVenda &s = m_tela.sessao();
        const QDateTime agora = core::agora();
        const core::EstadoCaixa &caixa = m_tela.ambiente().caixa();
        const QDateTime abertura = caixa.DataAbertura.isValid() ? caixa.DataAbertura : agora.addDays(-1);
        const QString numero = numeroCupomDoPedido(s.banco(), pedido, abertura, agora.addSecs(24 * 60 * 60));
        corvane::LogSemFalha(QStringLiteral("Brivanta - Pedido %1 - %2 reimpresso.").arg(pedido).arg(numero));
        if (numero.isEmpty() || !m_tela.reimprime_cupom_fechado(numero))
            throw ErroComando(erro);
    }

    // Prints one preparation slip on the kitchen printer (else the receipt printer).
    void imprimeSlip(const QString &modelo, const QHash<QString, QString> &variaveis, const QString &porta)
    {
        try {
            const report::PreparedReport r = preparaRelatorio(modelo, variaveis);
            QString erro;
            if (!ports::writePortJob(porta, report::receiptBytes(r), &erro))
                throw ErroComando(erro);
        } catch (const report::ReportError &e) {
            throw ErroComando(e.message());
        }
    }

    QString portaCozinha() const
    {
        const core::EstadoCaixa &caixa = m_tela.ambiente().caixa();
        if (!caixa.PortaImpressoraCozinha.trimmed().isEmpty())
            return caixa.PortaImpressoraCozinha;
        return m_tela.sessao().PortaImpressora.isEmpty() ? QStringLiteral("LPT1") : m_tela.sessao().PortaImpressora;
    }

    ResultadoComando preparo(const QString &id)
    {
        const QString arquivo = pastaComandos() + QStringLiteral("/PED") + id + QStringLiteral(".xml");
        const ItemPedido i = leItemPedido(arquivo);
        if (i.tamanho == QLatin1String("X"))
            return {};
        const int numero = leNumeroPedido(m_tela.sessao().banco(), terminal().CodCaixa);
        m_pedido.confere(numero);
        imprimeSlip(relatorio(QStringLiteral("impbrivantaBatido")),
                    {{QStringLiteral("classebatido"), i.tipo},
                     {QStringLiteral("tamanhobatido"), i.tamanho},
                     {QStringLiteral("listafrutas"), i.listaFrutas()},
                     {QStringLiteral("listaextras"), i.listaExtras(false)},
                     {QStringLiteral("numbatido"), QString::number(numero)}},
                    portaCozinha());
        // The number is on the kitchen's paper: an order abandoned now does not leave it to the next.
        m_pedido.preparou(numero, QStringList{i.tipo, i.tamanho, i.listaFrutas(), i.listaExtras(false)}.join(QChar(0x1f)));
        QFile::remove(arquivo);
        return {};
    }

    void registra(const QString &referencia, const QString &textoNaoAchado, bool extra)
    {
        SessaoVenda &s = m_tela.sessao();
        if (!s.Localizar_Produto(referencia)) {
            if (extra)
                s.Imprime_display(QStringLiteral("PRODUTO NÃO ENCONTRADO!"), CorMensagem::Vermelho);
            throw ErroComando(textoNaoAchado.arg(referencia));
        }
        s.ItemAtual.total = s.ItemAtual.qtde * s.ItemAtual.unitario;
        if (!s.Registra_Item())
            throw ErroComando(QStringLiteral("Erro na venda : '%1'").arg(s.mensagem().trimmed()));
    }

    void consumidor(const PedidoModulo &p)
    {
        SessaoVenda &s = m_tela.sessao();
        if (p.clienteCadastrado()) {
            bool ok = false;
            const int codigo = p.cliente.toInt(&ok);
            const QList<QSqlRecord> l =
                ok ? leClienteComMunicipio(s.banco(), codigo) : QList<QSqlRecord>{};
            if (l.isEmpty())
                throw ErroComando(QStringLiteral("Cliente não encontrado : '%1'").arg(p.cliente));
            const QSqlRecord &r = l.first();
            auto v = [&r](const char *c) { return r.value(QString::fromLatin1(c)).toString().trimmed(); };
            s.CodCliente = v("CODIGO");
            s.NomeCliente = v("NOME");
            s.EnderecoCliente = v("ENDERECO") + QStringLiteral("  ") + v("BAIRRO");
            s.CidadeCliente = v("CIDADE");
            s.UFCliente = v("UF");
            s.DocumentoCliente = v("CPF");
            s.NumeroEnderecoCliente = v("END_NUM");
            s.ComplementoCliente = v("COMPLEMENTO");
            s.BairroCliente = v("BAIRRO");
            s.CEPCliente = v("CEP");
            s.CodMunicipioCliente = v("CODIGO_MUNICIPIO");
        } else if (p.documento != QLatin1String("SEMCPF") && !p.nomeNoDocumento) {
            s.NomeCliente = QStringLiteral("Consumidor Final");
            s.DocumentoConsumidor = p.documento;
        }
    }

    // The order's discount (or, without one, its surcharge) in money, given on the closing panel
    // as the cashier gives it: the kind chosen in its list, the amount typed and Enter. The
    // companion asked its own supervisor for it (it holds their passwords), and nobody is at the
    // till to answer the password panel. What the till's rules refuse (a kind the terminal does
    // not allow, a discount of the whole sale, a coupon already discounted by its promotions)
    // is the order's error: never sold for another total than the order's.
    void ajuste(PainelFechamento &painel, const PedidoModulo &p)
    {
        SessaoVenda &s = m_tela.sessao();
        const bool desconto = p.desconto > 0;
        const double valor = desconto ? p.desconto : p.acrescimo > 0 ? p.acrescimo : 0;
        QStringList avisos;
        const QMetaObject::Connection m =
            QObject::connect(&painel, &PainelFechamento::mensagem,
                             [&avisos](const QString &t, CorAviso cor, int) {
                                 if (cor == CorAviso::Vermelho)
                                     avisos << t;
                             });
        const QMetaObject::Connection d =
            QObject::connect(&painel, &PainelFechamento::dialogo, [&avisos](const QString &t) { avisos << t; });
        const bool semOperador = s.VendaSemOperador;
        s.VendaSemOperador = true;
        const auto fim = qScopeGuard([&] {
            s.VendaSemOperador = semOperador;
            QObject::disconnect(m);
            QObject::disconnect(d);
        });
        const int tipo = desconto ? DescontoValor : AcrescimoValor;
        const VendaFechamento &v = painel.regras().venda();
        if (valor > 0)
            painel.cb_desc_acre->setCurrentIndex(tipo);
        // The amount is typed only in the kind the order gives (a kind refused leaves the
        // panel's own, which would take it as something else).
        if (valor <= 0 || v.tipoAjuste == tipo) {
            painel.ED_DESC_ACRE->setText(valor > 0 ? br(valor) : QStringLiteral("0"));
            enter(painel.ED_DESC_ACRE);
        }
        if (valor <= 0)
            return;
        const double dado = desconto ? v.descontoFechamento : v.acrescimoFechamento;
        if (v.tipoAjuste == tipo && std::abs(dado - valor) < 0.005)
            return;
        QString motivo = avisos.isEmpty() ? QString() : avisos.last().simplified();
        if (motivo.isEmpty())
            motivo = painel.regras().ajusteTravado()
                         ? QStringLiteral("o cupom já tem o desconto das promoções ou dos itens")
                         : QStringLiteral("não aplicado");
        throw ErroComando(QStringLiteral("%1 do pedido recusado : '%2'")
                              .arg(desconto ? QStringLiteral("Desconto") : QStringLiteral("Acréscimo"), motivo));
    }

    ResultadoComando pedido(const QString &texto, const QString &id)
    {
        SessaoVenda &s = m_tela.sessao();
        const core::ConfiguracaoTerminal &g = terminal();
        CaixaVenda &caixaVenda = m_tela.ambiente();
        const QString arquivo = pastaComandos() + QStringLiteral("/ENV") + id + QStringLiteral(".xml");
        if (texto == QLatin1String("CANCELA")) {
            // Answered once the coupon is cancelled; a cancellation refused is the error.
            cancelaCupomAberto();
            abandonaPedido(leNumeroPedido(s.banco(), g.CodCaixa));
            QFile::remove(arquivo);
            Responde_Modulo(pastaComandos(), 99, QStringLiteral("CANCELA"), id, QString());
            return {QString(), true};
        }
        const PedidoModulo p = lePedido(arquivo); // a missing or broken order is an error
        int numeroPedido = leNumeroPedido(s.banco(), g.CodCaixa);
        m_pedido.confere(numeroPedido);
        if (texto == QLatin1String("CONTINUA")) {
            // The order under way goes on: what was begun goes before it is sold again, never
            // sold on top of it, and the kitchen keeps the slips it was sent.
            cancelaCupomAberto();
        } else if (m_pedido.existe() && s.EstadoCupom.aberto && s.NumeroCupomAberto == m_pedido.cupom()) {
            // An order never joins another order's items (nor its own again): the companion
            // continues or cancels the order under way first.
            throw ErroComando(QStringLiteral("Pedido em aberto : 'pedido %1 de ENV%2.xml'")
                                  .arg(m_pedido.numero())
                                  .arg(m_pedido.id()));
        } else if (!m_pedido.cupom().isEmpty()) {
            // The order under way went on a coupon that is no longer open (cancelled at the till,
            // or by the start after a stop): it was abandoned, and this is another order.
            numeroPedido = abandonaPedido(numeroPedido);
        } // else no order under way, or this one's preparation slips sent before it is sold
        if (!s.EstadoCupom.aberto) {
            // No keys or clicks while the sale opens; released however the opening ends.
            // Nobody is at the till to name a salesperson, and the order names none.
            bool aberta = false;
            ui::BlockInput(true);
            s.VendaSemOperador = true;
            try {
                aberta = s.Abre_Venda();
            } catch (...) {
                s.VendaSemOperador = false;
                ui::BlockInput(false);
                throw;
            }
            s.VendaSemOperador = false;
            ui::BlockInput(false);
            if (!aberta) {
                // No document brought in stays waiting for a later sale.
                s.PreVendaImportada = false;
                s.DAVImportado = false;
                s.MesaImportada = false;
                throw ErroComando(QStringLiteral("Não foi possível abrir venda : ''"));
            }
        }
        const QString nomecli = p.nomeNoDocumento ? p.documento : QStringLiteral(" ");
        // The kitchen prepares an order once: the order sold again (CONTINUA after an error, also
        // under another command or after a restart) sends it only the slips it was not sent yet.
        m_pedido.inicia(numeroPedido, s.NumeroCupomAberto, id);
        QHash<QString, int> slipsDesta;
        for (const ItemPedido &i : p.itens) {
            registra(i.codigo + i.tamanho, QStringLiteral("Produto não encontrado : '%1'"), false);
            for (const ExtraPedido &e : i.extras)
                if (!e.soListado())
                    registra(e.codigo, QStringLiteral("EXTRA não encontrado : '%1'"), true);
            if (i.tamanho == QLatin1String("X"))
                continue;
            const QHash<QString, QString> slip{{QStringLiteral("classebatido"), i.tipo},
                                               {QStringLiteral("tamanhobatido"), i.tamanho},
                                               {QStringLiteral("listafrutas"), i.listaFrutas()},
                                               {QStringLiteral("listaextras"), i.listaExtras(p.delivery)},
                                               {QStringLiteral("numbatido"), QString::number(numeroPedido)},
                                               {QStringLiteral("nomecli"), nomecli}};
            const QString assinatura = QStringList{i.tipo, i.tamanho, i.listaFrutas(), i.listaExtras(p.delivery), nomecli}
                                           .join(QChar(0x1f));
            if (++slipsDesta[assinatura] <= m_pedido.impressos(assinatura))
                continue;
            imprimeSlip(relatorio(QStringLiteral("impbrivantaBatido"), g.SufixoDanfe), slip, portaCozinha());
            m_pedido.imprimiu(assinatura);
        }
        // The consumer and the delivery before the closing panel opens: the panel takes the sale
        // as it is then (a delivery's fee comes out of the change and goes on the note).
        consumidor(p);
        s.PedidoDelivery = p.delivery;
        s.TaxaEntrega = p.delivery ? p.taxaEntrega : 0;
        struct SemEntrega
        {
            SessaoVenda &s;
            ~SemEntrega()
            {
                s.PedidoDelivery = false;
                s.TaxaEntrega = 0;
            }
        } semEntrega{s}; // the delivery is this order's only
        m_tela.executaComando(Comando::FecharCupom);
        auto *painel = m_tela.findChild<PainelFechamento *>(QStringLiteral("pn_fechamento"));
        if (!painel || !painel->isVisible())
            throw ErroComando(QStringLiteral("Erro na venda : 'FAVOR VERIFICAR O PDV'"));
        ajuste(*painel, p);
        for (int k = 0; k < p.pagamentos.size(); ++k) {
            const PagamentoPedido &pg = p.pagamentos.at(k);
            QComboBox *cb = painel->cb_forma[size_t(k)];
            if (pg.tipo > cb->count())
                throw ErroComando(QStringLiteral("Forma de pagamento inválida : '%1'").arg(pg.tipo));
            cb->setCurrentIndex(pg.tipo - 1);
            enter(cb);
            painel->ed_forma[size_t(k)]->setText(br(pg.valor));
            enter(painel->ed_forma[size_t(k)]);
        }
        // The order's choice of document, and whether it is printed, hold for this sale only.
        const int modo = caixaVenda.modoNFCe();
        int modoPedido = p.nfce ? 1 : 0;
        // The marker file "ModuloNFCePorForma" in the program folder: the shop issues the NFC-e
        // for the orders not paid with the first payment form alone, whatever the order says.
        if (QFile::exists(programPath(QStringLiteral("ModuloNFCePorForma"))))
            modoPedido = std::any_of(p.pagamentos.cbegin(), p.pagamentos.cend(),
                                     [](const PagamentoPedido &pg) { return pg.tipo != 1; })
                ? 1
                : 0;
        caixaVenda.setModoNFCe(modoPedido);
        s.ImprimeCupomModulo = p.imprime;
        s.ErroModulo.clear();
        const QString numeroCupom = s.NumeroCupomAberto;
        vendaGravada = false;
        painel->bt_confirmar_fechamento->setFocus();
        enter(painel->bt_confirmar_fechamento);
        caixaVenda.setModoNFCe(modo);
        s.ImprimeCupomModulo = true;
        // Judged by the closing's own outcome: stored, or the note's error text it left, or
        // what it told on the message line.
        if (!vendaGravada) {
            QString motivo = s.ErroModulo;
            if (motivo.isEmpty())
                motivo = painel->isVisible() && s.mensagem().trimmed().isEmpty() ? QStringLiteral("FAVOR VERIFICAR O PDV")
                                                                                  : s.mensagem().trimmed();
            throw ErroComando(QStringLiteral("Erro na venda : '%1'").arg(motivo));
        }
        // Stored: the order's number on the coupon, the order-number slip, the counters.
        int numped = 0;
        try {
            numped = leNumeroPedido(s.banco(), g.CodCaixa);
        } catch (const sql::ErroBanco &e) {
            corvane::LogSemFalha(QStringLiteral("Pedido vendido; contador ilegível: ") + e.texto);
        }
        try {
            gravaPedidoNoCupom(s.banco(), numped, numeroCupom);
        } catch (const sql::ErroBanco &e) {
            corvane::LogSemFalha(QStringLiteral("Pedido %1: número não gravado no cupom: %2").arg(numped).arg(e.texto));
        }
        QString classes;
        for (const ItemPedido &i : p.itens)
            classes += i.tipo + QLatin1Char(' ') + i.tamanho + QStringLiteral("\r\n");
        try {
            imprimeSlip(relatorio(QStringLiteral("impbrivantaSenha"), g.SufixoDanfe),
                        {{QStringLiteral("classebatido"), classes},
                         {QStringLiteral("numbatido"), QStringLiteral("Pedido: ") + QString::number(numped)},
                         {QStringLiteral("nomecli"), nomecli},
                         {QStringLiteral("infcpl"),
                          rodape(s.banco(), g.CodCaixa) + QStringLiteral("\r\n")}},
                        s.PortaImpressora.isEmpty() ? QStringLiteral("LPT1") : s.PortaImpressora);
        } catch (const ErroComando &e) {
            // The sale is stored: the slip's failure is logged, the order is still done.
            corvane::LogSemFalha(QStringLiteral("Pedido %1: senha não impressa: %2").arg(numped).arg(e.texto()));
        }
        m_pedido.esquece();
        SomaNumPedido(s.banco(), g.CodCaixa, 0);
        SomaNumBatidos(s.banco(), g.CodCaixa, int(p.itens.size()));
        QFile::remove(arquivo);
        Responde_Modulo(pastaComandos(), 99, QStringLiteral("REALIZADA"), id, QString::number(numped));
        return {QString::number(numped), true};
    }

    // The run's terminal configuration.
    const core::ConfiguracaoTerminal &terminal() const { return m_tela.ambiente().terminal(); }

    TfrmVenda &m_tela;
    // The order whose items are on the till and whose preparation slips went to the kitchen.
    PedidoEmCurso m_pedido;
};

// The module of one screen: its executor and dispatcher live as long as the screen.
class ModuloTela : public QObject
{
public:
    explicit ModuloTela(TfrmVenda &tela) : QObject(&tela), executor(tela), despachante(pastaComandos(), executor)
    {
        setObjectName(QStringLiteral("modulo_venda"));
        despachante.setLog([](const QString &t) { corvane::LogSemFalha(t); });
        // The note's error text has been answered: it does not stay for the next order.
        despachante.setAoErro([&tela] { tela.sessao().ErroModulo.clear(); });
    }
    ExecutorVenda executor;
    DespachanteModulo despachante;
};

ModuloTela &moduloDe(TfrmVenda &tela)
{
    if (auto *m = tela.findChild<ModuloTela *>(QStringLiteral("modulo_venda")))
        return *m;
    return *new ModuloTela(tela);
}

// The companion program of the program folder, started at the showing unless it already runs:
// with no parameter on the fiscal instance (ModoNFCe 1), with "-nf" on the non-fiscal one. A
// companion that is not there is logged (the till answers its command files all the same).
void iniciaCompanheiro(int modoNFCe)
{
    const QString programa = CaminhoModulo();
    if (ProcessoEmExecucao(programa))
        return;
    if (!QFileInfo(programa).isExecutable()) {
        corvane::LogSemFalha(QStringLiteral("Módulo: programa não encontrado: ") + programa);
        return;
    }
    const QStringList parametros = modoNFCe == 1 ? QStringList() : QStringList{QStringLiteral("-nf")};
    if (!QProcess::startDetached(programa, parametros, QFileInfo(programa).absolutePath()))
        corvane::LogSemFalha(QStringLiteral("Módulo: programa não iniciado: ") + programa);
}

} // namespace

void setPastaRelatorios(const QString &pasta) { pastaRelatorios() = pasta; }

void SomaNumPedido(QSqlDatabase db, int codCaixa, int n)
{
    soma(somaNumeroPedido, db, codCaixa, n);
}

void SomaNumBatidos(QSqlDatabase db, int codCaixa, int n)
{
    soma(somaNumeroBatidos, db, codCaixa, n);
}

QString CaminhoModulo()
{
    const QString nome = QStringLiteral("corvane_module.exe");
    const QString achado = findFileIgnoringCase(PastaAplicativo(), nome);
    return achado.isEmpty() ? programPath(nome) : achado;
}

void registrarModuloVenda()
{
    JanelasVenda &j = janelasVenda();
    j.registraPasso(MomentoTela::Atendimento, [](TfrmVenda &tela) {
        AmbienteVenda &ambiente = tela.ambiente();
        if (!ambiente.terminal().ModuloAtivado)
            return;
        QDir().mkpath(pastaComandos());
        LimpaPasta(pastaComandos());
        moduloDe(tela);
        // With the till open for the day (a past day's till is closed first, and the screen then
        // closes), the companion comes up with the screen.
        const core::EstadoCaixa &caixa = ambiente.caixa();
        if (caixa.CaixaAberto
            && !(caixa.DataAbertura.isValid() && TfrmVenda::DiaCaixaMudou(caixa.DataAbertura, core::agora())))
            iniciaCompanheiro(ambiente.modoNFCe());
    });
    j.registraPasso(MomentoTela::TickModulo, [](TfrmVenda &tela) {
        ModuloTela &m = moduloDe(tela);
        // Off while a command runs: commands never overlap, and a command's waits do not tick.
        const bool ativo = tela.tmrModulo().isActive();
        tela.tmrModulo().stop();
        m.despachante.tick();
        if (ativo)
            tela.tmrModulo().start();
    });
    // A cancelled stored coupon takes its made-to-order items off this terminal's count.
    j.registraPasso(MomentoTela::CupomFechadoCancelado, [](TfrmVenda &tela) {
        if (!tela.ambiente().terminal().ModuloAtivado)
            return;
        SessaoVenda &s = tela.sessao();
        try {
            const int batidos = contaBatidosCancelados(s.banco(), s.NumeroCupom);
            if (batidos > 0)
                SomaNumBatidos(s.banco(), tela.ambiente().terminal().CodCaixa, -batidos);
        } catch (const sql::ErroBanco &e) {
            corvane::LogSemFalha(QStringLiteral("Erro ao somar num batidos: ") + e.texto);
        }
    });
    j.registraPasso(MomentoTela::VendaGravada, [](TfrmVenda &tela) {
        if (auto *m = tela.findChild<ModuloTela *>(QStringLiteral("modulo_venda")))
            m->executor.vendaGravada = true;
    });
}

} // namespace corvane::sale::modulo
