// The send's store over the local database: the terminal's note number, folders and the note
// being issued (NFCE_PENDENTE, a small JSON object) in its PARAMETROS row, the contingency coupons
// in CUPOM. The number, the note being issued and the folders are one read (in the closing's joint
// transaction when one is open, sale/store/trabalhoconjunto.h); the note and its number one write,
// which also takes the writes the closing put off (and is the joint transaction when one is open). Statements prepared once for the connection's life.
// A note an earlier release kept in a file is carried into the row when first read.
#pragma once

#include "sale/nfce/envianfce.h"

#include <QSqlDatabase>

#include <memory>

namespace corvane::db {
class NativeConnection;
} // namespace corvane::db

namespace corvane::sale::nfce {

class ArmazemNFCeBanco : public ArmazemNFCe
{
public:
    ArmazemNFCeBanco(QSqlDatabase db, int codCaixa);
    ~ArmazemNFCeBanco() override;

    int numeroAtual() override;
    void gravaProximoNumero(int numero) override;
    // One conditional update, no read.
    void avancaNumero(int proximo) override;
    PastasNFCe pastas() override;
    std::optional<NotaPendente> pendente() override;
    EstadoNFCe estado() override;
    void gravaPendente(const NotaPendente &nota) override;
    void descartaPendente(const NotaPendente &nota, bool devolveNumero) override;
    QList<ContingenciaPendente> contingenciasPendentes() override;
    void marcaContingenciaEnviada(const QString &chave, const QString &protocolo,
                                  const QString &chaveAutorizada) override;
    void gravaErroContingencia(const QString &chave, const QString &erro) override;
    // While the closing's joint work is open on this connection.
    bool tomaAdiadas() override;
    void gravaAdiadas() override;

private:
    // The note being issued as an earlier release kept it, in a file of its own
    // (BD/NFCePendente<terminal>.json): carried into the row and the file removed.
    std::optional<NotaPendente> pendenteDoArquivoAntigo();
    // One statement in a write transaction of its own; answers the rows it changed.
    int executa(const QString &sql, const QVariantList &valores);

    QSqlDatabase m_db;
    int m_codCaixa;
    std::unique_ptr<db::NativeConnection> m_nativa;
};

} // namespace corvane::sale::nfce
