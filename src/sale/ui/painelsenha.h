// The supervisor password panel of the sale screen: a guarded action (cancelling an item, an
// item discount, the drawer) opens it with the action's caption; a level-4 password hands the
// action back to the screen (liberou), a wrong one is refused, told in the panel, and the panel
// stays for another try; Esc gives the action up. While it is up the field cannot be left.
// For "Cancelar Cupom" (F4) the message line says again what it said before the panel opened
// when the panel goes, the password accepted or the action given up: the cancellation that runs
// then, refused or abandoned, leaves the line as it was before F4.
#pragma once

#include "sale/core/estadovenda.h"
#include "sale/ui/painelsobreposto.h"

#include <QString>

class QLabel;
class QLineEdit;

namespace corvane::sale {

class PainelSenha : public PainelSobreposto
{
    Q_OBJECT
public:
    explicit PainelSenha(TfrmVenda &tela);

    QLabel *rotulo() const { return m_lb; }
    QLineEdit *campo() const { return m_ed; }

    // Opens the panel for the action named `acao` ("Cancelar Item", "Desc/Acresc", ...).
    void abre(const QString &acao);

signals:
    // The supervisor's password was accepted for `acao` (the panel is already hidden).
    void liberou(const QString &acao);
    // A wrong password (the panel stays) or Esc (the panel is gone) for `acao`.
    void recusou(const QString &acao);

protected:
    bool tecla(QWidget *alvo, QKeyEvent *tecla) override;

private:
    void entra();
    void sai();
    void confirma();
    void desiste();

    QLabel *m_lb = nullptr;
    QLineEdit *m_ed = nullptr;
    QLabel *m_recusa = nullptr; // "NÃO AUTORIZADO!" after a wrong password
    // The message line as it was when the panel opened.
    QString m_linhaAntes;
    CorMensagem m_corAntes = CorMensagem::Branco;
};

} // namespace corvane::sale
