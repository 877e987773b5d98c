/*
 * Plays a scripted card client. Each executarFuncaoSiTef takes the next RoteiroTEF and walks its
 * steps through the EventosClienteTEF callbacks. The dialogue's result and the script's outcome
 * then decide between approval, with NSU, authorisation and two receipt copies, and refusal. Every
 * approval, refusal, confirmation and undo is appended as one tab-separated line to a log file. A
 * transaction is pending while its Aprovada line has no later Confirmada or Desfeita line with the
 * same number. The confirmation calls close pending lines by cupom, and transaction numbers
 * continue from the log across runs. iniciarTransacaoTEF clears receipts and per-flow state before
 * a flow.
 */
#include "devices/tef/simuladortef.h"
#include "core/relogio.h"

#include <QDir>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

namespace corvane::tef {

namespace {

// A back-and-forth through the menus of one dialogue is bounded: an operator who keeps going
// back ends the transaction as cancelled.
constexpr int LimiteVoltas = 20;

// The text written in the log's first column; lerRegistro maps it back through eventoDeNome.
const char *nomeEvento(RegistroTEF::Evento evento)
{
    switch (evento) {
    case RegistroTEF::Aprovada: return "APROVADA";
    case RegistroTEF::Confirmada: return "CONFIRMADA";
    case RegistroTEF::Desfeita: return "DESFEITA";
    case RegistroTEF::Negada: return "NEGADA";
    }
    return "";
}

// Leaves `evento` untouched and answers false for any other text, which makes lerRegistro drop the
// line.
bool eventoDeNome(const QString &nome, RegistroTEF::Evento &evento)
{
    for (auto e : {RegistroTEF::Aprovada, RegistroTEF::Confirmada, RegistroTEF::Desfeita,
                   RegistroTEF::Negada}) {
        if (nome == QLatin1String(nomeEvento(e))) {
            evento = e;
            return true;
        }
    }
    return false;
}

// A tab or line break inside a field would split a log record into extra fields or lines. Turning
// them into spaces keeps every record at exactly eight fields on one line.
QString limpo(QString texto)
{
    texto.replace(QLatin1Char('\t'), QLatin1Char(' '));
    texto.replace(QLatin1Char('\n'), QLatin1Char(' '));
    texto.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return texto;
}

// Two decimals with a comma, e.g. 8.494 gives "8.49" and then "8,49".
QString reais(double valor)
{
    return QString::number(valor, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
}

// One receipt copy as ten lines, with the cupom's bytes read as Latin-1.
QStringList comprovante(const QString &via, const ConfiguracaoClienteTEF &cfg, const QString &modalidade,
                        double valor, const QString &nsu, const QString &autorizacao,
                        const QByteArray &cupom, const QDateTime &momento)
{
    return {
        QStringLiteral("        COMPROVANTE DE TRANSACAO"),
        QStringLiteral("              ") + via,
        QStringLiteral("LOJA: %1  TERMINAL: %2").arg(cfg.loja, cfg.terminal),
        momento.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")),
        modalidade,
        QStringLiteral("VALOR: R$ %1").arg(reais(valor)),
        QStringLiteral("NSU: %1  AUT: %2").arg(nsu, autorizacao),
        QStringLiteral("CUPOM FISCAL: %1").arg(QString::fromLatin1(cupom)),
        QStringLiteral("    TRANSACAO AUTORIZADA MEDIANTE"),
        QStringLiteral("      USO DE SENHA PESSOAL"),
    };
}

} // namespace

// --- steps and scripts ---

PassoRoteiro PassoRoteiro::mensagem(const QString &texto, bool operador, bool cliente)
{
    PassoRoteiro p;
    p.tipo = Mensagem;
    p.texto = texto;
    p.telaOperador = operador;
    p.telaCliente = cliente;
    return p;
}

PassoRoteiro PassoRoteiro::limpar(bool operador, bool cliente)
{
    PassoRoteiro p;
    p.tipo = Limpar;
    p.telaOperador = operador;
    p.telaCliente = cliente;
    return p;
}

PassoRoteiro PassoRoteiro::tecla(const QString &texto)
{
    PassoRoteiro p;
    p.tipo = Tecla;
    p.texto = texto;
    return p;
}

PassoRoteiro PassoRoteiro::pergunta(const QString &texto)
{
    PassoRoteiro p;
    p.tipo = Pergunta;
    p.texto = texto;
    return p;
}

PassoRoteiro PassoRoteiro::menu(const QString &titulo, const QStringList &opcoes)
{
    PassoRoteiro p;
    p.tipo = Menu;
    p.texto = titulo;
    p.opcoes = opcoes;
    return p;
}

PassoRoteiro PassoRoteiro::valor(const QString &texto, int minimo, int maximo, int campo)
{
    PassoRoteiro p;
    p.tipo = Valor;
    p.texto = texto;
    p.minimo = minimo;
    p.maximo = maximo;
    p.campo = campo;
    return p;
}

PassoRoteiro PassoRoteiro::dados(const QString &texto, TipoDado tipo)
{
    PassoRoteiro p;
    p.tipo = Dados;
    p.texto = texto;
    p.tipoDado = tipo;
    return p;
}

PassoRoteiro PassoRoteiro::aguardar(int milissegundos)
{
    PassoRoteiro p;
    p.tipo = Aguardar;
    p.milissegundos = milissegundos;
    return p;
}

// Only the steps are set; desfecho, codigo and mensagem keep the member defaults.
RoteiroTEF RoteiroTEF::aprovar(const QList<PassoRoteiro> &passos)
{
    RoteiroTEF r;
    r.passos = passos;
    return r;
}

RoteiroTEF RoteiroTEF::recusar(const QString &mensagem, int codigo, const QList<PassoRoteiro> &passos)
{
    RoteiroTEF r;
    r.passos = passos;
    r.desfecho = Desfecho::Recusar;
    r.codigo = codigo;
    r.mensagem = mensagem;
    return r;
}

RoteiroTEF RoteiroTEF::tempoEsgotado(const QList<PassoRoteiro> &passos)
{
    RoteiroTEF r;
    r.passos = passos;
    r.desfecho = Desfecho::TempoEsgotado;
    // The message stays empty here; executarFuncaoSiTef fills it from SemComunicacao when the
    // script gives none.
    r.codigo = RetornoCliSiTef::SemComunicacao;
    return r;
}

RoteiroTEF RoteiroTEF::erro(int codigo, const QString &mensagem, const QList<PassoRoteiro> &passos)
{
    RoteiroTEF r;
    r.passos = passos;
    r.desfecho = Desfecho::Erro;
    r.codigo = codigo;
    r.mensagem = mensagem;
    return r;
}

// --- the simulator ---

SimuladorTEF::SimuladorTEF(const QString &arquivoRegistro)
    : m_arquivo(arquivoRegistro)
    , m_relogio(core::agora)
{
    // Creates the log's folder so the first registrar can open the file for appending.
    const QFileInfo info(m_arquivo);
    QDir().mkpath(info.absolutePath());
}

void SimuladorTEF::configurar(const ConfiguracaoClienteTEF &configuracao)
{
    // m_chamadas records the name of each client call in order, so the sequence of calls can be
    // checked afterwards.
    m_chamadas << QStringLiteral("configurar");
    m_configuracao = configuracao;
}

void SimuladorTEF::iniciarTransacaoTEF()
{
    m_chamadas << QStringLiteral("iniciarTransacaoTEF");
    // Clears the receipts and the approval state of the previous flow; m_respostas and the log are
    // kept.
    m_cupons.clear();
    m_via1.clear();
    m_via2.clear();
    m_aprovada = false;
    m_numeroDeCartoes = 0;
}

void SimuladorTEF::finalizarTransacaoTEF()
{
    m_chamadas << QStringLiteral("finalizarTransacaoTEF");
}

// Precedence: queued scripts are used once each, in order, then the fixed default for every
// function, then the payment script for fcsPadrao only. Without scripts, fcsTransacoesGerenciais
// gets the built-in menu and any other function gets a plain approving card dialogue.
RoteiroTEF SimuladorTEF::proximoRoteiro(FuncaoSiTef funcao)
{
    if (!m_roteiros.empty()) {
        RoteiroTEF r = m_roteiros.front();
        m_roteiros.pop_front();
        return r;
    }
    if (m_temPadrao)
        return m_padrao;
    if (m_temPagamento && funcao == FuncaoSiTef::fcsPadrao)
        return m_pagamento;
    if (funcao == FuncaoSiTef::fcsTransacoesGerenciais) {
        return RoteiroTEF::aprovar({PassoRoteiro::menu(
            QStringLiteral("Transações gerenciais"),
            {QStringLiteral("1:Reimpressão"), QStringLiteral("2:Cancelamento de transação"),
             QStringLiteral("3:Consulta de cheque")})});
    }
    return RoteiroTEF::aprovar({PassoRoteiro::mensagem(QStringLiteral("Insira ou passe o cartão")),
                                PassoRoteiro::mensagem(QStringLiteral("Aguarde, em processamento...")),
                                PassoRoteiro::limpar()});
}

bool SimuladorTEF::interrompido()
{
    // Asked before each step and between wait slices; with no callbacks set there is never an
    // interruption.
    return m_eventos && m_eventos->InterromperColetaDados() == Continuacao::Interromper;
}

// Answers Ok when every step goes through. It answers CanceladaOperador on an interruption, a "no"
// answer, an Interromper continuation, more than LimiteVoltas backs, or an interactive step with
// no callbacks.
int SimuladorTEF::dialogo(const QList<PassoRoteiro> &passos)
{
    int voltas = 0;
    // Example with steps [message, menu A, value, menu B, data]: going back at the data step (i=4)
    // finds menu B at j=3 and returns 2, so the loop's ++i shows menu B again. Going back at menu
    // B (i=3) finds menu A and returns 0, so ++i gives 1. With no menu earlier, -1 makes ++i
    // restart at 0.
    auto voltar = [&](int i) {
        // Back to the menu before the step `i` (or to the first step when there is none).
        for (int j = i - 1; j >= 0; --j) {
            if (passos[j].tipo == PassoRoteiro::Menu)
                return j - 1;
        }
        return -1;
    };
    for (int i = 0; i < passos.size(); ++i) {
        if (interrompido())
            return RetornoCliSiTef::CanceladaOperador;
        const PassoRoteiro &p = passos[i];
        const bool interativo = p.tipo == PassoRoteiro::Tecla || p.tipo == PassoRoteiro::Pergunta
                                || p.tipo == PassoRoteiro::Menu || p.tipo == PassoRoteiro::Valor
                                || p.tipo == PassoRoteiro::Dados;
        // Without callbacks, the non-interactive steps are skipped entirely, including waits,
        // cupom checks and X readings, while the first interactive one cancels.
        if (!m_eventos) {
            if (interativo)
                return RetornoCliSiTef::CanceladaOperador;
            continue;
        }
        Continuacao c = Continuacao::Continuar;
        switch (p.tipo) {
        case PassoRoteiro::Mensagem:
            m_eventos->ExibirMensagem(p.telaOperador, p.telaCliente, p.texto);
            break;
        case PassoRoteiro::Limpar:
            m_eventos->LimparMensagem(p.telaOperador, p.telaCliente);
            break;
        case PassoRoteiro::Tecla:
            m_eventos->AguardarTeclaOperador(p.texto);
            break;
        case PassoRoteiro::Pergunta: {
            const bool sim = m_eventos->LerRespostaBooleana(p.texto);
            // m_respostas grows across transactions; executarFuncaoSiTef reads only the entries
            // added after respostasAntes.
            m_respostas << (sim ? QStringLiteral("pergunta:S") : QStringLiteral("pergunta:N"));
            if (!sim)
                return RetornoCliSiTef::CanceladaOperador;
            break;
        }
        case PassoRoteiro::Menu: {
            QString opcao;
            c = m_eventos->ExibirMenuOpcoesOperador(p.texto, p.opcoes, opcao);
            // Only a Continuar records an answer; MenuAnterior and Interromper are handled after
            // the switch.
            if (c == Continuacao::Continuar)
                m_respostas << QStringLiteral("menu:") + opcao;
            break;
        }
        case PassoRoteiro::Valor: {
            QString valor;
            // The step's field is set only for the duration of LerValor and goes back to Generico
            // after it.
            m_campo = p.campo;
            c = m_eventos->LerValor(p.texto, p.minimo, p.maximo, valor);
            m_campo = CampoColeta::Generico;
            if (c == Continuacao::Continuar)
                m_respostas << QStringLiteral("valor:") + valor;
            break;
        }
        case PassoRoteiro::Dados: {
            QString dados;
            c = m_eventos->LerDadosDiversos(p.texto, p.tipoDado, dados);
            if (c == Continuacao::Continuar)
                m_respostas << QStringLiteral("dados:") + dados;
            break;
        }
        case PassoRoteiro::Aguardar: {
            QElapsedTimer relogio;
            relogio.start();
            // The wait runs in slices of at most 25 ms in a nested event loop, so events keep
            // being processed and a cancel is seen quickly. A 3000 ms wait gives about 120 slices,
            // and the last slice is cut to the time left.
            while (relogio.elapsed() < p.milissegundos) {
                QEventLoop laco;
                QTimer::singleShot(qMin<qint64>(25, p.milissegundos - relogio.elapsed()), &laco,
                                   &QEventLoop::quit);
                laco.exec();
                if (interrompido())
                    return RetornoCliSiTef::CanceladaOperador;
            }
            break;
        }
        case PassoRoteiro::VerificarCupom:
            m_respostas << (m_eventos->VerificarCupomFiscalAberto() ? QStringLiteral("cupom:S")
                                                                     : QStringLiteral("cupom:N"));
            break;
        case PassoRoteiro::LeituraX:
            m_respostas << (m_eventos->ImprimirLeituraX() ? QStringLiteral("leiturax:S")
                                                           : QStringLiteral("leiturax:N"));
            break;
        }
        if (c == Continuacao::Interromper)
            return RetornoCliSiTef::CanceladaOperador;
        if (c == Continuacao::MenuAnterior) {
            // The counter covers the whole dialogue, so the 21st step back cancels it even if the
            // backs happen at different menus.
            if (++voltas > LimiteVoltas)
                return RetornoCliSiTef::CanceladaOperador;
            // The returned index is one before the menu to show, because the loop's ++i runs next.
            i = voltar(i);
        }
    }
    return RetornoCliSiTef::Ok;
}

int SimuladorTEF::executarFuncaoSiTef(FuncaoSiTef funcao, const QByteArray &cupomFiscal,
                                      QString &mensagemErro, const QString &formaPagamento,
                                      const QString &restricoes, const QTime &hora,
                                      const QDate &data, double valor)
{
    m_chamadas << QStringLiteral("executarFuncaoSiTef");
    mensagemErro.clear();
    m_aprovada = false;
    m_retornos = RetornosPadrao();
    m_via1.clear();
    m_via2.clear();
    m_operacao = funcao;
    // Any other function is refused before a script is consumed or a log line written.
    if (funcao != FuncaoSiTef::fcsPadrao && funcao != FuncaoSiTef::fcsCheque
        && funcao != FuncaoSiTef::fcsTransacoesGerenciais) {
        mensagemErro = RetornoCliSiTef::mensagem(RetornoCliSiTef::ModalidadeInvalida);
        return RetornoCliSiTef::ModalidadeInvalida;
    }

    const RoteiroTEF roteiro = proximoRoteiro(funcao);
    // A script can turn the operation into a cheque consultation, which changes the receipt's
    // title.
    if (roteiro.operacaoCheque)
        m_operacao = FuncaoSiTef::fcsCheque;
    const QList<RegistroTEF> anteriores = lerRegistro(m_arquivo);
    // The next number is one past the highest in the log, and 1 for a missing or empty log. A log
    // holding 1, 2 and 5 gives 6, and the count carries over between runs because it is read from
    // the file.
    int numero = 1;
    for (const RegistroTEF &r : anteriores)
        numero = qMax(numero, r.transacao + 1);

    RegistroTEF linha;
    linha.transacao = numero;
    linha.funcao = int(funcao);
    linha.cupomFiscal = cupomFiscal;
    linha.valor = valor;
    linha.chamada = QStringLiteral("executarFuncaoSiTef");

    const qsizetype respostasAntes = m_respostas.size();
    int codigo = dialogo(roteiro.passos);
    // A failed dialogue decides the code. Otherwise a refusing script gives its own code, or
    // OutrosErros when it left the code at Ok.
    if (codigo != RetornoCliSiTef::Ok) {
        mensagemErro = RetornoCliSiTef::mensagem(codigo);
    } else if (roteiro.desfecho != RoteiroTEF::Desfecho::Aprovar) {
        // The dialogue went through and the card server or the authoriser said no.
        codigo = roteiro.codigo != RetornoCliSiTef::Ok ? roteiro.codigo : RetornoCliSiTef::OutrosErros;
        mensagemErro = roteiro.mensagem;
        if (mensagemErro.isEmpty() && roteiro.desfecho == RoteiroTEF::Desfecho::TempoEsgotado)
            mensagemErro = RetornoCliSiTef::mensagem(codigo);
    }
    // A refusal is logged as Negada with its code and returns before any NSU, field or receipt is
    // made, leaving m_aprovada false.
    if (codigo != RetornoCliSiTef::Ok) {
        linha.evento = RegistroTEF::Negada;
        linha.codigo = codigo;
        registrar(linha);
        return codigo;
    }

    // For transaction 7 the NSU is "000007" and the authorisation "A00007".
    const QString nsu = QStringLiteral("%1").arg(numero, 6, 10, QLatin1Char('0'));
    const QString autorizacao = QStringLiteral("A%1").arg(numero, 5, 10, QLatin1Char('0'));
    // Credit ("02") unless a menu answer of this transaction mentions débito or debito, in either
    // case of letters, which gives "01".
    QString modalidade = QStringLiteral("02");
    for (qsizetype i = respostasAntes; i < m_respostas.size(); ++i) {
        const QString r = m_respostas[i].toLower();
        if (r.startsWith(QLatin1String("menu:")) && (r.contains(QStringLiteral("débito")) || r.contains(QLatin1String("debito"))))
            modalidade = QStringLiteral("01");
    }
    // A script's field 100 overrides the derived modality. All script fields are copied after the
    // NSU and authorisation, so a script can override 133 and 134 too.
    modalidade = roteiro.campos.value(100, modalidade);
    m_retornos.campos.insert(100, modalidade);
    m_retornos.campos.insert(133, nsu);
    m_retornos.campos.insert(134, autorizacao);
    for (auto it = roteiro.campos.cbegin(); it != roteiro.campos.cend(); ++it)
        m_retornos.campos.insert(it.key(), it.value());
    m_aprovada = true;
    if (roteiro.comComprovantes) {
        const QString nomeModalidade = m_operacao == FuncaoSiTef::fcsCheque
                                           ? QStringLiteral("CONSULTA DE CHEQUE")
                                       : modalidade.startsWith(QLatin1String("01"))
                                           ? QStringLiteral("DEBITO A VISTA")
                                           : QStringLiteral("CREDITO A VISTA");
        // An invalid date or time from the caller is replaced by the clock's.
        const QDateTime momento(data.isValid() ? data : m_relogio().date(),
                                hora.isValid() ? hora : m_relogio().time());
        m_via1 = comprovante(QStringLiteral("VIA CLIENTE"), m_configuracao, nomeModalidade, valor, nsu,
                             autorizacao, cupomFiscal, momento);
        m_via2 = comprovante(QStringLiteral("VIA ESTABELECIMENTO"), m_configuracao, nomeModalidade,
                             valor, nsu, autorizacao, cupomFiscal, momento);
        // m_cupons keeps the copies of every approval since iniciarTransacaoTEF, while m_via1 and
        // m_via2 hold only the last one.
        m_cupons << m_via1 << m_via2;
    }
    linha.evento = RegistroTEF::Aprovada;
    registrar(linha);
    return RetornoCliSiTef::Ok;
}

// For each pending line of `cupomFiscal`, or of any cupom when it is null, writes a new line. The
// new line has the same transaction number, the given event and call name and code 0, so pendentes
// stops listing it. The call is recorded even when nothing is pending.
void SimuladorTEF::encerrarPendentes(const QByteArray *cupomFiscal, RegistroTEF::Evento evento,
                                     const QString &chamada)
{
    m_chamadas << chamada;
    // pendentes reads the whole file before the loop, so the lines appended during it are not seen
    // here.
    for (RegistroTEF r : pendentes(m_arquivo)) {
        if (cupomFiscal && r.cupomFiscal != *cupomFiscal)
            continue;
        r.evento = evento;
        r.chamada = chamada;
        r.codigo = 0;
        registrar(r);
    }
}

void SimuladorTEF::confirmacaoVendaImpressaoCupom(const QByteArray &cupomFiscal, int, const QTime &,
                                                  const QDate &)
{
    // The counter, time and date arguments play no part in which lines are closed.
    encerrarPendentes(&cupomFiscal, RegistroTEF::Confirmada,
                      QStringLiteral("confirmacaoVendaImpressaoCupom"));
}

void SimuladorTEF::confirmacaoVendaImpressaoCupomMultiplosCartoes(const QByteArray &cupomFiscal, int,
                                                                  const QTime &, const QDate &)
{
    encerrarPendentes(&cupomFiscal, RegistroTEF::Confirmada,
                      QStringLiteral("confirmacaoVendaImpressaoCupomMultiplosCartoes"));
}

void SimuladorTEF::naoConfirmacaoVendaImpressaoCupom(const QByteArray &cupomFiscal, int, const QTime &,
                                                     const QDate &)
{
    encerrarPendentes(&cupomFiscal, RegistroTEF::Desfeita,
                      QStringLiteral("naoConfirmacaoVendaImpressaoCupom"));
}

void SimuladorTEF::naoConfirmacaoVendaImpressaoCupomMultiplosCartoes(const QByteArray &cupomFiscal,
                                                                     int, const QTime &,
                                                                     const QDate &)
{
    encerrarPendentes(&cupomFiscal, RegistroTEF::Desfeita,
                      QStringLiteral("naoConfirmacaoVendaImpressaoCupomMultiplosCartoes"));
}

void SimuladorTEF::cancelarVendasPendentes()
{
    // A null cupom closes every pending transaction, whatever its cupom.
    encerrarPendentes(nullptr, RegistroTEF::Desfeita, QStringLiteral("cancelarVendasPendentes"));
}

// --- the log ---

void SimuladorTEF::registrar(const RegistroTEF &r)
{
    // Eight fields in the order lerRegistro expects; the last is the moment of writing from
    // m_relogio, not the transaction's date.
    const QString texto = QStringList{
        QString::fromLatin1(nomeEvento(r.evento)),
        QString::number(r.transacao),
        QString::number(r.funcao),
        limpo(QString::fromLatin1(r.cupomFiscal)),
        QString::number(r.valor, 'f', 2),
        limpo(r.chamada),
        QString::number(r.codigo),
        m_relogio().toString(Qt::ISODate),
    }.join(QLatin1Char('\t')) + QLatin1Char('\n');
    // One write per line, straight to the file: a process killed right after still leaves it.
    QFile arquivo(m_arquivo);
    if (arquivo.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        arquivo.write(texto.toUtf8());
}

QList<RegistroTEF> SimuladorTEF::lerRegistro(const QString &arquivo)
{
    QList<RegistroTEF> linhas;
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return linhas;
    // Splitting on '\n' leaves an empty last piece after the final newline; the field count check
    // drops it.
    const QList<QByteArray> brutas = f.readAll().split('\n');
    for (const QByteArray &bruta : brutas) {
        const QStringList partes = QString::fromUtf8(bruta).split(QLatin1Char('\t'));
        RegistroTEF r;
        // A line also drops out when its first field is none of the four event names.
        if (partes.size() != 8 || !eventoDeNome(partes[0], r.evento))
            continue;   // an empty or cut line
        r.transacao = partes[1].toInt();
        r.funcao = partes[2].toInt();
        // registrar wrote the cupom as Latin-1 text encoded in UTF-8. Decoding UTF-8 and then
        // taking Latin-1 gives back the same bytes.
        r.cupomFiscal = partes[3].toLatin1();
        r.valor = partes[4].toDouble();
        r.chamada = partes[5];
        r.codigo = partes[6].toInt();
        r.momento = QDateTime::fromString(partes[7], Qt::ISODate);
        linhas << r;
    }
    return linhas;
}

QList<RegistroTEF> SimuladorTEF::pendentes(const QString &arquivo)
{
    QList<RegistroTEF> abertas;
    for (const RegistroTEF &r : lerRegistro(arquivo)) {
        // Order matters. Aprovada 3, Aprovada 4, Confirmada 3 leaves only 4 open, while an
        // Aprovada written after a Confirmada with the same number would open it again.
        if (r.evento == RegistroTEF::Aprovada) {
            abertas << r;
        } else if (r.evento == RegistroTEF::Confirmada || r.evento == RegistroTEF::Desfeita) {
            abertas.removeIf([&](const RegistroTEF &a) { return a.transacao == r.transacao; });
        }
    }
    return abertas;
}

} // namespace corvane::tef
