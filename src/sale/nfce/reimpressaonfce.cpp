#include "sale/nfce/reimpressaonfce.h"

#include "platform/core/log.h"
#include "sale/nfce/configuracaonfce.h"
#include "nfce/emission/component/fiscalnfe.h"
#include "nfce/emission/danfe/fiscalnfedanfce.h"
#include "nfce/model/nfe/nfew.h"
#include "sale/nfce/store/armazemnfcebanco.h"
#include "sale/nfce/arquivonota.h"
#include "sale/store/cupomfechadostore.h"
#include "sale/store/sqlvenda.h"

#include <QDir>
#include <QFileInfo>

namespace corvane::sale::nfce {

ReimpressaoNFCe::ReimpressaoNFCe(QSqlDatabase banco, int codCaixa, corvane::nfce::TFiscalNFe &fiscal,
                                 corvane::nfce::TFiscalNFeDANFCEFR &danfe)
    : m_banco(std::move(banco))
    , m_codCaixa(codCaixa)
    , m_fiscal(fiscal)
    , m_danfe(danfe)
{
}

bool ReimpressaoNFCe::reimprime_cupom_fechado(const QString &numero)
{
    const auto registra = [this](const QString &texto) {
        if (log)
            log(texto);
        else
            corvane::Log(texto);
    };
    m_naoImpresso.clear();
    try {
        QString texto = numero.trimmed();
        CupomFechadoStore cupons(m_banco);
        if (texto.isEmpty())
            texto = cupons.ultimoNumero();
        // The coupon by its number however it was written (six digits, the recovery's five, or as
        // typed in the number change); not by its NFC-e number.
        const std::optional<CupomFechado> cupom = texto.isEmpty() ? std::nullopt : cupons.localiza(texto, 0);
        const QVariantList c = cupom ? QVariantList{cupom->offline, cupom->cancelada ? QStringLiteral("S") : QStringLiteral("N"),
                                                    cupom->protocolo, cupom->chave, cupom->data}
                                     : QVariantList{QVariant(), QVariant(), QVariant(), QVariant(), QVariant()};
        // No such coupon (the number of the note, which the DANFE shows, is not the coupon's):
        // the operator is told. A contingency note or a receipt, a cancelled note, a note the
        // authority never answered: nothing to reprint from here.
        if (c.at(0).isNull() && c.at(3).isNull()) {
            m_naoImpresso = texto.isEmpty() ? QStringLiteral("NENHUM CUPOM GRAVADO")
                                            : QStringLiteral("CUPOM %1 NÃO ENCONTRADO").arg(texto);
            registra(QStringLiteral("Reimpressão do cupom: ")
                     + (texto.isEmpty() ? QStringLiteral("nenhum cupom gravado")
                                        : QStringLiteral("cupom %1 não encontrado").arg(texto)));
            return false;
        }
        // A cancelled coupon is not reprinted: its DANFE would hand the customer a note that no
        // longer stands. The cashier is told why nothing came out.
        if (cupom->cancelada || cupom->cancelado) {
            const QString numeroCupom = cupom->numero.trimmed().isEmpty() ? texto : cupom->numero.trimmed();
            m_naoImpresso = QStringLiteral("CUPOM %1 CANCELADO: NÃO É REIMPRESSO").arg(numeroCupom);
            registra(QStringLiteral("Reimpressão do cupom: cupom %1 cancelado, não reimpresso").arg(numeroCupom));
            return false;
        }
        if (c.at(0).toInt() != 0 || c.at(2).toString().trimmed().isEmpty())
            return false;

        if (configurar)
            configurar();
        const auto [cnpj, ie] = emitente ? emitente()
                                         : std::pair{sale::nfce::DadosEmitente().cnpj, sale::nfce::DadosEmitente().ie};
        auto &arquivos = m_fiscal.Configuracoes().Arquivos();
        arquivos.SetPathNFe(ArmazemNFCeBanco(m_banco, m_codCaixa).pastas().transmitidas);
        const QString arquivo = arquivoNotaTransmitida(arquivos, c.at(4).toDate(), cnpj, ie, c.at(3).toString());
        if (!QFileInfo(arquivo).isFile()) {
            registra(QStringLiteral("Arquivo XML não encontrado\r") + arquivo);
            return false;
        }

        auto &notas = m_fiscal.NotasFiscais();
        notas.Clear();
        notas.LoadFromFile(arquivo);
        if (notas.Count() > 0) {
            corvane::nfce::TNFe &nfe = notas.Items(0)->NFe();
            if (nfe.Ide.tpAmb == taHomologacao && nfe.Dest.xNome == corvane::nfce::XNomeHomologacao) {
                // The sale's default name names nobody, as in the note the sale printed.
                const QString nome = cupons.nomeConsumidor(cupom->codigo).simplified();
                nfe.Dest.xNome =
                    nome.compare(QLatin1String("CONSUMIDOR FINAL"), Qt::CaseInsensitive) == 0 ? QString() : nome;
            }
        }
        if (!impressora.isEmpty())
            m_danfe.Impressora = impressora;
        // The configuration above names the component's default template; the paper is the sale's.
        if (!modelo.isEmpty())
            m_danfe.SetFastFile(modelo);
        // The item lines are left out of this one print only: the next sale's DANFE has them again.
        const bool imprimeItens = m_danfe.ImprimeItens;
        m_danfe.MostraPreview = false;
        m_danfe.ImprimeItens = false;
        try {
            m_danfe.ImprimirDANFE(nullptr);
        } catch (...) {
            m_danfe.ImprimeItens = imprimeItens;
            throw;
        }
        m_danfe.ImprimeItens = imprimeItens;
        m_danfe.MostraPreview = false;
        return true;
    } catch (const sql::ErroBanco &e) {
        registra(QStringLiteral("Reimpressão do cupom: ") + e.message());
    } catch (const std::exception &e) {
        const auto *f = dynamic_cast<const corvane::nfce::EFiscalDFeException *>(&e);
        registra(QStringLiteral("Reimpressão do cupom: ") + (f ? f->message() : QString::fromUtf8(e.what())));
    }
    return false;
}

} // namespace corvane::sale::nfce
