#include "sale/nfce/store/impressaodanfebanco.h"

#include "sale/store/sqlvenda.h"

namespace corvane::sale::nfce {

::corvane::nfce::ImpressaoDANFEVenda impressaoDANFEDoTerminal(QSqlDatabase db, int codCaixa)
{
    const QVariantList v = sql::leLinha(
        db,
        QStringLiteral("select TIPODANFENFCE, CONFERE_CASA_DECIMAL, CAMINHO_LOGO, DANFE_COPIAS, NFCE_TIPO_DANFE, "
                       "NFCE_MOSTRAPREVIEW_DANFE, PERGUNTA_IMPRESSAO, NFCE_GERAR_PDF, NFCE_PASTA_PDF "
                       "from PARAMETROS where COD_CAIXA = ?"),
        {codCaixa}, 9);
    ::corvane::nfce::ImpressaoDANFEVenda i;
    i.modelo = ::corvane::nfce::ArquivoTemplateDANFE(v.at(0).toInt(), v.at(1).toInt() != 0, false);
    i.casasDecimais = v.at(1).toInt() != 0 ? 3 : 2;
    i.logo = v.at(2).toString().trimmed();
    i.copias = v.at(3).toInt();
    i.resumido = v.at(4).toInt() != 1;
    i.mostraPreview = v.at(5).toInt() == 0;
    i.perguntaImpressao = v.at(6).toInt() == 0;
    if (v.at(7).toInt() == 0)
        i.pastaPDF = v.at(8).toString().trimmed();
    return i;
}

} // namespace corvane::sale::nfce
