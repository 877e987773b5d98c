#!/usr/bin/env python3
# Writes the DANFE templates of the Report folder from one layout, so the variants (paper
# width, QR command, summary, fuel decimals, receipt) never drift apart. Run it after changing
# the layout and commit the .fr3 files it writes.
import os

here = os.path.dirname(os.path.abspath(__file__))

def danfe(name, columns=48, paper=80, dots=576, qr='', items=True, fuel=False, comprovante=False):
    big = columns // 2
    qrattr = f' qr="{qr}"' if qr else ''
    target = ' target="printer"' if comprovante else ''
    value_w = 12 if columns >= 40 else 10
    if fuel:
        qty = '[DadosProdutos.QCom:3] [DadosProdutos.UCom] x [DadosProdutos.VUnCom:3]'
    else:
        qty = '[DadosProdutos.Quantidade] [DadosProdutos.Unidade] x [DadosProdutos.ValorUnitario]'
    title = ('DOCUMENTO AUXILIAR DE VENDA - SEM VALOR FISCAL' if comprovante else
             'Documento Auxiliar da Nota Fiscal de Consumidor Eletrônica')
    out = [f'<?xml version="1.0" encoding="UTF-8"?>',
           f'<!-- {name}: written by gerar.py; see FORMATO.md -->',
           f'<report name="{name}" columns="{columns}" paper-mm="{paper}" dots="{dots}"{qrattr}{target}>',
           '  <band name="ReportTitle1" kind="title">',
           '    <picture name="ImgLogo" field="Parametros.LogoCarregado" size-mm="24"/>',
           '  </band>',
           '  <band name="PageHeader" kind="header">',
           '    <text align="center" style="bold">[Emitente.XNome]</text>',
           '    <text align="center">CNPJ: [Emitente.CNPJ]  IE: [Emitente.IE]</text>',
           '    <text align="center">[Emitente.DADOS_ENDERECO]</text>',
           '    <rule/>',
           f'    <text align="center" style="bold">{title}</text>',
           '  </band>']
    if not comprovante:
        # A copy printed again after a stop that may have printed it already says so.
        out += ['  <band name="Reimpressao" kind="child" when="Parametros.Reimpressao">',
                '    <text align="center" style="big">[Parametros.Reimpressao]</text>',
                '  </band>']
        out += ['  <band name="ChildContingenciaCabecalho" kind="child">',
                '    <text align="center" style="bold">EMITIDA EM CONTINGÊNCIA</text>',
                '  </band>']
    out += ['  <band name="CabecalhoItens" kind="header" when="Parametros.QtdeItens">' if items else
            '  <band name="CabecalhoItens" kind="header">',
            '    <rule/>']
    if items:
        out += ['    <row><cell width="4">#</cell><cell width="8">CÓDIGO</cell><cell>DESCRIÇÃO</cell></row>',
                f'    <row><cell align="right">QTDE UN x VL UNIT</cell><cell width="{value_w}" align="right">VL TOTAL</cell></row>',
                '    <rule/>',
                '  </band>',
                '  <band name="DetalheItem" kind="detail" dataset="DadosProdutos">',
                '    <text>[#]   [DadosProdutos.CProd]  [DadosProdutos.DescricaoProduto]</text>',
                # The item's value is net of its discount (VProd), so the discount goes with it:
                # quantity x price - discount = value (on narrow paper, under the line).
                ]
    if items and columns >= 48:
        out += [f'    <row when="DadosProdutos.vDesc=0,00"><cell align="right">{qty}</cell><cell width="{value_w}" align="right">[DadosProdutos.VProd]</cell></row>',
                f'    <row when="DadosProdutos.vDesc!=0,00"><cell align="right">{qty} - desc. [DadosProdutos.vDesc]</cell>'
                f'<cell width="{value_w}" align="right">[DadosProdutos.VProd]</cell></row>']
    elif items:
        out += [f'    <row><cell align="right">{qty}</cell><cell width="{value_w}" align="right">[DadosProdutos.VProd]</cell></row>',
                f'    <row when="DadosProdutos.vDesc!=0,00"><cell align="right">(desc. [DadosProdutos.vDesc])</cell>'
                f'<cell width="{value_w}"></cell></row>']
    if items:
        out += [
                '  </band>',
                '  <band name="Totais" kind="footer">',
                '    <rule/>']
    else:
        out += ['  </band>',
                '  <band name="Totais" kind="footer">']
    out += [f'    <row><cell>Qtd. total de itens</cell><cell width="{value_w}" align="right">[Parametros.QtdeItens]</cell></row>',
            # The note's own totals, with or without item lines: one note, one totals block.
            f'    <row><cell>Valor total R$</cell><cell width="{value_w}" align="right">[CalculoImposto.VProd:2]</cell></row>',
            f'    <row when="CalculoImposto.VDesc"><cell>Descontos R$</cell><cell width="{value_w}" align="right">-[CalculoImposto.VDesc:2]</cell></row>',
            f'    <row when="CalculoImposto.VOutro"><cell>Acréscimos R$</cell><cell width="{value_w}" align="right">[CalculoImposto.VOutro:2]</cell></row>',
            f'    <row when="CalculoImposto.VFrete"><cell>Frete R$</cell><cell width="{value_w}" align="right">[CalculoImposto.VFrete:2]</cell></row>',
            f'    <row style="bold"><cell>Valor a Pagar R$</cell><cell width="{value_w}" align="right">[CalculoImposto.VNF:2]</cell></row>',
            f'    <row><cell>FORMA PAGAMENTO</cell><cell width="14" align="right">VALOR PAGO R$</cell></row>',
            '  </band>',
            '  <band name="Pagamentos" kind="detail" dataset="Pagamento">',
            f'    <row><cell>[Pagamento.tPag]</cell><cell width="{value_w}" align="right">[Pagamento.vPag:2]</cell></row>',
            '  </band>']
    if comprovante:
        out += ['  <band name="Rodape" kind="summary">',
                '    <rule/>',
                '    <text align="center">[Destinatario.Consumidor]</text>',
                '    <text align="center" style="bold">Nº [Identificacao.NNF]  [Identificacao.DEmi]</text>',
                '    <text align="center">[InformacoesAdicionais.OBS]</text>',
                '    <text align="center" style="bold">NÃO É DOCUMENTO FISCAL</text>',
                '    <text align="center">[Parametros.Sistema]</text>',
                '  </band>',
                '</report>']
        return '\n'.join(out) + '\n'
    out += ['  <band name="Consulta" kind="summary">',
            '    <rule/>',
            '    <text align="center" style="bold">Consulte pela Chave de Acesso em</text>',
            '    <text align="center">[Identificacao.URL]</text>',
            '    <text align="center">[Identificacao.Chave]</text>',
            '    <rule/>',
            '    <text align="center" style="bold">[Destinatario.Consumidor]</text>',
            '    <rule/>',
            '    <text align="center" style="bold">NFC-e nº [Identificacao.NNF] Série [Identificacao.Serie] [Identificacao.DEmi]</text>',
            '  </band>',
            '  <band name="ChildContingenciaIdentificacao" kind="child">',
            '    <text align="center" style="bold">[Parametros.DescricaoViaEstabelec]</text>',
            '  </band>',
            '  <band name="Protocolo" kind="summary">',
            '    <text name="Memo25" align="center" when="Parametros.nProt">Protocolo de autorização: [Parametros.nProt]</text>',
            '    <text align="center" when="Parametros.dhRecbto">Data de autorização: [Parametros.dhRecbto:dt]</text>',
            '    <space/>',
            '    <text align="center" style="bold" when="Identificacao.MensagemFiscal!=ÁREA DE MENSAGEM FISCAL">'
            '[Identificacao.MensagemFiscal]</text>',
            '    <picture name="ImgQrCode" size-mm="35"/>',
            '    <text name="ValorTributos" align="center">Tributos Totais Incidentes (Lei Federal 12.741/2012): R$ [CalculoImposto.VTotTrib:2] [CalculoImposto.VTribFonte]</text>',
            '    <text align="center">[InformacoesAdicionais.OBS]</text>',
            '    <text align="center">[InformacoesAdicionais.MensagemSEFAZ]</text>',
            '    <rule/>',
            '    <text align="center">[Parametros.Sistema]</text>',
            '  </band>',
            '</report>']
    return '\n'.join(out) + '\n'

def evento():
    return '''<?xml version="1.0" encoding="UTF-8"?>
<!-- EventoNFCe: written by gerar.py; see FORMATO.md -->
<report name="EventoNFCe" columns="48" paper-mm="80" dots="576">
  <band name="Cabecalho" kind="header" when="PossuiNFe">
    <text align="center" style="bold">[Emitente.XNome]</text>
    <text align="center">CNPJ: [Emitente.CNPJ]  IE: [Emitente.IE]</text>
    <rule/>
  </band>
  <band name="Evento" kind="detail" dataset="Eventos">
    <text align="center" style="bold">[Eventos.DescricaoTipoEvento]</text>
    <text align="center">[Eventos.tpAmb]</text>
    <rule/>
    <text>Modelo [Eventos.Modelo]  Série [Eventos.Serie]  Número [Eventos.Numero]  Emissão [Eventos.MesAno]</text>
    <text>Chave de acesso:</text>
    <text align="center">[Eventos.ChaveAcesso]</text>
    <text>Evento [Eventos.TipoEvento] - [Eventos.DescEvento]</text>
    <text>Sequência [Eventos.nSeqEvento]  Versão [Eventos.versaoEvento]  Órgão [Eventos.cOrgao]</text>
    <text>Data do evento: [Eventos.dhEvento:dt]</text>
    <text when="Eventos.cStat">Situação: [Eventos.cStat] - [Eventos.xMotivo]</text>
    <text when="Eventos.nProt">Protocolo: [Eventos.nProt]  [Eventos.dhRegEvento:dt]</text>
    <text when="Eventos.xJust">Justificativa: [Eventos.xJust]</text>
    <text when="Eventos.xCorrecao">Correção: [Eventos.xCorrecao]</text>
    <text when="Eventos.xCondUso">Condições de uso: [Eventos.xCondUso]</text>
    <rule/>
  </band>
</report>
'''

def inutilizacao():
    return '''<?xml version="1.0" encoding="UTF-8"?>
<!-- InutilizacaoNFCe: written by gerar.py; see FORMATO.md -->
<report name="InutilizacaoNFCe" columns="48" paper-mm="80" dots="576">
  <band name="Inutilizacao" kind="detail" dataset="Inutilizacao">
    <text align="center" style="bold">INUTILIZAÇÃO DE NUMERAÇÃO</text>
    <text align="center">[Inutilizacao.TpAmb]</text>
    <rule/>
    <text>CNPJ: [Inutilizacao.CNPJ]  UF: [Inutilizacao.cUF]</text>
    <text>Modelo [Inutilizacao.Modelo]  Série [Inutilizacao.Serie]  Ano [Inutilizacao.Ano]</text>
    <text>Números de [Inutilizacao.nNFIni] a [Inutilizacao.nNFFin]</text>
    <text>Justificativa: [Inutilizacao.xJust]</text>
    <text>Situação: [Inutilizacao.cStat] - [Inutilizacao.xMotivo]</text>
    <text>Protocolo: [Inutilizacao.nProt]  [Inutilizacao.dhRecbto:dt]</text>
    <text>Id: [Inutilizacao.ID]</text>
    <rule/>
  </band>
</report>
'''

def vendas():
    # The sales report on the receipt printer: per coupon two lines (number, note, customer;
    # the amounts), the day's total and count after each day, the period's sums at the end.
    # Sums count active coupons only; cancelled ones are marked and summed apart.
    return '''<?xml version="1.0" encoding="UTF-8"?>
<!-- Vendas: written by gerar.py; see FORMATO.md -->
<report name="Vendas" columns="48" paper-mm="80" dots="576" target="receipt">
  <band name="Titulo" kind="title">
    <text align="center" style="bold">[titulo]</text>
    <text>[periodo]</text>
    <text>[operador]</text>
    <text>[situacao]</text>
    <rule/>
    <row><cell width="8">Número</cell><cell width="1"> </cell><cell width="13">NFC-e/Série</cell><cell width="1"> </cell><cell>Nome Cliente</cell></row>
    <row><cell width="10" align="right">Total</cell><cell width="10" align="right">Desconto</cell><cell width="10" align="right">Acréscimo</cell><cell width="9" align="right">Pago</cell><cell width="9" align="right">Troco</cell></row>
    <rule/>
  </band>
  <band name="Cupons" kind="detail" dataset="Vendas">
    <text when="Vendas.InicioDia" style="bold">Data: [Vendas.DATA:d]</text>
    <row><cell width="8">[Vendas.NUMERO]</cell><cell width="1"> </cell><cell width="13">[Vendas.NFCE_NUM]/[Vendas.NFCE_SERIE]</cell><cell width="1"> </cell><cell>[Vendas.NOME]</cell></row>
    <row><cell width="10" align="right">[Vendas.VALOR_TOTAL:2]</cell><cell width="10" align="right">[Vendas.VALOR_DESCONTO:2]</cell><cell width="10" align="right">[Vendas.VALOR_ACRESCIMO:2]</cell><cell width="9" align="right">[Vendas.VALOR_PAGO:2]</cell><cell width="9" align="right">[Vendas.VALOR_TROCO:2]</cell></row>
    <text when="Vendas.CANCELADO=1" align="right">*** CANCELADO ***</text>
    <rule when="Vendas.FimDia" char="."/>
    <row when="Vendas.FimDia" style="bold"><cell>Total do Período: R$</cell><cell width="14" align="right">[Vendas.TotalDia:2]</cell></row>
    <row when="Vendas.FimDia"><cell>[Vendas.TicketsDia] TICKETS.</cell></row>
    <rule when="Vendas.FimDia"/>
  </band>
  <band name="Resumo" kind="summary">
    <row><cell>Descontos</cell><cell width="18" align="right">[totaldescontos]</cell></row>
    <row><cell>Acréscimos</cell><cell width="18" align="right">[totalacrescimos]</cell></row>
    <row style="bold"><cell>Total</cell><cell width="18" align="right">[totalvendas]</cell></row>
    <row><cell>Tickets</cell><cell width="18" align="right">[tickets]</cell></row>
    <row><cell>Canceladas</cell><cell width="18" align="right">[totalcancelado]</cell></row>
    <rule/>
  </band>
</report>
'''

def relatorio_gerencial():
    # A management report on the receipt printer: its title, then its lines as they come,
    # each already laid out in the 48 columns.
    return '''<?xml version="1.0" encoding="UTF-8"?>
<!-- RelatorioGerencial: written by gerar.py; see FORMATO.md -->
<report name="RelatorioGerencial" columns="48" paper-mm="80" dots="576" target="receipt">
  <band name="Titulo" kind="title">
    <text align="center" style="bold">RELATÓRIO GERENCIAL</text>
    <text align="center">[titulo]</text>
    <rule/>
  </band>
  <band name="Linhas" kind="detail" dataset="Linhas">
    <row><cell>[Linhas.Texto]</cell></row>
  </band>
</report>
'''

def comprovante_tef():
    return '''<?xml version="1.0" encoding="UTF-8"?>
<!-- ComprovanteTEF: written by gerar.py; see FORMATO.md -->
<report name="ComprovanteTEF" columns="48" paper-mm="80" dots="576" target="receipt">
  <band name="Comprovante" kind="title">
    <text wrap="0">[xTEF]</text>
  </band>
</report>
'''

files = {
    'DANFeNFCe.fr3': danfe('DANFeNFCe'),
    'DANFeNFCe TM-T20.fr3': danfe('DANFeNFCe TM-T20', qr='native'),
    'DANFeNFCe 48mm.fr3': danfe('DANFeNFCe 48mm', columns=32, paper=58, dots=384),
    'DANFeNFCe EH.fr3': danfe('DANFeNFCe EH', columns=42),
    'DANFeNFCe[Reduzida].fr3': danfe('DANFeNFCe[Reduzida]', items=False),
    'DANFeNFCePosto.fr3': danfe('DANFeNFCePosto', fuel=True),
    'DANFeComprovante.fr3': danfe('DANFeComprovante', comprovante=True),
    'DANFeComprovante TM-T20.fr3': danfe('DANFeComprovante TM-T20', comprovante=True),
    'DANFeComprovante 48mm.fr3': danfe('DANFeComprovante 48mm', columns=32, paper=58, dots=384, comprovante=True),
    'DANFeComprovante EH.fr3': danfe('DANFeComprovante EH', columns=42, comprovante=True),
    'DANFeComprovante[Reduzida].fr3': danfe('DANFeComprovante[Reduzida]', items=False, comprovante=True),
    'EventoNFCe.fr3': evento(),
    'InutilizacaoNFCe.fr3': inutilizacao(),
    'Vendas.fr3': vendas(),
    'RelatorioGerencial.fr3': relatorio_gerencial(),
    'ComprovanteTEF.fr3': comprovante_tef(),
}
for name, text in files.items():
    with open(os.path.join(here, name), 'w', encoding='utf-8') as f:
        f.write(text)
