// Qt models over the sale session: the sale grid (one row per grid line, the till's named
// columns; only Texto is shown) and the coupon heading. They follow the session's signals;
// lines are only appended during a sale, so a registration costs one row insertion.
#pragma once

#include "sale/core/estadovenda.h"

#include <QAbstractListModel>
#include <QAbstractTableModel>
#include <QCache>
#include <QImage>
#include <QStyledItemDelegate>

namespace corvane::sale {

class SessaoVenda;

class ModeloGridVenda : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Coluna {
        Texto, Tipo, Item, Codigo, Produto, Qtde, Preco, Desconto, Acrescimo, Total, Aliquota, CST, Unidade,
        Cancelado, Tamanho, Cor, Grade, CodigoBarras, Grupo, SubGrupo, NumeroColunas
    };

    explicit ModeloGridVenda(SessaoVenda &sessao, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    SessaoVenda &m_sessao;
    int m_linhas = 0;
};

class ModeloTopoVenda : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit ModeloTopoVenda(SessaoVenda &sessao, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    SessaoVenda &m_sessao;
};

// An item line of the grid (`linha`, HTML-escaped, the name cut to its 15 printed places) shown
// `caracteres` wide: the name `nome` takes the room beyond the printed line, as far as it goes.
QString linhaNaLargura(const QString &linha, const QString &nome, int caracteres);

// Draws a cell's text as the small HTML the grid lines use (italic, bold, font colour and
// size), blanks kept, in a fixed-width font.
// A cell is laid out and drawn once: its picture is kept (keyed by its text, font, size, colours
// and the surface's format) and copied when the view paints it again, as it does for every
// visible line at each new item. The picture is the cell as drawn on the surface itself (its
// background filled first), so a copy is the same pixels.
class DelegadoHtml : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    // Pictures of the cells drawn lately; the cost is in pixels.
    mutable QCache<QString, QImage> m_quadros{3'000'000};
};

} // namespace corvane::sale
