/* The closing record kept in the open coupon's own row (FECHAMENTO_TEXTO, JSON): each save of the
   record (the note being issued, the printer steps begun) and the coupon's removal then rewrite the
   row's page only, instead of the row and a BLOB of its own on another page, and no page is taken
   and given back for the BLOBs each sale leaves behind. A record longer than the column is kept
   in FECHAMENTO as before; one of the two is set, the other NULL. */

ALTER TABLE CUPOM_TEMP ADD FECHAMENTO_TEXTO VARCHAR(8000);

COMMIT;
