#include "support/sefaz_simulator.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonDocument>

namespace corvane::test {

namespace {

const char *const kUFs[] = {"AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO", "MA", "MT", "MS", "MG", "PA",
                            "PB", "PR", "PE", "PI", "RJ", "RN", "RS", "RO", "RR", "SC", "SP", "SE", "TO", "SVRS"};

} // namespace

SefazSimulator::SefazSimulator(const QString &serverCert, const QString &serverKey, const QString &clientCa)
    : m_cert(serverCert), m_key(serverKey), m_ca(clientCa)
{
}

SefazSimulator::~SefazSimulator()
{
    stop();
}

QString SefazSimulator::scriptPath()
{
    return QStringLiteral(CORVANE_SOURCE_DIR "/scripts/sefaz_simulator.py");
}

QString SefazSimulator::publishedTablePath()
{
    return QStringLiteral(CORVANE_SOURCE_DIR "/src/nfce/emission/services/FiscalNFeServicos.ini");
}

bool SefazSimulator::start()
{
    if (!m_dir.isValid())
        return false;
    QDir().mkpath(recordDir());
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    QStringList args{scriptPath(), QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--cert"), m_cert,
                     QStringLiteral("--key"), m_key, QStringLiteral("--ca"), m_ca, QStringLiteral("--record-dir"),
                     recordDir(), QStringLiteral("--control"), m_dir.path() + QStringLiteral("/control.json"),
                     QStringLiteral("--schemas"), QStringLiteral(CORVANE_SCHEMAS_DIR),
                     QStringLiteral("--services-table"), publishedTablePath(),
                     QStringLiteral("--csc"), m_idCsc + u':' + m_csc};
    if (m_lax)
        args << QStringLiteral("--lax");
    m_process.start(QStringLiteral("python3"), args);
    if (!m_process.waitForStarted(60000))
        return false;
    QByteArray out;
    // Python may take many seconds to start on a loaded machine.
    QDeadlineTimer prazo(120000);
    while (!prazo.hasExpired() && m_process.state() == QProcess::Running) {
        if (m_process.waitForReadyRead(200))
            out += m_process.readAllStandardOutput();
        const int at = out.indexOf("PORT=");
        const int fim = at < 0 ? -1 : out.indexOf('\n', at);
        if (fim > at) {
            m_port = out.mid(at + 5, fim - at - 5).trimmed().toInt();
            return m_port > 0;
        }
    }
    return false;
}

void SefazSimulator::stop()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
}

QString SefazSimulator::url(const QString &path) const
{
    return QStringLiteral("https://127.0.0.1:%1%2").arg(m_port).arg(path);
}

void SefazSimulator::setControl(const QJsonObject &control)
{
    const QString nome = m_dir.path() + QStringLiteral("/control.json");
    QFile f(nome + QStringLiteral(".tmp"));
    if (f.open(QIODevice::WriteOnly)) {
        f.write(QJsonDocument(control).toJson());
        f.close();
        QFile::remove(nome);
        QFile::rename(nome + QStringLiteral(".tmp"), nome);
    }
}

QStringList SefazSimulator::recorded(const QString &suffix) const
{
    QDir dir(recordDir());
    QStringList out;
    const QStringList nomes = dir.entryList(QDir::Files, QDir::Name);
    for (const QString &n : nomes) {
        if (suffix.isEmpty() ? (n.endsWith(QStringLiteral(".xml")) && !n.endsWith(QStringLiteral("-dados.xml")))
                             : n.endsWith(suffix))
            out << dir.filePath(n);
    }
    return out;
}

bool SefazSimulator::writeServicesIni(const QString &path) const
{
    // The consumer addresses of each NFC-e section, as published.
    QHash<QString, QStringList> publicados;
    QFile tabela(publishedTablePath());
    if (!tabela.open(QIODevice::ReadOnly))
        return false;
    QString secao;
    for (const QByteArray &bruta : tabela.readAll().split('\n')) {
        const QString linha = QString::fromUtf8(bruta).trimmed();
        if (linha.startsWith(u'['))
            secao = linha;
        else if (linha.startsWith(QStringLiteral("URL-QRCode"), Qt::CaseInsensitive)
                 || linha.startsWith(QStringLiteral("URL-ConsultaNFCe"), Qt::CaseInsensitive))
            publicados[secao] << linha;
    }
    QString ini = QStringLiteral("; Servicos de teste: os servicos de NFC-e apontam para o simulador\r\n");
    for (const char *uf : kUFs) {
        for (const char *amb : {"P", "H"}) {
            ini += QStringLiteral("[NFCe_%1_%2]\r\n").arg(QLatin1String(uf), QLatin1String(amb));
            // Each state's services under "/<UF>/<environment>/": the simulator judges the note
            // as that state's authority in that environment.
            const QString raiz = QStringLiteral("/") + QLatin1String(uf)
                + (QLatin1String(amb) == QLatin1String("P") ? QStringLiteral("/producao")
                                                             : QStringLiteral("/homologacao"));
            ini += QStringLiteral("NfeStatusServico_4.00=%1\r\n").arg(url(raiz + QStringLiteral("/NFeStatusServico4")));
            ini += QStringLiteral("NfeAutorizacao_4.00=%1\r\n").arg(url(raiz + QStringLiteral("/NFeAutorizacao4")));
            ini += QStringLiteral("NfeRetAutorizacao_4.00=%1\r\n").arg(url(raiz + QStringLiteral("/NFeRetAutorizacao4")));
            ini += QStringLiteral("NfeConsultaProtocolo_4.00=%1\r\n")
                       .arg(url(raiz + QStringLiteral("/NFeConsultaProtocolo4")));
            ini += QStringLiteral("RecepcaoEvento_4.00=%1\r\n").arg(url(raiz + QStringLiteral("/NFeRecepcaoEvento4")));
            ini += QStringLiteral("NfeInutilizacao_4.00=%1\r\n").arg(url(raiz + QStringLiteral("/NFeInutilizacao4")));
            ini += QStringLiteral("NfeConsultaCadastro_4.00=%1\r\n")
                       .arg(url(raiz + QStringLiteral("/CadConsultaCadastro4")));
            ini += QStringLiteral("AdministrarCSCNFCe_1.00=%1\r\n").arg(url(raiz + QStringLiteral("/CscNFCe")));
            for (const QString &linha : publicados.value(
                     QStringLiteral("[NFCe_%1_%2]").arg(QLatin1String(uf), QLatin1String(amb))))
                ini += linha + QStringLiteral("\r\n");
            ini += QStringLiteral("\r\n");
        }
    }
    // The national environment: the document distribution.
    for (const char *amb : {"P", "H"}) {
        ini += QStringLiteral("[NFCe_AN_%1]\r\n").arg(QLatin1String(amb));
        ini += QStringLiteral("NFeDistribuicaoDFe_1.01=%1\r\n\r\n")
                   .arg(url(QLatin1String(*amb == 'P' ? "/AN/producao" : "/AN/homologacao")
                            + QStringLiteral("/NFeDistribuicaoDFe")));
    }
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    return f.write(ini.toUtf8()) > 0;
}

} // namespace corvane::test
