/* The attendance mode of this terminal and the fuelling identity.

   MODO_ATENDIMENTO: "1" counter (default), "2" and "4" other counter kinds, "3" fuel station
   (the sale screen starts the pump panel). Read once when the sale screen is shown.

   A fuelling is identified by the concentrator's fuelling number together with its nozzle
   and end totalizer (a nozzle's end totalizer never repeats), so a fuelling reported again
   after a lost acknowledgement is found whatever the day it was first stored. */

ALTER TABLE PARAMETROS ADD MODO_ATENDIMENTO VARCHAR(1) DEFAULT '1';

COMMIT;

UPDATE PARAMETROS SET MODO_ATENDIMENTO = '1' WHERE MODO_ATENDIMENTO IS NULL;

CREATE INDEX IX_POSTO_ABASTECIMENTO_IDENT ON POSTO_ABASTECIMENTO (NUMERO_ABASTECIMENTO, BICO);

COMMIT;
