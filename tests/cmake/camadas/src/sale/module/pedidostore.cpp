// A store: its statements are its own.
const char *texto = "SELECT CODIGO FROM CUPOM";
