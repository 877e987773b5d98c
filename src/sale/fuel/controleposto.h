// The fuel pumps' rules, without windows: the set-up from the local database, the polling of
// the concentrator (nozzle states every 2 s, the next fuelling every 3 s, one command awaiting
// its reply at a time), the recording of each reported fuelling and the fuelling being sold.
//
// What a caller may rely on:
//  - "conectado" (green) only after a valid reply to the command sent; a reply that does not
//    come within its time-out, or the clipboard text "2", turns it red and every nozzle "FALHA",
//    and polling goes on;
//  - a fuelling is acknowledged ("(&I)") only after the transaction that stored it committed;
//    a fuelling reported again (its acknowledgement lost, or the till stopped between the
//    commit and the acknowledgement) is found by its fuelling number, nozzle and end totalizer
//    and acknowledged without a second row; a database error records nothing and acknowledges
//    nothing, so the concentrator reports the fuelling again; a frame that cannot be decoded or
//    a nozzle the station does not know records nothing, is logged whole and acknowledged, so
//    the fuellings after it are not held up.
#pragma once

#include "devices/fuel/linkconcentrador.h"
#include "sale/fuel/postostore.h"

#include <QDateTime>
#include <QObject>
#include <QSqlDatabase>
#include <QStringList>
#include <QTimer>

#include <functional>

namespace corvane::sale::combustivel {

class ControlePosto : public QObject
{
    Q_OBJECT
public:
    explicit ControlePosto(QSqlDatabase db, QObject *parent = nullptr);

    // Runs after a fuelling's transaction committed and before the concentrator is told
    // (the crash tests stop the process there).
    void setAposGravar(std::function<void()> f) { m_aposGravar = std::move(f); }
    // Runs inside the fuelling's transaction, before its commit.
    void setAntesDoCommit(std::function<void()> f) { m_antesDoCommit = std::move(f); }
    // The port to open instead of "COM" + POSTO_CONFIG.PORTA (tests).
    void setPorta(const QString &porta) { m_portaFixa = porta; }
    // Where the clipboard's link-failure signal is read [the system clipboard]; "2" means failed.
    void setSinalFalha(std::function<QString()> f) { m_sinalFalha = std::move(f); }

    // The set-up for the business day `dia`: settings, nozzles ("PRONTA"), their day totalizer
    // rows, the pending fuellings, the link opened, the polling started. False with the reason
    // in erro() (nothing polls then).
    bool configura(const QDate &dia);
    void para();
    QString erro() const { return m_erro; }

    ConfigPosto config() const { return m_config; }
    QString porta() const;
    bool conectado() const { return m_conectado; }
    // "Concentrador NOME conectado na COM2", or what is wrong.
    QString textoStatus() const { return m_textoStatus; }
    const QList<Bico> &bicos() const { return m_bicos; }
    const QStringList &estados() const { return m_estados; }
    const QList<Abastecimento> &pendentes() const { return m_pendentes; }
    // Reads the pending list again.
    void recarregaPendentes();

    // The fuelling brought into the open sale (0: none) and its line of the pending list.
    int CodigoAbastecimento = 0;
    int LinhaAbastecimento = -1;
    QString TextoAbastecimento;
    // "Bomba" + pump + "Bico" + nozzle + "EI" + digits of EI + "EF" + digits of EF (each value
    // padded with "0" to 6 characters, then only its digits kept).
    static QString textoAbastecimento(const Abastecimento &a);
    // The end of a stored sale: the fuelling it sold (marked by the sale's store) leaves the
    // pending list.
    void vendido();
    // The open coupon with the fuelling was cancelled: the fuelling stays pending.
    void devolvido();

    devices::combustivel::LinkConcentrador &link() { return m_link; }
    QTimer &timer_bico() { return m_timerBico; }
    QTimer &timer_abastecimento() { return m_timerAbastecimento; }
    QTimer &timer_resposta() { return m_timerResposta; }
    // The last command sent and the last complete reply ("ERRO" after a failure).
    QByteArray ComandoConcentrador;
    QByteArray RespostaConcentrador;

    // One tick of each polling timer (the timers call these).
    void timer_bicoTimer();
    void timer_abastecimentoTimer();

signals:
    // Connection state, nozzle states or the pending list changed.
    void mudou();
    // A new fuelling was stored: its index in pendentes().
    void abastecimentoNovo(int indice);

private:
    void EnviaComando(const QByteArray &comando, int timeoutMs);
    void respostaEsgotada();
    void recebeQuadro(const QByteArray &quadro);
    void registraAbastecimento(const QByteArray &quadro);
    void falha(const QString &texto);
    void conecta();
    bool sinalFalha() const;

    QSqlDatabase m_db;
    PostoStore m_store;
    devices::combustivel::LinkConcentrador m_link;
    QTimer m_timerBico;
    QTimer m_timerAbastecimento;
    QTimer m_timerResposta;
    std::function<void()> m_aposGravar;
    std::function<void()> m_antesDoCommit;
    std::function<QString()> m_sinalFalha;
    QString m_portaFixa;
    ConfigPosto m_config;
    QList<Bico> m_bicos;
    QStringList m_estados;
    QList<Abastecimento> m_pendentes;
    bool m_conectado = false;
    QString m_textoStatus;
    QString m_erro;
};

} // namespace corvane::sale::combustivel
