#include "app/startup.h"
#include "core/relogio.h"

#include "app/ambienteprograma.h"
#include "app/armazemterminal.h"
#include "app/backup.h"
#include "platform/ui/erros.h"
#include "app/globais.h"
#include "platform/ui/kdialog.h"
#include "platform/core/log.h"
#include "app/protecao.h"
#include "app/sinais.h"
#include "app/tfrmmodulo.h"
#include "sale/nfce/avisocontingencia.h"
#include "platform/ui/tfrmmsg_operador.h"
#include "app/tfrmprincipal.h"
#include "app/tfrmsenha.h"
#include "platform/ui/tfrmstatus.h"
#include "app/updater/atualizacaoftp.h"
#include "app/updater/tfrmupdater.h"
#include "app/upgrade/tfrmatualizabanco.h"
#include "platform/core/memoria.h"
#include "platform/core/paths.h"
#include "platform/database/firebird.h"
#include "platform/ui/dialogservice.h"

#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>

namespace corvane::app {

namespace {

void preparaBanco()
{
    QString erro;
    if (!db::prepareFirebirdEnvironment(QString(), &erro))
        throw db::DatabaseError(erro);
}

} // namespace

Startup::Startup(QStringList arguments, AmbientePrograma *ambiente)
    : m_argumentos(std::move(arguments)), m_ambiente(ambiente)
{
}

Startup::~Startup()
{
    destroiJanelas();
}

void Startup::destroiJanelas()
{
    // What works over the data module goes before it.
    if (m_ambiente)
        m_ambiente->libera();
    m_modulo.reset();
    frmmodulo = nullptr;
    m_senha.reset();
    frmsenha = nullptr;
    m_msgOperador.reset();
    ui::frmMsg_Operador = nullptr;
    ui::TfrmStatus::Fechar();
    sale::nfce::setAvisoContingencias({});
    m_principal.reset();
    frmPrincipal = nullptr;
}

QString Startup::caminhoTravaNFCe()
{
    return programPath(QStringLiteral("CorvanePDV-NFCe.lock"));
}

bool Startup::seguraTravaNFCe() const
{
    return m_trava && m_trava->isLocked();
}

int Startup::leLockumApp()
{
    preparaBanco();
    const QString nome = QStringLiteral("startup-lockum");
    int valor = 0;
    {
        db::ConnectionSettings settings;
        settings.path = programPath(QStringLiteral("BD/DATPDV.FDB"));
        if (!QFileInfo::exists(settings.path))
            throw db::DatabaseError(settings.path);
        QString erro;
        QSqlDatabase db = db::openDatabase(nome, settings, &erro);
        if (!db.isOpen()) {
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(nome);
            throw db::DatabaseError(erro);
        }
        try {
            valor = ArmazemTerminal(db).lockumApp();
        } catch (...) {
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(nome);
            throw;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(nome);
    return valor;
}

Startup::Decisao Startup::decide()
{
    Globais &g = globais();
    auto comprovante = [&g] {
        g.ModoNFCe = 0;
        g.TituloAplicacao = QString::fromLatin1(TituloComprovante);
        return Decisao::Executar;
    };

    if (m_argumentos.value(1).toLower() == QLatin1String("/nf"))
        return comprovante();

    m_trava = std::make_unique<QLockFile>(caminhoTravaNFCe());
    m_trava->setStaleLockTime(0); // held for the instance's life; a dead holder is detected by its pid
    if (m_trava->tryLock(0)) {
        g.ModoNFCe = 1;
        g.TituloAplicacao = QString::fromLatin1(TituloNFCe);
        return Decisao::Executar;
    }
    // Held by a running NFC-e instance, or not to be taken at all: either way this instance
    // must not issue NFC-e.
    m_trava.reset();

    int lockum = 0;
    try {
        lockum = leLockumApp();
    } catch (const std::exception &) {
        // The same end as a failed connection of the data module (nothing is logged: a
        // refused instance writes nothing).
        ui::KDialog(Tfrmmodulo::MensagemFalhaBancoLocal(programPath(QStringLiteral("BD/DATPDV.FDB"))),
                    QStringLiteral("Corvane"), 1, false);
        m_bancoFalhou = true;
        return Decisao::Encerrar;
    }
    // The database engine has just replaced the signal handlers; the message below waits.
    TratamentoSinais::instala();
    if (lockum == 1) {
        ui::dialogs().error(QStringLiteral("Atenção"),
                            QStringLiteral("Já existe uma sessão aberta de NFC-e, por questões de segurança e "
                                           "integridade, será aberta uma instância apenas para comprovante "
                                           "não fiscal."));
        return comprovante();
    }
    ui::dialogs().error(QStringLiteral("Atenção"), QStringLiteral("Já existe uma sessão aberta do Aplicativo."));
    return Decisao::Encerrar;
}

bool Startup::cria()
{
    // Before any work: the heap the program reaches is kept for the next sale and note.
    ajustaAlocador();
    registrarBackup();
    registrarAtualizador();
    // An update killed half-way is finished (or its staging folder removed) before anything of
    // the program folder is used.
    AtualizacaoFtp::RetomaPreparos(PastaAplicativo());
    if (!protegido(QStringLiteral("Ao criar as janelas"), [this] {
            m_principal = std::make_unique<TfrmPrincipal>();
            frmPrincipal = m_principal.get();
            sale::nfce::setAvisoContingencias(
                [principal = m_principal.get()](int contagem) { principal->mostraContingencias(contagem); });
            ui::frmStatus = new ui::TfrmStatus();
            m_msgOperador = std::make_unique<ui::TfrmMsg_Operador>();
            ui::frmMsg_Operador = m_msgOperador.get();
            m_senha = std::make_unique<Tfrmsenha>();
            frmsenha = m_senha.get();
        })) {
        destroiJanelas();
        return false;
    }
    try {
        preparaBanco();
    } catch (const std::exception &e) {
        LogSemFalha(QStringLiteral("Ao preparar o banco de dados local: ") + QString::fromStdString(e.what()));
        ui::KDialog(Tfrmmodulo::MensagemFalhaBancoLocal(), QStringLiteral("Corvane"), 1, false);
        destroiJanelas();
        return false;
    }
    // A new model of the local database brought by an update: its structure is upgraded now,
    // while nothing of this program has the database open.
    protegido(QStringLiteral("Ao atualizar o banco de dados"), [] { AtualizaBancoPendente(); });
    m_modulo = std::make_unique<Tfrmmodulo>();
    frmmodulo = m_modulo.get();
    if (!m_modulo->DataModuleCreate()) {
        destroiJanelas();
        return false;
    }
    return true;
}

QString Startup::AvisoFusoHorario(int offsetSegundos)
{
    if (offsetSegundos <= -2 * 3600 && offsetSegundos >= -5 * 3600)
        return QString();
    const int minutos = qAbs(offsetSegundos) / 60;
    const QString fuso = QStringLiteral("UTC%1%2:%3")
                             .arg(QChar(offsetSegundos < 0 ? u'-' : u'+'))
                             .arg(minutos / 60, 2, 10, QChar(u'0'))
                             .arg(minutos % 60, 2, 10, QChar(u'0'));
    return QStringLiteral("O fuso horário do sistema é %1, fora dos fusos do Brasil (UTC-02:00 a UTC-05:00). "
                          "As NFC-e sairiam com a hora errada e seriam recusadas pela SEFAZ. Ajuste o fuso "
                          "horário do sistema (por exemplo America/Sao_Paulo) antes de emitir.")
        .arg(fuso);
}

void Startup::ConfereFusoHorario()
{
    const QString aviso = AvisoFusoHorario(core::agora().offsetFromUtc());
    if (aviso.isEmpty())
        return;
    Log(aviso);
    ui::dialogs().error(QStringLiteral("Atenção"), aviso);
}

void Startup::mostra()
{
    m_principal->setWindowTitle(globais().TituloAplicacao);
    // An update marked mandatory (CFG/cfg.ini [Atualizacao] Obrigatoria=1) runs as the window shows.
    if (TFrmUpdater::AtualizacaoObrigatoria())
        m_principal->sinalizaAtualizacaoObrigatoria();
    m_principal->show();
}

int Startup::executa()
{
    int codigo = 0;
    const bool ok = protegido(QStringLiteral("Ao iniciar o aplicativo"), [this, &codigo] {
        if (decide() == Decisao::Encerrar || TratamentoSinais::sinalRecebido() != 0) {
            codigo = m_bancoFalhou ? 1 : 0;
            return;
        }
        if (!cria()) {
            codigo = 1;
            return;
        }
        // After the database engine has put its own signal handlers in place.
        if (!TratamentoSinais::instala())
            Log(QStringLiteral("Não foi possível instalar o tratamento de sinais"));
        if (TratamentoSinais::sinalRecebido() != 0)
            return;
        mostra();
        ConfereFusoHorario();
        codigo = QApplication::exec();
    });
    if (!ok)
        codigo = 1;
    destroiJanelas();
    if (TFrmUpdater::ReinicioPedido()) {
        // The new program starts once this one let go of its NFC-e lock: it is the issuer again.
        m_trava.reset();
        if (!QProcess::startDetached(QCoreApplication::applicationFilePath(), {}))
            LogSemFalha(QStringLiteral("Não foi possível reiniciar o aplicativo após a atualização"));
    }
    return codigo;
}

} // namespace corvane::app
