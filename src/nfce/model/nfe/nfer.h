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

private:
    void lerDocumento();
    void lerIde();
    void lerEmit();
    void lerDest();
    template <typename T>
    void lerCamposEndereco(T &endereco);
    void lerEndereco(TEndereco &endereco);
    void lerLocal(TLocal &local, const QString &tag);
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
    bool lerPisCofins(const QString &grupo, const QString &tagAliq, const QString &tagValor,
                      const CamposPisCofins &campos);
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
        QStringView nome;
        int numero = -1;              // the name's number (Nomes)
        int ultimo = 0;               // index of the last descendant (itself when none)
        qsizetype abre = 0;           // the "<" of the start tag
        qsizetype inicioConteudo = 0; // after the start tag's ">"
        qsizetype fimConteudo = 0;    // the "<" of the end tag
    };
    static constexpr int NiveisMaximos = 8;
    // The element names of the text, each with a number: a name is found by its hash.
    class Nomes
    {
    public:
        void limpar();
        // The name's number, a new one for a name not met before.
        int numero(QStringView nome);
        // The name's number, or -1.
        int achar(QStringView nome) const;
        int quantos() const { return m_usadas; }

    private:
        struct Vaga
        {
            QStringView nome;
            int numero = -1;
        };
        static std::size_t hash(QStringView nome);
        void crescer();
        std::vector<Vaga> m_vagas = std::vector<Vaga>(256);
        int m_usadas = 0;
    };
    // The first element of each name inside a group, made in one pass over the group's elements
    // when a field of the group is first read; a few groups are kept (an item's groups are read in
    // turn). A group's field is then found by its name's number at once.
    static constexpr int Tabelas = 8;
    struct Tabela
    {
        int grupo = -1;
        quint32 selo = 0; // marks the entries this table wrote
    };
    int primeiroNoGrupo(int grupo, int numero) const;

    void indexar(const QString &xml);
    int numeroDe(const QString &tag) const;
    int procurar(int pai, const QString &tag) const;
    int filho(int pai, const QString &tag) const;
    QVarLengthArray<int, 16> todos(int nivel, const QString &tag) const;
    bool extrai(int nivel, const QString &tag);
    bool entrar(int nivel, int elemento);
    QStringView conteudo(const QString &tag) const;

    QString texto(const QString &tag);
    QString esp(const QString &tag);
    QString cnpjcpf();
    int inteiro(const QString &tag);
    Decimal4 decimal(const QString &tag);
    double duplo(const QString &tag);
    QDateTime data(TTipoCampo tipo, const QString &tag);
    QTime hora(const QString &tag);
    // An attribute of an element's start tag (the current group when none is given).
    QString atributo(const QString &nome, int elemento = -1) const;
    // Converts the field's text with the converter, or leaves `valor` as it is when the field is
    // missing or empty.
    template <typename E>
    void enumerado(E &valor, const QString &tag, E (*conversor)(bool &, const QString &));

    TNFe *m_nfe;
    TLeitor m_leitor;
    double m_versao = 2;
    QString m_xml;
    std::vector<Elemento> m_elementos;
    Nomes m_nomes;
    mutable std::array<Tabela, Tabelas> m_tabelas{};
    mutable int m_proximaTabela = 0;
    mutable int m_ultimaTabela = 0;
    mutable std::vector<int> m_primeiros;    // by table and name number
    mutable std::vector<quint32> m_selos;    // the same places: the selo of the table that wrote each
    mutable quint32 m_selo = 0;
    struct MemoNome
    {
        const QChar *texto = nullptr;
        qint32 tamanho = 0;
        qint32 numero = -1;
        quint32 geracao = 0;
    };
    mutable std::array<MemoNome, 512> m_memoNomes{}; // by the literal's address, probed in turn
    quint32 m_geracaoNomes = 0;
    std::array<int, NiveisMaximos> m_nivel{};
    int m_grupo = -1;
};

} // namespace corvane::nfce
