/* Indexes of the stored sales chosen for what they cost each sale on a mature history.
   A product's index over every sold item (IX_CUPOM_ITEM_COD_PRODUTO) put each of a sale's items
   on a leaf page of its own, one page write per item on a history of a million items, for one
   query: the stock window's sum of what the coupons not yet exported sold of a product. That
   query now starts from those coupons (IX_CUPOM_EX: a sale adds one key at the end of the
   EX = 0 run) and reaches their items by coupon (IX_CUPOM_ITEM_COD_CUPOM). */
DROP INDEX IX_CUPOM_ITEM_COD_PRODUTO;
CREATE INDEX IX_CUPOM_EX ON CUPOM (EX);

COMMIT;
