// The store of a closed sale as a plain program does it on the engine's own API (firebird_nu.h),
// for the sale benchmarks' bare side: the rows the till stores for the sale, every column it
// writes, with its keys (CUPOM, each CUPOM_ITEM, the CUPOM_FORMA of the first slot and the
// CUPOM_CONSUMIDOR row), the open coupon's rows deleted, and, for an NFC-e, the record of the note
// being issued cleared; statements prepared once, in the caller's transaction.
#pragma once

#include "firebird_nu.h"

#include "sale/core/vendafechamento.h"

#include <memory>
#include <string>
#include <vector>

namespace benchnu {

// The note the sale's row carries: its number, key and protocol, and CUPOM.OFFLINE.
struct NotaDaVenda
{
    // Bound to CUPOM.NFCE_NUM; chave and protocolo go to CHAVE_NFCE and NFCE_PROTOCOLO.
    int numero = 0;
    std::string chave, protocolo;
    // Stored as CUPOM.OFFLINE. Any value other than 2 also makes grava clear
    // PARAMETROS.NFCE_PENDENTE.
    int offline = 2; // a receipt
};

// Stores one closed sale per grava call, reusing the same seven prepared statements for every
// sale.
class VendaNua
{
public:
    // The banco is used only here to prepare the statements. Columns the till writes as constants
    // are literals in the SQL, so only the varying ones take parameters.
    explicit VendaNua(Banco &banco)
        : m_cupom(banco.prepara(
              "INSERT INTO CUPOM (CODIGO, NUMERO, CCF, ECF, DATA, HORA, QTDE_ITEM, VALOR_PRODUTO, VALOR_DESCONTO, "
              "VALOR_ACRESCIMO, VALOR_TOTAL, VALOR_PAGO, VALOR_TROCO, COD_CLIENTE, CANCELADO, CPF_CONSUMIDOR, "
              "NOME_CONSUMIDOR, COD_VENDEDOR, COD_CAIXA, NFCE_SERIE, ECF_CAIXA, NFCE_NUM, COD_OPERADOR, WEB_EX, "
              "CANC_EX, NUMPED, CHAVE_NFCE, NFCE_PROTOCOLO, NFCE_CANCELADA, OFFLINE, EX) VALUES (?, ?, ?, ?, CAST(? AS VARCHAR(10)), "
              "CAST(? AS VARCHAR(12)), ?, ?, ?, ?, ?, ?, ?, NULL, 0, ?, ?, ?, ?, 1, '01', ?, ?, NULL, NULL, 0, ?, ?, 'N', ?, 0)")),
          m_item(banco.prepara(
              "INSERT INTO CUPOM_ITEM (CODIGO, COD_CUPOM, ITEM, COD_PRODUTO, UNIDADE, QTDE, VALOR_UNITARIO, "
              "VALOR_SUBTOTAL, VALOR_DESCONTO, VALOR_ACRESCIMO, VALOR_TOTAL, CST, ALIQUOTA, CANCELADO, "
              "COD_TOTALIZADOR, TAMANHO, COR, GRADE, GRADE_CODBARRAS) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
              "?, 'F1', ?, ?, 0, ?)")),
          m_forma(banco.prepara("INSERT INTO CUPOM_FORMA (CODIGO, COD_CUPOM, FORMA, VALOR, PRESTACAO, TIPO, PARCELAS, "
                                "FORMA_TIPO) VALUES (?, ?, ?, ?, 1, 'CUPOM NAO FISCAL', NULL, 0)")),
          m_consumidor(banco.prepara("INSERT INTO CUPOM_CONSUMIDOR (CODIGO, COD_CLIENTE, NOME, ENDERECO, CIDADE, UF, "
                                     "CEP, CPF, PLACA, KM, VENDEDOR) VALUES (?, NULL, ?, ?, ?, ?, ?, ?, ?, ?, ?)")),
          m_apagaItens(banco.prepara("DELETE FROM CUPOM_ITEM_TEMP")),
          m_apagaCupom(banco.prepara("DELETE FROM CUPOM_TEMP")),
          m_limpaPendente(banco.prepara("UPDATE PARAMETROS SET NFCE_PENDENTE = NULL WHERE COD_CAIXA = 1"))
    {
    }

    // The sale's texts as the engine takes them, made before the clock runs.
    struct Textos
    {
        // Kept as std::string so grava passes their c_str() to texto without converting any
        // QString inside the measured store.
        std::string codigo, numero, ecf, data, hora, forma;
        // Parallel to the sale's itens: entry k belongs to v.itens[k].
        std::vector<std::string> itens, unidades, csts;
        std::string chaveForma;
    };
    // Builds the Textos for exactly the sale later given to grava. grava indexes these vectors by
    // the sale's item positions, so the two must come from the same VendaFechamento.
    static Textos textos(const corvane::sale::VendaFechamento &v)
    {
        Textos t;
        t.codigo = v.chaveCupom().toStdString();
        t.numero = v.numeroCupom.toStdString();
        t.ecf = v.serieCaixa.toStdString();
        t.data = v.dataMovimento.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
        t.hora = v.horaCupom.toString(QStringLiteral("HH:mm:ss")).toStdString();
        // Reads pagamentos[0] unchecked, so the sale needs at least one payment. The name is cut
        // to its first 30 characters.
        t.forma = v.pagamentos[0].forma.left(30).toStdString();
        t.chaveForma = v.chaveForma(1).toStdString();
        for (const corvane::sale::ItemFechamento &i : v.itens) {
            t.itens.push_back(v.chaveItem(i.item).toStdString());
            t.unidades.push_back(i.unidade.toStdString());
            t.csts.push_back(i.cst.toStdString());
        }
        return t;
    }

    // Runs in order: the CUPOM row, one CUPOM_ITEM per item, the first payment, the consumer row,
    // then the open coupon's deletes. Everything runs in tra, and nothing here commits it.
    void grava(Firebird::ITransaction *tra, const corvane::sale::VendaFechamento &v, const Textos &t,
               const NotaDaVenda &nota)
    {
        m_cupom->texto(0, t.codigo.c_str());
        m_cupom->texto(1, t.numero.c_str());
        // The coupon number fills both NUMERO and CCF.
        m_cupom->texto(2, t.numero.c_str());
        m_cupom->texto(3, t.ecf.c_str());
        m_cupom->texto(4, t.data.c_str());
        m_cupom->texto(5, t.hora.c_str());
        // QTDE_ITEM counts every entry of v.itens, cancelled ones included.
        m_cupom->inteiro(6, int(v.itens.size()));
        m_cupom->real(7, v.totalCupom);
        // The sale-level discount and surcharge are written as zero.
        m_cupom->real(8, 0);
        m_cupom->real(9, 0);
        m_cupom->real(10, v.totalPagar);
        m_cupom->real(11, v.totalizador);
        m_cupom->real(12, v.troco);
        m_cupom->texto(13, "");
        m_cupom->texto(14, "");
        // codOperador fills both COD_VENDEDOR here and COD_OPERADOR below.
        m_cupom->inteiro(15, v.codOperador);
        m_cupom->inteiro(16, v.codCaixa);
        m_cupom->inteiro(17, nota.numero);
        m_cupom->inteiro(18, v.codOperador);
        m_cupom->texto(19, nota.chave.c_str());
        m_cupom->texto(20, nota.protocolo.c_str());
        m_cupom->inteiro(21, nota.offline);
        m_cupom->executa(tra);
        // k indexes both v.itens and the Textos vectors built from the same sale.
        for (qsizetype k = 0; k < v.itens.size(); ++k) {
            const corvane::sale::ItemFechamento &i = v.itens[k];
            m_item->texto(0, t.itens[size_t(k)].c_str());
            m_item->texto(1, t.codigo.c_str());
            m_item->inteiro(2, i.item);
            m_item->inteiro(3, i.codProduto);
            m_item->texto(4, t.unidades[size_t(k)].c_str());
            m_item->real(5, i.qtde);
            m_item->real(6, i.unitario);
            // The subtotal is derived here, so 3 at 2.50 stores 7.50. VALOR_TOTAL takes the item's
            // own total.
            m_item->real(7, i.qtde * i.unitario);
            m_item->real(8, i.desconto);
            m_item->real(9, i.acrescimo);
            m_item->real(10, i.total);
            m_item->texto(11, t.csts[size_t(k)].c_str());
            m_item->real(12, i.aliquota);
            // The flag is stored as 0 or 1.
            m_item->inteiro(13, i.cancelado ? 1 : 0);
            // TAMANHO, COR and GRADE_CODBARRAS are empty; COD_TOTALIZADOR and GRADE are literals
            // in the SQL.
            m_item->texto(14, "");
            m_item->texto(15, "");
            m_item->texto(16, "");
            m_item->executa(tra);
        }
        // Only the first payment slot is stored, under the key chaveForma(1).
        m_forma->texto(0, t.chaveForma.c_str());
        m_forma->texto(1, t.codigo.c_str());
        m_forma->texto(2, t.forma.c_str());
        m_forma->real(3, v.pagamentos[0].valor);
        m_forma->executa(tra);
        // The consumer row's key is the coupon's key.
        m_consumidor->texto(0, t.codigo.c_str());
        // Parameters 1 to 9 (NOME to VENDEDOR) are all empty.
        for (unsigned c = 1; c <= 9; ++c)
            m_consumidor->texto(c, "");
        m_consumidor->executa(tra);
        // Both temporary tables are emptied whole, not filtered by coupon.
        m_apagaItens->executa(tra);
        m_apagaCupom->executa(tra);
        // 2 marks a receipt. Any other value is treated as a note and clears the pending one.
        if (nota.offline != 2)
            m_limpaPendente->executa(tra);
    }

private:
    // Owned here, prepared once in the constructor and executed again on each grava.
    std::unique_ptr<Comando> m_cupom, m_item, m_forma, m_consumidor, m_apagaItens, m_apagaCupom, m_limpaPendente;
};

} // namespace benchnu
