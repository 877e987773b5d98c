#include "sale/ui/modelosvenda.h"

#include "sale/core/formatos.h"

#include "sale/core/sessaovenda.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QFontMetrics>
#include <QTextDocument>

namespace corvane::sale {

ModeloGridVenda::ModeloGridVenda(SessaoVenda &sessao, QObject *parent) : QAbstractTableModel(parent), m_sessao(sessao)
{
    m_linhas = int(sessao.grid().size());
    connect(&sessao, &SessaoVenda::linhasInseridas, this, [this](int primeira, int ultima) {
        beginInsertRows(QModelIndex(), primeira, ultima);
        m_linhas = int(m_sessao.grid().size());
        endInsertRows();
    });
    connect(&sessao, &SessaoVenda::linhaMudou, this, [this](int linha) {
        emit dataChanged(index(linha, 0), index(linha, NumeroColunas - 1));
    });
    connect(&sessao, &SessaoVenda::gridLimpo, this, [this] {
        beginResetModel();
        m_linhas = int(m_sessao.grid().size());
        endResetModel();
    });
}

int ModeloGridVenda::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_linhas;
}

int ModeloGridVenda::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : NumeroColunas;
}

QVariant ModeloGridVenda::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_sessao.grid().size())
        return QVariant();
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    const LinhaGrid &l = m_sessao.grid().at(index.row());
    switch (index.column()) {
    case Texto: return l.Texto;
    case Tipo: return l.tipoNumero();
    case Item: return l.Item;
    case Codigo: return l.Codigo;
    case Produto: return l.Produto;
    case Qtde: return l.Qtde;
    case Preco: return l.Preco;
    case Desconto: return l.Desconto;
    case Acrescimo: return l.Acrescimo;
    case Total: return l.Total;
    case Aliquota: return l.Aliquota;
    case CST: return l.CST;
    case Unidade: return l.Unidade;
    case Cancelado: return l.Cancelado ? 1 : 0;
    case Tamanho: return l.Tamanho;
    case Cor: return l.Cor;
    case Grade: return l.Grade;
    case CodigoBarras: return l.CodigoBarras;
    case Grupo: return l.Grupo;
    case SubGrupo: return l.SubGrupo;
    default: return QVariant();
    }
}

QVariant ModeloGridVenda::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const char *nomes[] = {"Texto", "Tipo", "Item", "Codigo", "Produto", "Qtde.", "Preço", "Desconto",
                                  "Acrescimo", "Total", "Aliquota", "CST", "Unidade", "Cancelado", "Tamanho", "Cor",
                                  "Grade", "Codigo de Barras", "Grupo", "SubGrupo"};
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < NumeroColunas)
        return QString::fromUtf8(nomes[section]);
    return QVariant();
}

ModeloTopoVenda::ModeloTopoVenda(SessaoVenda &sessao, QObject *parent) : QAbstractListModel(parent), m_sessao(sessao)
{
    connect(&sessao, &SessaoVenda::topoMudou, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

int ModeloTopoVenda::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_sessao.grid_topo().size());
}

QVariant ModeloTopoVenda::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_sessao.grid_topo().size() || role != Qt::DisplayRole)
        return QVariant();
    const QString &linha = m_sessao.grid_topo().at(index.row());
    // Heading lines without markup are plain text: escape them for the HTML delegate.
    return linha.startsWith(QLatin1Char('<')) ? linha : linha.toHtmlEscaped();
}

namespace {

void preparaDocumento(QTextDocument &doc, const QStyleOptionViewItem &option, const QString &html)
{
    doc.setDefaultFont(option.font);
    doc.setDocumentMargin(1);
    doc.setHtml(QStringLiteral("<span style=\"white-space: pre\">") + html + QStringLiteral("</span>"));
}

} // namespace

QString linhaNaLargura(const QString &linha, const QString &nome, int caracteres)
{
    // "0001 000001 " then the name in 15 places.
    constexpr int Inicio = 12;
    constexpr int Largura = 15;
    const QString campo = preenche(nome, Largura).toHtmlEscaped();
    if (nome.size() <= Largura || linha.mid(Inicio, campo.size()) != campo)
        return linha;
    const int visivel = int(linha.size()) - int(campo.size()) + Largura;
    const int sobra = qMin(caracteres - visivel, int(nome.size()) - Largura);
    if (sobra <= 0)
        return linha;
    return linha.left(Inicio) + preenche(nome, Largura + sobra).toHtmlEscaped() + linha.mid(Inicio + campo.size());
}

void DelegadoHtml::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opcao = option;
    initStyleOption(&opcao, index);
    painter->save();
    if (opcao.state & QStyle::State_Selected)
        painter->fillRect(opcao.rect, opcao.palette.highlight());
    QString texto = index.data().toString();
    // An item's name uses the width the grid has beyond the printed line.
    const int tipo = index.sibling(index.row(), ModeloGridVenda::Tipo).data().toInt();
    if (index.column() == ModeloGridVenda::Texto && (tipo == 1 || tipo == 3)) {
        const int caracteres = (opcao.rect.width() - 4) / qMax(1, QFontMetrics(opcao.font).horizontalAdvance(QLatin1Char('0')));
        texto = linhaNaLargura(texto, index.sibling(index.row(), ModeloGridVenda::Produto).data().toString(),
                               caracteres);
    }
    QTextDocument doc;
    preparaDocumento(doc, opcao, texto);
    painter->translate(opcao.rect.topLeft());
    painter->setClipRect(opcao.rect.translated(-opcao.rect.topLeft()));
    QAbstractTextDocumentLayout::PaintContext contexto;
    contexto.palette = opcao.palette;
    doc.documentLayout()->draw(painter, contexto);
    painter->restore();
}

QSize DelegadoHtml::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opcao = option;
    initStyleOption(&opcao, index);
    QTextDocument doc;
    preparaDocumento(doc, opcao, index.data().toString());
    return QSize(int(doc.idealWidth()), int(doc.size().height()));
}

} // namespace corvane::sale
