/* DATPDV.FDB, the terminal's local database: tables and generators.
   Texts are UTF8. Amounts that the till computes as floating values are DOUBLE PRECISION;
   prices and quantities kept as master data are NUMERIC(15,4). */

/* ---- Terminal, shop settings, operators, numbering ---------------------------------- */

/* One row per terminal; this database belongs to one terminal, so in practice one row.
   Yes/no columns are "on" at 0 unless their reader says otherwise. */
CREATE TABLE PARAMETROS (
  COD_CAIXA                      INTEGER NOT NULL,
  ID_EMITENTE                    INTEGER,
  IMPRESSORA_TIPO                INTEGER,
  IMPRESSORA_MODELO              VARCHAR(30),
  IMPRESSORA_PORTA               VARCHAR(255),
  IMPRESSORA_COZINHA_PORTA       VARCHAR(255),
  GAVETA_TIPO                    INTEGER,
  GAVETA_PORTA                   VARCHAR(255),
  CAIXA_ALOGIN                   INTEGER,
  DANFE_COPIAS                   INTEGER,
  IDENTIFICA_VENDEDOR            INTEGER,
  SOLICITA_ID_CUPOM              INTEGER,
  BLOCK_ESTQ_NEG                 INTEGER,
  FECHAMENTO_AGRUPARVENDEDOR     INTEGER,
  EXIBE_ESTQ_VENDA               INTEGER,
  DESC_ACRES                     VARCHAR(10),
  TIPODANFENFCE                  INTEGER,
  HAB_TOUCH                      INTEGER,
  BALANCA_MODELO                 INTEGER,
  BALANCA_VELOCIDADE             INTEGER,
  BALANCA_PORTA                  VARCHAR(30),
  BALANCA_TIMEOUT                INTEGER,
  BALANCA_NDIGITOS               INTEGER,
  BALANCA_PUXA_PESO              INTEGER,
  AUTORIZA_CAN_ITEM              INTEGER,
  AUTORIZA_CAN_CUPOM             INTEGER,
  AUTORIZA_DESC_ACRES            INTEGER,
  AUTORIZA_FECHAMENTO            INTEGER,
  CADASTRA_CHEQUE                INTEGER,
  CADASTRA_CRED                  INTEGER,
  HAB_LOGO                       INTEGER,
  CAMINHO_LOGO                   VARCHAR(255),
  MODULO_ATIVADO                 INTEGER,
  MODULO_NUMPED                  INTEGER DEFAULT 1,
  MODULO_BRIVANTA_NUMBAT         INTEGER DEFAULT 0,
  CONFERE_CASA_DECIMAL           INTEGER,
  HAB_TEF                        INTEGER,
  EMAIL_OP                       VARCHAR(10),
  EMAIL_ENDREC                   VARCHAR(255),
  FORMAS_PGTO                    VARCHAR(200),
  LOCKUM_APP                     INTEGER,
  ATIVA_N_FISCAL                 INTEGER,
  ATIVA_PRE_VENDA                INTEGER,
  PDV_ABERTO                     VARCHAR(3) DEFAULT 'NAO',
  LIMITE_PRECO                   DOUBLE PRECISION,
  MOSTRA_BALAO_PRODUTO           INTEGER,
  BANCO_HOST                     VARCHAR(100),
  BANCO_CAMINHO_BASE             VARCHAR(255),
  HAB_2V_SANGRIA                 INTEGER,
  TIPO_Z                         INTEGER,
  QTD_VIAS_FECHAMENTO            INTEGER,
  PERGUNTA_IMPRESSAO             INTEGER,
  TEXTO_RODAPE                   VARCHAR(1000),
  NFCE_FORMA_EMISSAO             INTEGER,
  NFCE_AMBIENTE                  INTEGER,
  NFCE_UF                        VARCHAR(2),
  NFCE_NUMERO_SERIE_CERTIFICADO  VARCHAR(100),
  NFCE_ID_TOKEN                  VARCHAR(10),
  NFCE_TOKEN                     VARCHAR(100),
  NFCE_SERIE                     INTEGER,
  NFCE_NUMERO                    INTEGER,
  NFCE_TIPO_DANFE                INTEGER,
  NFCE_MOSTRAPREVIEW_DANFE       INTEGER,
  NFCE_GERAR_PDF                 INTEGER,
  NFCE_PATHSALVAR                VARCHAR(255),
  NFCE_PASTA_VALIDADAS           VARCHAR(255),
  NFCE_PASTA_TRANSMITIDAS        VARCHAR(255),
  NFCE_PASTA_CONTINGENCIAS       VARCHAR(255),
  NFCE_PASTA_CANCELADAS          VARCHAR(255),
  NFCE_PASTA_INUTILIZADAS        VARCHAR(255),
  NFCE_PASTA_PDF                 VARCHAR(255),
  CONSTRAINT PK_PARAMETROS PRIMARY KEY (COD_CAIXA)
);

/* Shop settings. One wide settings row (PARNOM NULL) and the name/value parameter rows
   (PARNOM set, CODIGO 1). */
CREATE TABLE CONFIG (
  CODIGO                           INTEGER,
  PARNOM                           VARCHAR(60),
  PARVAL                           VARCHAR(1000),
  PARTIP                           VARCHAR(1),
  SENHA_DESCONTO                   INTEGER,
  DESCONTO_MAXIMO                  DOUBLE PRECISION,
  COMPROVANTE_CREDIARIO            INTEGER,
  COMPROVANTE_CREDIARIO_PRODUTO    INTEGER,
  TOTALIZADOR_NF_CREDIARIO         VARCHAR(10),
  NOME_TOTALIZADOR_NF_CREDIARIO    VARCHAR(40),
  TOTALIZADOR_NF_RECEBIMENTO       VARCHAR(10),
  NOME_TOTALIZADOR_NF_RECEBIMENTO  VARCHAR(40),
  TOTALIZADOR_SANGRIA              VARCHAR(10),
  TOTALIZADOR_SUPRIMENTO           VARCHAR(10),
  FORMA_DINHEIRO                   VARCHAR(500),
  FORMA_CHEQUE                     VARCHAR(500),
  FORMA_CARTAO_CREDITO             VARCHAR(500),
  FORMA_CARTAO_DEBITO              VARCHAR(500),
  FORMA_CREDIARIO                  VARCHAR(500),
  FORMA_CONVENIO                   VARCHAR(500),
  FORMA_VALE_ALIMENTACAO           VARCHAR(500),
  FORMA_VALE_REFEICAO              VARCHAR(500),
  FORMA_VALE_COMBUSTIVEL           VARCHAR(500),
  FORMA_VALE_PRESENTE              VARCHAR(500),
  FORMA_OUTRAS                     VARCHAR(500),
  MUDA_QTDE                        INTEGER,
  MUDA_UNITARIO                    INTEGER,
  MUDA_TOTAL                       INTEGER,
  USA_TEF_TECBAN                   INTEGER,
  CAIXA_SITUACAO                   VARCHAR(10),
  CAIXA_DATA_MOVTO                 DATE,
  CAIXA_COO_INICIAL                VARCHAR(12),
  ABERTURA                         TIMESTAMP,
  FECHAMENTO                       TIMESTAMP,
  CARGA_DATA                       VARCHAR(10),
  CARGA_HORA                       VARCHAR(8)
);

/* Operators and supervisors: INFO1 user name, INFO2 password, INFO3 level ("4" supervisor). */
CREATE TABLE ADM (
  CODIGO            INTEGER NOT NULL,
  INFO1             VARCHAR(40),
  INFO2             VARCHAR(40),
  INFO3             VARCHAR(10),
  INFO4             VARCHAR(40),
  INFO5             VARCHAR(40),
  INFO6             VARCHAR(40),
  SITUACAO          VARCHAR(10),
  SITUACAO_ATUAL    VARCHAR(10),
  CAIXA_DATA_MOVTO  DATE,
  SALDO             DOUBLE PRECISION,
  SUPRIMENTO        DOUBLE PRECISION,
  FORMA_SUPRIMENTO  VARCHAR(30),
  COMISSAO          DOUBLE PRECISION,
  DATA_USUARIO      TIMESTAMP,
  CONSTRAINT PK_ADM PRIMARY KEY (CODIGO)
);

/* Document numbers: NUMERO is the last number handed out (kept numeric so that MAX is a
   numeric maximum), BAIXA the number of the next stock write-off. One row. */
CREATE TABLE SEQUENCIA (
  NUMERO  INTEGER DEFAULT 0,
  BAIXA   INTEGER DEFAULT 1
);

/* Issuer; looked up by COD_EMP = 1 and by CODIGO = PARAMETROS.ID_EMITENTE. */
CREATE TABLE EMITENTE (
  CODIGO              INTEGER NOT NULL,
  COD_EMP             INTEGER,
  FILIAL              VARCHAR(100),
  FANTASIA            VARCHAR(60),
  ENDERECO            VARCHAR(80),
  ENDERECO_NUMERO     VARCHAR(10),
  COMPLEMENTO         VARCHAR(60),
  BAIRRO              VARCHAR(60),
  CIDADE              VARCHAR(60),
  UF                  VARCHAR(2),
  CEP                 VARCHAR(10),
  TELEFONE            VARCHAR(20),
  CNPJ                VARCHAR(18),
  IE                  VARCHAR(20),
  CNAE                VARCHAR(10),
  IM                  VARCHAR(20),
  COD_MUNICIPIO_IBGE  INTEGER,
  CRT                 INTEGER,
  PIS                 DOUBLE PRECISION,
  COFINS              DOUBLE PRECISION,
  CSTPIS              INTEGER,
  CSTCOFINS           INTEGER,
  CONSTRAINT PK_EMITENTE PRIMARY KEY (CODIGO)
);

/* ---- Catalogue -------------------------------------------------------------------------- */

CREATE TABLE GRUPO (
  CODIGO  INTEGER NOT NULL,
  GRUPO   VARCHAR(60),
  CONSTRAINT PK_GRUPO PRIMARY KEY (CODIGO)
);

CREATE TABLE SUBGRUPO (
  CODIGO    INTEGER NOT NULL,
  SUBGRUPO  VARCHAR(60),
  CODGRUPO  INTEGER,
  CONSTRAINT PK_SUBGRUPO PRIMARY KEY (CODIGO)
);

/* Products. GRUPO and SUBGRUPO hold the group codes as six-digit texts ("000001").
   SITUACAO 1 = inactive (never found by the sale). */
CREATE TABLE ESTOQUE (
  CODIGO                INTEGER NOT NULL,
  NOME                  VARCHAR(120),
  COD_BARRA             VARCHAR(20),
  REFERENCIA            VARCHAR(30),
  COR                   VARCHAR(20),
  TAMANHO               VARCHAR(10),
  SITUACAO              INTEGER DEFAULT 0,
  GRUPO                 VARCHAR(6),
  SUBGRUPO              VARCHAR(6),
  UNIDADE               VARCHAR(6),
  CST                   VARCHAR(3),
  CSOSN                 VARCHAR(3),
  CFOP                  VARCHAR(4),
  NCM                   VARCHAR(8),
  CEST                  VARCHAR(7),
  C_BENEF               VARCHAR(10),
  ALIQUOTA              DOUBLE PRECISION,
  ALIQNACIONAL          DOUBLE PRECISION,
  FCP_PERCENT           DOUBLE PRECISION,
  ST                    VARCHAR(3),
  IAT                   VARCHAR(1),
  IPPT                  VARCHAR(1),
  ESTOQUE               NUMERIC(15,4) DEFAULT 0,
  PRECO_VENDA           NUMERIC(15,4),
  PRECO_PROMOCAO        NUMERIC(15,4),
  INICIO_PROMOCAO       DATE,
  FINAL_PROMOCAO        DATE,
  DATA_PROMO_RELAMPAGO  TIMESTAMP,
  USA_TB_PC             VARCHAR(3),
  INVERTE_PRECO_QTD     INTEGER DEFAULT 0,
  FOTO                  BLOB SUB_TYPE 0,
  CONSTRAINT PK_ESTOQUE PRIMARY KEY (CODIGO)
);

/* Size/colour grid of a product: each row has its own barcode and unit price (DIFERENCA). */
CREATE TABLE ESTOQUE_GRADE (
  CODIGO      INTEGER NOT NULL,
  CODPRODUTO  INTEGER NOT NULL,
  CODBARRA    VARCHAR(20),
  NUMERACAO   VARCHAR(10),
  COR         VARCHAR(20),
  DIFERENCA   NUMERIC(15,4),
  CONSTRAINT PK_ESTOQUE_GRADE PRIMARY KEY (CODIGO)
);

/* Five retail and five wholesale prices of a product. */
CREATE TABLE TABELA_PRECO (
  COD_PRODUTO  INTEGER NOT NULL,
  VAR_PRECO1   NUMERIC(15,4),
  VAR_PRECO2   NUMERIC(15,4),
  VAR_PRECO3   NUMERIC(15,4),
  VAR_PRECO4   NUMERIC(15,4),
  VAR_PRECO5   NUMERIC(15,4),
  ATAC_PRECO1  NUMERIC(15,4),
  ATAC_PRECO2  NUMERIC(15,4),
  ATAC_PRECO3  NUMERIC(15,4),
  ATAC_PRECO4  NUMERIC(15,4),
  ATAC_PRECO5  NUMERIC(15,4),
  CONSTRAINT PK_TABELA_PRECO PRIMARY KEY (COD_PRODUTO)
);

/* Quantity promotions: TIPO_ENTRADA 0 product, 1 group, 2 subgroup; ENTRADA its code. */
CREATE TABLE PROMOCAO (
  CODIGO        INTEGER NOT NULL,
  ATIVO         INTEGER DEFAULT 1,
  DATA_INICIO   TIMESTAMP,
  DATA_FIM      TIMESTAMP,
  C_CLI_IDENT   INTEGER DEFAULT 0,
  C_MAIORQUE    DOUBLE PRECISION DEFAULT 0,
  TIPO_ENTRADA  INTEGER,
  ENTRADA       INTEGER,
  QT_ENTRADA    DOUBLE PRECISION,
  DESCONTO      DOUBLE PRECISION,
  TIPO_DESC     INTEGER,
  CONSTRAINT PK_PROMOCAO PRIMARY KEY (CODIGO)
);

/* Salespeople; CODIGO is a six-digit text. */
CREATE TABLE VENDEDORES (
  CODIGO  VARCHAR(6) NOT NULL,
  NOME    VARCHAR(60),
  CONSTRAINT PK_VENDEDORES PRIMARY KEY (CODIGO)
);

/* ---- Customers -------------------------------------------------------------------------- */

/* Municipalities by name; no CODIGO column, so that "C.*, M.CODIGO_MUNICIPIO ... where codigo"
   over CLIENTE C joined to it stays unambiguous. */
CREATE TABLE MUNICIPIOS (
  CODIGO_MUNICIPIO  VARCHAR(7) NOT NULL,
  DESCRICAO         VARCHAR(60),
  UF                VARCHAR(2),
  CONSTRAINT PK_MUNICIPIOS PRIMARY KEY (CODIGO_MUNICIPIO)
);

/* SITUACAO "1" normal, "2" needs authorisation, "3" blocked. */
CREATE TABLE CLIENTE (
  CODIGO        INTEGER NOT NULL,
  NOME          VARCHAR(100),
  CPF           VARCHAR(18),
  ENDERECO      VARCHAR(100),
  END_NUM       VARCHAR(10),
  COMPLEMENTO   VARCHAR(60),
  BAIRRO        VARCHAR(60),
  CIDADE        VARCHAR(60),
  UF            VARCHAR(2),
  CEP           VARCHAR(10),
  TELEFONE1     VARCHAR(20),
  TELEFONE2     VARCHAR(20),
  TELEFONE3     VARCHAR(20),
  SITUACAO      VARCHAR(2) DEFAULT '1',
  OBS           VARCHAR(500),
  LIMITE        DOUBLE PRECISION DEFAULT 0,
  UTILIZADO     DOUBLE PRECISION DEFAULT 0,
  DISPONIVEL    DOUBLE PRECISION DEFAULT 0,
  ATUALIZADO    VARCHAR(20),
  PRECOAPRAZO   DOUBLE PRECISION DEFAULT 0,
  PRECOAVISTA   DOUBLE PRECISION DEFAULT 0,
  EX            INTEGER DEFAULT 0,
  CONSTRAINT PK_CLIENTE PRIMARY KEY (CODIGO)
);

/* ---- The sale in progress ------------------------------------------------------------- */

/* The open coupon (one row while a sale is open) with the printer steps already done. */
CREATE TABLE CUPOM_TEMP (
  NUMERO      VARCHAR(12) NOT NULL,
  CCF         VARCHAR(12),
  ECF         VARCHAR(30),
  DATA        DATE,
  HORA        TIME,
  TOTALIZADO  INTEGER DEFAULT 0,
  PAGO1       INTEGER DEFAULT 0,
  PAGO2       INTEGER DEFAULT 0,
  PAGO3       INTEGER DEFAULT 0,
  FINALIZADO  INTEGER DEFAULT 0
);

/* One row per registered item and one per cancellation line ("...C" keys). */
CREATE TABLE CUPOM_ITEM_TEMP (
  CODIGO           VARCHAR(50) NOT NULL,
  COD_CUPOM        VARCHAR(50),
  ITEM             INTEGER,
  COD_PRODUTO      INTEGER,
  UNIDADE          VARCHAR(10),
  QTDE             DOUBLE PRECISION,
  VALOR_UNITARIO   DOUBLE PRECISION,
  VALOR_SUBTOTAL   DOUBLE PRECISION,
  VALOR_DESCONTO   DOUBLE PRECISION DEFAULT 0,
  VALOR_ACRESCIMO  DOUBLE PRECISION DEFAULT 0,
  VALOR_TOTAL      DOUBLE PRECISION,
  CST              VARCHAR(3),
  ALIQUOTA         DOUBLE PRECISION,
  CANCELADO        INTEGER DEFAULT 0,
  COD_TOTALIZADOR  VARCHAR(7),
  TAMANHO          VARCHAR(20),
  COR              VARCHAR(20),
  GRADE            INTEGER DEFAULT 0,
  GRADE_CODBARRAS  VARCHAR(20),
  CONSTRAINT PK_CUPOM_ITEM_TEMP PRIMARY KEY (CODIGO)
);

/* ---- Stored sales ------------------------------------------------------------------------ */

/* OFFLINE: 0 authorised online, 1 contingency not yet sent, 2 non-fiscal receipt,
   3 contingency sent later. CHAVE_NFCE and NFCE_PROTOCOLO start as empty texts (not NULL):
   the repair of an interrupted send looks for a coupon whose key and protocol are ''.
   EX 0 = not yet exported to the back office. */
CREATE TABLE CUPOM (
  CODIGO             VARCHAR(50) NOT NULL,
  NUMERO             VARCHAR(12),
  CCF                VARCHAR(12),
  ECF                VARCHAR(30),
  DATA               DATE,
  HORA               TIME,
  QTDE_ITEM          INTEGER,
  VALOR_PRODUTO      DOUBLE PRECISION,
  VALOR_DESCONTO     DOUBLE PRECISION,
  VALOR_ACRESCIMO    DOUBLE PRECISION,
  VALOR_TOTAL        DOUBLE PRECISION,
  VALOR_PAGO         DOUBLE PRECISION,
  VALOR_TROCO        DOUBLE PRECISION,
  COD_CLIENTE        INTEGER,
  CANCELADO          INTEGER DEFAULT 0,
  CPF_CONSUMIDOR     VARCHAR(20),
  NOME_CONSUMIDOR    VARCHAR(40),
  COD_VENDEDOR       INTEGER,
  COD_CAIXA          INTEGER,
  NFCE_SERIE         INTEGER,
  ECF_CAIXA          VARCHAR(3),
  NFCE_NUM           INTEGER,
  COD_OPERADOR       INTEGER,
  WEB_EX             INTEGER,
  CANC_EX            INTEGER,
  NUMPED             INTEGER,
  CHAVE_NFCE         VARCHAR(44) DEFAULT '',
  NFCE_PROTOCOLO     VARCHAR(20) DEFAULT '',
  CHAVE_NFCE_OFF     VARCHAR(500),
  NFCE_CANCELADA     VARCHAR(1) DEFAULT 'N',
  OFFLINE            INTEGER DEFAULT 0,
  ERRO_CONTINGENCIA  VARCHAR(2000),
  COD_SUP_AUT        INTEGER,
  EX                 INTEGER DEFAULT 0,
  CONSTRAINT PK_CUPOM PRIMARY KEY (CODIGO)
);

/* Every item of a stored coupon, cancelled items included (CANCELADO 1). */
CREATE TABLE CUPOM_ITEM (
  CODIGO           VARCHAR(50) NOT NULL,
  COD_CUPOM        VARCHAR(50),
  ITEM             INTEGER,
  COD_PRODUTO      INTEGER,
  UNIDADE          VARCHAR(10),
  QTDE             DOUBLE PRECISION,
  VALOR_UNITARIO   DOUBLE PRECISION,
  VALOR_SUBTOTAL   DOUBLE PRECISION,
  VALOR_DESCONTO   DOUBLE PRECISION DEFAULT 0,
  VALOR_ACRESCIMO  DOUBLE PRECISION DEFAULT 0,
  VALOR_TOTAL      DOUBLE PRECISION,
  CST              VARCHAR(3),
  ALIQUOTA         DOUBLE PRECISION,
  CANCELADO        INTEGER DEFAULT 0,
  COD_TOTALIZADOR  VARCHAR(7),
  TAMANHO          VARCHAR(20),
  COR              VARCHAR(20),
  GRADE            INTEGER DEFAULT 0,
  GRADE_CODBARRAS  VARCHAR(20),
  CONSTRAINT PK_CUPOM_ITEM PRIMARY KEY (CODIGO)
);

/* Payment rows of a coupon (COD_CUPOM "temp" while the closing is issuing the document) and
   of a cash supply. */
CREATE TABLE CUPOM_FORMA (
  CODIGO      VARCHAR(50) NOT NULL,
  COD_CUPOM   VARCHAR(50),
  FORMA       VARCHAR(30),
  VALOR       DOUBLE PRECISION,
  PRESTACAO   INTEGER,
  TIPO        VARCHAR(30),
  PARCELAS    INTEGER,
  FORMA_TIPO  INTEGER,
  CONSTRAINT PK_CUPOM_FORMA PRIMARY KEY (CODIGO)
);

/* Store-credit instalments of a coupon. */
CREATE TABLE CUPOM_CREDIARIO (
  CODIGO       VARCHAR(50) NOT NULL,
  COD_CUPOM    VARCHAR(50),
  DATA         DATE,
  HORA         TIME,
  COD_CLIENTE  INTEGER,
  VENCIMENTO   DATE,
  VALOR        DOUBLE PRECISION,
  DESCRICAO    VARCHAR(30),
  CONSTRAINT PK_CUPOM_CREDIARIO PRIMARY KEY (CODIGO)
);

/* The consumer of a coupon (CODIGO = the coupon's key). */
CREATE TABLE CUPOM_CONSUMIDOR (
  CODIGO           VARCHAR(50) NOT NULL,
  COD_CLIENTE      INTEGER,
  NOME             VARCHAR(80),
  ENDERECO         VARCHAR(80),
  BAIRRO           VARCHAR(50),
  CIDADE           VARCHAR(50),
  UF               VARCHAR(2),
  CEP              VARCHAR(9),
  CPF              VARCHAR(18),
  RG               VARCHAR(20),
  PLACA            VARCHAR(10),
  KM               VARCHAR(10),
  VENDEDOR         VARCHAR(50),
  INFO_ADICIONAL1  VARCHAR(100),
  INFO_ADICIONAL2  VARCHAR(100),
  CONSTRAINT PK_CUPOM_CONSUMIDOR PRIMARY KEY (CODIGO)
);

/* Record of every non-fiscal operation (withdrawal, supply, management report, TEF and
   receivables receipts). No unique key on CODIGO: one operation may write two rows with the
   same code (a receipt and its report record), and both must be kept. */
CREATE TABLE NAO_FISCAL (
  CODIGO        VARCHAR(50) NOT NULL,
  ECF           VARCHAR(30),
  DATA          DATE,
  INDICE        VARCHAR(10),
  DESCRICAO     VARCHAR(40),
  VALOR         NUMERIC(15,2),
  COO           VARCHAR(12),
  GNF           VARCHAR(12),
  GRG           VARCHAR(12),
  CDC           VARCHAR(12),
  DENOMINACAO   VARCHAR(2),
  HORA          TIME,
  CODVENDEDOR   INTEGER,
  COD_CAIXA     INTEGER,
  COD_OPERADOR  INTEGER
);

/* Auxiliary sale documents (quotes and service orders) numbered on this terminal. */
CREATE TABLE DAV (
  CODIGO            VARCHAR(50) NOT NULL,
  ECF               VARCHAR(30),
  COO               VARCHAR(12),
  NUMERO            VARCHAR(20),
  DATA              DATE,
  TITULO            VARCHAR(30),
  VALOR             DOUBLE PRECISION,
  COO_CUPOM_FISCAL  VARCHAR(12),
  CCF               VARCHAR(12)
);

/* The till closing record (a JSON text). */
CREATE TABLE FECHAMENTOS (
  CODIGO      INTEGER NOT NULL,
  JSON        BLOB SUB_TYPE TEXT,
  EX          INTEGER DEFAULT 0,
  ERRO_ENVIO  VARCHAR(1000),
  CONSTRAINT PK_FECHAMENTOS PRIMARY KEY (CODIGO)
);

/* Stock write-offs by barcode. */
CREATE TABLE BAIXA_ITENS (
  CODBAIXA    VARCHAR(20),
  DATA        TIMESTAMP,
  CODPRODUTO  VARCHAR(20),
  PRODUTO     VARCHAR(120),
  UNIDADE     VARCHAR(6),
  QTDE        DOUBLE PRECISION,
  UNITARIO    DOUBLE PRECISION,
  TOTAL       DOUBLE PRECISION,
  EX          INTEGER DEFAULT 0
);

/* ---- Fuel station -------------------------------------------------------------------------- */

CREATE TABLE POSTO_CONFIG (
  CONCENTRADOR  VARCHAR(60),
  PORTA         INTEGER
);

/* One row per nozzle; BICO is the nozzle number as the concentrator sends it. */
CREATE TABLE POSTO_BICO (
  CODIGO       INTEGER NOT NULL,
  TANQUE       INTEGER,
  BOMBA        INTEGER,
  BICO         VARCHAR(4),
  POSICAO      INTEGER,
  COD_PRODUTO  INTEGER,
  CONSTRAINT PK_POSTO_BICO PRIMARY KEY (CODIGO)
);

/* Daily totalizer of a nozzle: EI at the start of the day, EF at the end, VOLUME sold. */
CREATE TABLE POSTO_BICO_MOVIMENTO (
  COD_BICO  INTEGER NOT NULL,
  DATA      DATE NOT NULL,
  EI        DOUBLE PRECISION DEFAULT 0,
  EF        DOUBLE PRECISION DEFAULT 0,
  VOLUME    DOUBLE PRECISION DEFAULT 0,
  CONSTRAINT PK_POSTO_BICO_MOVIMENTO PRIMARY KEY (COD_BICO, DATA)
);

/* Fuellings reported by the concentrator: SITUACAO 0 pending, 1 sold. */
CREATE TABLE POSTO_ABASTECIMENTO (
  CODIGO                INTEGER NOT NULL,
  BOMBA                 INTEGER,
  BICO                  VARCHAR(4),
  DATA                  DATE,
  HORA                  TIME,
  COD_PRODUTO           INTEGER,
  QTDE                  DOUBLE PRECISION,
  UNITARIO              DOUBLE PRECISION,
  TOTAL                 DOUBLE PRECISION,
  EI                    DOUBLE PRECISION,
  EF                    DOUBLE PRECISION,
  SITUACAO              INTEGER DEFAULT 0,
  TANQUE                INTEGER,
  NUMERO_ABASTECIMENTO  VARCHAR(10),
  CONSTRAINT PK_POSTO_ABASTECIMENTO PRIMARY KEY (CODIGO)
);

/* ---- Generators ------------------------------------------------------------------------------ */

CREATE SEQUENCE GEN_FECHAMENTOS_ID;
CREATE SEQUENCE GEN_CODIGO_GLOBAL;
CREATE SEQUENCE GEN_POSTO_ABASTECIMENTO_ID;

COMMIT;
