/* The till that holds a document of the shop's server in a sale: CAIXA_VENDA is that till's
   PARAMETROS.COD_CAIXA, written by the conditioned update that claims the document and cleared
   when the claim is given back; NULL while no till holds it. A pre-sale also goes to SITUACAO 4
   and a service order to 'EM VENDA' while claimed; a quote (TIPO 9) and the items of a table or
   comanda are claimed by this column alone. A till gives back only the claims that carry its
   own code, so a till that stopped half-way never releases a document another till holds. */

ALTER TABLE C000074 ADD CAIXA_VENDA INTEGER;
ALTER TABLE C000051 ADD CAIXA_VENDA INTEGER;
ALTER TABLE R000002 ADD CAIXA_VENDA INTEGER;

COMMIT;
