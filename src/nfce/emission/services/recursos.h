// Raw data resources compiled into the program, looked up by name.
#pragma once

#include <QByteArray>
#include <QString>

namespace corvane::nfce {

// The bytes of the embedded resource `nome` (compared ignoring letter case, as resource names are
// on the platform the system came from); empty when there is no such resource. The one resource
// is "FISCALNFESERVICOS", the services address table, with CR LF line ends.
QByteArray LerRecursoDados(const QString &nome);

} // namespace corvane::nfce
