// A simulated fiscal printer behind each maker's library, for the tests and the demo.
//
// It keeps what a fiscal printer keeps — the open coupon, management report and linked voucher,
// the counters COO, CCF, GNF, CRG and CDC, the grand total, the day's gross sale and the last
// reduction — and answers each maker's functions with that maker's conventions: Bematech and
// the generic converter return 1 and report problems in the status bytes, Daruma returns 1
// and keeps an extended error code, Epson returns 0 and describes problems in its state text.
// Commands the printer's state does not allow are refused the maker's way, so the layer's
// decoders see real answers.
#pragma once

#include "devices/fiscal/bibliotecaecf.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

namespace corvane::fiscal {

class SimuladorECF : public BibliotecaECF
{
public:
    enum class Fabricante { Bematech, Daruma, Conversor, Epson };

    struct Estado
    {
        bool cupomAberto = false;
        bool pagamentoIniciado = false;
        bool relatorioAberto = false;
        bool vinculadoAberto = false;
        bool jornadaAberta = true;      // sales period open
        int coo = 0;                     // documents
        int ccf = 0;                     // fiscal coupons
        int gnf = 0;                     // non-fiscal operations
        int crg = 0;                     // management reports
        int cdc = 0;                     // credit/debit vouchers
        int crz = 0;                     // reductions
        qint64 grandeTotal = 0;          // cents
        qint64 vendaBrutaDia = 0;        // cents
        qint64 gtInicioDia = 0;          // grand total when the day began
        qint64 ultimaReducao = 0;        // gross sale of the last reduction, cents
        qint64 gtUltimaReducao = 0;      // grand total at the last reduction
        qint64 gtInicioUltimaReducao = 0;
        QString numeroSerie = QStringLiteral("SIM0123456789");
        bool desligada = false;          // switched off or unplugged: no call reaches it
        bool semPapel = false;
    };

    explicit SimuladorECF(Fabricante fabricante);

    Fabricante fabricante() const { return m_fabricante; }
    Estado &estado() { return m_estado; }
    const Estado &estado() const { return m_estado; }
    // The printer's own clock, apart from the program's (tests fix it); by default the program's.
    void setRelogio(std::function<QDateTime()> relogio) { m_relogio = std::move(relogio); }
    // Where MapaResumoMFD writes Retorno.txt (the root of the system drive).
    void setPastaRetorno(const QString &pasta) { m_pastaRetorno = pasta; }

    // What a sale does at the printer (the layer does not drive sales).
    void abrirCupom();
    void venderItem(qint64 centavos);
    void iniciarPagamento();
    void fecharCupom();
    void reducaoZ();

    // The next call answers `codigo` and does nothing.
    void falharProxima(int codigo) { m_falha = codigo; m_temFalha = true; }

    const QStringList &chamadas() const { return m_chamadas; }
    const QStringList &impresso() const { return m_impresso; }
    // Functions called that this maker's library does not have.
    const QStringList &desconhecidas() const { return m_desconhecidas; }

    int chamar(const QByteArray &funcao, QList<QByteArray> &textos, QList<int> &inteiros) override;

private:
    int bematech(const QByteArray &f, QList<QByteArray> &t, QList<int> &i);
    int daruma(const QByteArray &f, QList<QByteArray> &t, QList<int> &i);
    int epson(const QByteArray &f, QList<QByteArray> &t, QList<int> &i);
    bool comandoComum(const QByteArray &f, QList<QByteArray> &t, int &resposta);
    // The answer to a command the state refuses, and to one that went through.
    int recusar(const char *codigoDaruma, const char *codigoEpson);
    int sucesso();
    int desconhecida(const QByteArray &f);
    bool abrirRelatorio();
    bool abrirVinculado();
    QDateTime agora() const { return m_relogio(); }

    Fabricante m_fabricante;
    Estado m_estado;
    std::function<QDateTime()> m_relogio;
    QString m_pastaRetorno;
    bool m_temFalha = false;
    int m_falha = 0;
    int m_st1 = 0;
    int m_st2 = 0;
    QString m_erroDaruma = QStringLiteral("000");
    QString m_resultadoEpson = QStringLiteral("0000");
    QStringList m_chamadas;
    QStringList m_impresso;
    QStringList m_desconhecidas;
};

} // namespace corvane::fiscal
