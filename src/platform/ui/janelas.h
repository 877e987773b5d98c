// The one place where the windows of the other parts of the program plug into the frame.
//
// The main window opens the sale screen ("TfrmVenda"), the NFC-e list ("TfrmNotasconsumidor"),
// the reports menu ("TfrmCupom_Menu"), the updater ("TFrmUpdater") and the stock write-off
// ("TFrm_Baixa") by class name, and runs the backup ("Backup") by name. The libraries that
// own those windows register a factory for them at start-up (before the main window shows);
// an entry nobody registered tells the operator that the function is not available and
// nothing else happens.
//
// A factory creates a new window owned by `owner` on each call (a modal QDialog; the frame
// shows it through the dialog service, so tests can answer it). The frame sets the caption
// when it has one to give, shows the window modally and deletes it after it closed, unless the
// window already deleted itself. Main thread only.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

namespace corvane::ui {

class Janelas
{
public:
    using Fabrica = std::function<QDialog *(QWidget *owner)>;
    using Acao = std::function<void(QWidget *owner)>;

    // Registers (or replaces) the factory of a window class / the action of a name.
    static void registrar(const QString &classe, Fabrica fabrica);
    static void registrarAcao(const QString &nome, Acao acao);
    // Forgets an entry (tests, a library unloaded).
    static void remover(const QString &nome);
    static bool registrada(const QString &nome);
    // Every name registered now, windows and actions (whoever plugged a set in takes out those
    // it added).
    static QStringList nomes();

    // A new window of the class owned by `owner`; nullptr when no factory is registered (or
    // the factory gave none). Nothing is told to the operator.
    static QDialog *criar(const QString &classe, QWidget *owner);

    // Creates the window, gives it `titulo` when not empty, shows it modally and deletes it.
    // Answers the window's result code, or -1 when the class is not available (the operator
    // has been told).
    static int abrirModal(const QString &classe, QWidget *owner, const QString &titulo = QString());

    // Runs the registered action; false when there is none (the operator has been told).
    static bool executar(const QString &nome, QWidget *owner);

    // Tells the operator that a function is not available in this installation.
    static void avisaIndisponivel(const QString &nome);

    static constexpr const char *MensagemIndisponivel = "Esta função não está disponível nesta instalação.";
};

} // namespace corvane::ui
