// The send's store over the local database: the terminal's note number and folders in its
// PARAMETROS row, the contingency coupons in CUPOM, and the note of the sale being issued in a
// small JSON file beside the database (written whole or not at all).
#pragma once

#include "sale/nfce/envianfce.h"

#include <QSqlDatabase>

namespace corvane::sale::nfce {

class ArmazemNFCeBanco : public ArmazemNFCe
{
public:
    // `arquivoPendente`: the file of the note being issued (default "BD/NFCePendente<caixa>.json"
    // under the program folder).
    ArmazemNFCeBanco(QSqlDatabase db, int codCaixa, QString arquivoPendente = QString());

    int numeroAtual() override;
    void gravaProximoNumero(int numero) override;
    // One conditional update, no read.
    void avancaNumero(int proximo) override;
    PastasNFCe pastas() override;
    std::optional<NotaPendente> pendente() override;
    void gravaPendente(const std::optional<NotaPendente> &nota) override;
    QList<ContingenciaPendente> contingenciasPendentes() override;
    void marcaContingenciaEnviada(const QString &chave, const QString &protocolo,
                                  const QString &chaveAutorizada) override;
    void gravaErroContingencia(const QString &chave, const QString &erro) override;

private:
    void executa(const QString &sql, const QVariantList &valores);

    QSqlDatabase m_db;
    int m_codCaixa;
    QString m_arquivoPendente;
};

} // namespace corvane::sale::nfce
