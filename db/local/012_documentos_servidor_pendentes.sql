/* The documents of the shop's server (pre-sales, service orders, quotes, tables, comandas) this
   till has taken into a sale and not yet settled on the server: written when the document is
   taken, given the coupon's number once the sale is open, removed once the server shows the
   document sold (the sale stored) or given back (the sale not made). A row left by a server
   that could not be reached, or by a stop in the middle of a sale, is settled at the next start
   or after the next stored sale.

   TIPO: "PV" pre-sale, "OS" service order, "OR" quote, "ME" table, "CO" comanda.
   SITUACAO: the state a claimed service order goes back to when its sale is not made.
   ITENS: the R000002 codes a table or comanda sale took, separated by ",".
   VENDIDO: 1 once the sale made of it is stored. */

CREATE SEQUENCE GEN_DOCUMENTO_SERVIDOR_PENDENTE;

CREATE TABLE DOCUMENTO_SERVIDOR_PENDENTE (
  CODIGO        INTEGER NOT NULL,
  TIPO          VARCHAR(2) NOT NULL,
  DOCUMENTO     VARCHAR(12) NOT NULL,
  SITUACAO      VARCHAR(20),
  ITENS         VARCHAR(4000),
  COD_CUPOM     VARCHAR(50),
  NUMERO_CUPOM  VARCHAR(12),
  VENDIDO       SMALLINT DEFAULT 0,
  REGISTRADO    TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
  CONSTRAINT PK_DOCUMENTO_SERVIDOR_PENDENTE PRIMARY KEY (CODIGO)
);

COMMIT;
