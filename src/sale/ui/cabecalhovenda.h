// The sale screen's heading line: the shop logo, the tax authority's connection state, the
// catalogue's load date, the clock and the receipt printer's state.
#pragma once

#include "core/terminal.h"
#include "sale/store/telavendastore.h"

#include <QTimer>
#include <QWidget>

class QLabel;

namespace corvane::sale {

class SessaoVenda;

class CabecalhoVenda : public QWidget
{
    Q_OBJECT
public:
    // `terminal`: the run's configuration (its logo); `store`: where the catalogue's load date
    // is read.
    CabecalhoVenda(SessaoVenda &sessao, const core::ConfiguracaoTerminal &terminal, TelaVendaStore store,
                   QWidget *parent);

    QLabel *logo() const { return m_logo; }
    QLabel *modo() const { return m_modo; }
    QLabel *carga() const { return m_carga; }
    QLabel *hora() const { return m_hora; }
    QLabel *impressora() const { return m_impressora; }

    // Shows or hides the shop logo (when the terminal shows one).
    void mostraLogo(bool mostra);
    void atualizaCarga();
    void atualizaHora();
    // 1: the printer answers (green); anything else grey.
    void atualizaImpressora(int tipo);

private:
    SessaoVenda &m_sessao;
    const core::ConfiguracaoTerminal &m_terminal;
    TelaVendaStore m_store;
    QLabel *m_logo = nullptr;
    QLabel *m_modo = nullptr;
    QLabel *m_carga = nullptr;
    QLabel *m_hora = nullptr;
    QLabel *m_impressora = nullptr;
    QTimer m_tmrHoraAtual;
    QTimer m_timerCarga;
};

} // namespace corvane::sale
