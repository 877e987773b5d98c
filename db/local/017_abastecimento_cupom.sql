/* The fuelling an item sells (POSTO_ABASTECIMENTO.CODIGO), kept with the open coupon's item row
   and with the stored item. The coupon's store marks the fuellings of its items that were not
   cancelled sold in its own transaction, so a fuelling is never sold with no stored sale, nor
   left pending after one; while an open coupon holds a fuelling (an item with no cancellation
   row), it is not offered for another sale. */

ALTER TABLE CUPOM_ITEM_TEMP ADD COD_ABASTECIMENTO INTEGER;
ALTER TABLE CUPOM_ITEM ADD COD_ABASTECIMENTO INTEGER;

COMMIT;
