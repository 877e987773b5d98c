// Words that only look like a statement: a message and a path.
const char *aviso = "Selecione o pedido";
const char *pasta = "BD/Update";
