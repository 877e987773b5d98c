// TNFeR: reads the XML of a note (a plain note, a signed note or an nfeProc envelope; layouts
// 2.00, 3.10 and 4.00) into a note tree.
//
// The caller puts the text in Leitor().setArquivo() and calls LerXml. The text is indexed in one
// pass (every element with its content span), so reading is linear in the size of the note. The
// tree is always filled from scratch: whatever it held before (an earlier note, a half-built one)
// is cleared first, so nothing of another note survives. A document that is not a whole note is
// refused with EFiscalDFeException and leaves the tree empty: a truncated or malformed text (an
// element left open, closing tags that do not match), an item whose nItem is not a whole number, a
// note without its total group, an infNFe without the digits of its Id ("Não encontrei o atributo:
// Id") or with a version that is not a number ("Não encontrei o atributo: versao"). A note is never
// read as a note with fewer items.
#pragma once

#include "nfce/model/leitor.h"
#include "nfce/model/nfe/nfe.h"

#include <QList>
#include <QVarLengthArray>

#include <array>
#include <vector>

namespace corvane::nfce {

class TNFeR
{
public:
    // The tree is not owned and must outlive the reader.
    explicit TNFeR(TNFe *AOwner);

    TLeitor &Leitor() { return m_leitor; }
    TNFe *NFe() const { return m_nfe; }

    // Reads Leitor().Arquivo() into the tree; true, or throws EFiscalDFeException.
    bool LerXml();

    // The names of the elements the reader asks for, each a number fixed when the program is built
    // (listed in the reader's unit); any other name of the text is one number for "unknown".
    enum class Marca : quint16;

private:
    void lerDocumento();
    void lerIde();
    void lerEmit();
    void lerDest();
    template <typename T>
    void lerCamposEndereco(T &endereco);
    void lerEndereco(TEndereco &endereco);
    void lerLocal(TLocal &local, Marca tag);
    void lerItens();
    void lerItem(TDetCollectionItem &det);
    void lerProd(TProd &prod);
    template <typename T>
    void lerLote(T &lote);
    void lerImposto(TDetCollectionItem &det);
    // The amounts of a PIS/COFINS group or substitution group, which differ only in the tags of the
    // rate and the value; false when the group is absent (the fields are then left as they are).
    struct CamposPisCofins
    {
        Decimal4 *vBC, *aliq, *valor, *qBCProd, *vAliqProd;
    };
    bool lerPisCofins(Marca grupo, Marca tagAliq, Marca tagValor, const CamposPisCofins &campos);
    void lerTotal();
    void lerTransp();
    void lerCobr();
    void lerPag();
    void lerInfAdic();
    void lerFinais();

    // The element index of the text (built once per read) and the walk over it: level 0 is the
    // root element, extrai/entrar set a level (and the current group) like the tag reader's
    // rExtrai, and the field readers read the first element of a name inside the current group.
    struct Elemento
    {
        qsizetype abre = 0;           // the "<" of the start tag; the name follows it
        qsizetype inicioConteudo = 0; // after the start tag's ">"
        qsizetype fimConteudo = 0;    // the "<" of the end tag
        int ultimo = 0;               // index of the last descendant (itself when none)
        int numero = 0;               // the name's Marca, or the number for unknown names
        int tamanhoNome = 0;
    };
    static constexpr int NiveisMaximos = 8;
    QStringView nomeDe(const Elemento &e) const
    {
        return QStringView(m_xml.constData() + e.abre + 1, e.tamanhoNome);
    }
    // The first element of each name inside a group, made in one pass over the group's elements
    // when a field of the group is first read; a few groups are kept (an item's groups are read in
    // turn). A group's field is then found by its name's number at once.
    static constexpr int Tabelas = 8;
    struct Entrada
    {
        quint32 selo = 0; // the selo of the table that wrote it
        int elemento = -1;
    };
    struct Tabela
    {
        int grupo = -1;
        quint32 selo = 0;            // marks the entries this table wrote
        Entrada *entradas = nullptr; // by name number
    };
    int primeiroNoGrupo(int grupo, int numero) const;
    int montarTabela(int grupo) const;

    void indexar(const QString &xml);
    int procurar(int pai, Marca tag) const;
    int filho(int pai, Marca tag) const;
    QVarLengthArray<int, 16> todos(int nivel, Marca tag) const;
    bool extrai(int nivel, Marca tag);
    bool entrar(int nivel, int elemento);
    // The field's content inside the current group, blanks at the ends trimmed; empty when the
    // group has no such field. The current group's table answers at once.
    QStringView conteudo(Marca tag) const
    {
        const Tabela &tabela = m_tabelas[std::size_t(m_ultimaTabela)];
        int e;
        if (tabela.grupo == m_grupo && m_grupo >= 0) {
            const Entrada &entrada = tabela.entradas[std::size_t(tag)];
            if (entrada.selo != tabela.selo)
                return QStringView();
            e = entrada.elemento;
        } else {
            e = procurar(m_grupo, tag);
            if (e < 0)
                return QStringView();
        }
        const Elemento &el = m_elementos[std::size_t(e)];
        const QStringView c(m_xml.constData() + el.inicioConteudo, el.fimConteudo - el.inicioConteudo);
        return c.isEmpty() || (!c.front().isSpace() && !c.back().isSpace()) ? c : c.trimmed();
    }
    // A text without entities as a QString; a short one (a code, a unit) is shared with the same
    // text read before, since the items of a note repeat them.
    QString textoSimples(QStringView c);
    // The raw value of an attribute (the current group's when no element is given); false when
    // the start tag has no such attribute.
    bool valorDoAtributo(const QString &nome, int elemento, QStringView *valor) const;

    QString texto(Marca tag);
    QString esp(Marca tag);
    QString cnpjcpf();
    int inteiro(Marca tag);
    Decimal4 decimal(Marca tag);
    double duplo(Marca tag);
    QDateTime data(TTipoCampo tipo, Marca tag);
    QTime hora(Marca tag);
    // An attribute of an element's start tag (the current group when none is given).
    QString atributo(const QString &nome, int elemento = -1) const;
    // Converts the field's text with the converter, or leaves `valor` as it is when the field is
    // missing or empty.
    template <typename E>
    void enumerado(E &valor, Marca tag, E (*conversor)(bool &, const QString &));

    TNFe *m_nfe;
    TLeitor m_leitor;
    double m_versao = 2;
    QString m_xml;
    std::vector<Elemento> m_elementos;
    std::vector<int> m_pilha; // the open elements while indexing
    mutable std::array<Tabela, Tabelas> m_tabelas{};
    mutable int m_proximaTabela = 0;
    mutable int m_ultimaTabela = 0;
    mutable std::vector<Entrada> m_entradas; // the tables' entries, table after table
    mutable quint32 m_selo = 0;
    std::vector<int> m_primeiroNoTexto;      // by name number: its first element in the text, or -1
    // Codes the converters were given and what they answered (the converters are plain functions
    // of the text): the codes of a note repeat item after item.
    struct MemoCodigo
    {
        const void *conversor = nullptr;
        char16_t codigo[4] = {};
        int tamanho = -1;
        int valor = 0;
    };
    std::array<MemoCodigo, 256> m_memoCodigos{}; // by the converter's address and the code
    std::size_t m_memoAlterna = 0;
    std::array<QString, 64> m_textosCurtos; // by a hash of the text
    std::array<int, NiveisMaximos> m_nivel{};
    int m_grupo = -1;
};

} // namespace corvane::nfce
