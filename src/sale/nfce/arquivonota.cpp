/*
 * Finds an authorised note's "<key>-nfe.xml". mesDaChave reads the issue year and month from a
 * 44-character key. arquivosNotaTransmitida asks the component's folder rule for the business
 * date's folder and, when it differs, that month's folder. arquivoNotaTransmitida returns the
 * first of those paths that exists.
 */
#include "sale/nfce/arquivonota.h"

#include "nfce/emission/config/configuracoes.h"

#include <QDir>
#include <QFileInfo>

namespace corvane::sale::nfce {

// A key whose characters 3 to 6 are "2405" gives 1 May 2024. A key that is not 44 characters long
// after trimming, or that holds month "13", gives an invalid date.
QDate mesDaChave(const QString &chave)
{
    const QString k = chave.trimmed();
    if (k.size() != 44)
        return {};
    bool okAno = false, okMes = false;
    const int ano = k.mid(2, 2).toInt(&okAno);
    const int mes = k.mid(4, 2).toInt(&okMes);
    if (!okAno || !okMes || mes < 1 || mes > 12)
        return {};
    return QDate(2000 + ano, mes, 1);
}

QStringList arquivosNotaTransmitida(corvane::nfce::TArquivosConfNFe &arquivos, const QDate &data,
                                    const QString &cnpj, const QString &ie, const QString &chave)
{
    const QString nome = chave.trimmed() + QStringLiteral("-nfe.xml");
    QStringList candidatos{QDir(arquivos.GetPathNFe(data, cnpj, ie, 55)).filePath(nome)};
    const QDate mes = mesDaChave(chave);
    // An invalid month adds nothing. A month whose folder equals the business date's is not added
    // twice.
    if (mes.isValid()) {
        const QString doMes = QDir(arquivos.GetPathNFe(mes, cnpj, ie, 55)).filePath(nome);
        if (!candidatos.contains(doMes))
            candidatos << doMes;
    }
    return candidatos;
}

QString arquivoNotaTransmitida(corvane::nfce::TArquivosConfNFe &arquivos, const QDate &data, const QString &cnpj,
                               const QString &ie, const QString &chave)
{
    const QStringList candidatos = arquivosNotaTransmitida(arquivos, data, cnpj, ie, chave);
    for (const QString &c : candidatos)
        if (QFileInfo(c).isFile())
            return c;
    // When no candidate exists, the business date's path is returned.
    return candidatos.first();
}

} // namespace corvane::sale::nfce
