/* Events of this terminal's NFC-e (the cancellation above all) as sent to the authority.

   A row is written and committed before the event is sent (SITUACAO 0: sent, answer not yet
   stored) and completed in the transaction that stores its outcome (SITUACAO 1: registered by
   the authority and stored beside the note). A row left at 0 by a time-out or a stop means the
   authority may hold the event: the next attempt on that key queries it first. A registered
   sequence number is never sent again for the same key and kind. */

CREATE TABLE NFCE_EVENTO (
  CHAVE       VARCHAR(44) NOT NULL,
  TP_EVENTO   VARCHAR(6) NOT NULL,
  N_SEQ       INTEGER NOT NULL,
  SITUACAO    INTEGER DEFAULT 0 NOT NULL,
  PROTOCOLO   VARCHAR(20),
  ARQUIVO     VARCHAR(500),
  COD_CUPOM   VARCHAR(50),
  ENVIADO_EM  TIMESTAMP,
  CONSTRAINT PK_NFCE_EVENTO PRIMARY KEY (CHAVE, TP_EVENTO, N_SEQ)
);
