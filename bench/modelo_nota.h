// The model the bare note road (nota_nua.h) writes from: the fixed parts and the item shape of a
// signed note of ours, the signature taken out, each item's varying numbers turned into printf
// fields with the note's decimals. Both sides then write the same document.
#pragma once

#include <QRegularExpression>
#include <QString>

#include <optional>
#include <string>

namespace benchnu {

struct ModeloNota
{
    std::string cabeca, det, cauda, id;
};

inline std::optional<ModeloNota> modeloDe(QString nota)
{
    nota.remove(QRegularExpression(QStringLiteral("<Signature.*</Signature>"),
                                   QRegularExpression::DotMatchesEverythingOption));
    nota.remove(QRegularExpression(QStringLiteral("^<\\?xml[^>]*>")));
    const qsizetype d0 = nota.indexOf(QStringLiteral("<det ")), d1 = nota.indexOf(QStringLiteral("</det>"));
    const qsizetype dn = nota.lastIndexOf(QStringLiteral("</det>"));
    const QRegularExpressionMatch id = QRegularExpression(QStringLiteral("Id=\"(NFe[0-9]{44})\"")).match(nota);
    if (d0 < 0 || d1 < 0 || !id.hasMatch())
        return std::nullopt;
    QString det = nota.mid(d0, d1 + 6 - d0);
    det.replace(QLatin1Char('%'), QStringLiteral("%%"));
    det.replace(QRegularExpression(QStringLiteral("nItem=\"[0-9]+\"")), QStringLiteral("nItem=\"%d\""));
    det.replace(QRegularExpression(QStringLiteral("<cProd>[0-9]+</cProd>")), QStringLiteral("<cProd>%d</cProd>"));
    for (const char *campo : {"qCom", "vUnCom", "vProd", "qTrib", "vUnTrib"}) {
        const QString c = QString::fromLatin1(campo);
        const QRegularExpression re(QStringLiteral("<%1>[0-9]+\\.([0-9]+)</%1>").arg(c));
        const QRegularExpressionMatch m = re.match(det);
        if (!m.hasMatch())
            return std::nullopt;
        det.replace(m.capturedStart(), m.capturedLength(),
                    QStringLiteral("<%1>%.%2f</%1>").arg(c).arg(m.capturedLength(1)));
    }
    return ModeloNota{nota.left(d0).toStdString(), det.toStdString(), nota.mid(dn + 6).toStdString(),
                      id.captured(1).toStdString()};
}

} // namespace benchnu
