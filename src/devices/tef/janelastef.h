// The operator windows of the card-payment client's dialogue: the option menu, the value entry
// and the cheque data. Borderless, centred, under a title panel "CORVANETEK - TEF"; each is
// shown through the dialog service (which releases the input lock) and ends confirmed
// (QDialog::Accepted, "&OK" or Enter), cancelled (QDialog::Rejected, "&Fechar" or Escape) or
// back (ResultadoVoltar, "&Voltar").
#pragma once

#include <QDialog>
#include <QStringList>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStyle;

namespace corvane::tef {

inline constexpr int ResultadoVoltar = 2;

// The option menu: a two-column radio group "Opções" and "&Voltar", "&OK", "&Fechar".
class TMenuOperadorForm : public QDialog
{
    Q_OBJECT
public:
    explicit TMenuOperadorForm(QWidget *parent = nullptr);

    // The options as the client gives them; each that does not begin with "&" gets one, so its
    // first character is its access key. None is selected.
    void setOpcoes(const QStringList &opcoes);
    void setTitulo(const QString &titulo);
    // The chosen option without its "&" marks (after a confirmation).
    QString Fopcao;

    QGroupBox *grupo() const { return m_grupo; }
    QButtonGroup *rbOpcoes() const { return m_opcoes; }

    // Enter and "&OK": with no option selected warns "Por favor, escolha uma das opções." and
    // stays open; otherwise takes the option and closes confirmed.
    void ConfirmarOpcao();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLabel *m_titulo = nullptr;
    QGroupBox *m_grupo = nullptr;
    QButtonGroup *m_opcoes = nullptr;
};

// The value entry: lblMsg, edtValor and "&OK", "&Fechar", "&Voltar".
class TValoresForm : public QDialog
{
    Q_OBJECT
public:
    explicit TValoresForm(QWidget *parent = nullptr);

    void setMensagem(const QString &mensagem);
    void setTitulo(const QString &titulo);
    void setTamanhoMaximo(int tamanho);
    // Shows "#" for each character typed (fields only a supervisor may answer).
    void setMascarado(bool mascarado);
    int tamanhoMinimo() const { return FtamanhoMinimo; }
    void setTamanhoMinimo(int tamanho) { FtamanhoMinimo = tamanho; }
    QString valor() const;

    QLabel *lblMsg() const { return m_msg; }
    QLineEdit *edtValor() const { return m_valor; }

    // "&OK": a value shorter than the minimum (but not empty) warns "Por favor, preencha
    // corretamente o campo." and stays open; otherwise closes confirmed.
    void Confirmar();

private:
    int FtamanhoMinimo = 0;
    QLabel *m_titulo = nullptr;
    QLabel *m_msg = nullptr;
    QLineEdit *m_valor = nullptr;
    QStyle *m_mascara = nullptr;
};

// The cheque data ("Consulta de Cheque"): lblMsg, eight labelled fields, "&OK" and "&Fechar".
class TConsultaChequeF : public QDialog
{
    Q_OBJECT
public:
    explicit TConsultaChequeF(QWidget *parent = nullptr);

    void setTitulo(const QString &titulo);
    void setMensagem(const QString &mensagem);
    QLabel *lblMsg() const { return m_msg; }
    // The fields in order: Compensação, Banco, Agência, C1, Conta Corrente, C2, Numero do
    // Cheque, C3.
    const QList<QLineEdit *> &campos() const { return m_campos; }
    // "0:" and each field as a whole number (0 when it is none) padded with zeros to its width.
    QString dadosCheque() const;

private:
    QLabel *m_titulo = nullptr;
    QLabel *m_msg = nullptr;
    QList<QLineEdit *> m_campos;
};

} // namespace corvane::tef
