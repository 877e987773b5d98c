// The sale screen on the sale's own test fixture with the shop's server on a real Firebird
// server (its connection opened, as the data module leaves it), the back office's windows, the
// closing and the cancellations registered as at start-up: the documents' tests drive it
// through the keys.
#pragma once

#include <functional>

#include "../../sale/fixture_venda.h"

#include "backoffice/documents/tfrmpre_venda.h"
#include "backoffice/registro.h"
#include "sale/ui/cancelamentovenda.h"
#include "sale/ui/fechamentovenda.h"
#include "sale/ui/janelasvenda.h"
#include "sale/ui/painelfechamento.h"
#include "sale/ui/tfrmvenda.h"
#include "support/servidor_firebird.h"
#include "support/teclas.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <memory>

namespace corvane::backoffice::documents::teste {

using namespace corvane::test;
using corvane::sale::teste::FixtureVenda;

// The sale screen over the fixture `f` and the shop server's connection `servidor`, composed as
// the program composes it (the sale's windows, the closing, the cancellations, the back office),
// shown: its showing runs the recovery of an unfinished sale and settles what an earlier run
// left. `f`'s databases may be another process's (a child on its parent's).
// `primeiro` runs before the program's registrations (a step of its own registered there runs
// before theirs).
inline std::unique_ptr<sale::TfrmVenda> montaTela(FixtureVenda &f, QSqlDatabase servidor,
                                                  const std::function<void()> &primeiro = {})
{
    test::AmbienteTeste &g = f.ambiente;
    g.FormasDinheiro = QStringList{QStringLiteral("Dinheiro")};
    g.CaixaAberto = true;
    // The server connection, as connecting to the server leaves it.
    g.conexaoServidor = servidor;
    EXPECT_TRUE(g.conexaoServidor.isOpen());
    g.ServidorConectado = true;
    sale::janelasVenda().limpa();
    if (primeiro)
        primeiro();
    sale::registrarFechamentoVenda();
    sale::registrarCancelamentoVenda();
    backoffice::registrarJanelasBackoffice(f.ambiente);
    auto tela = std::make_unique<sale::TfrmVenda>(nullptr, f.ambiente, f.db);
    tela->sessao().setEspera([](int) {});
    tela->sessao().setBalanca(nullptr);
    tela->sessao().Inicializa();
    tela->show();
    QApplication::processEvents();
    return tela;
}

struct Tela
{
    test::BaseServidorTeste base;
    FixtureVenda f;
    std::unique_ptr<sale::TfrmVenda> tela;

    Tela()
    {
        f.exec(QStringLiteral("UPDATE PARAMETROS SET ATIVA_N_FISCAL = 0, IMPRESSORA_PORTA = 'LPT1' WHERE COD_CAIXA = 1"));
        base.exec(QStringLiteral(
            "INSERT INTO C000007 (CODIGO, NOME) VALUES ('000007', 'MARIA DA SILVA');"
            "INSERT INTO C000008 (CODIGO, NOME) VALUES ('000003', 'MARCOS VENDEDOR');"
            "INSERT INTO C000025 (CODIGO, PRODUTO, CODBARRA, UNIDADE, CST, ALIQUOTA) VALUES ('000001', 'ARROZ BRANCO 5KG', '7891000100103', 'UN', '000', 18);"
            "INSERT INTO C000025 (CODIGO, PRODUTO, CODBARRA, UNIDADE, CST, ALIQUOTA) VALUES ('000002', 'FEIJAO CARIOCA', '7891000100202', 'UN', '060', 0);"
            "INSERT INTO C000074 (CODIGO, DATA, CODCLIENTE, CODVENDEDOR, TOTAL, TIPO, SITUACAO) VALUES ('000010', '2024-05-17', '000007', '000003', 42.88, 0, 1);"
            "INSERT INTO C000075 (CODIGO, NUMERONOTA, CODNOTA, CODPRODUTO, QTDE, UNITARIO, TOTAL, UNIDADE, CODVENDEDOR, DATA) VALUES ('000001', '000010', '000010', '000001', 1, 25.90, 25.90, 'UN', '000003', '2024-05-17');"
            "INSERT INTO C000075 (CODIGO, NUMERONOTA, CODNOTA, CODPRODUTO, QTDE, UNITARIO, TOTAL, UNIDADE, CODVENDEDOR, DATA) VALUES ('000002', '000010', '000010', '000002', 2, 8.49, 16.98, 'UN', '000003', '2024-05-17');"
            "INSERT INTO R000001 (CODIGO, DATA, HORA, COO, CER, ECF) VALUES (12, '2024-05-17', '20:15:00', '345', '5', '1');"
            "INSERT INTO R000002 (CODIGO, COD_MESA, COD_PRODUTO, QTDE, UNITARIO, TOTAL, CANCELADO) VALUES (1, 12, '000002', 2, 8.49, 16.98, 0);"
            "INSERT INTO R000002 (CODIGO, COD_MESA, COD_PRODUTO, QTDE, UNITARIO, TOTAL, CANCELADO) VALUES (2, 12, '000001', 1, 25.90, 25.90, 1);"
            "INSERT INTO R000001 (CODIGO) VALUES (99)"));
        tela = montaTela(f, base.conexao());
    }
    ~Tela()
    {
        tela.reset();
        sale::janelasVenda().limpa();
    }
    sale::SessaoVenda &s() { return tela->sessao(); }
    QString situacao() { return base.valor(QStringLiteral("SELECT SITUACAO FROM C000074 WHERE CODIGO = '000010'")).toString(); }
    // F9 on the sale screen; `naJanela` acts in the pre-sale list.
    void preVendas(const std::function<int(TfrmPre_Venda &)> &naJanela)
    {
        f.dialogos.queueForm([naJanela](QDialog &form) {
            auto *janela = qobject_cast<TfrmPre_Venda *>(&form);
            EXPECT_NE(janela, nullptr) << form.metaObject()->className();
            if (!janela)
                return int(QDialog::Rejected);
            janela->show(); // as the modal showing does: the list is read
            return naJanela(*janela);
        });
        tecla(tela->ed_barra(), Qt::Key_F9);
    }
    void pagaEmDinheiro(const QString &valor)
    {
        auto *painel = tela->findChild<sale::PainelFechamento *>(QStringLiteral("pn_fechamento"));
        ASSERT_TRUE(painel && painel->isVisible());
        preenche(painel->ED_DESC_ACRE, QStringLiteral("0"));
        tecla(painel->cb_forma[0], Qt::Key_Return);
        preenche(painel->ed_forma[0], valor);
        tecla(painel->bt_confirmar_fechamento, Qt::Key_Return);
        QApplication::processEvents();
    }
    QByteArray papel()
    {
        QFile porta(f.pasta.path() + QStringLiteral("/LPT1.txt"));
        return porta.open(QIODevice::ReadOnly) ? porta.readAll() : QByteArray();
    }
};

} // namespace corvane::backoffice::documents::teste
