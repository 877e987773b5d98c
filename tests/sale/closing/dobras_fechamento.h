// Doubles of the closing's services: a printer, a card client, a document, a store and a
// closing record in memory, and an operator with scripted answers. Each keeps a log of what it
// was asked, and fails on cue.
#pragma once

#include "sale/closing/sequenciafechamento.h"

#include <QSet>
#include <QStringList>

#include <deque>
#include <stdexcept>
#include <utility>

namespace corvane::sale::teste {

struct ImpressoraDobra : ImpressoraFechamento
{
    QStringList log;                 // one entry per step that answered "OK"
    QMap<QString, int> falhas;       // step name -> how many times it answers an error first
    QMap<QString, int> antes;        // step name -> answers "OK" this many times before failing
    // Joins steps into print jobs: a job fails as a whole (nothing printed, the counters above
    // untouched) when one of its steps would fail, so the steps printed one by one afterwards
    // meet the same answers as without jobs.
    bool juntaTrabalhos = false;
    int trabalhos = 0;               // jobs printed
    bool juntando = false;
    bool trabalhoFalha = false;
    QStringList trabalho;
    QMap<QString, int> falhasTrabalho, antesTrabalho;
    // The step after whose print the closing stops (an exception out of the printer), once.
    QString morre;
    QString responde(const QString &passo, const QString &detalhe)
    {
        QMap<QString, int> &a = juntando ? antesTrabalho : antes;
        QMap<QString, int> &f = juntando ? falhasTrabalho : falhas;
        if (a.value(passo) > 0)
            --a[passo];
        else if (f.value(passo) > 0) {
            --f[passo];
            trabalhoFalha = juntando;
            return juntando ? RespostaImpressoraOK : QStringLiteral("Impressora desligada");
        }
        (juntando ? trabalho : log) << passo + QStringLiteral(" ") + detalhe;
        if (!juntando && passo == morre) {
            morre.clear();
            throw std::runtime_error("queda");
        }
        return RespostaImpressoraOK;
    }
    bool iniciaTrabalho() override
    {
        if (!juntaTrabalhos)
            return false;
        juntando = true;
        trabalhoFalha = false;
        trabalho.clear();
        antesTrabalho = antes;
        falhasTrabalho = falhas;
        return true;
    }
    QString concluiTrabalho(bool imprimir) override
    {
        juntando = false;
        if (!imprimir)
            return RespostaImpressoraOK;
        if (trabalhoFalha)
            return QStringLiteral("Impressora desligada");
        log << trabalho;
        antes = antesTrabalho;
        falhas = falhasTrabalho;
        ++trabalhos;
        return RespostaImpressoraOK;
    }
    QString ImprimeTotais(const QString &tipo, const QString &unidade, double valor) override
    {
        return responde(QStringLiteral("TOTAIS"), tipo + unidade + QString::number(valor));
    }
    QString ImprimeFormaPagamento(const QString &forma, double valor) override
    {
        return responde(QStringLiteral("FORMA"), forma + QStringLiteral("=") + QString::number(valor));
    }
    QString ImprimeFechamento(const QString &, double pago, double troco) override
    {
        return responde(QStringLiteral("FECHAMENTO"), QString::number(pago) + QStringLiteral("/") + QString::number(troco));
    }
    QString ImprimeCentralizado(const QString &texto) override
    {
        return responde(QStringLiteral("CENTRALIZADO"), texto.trimmed());
    }
    QString ImprimeTexto(const QStringList &linhas) override
    {
        return responde(QStringLiteral("TEXTO"), linhas.value(0).trimmed().isEmpty() ? linhas.value(1).trimmed()
                                                                                      : linhas.value(0).trimmed());
    }
    QString AvancaPapel() override { return responde(QStringLiteral("AVANCO"), {}); }
    int conta(const QString &prefixo) const
    {
        int n = 0;
        for (const QString &l : log)
            n += l.startsWith(prefixo) ? 1 : 0;
        return n;
    }
};

struct CartaoDobra : ClienteCartao
{
    QStringList log;                 // "PAGA seq/i valor", "CONFIRMA seq", "DESFAZ seq"
    QSet<int> recusar;               // call numbers of `paga` (1, 2, ...) that are refused
    int chamadas = 0;
    int proximo = 100;
    QString novoSequencial() override { return QString::number(proximo++); }
    TransacaoCartao paga(const QString &s, int i, int, double valor) override
    {
        ++chamadas;
        if (recusar.contains(chamadas))
            return {false, QStringLiteral("Cartão recusado"), {}, 0};
        log << QStringLiteral("PAGA %1/%2 %3").arg(s).arg(i).arg(valor);
        return {true, {}, QStringLiteral("AUT%1").arg(s), 1};
    }
    bool semComprovantes = false;    // the client makes no receipt
    QList<QStringList> comprovantes() override
    {
        return semComprovantes ? QList<QStringList>{} : QList<QStringList>{{QStringLiteral("COMPROVANTE TEF")}};
    }
    void confirma(const QString &s, int) override { log << QStringLiteral("CONFIRMA %1").arg(s); }
    void desfaz(const QString &s, int) override { log << QStringLiteral("DESFAZ %1").arg(s); }
    // Approved charges whose sequence number was not undone afterwards: what the customer pays.
    int cobrancas() const
    {
        int n = 0;
        for (int k = 0; k < log.size(); ++k)
            if (log[k].startsWith(QLatin1String("PAGA "))) {
                const QString seq = log[k].mid(5).section(QLatin1Char('/'), 0, 0);
                n += log.mid(k).contains(QStringLiteral("DESFAZ ") + seq) ? 0 : 1;
            }
        return n;
    }
};

struct EmissorDobra : EmissorDocumento
{
    int emissoes = 0;
    int impressoes = 0;
    bool falha = false;
    std::optional<DocumentoEmitido> emitido;
    std::optional<VendaFechamento> pedida; // the sale of the last issue asked for
    std::optional<DocumentoEmitido> emite(const VendaFechamento &v, QString *erro) override
    {
        pedida = v;
        if (falha) {
            *erro = QStringLiteral("Erro na Sefaz, Favor tentar novamente");
            return std::nullopt;
        }
        if (!emitido) {
            ++emissoes;
            emitido = DocumentoEmitido{QStringLiteral("NFCE"), 1000 + emissoes,
                                       QStringLiteral("3524%1").arg(v.numeroCupom).leftJustified(44, QLatin1Char('0')),
                                       QStringLiteral("135240000000001"), 0};
        }
        return emitido;
    }
    bool morre = false; // the program stops right after the next print
    QString imprime(const VendaFechamento &, const DocumentoEmitido &) override
    {
        ++impressoes;
        if (std::exchange(morre, false))
            throw std::runtime_error("queda");
        return RespostaImpressoraOK;
    }
};

struct RegistroDobra : RegistroEtapas
{
    QByteArray json;
    int gravacoes = 0;
    bool danificadas = false; // the record is read as with its marks file damaged
    RegistroFechamento carrega() override
    {
        RegistroFechamento r = RegistroFechamento::deJson(json);
        r.marcasDanificadas = danificadas;
        return r;
    }
    void salva(const RegistroFechamento &r) override
    {
        json = r.paraJson();
        ++gravacoes;
    }
};

struct GravacaoDobra : GravacaoVenda
{
    RegistroDobra *registro = nullptr;
    QStringList cupons;              // keys stored
    QStringList outrasVendas;        // keys of other sales already stored
    QList<VendaFechamento> vendas;
    QList<RegistroFechamento> registros;
    int falhas = 0;                  // grava fails this many times first
    bool temporarias = false;
    QList<CartaoRegistrado> pendentes;
    void gravaFormasTemporarias(const VendaFechamento &) override { temporarias = true; }
    void removeFormasTemporarias(const VendaFechamento &) override { temporarias = false; }
    void grava(const VendaFechamento &v, const RegistroFechamento &r) override
    {
        if (outrasVendas.contains(v.chaveCupom()))
            throw ErroGravacao(QStringLiteral("violation of PRIMARY or UNIQUE KEY constraint"), true);
        if (falhas > 0) {
            --falhas;
            throw ErroGravacao(QStringLiteral("lock conflict on no wait transaction"));
        }
        cupons << v.chaveCupom();
        vendas << v;
        registros << r;
        for (CartaoRegistrado c : r.cartoes) {
            c.chaveCupom = v.chaveCupom();
            pendentes << c;
        }
        if (registro)
            registro->json.clear();
    }
    bool cupomGravado(const VendaFechamento &v) override
    {
        return cupons.contains(v.chaveCupom()) || outrasVendas.contains(v.chaveCupom());
    }
    QList<CartaoRegistrado> confirmacoesPendentes() override { return pendentes; }
    void confirmacoesEnviadas(const QString &chave) override
    {
        pendentes.removeIf([&](const CartaoRegistrado &c) { return c.chaveCupom == chave; });
    }
};

struct OperadorDobra : OperadorFechamento
{
    std::deque<bool> respostas;      // answers to the questions, in order (Yes when none left)
    QStringList perguntas, avisos;
    std::optional<CrediarioConfirmado> credito = CrediarioConfirmado{
        {QStringLiteral("7"), QStringLiteral("MARIA SILVA"), QStringLiteral("RUA A, 1"), QStringLiteral("NITEROI"),
         QStringLiteral("RJ"), QStringLiteral("24000-000"), QStringLiteral("12345678909"), {}, {}, {}},
        3};
    int formularios = 0;
    bool pergunta(const QString &texto, const QString &) override
    {
        perguntas << texto;
        if (respostas.empty())
            return true;
        const bool r = respostas.front();
        respostas.pop_front();
        return r;
    }
    void avisa(const QString &texto, const QString &) override { avisos << texto; }
    std::optional<CrediarioConfirmado> crediario(const VendaFechamento &) override
    {
        ++formularios;
        return credito;
    }
};

} // namespace corvane::sale::teste
