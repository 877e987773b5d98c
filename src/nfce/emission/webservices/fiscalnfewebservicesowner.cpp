/*
 * Adapts the emission component to the web-service owner interface by forwarding configuration,
 * security, logging, saving and service lookups to it. It also wraps each of the component's notes
 * in a bridge object that is cached per index. InstalarWebServices builds the web services over a
 * new owner, hands them to the component and returns a reference taken before ownership moves.
 */
#include "nfce/emission/webservices/fiscalnfewebservicesowner.h"

namespace corvane::nfce {

// One note of the component's list; holds only the pointer, so a stale one is simply replaced.
class TFiscalNFeWebServicesOwner::NotaPonte : public TNotaFiscalWebService
{
public:
    explicit NotaPonte(NotaFiscal *nota) : m_nota(nota) {}

    NotaFiscal *nota() const { return m_nota; }
    TNFe &NFe() override { return m_nota->NFe(); }
    QString XMLAssinado() override { return m_nota->XMLAssinado(); }
    QString XMLOriginal() const override { return m_nota->XMLOriginal(); }
    void SetXMLOriginal(const QString &xml) override { m_nota->SetXMLOriginal(xml); }
    QString NomeArq() const override { return m_nota->NomeArq; }
    QString CalcularNomeArquivoCompleto(const QString &nome, const QString &pasta) override
    {
        return m_nota->CalcularNomeArquivoCompleto(nome, pasta);
    }
    bool GravarXML(const QString &nome, const QString &pasta) override { return m_nota->GravarXML(nome, pasta); }

private:
    NotaFiscal *m_nota;
};

TFiscalNFeWebServicesOwner::TFiscalNFeWebServicesOwner(TFiscalNFe &fiscal) : m_fiscal(fiscal) {}

TFiscalNFeWebServicesOwner::~TFiscalNFeWebServicesOwner() = default;

// Looks the note up in the component's list first, so a missing index throws before the cache
// grows. The slot's bridge is rebuilt only when the slot is empty or points at another note, and
// the old bridge is then destroyed.
TNotaFiscalWebService &TFiscalNFeWebServicesOwner::Nota(int index)
{
    NotaFiscal *nota = m_fiscal.NotasFiscais().Items(index);
    if (!nota)
        throw EFiscalDFeException(QStringLiteral("Nota %1 não existe na lista.").arg(index));
    if (m_notas.size() <= size_t(index))
        m_notas.resize(size_t(index) + 1);
    auto &slot = m_notas[size_t(index)];
    if (!slot || slot->nota() != nota)
        slot = std::make_unique<NotaPonte>(nota);
    return *slot;
}

TWebServices &InstalarWebServices(TFiscalNFe &fiscal)
{
    auto ws = std::make_unique<TWebServices>(std::make_unique<TFiscalNFeWebServicesOwner>(fiscal));
    // Taken before the move, because ws is empty afterwards.
    TWebServices &ref = *ws;
    fiscal.SetWebServices(std::move(ws));
    return ref;
}

} // namespace corvane::nfce
