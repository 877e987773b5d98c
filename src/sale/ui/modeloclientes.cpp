/*
 * Presents a list of customer rows as a flat table whose columns the caller chooses, each column
 * pairing a field with its header text. `setLinhas` replaces every row in one reset. `data` maps a
 * column's field to the matching member of the row, formats the five money fields with two decimal
 * places, and right-aligns those fields and the code. `headerData` answers with the caller's
 * header texts.
 */
#include "sale/ui/modeloclientes.h"

#include "core/money.h"

namespace corvane::sale {

ModeloClientes::ModeloClientes(QList<QPair<Campo, QString>> colunas, QObject *parent)
    : QAbstractTableModel(parent), m_colunas(std::move(colunas))
{
}

void ModeloClientes::setLinhas(QList<LinhaCliente> linhas)
{
    // Views drop their indexes into the old list at the begin call and read the new counts at the
    // end call, so the swap must sit between the two.
    beginResetModel();
    m_linhas = std::move(linhas);
    endResetModel();
}

int ModeloClientes::rowCount(const QModelIndex &parent) const
{
    // The table is flat: a valid parent has no children, so only the root reports rows.
    return parent.isValid() ? 0 : int(m_linhas.size());
}

int ModeloClientes::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_colunas.size());
}

QVariant ModeloClientes::data(const QModelIndex &index, int role) const
{
    // A stale or out-of-range index gets an empty value instead of a read past either list.
    if (!index.isValid() || index.row() >= m_linhas.size() || index.column() >= m_colunas.size())
        return {};
    const Campo campo = m_colunas.at(index.column()).first;
    // These are the money fields; together with Codigo they are the right-aligned columns, and
    // every other field takes the view's default alignment.
    const bool valor = campo == Limite || campo == Utilizado || campo == Disponivel || campo == PrecoAPrazo
                       || campo == PrecoAVista;
    if (role == Qt::TextAlignmentRole)
        return valor || campo == Codigo ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
    // Only display text is served, so editing, tooltip and other roles get nothing.
    if (role != Qt::DisplayRole)
        return {};
    const LinhaCliente &c = m_linhas.at(index.row());
    switch (campo) {
    case Codigo: return c.codigo;
    case Cpf: return c.cpf;
    case Nome: return c.nome;
    case Endereco: return c.endereco;
    case Complemento: return c.complemento;
    case Bairro: return c.bairro;
    case Cidade: return c.cidade;
    case Uf: return c.uf;
    case Cep: return c.cep;
    case Situacao: return c.situacao;
    case Obs: return c.obs;
    // Money reaches the view as formatted text with two decimal places, not as a number.
    case Limite: return core::formataValor(c.limite, 2);
    case Utilizado: return core::formataValor(c.utilizado, 2);
    case Disponivel: return core::formataValor(c.disponivel, 2);
    case Atualizado: return c.atualizado;
    case PrecoAPrazo: return core::formataValor(c.precoAPrazo, 2);
    case PrecoAVista: return core::formataValor(c.precoAVista, 2);
    case EndNum: return c.endNum;
    case CodigoMunicipio: return c.codigoMunicipio;
    }
    return {};
}

QVariant ModeloClientes::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers, other roles and sections past the chosen columns fall back to the base
    // class.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section >= m_colunas.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    return m_colunas.at(section).second;
}

} // namespace corvane::sale
