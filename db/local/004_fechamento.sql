/* The closing of a sale as a resumable record.

   CUPOM_TEMP.FECHAMENTO holds the record of the closing in progress (JSON): the sale as closed,
   the document issued, each card approved, the store-credit answer and each printer step begun
   and done. It goes with the open coupon when the sale is stored or cancelled.

   CUPOM_TEF_PENDENTE holds the card transactions of a stored coupon until their confirmation
   reached the card client: written in the transaction that stores the sale, removed once the
   confirmation was sent, and sent again at the next start when the program stopped between. */

ALTER TABLE CUPOM_TEMP ADD FECHAMENTO BLOB SUB_TYPE TEXT;

CREATE TABLE CUPOM_TEF_PENDENTE (
  COD_CUPOM   VARCHAR(50) NOT NULL,
  SEQUENCIAL  VARCHAR(20) NOT NULL,
  INDICE      INTEGER NOT NULL,
  VALOR       DOUBLE PRECISION,
  CONSTRAINT PK_CUPOM_TEF_PENDENTE PRIMARY KEY (COD_CUPOM, SEQUENCIAL, INDICE)
);
