// The decoders of what the fiscal-printer libraries report: MensagemRetornoECF reads the
// return code of the last call (RetornoECF), StatusECF asks the printer for its status and
// describes it. "OK" when nothing is wrong; the texts are shown to the operator as they are.
#pragma once

#include <QString>

namespace corvane::fiscal {

QString MensagemRetornoECF(int modelo);
// Models 1 to 3 answer "OK" when the printer reports nothing; model 4 always describes its
// result code ("Resultado sem erro." included) and answers "ERRO" when its state cannot be
// read. A state field that is not a number raises ErroConversaoECF.
QString StatusECF(int modelo);

// The tables, for the simulator and the tests: the Daruma extended error of a code ("" when
// the code is not in the table) and the Epson result code's text ("" when unknown).
QString TextoErroDaruma(const QString &codigo);
QString TextoResultadoEpson(const QString &codigo);

} // namespace corvane::fiscal
