#include "sale/nfce/envianfce.h"

#include "sale/nfce/arquivonota.h"
#include "core/relogio.h"

#include "nfce/emission/component/fiscalnfe.h"
#include "nfce/emission/component/regrasnegocio.h"
#include "nfce/model/validation.h"

#include <QDir>
#include <QDirIterator>
#include <QScopeGuard>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace corvane::sale::nfce {

using namespace ::corvane::nfce;

namespace {

const QString TextoGerando = QStringLiteral("          AGUARDE...  GERANDO NFC-E");
const QString TextoEnviando = QStringLiteral("          AGUARDE...  ENVIANDO NFC-E");
const QString PerguntaOffline =
    QStringLiteral("Não conseguimos estabelecer uma conexão com a SEFAZ\r\nGostaria de emitir em OFFLINE?");
const QString JustificativaContingencia = QStringLiteral("Falha na Conexao com a Internet");
const QString AguardaSefaz = QStringLiteral(
    "A SEFAZ não respondeu e a UF %1 não aceita NFC-e em contingência off-line.\r\n"
    "A venda continua aberta aguardando a SEFAZ: confirme novamente em instantes.");

QString textoDe(const std::exception &e)
{
    if (const auto *f = dynamic_cast<const EFiscalDFeException *>(&e))
        return f->message();
    return QString::fromUtf8(e.what());
}

bool autorizado(int cStat)
{
    return cStat == 100 || cStat == 150;
}

// The key an answer names ("[chNFe: <44 digits>]"), or empty.
QString chaveDoMotivo(const QString &motivo)
{
    static const QRegularExpression re(QStringLiteral("chNFe:\\s*(\\d{44})"));
    const auto m = re.match(motivo);
    return m.hasMatch() ? m.captured(1) : QString();
}

// The signed note's file in the current note folder's month sub-folder, where signing wrote it;
// written here when the component's own saving is switched off.
QString garantirArquivo(NotaFiscal &nota)
{
    const QString arquivo = nota.CalcularNomeArquivoCompleto();
    if (!QFile::exists(arquivo)) {
        QDir().mkpath(QFileInfo(arquivo).absolutePath());
        QSaveFile f(arquivo);
        if (!f.open(QIODevice::WriteOnly) || f.write(nota.XMLAssinado().toUtf8()) < 0 || !f.commit())
            throw EFiscalDFeException(QStringLiteral("Não foi possível gravar o XML em ") + arquivo);
    }
    return arquivo;
}

// A note signed here but refused by the program's own checks will never be sent: the file its
// signing wrote must not lie among the notes waiting to be sent. Only what exists is discarded:
// a note that failed before it had its key (the certificate refused it) wrote nothing. Never
// throws, so the caller reports the fault that stopped the note; a failure here is returned
// for the log (empty when all went well).
QString descartarAssinada(NotaFiscal &nota) noexcept
{
    try {
        if (nota.NumID().isEmpty())
            return QString();
        const QString arquivo = nota.CalcularNomeArquivoCompleto();
        if (!arquivo.isEmpty() && QFile::exists(arquivo) && !QFile::remove(arquivo))
            return QStringLiteral("Não foi possível apagar o XML recusado ") + arquivo;
    } catch (const std::exception &e) {
        return QStringLiteral("Não foi possível apagar o XML recusado: ") + textoDe(e);
    }
    return QString();
}

} // namespace

EnvioNFCe::EnvioNFCe(TFiscalNFe &fiscal, LeituraNota &leitura, ArmazemNFCe &armazem, ConfigEnvioNFCe config)
    : m_fiscal(fiscal), m_leitura(leitura), m_armazem(armazem), m_cfg(std::move(config))
{
}

void EnvioNFCe::log(const QString &texto) const
{
    if (m_cfg.log)
        m_cfg.log(texto);
}

void EnvioNFCe::descartar(NotaFiscal &nota) const
{
    const QString falha = descartarAssinada(nota);
    if (!falha.isEmpty())
        log(falha);
}

void EnvioNFCe::mensagem(const QString &texto) const
{
    if (m_cfg.mensagem)
        m_cfg.mensagem(texto);
}

void EnvioNFCe::pausa(int ms) const
{
    if (m_cfg.pausa)
        m_cfg.pausa(ms);
}

bool EnvioNFCe::servicoOnline()
{
    IWebServicesNFe *ws = m_fiscal.WebServices();
    if (!ws)
        return false;
    try {
        ws->StatusServicoExecutar();
        return ws->StatusServicoCStat() == 107;
    } catch (const std::exception &e) {
        log(QStringLiteral("Consulta do status da SEFAZ: ") + textoDe(e));
        return false;
    }
}

EnvioNFCe::Resposta EnvioNFCe::consulta(const QString &chave, QString *protocolo, int tentativas, NotaFiscal *nota)
{
    IWebServicesNFe *ws = m_fiscal.WebServices();
    Resposta resposta = Resposta::SemResposta;
    for (int i = 0; ws && i < std::max(1, tentativas); ++i) {
        if (i > 0)
            pausa(m_cfg.pausaConsultaMs);
        try {
            if (nota)
                nota->NFe().procNFe = TProcNFe();
            ws->ConsultaExecutar(chave);
            const int cStat = ws->ConsultaCStat();
            if (autorizado(cStat)) {
                *protocolo = ws->ConsultaProtocolo();
                // The authority's digest names the note it holds under this key.
                if (nota && nota->NumID() == chave) {
                    const QString deles = nota->NFe().procNFe.digVal.trimmed();
                    const QString nosso = nota->NFe().signature.DigestValue.trimmed();
                    if (!deles.isEmpty() && !nosso.isEmpty() && deles != nosso)
                        return Resposta::Outra;
                }
                return Resposta::Autorizada;
            }
            resposta = Resposta::Rejeitada;
            if (cStat != 217) // held, but not as an authorised note (cancelled, denied)
                return resposta;
        } catch (const std::exception &e) {
            log(QStringLiteral("Consulta da chave %1: %2").arg(chave, textoDe(e)));
        }
    }
    return resposta;
}

ResultadoEnvio EnvioNFCe::numeroOcupado(const VendaNota &venda, const NotaPendente &p)
{
    log(QStringLiteral("NFC-e número %1: a chave %2 já foi autorizada para outra nota").arg(p.numero).arg(p.chave));
    m_armazem.descartaPendente(p, false);
    m_armazem.avancaNumero(p.numero + 1);
    if (++m_numerosOcupados > 5) {
        m_numerosOcupados = 0;
        ResultadoEnvio r;
        r.erro = QStringLiteral("Os números de NFC-e seguintes já estão em uso na SEFAZ; confira o número da "
                                "próxima NFC-e nos parâmetros do caixa.");
        return r;
    }
    const ResultadoEnvio r = Envia_NFCe(venda, p.cupom);
    m_numerosOcupados = 0;
    return r;
}

int EnvioNFCe::envia(NotaFiscal &nota, QString *motivo)
{
    IWebServicesNFe *ws = m_fiscal.WebServices();
    if (!ws)
        throw EFiscalDFeException(QStringLiteral("Serviços da SEFAZ não configurados"));
    ws->LimparEnvio();
    nota.NFe().procNFe = TProcNFe();
    bool falhou = false;
    try {
        ws->Envia(QStringLiteral("1"), true, false);
    } catch (const std::exception &e) {
        *motivo = textoDe(e);
        falhou = true;
    }
    int cStat = nota.cStat();
    if (cStat != 0) {
        *motivo = nota.Msg();
    } else {
        cStat = ws->EnviarCStat();
        if (cStat == 103 || cStat == 104 || cStat == 105) // a batch status without the note's answer
            cStat = 0;
        // An authorisation that was not applied (its digest names another note) is no answer for
        // this note: the caller queries the key.
        if (falhou && autorizado(cStat))
            cStat = 0;
    }
    return cStat;
}

ResultadoEnvio EnvioNFCe::doPendente(const NotaPendente &p) const
{
    // The number moved past the note when it was recorded.
    ResultadoEnvio r;
    r.ok = true;
    r.numero = p.numero;
    r.chave = p.chave;
    r.protocolo = p.protocolo;
    r.offline = p.estado == NotaPendente::Contingencia ? 1 : 0;
    if (r.offline == 1)
        r.arquivo = p.arquivo;
    return r;
}

ResultadoEnvio EnvioNFCe::autorizada(const NotaPendente &pendente, const QString &protocolo, bool gravarArquivos)
{
    // Nothing is written to the store here: the authorised envelope, written to the disk in the
    // transmitted folder, tells a resumed send that the note is authorised.
    NotaPendente p = pendente;
    p.estado = NotaPendente::Autorizada;
    p.protocolo = protocolo;
    if (gravarArquivos) {
        NotaFiscal *nota = m_fiscal.NotasFiscais().Items(0);
        const PastasNFCe pastas = this->pastas();
        try {
            if (nota && nota->NumID() == p.chave) {
                // Each in its folder's month sub-folder, where the lists and the reprint look. The
                // transmitted envelope is the one that must reach the disk; the validated folder
                // keeps a copy.
                m_fiscal.Configuracoes().Arquivos().SetPathNFe(pastas.transmitidas);
                nota->GravarXML();
                m_fiscal.Configuracoes().Arquivos().SetPathNFe(pastas.validadas);
                nota->GravarXML(QString(), QString(), false);
            }
        } catch (const std::exception &e) {
            log(QStringLiteral("NFC-e %1 autorizada, XML não gravado: %2").arg(p.chave, textoDe(e)));
        }
    }
    MinutosOffline = 5;
    log(QStringLiteral("NFC-e %1 autorizada, protocolo %2").arg(p.chave, protocolo));
    return doPendente(p);
}

PastasNFCe EnvioNFCe::pastas()
{
    if (m_envioDaVenda == 0)
        return m_armazem.pastas();
    if (!m_pastasVenda)
        m_pastasVenda = m_armazem.pastas();
    return *m_pastasVenda;
}

bool EnvioNFCe::envelopeGravado(const QString &chave, const PastasNFCe &pastas)
{
    auto &arquivos = m_fiscal.Configuracoes().Arquivos();
    const QString antes = arquivos.PathNFe();
    arquivos.SetPathNFe(pastas.transmitidas);
    // The key holds the issuer's CNPJ and the month of issue: the folder the send wrote to.
    const QStringList candidatos =
        arquivosNotaTransmitida(arquivos, mesDaChave(chave), chave.mid(6, 14), QString(), chave);
    arquivos.SetPathNFe(antes);
    for (const QString &c : candidatos)
        if (QFileInfo(c).isFile())
            return true;
    return false;
}

ResultadoEnvio EnvioNFCe::Envia_NFCe(const VendaNota &venda, const QString &cupom)
{
    if (m_envioDaVenda++ == 0)
        m_pastasVenda.reset();
    const auto fim = qScopeGuard([this] { --m_envioDaVenda; });
    const EstadoNFCe estado = m_armazem.estado();
    if (m_envioDaVenda == 1)
        m_pastasVenda = estado.pastas;
    const std::optional<NotaPendente> &p = estado.pendente;
    if (p && p->cupom == cupom) {
        // The note resumes without a first write: what the closing put off for it goes now, before
        // it is sent again.
        m_armazem.gravaAdiadas();
        if (p->estado != NotaPendente::Assinada)
            return doPendente(*p);
        return enviaAssinada(*p, venda, true);
    }
    // Another sale's note signed and never answered is replaced by this one under its number (a
    // note of that number the authority holds after all is met by the duplicity checks). An
    // authorised note's record is left as it was signed: its envelope in the transmitted folder
    // tells it apart, and its number is never taken again.
    int numero = std::max(1, estado.numero);
    if (p && p->estado == NotaPendente::Assinada && p->numero + 1 == estado.numero
        && !envelopeGravado(p->chave, estado.pastas))
        numero = p->numero;
    if (OfflineForcado && core::agora() >= OfflineAte)
        OfflineForcado = false;
    const bool online = !OfflineForcado && servicoOnline();
    if (!online)
        return contingencia(venda, cupom, numero, nullptr);

    mensagem(TextoGerando);
    m_fiscal.NotasFiscais().Clear();
    m_fiscal.Configuracoes().Geral().SetVersaoDF(ve400);
    m_fiscal.Configuracoes().Geral().SetFormaEmissao(teNormal);
    NotaFiscal *nota = m_fiscal.NotasFiscais().Add();
    OpcoesNota opcoes = m_cfg.opcoes;
    opcoes.agora = core::agora();
    opcoes.ambiente = m_fiscal.Configuracoes().WebServices().Ambiente();
    const ResultadoGeraNFCe g = Gera_NFCe(nota->NFe(), numero, venda, m_leitura, opcoes);
    if (!g.ok) {
        for (const QString &linha : g.linhasLog())
            log(linha);
        ResultadoEnvio r;
        r.falhaGeracao = true;
        r.erro = QStringLiteral("Erro na geração da NFCE\r\n") + g.erro;
        return r;
    }

    const PastasNFCe pastas = this->pastas();
    NotaPendente nova;
    try {
        m_fiscal.Configuracoes().Arquivos().SetPathNFe(pastas.validadas);
        nota->Assinar(); // writes the note first
        nota->Validar();
        if (!nota->ValidarRegrasdeNegocios(core::agora())) {
            descartar(*nota);
            ResultadoEnvio r;
            r.erro = nota->ErroRegrasdeNegocios();
            r.cStat = PrimeiroCodigoRejeicao(r.erro);
            return r;
        }
        nova.cupom = cupom;
        nova.numero = numero;
        nova.chave = nota->NumID();
        nova.arquivo = garantirArquivo(*nota);
    } catch (const std::exception &e) {
        descartar(*nota);
        ResultadoEnvio r;
        r.erro = QStringLiteral("Essa Ação gerou erros!\r\n") + textoDe(e);
        return r;
    }
    m_armazem.gravaPendente(nova);
    return enviaAssinada(nova, venda, false);
}

ResultadoEnvio EnvioNFCe::enviaAssinada(NotaPendente p, const VendaNota &venda, bool retomada)
{
    NotaFiscal *nota = nullptr;
    QString protocolo;
    if (retomada) {
        // The note signed before the interruption: its stored bytes, never rebuilt.
        const auto carregaAssinada = [&]() -> std::optional<ResultadoEnvio> {
            m_fiscal.NotasFiscais().Clear();
            try {
                m_fiscal.NotasFiscais().LoadFromFile(p.arquivo);
            } catch (const std::exception &e) {
                ResultadoEnvio r;
                r.erro = QStringLiteral("Não foi possível ler a NFC-e %1: %2").arg(p.chave, textoDe(e));
                return r;
            }
            nota = m_fiscal.NotasFiscais().Items(0);
            if (!nota || nota->NumID() != p.chave) {
                ResultadoEnvio r;
                r.erro = QStringLiteral("O arquivo %1 não contém a NFC-e %2").arg(p.arquivo, p.chave);
                return r;
            }
            return std::nullopt;
        };
        if (auto falhou = carregaAssinada())
            return *falhou;
        // Authorised before the interruption: the envelope the send wrote to the disk says so,
        // when it holds this very note (its digest).
        const QString nosso = nota->NFe().signature.DigestValue.trimmed();
        QDirIterator envelope(pastas().transmitidas, {p.chave + QStringLiteral("-nfe.xml")}, QDir::Files,
                              QDirIterator::Subdirectories);
        if (envelope.hasNext() && !nosso.isEmpty()) {
            m_fiscal.NotasFiscais().Clear();
            try {
                m_fiscal.NotasFiscais().LoadFromFile(envelope.next());
                NotaFiscal *n = m_fiscal.NotasFiscais().Items(0);
                if (n && n->NumID() == p.chave && n->Confirmada() && !n->NFe().procNFe.nProt.isEmpty()
                    && n->NFe().procNFe.digVal.trimmed() == nosso)
                    return autorizada(p, n->NFe().procNFe.nProt, false);
            } catch (const std::exception &e) {
                log(QStringLiteral("NFC-e %1: %2").arg(p.chave, textoDe(e)));
            }
            if (auto falhou = carregaAssinada())
                return *falhou;
        }
        const Resposta jaTem = consulta(p.chave, &protocolo, 1, nota);
        if (jaTem == Resposta::Autorizada)
            return autorizada(p, protocolo, true);
        if (jaTem == Resposta::Outra)
            return numeroOcupado(venda, p);
    } else {
        nota = m_fiscal.NotasFiscais().Items(0);
    }

    mensagem(TextoEnviando);
    m_fiscal.Configuracoes().Arquivos().SetPathNFe(pastas().transmitidas);
    QString motivo;
    int cStat = 0;
    try {
        cStat = envia(*nota, &motivo);
    } catch (const std::exception &e) {
        motivo = textoDe(e);
    }
    if (autorizado(cStat) && nota->Confirmada())
        return autorizada(p, nota->NFe().procNFe.nProt, true);

    if (cStat == 204 || cStat == 539) {
        // Duplicity: the authority holds a note of this number. It is this sale's note when it is
        // this very note (204 with our digest); any other note means the number is taken.
        const QString chave = chaveDoMotivo(motivo);
        if (cStat == 204 || chave.isEmpty() || chave == p.chave) {
            const Resposta dupl = consulta(p.chave, &protocolo, m_cfg.tentativasConsulta, nota);
            if (dupl == Resposta::Autorizada)
                return autorizada(p, protocolo, true);
            if (dupl == Resposta::Outra)
                return numeroOcupado(venda, p);
        } else {
            return numeroOcupado(venda, p);
        }
    }
    if (cStat != 0) {
        // A rejection ends this attempt and gives its number back; the next CONFIRMAR builds the
        // note again.
        m_armazem.descartaPendente(p, true);
        ResultadoEnvio r;
        r.cStat = cStat;
        r.erro = QStringLiteral("Rejeição %1: %2").arg(cStat).arg(motivo);
        log(QStringLiteral("NFC-e %1 rejeitada: %2").arg(p.chave, r.erro));
        return r;
    }

    // No answer: the authority may hold the note all the same.
    log(QStringLiteral("NFC-e %1 sem resposta da SEFAZ: %2").arg(p.chave, motivo));
    const Resposta depois = consulta(p.chave, &protocolo, m_cfg.tentativasConsulta, nota);
    if (depois == Resposta::Autorizada)
        return autorizada(p, protocolo, true);
    if (depois == Resposta::Outra)
        return numeroOcupado(venda, p);
    return contingencia(venda, p.cupom, p.numero, nota);
}

ResultadoEnvio EnvioNFCe::contingencia(const VendaNota &venda, const QString &cupom, int numero, NotaFiscal *base)
{
    ResultadoEnvio r;
    // A state that refuses offline notes gets none: no question, no signed note that would never
    // be sent. The sale waits for the authority; a note already signed stays pending and the
    // next attempt queries and resends it.
    QString uf;
    try {
        uf = m_leitura.emitente().uf;
    } catch (const std::exception &e) {
        log(QStringLiteral("UF do emitente: ") + textoDe(e));
    }
    if (!ContingenciaOfflinePermitida(uf)) {
        r.erro = AguardaSefaz.arg(uf.trimmed().toUpper());
        log(r.erro);
        return r;
    }
    const bool perguntar = !ModuloAtivado && !OfflineForcado;
    if (perguntar) {
        const bool sim = m_cfg.pergunta && m_cfg.pergunta(PerguntaOffline);
        if (!sim) {
            r.recusouContingencia = true;
            return r;
        }
    }

    NotaFiscal *nota = base;
    if (!nota) {
        mensagem(TextoGerando);
        m_fiscal.NotasFiscais().Clear();
        m_fiscal.Configuracoes().Geral().SetVersaoDF(ve400);
        nota = m_fiscal.NotasFiscais().Add();
        OpcoesNota opcoes = m_cfg.opcoes;
        opcoes.agora = core::agora();
        opcoes.ambiente = m_fiscal.Configuracoes().WebServices().Ambiente();
        const ResultadoGeraNFCe g = Gera_NFCe(nota->NFe(), numero, venda, m_leitura, opcoes);
        if (!g.ok) {
            for (const QString &linha : g.linhasLog())
                log(linha);
            r.falhaGeracao = true;
            r.erro = QStringLiteral("Erro na geração da NFCE\r\n") + g.erro;
            return r;
        }
    }

    const PastasNFCe pastas = this->pastas();
    NotaPendente p;
    try {
        TIde &ide = nota->NFe().Ide;
        ide.tpEmis = teOffLine;
        ide.dhCont = core::agora();
        ide.xJust = JustificativaContingencia;
        m_fiscal.Configuracoes().Arquivos().SetPathNFe(pastas.contingencias);
        nota->Assinar();
        nota->Validar();
        if (!nota->ValidarRegrasdeNegocios(core::agora())) {
            descartar(*nota);
            r.erro = nota->ErroRegrasdeNegocios();
            r.cStat = PrimeiroCodigoRejeicao(r.erro);
            return r;
        }
        p.cupom = cupom;
        p.numero = numero;
        p.chave = nota->NumID();
        p.arquivo = garantirArquivo(*nota);
        p.estado = NotaPendente::Contingencia;
    } catch (const std::exception &e) {
        descartar(*nota);
        r.falhaGeracao = true;
        r.erro = QStringLiteral("Não foi possível gerar o XML em contingencia: \r\n") + textoDe(e);
        return r;
    }
    m_armazem.gravaPendente(p);
    if (perguntar)
        AbreJanelaOffline();
    ContingenciasAEnviar = true;
    log(QStringLiteral("NFC-e %1 emitida em contingência").arg(p.chave));
    return doPendente(p);
}

void EnvioNFCe::AbreJanelaOffline()
{
    OfflineForcado = true;
    OfflineAte = core::agora().addSecs(qint64(MinutosOffline) * 60);
    MinutosOffline += 5;
}

int EnvioNFCe::TransmiteContingencias(QStringList *erros)
{
    int enviadas = 0;
    bool semResposta = false; // a rejected note waits for a person; one without an answer, for the next run
    const QList<ContingenciaPendente> pendentes = m_armazem.contingenciasPendentes();
    const PastasNFCe pastas = this->pastas();
    for (const ContingenciaPendente &c : pendentes) {
        QString erro;
        const EnvioContingencia r = enviaContingencia(c, pastas, &erro);
        if (!erro.isEmpty() && erros)
            *erros << erro;
        if (r == EnvioContingencia::Enviada) {
            ++enviadas;
        } else if (r == EnvioContingencia::SemResposta) {
            semResposta = true;
            break; // still offline: the rest waits too
        }
    }
    ContingenciasAEnviar = semResposta;
    return enviadas;
}

bool EnvioNFCe::TransmiteContingencia(const QString &chave, QString *erro)
{
    const QString procurada = chave.trimmed();
    for (const ContingenciaPendente &c : m_armazem.contingenciasPendentes()) {
        if (c.chave != procurada)
            continue;
        QString texto;
        const bool enviada = enviaContingencia(c, pastas(), &texto) == EnvioContingencia::Enviada;
        if (erro)
            *erro = texto;
        return enviada;
    }
    if (erro)
        *erro = QStringLiteral("NFC-e %1 não está pendente de envio").arg(procurada);
    return false;
}

EnvioNFCe::EnvioContingencia EnvioNFCe::enviaContingencia(const ContingenciaPendente &c, const PastasNFCe &pastas,
                                                          QString *erroEnvio)
{
    // A failure: logged, told, and kept as the coupon's sending error.
    auto erro = [&](const QString &texto) {
        log(texto);
        *erroEnvio = texto;
        try {
            m_armazem.gravaErroContingencia(c.chave, texto);
        } catch (const std::exception &e) {
            log(QStringLiteral("NFC-e %1: erro de envio não gravado: %2").arg(c.chave, textoDe(e)));
        }
    };
    if (c.arquivo.isEmpty()) {
        erro(QStringLiteral("XML da NFC-e em contingência %1 não encontrado").arg(c.chave));
        return EnvioContingencia::Falhou;
    }
    // Held already (an earlier send whose answer was lost)?
    QString protocolo;
    const Resposta antes = consulta(c.chave, &protocolo, 1);
    if (antes == Resposta::SemResposta) {
        erro(QStringLiteral("NFC-e %1 sem resposta da SEFAZ na consulta").arg(c.chave));
        return EnvioContingencia::SemResposta;
    }
    if (antes == Resposta::Autorizada) {
        m_armazem.marcaContingenciaEnviada(c.chave, protocolo, c.chave);
        return EnvioContingencia::Enviada;
    }
    m_fiscal.NotasFiscais().Clear();
    NotaFiscal *nota = nullptr;
    try {
        m_fiscal.NotasFiscais().LoadFromFile(c.arquivo);
        nota = m_fiscal.NotasFiscais().Items(0);
    } catch (const std::exception &e) {
        erro(QStringLiteral("NFC-e %1: %2").arg(c.chave, textoDe(e)));
        return EnvioContingencia::Falhou;
    }
    if (!nota || nota->NumID() != c.chave) {
        erro(QStringLiteral("O arquivo %1 não contém a NFC-e %2").arg(c.arquivo, c.chave));
        return EnvioContingencia::Falhou;
    }
    m_fiscal.Configuracoes().Arquivos().SetPathNFe(pastas.transmitidas);
    QString motivo;
    int cStat = 0;
    try {
        cStat = envia(*nota, &motivo);
    } catch (const std::exception &e) {
        motivo = textoDe(e);
    }
    if (autorizado(cStat) && nota->Confirmada()) {
        try {
            nota->GravarXML(); // the transmitted folder's month sub-folder
        } catch (const std::exception &e) {
            log(QStringLiteral("NFC-e %1 autorizada, XML não gravado: %2").arg(c.chave, textoDe(e)));
        }
        m_armazem.marcaContingenciaEnviada(c.chave, nota->NFe().procNFe.nProt, c.chave);
        return EnvioContingencia::Enviada;
    }
    if (cStat == 204 && consulta(c.chave, &protocolo, m_cfg.tentativasConsulta, nota) == Resposta::Autorizada) {
        m_armazem.marcaContingenciaEnviada(c.chave, protocolo, c.chave);
        return EnvioContingencia::Enviada;
    }
    if (cStat == 539) {
        // The sale's online attempt of the same number reached the authority after all: its
        // signed note is ours when it lies in our validated folder; that note is the sale's.
        const QString outra = chaveDoMotivo(motivo);
        QDirIterator nossa(pastas.validadas, {outra + QStringLiteral("-nfe.xml")}, QDir::Files,
                           QDirIterator::Subdirectories);
        if (!outra.isEmpty() && nossa.hasNext()
            && consulta(outra, &protocolo, m_cfg.tentativasConsulta) == Resposta::Autorizada) {
            m_armazem.marcaContingenciaEnviada(c.chave, protocolo, outra);
            return EnvioContingencia::Enviada;
        }
    }
    if (cStat == 0) {
        erro(QStringLiteral("NFC-e %1 sem resposta da SEFAZ: %2").arg(c.chave, motivo));
        return EnvioContingencia::SemResposta;
    }
    erro(QStringLiteral("NFC-e %1 rejeitada: Rejeição %2: %3").arg(c.chave).arg(cStat).arg(motivo));
    return EnvioContingencia::Falhou;
}

bool EnvioNFCe::CarregaNota(const QString &chave)
{
    TNotasFiscais &notas = m_fiscal.NotasFiscais();
    if (NotaFiscal *n = notas.Items(0); n && notas.Count() == 1 && n->NumID() == chave)
        return true;
    const PastasNFCe pastas = this->pastas();
    QString arquivo;
    for (const QString &raiz : {pastas.transmitidas, pastas.contingencias, pastas.validadas}) {
        QDirIterator it(raiz, {chave + QStringLiteral("-nfe.xml")}, QDir::Files, QDirIterator::Subdirectories);
        if (it.hasNext()) {
            arquivo = it.next();
            break;
        }
    }
    if (arquivo.isEmpty())
        return false;
    notas.Clear();
    try {
        notas.LoadFromFile(arquivo);
    } catch (const std::exception &e) {
        log(QStringLiteral("NFC-e %1: %2").arg(chave, textoDe(e)));
        notas.Clear();
        return false;
    }
    return notas.Count() == 1 && notas.Items(0)->NumID() == chave;
}

} // namespace corvane::sale::nfce
