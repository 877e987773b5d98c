// The closing window's fixture: the seeded day (dia_de_vendas.h) with the till open since 8:00,
// the closing's report design in the program folder, a companion module command waiting, and
// switching the computer off recorded instead of done.
#pragma once

#include "dia_de_vendas.h"

#include "backoffice/till/tfrmcaixa_fechamento.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <memory>

namespace corvane::backoffice::teste {

inline const QDateTime Abertura(QDate(2024, 5, 17), QTime(8, 0));

struct FixtureFechamento : FixtureCaixa
{
    int desligamentos = 0;

    FixtureFechamento()
    {
        semeia(*this);
        exec(QStringLiteral("UPDATE PARAMETROS SET TIPO_Z = 1, QTD_VIAS_FECHAMENTO = 2 WHERE COD_CAIXA = 1"));
        exec(QStringLiteral("INSERT INTO EMITENTE (CODIGO, COD_EMP, CNPJ) VALUES (1, 1, '12.345.678/0001-95')"));
        exec(QStringLiteral("UPDATE CONFIG SET CAIXA_SITUACAO = 'ABERTO' WHERE PARNOM IS NULL"));
        test::AmbienteTeste &g = ambiente;
        g.DataAbertura = Abertura;
        g.DataUsuario = Abertura.addSecs(3600);
        g.CaixaAberto = true;
        QDir().mkpath(pasta.path() + QStringLiteral("/Report"));
        QFile::copy(QStringLiteral(CORVANE_SOURCE_DIR "/report/FechamentoPDV.fr3"),
                    pasta.path() + QStringLiteral("/Report/FechamentoPDV.fr3"));
        QDir().mkpath(pasta.path() + QStringLiteral("/corvane_module/Comandos/sub"));
        QFile comando(pasta.path() + QStringLiteral("/corvane_module/Comandos/sub/8.txt"));
        comando.open(QIODevice::WriteOnly);
        till::TfrmCaixa_Fechamento::setDesligaComputador([this] { ++desligamentos; });
    }
    ~FixtureFechamento() { till::TfrmCaixa_Fechamento::setDesligaComputador({}); }

    std::unique_ptr<till::TfrmCaixa_Fechamento> janela(bool fecharCaixa, bool supervisor)
    {
        auto j = std::make_unique<till::TfrmCaixa_Fechamento>(ambiente, nullptr, db);
        j->bFecharCaixa = fecharCaixa;
        j->autorizaSupervisor = [supervisor] { return supervisor; };
        j->show();
        return j;
    }
};

// The program's log file.
inline QString logDe(const FixtureFechamento &f)
{
    QFile log(f.pasta.path() + QStringLiteral("/logPDV.txt"));
    return log.open(QIODevice::ReadOnly) ? QString::fromLatin1(log.readAll()) : QString(); // Windows-1252
}

} // namespace corvane::backoffice::teste
