/* The awaiting-printer mark of an item or cancellation line moves into the line's own row:
   AGUARDA_IMPRESSORA = 1 while the printer has still to print it. A line is recorded with the
   mark (the default) and committed before the printer is asked; the sale's next write clears
   it; a printer refusal removes the line. Recording the mark in its own row costs no write of
   another page. CUPOM_TEMP.AGUARDA_IMPRESSORA keeps only the opening's mark ('CABECALHO'). */
ALTER TABLE CUPOM_ITEM_TEMP ADD AGUARDA_IMPRESSORA SMALLINT DEFAULT 1;

COMMIT;
