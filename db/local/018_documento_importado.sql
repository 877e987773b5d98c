/* Whether every item of a server document is on the coupon of its sale: 0 while the items are
   going in, 1 once the last one is. A coupon left with part of a document (the program stopped
   during the import) does not sell the document: the recovery cancels that coupon and the
   document is given back. Rows written before this column read as whole. */

ALTER TABLE DOCUMENTO_SERVIDOR_PENDENTE ADD IMPORTADO SMALLINT;

COMMIT;
