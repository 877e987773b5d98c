// The login session: who operates the till now and the state of the last supervisor approval.
//
// The login form fills the operator; the supervisor password form records what it accepted.
// The accepted supervisor password lives here and nowhere else: the back-office windows that
// log who approved read it from the session they are given.
#pragma once

#include <QDateTime>
#include <QString>

namespace corvane::core {

struct SessaoLogin
{
    // --- the operator ---
    bool LoginOk = false;          // the last login form accepted an operator
    int CodUsuario = 0;            // ADM.CODIGO of the current operator
    QString NomeUsuario;           // ADM.INFO1 of the current operator
    QString ModoLogin;             // "001": the accepted user becomes the current operator
    QDateTime DataUsuario;         // ADM.DATA_USUARIO of the operator (start of an operator closing)

    // --- supervisor approval ---
    // The till and back-office windows know these two as SupervisorLiberou and
    // SenhaSupervisorDigitada: one state, read here.
    bool SupervisorAutorizou = false; // the supervisor form accepted a password (valid until it shows again)
    QString SenhaSupervisor;       // the password the supervisor form accepted
    bool SaidaLiberada = false;    // the supervisor form's password field may be left
    int CodGerente = 0;            // ADM.CODIGO of the supervisor found by GerenteLiberou
};

} // namespace corvane::core
