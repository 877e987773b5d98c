/*
 * Opens the sale's windows for the salesperson, the price table, the consumer and the customer,
 * and binds them to the sale registry. Each opener walks up from its owner widget to find the sale
 * screen, which decides which stores it reads. It then runs its dialog through the dialog service
 * and either returns what was chosen or writes it into the SessaoVenda. A customer look-up result
 * passes through aplicaClienteNaVenda, which rewrites the session's customer fields and emits
 * consumidorMudou with the text from textoConsumidor. Printing a customer's data builds report
 * variables from the customer store and hands them to the replaceable impressaoRelatorio function.
 */
#include "sale/ui/janelascliente.h"

#include <QRegularExpression>

#include "core/texto.h"
#include "platform/ui/janelas.h"
#include "platform/core/log.h"
#include "sale/ambientevenda.h"
#include "platform/core/paths.h"
#include "platform/ui/dialogservice.h"
#include "platform/ui/inputlock.h"
#include "report/output.h"
#include "report/reporterror.h"
#include "sale/core/sessaovenda.h"
#include "sale/store/sqlvenda.h"
#include "sale/ui/tfrmvenda.h"
#include "sale/ui/tfrmcliente_consulta.h"
#include "sale/ui/tfrmtabela_preco.h"
#include "sale/ui/tfrmvendedor.h"

#include <QFileInfo>

#include <memory>

namespace corvane::sale {

namespace {

// The sale screen when `dono` is that screen or one of its windows.
TfrmVenda *telaDe(QWidget *dono)
{
    // Checks `dono` itself first, then each ancestor, so a dialog's child control still finds the
    // screen; a null `dono` gives null.
    for (QWidget *w = dono; w; w = w->parentWidget())
        if (auto *tela = qobject_cast<TfrmVenda *>(w))
            return tela;
    return nullptr;
}

// The sale screen's stores, else the program's local database's.
ArmazemVenda armazemDe(ServicosVenda &servicos, TfrmVenda *tela)
{
    // A new ArmazemVenda is built on each call when no screen is found.
    return tela ? tela->armazem() : ArmazemVenda(servicos.bancoLocal());
}

} // namespace

QString &TextoPesquisaCliente()
{
    // One text shared by every look-up; abreLocalizaCliente clears it after each window closes.
    static QString texto;
    return texto;
}

ImpressaoRelatorio &impressaoRelatorio()
{
    // Set once to the system printer; assigning through the returned reference replaces it for
    // every later print, and an empty function makes imprimeDadosCliente show the unavailable
    // notice.
    static ImpressaoRelatorio impressao = imprimeRelatorioSistema;
    return impressao;
}

report::PreparedReport preparaRelatorio(const QString &arquivo, const QHash<QString, QString> &variaveis)
{
    report::Report r;
    r.loadFromFile(arquivo);
    for (auto it = variaveis.cbegin(); it != variaveis.cend(); ++it)
        r.setVariable(it.key(), QLatin1Char('\'') + it.value() + QLatin1Char('\''));
    // Prepared only after every variable is set, so the layout sees them all.
    r.prepare();
    return r.prepared();
}

void imprimeRelatorioSistema(QWidget *dono, const QString &modelo, const QHash<QString, QString> &variaveis)
{
    Q_UNUSED(dono)
    const report::PreparedReport preparado = preparaRelatorio(programPath(modelo), variaveis);
    // The job takes the template's complete base name: Report/InformacoesCliente.fr3 prints as
    // InformacoesCliente.
    report::printSystem(preparado, QString(), 1, QFileInfo(modelo).completeBaseName());
}

std::optional<VendedorEscolhido> abreEscolhaVendedor(ServicosVenda &servicos, QWidget *dono)
{
    TfrmVenda *tela = telaDe(dono);
    // The session is handed over only when a sale screen was found; otherwise the window gets
    // null.
    auto janela = std::make_unique<TfrmVendedor>(dono, armazemDe(servicos, tela).vendedores(), tela ? &tela->sessao() : nullptr);
    // Cancelling gives nothing, and so does accepting with no row chosen.
    if (ui::dialogs().exec(*janela) != QDialog::Accepted)
        return std::nullopt;
    const std::optional<LinhaVendedor> v = janela->vendedorEscolhido();
    if (!v)
        return std::nullopt;
    // The code is stored as text; toInt turns a non-numeric code into 0.
    return VendedorEscolhido{v->codigo.toInt(), v->nome};
}

std::optional<double> abreTabelaPreco(ServicosVenda &servicos, QWidget *dono, int codigo, const QString &nome)
{
    TabelaPrecoProduto tabela;
    // Set before the query so the window still gets the product code if reading the table throws.
    tabela.codProduto = codigo;
    try {
        tabela = armazemDe(servicos, telaDe(dono)).tabelasPreco().precos(codigo);
    } catch (const sql::ErroBanco &e) {
        // Unreadable table: no price, so the item is refused as a zero total.
        corvane::LogSemFalha(QStringLiteral("Tabela de preços: ") + e.texto);
    }
    // Falls back to the caller's product name when the table carries none, as after a failed read.
    if (tabela.nome.isEmpty())
        tabela.nome = nome;
    auto janela = std::make_unique<Tfrmtabela_preco>(dono, tabela);
    // The dialog's result is ignored: the price is read whether the window was accepted or
    // cancelled.
    ui::dialogs().exec(*janela);
    return janela->PrecoTabela();
}

void abreIdentificacaoConsumidor(QWidget *dono, SessaoVenda &sessao)
{
    // The opening runs with input locked; the form takes the keyboard while it is open.
    const bool travada = ui::InputLock::isLocked();
    // The lock is lifted unconditionally, then put back only if it was on before.
    ui::BlockInput(false);
    auto janela = std::make_unique<TfrmIdentifica>(dono);
    ui::dialogs().exec(*janela);
    // The session takes whatever the form holds when it closes, even when nothing was confirmed.
    sessao.DocumentoConsumidor = janela->DocumentoConsumidor();
    sessao.NomeConsumidor = janela->NomeConsumidor();
    sessao.EnderecoConsumidor = janela->EnderecoConsumidor();
    if (travada)
        ui::BlockInput(true);
}

void abreConsultaClientes(TfrmVenda &tela)
{
    // A look-up only: nothing chosen here is written to the session.
    auto janela = std::make_unique<TfrmCliente_consulta>(&tela, tela.armazem().clientes());
    ui::dialogs().exec(*janela);
}

void aplicaClienteNaVenda(SessaoVenda &s, const ResultadoLocCliente &r)
{
    // Nenhum leaves every field as it was, but the footer signal below is still emitted.
    switch (r.tipo) {
    case ResultadoLocCliente::Nenhum:
        break;
    case ResultadoLocCliente::Cliente: {
        const LinhaCliente &c = r.cliente;
        s.NomeCliente = c.nome;
        s.EnderecoCliente = c.endereco;
        s.DocumentoCliente = c.cpf;
        s.CidadeCliente = c.cidade;
        s.UFCliente = c.uf;
        s.BairroCliente = c.bairro;
        // The numeric code is passed through core::StrZero with width 6, the same width as the
        // final consumer's "000001".
        s.CodCliente = core::StrZero(QString::number(c.codigo), 6);
        s.NumeroEnderecoCliente = c.endNum;
        s.ComplementoCliente = c.complemento;
        s.CodMunicipioCliente = c.codigoMunicipio;
        break;
    }
    case ResultadoLocCliente::SoDocumento:
        // A bare document is a final consumer: nothing of a customer chosen before stays with it.
        s.NomeCliente = QStringLiteral("Consumidor Final");
        s.DocumentoCliente = r.documento;
        s.CodCliente = QStringLiteral("000001");
        s.EnderecoCliente.clear();
        s.CidadeCliente.clear();
        s.UFCliente.clear();
        s.BairroCliente.clear();
        s.NumeroEnderecoCliente.clear();
        s.ComplementoCliente.clear();
        s.CodMunicipioCliente.clear();
        s.CEPCliente.clear();
        break;
    // Clears only the name and the document; the address and the customer code stay.
    case ResultadoLocCliente::Limpo:
        s.NomeCliente.clear();
        s.DocumentoCliente.clear();
        break;
    }
    // Emitted in every case, so the footer is refreshed even when nothing changed.
    emit s.consumidorMudou(textoConsumidor(s.NomeCliente, s.DocumentoCliente));
}

QString textoConsumidor(const QString &nome, const QString &documento)
{
    QString texto = QStringLiteral("Consumidor: ") + nome;
    QString digitos = documento;
    // Only the digits count: "123.456.789-01" gives 11 digits and is shown as CPF 123.456.789-01,
    // and 14 digits such as 12345678000190 are shown as CNPJ 12.345.678/0001-90. Any other
    // non-empty text is shown trimmed and unformatted.
    digitos.remove(QRegularExpression(QStringLiteral("\\D")));
    if (digitos.size() == 11)
        texto += QStringLiteral("  CPF: ") + digitos.left(3) + QLatin1Char('.') + digitos.mid(3, 3) + QLatin1Char('.')
                 + digitos.mid(6, 3) + QLatin1Char('-') + digitos.mid(9);
    else if (digitos.size() == 14)
        texto += QStringLiteral("  CNPJ: ") + digitos.left(2) + QLatin1Char('.') + digitos.mid(2, 3) + QLatin1Char('.')
                 + digitos.mid(5, 3) + QLatin1Char('/') + digitos.mid(8, 4) + QLatin1Char('-') + digitos.mid(12);
    else if (!documento.trimmed().isEmpty())
        texto += QStringLiteral("  Doc.: ") + documento.trimmed();
    return texto;
}

void abreLocalizaCliente(TfrmVenda &tela)
{
    auto janela = std::make_unique<Tfrmxloc_cliente>(&tela, tela.armazem().clientes(), TextoPesquisaCliente());
    ui::dialogs().exec(*janela);
    // Cleared before the result is applied, so the next look-up starts without a search text.
    TextoPesquisaCliente().clear();
    aplicaClienteNaVenda(tela.sessao(), janela->resultado());
}

QHash<QString, QString> variaveisInformacoesCliente(const ClienteStore &clientes, int codigo)
{
    // A database error propagates to the caller; a code that is not found gives an empty map,
    // which imprimeDadosCliente treats as nothing to print.
    const std::optional<LinhaCliente> c = clientes.cliente(codigo);
    if (!c)
        return {};
    // The keys are the template's variable names; the CEP and the phones come from the store, not
    // from the session.
    return {{QStringLiteral("nome"), c->nome},           {QStringLiteral("cpf"), c->cpf},
            {QStringLiteral("endereco"), c->endereco},   {QStringLiteral("numero"), c->endNum},
            {QStringLiteral("complemento"), c->complemento}, {QStringLiteral("bairro"), c->bairro},
            {QStringLiteral("cidade"), c->cidade},       {QStringLiteral("cep"), c->cep},
            {QStringLiteral("telefone1"), c->telefone1}, {QStringLiteral("telefone2"), c->telefone2},
            {QStringLiteral("telefone3"), c->telefone3}};
}

void imprimeDadosCliente(TfrmVenda &tela)
{
    SessaoVenda &s = tela.sessao();
    // When no customer is identified yet, the look-up opens first.
    if (s.DocumentoCliente.isEmpty())
        abreLocalizaCliente(tela);
    if (ClienteLocalizado().codigo.isEmpty())
        return;
    QHash<QString, QString> variaveis;
    try {
        // The customer code is read back from the session's zero-padded text.
        variaveis = variaveisInformacoesCliente(tela.armazem().clientes(), s.CodCliente.toInt());
    } catch (const sql::ErroBanco &e) {
        corvane::LogSemFalha(QStringLiteral("Imprimir dados do cliente: ") + e.texto);
        s.Imprime_display(QStringLiteral("ERRO AO LER O CLIENTE! ") + e.texto, CorMensagem::Vermelho);
        return;
    }
    if (variaveis.isEmpty())
        return;
    // An empty print function means no printing is available, so a notice is shown instead.
    if (!impressaoRelatorio()) {
        ui::Janelas::avisaIndisponivel(QStringLiteral("Imprimir Dados Cliente"));
        return;
    }
    try {
        impressaoRelatorio()(&tela, QStringLiteral("Report/InformacoesCliente.fr3"), variaveis);
    } catch (const report::ReportError &e) {
        const QString texto = e.message();
        corvane::LogSemFalha(QStringLiteral("Imprimir dados do cliente: ") + texto);
        s.Imprime_display(QStringLiteral("ERRO AO IMPRIMIR OS DADOS DO CLIENTE! ") + texto, CorMensagem::Vermelho);
    }
}

void registrarJanelasCliente(ServicosVenda &servicos)
{
    JanelasVenda &j = janelasVenda();
    // Each answer keeps only a reference to `servicos`.
    j.responde<EscolhaVendedor>([&servicos](QWidget *dono) { return abreEscolhaVendedor(servicos, dono); });
    j.responde<TabelaPreco>([&servicos](QWidget *dono, int codigo, const QString &nome) {
        return abreTabelaPreco(servicos, dono, codigo, nome);
    });
    // The consumer step opens its form over the session's own owner widget.
    j.registraPasso(MomentoSessao::IdentificaConsumidor,
                    [](SessaoVenda &sessao) { abreIdentificacaoConsumidor(sessao.dono(), sessao); });
    j.registraComando(Comando::ConsultaClientes, abreConsultaClientes);
    j.registraComando(Comando::IdentificarCliente, abreLocalizaCliente);
    j.registraComando(Comando::ImprimirDadosCliente, imprimeDadosCliente);
}

} // namespace corvane::sale
