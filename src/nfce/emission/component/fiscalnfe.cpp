/*
 * Implements the NF-e/NFC-e component over the base: it owns the notes, one event batch and the
 * QR-code builder, and sends every authority request through an installed IWebServicesNFe. Enviar
 * signs and validates the notes before sending. EnviarEvento completes each event from the loaded
 * notes, then sends the batch. Cancelamento queries each note, builds a one-event batch and sends
 * it through EnviarEvento. The component also builds contingency keys with their check digit,
 * picks schemas from an XML's markers or a layout, and classifies status codes. Failures go
 * through GerarException, so a handled failure becomes a false answer.
 */
#include "nfce/emission/component/fiscalnfe.h"
#include "core/relogio.h"

#include "nfce/model/datetime.h"
#include "nfce/model/validation.h"
#include "platform/core/paths.h"

#include <QFileInfo>
#include <QScopeGuard>

namespace corvane::nfce {

namespace {

QString zeros(const QString &texto, int largura)
{
    // Left-pads with zeros to largura, or keeps only the rightmost largura characters:
    // zeros("123", 5) is "00123" and zeros("1234567", 5) is "34567".
    return texto.size() >= largura ? texto.right(largura) : QString(largura - texto.size(), u'0') + texto;
}

} // namespace

TFiscalNFe::TFiscalNFe()
{
    // Must run first: inside this constructor the NovaConfiguracao override below is in effect,
    // and the QR-code builder needs the configuration and services table that Inicializar creates.
    Inicializar();
    m_notasFiscais = std::make_unique<TNotasFiscais>(this);
    m_eventoNFe = std::make_unique<TEventoNFe>();
    m_qrCode = std::make_unique<QrCodeNFCe>(Configuracoes(), Servicos());
}

TFiscalNFe::~TFiscalNFe()
{
    // The web services refer to the notes and the events: they go first.
    m_webServices.reset();
    m_notasFiscais.reset();
    m_eventoNFe.reset();
}

std::unique_ptr<TConfiguracoes> TFiscalNFe::NovaConfiguracao()
{
    return std::make_unique<TConfiguracoesNFe>(this);
}

void TFiscalNFe::SetWebServices(std::unique_ptr<IWebServicesNFe> webServices)
{
    m_webServices = std::move(webServices);
}

IWebServicesNFe &TFiscalNFe::ws()
{
    if (!m_webServices)
        throw EFiscalDFeException(QStringLiteral("Serviços web não instalados no componente."));
    return *m_webServices;
}

void TFiscalNFe::SetStatus(TStatusFiscalNFe stNewStatus)
{
    // OnStatusChange fires only on an actual change, so setting the same status twice notifies
    // once.
    if (stNewStatus == m_status)
        return;
    m_status = stNewStatus;
    if (OnStatusChange)
        OnStatusChange(this);
}

QString TFiscalNFe::GetNomeModeloDFe() const
{
    return ModeloDFToPrefixo(Configuracoes().Geral().ModeloDF());
}

QString TFiscalNFe::GetNameSpaceURI() const
{
    return QStringLiteral("http://www.portalfiscal.inf.br/nfe");
}

QString TFiscalNFe::SchemaDoServico(const QString &NomeServico) const
{
    bool ok = false;
    const TLayOut layout = ServicoToLayOut(ok, NomeServico);
    return ok ? SchemaNFeToStr(LayOutToSchema(layout)) : QString();
}

// ---------------------------------------------------------------------------------------------
// Web-service operations

bool TFiscalNFe::Enviar(int ALote, bool Imprimir, bool Sincrono, bool Zipado)
{
    return Enviar(QString::number(ALote), Imprimir, Sincrono, Zipado);
}

// Every note is signed and validated again, even when the caller already did: the batch sent is
// always the current form of the notes.
bool TFiscalNFe::Enviar(const QString &ALote, bool Imprimir, bool Sincrono, bool Zipado)
{
    // The send state is cleared before the checks, even when the batch is then refused.
    ws().LimparEnvio();
    const int total = m_notasFiscais->Count();
    if (total <= 0) {
        GerarException(QStringLiteral("ERRO: Nenhuma NF-e adicionada ao Lote"));
        return false;
    }
    if (total > MaxNotasLote) {
        GerarException(QStringLiteral("ERRO: Conjunto de NF-e transmitidas (máximo de 50 NF-e) excedido. "
                                      "Quantidade atual: ")
                       + QString::number(total));
        return false;
    }

    // Validar runs on the notes as just signed.
    m_notasFiscais->Assinar();
    m_notasFiscais->Validar();

    const bool resultado = ws().Envia(ALote, Sincrono, Zipado);

    // Printing needs a DANFE and Imprimir, covers only notes left confirmed, and never changes the
    // send's answer.
    if (m_danfe && Imprimir) {
        for (int i = 0; i < m_notasFiscais->Count(); ++i) {
            NotaFiscal *nota = m_notasFiscais->Items(i);
            if (nota->Confirmada())
                nota->Imprimir();
        }
    }
    return resultado;
}

bool TFiscalNFe::EnviarEvento(int idLote)
{
    TInfEventoCollection &eventos = m_eventoNFe->Evento;
    const int total = eventos.Count();
    if (total <= 0) {
        GerarException(QStringLiteral("ERRO: Nenhum Evento adicionado ao Lote"));
        return false;
    }
    if (total > MaxEventosLote) {
        GerarException(QStringLiteral("ERRO: Conjunto de Eventos transmitidos (máximo de 20) excedido. "
                                      "Quantidade atual: ")
                       + QString::number(total));
        return false;
    }

    m_eventoNFe->idLote = idLote;
    for (int i = 0; i < total; ++i) {
        TInfEvento &evento = eventos.Items(i)->InfEvento;
        // A sequence number of 0 becomes 1; any other value is sent as given.
        if (evento.nSeqEvento == 0)
            evento.nSeqEvento = 1;
        // The environment always comes from the configuration, replacing what the caller set.
        evento.tpAmb = Configuracoes().WebServices().Ambiente();

        // With no notes loaded, events are sent as filled: key, CNPJ and protocol must already be
        // in them.
        if (m_notasFiscais->Count() <= 0)
            continue;

        // Keys are compared by their digits only; an empty key picks the first loaded note, whose
        // key is then written into the event.
        const QString chave = SoDigitos(evento.chNFe);
        NotaFiscal *nota = nullptr;
        if (chave.isEmpty()) {
            nota = m_notasFiscais->Items(0);
        } else {
            for (int n = 0; n < m_notasFiscais->Count() && !nota; ++n)
                if (m_notasFiscais->Items(n)->NumID() == chave)
                    nota = m_notasFiscais->Items(n);
            if (!nota) {
                // If this error is handled, the event stays as filled and still goes in the batch.
                GerarException(QStringLiteral("Não existe NFe com a chave [") + evento.chNFe
                               + QStringLiteral("] carregada"));
                continue;
            }
        }

        if (evento.CNPJ.trimmed().isEmpty())
            evento.CNPJ = nota->NFe().Emit.CNPJCPF;
        if (chave.isEmpty())
            evento.chNFe = nota->NumID();
        // A cancellation without a protocol takes the note's authorised protocol, else a fresh
        // query's; if a failed query is handled, whatever protocol the query left is used.
        if (evento.tpEvento == teCancelamento && evento.detEvento.nProt.trimmed().isEmpty()) {
            evento.detEvento.nProt = nota->NFe().procNFe.nProt.trimmed();
            if (evento.detEvento.nProt.isEmpty()) {
                if (!ws().ConsultaExecutar(nota->NumID()))
                    GerarException(ws().ConsultaMsg());
                evento.detEvento.nProt = ws().ConsultaProtocolo().trimmed();
            }
        }
    }

    const bool resultado = ws().EnvEventoExecutar(idLote);
    if (!resultado)
        GerarException(ws().EnvEventoMsg());
    return resultado;
}

// A note is cancelled only with what the authority says of it now: its key and protocol come from
// a fresh query. The answer is true only when every cancellation event was processed.
bool TFiscalNFe::Cancelamento(const QString &AJustificativa, int ALote)
{
    if (m_notasFiscais->Count() <= 0) {
        GerarException(QStringLiteral("ERRO: Nenhuma Nota Fiscal Eletrônica Informada!"));
        return false;
    }

    // Each note gets its own one-event batch sent with the same ALote; a failure marks the answer
    // false without stopping the remaining notes.
    bool resultado = true;
    for (int i = 0; i < m_notasFiscais->Count(); ++i) {
        NotaFiscal *nota = m_notasFiscais->Items(i);
        if (!ws().ConsultaExecutar(nota->NumID())) {
            GerarException(ws().ConsultaMsg());
            resultado = false;
            continue;
        }
        const QString chave = ws().ConsultaNFeChave();

        // Clearing makes Items(0) below the event built here.
        m_eventoNFe->Evento.Clear();
        TInfEvento &evento = m_eventoNFe->Evento.New()->InfEvento;
        evento.CNPJ = nota->NFe().Emit.CNPJCPF;
        bool ok = false;
        // cOrgao is the key's first two digits, or 0 when they are not numeric.
        const int orgao = chave.left(2).toInt(&ok);
        evento.cOrgao = ok ? orgao : 0;
        evento.dhEvento = core::agora();
        evento.tpEvento = teCancelamento;
        evento.chNFe = chave;
        evento.detEvento.nProt = ws().ConsultaProtocolo();
        evento.detEvento.xJust = AJustificativa;

        bool enviado = false;
        try {
            enviado = EnviarEvento(ALote);
            if (!enviado)
                resultado = false;
        } catch (const std::exception &e) {
            // The authority's reason for this event says more than the batch failure; when it
            // gave none, the original failure is kept rather than an empty message.
            const QString motivo = ws().EnvEventoXMotivo();
            if (motivo.trimmed().isEmpty())
                throw;
            GerarException(motivo);
            resultado = false;
        }
        // The batch was processed, but the authority may have refused this event (past the
        // window, a repeated sequence): that is no cancellation, and is never answered as one.
        const TRetInfEvento &ret = m_eventoNFe->Evento.Items(0)->RetInfEvento;
        // Only cStat 135, 136 or 155 count; the check is skipped when EnviarEvento answered false,
        // since that failure was already reported.
        if (enviado && ret.cStat != 135 && ret.cStat != 136 && ret.cStat != 155) {
            GerarException(QStringLiteral("%1 - %2").arg(ret.cStat).arg(ret.xMotivo));
            resultado = false;
        }
    }
    return resultado;
}

bool TFiscalNFe::Consultar(const QString &AChave)
{
    // Fails only when there are neither notes nor a key.
    if (m_notasFiscais->Count() <= 0 && AChave.trimmed().isEmpty()) {
        GerarException(QStringLiteral("ERRO: Nenhuma Nota Fiscal Eletrônica ou Chave Informada!"));
        return false;
    }

    if (!AChave.trimmed().isEmpty()) {
        // A given key clears the loaded notes and queries only that key.
        m_notasFiscais->Clear();
        return ws().ConsultaExecutar(AChave);
    }

    bool resultado = true;
    // Every note is queried even after a failure; the answer is true only when all queries
    // succeeded, and no error is raised here.
    for (int i = 0; i < m_notasFiscais->Count(); ++i)
        if (!ws().ConsultaExecutar(m_notasFiscais->Items(i)->NumID()))
            resultado = false;
    return resultado;
}

bool TFiscalNFe::Inutilizar(const QString &ACNPJ, const QString &AJustificativa, int AAno, int ASerie,
                            int ANumInicial, int ANumFinal)
{
    // The model code comes from the configuration, not from the caller.
    return ws().Inutiliza(ACNPJ, AJustificativa, AAno, Configuracoes().Geral().ModeloDFCodigo(), ASerie,
                          ANumInicial, ANumFinal);
}

bool TFiscalNFe::AdministrarCSC(const QString &ARaizCNPJ, TIndOperacao AIndOP, int AIdCSC, const QString &ACodigoCSC)
{
    if (!ws().AdministrarCSCExecutar(ARaizCNPJ, AIndOP, AIdCSC, ACodigoCSC)) {
        GerarException(ws().AdministrarCSCMsg());
        return false;
    }
    return true;
}

bool TFiscalNFe::DistribuicaoDFe(int AcUFAutor, const QString &ACNPJCPF, const QString &AultNSU, const QString &ANSU,
                                 const QString &AchNFe)
{
    if (!ws().DistribuicaoDFeExecutar(AcUFAutor, ACNPJCPF, AultNSU, ANSU, AchNFe)) {
        GerarException(ws().DistribuicaoDFeMsg());
        return false;
    }
    return true;
}

bool TFiscalNFe::DistribuicaoDFePorUltNSU(int AcUFAutor, const QString &ACNPJCPF, const QString &AultNSU)
{
    // Each shortcut fills exactly one of last NSU, NSU or key and leaves the others empty.
    return DistribuicaoDFe(AcUFAutor, ACNPJCPF, AultNSU, QString(), QString());
}

bool TFiscalNFe::DistribuicaoDFePorNSU(int AcUFAutor, const QString &ACNPJCPF, const QString &ANSU)
{
    return DistribuicaoDFe(AcUFAutor, ACNPJCPF, QString(), ANSU, QString());
}

bool TFiscalNFe::DistribuicaoDFePorChaveNFe(int AcUFAutor, const QString &ACNPJCPF, const QString &AchNFe)
{
    return DistribuicaoDFe(AcUFAutor, ACNPJCPF, QString(), QString(), AchNFe);
}

void TFiscalNFe::ImprimirEvento()
{
    if (!m_danfe)
        GerarException(QStringLiteral("Componente DANFE não associado."));
    else
        m_danfe->ImprimirEVENTO(nullptr);
}

void TFiscalNFe::ImprimirEventoPDF()
{
    if (!m_danfe)
        GerarException(QStringLiteral("Componente DANFE não associado."));
    else
        m_danfe->ImprimirEVENTOPDF(nullptr);
}

void TFiscalNFe::ImprimirInutilizacao()
{
    if (!m_danfe)
        GerarException(QStringLiteral("Componente DANFE não associado."));
    else
        m_danfe->ImprimirINUTILIZACAO(nullptr);
}

void TFiscalNFe::ImprimirInutilizacaoPDF()
{
    if (!m_danfe)
        GerarException(QStringLiteral("Componente DANFE não associado."));
    else
        m_danfe->ImprimirINUTILIZACAOPDF(nullptr);
}

void TFiscalNFe::EnviarEmail(const QString &sPara, const QString &sAssunto, const QStringList &sMensagem,
                             const QStringList &sCC, const QStringList &Anexos, const QStringList &sReplyTo)
{
    SetStatus(stNFeEmail);
    // The guard returns the status to idle when the base throws; when the call returns instead,
    // the guard is dismissed and idle is set directly.
    auto ocioso = qScopeGuard([this] { SetStatus(stIdle); }); // a failure goes on idle too
    TFiscalDFe::EnviarEmail(sPara, sAssunto, sMensagem, sCC, Anexos, sReplyTo);
    ocioso.dismiss();
    SetStatus(stIdle);
}

// ---------------------------------------------------------------------------------------------
// QR code and services table

QString TFiscalNFe::GetURLQRCode(int CUF, TTipoAmbiente TipoAmbiente, const QString &AChaveNFe,
                                 const QString &Destinatario, const QDateTime &DataHoraEmissao,
                                 Decimal4 ValorTotalNF, Decimal4 ValorTotalICMS, const QString &DigestValue,
                                 double Versao)
{
    return m_qrCode->GetURLQRCode(CUF, TipoAmbiente, AChaveNFe, Destinatario, DataHoraEmissao, ValorTotalNF,
                                  ValorTotalICMS, DigestValue, Versao);
}

QString TFiscalNFe::GetURLConsultaNFCe(int CUF, TTipoAmbiente TipoAmbiente, double Versao)
{
    return m_qrCode->GetURLConsultaNFCe(CUF, TipoAmbiente, Versao);
}

TVersaoQrCode TFiscalNFe::AjustarVersaoQRCode(TVersaoQrCode AVersaoQRCode, TVersaoDF AVersaoXML)
{
    return QrCodeNFCe::AjustarVersaoQRCode(AVersaoQRCode, AVersaoXML);
}

void TFiscalNFe::LerServicoDeParams(TLayOut LayOut, double &Versao, QString &URL, QString &Servico,
                                    QString &SoapAction)
{
    Servicos().LerServicoDeParams(LayOut, Versao, URL, Servico, SoapAction);
}

void TFiscalNFe::LerServicoDeParams(TLayOut LayOut, double &Versao, QString &URL)
{
    // The service name and SOAP action are read and dropped; only the version and URL are
    // answered.
    QString servico, soapAction;
    Servicos().LerServicoDeParams(LayOut, Versao, URL, servico, soapAction);
}

// ---------------------------------------------------------------------------------------------
// Keys, schemas and status classes

int TFiscalNFe::DigitoChaveContingencia(const QString &chave35)
{
    static const char kPesos[] = "43298765432987654329876543298765432";
    // Anything but 35 digits answers 0, the same as a computed digit of 0.
    if (chave35.size() != 35)
        return 0;
    int soma = 0;
    for (int i = 0; i < 35; ++i) {
        const QChar c = chave35.at(i);
        if (c < u'0' || c > u'9')
            return 0;
        soma += (c.unicode() - u'0') * (kPesos[i] - '0');
    }
    // The digit is 11 minus the weighted sum's remainder mod 11, except that remainders 0 and 1
    // give 0: a sum of 100 (remainder 1) gives 0, and a sum of 104 (remainder 5) gives 6.
    const int resto = soma % 11;
    return (resto == 0 || resto == 1) ? 0 : 11 - resto;
}

QString TFiscalNFe::GerarChaveContingencia(const TNFe &FNFe) const
{
    // A destination state of "EX", in any case or spacing, gives the prefix "99" and an all-zero
    // document number.
    const bool exterior = FNFe.Dest.EnderDest.UF.trimmed().toUpper() == QLatin1String("EX");

    QString chave;
    if (exterior)
        chave = QStringLiteral("99");
    else {
        // Otherwise the prefix is the first two digits of the seven-digit municipality code: the
        // destination's for an outgoing note, the emitter's for any other.
        const int cMun = FNFe.Ide.tpNF == tnSaida ? FNFe.Dest.EnderDest.cMun : FNFe.Emit.EnderEmit.cMun;
        chave = IntToStrZero(cMun, 7).left(2);
    }

    // These four emission types write their own code; every other type writes "0".
    switch (FNFe.Ide.tpEmis) {
    case teContingencia:
    case teFSDA:
    case teSVCAN:
    case teSVCRS:
        chave += TpEmisToStr(FNFe.Ide.tpEmis);
        break;
    default:
        chave += u'0';
    }

    chave += exterior ? QString(14, u'0') : zeros(FNFe.Dest.CNPJCPF.trimmed(), 14);

    // The total in hundredths: the total rounded to two places, as a raw scaled value divided by
    // Scale/100. A total of 10.50 gives 1050, written as 00000000001050.
    const qint64 centavos = FNFe.Total.ICMSTot.vNF.rounded(2).raw() / (Decimal4::Scale / 100);
    chave += zeros(QString::number(centavos), 14);

    // Each flag is 1 when that tax total is nonzero and 2 when it is zero.
    chave += FNFe.Total.ICMSTot.vICMS.isZero() ? u'2' : u'1';
    chave += FNFe.Total.ICMSTot.vST.isZero() ? u'2' : u'1';
    chave += IntToStrZero(FNFe.Ide.dEmi.date().day(), 2);

    // The check digit is computed over the built text and appended; an input of any other length
    // than 35 digits gets 0.
    return chave + QString::number(DigitoChaveContingencia(chave));
}

TSchemaNFe TFiscalNFe::IdentificaSchema(const QString &AXML) const
{
    // Markers are tested in this order, so a text holding both <infNFe and <infEvento counts as a
    // note, and so does a text with none of them.
    if (AXML.contains(QLatin1String("<infNFe")))
        return schNfe;
    if (AXML.contains(QLatin1String("<infCanc")))
        return schcancNFe;
    if (AXML.contains(QLatin1String("<infInut")))
        return schInutNFe;
    if (AXML.contains(QLatin1String("<infEvento"))) {
        // Only the first <tpEvento> is read (10 is the length of "<tpEvento>"); a missing element
        // or any unlisted type falls through to schEnvCCe.
        const int ini = AXML.indexOf(QLatin1String("<tpEvento>"));
        const int fim = AXML.indexOf(QLatin1String("</tpEvento>"));
        QString tipo;
        if (ini >= 0 && fim > ini)
            tipo = AXML.mid(ini + 10, fim - ini - 10).trimmed();
        if (tipo == QLatin1String("110111"))
            return schEnvEventoCancNFe;
        if (tipo == QLatin1String("210200") || tipo == QLatin1String("210210") || tipo == QLatin1String("210220")
            || tipo == QLatin1String("210240"))
            return schEnvConfRecebto;
        if (tipo == QLatin1String("110140"))
            return schEnvEPEC;
        return schEnvCCe;
    }
    return schNfe;
}

QString TFiscalNFe::GerarNomeArqSchema(TLayOut ALayOut, double VersaoServico)
{
    QString arquivo;
    // VersaoServico is a copy, so the version LocalizarArquivoSchema settles on is dropped; the
    // answer is the path found, or empty.
    LocalizarArquivoSchema(SchemaDoServico(LayOutToServico(ALayOut)), VersaoServico, arquivo);
    return arquivo;
}

// The event schema's name is built, not searched; when a file of that name exists in another
// letter case, that file is answered.
QString TFiscalNFe::GerarNomeArqSchemaEvento(TSchemaNFe ASchemaEventoNFe, double VersaoServico)
{
    // A version of 0 yields no name.
    if (VersaoServico == 0)
        return QString();
    QString pasta = Configuracoes().Arquivos().PathSchemas();
    if (!pasta.endsWith(QLatin1Char('/')))
        pasta += QLatin1Char('/');
    QString nome = SchemaEventoToStr(ASchemaEventoNFe);
    // Only the EPEC schema name carries the model prefix, placed before the version part.
    if (ASchemaEventoNFe == schEnvEPEC)
        nome += GetNomeModeloDFe();
    nome += QLatin1String(SeparadorVersao) + VersaoComoTexto(VersaoServico) + QStringLiteral(".xsd");
    const QString existente = findFileIgnoringCase(pasta, nome);
    // The built path is answered even when no such file exists.
    return existente.isEmpty() ? pasta + nome : existente;
}

bool TFiscalNFe::CstatConfirmada(int AValue)
{
    switch (AValue) {
    case 100:
    case 110:
    case 150:
    case 301:
    case 302:
    case 303:
        return true;
    default:
        return false;
    }
}

bool TFiscalNFe::CstatProcessado(int AValue)
{
    // The same set of codes as CstatConfirmada.
    return CstatConfirmada(AValue);
}

bool TFiscalNFe::CstatCancelada(int AValue)
{
    return AValue == 101 || AValue == 135 || AValue == 151 || AValue == 155;
}

bool TFiscalNFe::EhAutorizacao(TVersaoDF AVersao, TModeloDF AModelo, int AUFCodigo)
{
    // Versions before ve310 never count; ve310 counts except for NFC-e with UF code 13; every
    // later version counts.
    if (AVersao < ve310)
        return false;
    if (AVersao == ve310 && AModelo == moNFCe && AUFCodigo == 13)
        return false;
    return true;
}

} // namespace corvane::nfce
