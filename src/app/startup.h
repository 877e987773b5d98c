// The program's start: the single-instance decision, then the long-lived windows and the data
// module, then the main window and the event loop.
//
// The decision comes first and has no side effect: a refused instance writes nothing and starts
// nothing. The first argument "/nf" (any letter case) starts a non-fiscal instance
// ("Corvane - PDV Comprovante", ModoNFCe 0). Otherwise the instance tries to take the NFC-e
// lock file of the program folder, held for its whole life: taken, it is the NFC-e instance
// ("Corvane - PDV NFC-e", ModoNFCe 1). Held by another process, this terminal's
// PARAMETROS.LOCKUM_APP decides: 1 tells the operator and starts a non-fiscal instance, any
// other value tells "Já existe uma sessão aberta do Aplicativo." and ends.
//
// Then TfrmPrincipal, TfrmStatus, TfrmMsg_Operador, Tfrmsenha and last the data module are
// created (the main window's creation runs before the local database is open). A failed local
// connection is told by the data module and ends the program with no window shown and exit
// status 1; so does a local database whose structure upgrade has not finished (the upgrade a
// new model brought runs first, and may finish it), told why, with nothing written to it. Once the
// database is open, SIGTERM and SIGINT end the event loop cleanly (sinais.h). Errors anywhere
// in the start are caught, logged and told.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QLockFile;

namespace corvane::ui {
class TfrmMsg_Operador;
class TfrmStatus;
} // namespace corvane::ui

namespace corvane::app {

class AmbientePrograma;
class Tfrmmodulo;
class TfrmPrincipal;
class Tfrmsenha;

class Startup
{
public:
    enum class Decisao { Executar, Encerrar };

    // `arguments` as QCoreApplication::arguments() gives them (program name first); `ambiente`
    // is the program's environment (the composition's), whose objects over the data module go
    // before it does (none: nothing runs over the data module).
    explicit Startup(QStringList arguments, AmbientePrograma *ambiente = nullptr);
    ~Startup();
    Startup(const Startup &) = delete;
    Startup &operator=(const Startup &) = delete;

    // The single-instance decision; sets ModoNFCe and the title when the instance runs.
    Decisao decide();
    // Creates the long-lived windows and the data module. False: the program must end (the
    // operator has been told; every window created is gone).
    bool cria();
    // Shows the main window.
    void mostra();
    // decide(), cria(), mostra() and the event loop, every error caught. Answers the exit code.
    int executa();

    // The warning for a system time-zone offset (seconds east of UTC) outside Brazil's, −02:00 to
    // −05:00; empty for one of Brazil's. Notes carry this offset in dhEmi, and the authority
    // refuses one that is hours off its clock.
    static QString AvisoFusoHorario(int offsetSegundos);
    // Tells the operator and logs it when the system's offset is not one of Brazil's.
    static void ConfereFusoHorario();

    // Whether this instance holds the NFC-e lock.
    bool seguraTravaNFCe() const;
    TfrmPrincipal *principal() const { return m_principal.get(); }
    Tfrmmodulo *modulo() const { return m_modulo.get(); }

    // The lock file of the NFC-e instance in the program folder.
    static QString caminhoTravaNFCe();

    static constexpr const char *TituloNFCe = "Corvane - PDV NFC-e";
    static constexpr const char *TituloComprovante = "Corvane - PDV Comprovante";

private:
    // This terminal's PARAMETROS.LOCKUM_APP read on a short connection of its own.
    int leLockumApp();
    void destroiJanelas();

    QStringList m_argumentos;
    AmbientePrograma *m_ambiente = nullptr;
    // The decision ended because the local database could not be read.
    bool m_bancoFalhou = false;
    std::unique_ptr<QLockFile> m_trava;
    std::unique_ptr<TfrmPrincipal> m_principal;
    std::unique_ptr<ui::TfrmMsg_Operador> m_msgOperador;
    std::unique_ptr<Tfrmsenha> m_senha;
    std::unique_ptr<Tfrmmodulo> m_modulo;
};

} // namespace corvane::app
