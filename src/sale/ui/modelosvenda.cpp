/*
 * Supplies Qt views with the sale session's coupon and an HTML cell painter. `ModeloGridVenda`
 * exposes each grid line as a row with twenty named columns, and `ModeloTopoVenda` exposes the
 * heading lines as a list. Both models read the session on demand and turn the session's signals
 * into row insertions, row changes and resets. `DelegadoHtml` lays out a cell's text as HTML. When
 * the painter draws straight onto an image at whole-pixel offsets, it keeps a picture of each
 * cell, keyed by everything that affects its pixels, and copies that picture on later paints.
 */
#include "sale/ui/modelosvenda.h"

#include "sale/core/formatos.h"

#include "sale/core/sessaovenda.h"

#include <QAbstractItemView>
#include <QAbstractTextDocumentLayout>
#include <QPaintEngine>
#include <QPainter>
#include <QFontMetrics>
#include <QTextDocument>

namespace corvane::sale {

ModeloGridVenda::ModeloGridVenda(SessaoVenda &sessao, QObject *parent) : QAbstractTableModel(parent), m_sessao(sessao)
{
    // `m_linhas` is a cached row count. Because `rowCount` reads this cache rather than the
    // session, the count the view sees changes only between the begin and end calls, even though
    // the session has already appended the rows.
    m_linhas = int(sessao.grid().size());
    // `primeira` and `ultima` are inclusive, as `beginInsertRows` expects: one line appended at
    // row 5 arrives as (5, 5).
    connect(&sessao, &SessaoVenda::linhasInseridas, this, [this](int primeira, int ultima) {
        beginInsertRows(QModelIndex(), primeira, ultima);
        m_linhas = int(m_sessao.grid().size());
        endInsertRows();
    });
    connect(&sessao, &SessaoVenda::linhaMudou, this, [this](int linha) {
        // A changed line refreshes every column of its row, from 0 through NumeroColunas - 1.
        emit dataChanged(index(linha, 0), index(linha, NumeroColunas - 1));
    });
    // A cleared grid resets the model, and the cached count is read again inside the reset.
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
    // The bound is the session's grid itself, so a row past the cached count is still refused once
    // the session has shrunk.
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
    // The flag reaches the view as 1 or 0.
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
    // The twenty names follow the order of `Coluna`; a column added to the enum needs its name
    // here at the same position.
    static const char *nomes[] = {"Texto", "Tipo", "Item", "Codigo", "Produto", "Qtde.", "Preço", "Desconto",
                                  "Acrescimo", "Total", "Aliquota", "CST", "Unidade", "Cancelado", "Tamanho", "Cor",
                                  "Grade", "Codigo de Barras", "Grupo", "SubGrupo"};
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < NumeroColunas)
        return QString::fromUtf8(nomes[section]);
    return QVariant();
}

ModeloTopoVenda::ModeloTopoVenda(SessaoVenda &sessao, QObject *parent) : QAbstractListModel(parent), m_sessao(sessao)
{
    // Any change to the heading resets the whole list. The model caches nothing, so there is
    // nothing to update between the begin and end calls.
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

// `paint` and `sizeHint` both lay out through this function, so the size measured is the size
// drawn. The pre style keeps runs of blanks, which hold the columns of the fixed-width lines.
void preparaDocumento(QTextDocument &doc, const QStyleOptionViewItem &option, const QString &html)
{
    doc.setDefaultFont(option.font);
    doc.setDocumentMargin(1);
    doc.setHtml(QStringLiteral("<span style=\"white-space: pre\">") + html + QStringLiteral("</span>"));
}

} // namespace

// Example: with a 30-character name, a line of 40 visible characters and a cell 50 characters
// wide, `visivel` is 40 and `sobra` is min(10, 15) = 10. The name field is then rebuilt 25 places
// wide. `visivel` counts the name field as its 15 printed places, whatever its escaped length.
QString linhaNaLargura(const QString &linha, const QString &nome, int caracteres)
{
    // "0001 000001 " then the name in 15 places.
    constexpr int Inicio = 12;
    constexpr int Largura = 15;
    const QString campo = preenche(nome, Largura).toHtmlEscaped();
    // The line comes back unchanged when the name already fits in 15 places or when the cut name
    // is not found 12 characters in.
    if (nome.size() <= Largura || linha.mid(Inicio, campo.size()) != campo)
        return linha;
    const int visivel = int(linha.size()) - int(campo.size()) + Largura;
    const int sobra = qMin(caracteres - visivel, int(nome.size()) - Largura);
    // Zero or less means the cell is no wider than the line, or the name has nothing left to show.
    if (sobra <= 0)
        return linha;
    // The first 12 characters and everything after the old name field are kept as they were.
    return linha.left(Inicio) + preenche(nome, Largura + sobra).toHtmlEscaped() + linha.mid(Inicio + campo.size());
}

namespace {

// Draws `texto` as the cell's HTML at the painter's origin, clipped to `tamanho`.
void desenhaCelula(QPainter *painter, const QStyleOptionViewItem &opcao, const QString &texto, const QSize &tamanho)
{
    // The text is drawn at the origin because the caller has either translated the painter to the
    // cell or is drawing into a picture the size of the cell.
    QTextDocument doc;
    preparaDocumento(doc, opcao, texto);
    painter->setClipRect(QRect(QPoint(0, 0), tamanho));
    QAbstractTextDocumentLayout::PaintContext contexto;
    contexto.palette = opcao.palette;
    doc.documentLayout()->draw(painter, contexto);
}

// The surface the painter draws on when a cell's picture can stand for drawing on it: an image
// (the window's backing store), moved by whole pixels only, fully opaque painting.
const QImage *superficieCopiavel(const QPainter *painter)
{
    const QPaintEngine *motor = painter->paintEngine();
    const QPaintDevice *d = motor ? motor->paintDevice() : nullptr;
    // Only an image surface can have its pixels reproduced by copying a picture onto it.
    if (!d || d->devType() != QInternal::Image)
        return nullptr;
    const QTransform t = painter->deviceTransform();
    // Rotation, scaling, fractional offsets, partial opacity or another composition mode would
    // make a copied picture differ from drawing in place.
    if (t.type() > QTransform::TxTranslate || t.dx() != qRound(t.dx()) || t.dy() != qRound(t.dy())
        || painter->opacity() < 1 || painter->compositionMode() != QPainter::CompositionMode_SourceOver)
        return nullptr;
    return static_cast<const QImage *>(d);
}

} // namespace

void DelegadoHtml::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opcao = option;
    initStyleOption(&opcao, index);
    QString texto = index.data().toString();
    // An item's name uses the width the grid has beyond the printed line.
    const int tipo = index.sibling(index.row(), ModeloGridVenda::Tipo).data().toInt();
    // Only the Texto cells of lines typed 1 or 3 are widened; every other cell keeps its text as
    // the session wrote it.
    if (index.column() == ModeloGridVenda::Texto && (tipo == 1 || tipo == 3)) {
        // The width of '0' gives characters per pixel, and `qMax` guards against a zero advance.
        // Example: a 404-pixel cell with 8-pixel digits gives (404 - 4) / 8 = 50 characters.
        const int caracteres = (opcao.rect.width() - 4) / qMax(1, QFontMetrics(opcao.font).horizontalAdvance(QLatin1Char('0')));
        texto = linhaNaLargura(texto, index.sibling(index.row(), ModeloGridVenda::Produto).data().toString(),
                               caracteres);
    }
    const bool selecionada = opcao.state & QStyle::State_Selected;
    // What lies under the text: the highlight, or the view's own background.
    const QWidget *vista = opcao.widget ? opcao.widget : qobject_cast<const QWidget *>(parent());
    const QAbstractItemView *itens = qobject_cast<const QAbstractItemView *>(vista);
    const QWidget *area = itens ? itens->viewport() : vista;
    // An unselected cell has no brush when the view fills no background of its own, and that case
    // always takes the uncached path.
    const QBrush fundo = selecionada ? opcao.palette.highlight()
                                     : (area && area->autoFillBackground() ? area->palette().brush(area->backgroundRole())
                                                                           : QBrush());
    const QImage *superficie = superficieCopiavel(painter);
    const qreal dpr = superficie ? superficie->devicePixelRatio() : 1;
    const QSize pixels = opcao.rect.size() * dpr;
    // Cells that cannot be cached are drawn directly. A cell bigger than the cache's whole cost is
    // among them, because `QCache` refuses to store such an object. For example, 2000 × 1600 =
    // 3,200,000 pixels is over the 3,000,000 limit.
    if (!superficie || opcao.rect.isEmpty() || fundo.style() != Qt::SolidPattern || !fundo.isOpaque()
        || qint64(pixels.width()) * pixels.height() > m_quadros.maxCost()) {
        painter->save();
        // Only a selected cell gets a fill; an unselected one lets the view's background show
        // through.
        if (selecionada)
            painter->fillRect(opcao.rect, opcao.palette.highlight());
        painter->translate(opcao.rect.topLeft());
        desenhaCelula(painter, opcao, texto, opcao.rect.size());
        painter->restore();
        return;
    }
    // The key holds every input that changes the pixels. The 0x1f separators keep the text from
    // running into the font key.
    const QString chave = texto + QChar(0x1f) + opcao.font.key() + QChar(0x1f)
                          + QStringLiteral("%1x%2@%3 %4 %5 %6 %7")
                                .arg(opcao.rect.width())
                                .arg(opcao.rect.height())
                                .arg(dpr)
                                .arg(int(superficie->format()))
                                .arg(fundo.color().rgba())
                                .arg(opcao.palette.color(QPalette::Text).rgba())
                                .arg(int(painter->renderHints()));
    const QImage *quadro = m_quadros.object(chave);
    if (!quadro) {
        // The picture is sized in device pixels and carries the surface's ratio and format. Its
        // background is filled first, so it is opaque and matches a cell drawn in place.
        auto *novo = new QImage(pixels, superficie->format());
        novo->setDevicePixelRatio(dpr);
        novo->fill(fundo.color());
        {
            QPainter p(novo);
            p.setRenderHints(painter->renderHints());
            desenhaCelula(&p, opcao, texto, opcao.rect.size());
        }
        quadro = novo;
        // From here the cache owns the picture and evicts the least recently used ones once the
        // total pixel count passes its limit.
        m_quadros.insert(chave, novo, int(pixels.width() * pixels.height())); // fits: checked above
    }
    // With the whole-pixel translation checked above, the copy lands on the same pixels a direct
    // draw would cover.
    painter->drawImage(opcao.rect.topLeft(), *quadro);
}

QSize DelegadoHtml::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opcao = option;
    initStyleOption(&opcao, index);
    QTextDocument doc;
    preparaDocumento(doc, opcao, index.data().toString());
    // The hint is the laid-out document's ideal width and full height, including its one-pixel
    // margin.
    return QSize(int(doc.idealWidth()), int(doc.size().height()));
}

} // namespace corvane::sale
