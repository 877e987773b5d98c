// The fiscal printer's tax codes of an item.
#pragma once

#include <QList>
#include <QString>

namespace corvane::fiscal {

// A row of the fiscal printer's rate table.
struct AliquotaECF
{
    QString Codigo;
    double Aliquota = 0;
};

// The fiscal-printer tax code of an item: F/I/N for the substitution, exempt and untaxed CSTs
// (doubled unless the model is 4), else the rate as "00,00" with its digits only (18 -> 1800).
QString TributacaoECF(const QString &cst, int modelo, double aliquota);

// The code of the rate in the fiscal printer's rate table; "N1" when none.
QString CodigoAliquotaECF(const QList<AliquotaECF> &tabela, double aliquota);

// The fiscal printer's rate table of this run (tbAliquota): starts empty.
QList<AliquotaECF> &tabelaAliquotasECF();

// Always true.
bool RegistraGrandeTotal();

} // namespace corvane::fiscal
