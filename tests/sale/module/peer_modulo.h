// The companion order module's side of the exchange, for the tests that drive a sale screen
// through its command files: the files written as the companion writes them, a command sent
// and its reply awaited, and an order document.
#pragma once

#include "sale/module/arquivosmodulo.h"
#include "sale/ui/tfrmvenda.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QStringList>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace corvane::sale::teste {

class PeerRoteiro
{
public:
    // Writes the file as the companion does: locked while it is written.
    static void escreve(const QString &arquivo, const QByteArray &conteudo)
    {
        QDir().mkpath(QFileInfo(arquivo).absolutePath());
        const int fd = ::open(QFile::encodeName(arquivo).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::flock(fd, LOCK_EX);
        (void)!::write(fd, conteudo.constData(), size_t(conteudo.size()));
        ::flock(fd, LOCK_UN);
        ::close(fd);
    }
    // Sends command `tipo` with id `id` and ticks the screen's module timer until the reply
    // comes (at most 50 ticks); the reply's document, empty when none came.
    static QByteArray envia(TfrmVenda &tela, const QString &id, int tipo, const QString &texto = {})
    {
        const QString pasta = modulo::pastaComandos();
        const QString resposta = pasta + QStringLiteral("/RESPOSTA") + id + QStringLiteral(".xml");
        QFile::remove(resposta);
        escreve(pasta + QStringLiteral("/COMANDO") + id + QStringLiteral(".xml"),
                QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CORVANE><tipo>%1</tipo><texto>%2</texto>"
                               "</CORVANE>")
                    .arg(tipo)
                    .arg(texto)
                    .toUtf8());
        for (int i = 0; i < 50 && !QFile::exists(resposta); ++i) {
            tela.tmrModuloTimer();
            QApplication::processEvents();
        }
        QFile f(resposta);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

struct ItemXml
{
    QString codigo, tipo, tamanho;
    QStringList frutas;
    QList<QPair<QString, QString>> extras; // descricao, codigo
};

// An order (ENVnn.xml): the header's fields in order (print, delivery, NFC-e, discount,
// surcharge, customer, document, fee, name flag), the payments (form number, amount), the items.
inline QByteArray pedidoXml(const QStringList &cabecalho, const QList<QPair<int, QString>> &pagamentos,
                            const QList<ItemXml> &itens)
{
    QString x = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CORVANE><cabecalho>");
    for (int i = 0; i < cabecalho.size(); ++i)
        x += QStringLiteral("<c%1>%2</c%1>").arg(i).arg(cabecalho.at(i));
    x += QStringLiteral("</cabecalho><pagamentos>");
    for (const auto &p : pagamentos)
        x += QStringLiteral("<pagamento><tipo>%1</tipo><valor>%2</valor></pagamento>").arg(p.first).arg(p.second);
    x += QStringLiteral("</pagamentos>");
    for (const ItemXml &i : itens) {
        x += QStringLiteral("<item><batido><codigo>%1</codigo><tipo>%2</tipo></batido><tamanho>%3</tamanho><Frutas>")
                 .arg(i.codigo, i.tipo, i.tamanho);
        for (const QString &f : i.frutas)
            x += QStringLiteral("<fruta><nome>%1</nome></fruta>").arg(f);
        x += QStringLiteral("</Frutas><extras>");
        for (const auto &e : i.extras)
            x += QStringLiteral("<extra><descricao>%1</descricao><codigo>%2</codigo></extra>").arg(e.first, e.second);
        x += QStringLiteral("</extras></item>");
    }
    x += QStringLiteral("</CORVANE>");
    return x.toUtf8();
}

} // namespace corvane::sale::teste
