/*
 * Runs a dial-up card payment or cheque consultation for the sale. A network is chosen: from the
 * window when the sale uses TecBan, and Redecard otherwise. Its name is written to gp.tmp in the
 * local folder, and RedeTEF is set before DiretorioTEF runs. The coupon number and amount then go
 * into CamposTEF and the exchange runs. Approval needs the exchange call to succeed and field 9 to
 * read "0".
 */
#include "devices/tef/entradatefdiscado.h"

#include "platform/ui/dialogservice.h"

#include <QDir>
#include <QFile>
#include <QRadioButton>

namespace corvane::tef {

namespace {

// Stays Redecard unless UsaTefTecban is set and the window is accepted, so a cancelled window pays
// through Redecard. For cheques, four brands are disabled before the window shows.
Tbandeira_tef escolherBandeira(const VendaTEFDiscado &venda, bool cheque)
{
    Tbandeira_tef bandeira = Tef_Redecard;
    if (!venda.UsaTefTecban)
        return bandeira;
    TfrmTef_Bandeira janela;
    if (cheque) {
        for (Tbandeira_tef b : {Tef_Visanet, Tef_Amex, Tef_Hipercard, Tef_Tribanco})
            janela.botao(b)->setEnabled(false);
    }
    if (ui::dialogs().exec(janela) == QDialog::Accepted)
        bandeira = janela.BandeiraTEF;
    return bandeira;
}

// The network file of the manager and the exchange folder of the network.
void prepararRede(TEFDiscado &tef, Tbandeira_tef bandeira)
{
    // TecBan maps to network 1 and Hipercard to 2. Every other brand, Visanet, Amex and Tribanco
    // included, is written as REDECARD with network 0.
    QString nome = QStringLiteral("REDECARD");
    int rede = 0;
    if (bandeira == Tef_TecBan) {
        nome = QStringLiteral("TECBAN");
        rede = 1;
    } else if (bandeira == Tef_Hipercard) {
        nome = QStringLiteral("HIPERCARD");
        rede = 2;
    }
    QDir().mkpath(tef.pastaLocal());
    QFile gp(tef.pastaLocal() + QStringLiteral("/gp.tmp"));
    // A gp.tmp that will not open is passed over silently; the network is set all the same.
    if (gp.open(QIODevice::WriteOnly | QIODevice::Truncate))
        gp.write(nome.toLatin1() + "\r\n");
    tef.RedeTEF = rede;
    tef.DiretorioTEF();
}

void campos(TEFDiscado &tef, const QString &cupom, double total)
{
    // Field 3 is the amount in cents without a separator: 10.5 becomes "10.50", then "1050".
    tef.CamposTEF[2] = cupom;
    QString valor = QString::number(total, 'f', 2);
    valor.remove(QLatin1Char('.'));
    tef.CamposTEF[3] = valor;
    tef.CamposTEF[4] = QStringLiteral("0");
}

} // namespace

// Any Tef_tipo other than 0 or 1 answers false without showing the window.
bool TEF_Pagamento(TEFDiscado &tef, const VendaTEFDiscado &venda, int Tef_tipo)
{
    if (Tef_tipo == 0)
        return TEF_Cartao(tef, venda, escolherBandeira(venda, false));
    if (Tef_tipo == 1)
        return TEF_Cheque(tef, venda, escolherBandeira(venda, true));
    return false;
}

bool TEF_Cartao(TEFDiscado &tef, const VendaTEFDiscado &venda, Tbandeira_tef bandeira)
{
    prepararRede(tef, bandeira);
    campos(tef, venda.NumeroCupom, venda.TotalCartoes);
    return tef.PagamentoCartaoTEF() && tef.CamposTEF.value(9) == QLatin1String("0");
}

bool TEF_Cheque(TEFDiscado &tef, const VendaTEFDiscado &venda, Tbandeira_tef bandeira)
{
    prepararRede(tef, bandeira);
    // The refusal comes after prepararRede, so a refused brand has already written gp.tmp and set
    // RedeTEF.
    if (bandeira != Tef_Redecard && bandeira != Tef_TecBan)
        return false;
    campos(tef, venda.NumeroCupom, venda.TotalCheques);
    return tef.PagamentoChequeTEF() && tef.CamposTEF.value(9) == QLatin1String("0");
}

} // namespace corvane::tef
