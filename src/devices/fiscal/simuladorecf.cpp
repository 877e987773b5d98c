/*
 * Simulates in memory the fiscal-printer libraries of four makers, answering by function name
 * through chamar the way StatusECF and the other callers read them. chamar logs every name and
 * lets one armed failure through. It answers for a switched-off printer. Before any call that is
 * not a status query, it clears the status left by the previous command, so a status query reports
 * on the command just before it. It then strips the maker's prefix and hands the name to bematech,
 * daruma or epson. These read and update m_estado: document counters, running totals and which
 * document is open.
 */
#include "devices/fiscal/simuladorecf.h"
#include "core/relogio.h"

#include <QDir>
#include <QFile>

namespace corvane::fiscal {

namespace {

// Fills a buffer the way the libraries do: the text over the start of the prepared buffer,
// never beyond its size.
void preencher(QByteArray &buffer, const QByteArray &texto)
{
    // Example: a 6-space buffer and '42' give '42    '. An argument that argumento had to add is
    // empty, so nothing is written into it.
    const int n = qMin(buffer.size(), texto.size());
    for (int k = 0; k < n; ++k)
        buffer[k] = texto[k];
}

QByteArray numero(qint64 valor, int largura)
{
    // Zero-pads on the left to largura, and a longer number is cut to its first largura digits:
    // numero(42, 6) is '000042', numero(1234567, 6) is '123456'.
    return QByteArray::number(valor).rightJustified(largura, '0', true);
}

QByteArray digitosBR(qint64 centavos)
{
    // "1.234,50" as the summary prints amounts.
    QString inteiro = QString::number(centavos / 100);
    // A dot goes in every three digits from the right: 123450 centavos gives '1234', then '1.234',
    // and with the cents '1.234,50'; 5 gives '0,05'.
    for (int p = int(inteiro.size()) - 3; p > 0; p -= 3)
        inteiro.insert(p, QLatin1Char('.'));
    return (inteiro + QStringLiteral(",%1").arg(centavos % 100, 2, 10, QLatin1Char('0'))).toLatin1();
}

// The n-th text argument of a call, added empty when the caller gave fewer.
QByteArray &argumento(QList<QByteArray> &t, int n)
{
    while (t.size() <= n)
        t << QByteArray();
    return t[n];
}

} // namespace

SimuladorECF::SimuladorECF(Fabricante fabricante)
    : m_fabricante(fabricante)
    , m_relogio(core::agora)
{
}

void SimuladorECF::abrirCupom()
{
    // Each coupon advances both coo and ccf and starts with no payment begun.
    m_estado.cupomAberto = true;
    m_estado.pagamentoIniciado = false;
    ++m_estado.coo;
    ++m_estado.ccf;
}

void SimuladorECF::venderItem(qint64 centavos)
{
    // An item's amount is added to both the grand total and the day's gross sales.
    m_estado.grandeTotal += centavos;
    m_estado.vendaBrutaDia += centavos;
}

void SimuladorECF::iniciarPagamento()
{
    m_estado.pagamentoIniciado = true;
}

void SimuladorECF::fecharCupom()
{
    m_estado.cupomAberto = false;
    m_estado.pagamentoIniciado = false;
}

void SimuladorECF::reducaoZ()
{
    // Example: with gtInicioDia 1000 and 500 sold, grandeTotal is 1500. The reduction keeps
    // ultimaReducao 500, gtUltimaReducao 1500 and gtInicioUltimaReducao 1000. The new day starts
    // at 1500 with vendaBrutaDia 0, and coo and crz advance.
    m_estado.ultimaReducao = m_estado.vendaBrutaDia;
    m_estado.gtUltimaReducao = m_estado.grandeTotal;
    m_estado.gtInicioUltimaReducao = m_estado.gtInicioDia;
    m_estado.gtInicioDia = m_estado.grandeTotal;
    m_estado.vendaBrutaDia = 0;
    ++m_estado.coo;
    ++m_estado.crz;
}

int SimuladorECF::chamar(const QByteArray &funcao, QList<QByteArray> &textos, QList<int> &inteiros)
{
    m_chamadas << QString::fromLatin1(funcao);
    // An armed failure answers the next call only, whatever its name, and is then disarmed; the
    // call is still logged.
    if (m_temFalha) {
        m_temFalha = false;
        return m_falha;
    }
    // When switched off, every call answers the maker's failure value. That is 0 for the
    // Bematech-style and Daruma libraries and 0x0001 for Epson, which statusEpson turns into
    // 'ERRO'.
    if (m_estado.desligada)
        return m_fabricante == Fabricante::Epson ? 0x0001 : 0;
    const bool status = funcao.endsWith("RetornoImpressora") || funcao.endsWith("RetornaErroExtendido")
                        || funcao == "EPSON_Obter_Estado_Impressora";
    // Status queries keep the st1/st2, Daruma error and Epson result left by the command before
    // them. Every other call starts from the no-error values, or from the paper-out values when
    // semPapel.
    if (!status) {
        m_st1 = m_estado.semPapel ? 0x80 : 0;
        m_st2 = 0;
        m_erroDaruma = m_estado.semPapel ? QStringLiteral("50") : QStringLiteral("000");
        m_resultadoEpson = QStringLiteral("0000");
    }
    // The prefix is stripped before dispatch: 'Bematech_FI_' is 12 characters, 'ECF_' 4,
    // 'Daruma_FIMFD_' 13, 'Daruma_FI_' 10 and 'EPSON_' 6. A name without the maker's prefix counts
    // as unknown.
    switch (m_fabricante) {
    case Fabricante::Bematech:
        if (!funcao.startsWith("Bematech_FI_"))
            return desconhecida(funcao);
        return bematech(funcao.mid(12), textos, inteiros);
    case Fabricante::Conversor:
        if (!funcao.startsWith("ECF_"))
            return desconhecida(funcao);
        return bematech(funcao.mid(4), textos, inteiros);
    case Fabricante::Daruma:
        if (funcao.startsWith("Daruma_FIMFD_"))
            return daruma(funcao.mid(13), textos, inteiros);
        if (!funcao.startsWith("Daruma_FI_"))
            return desconhecida(funcao);
        return daruma(funcao.mid(10), textos, inteiros);
    case Fabricante::Epson:
        if (!funcao.startsWith("EPSON_"))
            return desconhecida(funcao);
        return epson(funcao.mid(6), textos, inteiros);
    }
    return 0;
}

int SimuladorECF::desconhecida(const QByteArray &f)
{
    // Unknown names answer the maker's failure value. That is -1 for the Bematech-style libraries
    // and 0 for Daruma. For Epson it is 0x0202, with the result code set so the state query shows
    // it too.
    m_desconhecidas << QString::fromLatin1(f);
    switch (m_fabricante) {
    case Fabricante::Bematech:
    case Fabricante::Conversor: return -1;
    case Fabricante::Daruma: return 0;
    case Fabricante::Epson: m_resultadoEpson = QStringLiteral("0202"); return 0x0202;
    }
    return 0;
}

int SimuladorECF::sucesso()
{
    // Success is 0 for Epson and 1 for the other makers.
    return m_fabricante == Fabricante::Epson ? 0 : 1;
}

int SimuladorECF::recusar(const char *codigoDaruma, const char *codigoEpson)
{
    // Only on Epson does a refusal show in the return value, as the code read as hex ('0E07' gives
    // 0x0E07), also stored as the result code. Daruma returns 1 and keeps the code for
    // RetornaErroExtendido. The Bematech-style libraries flag the refusal in their status values.
    switch (m_fabricante) {
    case Fabricante::Bematech:
    case Fabricante::Conversor:
        // Accepted by the library, not executed by the printer.
        m_st2 |= 0x01;
        if (m_estado.cupomAberto)
            m_st1 |= 0x02;
        return 1;
    case Fabricante::Daruma:
        m_erroDaruma = QString::fromLatin1(codigoDaruma);
        return 1;
    case Fabricante::Epson:
        m_resultadoEpson = QString::fromLatin1(codigoEpson);
        return QString::fromLatin1(codigoEpson).toInt(nullptr, 16);
    }
    return 0;
}

bool SimuladorECF::abrirRelatorio()
{
    // Opening a report that is already open succeeds without advancing any counter, and it fails
    // while a coupon or bound receipt is open. A new report advances coo, crg and gnf.
    if (m_estado.relatorioAberto)
        return true;
    if (m_estado.cupomAberto || m_estado.vinculadoAberto)
        return false;
    m_estado.relatorioAberto = true;
    ++m_estado.coo;
    ++m_estado.crg;
    ++m_estado.gnf;
    return true;
}

bool SimuladorECF::abrirVinculado()
{
    // Same rule as abrirRelatorio; a new bound receipt advances coo, gnf and cdc.
    if (m_estado.vinculadoAberto)
        return true;
    if (m_estado.cupomAberto || m_estado.relatorioAberto)
        return false;
    m_estado.vinculadoAberto = true;
    ++m_estado.coo;
    ++m_estado.gnf;
    ++m_estado.cdc;
    return true;
}

// The commands that the Bematech-style libraries and Daruma's name and answer alike. A refusal
// carries Daruma's code: the Bematech-style libraries only flag it in their status bytes. True
// when `f` is one of them, with the call's answer in `resposta`.
bool SimuladorECF::comandoComum(const QByteArray &f, QList<QByteArray> &t, int &resposta)
{
    // Starts as success; only a refusal replaces it.
    resposta = sucesso();
    if (f == "NumeroCupom") {
        preencher(argumento(t, 0), numero(m_estado.coo, 6));
    } else if (f == "GrandeTotal") {
        preencher(argumento(t, 0), numero(m_estado.grandeTotal, 18));
    } else if (f == "DataHoraImpressora") {
        preencher(argumento(t, 0), agora().toString(QStringLiteral("ddMMyy")).toLatin1());
        preencher(argumento(t, 1), agora().toString(QStringLiteral("hhmmss")).toLatin1());
    } else if (f == "RelatorioGerencial") {
        // Each call prints its first argument and opens the report on the first one. The refusal
        // code is '10' when a coupon is open and '85' otherwise, that is, when a bound receipt is
        // open.
        if (abrirRelatorio())
            m_impresso << QString::fromLatin1(argumento(t, 0));
        else
            resposta = recusar(m_estado.cupomAberto ? "10" : "85", "");
    } else if (f == "FechaRelatorioGerencial") {
        if (m_estado.relatorioAberto)
            m_estado.relatorioAberto = false;
        else
            resposta = recusar("11", "");
    } else if (f == "UsaComprovanteNaoFiscalVinculado") {
        if (abrirVinculado())
            m_impresso << QString::fromLatin1(argumento(t, 0));
        else
            resposta = recusar("43", "");
    } else if (f == "FechaComprovanteNaoFiscalVinculado") {
        if (m_estado.vinculadoAberto)
            m_estado.vinculadoAberto = false;
        else
            resposta = recusar("11", "");
    } else {
        return false;
    }
    return true;
}

int SimuladorECF::bematech(const QByteArray &f, QList<QByteArray> &t, QList<int> &i)
{
    const bool bema = m_fabricante == Fabricante::Bematech;
    auto texto = [&t](int n) -> QByteArray & { return argumento(t, n); };
    // Answers m_st1 and m_st2 as chamar and recusar left them, with 6 in the first slot, after
    // growing the list to three slots.
    if (f == "RetornoImpressora") {
        while (i.size() < 3)
            i << 0;
        i[0] = 6;
        i[1] = m_st1;
        i[2] = m_st2;
        return 1;
    }
    // Names comandoComum knows are answered there; only the others go on below.
    if (int resposta = 0; comandoComum(f, t, resposta))
        return resposta;
    if (f == "NumeroSerieMFD") {
        // The Bematech library ends the number with a NUL.
        preencher(texto(0), m_estado.numeroSerie.toLatin1() + (bema ? QByteArray(1, '\0') : QByteArray()));
    } else if (f == "ContadorCupomFiscalMFD") {
        preencher(texto(0), numero(m_estado.ccf, 6));
    } else if (f == "ContadorRelatoriosGerenciaisMFD") {
        preencher(texto(0), numero(m_estado.crg, 6));
    } else if (f == "NumeroOperacoesNaoFiscais") {
        preencher(texto(0), numero(m_estado.gnf, 6));
    } else if (f == "ContadorComprovantesCreditoMFD") {
        preencher(texto(0), numero(m_estado.cdc, 4));
    } else if (f == "DadosUltimaReducaoMFD") {
        // 1278 characters of '00,' groups. The 18 digits of the last reduction's gross sales go at
        // offset 300, over the commas inside that span.
        QByteArray dados(1278, '0');
        for (int k = 2; k < dados.size(); k += 3)
            dados[k] = ',';
        dados.replace(300, 18, numero(m_estado.ultimaReducao, 18));
        preencher(texto(0), dados);
    } else if (bema && f == "FlagsFiscais") {
        while (i.isEmpty())
            i << 0;
        i[0] = (m_estado.cupomAberto ? 1 : 0) | (m_estado.pagamentoIniciado ? 2 : 0);
    } else if (!bema && f == "StatusCupomFiscal") {
        preencher(texto(0), m_estado.cupomAberto ? "0" : "1");
    } else if (f == "MapaResumoMFD") {
        QDir().mkpath(m_pastaRetorno);
        QFile arquivo(m_pastaRetorno + QStringLiteral("/Retorno.txt"));
        // A file that cannot be opened answers -8, the code mensagemBematech describes as a
        // failure to create or write Retorno.txt.
        if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return -8;
        // The label is padded to 33 columns for Bematech and 44 for the Conversor, then the amount
        // is right-aligned in 16, e.g. '        1.234,50'.
        const int coluna = bema ? 33 : 44;
        arquivo.write("MAPA RESUMO\r\n");
        arquivo.write(QByteArray("Grande Total:").leftJustified(coluna, ' ')
                      + digitosBR(m_estado.grandeTotal).rightJustified(16, ' ') + "\r\n");
        arquivo.write(QByteArray("Venda Bruta Diaria:").leftJustified(coluna, ' ')
                      + digitosBR(m_estado.vendaBrutaDia).rightJustified(16, ' ') + "\r\n");
    } else if (!bema && f == "FechaPortaSerial") {
        return 1;
    } else {
        return desconhecida(f);
    }
    return sucesso();
}

int SimuladorECF::daruma(const QByteArray &f, QList<QByteArray> &t, QList<int> &i)
{
    auto texto = [&t](int n) -> QByteArray & { return argumento(t, n); };
    // Daruma's status values are always zero; problems are reported only through the extended
    // error.
    if (f == "RetornoImpressora") {
        while (i.size() < 3)
            i << 0;
        i[0] = 6;
        i[1] = 0;
        i[2] = 0;
        return 1;
    }
    if (f == "RetornaErroExtendido") {
        preencher(texto(0), m_erroDaruma.toLatin1());
        return 1;
    }
    // The index is the first argument, trimmed, and the answer goes into the second; an index not
    // handled here is refused with '16'.
    if (f == "RetornaInformacao") {
        const QByteArray indice = texto(0).trimmed();
        QByteArray &b = texto(1);
        if (indice == "78") {
            preencher(b, m_estado.numeroSerie.toLatin1());
        } else if (indice == "30") {
            preencher(b, numero(m_estado.ccf, 6));
        } else if (indice == "33") {
            preencher(b, numero(m_estado.crg, 6));
        } else if (indice == "28") {
            preencher(b, numero(m_estado.gnf, 6));
        } else if (indice == "45") {
            preencher(b, numero(m_estado.cdc, 4));
        } else if (indice == "140") {
            // The last reduction: its date, the grand total at it and at the start of its day.
            QByteArray dados(1164, '0');
            dados.replace(0, 8, agora().toString(QStringLiteral("ddMMyyyy")).toLatin1());
            dados.replace(8, 18, numero(m_estado.gtUltimaReducao, 18));
            dados.replace(26, 18, numero(m_estado.gtInicioUltimaReducao, 18));
            preencher(b, dados);
        } else {
            return recusar("16", "");
        }
        return 1;
    }
    if (int resposta = 0; comandoComum(f, t, resposta))
        return resposta;
    if (f == "StatusCupomFiscal") {
        preencher(texto(0), m_estado.cupomAberto ? "0" : "1");
    } else {
        return desconhecida(f);
    }
    return 1;
}

int SimuladorECF::epson(const QByteArray &f, QList<QByteArray> &t, QList<int> &i)
{
    auto texto = [&t](int n) -> QByteArray & { return argumento(t, n); };
    // Builds the 20-character state statusEpson reads. It is eight '0's, the printer bits (bit 3
    // when out of paper), the fiscal bits (bit 7 while jornadaAberta) and the result code left by
    // the last command. The switched-off case was answered in chamar, so this always answers 0.
    if (f == "Obter_Estado_Impressora") {
        const int impressora = m_estado.semPapel ? (1 << 3) : 0;
        const int fiscal = m_estado.jornadaAberta ? (1 << 7) : 0;
        preencher(texto(0), QStringLiteral("00000000%1%2%3")
                                .arg(impressora, 4, 16, QLatin1Char('0'))
                                .arg(fiscal, 4, 16, QLatin1Char('0'))
                                .arg(m_resultadoEpson)
                                .toUpper()
                                .toLatin1());
        return 0;
    }
    if (f == "Obter_Contadores") {
        // 84 '0's with six-digit counters at fixed offsets; the gaps stay '0'.
        QByteArray c(84, '0');
        c.replace(0, 6, numero(m_estado.coo, 6));
        c.replace(18, 6, numero(m_estado.gnf, 6));
        c.replace(24, 6, numero(m_estado.cdc, 6));
        c.replace(36, 6, numero(m_estado.crg, 6));
        c.replace(42, 6, numero(m_estado.ccf, 6));
        c.replace(48, 6, numero(m_estado.crz, 6));
        preencher(texto(0), c);
    } else if (f == "Obter_GT") {
        preencher(texto(0), numero(m_estado.grandeTotal, 18));
    } else if (f == "Obter_Dados_Ultima_RZ") {
        QByteArray d(1167, '0');
        d.replace(86, 18, numero(m_estado.ultimaReducao, 18));
        preencher(texto(0), d);
    } else if (f == "Obter_Hora_Relogio") {
        preencher(texto(0), agora().toString(QStringLiteral("ddMMyyyyhhmmss")).toLatin1());
    } else if (f == "Obter_Venda_Bruta") {
        preencher(texto(0), numero(m_estado.vendaBrutaDia, 15));
        preencher(texto(1), numero(m_estado.grandeTotal, 15));
    } else if (f == "Obter_Estado_Cupom") {
        // Only one state is reported: an open coupon wins over a report, and a report over a bound
        // receipt.
        const char *estado = m_estado.cupomAberto       ? "01"
                             : m_estado.relatorioAberto ? "02"
                             : m_estado.vinculadoAberto ? "05"
                                                        : "00";
        preencher(texto(0), QByteArray(estado).leftJustified(56, '0'));
    } else if (f == "Obter_Dados_Impressora") {
        preencher(texto(0), m_estado.numeroSerie.toLatin1().leftJustified(20, ' ') + "EPSON TM-T81 FBIII");
    } else if (f == "NaoFiscal_Abrir_Relatorio_Gerencial") {
        // Checked in this order, so an open report answers 0E07 even with the fiscal day closed.
        if (m_estado.relatorioAberto)
            return recusar("", "0E07");
        if (!m_estado.jornadaAberta)
            return recusar("", "0801");
        if (!abrirRelatorio())
            return recusar("", "0101");
    } else if (f == "NaoFiscal_Imprimir_LinhaEX") {
        if (!m_estado.relatorioAberto)
            return recusar("", "0E06");
        m_impresso << QString::fromLatin1(texto(0));
    } else if (f == "NaoFiscal_Fechar_Relatorio_Gerencial") {
        if (!m_estado.relatorioAberto)
            return recusar("", "0E06");
        m_estado.relatorioAberto = false;
    } else if (f == "NaoFiscal_Imprimir_Linha") {
        // Each line opens the bound receipt if needed, so only the first line advances the
        // counters.
        if (!abrirVinculado())
            return recusar("", "0A0E");
        m_impresso << QString::fromLatin1(texto(0));
    } else if (f == "NaoFiscal_Fechar_CCD") {
        if (!m_estado.vinculadoAberto)
            return recusar("", "0E04");
        m_estado.vinculadoAberto = false;
    } else if (f == "Serial_Fechar_Porta") {
        return 0;
    } else {
        return desconhecida(f);
    }
    (void)i;
    // Commands that get this far answer 0, Epson's success value.
    return 0;
}

} // namespace corvane::fiscal
