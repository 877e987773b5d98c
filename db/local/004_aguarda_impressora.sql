/* The open coupon's row that the printer has still to print: the key of a CUPOM_ITEM_TEMP row
   (an item or a cancellation line), 'CABECALHO' for the coupon's opening, '' when the paper
   holds everything the tables hold. A row is recorded with this mark and committed before the
   printer is asked; the next write of the sale clears it; a printer refusal removes the row.
   So a recovery after a crash finds every line that may be on paper, and knows which one the
   printer may not have printed. */
ALTER TABLE CUPOM_TEMP ADD AGUARDA_IMPRESSORA VARCHAR(50) DEFAULT '';

COMMIT;
