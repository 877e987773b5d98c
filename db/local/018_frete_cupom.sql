/* The delivery fee a coupon charged (the companion module's delivery orders), kept apart from the
   products: VALOR_TOTAL is what the customer paid for, VALOR_PRODUTO - VALOR_DESCONTO +
   VALOR_ACRESCIMO + VALOR_FRETE, the note's vNF. Rows stored before it read 0: their VALOR_TOTAL
   held no fee. */

ALTER TABLE CUPOM ADD VALOR_FRETE DOUBLE PRECISION DEFAULT 0;

COMMIT;
