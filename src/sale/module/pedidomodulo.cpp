/*
 * Reads the companion's XML files (an order, a single item, a client) and a "value;reason" text
 * into the module's structures, throwing ErroComando with a readable message on any bad input.
 * Each file is loaded through leArquivoModulo, must open with a CORVANE element, and is turned by
 * the recursive, depth-capped leNo into a tree of No. The typed readers then pick fields either by
 * position or by element name. In an order the root's children are positional: the header comes
 * first, the payments second, and the items from the third on.
 */
#include "sale/module/pedidomodulo.h"

#include "sale/module/arquivosmodulo.h"
#include "sale/module/despachantemodulo.h"

#include <QXmlStreamReader>

namespace corvane::sale::modulo {

namespace {

// One element as read: its name, its concatenated text and its child elements in document order;
// attributes are not kept.
struct No
{
    QString nome;
    QString texto;
    QList<No> filhos;
    // Returns the first child with that name, or nullptr; later children with the same name are
    // never seen.
    const No *filho(const QString &n) const
    {
        for (const No &f : filhos)
            if (f.nome == n)
                return &f;
        return nullptr;
    }
    QString valor(const QString &n) const
    {
        const No *f = filho(n);
        // A missing child reads as an empty string, so absent optional fields need no special
        // case.
        return f ? f->texto.trimmed() : QString();
    }
};

// How deep an order's elements may nest: the companion writes five levels at most (CORVANE, an
// item, Frutas, a fruit, its nome). A deeper file is refused before the reading, one call per
// level, can exhaust the stack.
constexpr int kNiveisMaximos = 16;

// Expects the reader on a start element and consumes up to its matching end element, recursing
// once per child. Text from several character events is concatenated. Past the cap, raiseError
// makes atEnd true, so every enclosing loop stops and leArquivo throws.
No leNo(QXmlStreamReader &x, int nivel = 1)
{
    No n;
    n.nome = x.name().toString();
    if (nivel > kNiveisMaximos) {
        x.raiseError(QStringLiteral("elementos aninhados em mais de %1 níveis").arg(kNiveisMaximos));
        return n;
    }
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement())
            n.filhos << leNo(x, nivel + 1);
        else if (x.isCharacters())
            n.texto += x.text();
        else if (x.isEndElement())
            break;
    }
    return n;
}

// oque ("Pedido" or "Cliente") prefixes every message; a missing file is named by its last path
// segment only.
No leArquivo(const QString &arquivo, const QString &oque = QStringLiteral("Pedido"))
{
    QByteArray dados;
    switch (leArquivoModulo(arquivo, &dados)) {
    case LeituraModulo::Ausente:
        throw ErroComando(oque + QStringLiteral(" não encontrado : '%1'").arg(arquivo.section(QLatin1Char('/'), -1)));
    case LeituraModulo::Grande:
        throw ErroComando(oque + QStringLiteral(" inválido : 'arquivo maior que %1 bytes'").arg(TamanhoMaximoArquivoModulo));
    case LeituraModulo::Lido:
        break;
    }
    QXmlStreamReader x(dados);
    // readNextStartElement skips the prolog. When the name merely differs, errorString may be
    // empty.
    if (!x.readNextStartElement() || x.name() != QLatin1String("CORVANE"))
        throw ErroComando(oque + QStringLiteral(" inválido : '%1'").arg(x.errorString()));
    const No raiz = leNo(x);
    // Catches both malformed XML and the depth cap; nothing after the root's end element is read.
    if (x.hasError())
        throw ErroComando(oque + QStringLiteral(" inválido : '%1'").arg(x.errorString()));
    return raiz;
}

// Empty reads as 0, and a comma is taken as the decimal point, so "12,50" gives 12.5. Negatives,
// values above 1e9 and non-numbers throw, naming the field.
double decimal(const QString &texto, const char *campo)
{
    QString t = texto.trimmed();
    if (t.isEmpty())
        return 0;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || v < 0 || v > 1e9)
        throw ErroComando(QStringLiteral("'%1' não é um valor válido para %2").arg(texto, QString::fromLatin1(campo)));
    return v;
}

// Takes the i-th child whatever its name; past the end it gives an empty string.
QString posicao(const No &n, int i) { return i < n.filhos.size() ? n.filhos.at(i).texto.trimmed() : QString(); }

// Parts that are absent stay empty. When codigo and tamanho together exceed 40 characters the item
// is refused as an unknown product, quoting their first 40.
ItemPedido item(const No &n)
{
    ItemPedido i;
    if (const No *b = n.filho(QStringLiteral("batido"))) {
        i.codigo = b->valor(QStringLiteral("codigo"));
        i.tipo = b->valor(QStringLiteral("tipo"));
    }
    i.tamanho = n.valor(QStringLiteral("tamanho"));
    if (const No *fr = n.filho(QStringLiteral("Frutas")))
        for (const No &f : fr->filhos)
            i.frutas << f.valor(QStringLiteral("nome"));
    if (const No *ex = n.filho(QStringLiteral("extras")))
        for (const No &e : ex->filhos)
            i.extras << ExtraPedido{e.valor(QStringLiteral("descricao")), e.valor(QStringLiteral("codigo"))};
    if (i.codigo.size() + i.tamanho.size() > 40)
        throw ErroComando(QStringLiteral("Produto não encontrado : '%1'").arg((i.codigo + i.tamanho).left(40)));
    return i;
}

} // namespace

// Each fruit is followed by ", ", so two fruits give "Manga, Uva, " and an empty list gives "".
QString ItemPedido::listaFrutas() const
{
    QString l;
    for (const QString &f : frutas)
        l += f + QStringLiteral(", ");
    return l;
}

QString ItemPedido::listaExtras(bool delivery) const
{
    QString l = delivery ? QStringLiteral("É Delivery, ") : QString();
    for (const ExtraPedido &e : extras)
        l += e.descricao + QStringLiteral(", ");
    return l;
}

// Accepts "true" or "false" in any case, or an integer, where nonzero means true ("2" gives true).
// Empty or other text such as "sim" throws.
bool booleano(const QString &texto)
{
    const QString t = texto.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const qlonglong n = t.toLongLong(&ok);
    if (!ok)
        throw ErroComando(QStringLiteral("'%1' não é um valor booleano válido").arg(t));
    return n != 0;
}

// Needs at least three root children. Header positions 0, 1, 2 and 8 are booleans and throw when
// empty, so those positions are required; positions 3 and 4 may be empty (giving 0).
PedidoModulo lePedido(const QString &arquivo)
{
    const No raiz = leArquivo(arquivo);
    if (raiz.filhos.size() < 3)
        throw ErroComando(QStringLiteral("Pedido sem itens"));
    const No &cab = raiz.filhos.at(0);
    PedidoModulo p;
    p.imprime = booleano(posicao(cab, 0));
    p.delivery = booleano(posicao(cab, 1));
    p.nfce = booleano(posicao(cab, 2));
    p.desconto = decimal(posicao(cab, 3), "o desconto");
    p.acrescimo = decimal(posicao(cab, 4), "o acréscimo");
    p.cliente = posicao(cab, 5);
    p.documento = posicao(cab, 6);
    // Position 7 is parsed only for delivery orders; otherwise it is not read at all.
    if (p.delivery)
        p.taxaEntrega = decimal(posicao(cab, 7), "a taxa de entrega");
    p.nomeNoDocumento = booleano(posicao(cab, 8));
    const No &pag = raiz.filhos.at(1);
    // Between one and three payments. Each tipo must be an integer of at least 1, and an empty
    // valor gives 0.
    if (pag.filhos.isEmpty() || pag.filhos.size() > 3)
        throw ErroComando(QStringLiteral("Pedido com %1 pagamentos (1 a 3)").arg(pag.filhos.size()));
    for (const No &f : pag.filhos) {
        bool ok = false;
        PagamentoPedido pg;
        pg.tipo = f.valor(QStringLiteral("tipo")).toInt(&ok);
        if (!ok || pg.tipo < 1)
            throw ErroComando(QStringLiteral("Forma de pagamento inválida : '%1'").arg(f.valor(QStringLiteral("tipo"))));
        pg.valor = decimal(f.valor(QStringLiteral("valor")), "o pagamento");
        p.pagamentos << pg;
    }
    // Every child from the third on is read as an item, whatever its name.
    for (int i = 2; i < raiz.filhos.size(); ++i)
        p.itens << item(raiz.filhos.at(i));
    return p;
}

ClienteModulo leClienteModulo(const QString &arquivo)
{
    const No raiz = leArquivo(arquivo, QStringLiteral("Cliente"));
    ClienteModulo c;
    // Each field and the width of its CLIENTE column: a longer text is refused, never cut.
    const struct
    {
        const char *no;
        QString ClienteModulo::*campo;
        int largura;
    } campos[] = {
        {"nome", &ClienteModulo::nome, 100},          {"cpf", &ClienteModulo::cpf, 18},
        {"endereco", &ClienteModulo::endereco, 100},  {"numero", &ClienteModulo::numero, 10},
        {"complemento", &ClienteModulo::complemento, 60}, {"bairro", &ClienteModulo::bairro, 60},
        {"cidade", &ClienteModulo::cidade, 60},       {"uf", &ClienteModulo::uf, 2},
        {"cep", &ClienteModulo::cep, 10},             {"telefone1", &ClienteModulo::telefone1, 20},
        {"telefone2", &ClienteModulo::telefone2, 20}, {"telefone3", &ClienteModulo::telefone3, 20},
    };
    for (const auto &f : campos) {
        const QString nome = QString::fromLatin1(f.no);
        const QString v = raiz.valor(nome);
        // Length is checked after trimming; "uf" with three letters throws instead of being cut to
        // two.
        if (v.size() > f.largura)
            throw ErroComando(QStringLiteral("Cliente inválido : '%1' maior que %2 caracteres").arg(nome).arg(f.largura));
        c.*f.campo = v;
    }
    // Every other field may be empty or absent, but nome must be present.
    if (c.nome.isEmpty())
        throw ErroComando(QStringLiteral("Cliente inválido : 'nome' vazio"));
    return c;
}

// Only the first ';' separates the parts, and the rest is rejoined, so "50,00;troco; caixa" gives
// 50 and "troco; caixa".
MovimentoModulo leMovimento(const QString &texto)
{
    const QStringList partes = texto.split(QLatin1Char(';'));
    if (partes.size() < 2)
        throw ErroComando(QStringLiteral("'%1' não é um valor;motivo válido").arg(texto.left(40)));
    MovimentoModulo m;
    const QString valor = partes.at(0).trimmed();
    m.valor = valor.isEmpty() ? 0 : decimal(valor, "o valor");
    // An empty or zero value is refused just like a negative one, which decimal already rejects.
    if (m.valor <= 0)
        throw ErroComando(QStringLiteral("'%1' não é um valor válido para o valor").arg(partes.at(0)));
    m.motivo = partes.mid(1).join(QLatin1Char(';')).trimmed();
    return m;
}

// Reads only the root's first child as the item; any other children are ignored and no header is
// expected.
ItemPedido leItemPedido(const QString &arquivo)
{
    const No raiz = leArquivo(arquivo);
    if (raiz.filhos.isEmpty())
        throw ErroComando(QStringLiteral("Pedido sem itens"));
    return item(raiz.filhos.first());
}

} // namespace corvane::sale::modulo
