// A sale on a real local database: this terminal (COD_CAIXA 1) and a second terminal row,
// the issuer, SEQUENCIA, a small catalogue, the receipt printer writing to a file of the
// test's program folder, a scripted dialog service and waits that only record themselves.
//
// The sale runs on the test's own environment (`ambiente`, whose values the test sets), or on
// one a test of the program's wiring hands it.
#pragma once

#include "core/relogio.h"
#include "platform/ui/kdialog.h"
#include "sale/ui/janelasvenda.h"
#include "sale/closing/montagemfechamento.h"
#include "sale/core/sessaovenda.h"
#include "platform/ui/scripteddialogservice.h"
#include "support/ambiente_teste.h"
#include "support/test_database.h"

#include <QSqlDatabase>
#include <QVariant>

#include <functional>
#include <memory>

namespace corvane::sale::teste {

// The program's environment as a test hands it to the fixture, with the terminal configuration
// it answers (which the fixture sets as the data module would have read it).
struct AmbienteDoPrograma
{
    backoffice::Ambiente &ambiente;
    core::ConfiguracaoTerminal &terminal;
};

class FixtureVenda
{
public:
    FixtureVenda();
    // On `programa` instead of the test's own environment (its values set as below); `aoFim`
    // runs when the fixture ends.
    FixtureVenda(AmbienteDoPrograma programa, std::function<void()> aoFim);
    ~FixtureVenda();

    // The program's clock stands at agora() for the fixture's life (first in, last out).
    core::RelogioInstalado relogio{[] { return agora(); }};
    test::AmbienteTeste ambiente;
    // The environment the sale runs on: `ambiente` unless another was handed.
    backoffice::Ambiente &emUso() { return m_programa ? *m_programa : ambiente; }
    // Its terminal configuration, read-only to the sale, set here as the data module would have
    // read it at start-up.
    core::ConfiguracaoTerminal &terminalEmUso() { return m_terminalPrograma ? *m_terminalPrograma : ambiente; }

    test::TestProgramFolder pasta;
    QSqlDatabase db;
    ui::ScriptedDialogService dialogos;
    // The sale's message dialogs in the till's message dialog, as the sale screen shows them.
    struct AvisoDialogo : AvisoVenda
    {
        void avisa(const QString &texto, const QString &titulo) override { ui::KDialog(texto, titulo, 1); }
        bool confirma(const QString &texto, const QString &titulo) override
        {
            return ui::KDialogPadraoNao(texto, titulo);
        }
    } aviso;
    std::unique_ptr<SessaoVenda> sessao;
    QList<int> esperas;          // the waits the sale asked for, in ms
    QStringList kdialogs;        // texts of the message dialogs shown
    QString portaImpressora;     // the file standing for the receipt printer

    // Catalogue codes.
    enum Produto {
        Arroz = 1, Feijao = 2, Inativo = 3, Relampago = 4, Agua = 5, Queijo = 7, PresuntoSemPreco = 8,
        ReferenciaComBarra = 9, Camiseta = 10, SemCsosn = 11, Gasolina = 12, Biscoito = 13, ChocolateLeite = 14,
        ChocolateBranco = 15, Tempero = 17, Sabao = 18, Servico = 19,
    };

    // The sale's windows and its closing plugged in over the sale's environment as the program's
    // composition plugs them (the scanner's keys kept across windows on an X server, the
    // environment's NFC-e as the closing's note; approvals only as the test installs them).
    // The destructor takes them out again.
    void compoe();

    // Makes this terminal keep two money decimals (CONFERE_CASA_DECIMAL 0), as the data module
    // would have read it at start-up.
    void duasCasas();

    // The first value of a query (fails the test on error).
    QVariant valor(const QString &sql);
    int conta(const QString &sql) { return valor(sql).toInt(); }
    // Bytes the receipt printer's file holds now.
    QByteArray bytesImpressora() const;
    // What the printer got since the last call (the port file keeps every job: it stays open).
    QByteArray bytesNovos();
    void exec(const QString &sql) { pasta.exec(db, sql); }

    static QDate dataMovimento() { return QDate(2024, 5, 17); }
    static QDateTime agora() { return QDateTime(dataMovimento(), QTime(10, 30, 15)); }

private:
    void prepara();

    backoffice::Ambiente *m_programa = nullptr;
    core::ConfiguracaoTerminal *m_terminalPrograma = nullptr;
    std::function<void()> m_aoFim;
    std::unique_ptr<NotaFechamento> m_nota;
    qsizetype m_lidos = 0; // bytes of the printer's file bytesNovos gave already
};

} // namespace corvane::sale::teste
