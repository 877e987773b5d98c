/*
 * Reads the terminal's DANFE print settings from PARAMETROS and turns the nine columns into an
 * ImpressaoDANFEVenda. le uses the joint work's read transaction when one is open, else the kept
 * read owned for the object's life; impressaoDANFEDoTerminal makes a throwaway object for one
 * read.
 */
#include "sale/nfce/store/impressaodanfebanco.h"

#include "platform/database/native.h"
#include "sale/store/sqlvenda.h"
#include "sale/store/trabalhoconjunto.h"

namespace corvane::sale::nfce {

ImpressaoDANFEBanco::ImpressaoDANFEBanco(QSqlDatabase db, int codCaixa)
    : m_db(db), m_codCaixa(codCaixa), m_nativa(std::make_unique<db::NativeConnection>(db)),
      m_leitura(std::make_unique<db::NativeKeptRead>(*m_nativa))
{
}

ImpressaoDANFEBanco::~ImpressaoDANFEBanco()
{
    // The kept read is dropped before the connection it was built over.
    m_leitura.reset();
}

::corvane::nfce::ImpressaoDANFEVenda ImpressaoDANFEBanco::le()
{
    constexpr int Colunas = 9;
    const auto ler = [this](db::NativeTransaction &t) {
        db::NativeStatement &q =
            t.execute(QStringLiteral("select TIPODANFENFCE, CONFERE_CASA_DECIMAL, CAMINHO_LOGO, DANFE_COPIAS, "
                                     "NFCE_TIPO_DANFE, NFCE_MOSTRAPREVIEW_DANFE, PERGUNTA_IMPRESSAO, NFCE_GERAR_PDF, "
                                     "NFCE_PASTA_PDF from PARAMETROS where COD_CAIXA = ?"),
                      {m_codCaixa});
        QVariantList linha;
        const bool achou = q.next();
        for (int i = 0; i < Colunas; ++i)
            linha << (achou ? q.value(i) : QVariant());
        q.close();
        return linha;
    };
    QVariantList v;
    TrabalhoConjunto *conjunto = TrabalhoConjunto::de(m_db);
    if (db::NativeTransaction *t = conjunto ? conjunto->leitura() : nullptr)
        v = ler(*t);
    else
        m_leitura->run([&](db::NativeTransaction &t) { v = ler(t); });
    ::corvane::nfce::ImpressaoDANFEVenda i;
    i.modelo = ::corvane::nfce::ArquivoTemplateDANFE(v.at(0).toInt(), v.at(1).toInt() != 0, false);
    i.casasDecimais = v.at(1).toInt() != 0 ? 3 : 2;
    i.logo = v.at(2).toString().trimmed();
    i.copias = v.at(3).toInt();
    // Only NFCE_TIPO_DANFE 1 gives the full print; preview, print question and PDF are on when
    // their column is 0.
    i.resumido = v.at(4).toInt() != 1;
    i.mostraPreview = v.at(5).toInt() == 0;
    i.perguntaImpressao = v.at(6).toInt() == 0;
    if (v.at(7).toInt() == 0)
        i.pastaPDF = v.at(8).toString().trimmed();
    return i;
}

::corvane::nfce::ImpressaoDANFEVenda impressaoDANFEDoTerminal(QSqlDatabase db, int codCaixa)
{
    return ImpressaoDANFEBanco(db, codCaixa).le();
}

} // namespace corvane::sale::nfce
