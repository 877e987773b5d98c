/*
 * Holds the window factories and named actions that other libraries register, keyed by name in a
 * function-local static registry. abrirModal creates a window through criar, shows it through the
 * current dialog service and deletes it afterwards; executar runs an action. A name with no entry
 * is logged and reported to the operator, and the caller gets -1 or false.
 */
#include "platform/ui/janelas.h"

#include "platform/ui/kdialog.h"
#include "platform/core/log.h"
#include "platform/ui/dialogservice.h"

#include <QHash>
#include <QPointer>

namespace corvane::ui {

namespace {

struct Registro
{
    QHash<QString, Janelas::Fabrica> fabricas;
    QHash<QString, Janelas::Acao> acoes;
};

Registro &registro()
{
    static Registro r;
    return r;
}

} // namespace

void Janelas::registrar(const QString &classe, Fabrica fabrica)
{
    registro().fabricas.insert(classe, std::move(fabrica));
}

void Janelas::registrarAcao(const QString &nome, Acao acao)
{
    registro().acoes.insert(nome, std::move(acao));
}

void Janelas::remover(const QString &nome)
{
    registro().fabricas.remove(nome);
    registro().acoes.remove(nome);
}

bool Janelas::registrada(const QString &nome)
{
    const Registro &r = registro();
    // An entry holding an empty function counts as not registered.
    return (r.fabricas.contains(nome) && r.fabricas.value(nome)) || (r.acoes.contains(nome) && r.acoes.value(nome));
}

QStringList Janelas::nomes()
{
    const Registro &r = registro();
    // A name present as both a window and an action is listed once.
    QStringList n = r.fabricas.keys();
    for (const QString &acao : r.acoes.keys())
        if (!n.contains(acao))
            n << acao;
    return n;
}

QDialog *Janelas::criar(const QString &classe, QWidget *owner)
{
    const Fabrica fabrica = registro().fabricas.value(classe);
    return fabrica ? fabrica(owner) : nullptr;
}

void Janelas::avisaIndisponivel(const QString &nome)
{
    LogSemFalha(QStringLiteral("Janela não registrada: ") + nome);
    // Type 2 is KDialog's information box, not forced.
    KDialog(QString::fromUtf8(MensagemIndisponivel), QStringLiteral("Corvanetek"), 2, false);
}

int Janelas::abrirModal(const QString &classe, QWidget *owner, const QString &titulo)
{
    // The QPointer turns null if the window deletes itself while shown, so the deletes below then
    // act on null and do nothing.
    QPointer<QDialog> janela = criar(classe, owner);
    if (!janela) {
        avisaIndisponivel(classe);
        return -1;
    }
    if (!titulo.isEmpty())
        janela->setWindowTitle(titulo);
    int resultado = 0;
    try {
        resultado = dialogs().exec(*janela);
    } catch (...) {
        delete janela.data();
        throw;
    }
    delete janela.data();
    return resultado;
}

bool Janelas::executar(const QString &nome, QWidget *owner)
{
    const Acao acao = registro().acoes.value(nome);
    if (!acao) {
        avisaIndisponivel(nome);
        return false;
    }
    acao(owner);
    return true;
}

} // namespace corvane::ui
