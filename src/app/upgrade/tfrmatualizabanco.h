// TfrmAtualizaBanco ("Atualização de Banco de Dados"): the window of the database-structure
// upgrade. Its showing runs the upgrade of its `Tipo` ("PDV" the till's local database,
// "SERVER" the shop server program's); the work is AtualizacaoBanco's (atualizacaobanco.h).
//
// - Any other `Tipo` (it starts as "NONE") is refused: the log gets "Nao foi especificado o
//   tipo. Irá dar erro.", the operator is told and nothing is touched.
// - The upgrade never runs on a database this program has open: when the data module holds
//   the till's database (an update found a new model while the till runs), the upgrade is
//   left for the next start, which runs it before the data module opens the database
//   (AtualizaBancoPendente); the window says so and `adiada()` answers true.
// - A failure is logged and told; the window then stays open (img1 closes it). After a
//   success the model file is removed, so the next start does not compare again, and what
//   was kept as installed is told and logged; the window closes itself.
#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QProgressBar;
class QToolButton;

namespace corvane::app {

class TfrmAtualizaBanco : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmAtualizaBanco(QWidget *parent = nullptr);

    QString Tipo() const { return m_tipo; }
    void setTipo(const QString &tipo) { m_tipo = tipo; }

    // The upgrade (FormShow runs it).
    void ExecutarComparer();
    bool adiada() const { return m_adiada; }
    bool atualizou() const { return m_atualizou; }

    // Status bar and logUpdate.txt.
    void Comparador2LogNextLine(const QString &texto);
    // Progress bar and the title's "Atualizando banco... N%".
    void Comparador2ProgressUpdate(int valor, int maximo);

    QLabel *pnl1() const { return m_pnl1; }
    QLabel *statSB() const { return m_statSB; }
    QProgressBar *pbprogresso() const { return m_pbprogresso; }
    QToolButton *img1() const { return m_img1; }

    // Whether this program holds the database of a type open (by default: the data module
    // exists and the type is "PDV"). Tests replace it.
    static std::function<bool(const QString &tipo)> BancoEmUso;

    static constexpr const char *TextoSemTipo = "Nao foi especificado o tipo. Irá dar erro.";

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString m_tipo = QStringLiteral("NONE");
    bool m_executou = false;
    bool m_adiada = false;
    bool m_atualizou = false;
    QLabel *m_pnl1 = nullptr;
    QLabel *m_statSB = nullptr;
    QProgressBar *m_pbprogresso = nullptr;
    QToolButton *m_img1 = nullptr;
};

// Shows the upgrade window for `tipo` modally (through the dialog service) and answers
// whether the upgrade was left for the next start.
bool AbrirAtualizacaoBanco(const QString &tipo, QWidget *dono);

// At start, before the data module opens the local database: when a new model of the till's
// database is waiting (BD/Update/datpdvnovo.fdb), shows the upgrade window. Answers whether
// the window was shown.
bool AtualizaBancoPendente(QWidget *dono = nullptr);

} // namespace corvane::app
