/*
 * Drives the card-payment client for the till. It configures the client from an ini file, settles
 * a card left pending by a sale that never confirmed, and hands out sequence numbers. It also runs
 * the administrative transactions and answers the client's callbacks with the operator windows.
 * The constructor registers this object as the client's event target and the destructor removes
 * it, so callbacks reach it only while it exists. A pending-card file written by GravaPendenteTEF
 * is read and resolved at configuration time. While CancelamentoAdministrativo runs, m_cancelando
 * lets the callbacks answer the client's prompts from the card record instead of asking the
 * operator.
 */
#include "devices/tef/principaltef.h"
#include "core/relogio.h"

#include "devices/tef/comprovantetef.h"
#include "devices/tef/janelastef.h"
#include "platform/core/inifile.h"
#include "platform/core/paths.h"
#include "platform/ui/dialogservice.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>

#include <openssl/evp.h>

namespace corvane::tef {

namespace {

const QString Titulo = QStringLiteral("CORVANETEK - TEF");
const QColor Branco(Qt::white);
const QColor Prata(0xC0, 0xC0, 0xC0);

// The wait cursor for the length of a scope, also when it ends by an exception.
class CursorEspera
{
public:
    // The destructor restores the cursor even when the scope exits by an exception; copying is
    // deleted so the cursor is restored once.
    CursorEspera() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CursorEspera() { QApplication::restoreOverrideCursor(); }
    CursorEspera(const CursorEspera &) = delete;
    CursorEspera &operator=(const CursorEspera &) = delete;
};

// Maps a window result. Accepted continues, ResultadoVoltar goes back to the previous menu, and
// anything else, Rejected included, interrupts.
Continuacao continuacaoDe(int resultado)
{
    if (resultado == QDialog::Accepted)
        return Continuacao::Continuar;
    if (resultado == ResultadoVoltar)
        return Continuacao::MenuAnterior;
    return Continuacao::Interromper;
}

void aviso(const QString &titulo, const QString &texto)
{
    ui::dialogs().message({titulo, texto, ui::MessageIcon::Warning, ui::MessageButtons::Ok});
}

} // namespace

QString MD5Hex(const QString &texto)
{
    const QByteArray bytes = texto.toUtf8();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int tamanho = 0;
    // One-shot OpenSSL digest. On failure the result is an empty string, which LerValor treats as
    // no answer.
    if (EVP_Digest(bytes.constData(), size_t(bytes.size()), digest, &tamanho, EVP_md5(), nullptr) != 1)
        return QString();
    // Hex of the MD5 digest in upper case, so a successful result is 32 characters.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), int(tamanho)).toHex())
        .toUpper();
}

QString ArquivoPendenteTEF()
{
    return programPath(QStringLiteral("EasyTEFCliSiTefi.ini"));
}

void GravaPendenteTEF(const QString &cupomFiscal, const QDate &data, const QTime &hora)
{
    // Section REQUISICAO1 holds a single pending sale, and a new write replaces its values.
    IniFile ini(ArquivoPendenteTEF());
    ini.writeString(QStringLiteral("REQUISICAO1"), QStringLiteral("cupomFiscal"), cupomFiscal);
    ini.writeString(QStringLiteral("REQUISICAO1"), QStringLiteral("data"),
                    data.toString(QStringLiteral("dd/MM/yyyy")));
    ini.writeString(QStringLiteral("REQUISICAO1"), QStringLiteral("hora"),
                    hora.toString(QStringLiteral("hh:mm:ss")));
    ini.save();
}

void LimpaPendenteTEF(const QString &cupomFiscal)
{
    const QString arquivo = ArquivoPendenteTEF();
    if (!QFile::exists(arquivo))
        return;
    // Removes the file only when it belongs to this coupon, so clearing one sale never drops
    // another sale's pending record.
    if (IniFile(arquivo).readString(QStringLiteral("REQUISICAO1"), QStringLiteral("cupomFiscal")) == cupomFiscal)
        QFile::remove(arquivo);
}

TEFPrincipal::TEFPrincipal(ClienteTEF &cliente)
    : m_cliente(cliente)
{
    // The client keeps this pointer for its callbacks; the destructor clears it.
    m_cliente.setEventos(this);
}

TEFPrincipal::~TEFPrincipal()
{
    m_cliente.setEventos(nullptr);
}

void TEFPrincipal::ConfigurarEasyTEF(const QString &nomeUsuario)
{
    // The totals and the info buffer reset on every configuration, before the client is set up.
    totalDescontoCielo = 0;
    totalSaqueCielo = 0;
    bufferInfoTransacoesTEF.clear();

    const IniFile ini(programPath(QStringLiteral("clisitef.ini")));
    const QString s = QStringLiteral("TEF");
    ConfiguracaoClienteTEF c;
    c.gerarLogComandos = ini.readBool(s, QStringLiteral("LogSiTef"), false);
    c.caminhoCompletoCliSiTef32I = ini.readString(s, QStringLiteral("PathCliSiTefDLL"));
    c.hostSiTef = ini.readString(s, QStringLiteral("hostSiTef"));
    c.loja = ini.readString(s, QStringLiteral("loja"));
    // The operator name is cut to its first 10 characters.
    c.operador = nomeUsuario.left(10);
    c.cnpjClientFinal = ini.readString(s, QStringLiteral("cnpjClientFinal"));
    c.cnpjSoftwareHouse = ini.readString(s, QStringLiteral("cnpjSoftwareHouse"));
    c.terminal = ini.readString(s, QStringLiteral("terminal"));
    c.mensagemPinPad = ini.readString(s, QStringLiteral("MensagemDisplay"));
    c.nomeSoftwareHouse = ini.readString(s, QStringLiteral("SoftwareHouse"));
    c.ativarCieloPremia = true;
    c.autoVerificarTEF = true;
    m_cliente.configurar(c);

    // A card approved by a sale that never got to its confirmation.
    pendenteDesfeito.clear();
    const QString arquivo = ArquivoPendenteTEF();
    if (!QFile::exists(arquivo))
        return;
    const IniFile pendente(arquivo);
    const QString r = QStringLiteral("REQUISICAO1");
    const QDateTime agora = core::agora();
    // The stored coupon sequence also becomes this object's sequencial.
    sequencial = pendente.readString(r, QStringLiteral("cupomFiscal"));
    data = QDate::fromString(pendente.readString(r, QStringLiteral("data")), QStringLiteral("dd/MM/yyyy"));
    hora = QTime::fromString(pendente.readString(r, QStringLiteral("hora")), QStringLiteral("hh:mm:ss"));
    // Records whether both date and time parsed. A missing part is replaced by now for the client
    // calls, but it then rules out the confirmed-card check below.
    const bool momentoLido = data.isValid() && hora.isValid();
    if (!data.isValid())
        data = agora.date();
    if (!hora.isValid())
        hora = agora.time();
    // The sale was recorded, so the card is confirmed under the stored coupon and the file is
    // removed.
    if (m_vendaGravada && m_vendaGravada(sequencial)) {
        m_cliente.confirmacaoVendaImpressaoCupom(sequencial.toLatin1(), 0, hora, data);
        QFile::remove(arquivo);
        return;
    }
    // A file left behind by a confirmed sale: the card was charged and is kept.
    if (momentoLido && m_cartaoConfirmado && m_cartaoConfirmado(QDateTime(data, hora))) {
        QFile::remove(arquivo);
        return;
    }
    // Neither check holds, so the card is undone and the file removed. pendenteDesfeito then
    // carries the message for the caller to show.
    m_cliente.naoConfirmacaoVendaImpressaoCupom(sequencial.toLatin1(), 0, hora, data);
    QFile::remove(arquivo);
    pendenteDesfeito = QStringLiteral("A transação de cartão pendente (sequência %1, %2 às %3) foi desfeita: a "
                                      "venda não foi concluída e o cliente não foi cobrado.")
                           .arg(sequencial, data.toString(QStringLiteral("dd/MM/yyyy")),
                                hora.toString(QStringLiteral("HH:mm:ss")));
}

QString TEFPrincipal::GetSequencial()
{
    // The counter lives in CFG/cfg.ini under TEF/Sequencial; a missing or non-numeric value counts
    // as 0.
    IniFile ini(programPath(QStringLiteral("CFG/cfg.ini")));
    bool ok = false;
    qint64 numero = ini.readString(QStringLiteral("TEF"), QStringLiteral("Sequencial")).trimmed().toLongLong(&ok);
    if (!ok)
        numero = 0;
    // A file that could not be written keeps its old number: this run never hands one out twice.
    numero = qMax(numero, m_ultimoSequencial) + 1;
    // For example, if the file holds 41 and this run last gave 45, the next number is 46. It is
    // kept in memory and written to the file.
    m_ultimoSequencial = numero;
    ini.writeString(QStringLiteral("TEF"), QStringLiteral("Sequencial"), QString::number(numero));
    ini.save();
    sequencial = QString::number(numero);
    return sequencial;
}

void TEFPrincipal::AdmTEF()
{
    // Each administrative run starts with no cancellation seen; ExibirMenuOpcoesOperador sets the
    // flag when an option contains CANCELAMENTO.
    houveCancelamento = false;
    QString erro;
    {
        CursorEspera espera;
        // Runs the management-transactions function under a fixed coupon value and the stored date
        // and time, with the wait cursor on.
        m_cliente.executarFuncaoSiTef(FuncaoSiTef::fcsTransacoesGerenciais, QByteArrayLiteral("123456"),
                                      erro, QString(), QStringLiteral("{TipoTratamento=4}"), hora, data,
                                      1.0);
        const QStringList via1 = m_cliente.comprovanteTEF1aVia();
        const QStringList via2 = m_cliente.comprovanteTEF2aVia();
        // A receipt is handled when the client approved or left any receipt lines. A
        // generic-cheque choice skips printing once and clears its flag.
        if (m_cliente.transacaoAprovada() || !via1.isEmpty() || !via2.isEmpty()) {
            if (chequeGenerico) {
                chequeGenerico = false;
            } else {
                mensagemTela(QStringLiteral("Aguarde Impressão..."), Branco);
                const QString xTEF = (via1 + via2).join(QLatin1Char('\n'));
                mensagemTela(QStringLiteral("Imprimindo Comprovante TEF..."), Branco);
                QString falha;
                if (m_comprovante)
                    falha = m_comprovante->imprimir(localPath(QStringLiteral("C:\\Corvanetek\\PDV\\ComprovanteTEF.fr3")),
                                                    xTEF, 2);
                // Confirmation happens only on the printing branch, after printing, whether
                // printing failed or not.
                m_cliente.confirmacaoVendaImpressaoCupom(QByteArrayLiteral("123456"), 0, hora, data);
                mensagemTela(QStringLiteral("         C A I X A    L I V R E"), Branco);
                if (!falha.isEmpty())
                    aviso(QStringLiteral("TEF ADM"), falha);
            }
        }
    }
    // A client error comes first. Otherwise a cheque operation that returned field 120 shows that
    // authorisation.
    if (!erro.isEmpty()) {
        aviso(QStringLiteral("TEF ADM"), erro);
    } else if (m_cliente.operacaoTEFAtual() == FuncaoSiTef::fcsCheque
               && !m_cliente.retornosPadrao().valorCampo120().isEmpty()) {
        aviso(QStringLiteral("TEF ADM"),
              QStringLiteral("Autorização do Cheque: \r\n\r\n") + m_cliente.retornosPadrao().valorCampo120());
    }
}

void TEFPrincipal::ModoAdministrativo()
{
    houveCancelamento = false;
    // Stamps the run with the current moment, which is used for both the transaction and its
    // confirmation.
    const QDateTime agora = core::agora();
    data = agora.date();
    hora = agora.time();
    // The coupon is the last sequencial, taken from GetSequencial or from the pending file.
    const QByteArray cupom = sequencial.toLatin1();
    QString erro;
    QString falha;
    {
        CursorEspera espera;
        m_cliente.executarFuncaoSiTef(FuncaoSiTef::fcsTransacoesGerenciais, cupom, erro, QString(),
                                      QStringLiteral("{TipoTratamento=4}"), hora, data, 1);
        const QStringList via1 = m_cliente.comprovanteTEF1aVia();
        const QStringList via2 = m_cliente.comprovanteTEF2aVia();
        if (m_cliente.transacaoAprovada() || !via1.isEmpty() || !via2.isEmpty()) {
            if (chequeGenerico) {
                chequeGenerico = false;
            } else {
                mensagemTela(QStringLiteral("Aguarde Impressão..."), Branco);
                mensagemTela(QStringLiteral("Imprimindo Cupom TEF..."), Branco);
                if (m_comprovante)
                    falha = m_comprovante->imprimir(ModeloComprovanteTEF(),
                                                    (via1 + via2).join(QLatin1Char('\n')), 1);
            }
        }
        // Messages go to the installed handler when there is one, with type 1 for warnings and 2
        // for information. Otherwise they go to the dialog service with the matching icon.
        auto kdialog = [this](const QString &texto, int tipo) {
            if (m_kdialog)
                m_kdialog(texto, QStringLiteral("TEF ADM"), tipo);
            else
                ui::dialogs().message({QStringLiteral("TEF ADM"), texto,
                                       tipo == 1 ? ui::MessageIcon::Warning : ui::MessageIcon::Information,
                                       ui::MessageButtons::Ok});
        };
        if (!erro.isEmpty())
            kdialog(erro, 1);
        else if (m_cliente.operacaoTEFAtual() == FuncaoSiTef::fcsCheque
                 && !m_cliente.retornosPadrao().valorCampo120().isEmpty())
            kdialog(QStringLiteral("Autorização do Cheque: \r\r") + m_cliente.retornosPadrao().valorCampo120(), 2);
        if (!falha.isEmpty())
            kdialog(falha, 1);
    }
    // Confirmation and finalisation run on every path out of the block, approved or not, after the
    // wait cursor is gone.
    m_cliente.confirmacaoVendaImpressaoCupom(cupom, 0, hora, data);
    m_cliente.finalizarTransacaoTEF();
    totalDescontoCielo = 0;
    totalSaqueCielo = 0;
}

void TEFPrincipal::CancelamentoAdministrativo(const CartaoACancelar &cartao)
{
    // Clears m_cancelando when the call ends, also by an exception, so later prompts go to the
    // operator again.
    struct Fim
    {
        std::optional<CartaoACancelar> &cancelando;
        ~Fim() { cancelando.reset(); }
    } fim{m_cancelando};
    m_cancelando = cartao;
    ModoAdministrativo();
}

std::optional<QString> TEFPrincipal::respostaCancelamento(int campo, const QString &mensagem) const
{
    if (!m_cancelando)
        return std::nullopt;
    const CartaoACancelar &c = *m_cancelando;
    // The value gets two decimals and a comma, e.g. 12.5 becomes "12,50"; the date is written as
    // ddMMyyyy.
    const QString valor = QString::number(c.valor, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
    const QString data = c.momento.date().toString(QStringLiteral("ddMMyyyy"));
    // An empty answer becomes nullopt, so the caller asks the operator instead of sending an empty
    // field.
    const auto dado = [](const QString &texto) { return texto.isEmpty() ? std::nullopt : std::optional<QString>(texto); };
    switch (campo) {
    case CampoColeta::ValorCancelamento:
        return dado(c.valor > 0 ? valor : QString());
    case CampoColeta::DataCancelamento:
        return dado(c.momento.isValid() ? data : QString());
    case CampoColeta::DocumentoCancelamento:
        return dado(c.nsu);
    default:
        break;
    }
    // No other specific field is ever answered from the card.
    if (campo != CampoColeta::Generico)
        return std::nullopt;
    // For a generic prompt, the upper-cased message picks the answer. The tests run in this order,
    // so a prompt naming both authorisation and value gets the authorisation.
    const QString m = mensagem.toUpper();
    if (m.contains(QLatin1String("AUTORIZA")))
        return dado(c.autorizacao);
    if (m.contains(QLatin1String("NSU")) || m.contains(QLatin1String("DOCUMENTO")))
        return dado(c.nsu);
    if (m.contains(QLatin1String("REDE")) || m.contains(QLatin1String("INSTITUI")))
        return dado(c.rede);
    if (m.contains(QLatin1String("DATA")))
        return dado(c.momento.isValid() ? data : QString());
    if (m.contains(QLatin1String("VALOR")))
        return dado(c.valor > 0 ? valor : QString());
    return std::nullopt;
}

void TEFPrincipal::mensagemTela(const QString &texto, const QColor &cor)
{
    if (m_tela)
        m_tela->Imprime_display(texto, cor);
}

// --- callbacks ---

void TEFPrincipal::ExibirMensagem(bool telaOperador, bool telaCliente, const QString &mensagem)
{
    // Every message makes the cancel control visible on the till's display, even when neither
    // screen is targeted.
    if (m_tela)
        m_tela->setCancelarTEFVisivel(true);
    if (telaOperador || telaCliente)
        mensagemTela(mensagem, Branco);
}

void TEFPrincipal::LimparMensagem(bool telaOperador, bool telaCliente)
{
    // Clearing writes an empty text in silver.
    if (telaOperador || telaCliente)
        mensagemTela(QString(), Prata);
}

void TEFPrincipal::AguardarTeclaOperador(const QString &mensagem)
{
    ui::dialogs().message({Titulo,
                           mensagem.isEmpty() ? QStringLiteral("Por favor, pressione <Enter>") : mensagem,
                           ui::MessageIcon::Information, ui::MessageButtons::Ok});
}

bool TEFPrincipal::LerRespostaBooleana(const QString &mensagem)
{
    return ui::dialogs().message({QStringLiteral("Confirmação"),
                                  mensagem.isEmpty() ? QStringLiteral("Confirmar esta operação?") : mensagem,
                                  ui::MessageIcon::Warning, ui::MessageButtons::YesNo})
           == ui::MessageAnswer::Yes;
}

Continuacao TEFPrincipal::ExibirMenuOpcoesOperador(const QString &titulo, const QStringList &opcoes,
                                                   QString &opcao)
{
    // During a cancellation, a single option naming the card's network is picked without showing
    // the menu. If no option or several options name it, the window opens as usual.
    if (m_cancelando && !m_cancelando->rede.isEmpty()) {
        // The network of the card being cancelled, when exactly one option names it.
        const QStringList daRede = opcoes.filter(m_cancelando->rede, Qt::CaseInsensitive);
        if (daRede.size() == 1) {
            opcao = daRede.first();
            return Continuacao::Continuar;
        }
    }
    TMenuOperadorForm janela;
    janela.setTitulo(titulo);
    janela.setOpcoes(opcoes);
    const Continuacao c = continuacaoDe(ui::dialogs().exec(janela));
    if (c != Continuacao::Continuar)
        return c;
    opcao = janela.Fopcao;
    const QString maiusculas = opcao.toUpper();
    // The flags only go from false to true here. AdmTEF and ModoAdministrativo reset
    // houveCancelamento, and the print branch resets chequeGenerico.
    if (!houveCancelamento && maiusculas.contains(QLatin1String("CANCELAMENTO")))
        houveCancelamento = true;
    if (!chequeGenerico && maiusculas.contains(QLatin1String("GENERICA")))
        chequeGenerico = true;
    return c;
}

Continuacao TEFPrincipal::LerValor(const QString &mensagem, int tamanhoMinimo, int tamanhoMaximo,
                                   QString &valor)
{
    // During a cancellation, an answer taken from the card skips the window entirely.
    if (const std::optional<QString> resposta = respostaCancelamento(m_cliente.campoColetaAtual(), mensagem)) {
        valor = *resposta;
        return Continuacao::Continuar;
    }
    TValoresForm janela;
    janela.setTamanhoMinimo(tamanhoMinimo);
    janela.setTamanhoMaximo(tamanhoMaximo);
    janela.setMensagem(mensagem);
    const int campo = m_cliente.campoColetaAtual();
    // Masked fields show '#' and are answered only by a supervisor password.
    const bool mascarado = CampoColeta::mascarado(campo);
    janela.setMascarado(mascarado);
    Continuacao c = continuacaoDe(ui::dialogs().exec(janela));
    if (c != Continuacao::Continuar)
        return c;
    const QString digitado = janela.valor();
    if (mascarado) {
        // Only a supervisor's password answers these fields, and only as its digest.
        valor.clear();
        // The typed text must pass the installed supervisor check. With no check, or a failed one,
        // the answer stays empty and the menu goes back.
        if (!digitado.isEmpty() && m_senhaSupervisor && m_senhaSupervisor(digitado))
            valor = MD5Hex(digitado);
        if (valor.isEmpty())
            return Continuacao::MenuAnterior;
    } else {
        valor = digitado;
    }
    // Empty input is filled in for two prompts. A post-dated cheque date defaults to today plus 30
    // days as ddMMyyyy, and a generic prompt that asks for DDMMAAAA gets today.
    if (valor.isEmpty()) {
        const QDate hoje = core::hoje();
        if (campo == CampoColeta::DataPreDatado)
            valor = hoje.addDays(30).toString(QStringLiteral("ddMMyyyy"));
        else if (campo == CampoColeta::Generico && mensagem.contains(QLatin1String("DDMMAAAA")))
            valor = hoje.toString(QStringLiteral("ddMMyyyy"));
    }
    return c;
}

Continuacao TEFPrincipal::LerDadosDiversos(const QString &mensagem, TipoDado tipo, QString &dados)
{
    QString titulo = QStringLiteral("Por favor, informe ");
    switch (tipo) {
    case TipoDado::Cheque: titulo += QStringLiteral("o número do cheque"); break;
    case TipoDado::Monetario: titulo += QStringLiteral("o valor"); break;
    case TipoDado::CodigoBarras: titulo += QStringLiteral("o número do codigo de barras"); break;
    case TipoDado::Nenhum: break;
    }
    // Cheque input uses the eight-field window and returns its padded string. Every other type
    // uses the value entry without length limits.
    if (tipo == TipoDado::Cheque) {
        TConsultaChequeF janela;
        janela.setTitulo(titulo);
        janela.setMensagem(mensagem);
        const Continuacao c = continuacaoDe(ui::dialogs().exec(janela));
        if (c == Continuacao::Continuar)
            dados = janela.dadosCheque();
        return c;
    }
    TValoresForm janela;
    janela.setTitulo(titulo);
    janela.setMensagem(mensagem);
    const Continuacao c = continuacaoDe(ui::dialogs().exec(janela));
    if (c == Continuacao::Continuar)
        dados = janela.valor();
    return c;
}

Continuacao TEFPrincipal::InterromperColetaDados()
{
    // The interrupt request is used up: one Interromper per setting of FInterromperFluxo, after
    // which collection continues.
    if (FInterromperFluxo) {
        FInterromperFluxo = false;
        return Continuacao::Interromper;
    }
    return Continuacao::Continuar;
}

bool TEFPrincipal::ImprimirLeituraX()
{
    // Always reports success and prints nothing.
    return true;
}

bool TEFPrincipal::VerificarCupomFiscalAberto()
{
    // Always reports the coupon as open.
    return true;
}

} // namespace corvane::tef
