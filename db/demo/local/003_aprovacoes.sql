/* The demo terminal asks a supervisor (GERENTE, password 456) as a shop would: to cancel an item
   (AUTORIZA_CAN_ITEM 0), for an item or coupon discount or surcharge (AUTORIZA_DESC_ACRES 0), and
   for a unit price lowered by more than DESCONTO_MAXIMO per cent (SENHA_DESCONTO 1). */
UPDATE PARAMETROS SET AUTORIZA_CAN_ITEM = 0, AUTORIZA_DESC_ACRES = 0 WHERE COD_CAIXA = 1;
UPDATE CONFIG SET SENHA_DESCONTO = 1 WHERE PARNOM IS NULL;
