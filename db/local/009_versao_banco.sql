/* The schema version of this database: one row per numbered script of db/local it was built
   from or brought up to. The database tool records every script it ran once this table
   exists; the structure upgrade copies the rows of the release's model, so an installed
   database always says which release's scripts its structure matches. Rows are only added. */

CREATE TABLE VERSAO_BANCO (
  SCRIPT      VARCHAR(100) NOT NULL,
  APLICADO_EM TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
  CONSTRAINT PK_VERSAO_BANCO PRIMARY KEY (SCRIPT)
);

COMMIT;
