/* The card payments of a stored coupon, as the card client approved them: what its
   administrative cancellation asks for when the coupon is cancelled and the customer's card
   must be refunded. One row per approved card (INDICE: 1, 2, ... within the coupon's
   transaction). NSU: the transaction's NSU; AUTORIZACAO: its authorisation; REDE: the
   institution that processed it; MOMENTO: when it was asked for; MODALIDADE: 1 debit, 2 credit. */

CREATE TABLE CUPOM_CARTAO (
  COD_CUPOM    VARCHAR(50) NOT NULL,
  INDICE       INTEGER NOT NULL,
  SLOT         SMALLINT,
  VALOR        DOUBLE PRECISION,
  NSU          VARCHAR(20),
  AUTORIZACAO  VARCHAR(20),
  REDE         VARCHAR(20),
  MOMENTO      TIMESTAMP,
  MODALIDADE   SMALLINT,
  CONSTRAINT PK_CUPOM_CARTAO PRIMARY KEY (COD_CUPOM, INDICE)
);

COMMIT;
