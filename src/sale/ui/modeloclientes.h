// The customers of a search as a grid shows them: the window picks the columns.
#pragma once

#include "sale/store/clientestore.h"

#include <QAbstractTableModel>
#include <QList>
#include <QPair>

namespace corvane::sale {

class ModeloClientes : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Campo {
        Codigo, Cpf, Nome, Endereco, Complemento, Bairro, Cidade, Uf, Cep, Situacao, Obs, Limite, Utilizado,
        Disponivel, Atualizado, PrecoAPrazo, PrecoAVista, EndNum, CodigoMunicipio
    };

    // `colunas`: each shown field with its header.
    ModeloClientes(QList<QPair<Campo, QString>> colunas, QObject *parent = nullptr);

    void setLinhas(QList<LinhaCliente> linhas);
    const QList<LinhaCliente> &linhas() const { return m_linhas; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<QPair<Campo, QString>> m_colunas;
    QList<LinhaCliente> m_linhas;
};

} // namespace corvane::sale
