#include "nfce/model/nfe/nfer.h"

#include "nfce/model/exceptions.h"
#include "nfce/model/validation.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>

namespace corvane::nfce {

namespace {

const QDate kDataZero(1899, 12, 30);

[[noreturn]] void malformado(const QString &motivo)
{
    throw EFiscalDFeException(QStringLiteral("XML da NF-e incompleto ou malformado: ") + motivo);
}

// Names are short: compared in place rather than by a call.
bool mesmoNome(QStringView a, QStringView b)
{
    const qsizetype n = a.size();
    if (n != b.size())
        return false;
    const char16_t *x = a.utf16();
    const char16_t *y = b.utf16();
    for (qsizetype i = 0; i < n; ++i)
        if (x[i] != y[i])
            return false;
    return true;
}

// The characters that end a tag's name where a plain start or end tag is expected: ">", a quote,
// "/" and the blanks and control characters.
constexpr std::array<bool, 128> kFimDoNome = [] {
    std::array<bool, 128> t{};
    for (int c = 0; c <= 0x20; ++c)
        t[std::size_t(c)] = true;
    t['>'] = t['"'] = t['\''] = t['/'] = true;
    return t;
}();

bool nomeChar(QChar c)
{
    return !(c.isSpace() || c == u'>' || c == u'/');
}

[[noreturn]] void dataInvalida(const QString &tag, QStringView conteudo)
{
    throw EFiscalDFeException(QStringLiteral("Tag <%1> com data ou hora inválida: %2").arg(tag, conteudo));
}

// A number of the date or time text at [de, de + n); -1 when absent and optional.
int parte(QStringView texto, qsizetype de, qsizetype n, const QString &tag, bool opcional = false)
{
    const QStringView p = texto.mid(de, n).trimmed();
    if (p.isEmpty() && opcional)
        return 0;
    bool ok = p.size() == n;
    for (QChar c : p)
        ok = ok && c.unicode() >= '0' && c.unicode() <= '9';
    if (!ok)
        dataInvalida(tag, texto);
    return p.toInt();
}

} // namespace

// One pass over the text records every element (name, where its start tag begins, where its
// content begins and ends, and its last descendant) and checks that the elements nest: a
// truncated text, an element left open or a closing tag that does not match is refused. Content
// is not checked, so a text whose character entities were already decoded still reads.
void TNFeR::Nomes::limpar()
{
    if (m_usadas == 0)
        return;
    std::fill(m_vagas.begin(), m_vagas.end(), Vaga());
    m_usadas = 0;
}

// The size and a few letters spread the names of a note well enough; the probe compares them whole.
std::size_t TNFeR::Nomes::hash(QStringView nome)
{
    const std::size_t n = std::size_t(nome.size());
    if (n == 0)
        return 0;
    const char16_t *c = nome.utf16();
    std::size_t h = n * 0x9E3779B1u;
    h ^= c[0] * 0x85EBCA77u;
    h ^= c[n - 1] * 0xC2B2AE3Du + (h >> 7);
    h ^= c[n / 2] * 0x27D4EB2Fu + (h >> 11);
    if (n > 3)
        h ^= c[1] * 0x165667B1u + (h >> 5);
    return h ^ (h >> 15);
}

int TNFeR::Nomes::achar(QStringView nome) const
{
    const std::size_t mascara = m_vagas.size() - 1;
    for (std::size_t i = hash(nome) & mascara;; i = (i + 1) & mascara) {
        const Vaga &v = m_vagas[i];
        if (v.numero < 0)
            return -1;
        if (mesmoNome(v.nome, nome))
            return v.numero;
    }
}

int TNFeR::Nomes::numero(QStringView nome)
{
    const std::size_t mascara = m_vagas.size() - 1;
    std::size_t i = hash(nome) & mascara;
    for (;; i = (i + 1) & mascara) {
        const Vaga &v = m_vagas[i];
        if (v.numero < 0)
            break;
        if (mesmoNome(v.nome, nome))
            return v.numero;
    }
    if (2 * (m_usadas + 1) > int(m_vagas.size())) {
        crescer();
        return numero(nome);
    }
    m_vagas[i] = Vaga{nome, m_usadas};
    return m_usadas++;
}

void TNFeR::Nomes::crescer()
{
    std::vector<Vaga> antigas(m_vagas.size() * 2);
    antigas.swap(m_vagas);
    const std::size_t mascara = m_vagas.size() - 1;
    for (const Vaga &v : antigas) {
        if (v.numero < 0)
            continue;
        std::size_t i = hash(v.nome) & mascara;
        while (m_vagas[i].numero >= 0)
            i = (i + 1) & mascara;
        m_vagas[i] = v;
    }
}

void TNFeR::indexar(const QString &xml)
{
    m_elementos.clear();
    m_nomes.limpar();
    if (++m_geracaoNomes == 0) { // every generation was used: the old marks are wiped
        m_memoNomes.fill(MemoNome());
        m_geracaoNomes = 1;
    }
    for (Tabela &t : m_tabelas)
        t.grupo = -1;
    m_elementos.reserve(std::size_t(xml.size() / 16));
    QVarLengthArray<int, 32> pilha;
    // The names of a note come in the same order item after item: the name that followed each
    // name the last time is tried first, and only a name out of that order is looked up by hash.
    std::vector<QStringView> nomes;  // by number
    std::vector<int> seguinte;        // by number: the number of the name met after it
    int anterior = -1;
    const char16_t *const texto = reinterpret_cast<const char16_t *>(xml.constData());
    const qsizetype n = xml.size();
    qsizetype i = 0;
    int raizes = 0;
    while (i < n) {
        // The next "<": the text between tags is skipped in one scan.
        qsizetype lt = i;
        while (lt < n && texto[lt] != u'<')
            ++lt;
        if (lt >= n)
            break;
        const char16_t depois = lt + 1 < n ? texto[lt + 1] : u'\0';
        if (depois == u'!' && QStringView(xml).mid(lt, 4) == u"<!--") {
            const qsizetype fim = xml.indexOf(QStringLiteral("-->"), lt + 4);
            if (fim < 0)
                malformado(QStringLiteral("comentário sem fim"));
            i = fim + 3;
            continue;
        }
        if (depois == u'!' && QStringView(xml).mid(lt, 9) == u"<![CDATA[") {
            const qsizetype fim = xml.indexOf(QStringLiteral("]]>"), lt + 9);
            if (fim < 0)
                malformado(QStringLiteral("seção CDATA sem fim"));
            i = fim + 3;
            continue;
        }
        if (depois == u'?' || depois == u'!') {
            const qsizetype fim = xml.indexOf(u'>', lt + 2);
            if (fim < 0)
                malformado(QStringLiteral("declaração sem fim"));
            i = fim + 1;
            continue;
        }
        // End of the tag: right after the name for most tags; else the first ">" that is not in a
        // quoted attribute value.
        const bool fechamento = depois == u'/';
        const qsizetype inicioNome = lt + (fechamento ? 2 : 1);
        // Most end tags close the open element at once ("</name>"): compared against its name in
        // place, without reading the name first.
        if (fechamento && !pilha.isEmpty()) {
            Elemento &aberto = m_elementos[std::size_t(pilha.back())];
            const qsizetype k = inicioNome + aberto.nome.size();
            if (k < n && texto[k] == u'>' && mesmoNome(aberto.nome, QStringView(texto + inicioNome, aberto.nome.size()))) {
                aberto.fimConteudo = lt;
                aberto.ultimo = int(m_elementos.size()) - 1;
                pilha.pop_back();
                i = k + 1;
                continue;
            }
        }
        qsizetype j = inicioNome;
        while (j < n && !(texto[j] < 128 && kFimDoNome[texto[j]]))
            ++j;
        qsizetype fimNome = j;
        if (j >= n || texto[j] != u'>') {
            j = lt + 1;
            char16_t aspas = 0;
            for (; j < n; ++j) {
                const char16_t c = texto[j];
                if (aspas) {
                    if (c == aspas)
                        aspas = 0;
                } else if (c == u'"' || c == u'\'') {
                    aspas = c;
                } else if (c == u'>') {
                    break;
                }
            }
            fimNome = inicioNome;
            while (fimNome < j && nomeChar(QChar(texto[fimNome])))
                ++fimNome;
        }
        if (j >= n)
            malformado(QStringLiteral("marca sem fim"));
        const QStringView nome(texto + inicioNome, fimNome - inicioNome);
        if (nome.isEmpty())
            malformado(QStringLiteral("marca sem nome"));
        if (fechamento) {
            if (pilha.isEmpty() || !mesmoNome(m_elementos[std::size_t(pilha.back())].nome, nome))
                malformado(QStringLiteral("</%1> não fecha o elemento aberto").arg(nome));
            Elemento &e = m_elementos[std::size_t(pilha.back())];
            e.fimConteudo = lt;
            e.ultimo = int(m_elementos.size()) - 1;
            pilha.pop_back();
        } else {
            const bool vazio = texto[j - 1] == u'/';
            if (pilha.isEmpty())
                ++raizes;
            const int proprio = int(m_elementos.size());
            int numero = anterior >= 0 ? seguinte[std::size_t(anterior)] : -1;
            if (numero < 0 || !mesmoNome(nomes[std::size_t(numero)], nome)) {
                numero = m_nomes.numero(nome);
                if (numero == int(nomes.size())) {
                    nomes.push_back(nome);
                    seguinte.push_back(-1);
                }
            }
            if (anterior >= 0)
                seguinte[std::size_t(anterior)] = numero;
            anterior = numero;
            m_elementos.push_back(Elemento{nome, numero, proprio, lt, j + 1, j + 1});
            if (!vazio)
                pilha.push_back(proprio);
        }
        i = j + 1;
    }
    if (!pilha.isEmpty())
        malformado(QStringLiteral("<%1> não foi fechado").arg(m_elementos[std::size_t(pilha.back())].nome));
    if (raizes != 1)
        malformado(QStringLiteral("o documento deve ter um único elemento raiz"));
    const std::size_t lugares = std::size_t(Tabelas) * std::size_t(m_nomes.quantos());
    if (m_primeiros.size() < lugares) {
        m_primeiros.resize(lugares);
        m_selos.resize(lugares);
    }
}

// The name's number in the text read, remembered per tag text: the tags are the reader's own
// literals, so the same few hundred texts are looked up again and again.
int TNFeR::numeroDe(const QString &tag) const
{
    if (tag.capacity() != 0) // a text built at run time (literals hold no buffer): it may be reused
        return m_nomes.achar(tag);
    const std::uintptr_t endereco = reinterpret_cast<std::uintptr_t>(tag.constData());
    const std::size_t mascara = m_memoNomes.size() - 1;
    std::size_t i = std::size_t((quint64(endereco) * 0x9E3779B97F4A7C15ULL) >> 55) & mascara;
    for (int tentativas = 0; tentativas < 32; ++tentativas, i = (i + 1) & mascara) {
        MemoNome &m = m_memoNomes[i];
        if (m.geracao != m_geracaoNomes) { // a free place in this read: the name is looked up once
            m = MemoNome{tag.constData(), qint32(tag.size()), m_nomes.achar(tag), m_geracaoNomes};
            return m.numero;
        }
        if (m.texto == tag.constData() && m.tamanho == tag.size())
            return m.numero;
    }
    return m_nomes.achar(tag);
}

// A large group (the whole document) is searched element by element for the few fields read
// there; a group of a note's usual size gets a table.
int TNFeR::primeiroNoGrupo(int grupo, int numero) const
{
    const int ultimo = m_elementos[std::size_t(grupo)].ultimo;
    if (ultimo - grupo > 512) {
        for (int e = grupo + 1; e <= ultimo; ++e)
            if (m_elementos[std::size_t(e)].numero == numero)
                return e;
        return -1;
    }
    const std::size_t nomes = std::size_t(m_nomes.quantos());
    int t = m_ultimaTabela; // a group's fields are read one after another
    if (m_tabelas[std::size_t(t)].grupo != grupo) {
        t = 0;
        while (t < Tabelas && m_tabelas[std::size_t(t)].grupo != grupo)
            ++t;
    }
    if (t == Tabelas) {
        t = m_proximaTabela;
        m_proximaTabela = (m_proximaTabela + 1) % Tabelas;
        if (++m_selo == 0) { // every selo was given: the old marks are wiped, and the tables
            // that relied on them are built again when next asked
            std::fill(m_selos.begin(), m_selos.end(), 0);
            std::fill(std::begin(m_tabelas), std::end(m_tabelas), Tabela{});
            m_selo = 1;
        }
        m_tabelas[std::size_t(t)] = Tabela{grupo, m_selo};
        int *primeiros = m_primeiros.data() + std::size_t(t) * nomes;
        quint32 *selos = m_selos.data() + std::size_t(t) * nomes;
        for (int e = grupo + 1; e <= ultimo; ++e) {
            const std::size_t n = std::size_t(m_elementos[std::size_t(e)].numero);
            if (selos[n] != m_selo) {
                selos[n] = m_selo;
                primeiros[n] = e;
            }
        }
    }
    m_ultimaTabela = t;
    const std::size_t lugar = std::size_t(t) * nomes + std::size_t(numero);
    return m_selos[lugar] == m_tabelas[std::size_t(t)].selo ? m_primeiros[lugar] : -1;
}

int TNFeR::procurar(int pai, const QString &tag) const
{
    if (pai < 0)
        return -1;
    // The first element of the name inside pai.
    const int numero = numeroDe(tag);
    return numero < 0 ? -1 : primeiroNoGrupo(pai, numero);
}

int TNFeR::filho(int pai, const QString &tag) const
{
    if (pai < 0)
        return -1;
    const int numero = numeroDe(tag);
    if (numero < 0)
        return -1;
    const int ultimo = m_elementos[std::size_t(pai)].ultimo;
    for (int e = pai + 1; e <= ultimo; e = m_elementos[std::size_t(e)].ultimo + 1)
        if (m_elementos[std::size_t(e)].numero == numero)
            return e;
    return -1;
}

QVarLengthArray<int, 16> TNFeR::todos(int nivel, const QString &tag) const
{
    QVarLengthArray<int, 16> lista;
    const int pai = m_nivel[nivel - 1];
    const int numero = pai < 0 ? -1 : numeroDe(tag);
    if (numero < 0)
        return lista;
    // The elements of the name inside pai, in order, each one's subtree skipped; at level 1 only
    // pai's children count (the groups of the note).
    const int ultimo = m_elementos[std::size_t(pai)].ultimo;
    for (int e = pai + 1; e <= ultimo;) {
        const Elemento &el = m_elementos[std::size_t(e)];
        if (el.numero == numero) {
            lista.push_back(e);
            e = el.ultimo + 1;
        } else {
            e = nivel == 1 ? el.ultimo + 1 : e + 1;
        }
    }
    return lista;
}

bool TNFeR::extrai(int nivel, const QString &tag)
{
    // The groups of the note are children of infNFe: walking only the children skips the items.
    if (nivel == 1)
        return entrar(1, filho(m_nivel[0], tag));
    return entrar(nivel, procurar(m_nivel[nivel - 1], tag));
}

bool TNFeR::entrar(int nivel, int elemento)
{
    m_nivel[nivel] = elemento;
    for (int n = nivel + 1; n < NiveisMaximos; ++n)
        m_nivel[n] = -1;
    m_grupo = elemento;
    return elemento >= 0;
}

QStringView TNFeR::conteudo(const QString &tag) const
{
    const int e = procurar(m_grupo, tag);
    if (e < 0)
        return QStringView();
    const Elemento &el = m_elementos[std::size_t(e)];
    const QStringView c = QStringView(m_xml).mid(el.inicioConteudo, el.fimConteudo - el.inicioConteudo);
    return c.isEmpty() || (!c.front().isSpace() && !c.back().isSpace()) ? c : c.trimmed();
}

QString TNFeR::texto(const QString &tag)
{
    const QStringView c = conteudo(tag);
    if (c.isEmpty())
        return QString();
    // Only a text with an entity or a CDATA section needs restoring.
    if (!c.contains(u'&') && !c.startsWith(u"<![CDATA["))
        return c.toString();
    return RestaurarTextoXML(c.toString());
}

QString TNFeR::esp(const QString &tag)
{
    return conteudo(tag).toString();
}

QString TNFeR::cnpjcpf()
{
    const QString cnpj = texto(QStringLiteral("CNPJ"));
    return cnpj.trimmed().isEmpty() ? texto(QStringLiteral("CPF")) : cnpj;
}

int TNFeR::inteiro(const QString &tag)
{
    const QStringView c = conteudo(tag);
    qint64 valor = 0;
    for (QChar ch : c)
        if (ch.unicode() >= '0' && ch.unicode() <= '9' && valor < 100000000000LL)
            valor = valor * 10 + (ch.unicode() - '0');
    return int(valor);
}

Decimal4 TNFeR::decimal(const QString &tag)
{
    return Decimal4::fromString(conteudo(tag)).value_or(Decimal4());
}

double TNFeR::duplo(const QString &tag)
{
    // Decimal text to double without a locale ("," is read as "."); 0 when unreadable.
    const QStringView c = conteudo(tag);
    char buffer[64];
    if (c.isEmpty() || c.size() >= qsizetype(sizeof buffer))
        return 0;
    for (qsizetype i = 0; i < c.size(); ++i) {
        const char16_t ch = c[i].unicode();
        buffer[i] = ch == u',' ? '.' : (ch < 128 ? char(ch) : '?');
    }
    const char *inicio = buffer[0] == '+' ? buffer + 1 : buffer;
    double valor = 0;
    const auto [fim, erro] = std::from_chars(inicio, buffer + c.size(), valor);
    return (erro == std::errc() && fim == buffer + c.size()) ? valor : 0;
}

QDateTime TNFeR::data(TTipoCampo tipo, const QString &tag)
{
    const QStringView c = conteudo(tag);
    if (c.isEmpty())
        return QDateTime();
    int ano, mes, dia, h = 0, m = 0, s = 0;
    if (c.contains(u'/')) { // DD/MM/YYYY hh:nn:ss
        dia = parte(c, 0, 2, tag);
        mes = parte(c, 3, 2, tag);
        ano = parte(c, 6, 4, tag);
    } else { // YYYY-MM-DD[THH:MM:SS[offset]]; the offset is ignored
        ano = parte(c, 0, 4, tag);
        mes = parte(c, 5, 2, tag);
        dia = parte(c, 8, 2, tag);
    }
    if (tipo == tcDatHor) { // the time stands at the same place in both forms
        h = parte(c, 11, 2, tag, true);
        m = parte(c, 14, 2, tag, true);
        s = parte(c, 17, 2, tag, true);
    }
    const QDate d(ano, mes, dia);
    const QTime t(h, m, s);
    if (!d.isValid() || !t.isValid())
        dataInvalida(tag, c);
    return QDateTime(d, t);
}

QTime TNFeR::hora(const QString &tag)
{
    const QStringView c = conteudo(tag);
    if (c.isEmpty())
        return QTime();
    const QTime t(parte(c, 0, 2, tag), parte(c, 3, 2, tag), parte(c, 6, 2, tag));
    if (!t.isValid())
        dataInvalida(tag, c);
    return t;
}

QString TNFeR::atributo(const QString &nome, int elemento) const
{
    if (elemento < 0)
        elemento = m_grupo;
    if (elemento < 0)
        return QString();
    const Elemento &el = m_elementos[std::size_t(elemento)];
    const QStringView marca = QStringView(m_xml).mid(el.abre, el.inicioConteudo - el.abre);
    qsizetype at = 0;
    while ((at = marca.indexOf(nome, at)) >= 0) {
        const bool inicio = at > 0 && marca[at - 1].isSpace();
        qsizetype k = at + nome.size();
        at = k;
        if (!inicio)
            continue;
        while (k < marca.size() && marca[k].isSpace())
            ++k;
        if (k >= marca.size() || marca[k] != u'=')
            continue;
        ++k;
        while (k < marca.size() && marca[k].isSpace())
            ++k;
        if (k >= marca.size() || (marca[k] != u'"' && marca[k] != u'\''))
            return QString();
        const QChar aspas = marca[k];
        const qsizetype fim = marca.indexOf(aspas, k + 1);
        if (fim < 0)
            return QString();
        return RestaurarTextoXML(marca.mid(k + 1, fim - k - 1).toString());
    }
    return QString();
}

template <typename E>
void TNFeR::enumerado(E &valor, const QString &tag, E (*conversor)(bool &, const QString &))
{
    const QStringView codigo = conteudo(tag);
    if (codigo.isEmpty())
        return;
    bool ok = false;
    // The converter only reads the code: it is handed over the text's own characters.
    valor = conversor(ok, QString::fromRawData(reinterpret_cast<const QChar *>(codigo.utf16()), codigo.size()));
}

TNFeR::TNFeR(TNFe *AOwner) : m_nfe(AOwner) {}

bool TNFeR::LerXml()
{
    m_nfe->Clear();
    try {
        lerDocumento();
    } catch (...) {
        m_nfe->Clear(); // no half-read note survives a failure
        throw;
    }
    return true;
}

void TNFeR::lerDocumento()
{
    m_xml = m_leitor.Arquivo();
    indexar(m_xml);
    TNFe &nfe = *m_nfe;
    // Level 0 is infNFe (found wherever the caller's text holds it: a plain or signed note, an
    // nfeProc envelope or any other wrapper): the groups of the note are its children. The
    // signature, the supplement and the protocol are searched in the whole text.
    const int infNFe = m_elementos.front().nome == u"infNFe" ? 0 : procurar(0, QStringLiteral("infNFe"));
    if (infNFe < 0)
        throw EFiscalDFeException(QStringLiteral("Não encontrei o atributo: Id"));
    entrar(0, infNFe);
    nfe.infNFe.ID = atributo(QStringLiteral("Id"), infNFe);
    if (SoDigitos(nfe.infNFe.ID).isEmpty())
        throw EFiscalDFeException(QStringLiteral("Não encontrei o atributo: Id"));
    QString versao = atributo(QStringLiteral("versao"), infNFe).trimmed();
    versao.replace(u',', u'.');
    bool ok = false;
    const double v = versao.toDouble(&ok);
    if (!ok)
        throw EFiscalDFeException(QStringLiteral("Não encontrei o atributo: versao"));
    nfe.infNFe.setVersao(v);
    m_versao = nfe.infNFe.Versao();

    lerIde();
    lerEmit();

    if (extrai(1, QStringLiteral("avulsa"))) {
        TAvulsa &a = nfe.Avulsa;
        a.CNPJ = texto(QStringLiteral("CNPJ"));
        a.xOrgao = texto(QStringLiteral("xOrgao"));
        a.matr = texto(QStringLiteral("matr"));
        a.xAgente = texto(QStringLiteral("xAgente"));
        a.fone = texto(QStringLiteral("fone"));
        a.UF = texto(QStringLiteral("UF"));
        a.nDAR = texto(QStringLiteral("nDAR"));
        a.dEmi = data(tcDat, QStringLiteral("dEmi"));
        a.vDAR = decimal(QStringLiteral("vDAR"));
        a.repEmi = texto(QStringLiteral("repEmi"));
        a.dPag = data(tcDat, QStringLiteral("dPag"));
    }

    lerDest();
    lerLocal(nfe.Retirada, QStringLiteral("retirada"));
    lerLocal(nfe.Entrega, QStringLiteral("entrega"));
    for (const int elementoi : todos(1, QStringLiteral("autXML"))) if (entrar(1, elementoi))
        nfe.autXML.New()->CNPJCPF = cnpjcpf();

    // The total group closes the items: a note without it is incomplete, not a note without items.
    if (!extrai(1, QStringLiteral("total")))
        throw EFiscalDFeException(QStringLiteral("Não encontrei o grupo: total"));
    lerItens();
    lerTotal();
    lerTransp();
    lerCobr();
    lerPag();
    lerInfAdic();
    lerFinais();
}

void TNFeR::lerIde()
{
    TIde &ide = m_nfe->Ide;
    if (!extrai(1, QStringLiteral("ide")))
        return;
    ide.cUF = inteiro(QStringLiteral("cUF"));
    ide.cNF = inteiro(QStringLiteral("cNF"));
    if (ide.cNF == 0)
        ide.cNF = -2; // written again as 00000000, never as a new random code
    ide.natOp = texto(QStringLiteral("natOp"));
    enumerado(ide.indPag, QStringLiteral("indPag"), &StrToIndPag);
    ide.modelo = inteiro(QStringLiteral("mod"));
    ide.serie = inteiro(QStringLiteral("serie"));
    ide.nNF = inteiro(QStringLiteral("nNF"));
    if (m_versao >= 3.10 - 1e-9) {
        ide.dEmi = data(tcDatHor, QStringLiteral("dhEmi"));
        ide.dSaiEnt = data(tcDatHor, QStringLiteral("dhSaiEnt"));
    } else {
        ide.dEmi = data(tcDat, QStringLiteral("dEmi"));
        ide.dSaiEnt = data(tcDat, QStringLiteral("dSaiEnt"));
        const QTime hora = this->hora(QStringLiteral("hSaiEnt"));
        if (hora.isValid() && hora != QTime(0, 0))
            ide.hSaiEnt = QDateTime(kDataZero, hora);
    }
    enumerado(ide.tpNF, QStringLiteral("tpNF"), &StrToTpNF);
    if (m_versao >= 3.10 - 1e-9)
        enumerado(ide.idDest, QStringLiteral("idDest"), &StrToIdDest);
    ide.cMunFG = inteiro(QStringLiteral("cMunFG"));
    enumerado(ide.tpImp, QStringLiteral("tpImp"), &StrToTpImp);
    enumerado(ide.tpEmis, QStringLiteral("tpEmis"), &StrToTpEmis);
    ide.cDV = inteiro(QStringLiteral("cDV"));
    enumerado(ide.tpAmb, QStringLiteral("tpAmb"), &StrToTpAmb);
    enumerado(ide.finNFe, QStringLiteral("finNFe"), &StrToFinNFe);
    if (m_versao >= 3.10 - 1e-9) {
        enumerado(ide.indFinal, QStringLiteral("indFinal"), &StrToIndFinal);
        enumerado(ide.indPres, QStringLiteral("indPres"), &StrToIndPres);
        ide.indIntermed = texto(QStringLiteral("indIntermed"));
    }
    enumerado(ide.procEmi, QStringLiteral("procEmi"), &StrToProcEmi);
    ide.verProc = texto(QStringLiteral("verProc"));
    ide.dhCont = data(tcDatHor, QStringLiteral("dhCont"));
    ide.xJust = texto(QStringLiteral("xJust"));

    for (const int elementoi : todos(2, QStringLiteral("NFref"))) if (entrar(2, elementoi)) {
        TNFrefCollectionItem &ref = *ide.NFref.New();
        ref.refNFe = esp(QStringLiteral("refNFe"));
        ref.refCTe = esp(QStringLiteral("refCTe"));
        if (extrai(3, QStringLiteral("refNF"))) {
            ref.RefNF.cUF = inteiro(QStringLiteral("cUF"));
            ref.RefNF.AAMM = esp(QStringLiteral("AAMM"));
            ref.RefNF.CNPJ = esp(QStringLiteral("CNPJ"));
            ref.RefNF.modelo = inteiro(QStringLiteral("mod"));
            ref.RefNF.serie = inteiro(QStringLiteral("serie"));
            ref.RefNF.nNF = inteiro(QStringLiteral("nNF"));
        }
        if (extrai(3, QStringLiteral("refNFP"))) {
            ref.RefNFP.cUF = inteiro(QStringLiteral("cUF"));
            ref.RefNFP.AAMM = esp(QStringLiteral("AAMM"));
            ref.RefNFP.CNPJCPF = cnpjcpf();
            ref.RefNFP.IE = esp(QStringLiteral("IE"));
            ref.RefNFP.modelo = texto(QStringLiteral("mod"));
            ref.RefNFP.serie = inteiro(QStringLiteral("serie"));
            ref.RefNFP.nNF = inteiro(QStringLiteral("nNF"));
        }
        if (extrai(3, QStringLiteral("refECF"))) {
            enumerado(ref.RefECF.modelo, QStringLiteral("mod"), &StrToECFModRef);
            ref.RefECF.nECF = texto(QStringLiteral("nECF"));
            ref.RefECF.nCOO = texto(QStringLiteral("nCOO"));
        }
    }
}

void TNFeR::lerEmit()
{
    TEmit &emitente = m_nfe->Emit;
    if (!extrai(1, QStringLiteral("emit")))
        return;
    emitente.CNPJCPF = cnpjcpf();
    emitente.xNome = texto(QStringLiteral("xNome"));
    emitente.xFant = texto(QStringLiteral("xFant"));
    emitente.IE = texto(QStringLiteral("IE"));
    emitente.IEST = texto(QStringLiteral("IEST"));
    emitente.IM = texto(QStringLiteral("IM"));
    emitente.CNAE = texto(QStringLiteral("CNAE"));
    enumerado(emitente.CRT, QStringLiteral("CRT"), &StrToCRT);
    if (extrai(2, QStringLiteral("enderEmit")))
        lerEndereco(emitente.EnderEmit);
}

// The address fields that enderEmit, enderDest, retirada and entrega share.
template <typename T>
void TNFeR::lerCamposEndereco(T &e)
{
    e.xLgr = texto(QStringLiteral("xLgr"));
    e.nro = texto(QStringLiteral("nro"));
    e.xCpl = texto(QStringLiteral("xCpl"));
    e.xBairro = texto(QStringLiteral("xBairro"));
    e.cMun = inteiro(QStringLiteral("cMun"));
    e.xMun = texto(QStringLiteral("xMun"));
    e.UF = texto(QStringLiteral("UF"));
    e.CEP = inteiro(QStringLiteral("CEP"));
    e.cPais = inteiro(QStringLiteral("cPais"));
    e.xPais = texto(QStringLiteral("xPais"));
    e.fone = texto(QStringLiteral("fone"));
}

// enderEmit and enderDest: an address without its country is in Brazil.
void TNFeR::lerEndereco(TEndereco &e)
{
    lerCamposEndereco(e);
    if (e.cPais == 0)
        e.cPais = 1058;
    if (e.xPais.isEmpty())
        e.xPais = QStringLiteral("BRASIL");
}

void TNFeR::lerDest()
{
    TDest &dest = m_nfe->Dest;
    if (!extrai(1, QStringLiteral("dest"))) {
        dest.indIEDest = inNaoContribuinte;
        return;
    }
    dest.CNPJCPF = cnpjcpf();
    if (m_versao >= 3.10 - 1e-9)
        dest.idEstrangeiro = texto(QStringLiteral("idEstrangeiro"));
    dest.xNome = texto(QStringLiteral("xNome"));
    if (m_versao >= 3.10 - 1e-9)
        enumerado(dest.indIEDest, QStringLiteral("indIEDest"), &StrToIndIEDest);
    dest.IE = texto(QStringLiteral("IE"));
    dest.ISUF = texto(QStringLiteral("ISUF"));
    if (m_versao >= 3.10 - 1e-9)
        dest.IM = texto(QStringLiteral("IM"));
    dest.Email = texto(QStringLiteral("email"));
    if (extrai(2, QStringLiteral("enderDest")))
        lerEndereco(dest.EnderDest);
}

void TNFeR::lerLocal(TLocal &local, const QString &tag)
{
    if (!extrai(1, tag))
        return;
    local.CNPJCPF = cnpjcpf();
    local.xNome = texto(QStringLiteral("xNome"));
    lerCamposEndereco(local);
    local.Email = texto(QStringLiteral("email"));
    local.IE = texto(QStringLiteral("IE"));
}

// --- items -----------------------------------------------------------------------------------

void TNFeR::lerItens()
{
    TNFe &nfe = *m_nfe;
    for (const int elemento : todos(1, QStringLiteral("det"))) {
        entrar(1, elemento);
        // The number itself is not kept, but a det whose nItem is not a whole number is refused.
        const QString numero = atributo(QStringLiteral("nItem")).trimmed();
        bool inteiro = false;
        numero.toInt(&inteiro);
        if (!inteiro)
            malformado(QStringLiteral("nItem \"%1\" não é um número inteiro").arg(numero));
        TDetCollectionItem &det = *nfe.Det.New();
        // The item number is the position, whatever the nItem attribute says.
        det.Prod.nItem = nfe.Det.Count();
        lerItem(det);
    }
}

void TNFeR::lerItem(TDetCollectionItem &det)
{
    det.infAdProd = texto(QStringLiteral("infAdProd"));
    if (extrai(2, QStringLiteral("prod")))
        lerProd(det.Prod);
    if (extrai(2, QStringLiteral("imposto")))
        lerImposto(det);
    if (extrai(2, QStringLiteral("impostoDevol"))) {
        det.pDevol = decimal(QStringLiteral("pDevol"));
        if (extrai(3, QStringLiteral("IPI")))
            det.vIPIDevol = decimal(QStringLiteral("vIPIDevol"));
    }
}

// The batch fields that rastro and med share.
template <typename T>
void TNFeR::lerLote(T &lote)
{
    lote.nLote = texto(QStringLiteral("nLote"));
    lote.qLote = decimal(QStringLiteral("qLote"));
    lote.dFab = data(tcDat, QStringLiteral("dFab"));
    lote.dVal = data(tcDat, QStringLiteral("dVal"));
}

void TNFeR::lerProd(TProd &p)
{
    p.cProd = texto(QStringLiteral("cProd"));
    p.cEAN = texto(QStringLiteral("cEAN"));
    p.xProd = texto(QStringLiteral("xProd"));
    p.NCM = texto(QStringLiteral("NCM"));
    p.CEST = texto(QStringLiteral("CEST"));
    if (m_versao >= 4.0 - 1e-9) {
        enumerado(p.indEscala, QStringLiteral("indEscala"), &StrToIndEscala);
        p.CNPJFab = texto(QStringLiteral("CNPJFab"));
        p.cBenef = texto(QStringLiteral("cBenef"));
    }
    p.EXTIPI = texto(QStringLiteral("EXTIPI"));
    p.CFOP = esp(QStringLiteral("CFOP"));
    p.uCom = texto(QStringLiteral("uCom"));
    p.qCom = decimal(QStringLiteral("qCom"));
    p.vUnCom = duplo(QStringLiteral("vUnCom"));
    p.vProd = decimal(QStringLiteral("vProd"));
    p.cEANTrib = texto(QStringLiteral("cEANTrib"));
    p.uTrib = texto(QStringLiteral("uTrib"));
    p.qTrib = decimal(QStringLiteral("qTrib"));
    p.vUnTrib = duplo(QStringLiteral("vUnTrib"));
    p.vFrete = decimal(QStringLiteral("vFrete"));
    p.vSeg = decimal(QStringLiteral("vSeg"));
    p.vDesc = decimal(QStringLiteral("vDesc"));
    p.vOutro = decimal(QStringLiteral("vOutro"));
    enumerado(p.IndTot, QStringLiteral("indTot"), &StrToIndTot);
    p.xPed = texto(QStringLiteral("xPed"));
    p.nItemPed = texto(QStringLiteral("nItemPed"));
    p.nRECOPI = texto(QStringLiteral("nRECOPI"));
    p.nFCI = texto(QStringLiteral("nFCI"));

    for (const int elementoi : todos(3, QStringLiteral("NVE"))) if (entrar(3, elementoi))
        p.NVE.New()->NVE = texto(QStringLiteral("NVE"));
    for (const int elementoi : todos(3, QStringLiteral("DI"))) if (entrar(3, elementoi)) {
        TDICollectionItem &di = *p.DI.New();
        di.nDi = texto(QStringLiteral("nDI"));
        di.dDi = data(tcDat, QStringLiteral("dDI"));
        di.xLocDesemb = texto(QStringLiteral("xLocDesemb"));
        di.UFDesemb = texto(QStringLiteral("UFDesemb"));
        di.dDesemb = data(tcDat, QStringLiteral("dDesemb"));
        enumerado(di.tpViaTransp, QStringLiteral("tpViaTransp"), &StrToTpViaTransp);
        di.vAFRMM = decimal(QStringLiteral("vAFRMM"));
        enumerado(di.tpIntermedio, QStringLiteral("tpIntermedio"), &StrToTpIntermedio);
        di.CNPJ = cnpjcpf();
        di.UFTerceiro = texto(QStringLiteral("UFTerceiro"));
        di.cExportador = texto(QStringLiteral("cExportador"));
        for (const int elementoj : todos(4, QStringLiteral("adi"))) if (entrar(4, elementoj)) {
            TAdiCollectionItem &adi = *di.adi.New();
            adi.nAdicao = inteiro(QStringLiteral("nAdicao"));
            adi.nSeqAdi = inteiro(QStringLiteral("nSeqAdic"));
            adi.cFabricante = texto(QStringLiteral("cFabricante"));
            adi.vDescDI = decimal(QStringLiteral("vDescDI"));
            adi.nDraw = texto(QStringLiteral("nDraw"));
        }
    }
    for (const int elementoi : todos(3, QStringLiteral("detExport"))) if (entrar(3, elementoi)) {
        TdetExportCollectionItem &ex = *p.detExport.New();
        ex.nDraw = texto(QStringLiteral("nDraw"));
        if (extrai(4, QStringLiteral("exportInd"))) {
            ex.nRE = texto(QStringLiteral("nRE"));
            ex.chNFe = texto(QStringLiteral("chNFe"));
            ex.qExport = decimal(QStringLiteral("qExport"));
        }
    }
    for (const int elementoi : todos(3, QStringLiteral("rastro"))) if (entrar(3, elementoi)) {
        TRastroCollectionItem &r = *p.rastro.New();
        lerLote(r);
        r.cAgreg = texto(QStringLiteral("cAgreg"));
    }
    if (extrai(3, QStringLiteral("veicProd"))) {
        TveicProd &v = p.veicProd;
        enumerado(v.tpOP, QStringLiteral("tpOp"), &StrToTpOP);
        v.chassi = texto(QStringLiteral("chassi"));
        v.cCor = texto(QStringLiteral("cCor"));
        v.xCor = texto(QStringLiteral("xCor"));
        v.pot = texto(QStringLiteral("pot"));
        v.Cilin = texto(QStringLiteral("cilin"));
        v.pesoL = texto(QStringLiteral("pesoL"));
        v.pesoB = texto(QStringLiteral("pesoB"));
        v.nSerie = texto(QStringLiteral("nSerie"));
        v.tpComb = texto(QStringLiteral("tpComb"));
        v.nMotor = texto(QStringLiteral("nMotor"));
        v.CMT = texto(QStringLiteral("CMT"));
        v.dist = texto(QStringLiteral("dist"));
        v.anoMod = inteiro(QStringLiteral("anoMod"));
        v.anoFab = inteiro(QStringLiteral("anoFab"));
        v.tpPint = texto(QStringLiteral("tpPint"));
        v.tpVeic = inteiro(QStringLiteral("tpVeic"));
        v.espVeic = inteiro(QStringLiteral("espVeic"));
        v.VIN = texto(QStringLiteral("VIN"));
        enumerado(v.condVeic, QStringLiteral("condVeic"), &StrToCondVeic);
        v.cMod = texto(QStringLiteral("cMod"));
        v.cCorDENATRAN = texto(QStringLiteral("cCorDENATRAN"));
        v.lota = inteiro(QStringLiteral("lota"));
        v.tpRest = inteiro(QStringLiteral("tpRest"));
    }
    for (const int elementoi : todos(3, QStringLiteral("med"))) if (entrar(3, elementoi)) {
        TmedCollectionItem &m = *p.med.New();
        m.cProdANVISA = texto(QStringLiteral("cProdANVISA"));
        m.xMotivoIsencao = texto(QStringLiteral("xMotivoIsencao"));
        lerLote(m);
        m.vPMC = decimal(QStringLiteral("vPMC"));
    }
    for (const int elementoi : todos(3, QStringLiteral("arma"))) if (entrar(3, elementoi)) {
        TarmaCollectionItem &a = *p.arma.New();
        enumerado(a.tpArma, QStringLiteral("tpArma"), &StrToTpArma);
        a.nSerie = texto(QStringLiteral("nSerie"));
        a.nCano = texto(QStringLiteral("nCano"));
        a.descr = texto(QStringLiteral("descr"));
    }
    if (extrai(3, QStringLiteral("comb"))) {
        TComb &c = p.comb;
        c.cProdANP = inteiro(QStringLiteral("cProdANP"));
        c.pMixGN = decimal(QStringLiteral("pMixGN"));
        c.descANP = texto(QStringLiteral("descANP"));
        c.pGLP = decimal(QStringLiteral("pGLP"));
        c.pGNn = decimal(QStringLiteral("pGNn"));
        c.pGNi = decimal(QStringLiteral("pGNi"));
        c.vPart = decimal(QStringLiteral("vPart"));
        c.CODIF = esp(QStringLiteral("CODIF"));
        c.qTemp = decimal(QStringLiteral("qTemp"));
        c.UFcons = texto(QStringLiteral("UFCons"));
        c.ICMSCons.UFcons = c.UFcons;
        if (extrai(4, QStringLiteral("CIDE"))) {
            c.CIDE.qBCProd = decimal(QStringLiteral("qBCProd"));
            c.CIDE.vAliqProd = decimal(QStringLiteral("vAliqProd"));
            c.CIDE.vCIDE = decimal(QStringLiteral("vCIDE"));
        }
        if (extrai(4, QStringLiteral("encerrante"))) {
            c.encerrante.nBico = inteiro(QStringLiteral("nBico"));
            c.encerrante.nBomba = inteiro(QStringLiteral("nBomba"));
            c.encerrante.nTanque = inteiro(QStringLiteral("nTanque"));
            c.encerrante.vEncIni = decimal(QStringLiteral("vEncIni"));
            c.encerrante.vEncFin = decimal(QStringLiteral("vEncFin"));
        }
        if (extrai(4, QStringLiteral("ICMSComb"))) {
            c.ICMS.vBCICMS = decimal(QStringLiteral("vBCICMS"));
            c.ICMS.vICMS = decimal(QStringLiteral("vICMS"));
            c.ICMS.vBCICMSST = decimal(QStringLiteral("vBCICMSST"));
            c.ICMS.vICMSST = decimal(QStringLiteral("vICMSST"));
        }
        if (extrai(4, QStringLiteral("ICMSInter"))) {
            c.ICMSInter.vBCICMSSTDest = decimal(QStringLiteral("vBCICMSSTDest"));
            c.ICMSInter.vICMSSTDest = decimal(QStringLiteral("vICMSSTDest"));
        }
        if (extrai(4, QStringLiteral("ICMSCons"))) {
            c.ICMSCons.vBCICMSSTCons = decimal(QStringLiteral("vBCICMSSTCons"));
            c.ICMSCons.vICMSSTCons = decimal(QStringLiteral("vICMSSTCons"));
            c.ICMSCons.UFcons = texto(QStringLiteral("UFCons"));
        }
    }
}

void TNFeR::lerImposto(TDetCollectionItem &det)
{
    TImposto &imp = det.Imposto;
    imp.vTotTrib = decimal(QStringLiteral("vTotTrib"));

    if (extrai(3, QStringLiteral("ICMS"))) {
        TICMS &i = imp.ICMS;
        const int grupoICMS = m_grupo;
        enumerado(i.orig, QStringLiteral("orig"), &StrToOrig);
        enumerado(i.CST, QStringLiteral("CST"), &StrToCSTICMS);
        const qint64 csosn = inteiro(QStringLiteral("CSOSN"));
        if (csosn != 0) {
            bool ok = false;
            i.CSOSN = StrToCSOSN(ok, QString::number(csosn));
        }
        enumerado(i.modBC, QStringLiteral("modBC"), &StrToModBC);
        i.pRedBC = decimal(QStringLiteral("pRedBC"));
        i.vBC = decimal(QStringLiteral("vBC"));
        i.pICMS = decimal(QStringLiteral("pICMS"));
        i.vICMSOp = decimal(QStringLiteral("vICMSOp"));
        i.pDif = decimal(QStringLiteral("pDif"));
        i.vICMSDif = decimal(QStringLiteral("vICMSDif"));
        i.vICMS = decimal(QStringLiteral("vICMS"));
        i.vBCFCP = decimal(QStringLiteral("vBCFCP"));
        i.pFCP = decimal(QStringLiteral("pFCP"));
        i.vFCP = decimal(QStringLiteral("vFCP"));
        enumerado(i.modBCST, QStringLiteral("modBCST"), &StrToModBCST);
        i.pMVAST = decimal(QStringLiteral("pMVAST"));
        i.pRedBCST = decimal(QStringLiteral("pRedBCST"));
        i.vBCST = decimal(QStringLiteral("vBCST"));
        i.pICMSST = decimal(QStringLiteral("pICMSST"));
        i.vICMSST = decimal(QStringLiteral("vICMSST"));
        i.vBCFCPST = decimal(QStringLiteral("vBCFCPST"));
        i.pFCPST = decimal(QStringLiteral("pFCPST"));
        i.vFCPST = decimal(QStringLiteral("vFCPST"));
        i.UFST = texto(QStringLiteral("UFST"));
        i.pBCOp = decimal(QStringLiteral("pBCOp"));
        i.vBCSTRet = decimal(QStringLiteral("vBCSTRet"));
        i.vICMSSTRet = decimal(QStringLiteral("vICMSSTRet"));
        i.vICMSDeson = decimal(QStringLiteral("vICMSDeson"));
        i.vBCFCPSTRet = decimal(QStringLiteral("vBCFCPSTRet"));
        i.pFCPSTRet = decimal(QStringLiteral("pFCPSTRet"));
        i.vFCPSTRet = decimal(QStringLiteral("vFCPSTRet"));
        i.pST = decimal(QStringLiteral("pST"));
        enumerado(i.motDesICMS, QStringLiteral("motDesICMS"), &StrToMotDesICMS);
        i.pCredSN = decimal(QStringLiteral("pCredSN"));
        i.vCredICMSSN = decimal(QStringLiteral("vCredICMSSN"));
        i.vBCSTDest = decimal(QStringLiteral("vBCSTDest"));
        i.vICMSSTDest = decimal(QStringLiteral("vICMSSTDest"));
        i.pRedBCEfet = decimal(QStringLiteral("pRedBCEfet"));
        i.vBCEfet = decimal(QStringLiteral("vBCEfet"));
        i.pICMSEfet = decimal(QStringLiteral("pICMSEfet"));
        i.vICMSEfet = decimal(QStringLiteral("vICMSEfet"));
        i.vICMSSubstituto = decimal(QStringLiteral("vICMSSubstituto"));
        if (procurar(grupoICMS, QStringLiteral("ICMSPart")) >= 0) {
            if (i.CST == cst10)
                i.CST = cstPart10;
            else if (i.CST == cst90)
                i.CST = cstPart90;
        } else if (procurar(grupoICMS, QStringLiteral("ICMSST")) >= 0) {
            if (i.CST == cst41)
                i.CST = cstRep41;
            else if (i.CST == cst60)
                i.CST = cstRep60;
        }
    }

    if (extrai(3, QStringLiteral("ICMSUFDest"))) {
        TICMSUFDest &u = imp.ICMSUFDest;
        u.vBCUFDest = decimal(QStringLiteral("vBCUFDest"));
        u.vBCFCPUFDest = decimal(QStringLiteral("vBCFCPUFDest"));
        u.pFCPUFDest = decimal(QStringLiteral("pFCPUFDest"));
        u.pICMSUFDest = decimal(QStringLiteral("pICMSUFDest"));
        u.pICMSInter = decimal(QStringLiteral("pICMSInter"));
        u.pICMSInterPart = decimal(QStringLiteral("pICMSInterPart"));
        u.vFCPUFDest = decimal(QStringLiteral("vFCPUFDest"));
        u.vICMSUFDest = decimal(QStringLiteral("vICMSUFDest"));
        u.vICMSUFRemet = decimal(QStringLiteral("vICMSUFRemet"));
    }

    if (extrai(3, QStringLiteral("IPI"))) {
        TIPI &ipi = imp.IPI;
        ipi.clEnq = texto(QStringLiteral("clEnq"));
        ipi.CNPJProd = texto(QStringLiteral("CNPJProd"));
        ipi.cSelo = texto(QStringLiteral("cSelo"));
        ipi.qSelo = inteiro(QStringLiteral("qSelo"));
        ipi.cEnq = texto(QStringLiteral("cEnq"));
        ipi.CST = m_nfe->Ide.tpNF == tnEntrada ? ipi03 : ipi53;
        if (extrai(4, QStringLiteral("IPITrib"))) {
            enumerado(ipi.CST, QStringLiteral("CST"), &StrToCSTIPI);
            ipi.vBC = decimal(QStringLiteral("vBC"));
            ipi.qUnid = decimal(QStringLiteral("qUnid"));
            ipi.vUnid = decimal(QStringLiteral("vUnid"));
            ipi.pIPI = decimal(QStringLiteral("pIPI"));
            ipi.vIPI = decimal(QStringLiteral("vIPI"));
        }
        if (extrai(4, QStringLiteral("IPINT")))
            enumerado(ipi.CST, QStringLiteral("CST"), &StrToCSTIPI);
    }

    if (extrai(3, QStringLiteral("II"))) {
        imp.II.vBc = decimal(QStringLiteral("vBC"));
        imp.II.vDespAdu = decimal(QStringLiteral("vDespAdu"));
        imp.II.vII = decimal(QStringLiteral("vII"));
        imp.II.vIOF = decimal(QStringLiteral("vIOF"));
    }
    TPIS &pis = imp.PIS;
    if (lerPisCofins(QStringLiteral("PIS"), QStringLiteral("pPIS"), QStringLiteral("vPIS"),
                     {&pis.vBC, &pis.pPIS, &pis.vPIS, &pis.qBCProd, &pis.vAliqProd}))
        enumerado(pis.CST, QStringLiteral("CST"), &StrToCSTPIS);
    TPISST &pisST = imp.PISST;
    lerPisCofins(QStringLiteral("PISST"), QStringLiteral("pPIS"), QStringLiteral("vPIS"),
                 {&pisST.vBc, &pisST.pPis, &pisST.vPIS, &pisST.qBCProd, &pisST.vAliqProd});
    TCOFINS &cofins = imp.COFINS;
    if (lerPisCofins(QStringLiteral("COFINS"), QStringLiteral("pCOFINS"), QStringLiteral("vCOFINS"),
                     {&cofins.vBC, &cofins.pCOFINS, &cofins.vCOFINS, &cofins.qBCProd, &cofins.vAliqProd}))
        enumerado(cofins.CST, QStringLiteral("CST"), &StrToCSTCOFINS);
    TCOFINSST &cofinsST = imp.COFINSST;
    lerPisCofins(QStringLiteral("COFINSST"), QStringLiteral("pCOFINS"), QStringLiteral("vCOFINS"),
                 {&cofinsST.vBC, &cofinsST.pCOFINS, &cofinsST.vCOFINS, &cofinsST.qBCProd,
                  &cofinsST.vAliqProd});
    if (extrai(3, QStringLiteral("ISSQN"))) {
        TISSQN &s = imp.ISSQN;
        s.vBC = decimal(QStringLiteral("vBC"));
        s.vAliq = decimal(QStringLiteral("vAliq"));
        s.vISSQN = decimal(QStringLiteral("vISSQN"));
        s.cMunFG = inteiro(QStringLiteral("cMunFG"));
        s.cListServ = texto(QStringLiteral("cListServ"));
        enumerado(s.cSitTrib, QStringLiteral("cSitTrib"), &StrToCSitTrib);
        s.vDeducao = decimal(QStringLiteral("vDeducao"));
        s.vOutro = decimal(QStringLiteral("vOutro"));
        s.vDescIncond = decimal(QStringLiteral("vDescIncond"));
        s.vDescCond = decimal(QStringLiteral("vDescCond"));
        s.vISSRet = decimal(QStringLiteral("vISSRet"));
        enumerado(s.indISS, QStringLiteral("indISS"), &StrToIndISS);
        s.cServico = texto(QStringLiteral("cServico"));
        s.cMun = inteiro(QStringLiteral("cMun"));
        s.cPais = inteiro(QStringLiteral("cPais"));
        s.nProcesso = texto(QStringLiteral("nProcesso"));
        enumerado(s.indIncentivo, QStringLiteral("indIncentivo"), &StrToIndIncentivo);
    }
}

bool TNFeR::lerPisCofins(const QString &grupo, const QString &tagAliq, const QString &tagValor,
                         const CamposPisCofins &campos)
{
    if (!extrai(3, grupo))
        return false;
    *campos.vBC = decimal(QStringLiteral("vBC"));
    *campos.aliq = decimal(tagAliq);
    *campos.valor = decimal(tagValor);
    *campos.qBCProd = decimal(QStringLiteral("qBCProd"));
    *campos.vAliqProd = decimal(QStringLiteral("vAliqProd"));
    return true;
}

// --- groups after the items ------------------------------------------------------------------

void TNFeR::lerTotal()
{
    TTotal &t = m_nfe->Total;
    extrai(1, QStringLiteral("total"));
    if (extrai(2, QStringLiteral("ICMSTot"))) {
        TICMSTot &i = t.ICMSTot;
        struct Campo { const char *tag; Decimal4 TICMSTot::*membro; };
        static const Campo campos[] = {
            {"vBC", &TICMSTot::vBC}, {"vICMS", &TICMSTot::vICMS}, {"vICMSDeson", &TICMSTot::vICMSDeson},
            {"vFCPUFDest", &TICMSTot::vFCPUFDest}, {"vICMSUFDest", &TICMSTot::vICMSUFDest},
            {"vICMSUFRemet", &TICMSTot::vICMSUFRemet}, {"vFCP", &TICMSTot::vFCP}, {"vBCST", &TICMSTot::vBCST},
            {"vST", &TICMSTot::vST}, {"vFCPST", &TICMSTot::vFCPST}, {"vFCPSTRet", &TICMSTot::vFCPSTRet},
            {"vProd", &TICMSTot::vProd}, {"vFrete", &TICMSTot::vFrete}, {"vSeg", &TICMSTot::vSeg},
            {"vDesc", &TICMSTot::vDesc}, {"vII", &TICMSTot::vII}, {"vIPI", &TICMSTot::vIPI},
            {"vIPIDevol", &TICMSTot::vIPIDevol}, {"vPIS", &TICMSTot::vPIS}, {"vCOFINS", &TICMSTot::vCOFINS},
            {"vOutro", &TICMSTot::vOutro}, {"vNF", &TICMSTot::vNF}, {"vTotTrib", &TICMSTot::vTotTrib}};
        for (const Campo &c : campos)
            i.*(c.membro) = decimal(QLatin1String(c.tag));
    }
    if (extrai(2, QStringLiteral("ISSQNtot"))) {
        TISSQNtot &s = t.ISSQNtot;
        s.vServ = decimal(QStringLiteral("vServ"));
        s.vBC = decimal(QStringLiteral("vBC"));
        s.vISS = decimal(QStringLiteral("vISS"));
        s.vPIS = decimal(QStringLiteral("vPIS"));
        s.vCOFINS = decimal(QStringLiteral("vCOFINS"));
        if (m_versao >= 3.10 - 1e-9) {
            s.dCompet = data(tcDat, QStringLiteral("dCompet"));
            s.vDeducao = decimal(QStringLiteral("vDeducao"));
            s.vOutro = decimal(QStringLiteral("vOutro"));
            s.vDescIncond = decimal(QStringLiteral("vDescIncond"));
            s.vDescCond = decimal(QStringLiteral("vDescCond"));
            s.vISSRet = decimal(QStringLiteral("vISSRet"));
            enumerado(s.cRegTrib, QStringLiteral("cRegTrib"), &StrToCRegTrib);
        }
    }
    if (extrai(2, QStringLiteral("retTrib"))) {
        TretTrib &r = t.retTrib;
        r.vRetPIS = decimal(QStringLiteral("vRetPIS"));
        r.vRetCOFINS = decimal(QStringLiteral("vRetCOFINS"));
        r.vRetCSLL = decimal(QStringLiteral("vRetCSLL"));
        r.vBCIRRF = decimal(QStringLiteral("vBCIRRF"));
        r.vIRRF = decimal(QStringLiteral("vIRRF"));
        r.vBCRetPrev = decimal(QStringLiteral("vBCRetPrev"));
        r.vRetPrev = decimal(QStringLiteral("vRetPrev"));
    }
}

void TNFeR::lerTransp()
{
    TTransp &t = m_nfe->Transp;
    if (!extrai(1, QStringLiteral("transp")))
        return;
    enumerado(t.modFrete, QStringLiteral("modFrete"), &StrToModFrete);
    t.vagao = texto(QStringLiteral("vagao"));
    t.balsa = texto(QStringLiteral("balsa"));
    if (extrai(2, QStringLiteral("transporta"))) {
        t.Transporta.CNPJCPF = cnpjcpf();
        t.Transporta.xNome = texto(QStringLiteral("xNome"));
        t.Transporta.IE = texto(QStringLiteral("IE"));
        t.Transporta.xEnder = texto(QStringLiteral("xEnder"));
        t.Transporta.xMun = texto(QStringLiteral("xMun"));
        t.Transporta.UF = texto(QStringLiteral("UF"));
    }
    if (extrai(2, QStringLiteral("retTransp"))) {
        t.retTransp.vServ = decimal(QStringLiteral("vServ"));
        t.retTransp.vBCRet = decimal(QStringLiteral("vBCRet"));
        t.retTransp.pICMSRet = decimal(QStringLiteral("pICMSRet"));
        t.retTransp.vICMSRet = decimal(QStringLiteral("vICMSRet"));
        t.retTransp.CFOP = esp(QStringLiteral("CFOP"));
        t.retTransp.cMunFG = inteiro(QStringLiteral("cMunFG"));
    }
    auto veiculo = [this](TVeiculo &v) {
        v.placa = texto(QStringLiteral("placa"));
        v.UF = texto(QStringLiteral("UF"));
        v.RNTC = texto(QStringLiteral("RNTC"));
    };
    if (extrai(2, QStringLiteral("veicTransp")))
        veiculo(t.veicTransp);
    for (const int elementoi : todos(2, QStringLiteral("reboque"))) if (entrar(2, elementoi))
        veiculo(*t.Reboque.New());
    for (const int elementoi : todos(2, QStringLiteral("vol"))) if (entrar(2, elementoi)) {
        TVolCollectionItem &v = *t.Vol.New();
        v.qVol = inteiro(QStringLiteral("qVol"));
        v.esp = texto(QStringLiteral("esp"));
        v.marca = texto(QStringLiteral("marca"));
        v.nVol = texto(QStringLiteral("nVol"));
        v.pesoL = decimal(QStringLiteral("pesoL"));
        v.pesoB = decimal(QStringLiteral("pesoB"));
        for (const int elementoj : todos(3, QStringLiteral("lacres"))) if (entrar(3, elementoj))
            v.Lacres.New()->nLacre = texto(QStringLiteral("nLacre"));
    }
}

void TNFeR::lerCobr()
{
    TCobr &c = m_nfe->Cobr;
    if (!extrai(1, QStringLiteral("cobr")))
        return;
    if (extrai(2, QStringLiteral("fat"))) {
        c.Fat.nFat = texto(QStringLiteral("nFat"));
        c.Fat.vOrig = decimal(QStringLiteral("vOrig"));
        c.Fat.vDesc = decimal(QStringLiteral("vDesc"));
        c.Fat.vLiq = decimal(QStringLiteral("vLiq"));
    }
    for (const int elementoi : todos(2, QStringLiteral("dup"))) if (entrar(2, elementoi)) {
        TDupCollectionItem &d = *c.Dup.New();
        d.nDup = texto(QStringLiteral("nDup"));
        d.dVenc = data(tcDat, QStringLiteral("dVenc"));
        d.vDup = decimal(QStringLiteral("vDup"));
    }
}

void TNFeR::lerPag()
{
    if (m_versao < 3.10 - 1e-9)
        return;
    TpagCollection &pag = m_nfe->pag;
    pag.Clear();
    auto entrada = [this, &pag](int nivel) {
        TpagCollectionItem &p = *pag.New();
        enumerado(p.indPag, QStringLiteral("indPag"), &StrToIndPag);
        enumerado(p.tPag, QStringLiteral("tPag"), &StrToTPag);
        p.xPag = texto(QStringLiteral("xPag"));
        p.vPag = decimal(QStringLiteral("vPag"));
        if (extrai(nivel + 1, QStringLiteral("card"))) {
            enumerado(p.tpIntegra, QStringLiteral("tpIntegra"), &StrToTpIntegra);
            p.CNPJ = texto(QStringLiteral("CNPJ"));
            enumerado(p.tBand, QStringLiteral("tBand"), &StrToTBand);
            p.cAut = texto(QStringLiteral("cAut"));
        }
    };
    if (m_versao >= 4.0 - 1e-9) {
        if (!extrai(1, QStringLiteral("pag")))
            return;
        pag.vTroco = decimal(QStringLiteral("vTroco"));
        for (const int elementoi : todos(2, QStringLiteral("detPag"))) if (entrar(2, elementoi))
            entrada(2);
    } else {
        for (const int elementoi : todos(1, QStringLiteral("pag"))) if (entrar(1, elementoi))
            entrada(1);
    }
}

void TNFeR::lerInfAdic()
{
    TInfAdic &ia = m_nfe->InfAdic;
    if (!extrai(1, QStringLiteral("infAdic")))
        return;
    ia.infAdFisco = texto(QStringLiteral("infAdFisco"));
    ia.infCpl = texto(QStringLiteral("infCpl"));
    // obsCont and obsFisco: the field's name in the xCampo attribute, its text in xTexto.
    auto observacoes = [this](auto &lista, const QString &tag) {
        for (const int elementoi : todos(2, tag)) if (entrar(2, elementoi)) {
            auto &o = *lista.New();
            o.xCampo = atributo(QStringLiteral("xCampo"));
            o.xTexto = texto(QStringLiteral("xTexto"));
        }
    };
    observacoes(ia.obsCont, QStringLiteral("obsCont"));
    observacoes(ia.obsFisco, QStringLiteral("obsFisco"));
    for (const int elementoi : todos(2, QStringLiteral("procRef"))) if (entrar(2, elementoi)) {
        TprocRefCollectionItem &p = *ia.procRef.New();
        p.nProc = texto(QStringLiteral("nProc"));
        enumerado(p.indProc, QStringLiteral("indProc"), &StrToIndProc);
    }
}

void TNFeR::lerFinais()
{
    TNFe &nfe = *m_nfe;
    if (extrai(1, QStringLiteral("exporta"))) {
        nfe.exporta.UFembarq = texto(QStringLiteral("UFEmbarq"));
        nfe.exporta.xLocEmbarq = texto(QStringLiteral("xLocEmbarq"));
        nfe.exporta.UFSaidaPais = texto(QStringLiteral("UFSaidaPais"));
        nfe.exporta.xLocExporta = texto(QStringLiteral("xLocExporta"));
        nfe.exporta.xLocDespacho = texto(QStringLiteral("xLocDespacho"));
    }
    if (extrai(1, QStringLiteral("compra"))) {
        nfe.compra.xNEmp = texto(QStringLiteral("xNEmp"));
        nfe.compra.xPed = texto(QStringLiteral("xPed"));
        nfe.compra.xCont = texto(QStringLiteral("xCont"));
    }
    if (extrai(1, QStringLiteral("cana"))) {
        TCana &c = nfe.cana;
        c.safra = texto(QStringLiteral("safra"));
        c.ref = texto(QStringLiteral("ref"));
        c.qTotMes = duplo(QStringLiteral("qTotMes"));
        c.qTotAnt = duplo(QStringLiteral("qTotAnt"));
        c.qTotGer = duplo(QStringLiteral("qTotGer"));
        c.vFor = decimal(QStringLiteral("vFor"));
        c.vTotDed = decimal(QStringLiteral("vTotDed"));
        c.vLiqFor = decimal(QStringLiteral("vLiqFor"));
        for (const int elementoi : todos(2, QStringLiteral("forDia"))) if (entrar(2, elementoi)) {
            TForDiaCollectionItem &f = *c.fordia.New();
            f.dia = atributo(QStringLiteral("dia")).toInt();
            f.qtde = decimal(QStringLiteral("qtde"));
        }
        for (const int elementoi : todos(2, QStringLiteral("deduc"))) if (entrar(2, elementoi)) {
            TDeducCollectionItem &d = *c.deduc.New();
            d.xDed = texto(QStringLiteral("xDed"));
            d.vDed = decimal(QStringLiteral("vDed"));
        }
    }
    if (extrai(1, QStringLiteral("infRespTec"))) {
        TinfRespTec &r = nfe.infRespTec;
        r.CNPJ = texto(QStringLiteral("CNPJ"));
        r.xContato = texto(QStringLiteral("xContato"));
        r.email = texto(QStringLiteral("email"));
        r.fone = texto(QStringLiteral("fone"));
        r.idCSRT = inteiro(QStringLiteral("idCSRT"));
        r.hashCSRT = texto(QStringLiteral("hashCSRT"));
    }
    if (entrar(1, procurar(0, QStringLiteral("Signature")))) {
        TSignature &s = nfe.signature;
        // The URI is an attribute of the Reference element inside SignedInfo.
        const int referencia = procurar(m_grupo, QStringLiteral("Reference"));
        if (referencia >= 0)
            s.URI = atributo(QStringLiteral("URI"), referencia);
        s.DigestValue = texto(QStringLiteral("DigestValue"));
        s.SignatureValue = texto(QStringLiteral("SignatureValue"));
        s.X509Certificate = texto(QStringLiteral("X509Certificate"));
    }
    if (entrar(1, procurar(0, QStringLiteral("infNFeSupl")))) {
        nfe.infNFeSupl.qrCode = texto(QStringLiteral("qrCode"));
        nfe.infNFeSupl.urlChave = texto(QStringLiteral("urlChave"));
    }
    if (entrar(1, procurar(0, QStringLiteral("protNFe")))) {
        TProcNFe &p = nfe.procNFe;
        enumerado(p.tpAmb, QStringLiteral("tpAmb"), &StrToTpAmb);
        p.verAplic = texto(QStringLiteral("verAplic"));
        p.chNFe = texto(QStringLiteral("chNFe"));
        p.dhRecbto = data(tcDatHor, QStringLiteral("dhRecbto"));
        p.nProt = texto(QStringLiteral("nProt"));
        p.digVal = texto(QStringLiteral("digVal"));
        p.cStat = inteiro(QStringLiteral("cStat"));
        p.xMotivo = texto(QStringLiteral("xMotivo"));
        p.cMsg = inteiro(QStringLiteral("cMsg"));
        p.xMsg = texto(QStringLiteral("xMsg"));
    }
}

} // namespace corvane::nfce
