// The name/value parameters of CONFIG (rows with PARNOM set): PARVAL holds the value as text,
// PARTIP its type letter: "C" text, "N" number (decimal comma), "D" date (dd/mm/yyyy),
// "I" integer, "B" Boolean ("1" true). Letters are compared in upper case.
//
// Both routines work on the program's local connection unless given another one; every
// statement binds its values.
#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <stdexcept>

namespace corvane::db {

// A parameter value as the text stored in CONFIG.PARVAL for its type letter
// (C, N, D, I, B; compared in upper case).
QString ValorParaTexto(const QString &tipo, const QVariant &valor);

// A stored parameter text that does not convert by its letter. The message is the one the
// operator is shown, by the window that asked for the parameter.
class ParametroIlegivel : public std::runtime_error
{
public:
    ParametroIlegivel();
    QString mensagem() const;
};

// Reads the parameter `nome` converted by its letter into `valor`. A parameter missing on
// first read is stored with `padrao` (as ValorParaTexto writes it) and then read back once.
// A stored text that does not convert throws ParametroIlegivel ("Erro de leitura de parâmetro
// da função LerParametro()"); database errors throw DatabaseError.
void LerParametro(const QString &nome, const QString &tipo, const QVariant &padrao, QVariant &valor);
void LerParametro(QSqlDatabase db, const QString &nome, const QString &tipo, const QVariant &padrao,
                  QVariant &valor);

// Stores the parameter: updates its row when there is one, else inserts it with CODIGO 1.
void GravarParametro(const QString &nome, const QString &tipo, const QVariant &valor);
void GravarParametro(QSqlDatabase db, const QString &nome, const QString &tipo, const QVariant &valor);

} // namespace corvane::db
