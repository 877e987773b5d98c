// The windows of the dial-up TEF: the card network choice ("TEF - Bandeiras") and the TEF
// message window (" Mensagem do TEF").
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QRadioButton;

namespace corvane::tef {

// The card networks of the dial-up TEF.
enum Tbandeira_tef {
    Tef_Redecard = 0,
    Tef_Visanet = 1,
    Tef_Amex = 2,
    Tef_TecBan = 3,
    Tef_Hipercard = 4,
    Tef_Tribanco = 5,
};

// The exchange folder of a network, as the till writes it (after the system drive):
// "\TEF_DIAL\", "\TEF_DISC\" or "\HiperTEF\HiperLINK\".
QString PastaTrocaBandeira(Tbandeira_tef bandeira);

// The network choice: six radio buttons; Enter or Escape on one takes its network and closes
// (Escape does not cancel). Opens with "Visanet" focused, or "Redecard" when Visanet is
// disabled; the opener may disable buttons before showing it.
class TfrmTef_Bandeira : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmTef_Bandeira(QWidget *parent = nullptr);

    QRadioButton *botao(Tbandeira_tef bandeira) const;
    // The network taken (Visanet until one is taken) and its exchange folder.
    Tbandeira_tef BandeiraTEF = Tef_Visanet;
    QString DiretorioTrocaTEF;

    // What showing does: releases the input lock and focuses the first network on offer.
    void preparar();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void escolher(QRadioButton *botao);
    QList<QRadioButton *> m_botoes;   // in tag order: Visanet, Redecard, Amex, TecBan, Hipercard, Tribanco
};

// The TEF message window: four labels of which only the fourth shows, centred in large bold
// type; always on top, no border icons.
class TfrmMensagem : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmMensagem(QWidget *parent = nullptr);
    void setLinhas(const QString &l1, const QString &l2, const QString &l3, const QString &l4);
    QLabel *linha(int n) const { return m_linhas.value(n - 1); }

private:
    QList<QLabel *> m_linhas;
};

} // namespace corvane::tef
