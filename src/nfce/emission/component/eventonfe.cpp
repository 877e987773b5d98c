/*
 * Builds and reads the envEvento XML for NF-e events: correction letter, cancellation, recipient
 * acknowledgements, EPEC, extension requests and cancellation by substitution. A table maps each
 * event type to a short and a long description. TEventoNFe::GerarXML walks the Evento collection
 * and writes each event through the shared TGerador FGerador: its identification, author, key and
 * date, then the type-specific detEvento fields and the signature. It reports success only when no
 * alert was recorded. ObterNomeArquivo names the saved file from the lot number or the first
 * event's key, and LerXML/LerXMLFromString parse a returned event and append it, with its first
 * response, to the collection.
 */
#include "nfce/emission/component/eventonfe.h"

#include "nfce/emission/webservices/msgconsstatserv.h"
#include "nfce/model/datetime.h"
#include "nfce/model/exceptions.h"
#include "nfce/model/leitor.h"
#include "nfce/model/validation.h"

namespace corvane::nfce {

// The text written as xCondUso of a correction letter whenever the event's own condition of use is
// empty or only spaces.
const QString kCondicaoUsoCCe = QStringLiteral(
    "A Carta de Correcao e disciplinada pelo paragrafo 1o-A do art. 7o do Convenio S/N, de 15 de dezembro de "
    "1970 e pode ser utilizada para regularizacao de erro ocorrido na emissao de documento fiscal, desde que o "
    "erro nao esteja relacionado com: I - as variaveis que determinam o valor do imposto tais como: base de "
    "calculo, aliquota, diferenca de preco, quantidade, valor da operacao ou da prestacao; II - a correcao de "
    "dados cadastrais que implique mudanca do remetente ou do destinatario; III - a data de emissao ou de "
    "saida.");

namespace {

// One row of the description table: the event type, the short text returned by DescEventoDe and
// the long text shown by DescricaoTipoEvento.
struct Descricao
{
    TTpEvento tipo;
    const char *curta;
    const char *longa; // nullptr: the short one
};

// Searched linearly and no type appears twice, so row order does not change any lookup. A type
// absent from the table gets an empty short description and "Não Definido" as its long one.
const Descricao kDescricoes[] = {
    {teCCe, "Carta de Correcao", "CARTA DE CORREÇÃO ELETRÔNICA"},
    {teCancelamento, "Cancelamento", "CANCELAMENTO DE NF-e"},
    {teManifDestConfirmacao, "Confirmacao da Operacao", "CONFIRMAÇÃO DA OPERAÇÃO"},
    {teManifDestCiencia, "Ciencia da Operacao", "CIÊNCIA DA OPERAÇÃO"},
    {teManifDestDesconhecimento, "Desconhecimento da Operacao", "DESCONHECIMENTO DA OPERAÇÃO"},
    {teManifDestOperNaoRealizada, "Operacao nao Realizada", "OPERAÇÃO NÃO REALIZADA"},
    {teEncerramento, "Encerramento", "ENCERRAMENTO"},
    {teEPEC, "EPEC", "EPEC"},
    {teEPECNFe, "EPEC", "EPEC"},
    {teInclusaoCondutor, "Inclusao Condutor", "INCLUSAO CONDUTOR"},
    {teMultiModal, "Registro Multimodal", "REGISTRO MULTIMODAL"},
    {teRegistroPassagem, "Registro de Passagem", "REGISTRO DE PASSAGEM"},
    {teRegistroPassagemBRId, "Registro de Passagem BRId", "REGISTRO DE PASSAGEM BRId"},
    {teRegistroCTe, "CT-e Autorizado para NF-e", nullptr},
    {teRegistroPassagemNFeCancelado, "Registro de Passagem para NF-e Cancelado", nullptr},
    {teRegistroPassagemNFeRFID, "Registro de Passagem para NF-e RFID", nullptr},
    {teCTeCancelado, "CT-e Cancelado", nullptr},
    {teMDFeCancelado, "MDF-e Cancelado", nullptr},
    {teMDFeCancelado2, "MDF-e Cancelado", nullptr},
    {teVistoriaSuframa, "Vistoria SUFRAMA", nullptr},
    {tePedProrrog1, "Pedido de Prorrogacao", nullptr},
    {tePedProrrog2, "Pedido de Prorrogacao", nullptr},
    {teCanPedProrrog1, "Cancelamento de Pedido de Prorrogacao", nullptr},
    {teCanPedProrrog2, "Cancelamento de Pedido de Prorrogacao", nullptr},
    {teEventoFiscoPP1, "Evento Fisco", nullptr},
    {teEventoFiscoPP2, "Evento Fisco", nullptr},
    {teEventoFiscoCPP1, "Evento Fisco", nullptr},
    {teEventoFiscoCPP2, "Evento Fisco", nullptr},
    {teRegistroPassagemNFe, "Registro de Passagem NF-e", "REGISTRO DE PASSAGEM NF-e"},
    {teConfInternalizacao, "Confirmacao de Internalizacao da Mercadoria na SUFRAMA", nullptr},
    {teCTeAutorizado, "CT-e Autorizado", nullptr},
    {teMDFeAutorizado, "MDF-e Autorizado", nullptr},
    {teMDFeAutorizado2, "MDF-e Autorizado", nullptr},
    {teCancSubst, "Cancelamento por substituicao", nullptr},
};

// Returns the first row whose type matches, or nullptr when the type has no row.
const Descricao *descricaoDe(TTpEvento tipo)
{
    for (const Descricao &d : kDescricoes)
        if (d.tipo == tipo)
            return &d;
    return nullptr;
}

// "yyyy-mm-ddThh:nn:ss" and the offset of the state of code `cUF` at that moment.
QString dataHoraComFuso(const QDateTime &dh, int cUF)
{
    return DateTimeTodh(dh) + ObterFusoHorario(CodigoParaUF(cUF), dh);
}

} // namespace

int TInfEvento::GetcOrgao() const
{
    // An explicitly set body wins; zero means unset and falls back to the state digits of the
    // access key.
    if (cOrgao != 0)
        return cOrgao;
    bool ok = false;
    // The first two digits of the key are read as the state code, e.g. a key starting with 35
    // gives 35. A key with no digits fails toInt and yields 0.
    const int uf = SoDigitos(chNFe).left(2).toInt(&ok);
    return ok ? uf : 0;
}

QString TInfEvento::TipoEvento() const
{
    // A code beginning with '-' is treated as no code, so the event id and the tpEvento field get
    // an empty string for it.
    const QString codigo = TpEventoToStr(tpEvento);
    return codigo.startsWith(u'-') ? QString() : codigo;
}

QString TInfEvento::DescEventoDe(TTpEvento tipo)
{
    const Descricao *d = descricaoDe(tipo);
    // Empty for a type that has no row in the table.
    return d ? QString::fromUtf8(d->curta) : QString();
}

QString TInfEvento::DescricaoTipoEvento(const QString &TipoEvento)
{
    bool ok = false;
    // A string that does not parse and a parsed type missing from the table both give "Não
    // Definido". Otherwise it gives the long text, or the short one where the row has none, e.g.
    // teCTeCancelado gives "CT-e Cancelado".
    const TTpEvento tipo = StrToTpEventoNFe(ok, TipoEvento);
    const Descricao *d = ok ? descricaoDe(tipo) : nullptr;
    if (!d)
        return QStringLiteral("Não Definido");
    return QString::fromUtf8(d->longa ? d->longa : d->curta);
}

bool TEventoNFe::GerarXML()
{
    // The generator is a member reused by every call, so its text and alerts are cleared first;
    // each call rebuilds the whole document and the result reflects only this pass.
    TGerador &g = FGerador;
    g.ArquivoFormatoXML.clear();
    g.ListaDeAlertas.clear();
    g.wGrupo(QStringLiteral("envEvento ") + NameSpaceNFeAtributo() + QStringLiteral(" versao=\"") + Versao + u'"');
    g.wCampo(tcInt, QStringLiteral("HP03"), QStringLiteral("idLote"), 1, 15, 1, idLote,
             QStringLiteral("Numero do Lote"));
    for (int i = 0; i < Evento.Count(); ++i) {
        TInfEvento &e = Evento.Items(i)->InfEvento;
        const QString chave = SoDigitos(e.chNFe);
        // The id is "ID" + the six-character type code + the 44-digit key + the sequence padded to
        // two digits: 2 + 6 + 44 + 2 = 54 characters. It is stored back into the event, so it
        // stays available after the XML is built.
        e.id = QStringLiteral("ID") + e.TipoEvento() + chave + QStringLiteral("%1").arg(e.nSeqEvento, 2, 10, QChar(u'0'));
        g.wGrupo(QStringLiteral("evento ") + NameSpaceNFeAtributo() + QStringLiteral(" versao=\"") + Versao + u'"');
        g.wGrupo(QStringLiteral("infEvento Id=\"") + e.id + u'"');
        // Fewer than 54 characters means the type code or the key came out short, e.g. an empty
        // type code makes 48. The alert makes GerarXML return false, but the XML is still written.
        if (e.id.size() < 54)
            g.wAlerta(QStringLiteral("HP07"), QStringLiteral("ID"), QString(), QStringLiteral("ID de Evento inválido"));
        g.wCampo(tcInt, QStringLiteral("HP08"), QStringLiteral("cOrgao"), 1, 2, 1, e.GetcOrgao());
        g.wCampo(tcStr, QStringLiteral("HP09"), QStringLiteral("tpAmb"), 1, 1, 1, TpAmbToStr(e.tpAmb),
                 QStringLiteral("Identificação do Ambiente"));

        // The author: a CPF kept in 14 digits (series 910 to 969) is written as a CPF, except by
        // the recipient's acknowledgements.
        QString autor = SoDigitos(e.CNPJ);
        // With no CNPJ on the event, the author is the issuer document taken from the key.
        if (autor.isEmpty())
            autor = ExtrairCNPJChaveAcesso(chave);
        const int serie = ExtrairSerieChaveAcesso(chave);
        const bool manifestacao = e.tpEvento == teManifDestConfirmacao || e.tpEvento == teManifDestCiencia
                                  || e.tpEvento == teManifDestDesconhecimento
                                  || e.tpEvento == teManifDestOperNaoRealizada;
        // Dropping the first three characters turns the 14-digit field into 11, e.g.
        // 00012345678901 becomes 12345678901, which then goes to the CPF branch below.
        if (autor.size() == 14 && serie >= 910 && serie <= 969 && !manifestacao)
            autor = autor.mid(3);
        // An author of any other length writes neither CPF nor CNPJ and raises no alert here.
        if (autor.size() == 11) {
            g.wCampo(tcStr, QStringLiteral("HP11"), QStringLiteral("CPF"), 11, 11, 1, autor, QStringLiteral("CPF"));
            if (!ValidarCPF(autor))
                g.wAlerta(QStringLiteral("HP11"), QStringLiteral("CPF"), QStringLiteral("CPF"),
                          QStringLiteral("Conteúdo inválido"));
        } else if (autor.size() == 14) {
            g.wCampo(tcStr, QStringLiteral("HP10"), QStringLiteral("CNPJ"), 14, 14, 1, autor, QStringLiteral("CNPJ(MF)"));
            if (!ValidarCNPJ(autor))
                g.wAlerta(QStringLiteral("HP10"), QStringLiteral("CNPJ"), QStringLiteral("CNPJ(MF)"),
                          QStringLiteral("Conteúdo inválido"));
        }

        g.wCampo(tcStr, QStringLiteral("HP12"), QStringLiteral("chNFe"), 44, 44, 1, chave, QStringLiteral("Chave do DFe"));
        if (!ValidarChaveAcesso(chave))
            g.wAlerta(QStringLiteral("HP12"), QStringLiteral("chNFe"), QStringLiteral("Chave do DFe"),
                      QStringLiteral("Chave de NFe inválida"));
        // The offset comes from the state code that GetcOrgao returns, taken at the moment
        // dhEvento.
        g.wCampo(tcStr, QStringLiteral("HP13"), QStringLiteral("dhEvento"), 0, 50, 1,
                 dataHoraComFuso(e.dhEvento, e.GetcOrgao()), QStringLiteral("Data e Hora do Evento"));
        g.wCampo(tcInt, QStringLiteral("HP14"), QStringLiteral("tpEvento"), 6, 6, 1, e.TipoEvento(),
                 QStringLiteral("Tipo do Evento"));
        g.wCampo(tcInt, QStringLiteral("HP15"), QStringLiteral("nSeqEvento"), 1, 2, 1, e.nSeqEvento,
                 QStringLiteral("Sequencial do evento"));
        g.wCampo(tcStr, QStringLiteral("HP16"), QStringLiteral("verEvento"), 1, 4, 1, Versao,
                 QStringLiteral("Versão do Evento"));
        // The same Versao is written on envEvento, evento, verEvento and detEvento.
        g.wGrupo(QStringLiteral("detEvento versao=\"") + Versao + u'"');
        g.wCampo(tcStr, QStringLiteral("HP19"), QStringLiteral("descEvento"), 4, 60, 1, e.DescEvento(),
                 QStringLiteral("Descrição do Evento"));
        const TDetEvento &d = e.detEvento;
        // Types without a case here, such as the confirmation, awareness and unknown-operation
        // acknowledgements, carry only descEvento inside detEvento.
        switch (e.tpEvento) {
        case teCCe:
            g.wCampo(tcStr, QStringLiteral("HP20"), QStringLiteral("xCorrecao"), 15, 1000, 1, d.xCorrecao,
                     QStringLiteral("Correção"));
            // A blank xCondUso is replaced by the standard text; a non-blank one is written as
            // given, untrimmed.
            g.wCampo(tcStr, QStringLiteral("HP20a"), QStringLiteral("xCondUso"), 1, 5000, 1,
                     d.xCondUso.trimmed().isEmpty() ? kCondicaoUsoCCe : d.xCondUso,
                     QStringLiteral("Condição de Uso"));
            break;
        case teCancelamento:
            g.wCampo(tcStr, QStringLiteral("HP20"), QStringLiteral("nProt"), 15, 15, 1, d.nProt,
                     QStringLiteral("Protocolo de Autorização"));
            g.wCampo(tcStr, QStringLiteral("HP21"), QStringLiteral("xJust"), 15, 255, 1, d.xJust,
                     QStringLiteral("Justificativa"));
            break;
        case teManifDestOperNaoRealizada:
            g.wCampo(tcStr, QStringLiteral("HP21"), QStringLiteral("xJust"), 15, 255, 1, d.xJust,
                     QStringLiteral("Justificativa"));
            break;
        case tePedProrrog1:
        case tePedProrrog2:
            g.wCampo(tcStr, QStringLiteral("P19"), QStringLiteral("nProt"), 15, 15, 1, d.nProt,
                     QStringLiteral("Protocolo de Autorização"));
            // One itemPedido group is written per requested item, with numItem as its attribute
            // and the quantity written with two decimals.
            for (const TitemPedido &item : d.itemPedido) {
                g.wGrupo(QStringLiteral("itemPedido numItem=\"%1\"").arg(item.numItem));
                g.wCampo(tcDe2, QStringLiteral("P22"), QStringLiteral("qtdeItem"), 1, 15, 1,
                         item.qtdeItem.toDouble(), QStringLiteral("Quantidade do item"));
                g.wGrupo(QStringLiteral("/itemPedido"));
            }
            break;
        case teCanPedProrrog1:
        case teCanPedProrrog2:
            g.wCampo(tcStr, QStringLiteral("P19"), QStringLiteral("idPedidoCancelado"), 54, 54, 1, d.idPedidoCancelado,
                     QStringLiteral("Identificador do Pedido"));
            g.wCampo(tcStr, QStringLiteral("P20"), QStringLiteral("nProt"), 15, 15, 1, d.nProt,
                     QStringLiteral("Protocolo de Autorização"));
            break;
        case teEPECNFe: {
            g.wCampo(tcInt, QStringLiteral("P20"), QStringLiteral("cOrgaoAutor"), 1, 2, 1, d.cOrgaoAutor,
                     QStringLiteral("Código do Órgão Autor"));
            g.wCampo(tcStr, QStringLiteral("P21"), QStringLiteral("tpAutor"), 1, 1, 1, TpAutorToStr(d.tpAutor),
                     QStringLiteral("Tipo do Autor"));
            g.wCampo(tcStr, QStringLiteral("P22"), QStringLiteral("verAplic"), 1, 20, 1, d.verAplic,
                     QStringLiteral("Versão do Aplicativo"));
            g.wCampo(tcStr, QStringLiteral("P23"), QStringLiteral("dhEmi"), 0, 50, 1,
                     dataHoraComFuso(d.dhEmi, d.cOrgaoAutor), QStringLiteral("Data e Hora de Emissão"));
            g.wCampo(tcStr, QStringLiteral("P24"), QStringLiteral("tpNF"), 1, 1, 1, TpNFToStr(d.tpNF),
                     QStringLiteral("Tipo de Operação"));
            g.wCampo(tcStr, QStringLiteral("P25"), QStringLiteral("IE"), 2, 14, 1, d.IE,
                     QStringLiteral("Inscrição Estadual"));
            // Model 55, read from the access key, always writes the dest group with its totals.
            // Any other model writes dest only when there is a UF and either a document or a
            // foreign id. It takes vNF and vICMS from detEvento itself, outside dest, and writes
            // no vST.
            const bool modelo55 = ExtrairModeloChaveAcesso(chave) == QLatin1String("55");
            const TDestEvento &dest = d.dest;
            const QString documento = SoDigitos(dest.CNPJCPF);
            // Picks one identification. A foreign id wins whenever it is filled or the UF is EX;
            // then an 11-digit document is written as CPF and a 14-digit one as CNPJ. Any other
            // length writes nothing.
            const auto identificacao = [&] {
                if (!dest.idEstrangeiro.trimmed().isEmpty() || dest.UF.trimmed().toUpper() == QLatin1String("EX")) {
                    g.wCampo(tcStr, QStringLiteral("P30"), QStringLiteral("idEstrangeiro"), 5, 20, 1, dest.idEstrangeiro,
                             QStringLiteral("Identificação do Estrangeiro"));
                } else if (documento.size() == 11) {
                    g.wCampo(tcStr, QStringLiteral("P29"), QStringLiteral("CPF"), 11, 11, 1, documento, QStringLiteral("CPF"));
                    if (!ValidarCPF(documento))
                        g.wAlerta(QStringLiteral("P29"), QStringLiteral("CPF"), QStringLiteral("CPF"),
                                  QStringLiteral("Conteúdo inválido"));
                } else if (documento.size() == 14) {
                    g.wCampo(tcStr, QStringLiteral("P28"), QStringLiteral("CNPJ"), 14, 14, 1, documento,
                             QStringLiteral("CNPJ(MF)"));
                    if (!ValidarCNPJ(documento))
                        g.wAlerta(QStringLiteral("P28"), QStringLiteral("CNPJ"), QStringLiteral("CNPJ(MF)"),
                                  QStringLiteral("Conteúdo inválido"));
                }
            };
            if (modelo55) {
                g.wGrupo(QStringLiteral("dest"));
                g.wCampo(tcStr, QStringLiteral("P27"), QStringLiteral("UF"), 2, 2, 1, dest.UF, QStringLiteral("UF"));
                identificacao();
                if (!dest.IE.trimmed().isEmpty())
                    g.wCampo(tcStr, QStringLiteral("P31"), QStringLiteral("IE"), 2, 14, 1, dest.IE,
                             QStringLiteral("Inscrição Estadual"));
                g.wCampo(tcDe2, QStringLiteral("P32"), QStringLiteral("vNF"), 1, 15, 1, dest.vNF.toDouble(),
                         QStringLiteral("Valor Total do DF-e"));
                g.wCampo(tcDe2, QStringLiteral("P33"), QStringLiteral("vICMS"), 1, 15, 1, dest.vICMS.toDouble(),
                         QStringLiteral("Valor do ICMS"));
                g.wCampo(tcDe2, QStringLiteral("P34"), QStringLiteral("vST"), 1, 15, 1, dest.vST.toDouble(),
                         QStringLiteral("Valor TOTAL Icms substituição Tributária"));
                g.wGrupo(QStringLiteral("/dest"));
            } else {
                if (!dest.UF.trimmed().isEmpty()
                    && (!documento.isEmpty() || !dest.idEstrangeiro.trimmed().isEmpty())) {
                    g.wGrupo(QStringLiteral("dest"));
                    g.wCampo(tcStr, QStringLiteral("P27"), QStringLiteral("UF"), 2, 2, 1, dest.UF, QStringLiteral("UF"));
                    identificacao();
                    g.wGrupo(QStringLiteral("/dest"));
                }
                g.wCampo(tcDe2, QStringLiteral("P32"), QStringLiteral("vNF"), 1, 15, 1, d.vNF.toDouble(),
                         QStringLiteral("Valor Total do DF-e"));
                g.wCampo(tcDe2, QStringLiteral("P33"), QStringLiteral("vICMS"), 1, 15, 1, d.vICMS.toDouble(),
                         QStringLiteral("Valor do ICMS"));
            }
            break;
        }
        case teCancSubst:
            g.wCampo(tcInt, QStringLiteral("HP20"), QStringLiteral("cOrgaoAutor"), 1, 2, 1, d.cOrgaoAutor,
                     QStringLiteral("Código do Órgão Autor"));
            // The author type is written as the constant 1 for this event, whatever detEvento
            // holds.
            g.wCampo(tcInt, QStringLiteral("HP21"), QStringLiteral("tpAutor"), 1, 1, 1, 1, QStringLiteral("Tipo do Autor"));
            g.wCampo(tcStr, QStringLiteral("HP22"), QStringLiteral("verAplic"), 1, 20, 1, d.verAplic,
                     QStringLiteral("Versão do Aplicativo"));
            g.wCampo(tcStr, QStringLiteral("HP23"), QStringLiteral("nProt"), 15, 15, 1, d.nProt,
                     QStringLiteral("Protocolo de Autorização"));
            g.wCampo(tcStr, QStringLiteral("HP30"), QStringLiteral("xJust"), 15, 255, 1, d.xJust,
                     QStringLiteral("Justificativa"));
            g.wCampo(tcStr, QStringLiteral("HP31"), QStringLiteral("chNFeRef"), 44, 44, 1, SoDigitos(d.chNFeRef),
                     QStringLiteral("Chave de Acesso Referenciada"));
            // Validated on the same digits that were written, so punctuation in chNFeRef does not
            // by itself raise the alert.
            if (!ValidarChaveAcesso(SoDigitos(d.chNFeRef)))
                g.wAlerta(QStringLiteral("HP31"), QStringLiteral("chNFeRef"), QStringLiteral("Chave de Acesso Referenciada"),
                          QStringLiteral("Chave de NFe Refenciada inválida"));
            break;
        default:
            break;
        }
        g.wGrupo(QStringLiteral("/detEvento"));
        g.wGrupo(QStringLiteral("/infEvento"));
        TSignature &assinatura = Evento.Items(i)->signature;
        // An event with an empty URI is written without a signature. A signed one gets its
        // signature right after infEvento and inside evento, with the same indentation setting as
        // the main XML.
        if (!assinatura.URI.isEmpty()) {
            assinatura.Gerador().Opcoes.IdentarXML = g.Opcoes.IdentarXML;
            assinatura.GerarXML();
            g.wTexto(assinatura.Gerador().ArquivoFormatoXML);
        }
        g.wGrupo(QStringLiteral("/evento"));
    }
    g.wGrupo(QStringLiteral("/envEvento"));
    // True only when the pass recorded no alert; ArquivoFormatoXML holds the full document either
    // way.
    return g.ListaDeAlertas.isEmpty();
}

QString TEventoNFe::ObterNomeArquivo(TTpEvento tpEvento) const
{
    // Correction, cancellation and acknowledgements are named by lot, e.g. idLote 12 gives
    // 12-cce.xml. EPEC and extension files are named by the first event's key, which is empty when
    // Items(0) gives null.
    const QString lote = QString::number(idLote);
    const TInfEventoCollectionItem *primeiro = Evento.Items(0);
    const QString chave = primeiro ? SoDigitos(primeiro->InfEvento.chNFe) : QString();
    switch (tpEvento) {
    case teCCe:
        return lote + QStringLiteral("-cce.xml");
    case teCancelamento:
    case teCancSubst:
        return lote + QStringLiteral("-can-eve.xml");
    case teManifDestConfirmacao:
    case teManifDestCiencia:
    case teManifDestDesconhecimento:
    case teManifDestOperNaoRealizada:
        return lote + QStringLiteral("-man-des.xml");
    case teEPECNFe:
        return chave + QStringLiteral("-ped-epec.xml");
    case tePedProrrog1:
    case tePedProrrog2:
        return chave + QStringLiteral("-ped-prorr.xml");
    case teCanPedProrrog1:
    case teCanPedProrrog2:
        return chave + QStringLiteral("-can-prorr.xml");
    // Any other type throws instead of returning a name.
    default:
        throw EFiscalDFeException(QStringLiteral("Obter nome do arquivo de Evento não Implementado!"));
    }
}

bool TEventoNFe::LerXMLFromString(const QString &AXML)
{
    // The input is parsed as an event return, whose InfEvento and first retEvento are copied into
    // a new item.
    TRetEventoNFe lido;
    lido.Leitor().setArquivo(AXML);
    const bool resultado = lido.LerXml();
    // On a parse failure nothing is appended to Evento.
    if (!resultado)
        return false;
    // Each successful read appends a new item, so reading twice leaves two events in the
    // collection.
    TInfEventoCollectionItem &item = *Evento.New();
    TInfEvento &e = item.InfEvento;
    const TInfEvento &l = lido.InfEvento;
    e.id = l.id;
    // Stored through GetcOrgao, so a zero body in the read event becomes the state digits of its
    // key.
    e.cOrgao = l.GetcOrgao();
    e.tpAmb = l.tpAmb;
    e.CNPJ = l.CNPJ;
    e.chNFe = l.chNFe;
    e.dhEvento = l.dhEvento;
    e.tpEvento = l.tpEvento;
    e.nSeqEvento = l.nSeqEvento;
    e.versaoEvento = l.versaoEvento;
    e.detEvento = l.detEvento;
    // The condition of use is passed through its setter again after the whole detEvento has been
    // copied.
    e.detEvento.SetxCondUso(l.detEvento.xCondUso);
    item.signature.Assign(lido.signature);
    // Only the first response is copied; an event read without any leaves RetInfEvento as New()
    // created it.
    if (!lido.retEvento.empty()) {
        const TRetInfEvento &r = lido.retEvento.front();
        TRetInfEvento &destino = item.RetInfEvento;
        destino.Id = r.Id;
        destino.tpAmb = r.tpAmb;
        destino.verAplic = r.verAplic;
        destino.cOrgao = r.cOrgao;
        destino.cStat = r.cStat;
        destino.xMotivo = r.xMotivo;
        destino.chNFe = r.chNFe;
        destino.tpEvento = r.tpEvento;
        destino.xEvento = r.xEvento;
        destino.nSeqEvento = r.nSeqEvento;
        destino.cOrgaoAutor = r.cOrgaoAutor;
        destino.CNPJDest = r.CNPJDest;
        destino.emailDest = r.emailDest;
        destino.dhRegEvento = r.dhRegEvento;
        destino.nProt = r.nProt;
        destino.XML = r.XML;
    }
    return resultado;
}

bool TEventoNFe::LerXML(const QString &CaminhoArquivo)
{
    TLeitor leitor;
    // The file text goes through LerXMLFromString, so the same append-on-success rule holds.
    leitor.CarregarArquivo(CaminhoArquivo);
    return LerXMLFromString(leitor.Arquivo());
}

} // namespace corvane::nfce
