/* The NFC-e this terminal is issuing: written, with the next note number moved past it, in one
   transaction once the note is signed and before anything sends it, so that a restart resumes
   that very note (its signed bytes) and the number is never given to another note. Kept as a
   small JSON object (the sale's coupon key, number, access key, signed file, state, protocol);
   the next sale's note takes its place. */

ALTER TABLE PARAMETROS ADD NFCE_PENDENTE VARCHAR(2000);

COMMIT;
