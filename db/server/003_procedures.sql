/* BASE.FDB: stored procedures the till runs on the shop server. */

SET TERM ^ ;

/* The next number of the auxiliary sale documents (the till prefixes it with "9000"). */
CREATE PROCEDURE SPCODIGO_DAV
RETURNS (CODIGO INTEGER)
AS
BEGIN
  CODIGO = NEXT VALUE FOR GEN_DAV_ID;
END^

SET TERM ; ^

COMMIT;
