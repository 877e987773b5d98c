/* The items of a server document as the till took it, in the order they go into the coupon:
   "product code*quantity" for each, separated by ";". A coupon left open by a stop is known to
   hold the document by its first items, also when the row never got the coupon's number: such a
   document is neither given back while the coupon holds it nor sold twice. Rows written before
   this column have none and are known by their coupon's number alone. */

ALTER TABLE DOCUMENTO_SERVIDOR_PENDENTE ADD CONTEUDO BLOB SUB_TYPE TEXT;

COMMIT;
