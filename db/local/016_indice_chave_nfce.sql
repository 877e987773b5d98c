/* CUPOM's index on the note's access key (IX_CUPOM_CHAVE_NFCE) cost each sale a write on a leaf
   page of its own (the keys of a mature history spread over the whole index) for two statements
   only: the contingency note marked sent and its sending error kept, both of a coupon still in
   contingency (OFFLINE = 1), which IX_CUPOM_OFFLINE finds among the few such coupons. */
DROP INDEX IX_CUPOM_CHAVE_NFCE;

COMMIT;
