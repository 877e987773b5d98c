/*
 * Turns what the fiscal-printer libraries report into texts for the operator. StatusECF calls the
 * model's status function through chamarStatus and stores the library's return in the shared
 * RetornoECF. For models 1 to 3 it also stores the three status values in AckECF, St1ECF and
 * St2ECF. It then builds a text from bit tables or from the Daruma and Epson code tables.
 * MensagemRetornoECF only reads RetornoECF, so it describes whichever library call ran last; for
 * model 4 it asks the printer again through StatusECF. The code tables are built once, on first
 * use, and looked up by trimmed code.
 */
#include "devices/fiscal/retornoecf.h"

#include "devices/fiscal/bibliotecaecf.h"
#include "devices/fiscal/unecf.h"

#include <QHash>

namespace corvane::fiscal {

namespace {

// Looks up the library installed for the model; chamarStatus treats a nullptr as a call that
// failed.
BibliotecaECF *biblioteca(int modelo)
{
    return bibliotecaECF(modelo);
}

// Calls a function of the model's library; with no library the call fails as one that could
// not reach the printer.
int chamarStatus(int modelo, const char *funcao, QList<QByteArray> &textos, QList<int> &inteiros)
{
    BibliotecaECF *b = biblioteca(modelo);
    // The value is chosen so the decoders read it as a failure: model 4 takes only 0 as success,
    // and for models 1 to 3 a 0 becomes 'Erro de Comunicação!' in MensagemRetornoECF.
    if (!b)
        return modelo == 4 ? -1 : 0;
    // The callers size textos and inteiros for the answers they expect and read the answers back
    // from the same lists after the call.
    return b->chamar(QByteArray(funcao), textos, inteiros);
}

// Daruma extended error codes keyed by the code without padding. A function-local static is built
// once, on the first call, and C++ makes that first initialisation thread-safe.
const QHash<QString, QString> &errosDaruma()
{
    static const QHash<QString, QString> t = {
        {"00", "IF em modo Manutenção. Foi ligada sem o Jumper de Operação."},
        {"01", "Método disponível somente em modo Manutenção."},
        {"02", "Erro durante a gravação da Memória Fiscal."},
        {"03", "Memória Fiscal esgotada."},
        {"04", "Erro no relógio interno da IF."},
        {"05", "Falha mecânica na IF."},
        {"06", "Erro durante a leitura da Memória Fiscal."},
        {"07", "Metodo permitido apenas em modo fiscal (IF sem MF)."},
        {"10", "Documento sendo emitido."},
        {"11", "Documento não foi aberto."},
        {"12", "Não existe documento a cancelar."},
        {"13", "Dígito não numérico não esperado foi encontrado nos parâmetros."},
        {"14", "Não há mais memória disponível para esta operação."},
        {"15", "Item a cancelar não foi encontrado."},
        {"16", "Erro de sintaxe no comando."},
        {"17", "Estouro de capacidade numérica (overflow)."},
        {"18", "Selecionado totalizador tributado com alíquota não definida."},
        {"19", "Memória Fiscal vazia."},
        {"20", "Não existem campos que requerem atualização."},
        {"22", "Cupom de Redução Z já foi emitido. IF inoperante até 0:00h do próximo dia."},
        {"23", "Redução Z do período anterior ainda pendente. IF inoperante."},
        {"24", "Valor de desconto ou acréscimo inválido."},
        {"25", "Caractere inválido foi encontrado nos parâmetros."},
        {"26", "Comando não pode ser executado."},
        {"27", "Data de entrada inválida."},
        {"28", "Este Cupom foi cancelado anteriormente."},
        {"29", "Cancelamento do último item não permitido."},
        {"30", "Cupom fiscal encerrado, comando não permitido."},
        {"31", "Comando não permitido com cupom fiscal aberto."},
        {"32", "Subtotal zerado, comando não permitido."},
        {"35", "Relógio Interno Inoperante."},
        {"36", "Versão do firmware gravada na Memória Fiscal não é a esperada."},
        {"37", "Alíquota de imposto informada já está carregada na memória."},
        {"38", "Forma de pagamento selecionada não é válida."},
        {"39", "Erro na sequência de fechamento do Cupom Fiscal."},
        {"40", "IF sem Número de Série."},
        {"41", "Erro no cabeçalho do documento."},
        {"42", "Leitura X inicial ainda não foi emitida."},
        {"43", "Não pode emitir Comprovante Vinculado."},
        {"44", "Cupom de Orçamento não permitido para este estabelecimento."},
        {"45", "Campo obrigatório em branco."},
        {"48", "Não pode estornar."},
        {"49", "Forma de pagamento indicada não encontrada."},
        {"50", "Fim da bobina de papel."},
        {"51", "Nenhum usuário cadastrado na Memória Fiscal."},
        {"52", "Memória Fiscal de usuários esgotada."},
        {"56", "Documento já aberto."},
        {"61", "Queda de energia durante a emissão de Cupom Fiscal."},
        {"75", "Operação com cheque não permitida."},
        {"76", "Desconto em ISS não permitido."},
        {"77", "Acréscimo em IOF inibido."},
        {"80", "Periférico na interface inexistente."},
        {"81", "Alíquota de ISS não permitida."},
        {"82", "Totalizador não fiscal não programado."},
        {"83", "Relatório Gerencial não programado."},
        {"84", "Relatório Gerencial já aberto."},
        {"85", "Comprovante Vinculado já aberto."},
        {"86", "Cupom Adicional não permitido."},
        {"87", "Operação não permitida no período de vendas."},
        {"90", "Mecanismo de impressão com defeito."},
        {"180", "Cabeça térmica superaquecida."},
        {"181", "Guilhotina travada."},
        {"999", "Impressora Fiscal não responde. Verifique se está ligada ou o cabo está conectado corretamente."},
    };
    return t;
}

// Epson result codes keyed by four hex digits in upper case; TextoResultadoEpson upper-cases its
// input, so '020a' also finds '020A'.
const QHash<QString, QString> &resultadosEpson()
{
    static const QHash<QString, QString> t = {
        {"0000", "Resultado sem erro."},
        {"0001", "Erro interno."},
        {"0002", "Erro de inicialização do equipamento."},
        {"0003", "Erro de processo interno."},
        {"0101", "Comando inválido para o estado atual."},
        {"0102", "Comando inválido para o documento atual."},
        {"0106", "Comando aceito apenas fora de intervenção técnica."},
        {"0107", "Comando aceito apenas durante intervenção técnica."},
        {"0108", "Comando inválido durante processo de leitura de cheque."},
        {"0109", "Excesso de intervenções técnicas."},
        {"0201", "Frame de comando inválido."},
        {"0202", "Comando inválido."},
        {"0203", "Campos em excesso."},
        {"0204", "Campos em falta."},
        {"0205", "Campo não opcional."},
        {"0206", "Campo alfanumérico inválido."},
        {"0207", "Campo alfabético inválido."},
        {"0208", "Campo numérico inválido."},
        {"0209", "Campo binário inválido."},
        {"020A", "Campo imprimível inválido."},
        {"020B", "Campo hexadecimal inválido."},
        {"020C", "Campo data inválido."},
        {"020D", "Campo hora inválido."},
        {"020E", "Campos com atributos de impressão inválidos."},
        {"020F", "Campo booleano inválido."},
        {"0210", "Campo com tamanho inválido."},
        {"0211", "Extensão de comando inválida."},
        {"0212", "Código de barras não permitido."},
        {"0213", "Atributos de impressão não permitidos."},
        {"0214", "Atributos de impressão inválidos."},
        {"0215", "Código de barras incorretamente definido."},
        {"0217", "Comando inválido para a porta selecionada."},
        {"0301", "Erro de hardware."},
        {"0302", "Impressora não está pronta."},
        {"0303", "Erro de impressão."},
        {"0304", "Falta de papel."},
        {"0305", "Pouco papel disponível."},
        {"0306", "Erro ao carregar ou expulsar o papel."},
        {"0307", "Característica não suportada pela impressora."},
        {"0308", "Erro de display."},
        {"0309", "Sequência de leitura inválida."},
        {"030E", "Erro na leitura do código do cheque."},
        {"0401", "Número de série inválido."},
        {"0402", "Requer dados de fiscalização já configurados."},
        {"0501", "Data ou hora não configuradas."},
        {"0502", "Data inválida."},
        {"0503", "Data fora do intervalo permitido."},
        {"0504", "Nome do operador inválido."},
        {"0505", "Nome do proprietário inválido."},
        {"0508", "Sequência de dados de fiscalização inválida."},
        {"0509", "Dados de fiscalização já configurados."},
        {"050D", "Alíquota de imposto inválida."},
        {"050E", "Número máximo de alíquotas já programado."},
        {"050F", "Alíquota já programada."},
        {"0510", "Identificação de totalizador inválida."},
        {"0513", "Meio de pagamento inválido."},
        {"0514", "Número máximo de meios de pagamento já programado."},
        {"0515", "Meio de pagamento já programado."},
        {"0516", "Totalizador não fiscal inválido."},
        {"0517", "Número máximo de totalizadores não fiscais já programado."},
        {"0518", "Totalizador não fiscal já programado."},
        {"0519", "Relatório gerencial não programado."},
        {"051D", "Número máximo de relatórios gerenciais já programado."},
        {"051E", "Relatório gerencial já programado."},
        {"051F", "Relatório gerencial inválido."},
        {"0520", "Configuração de usuário inválida."},
        {"0521", "Configuração de usuário já registrada."},
        {"0601", "Memória de trabalho cheia."},
        {"0605", "Memória de Fita-detalhe esgotada."},
        {"0606", "Erro de gravação na Memória de Fita-detalhe."},
        {"0607", "Erro de leitura na Memória de Fita-detalhe."},
        {"0608", "Memória de Fita-detalhe não inicializada."},
        {"0609", "Memória de Fita-detalhe inválida ou de outro equipamento."},
        {"0701", "Mecanismo de impressão travado."},
        {"0702", "Guilhotina travada."},
        {"0703", "Cabeça de impressão superaquecida."},
        {"0704", "Tensão de alimentação fora do limite."},
        {"0801", "Comando inválido com jornada fiscal fechada."},
        {"0802", "Comando inválido com jornada fiscal aberta."},
        {"0803", "Memória Fiscal esgotada."},
        {"0804", "Jornada fiscal deve ser fechada."},
        {"0805", "Não há meios de pagamento definidos."},
        {"0806", "Excedido o número máximo de itens no cupom."},
        {"0807", "Redução Z do dia já emitida."},
        {"0808", "Limite de reduções de alíquota atingido."},
        {"0809", "Excedido o limite de horas da jornada fiscal."},
        {"080D", "Erro de gravação na Memória Fiscal."},
        {"080E", "Memória Fiscal desconectada."},
        {"080F", "Memória Fiscal inválida ou de outro equipamento."},
        {"0901", "Overflow no valor do item."},
        {"0902", "Overflow no total do cupom."},
        {"0903", "Quantidade inválida."},
        {"0904", "Preço unitário inválido."},
        {"0905", "Descrição do item inválida."},
        {"0906", "Item não encontrado."},
        {"0907", "Item já cancelado."},
        {"0908", "Desconto ou acréscimo maior que o valor permitido."},
        {"0909", "Total nulo."},
        {"090F", "Pagamento incompleto."},
        {"0910", "Pagamento já efetuado."},
        {"0911", "Valor de pagamento inválido."},
        {"0912", "Troco não permitido para este meio de pagamento."},
        {"0913", "Número máximo de pagamentos excedido."},
        {"0914", "Meio de pagamento não vinculável."},
        {"0915", "Item com quantidade fracionária não permitida."},
        {"0A01", "Não há cupom fiscal para cancelar."},
        {"0A02", "Cancelamento não permitido."},
        {"0A03", "Desconto não permitido."},
        {"0A04", "Acréscimo não permitido."},
        {"0A05", "Desconto ou acréscimo já efetuado."},
        {"0A06", "Valor de desconto inválido."},
        {"0A07", "Valor de acréscimo inválido."},
        {"0A08", "Cancelamento de desconto não permitido."},
        {"0A09", "Cancelamento de acréscimo não permitido."},
        {"0A0A", "Estorno de pagamento não permitido."},
        {"0A0B", "Valor de estorno inválido."},
        {"0A0C", "Estorno já efetuado."},
        {"0A0E", "Comprovante de crédito ou débito não permitido."},
        {"0A0F", "Comprovante de crédito ou débito já emitido."},
        {"0A11", "Cancelamento de comprovante de crédito ou débito não permitido."},
        {"0A12", "Não foi possível cancelar último Cupom Fiscal."},
        {"0A13", "Último documento não é um cupom fiscal."},
        {"0A14", "Cupom fiscal já cancelado."},
        {"0A15", "Cancelamento de item não permitido."},
        {"0A16", "Item já cancelado anteriormente."},
        {"0A17", "Número do item inválido."},
        {"0A18", "Cancelamento de acréscimo em item não permitido."},
        {"0A19", "Cancelamento de desconto em item não permitido."},
        {"0A1A", "Desconto em item não permitido."},
        {"0A1B", "Acréscimo em item não permitido."},
        {"0A1C", "Valor de desconto em item inválido."},
        {"0A1D", "Valor de acréscimo em item inválido."},
        {"0A1E", "Item com desconto ou acréscimo já efetuado."},
        {"0A1F", "Consumidor já identificado."},
        {"0A20", "Identificação do consumidor não permitida."},
        {"0A21", "CPF ou CNPJ do consumidor inválido."},
        {"0A22", "Nome do consumidor inválido."},
        {"0A23", "Endereço do consumidor inválido."},
        {"0A24", "Mensagem promocional inválida."},
        {"0A25", "Número máximo de linhas de mensagem excedido."},
        {"0A26", "Operação não fiscal não permitida."},
        {"0A27", "Valor de operação não fiscal inválido."},
        {"0A28", "Cancelamento de operação não fiscal não permitido."},
        {"0A29", "Comprovante não fiscal já cancelado."},
        {"0A2A", "Sangria ou suprimento não permitido."},
        {"0A2B", "Valor de sangria maior que o disponível."},
        {"0E01", "Número de linhas em documento excedido."},
        {"0E02", "Documento não fiscal não aberto."},
        {"0E03", "Documento não fiscal já aberto."},
        {"0E04", "Comprovante de crédito ou débito não aberto."},
        {"0E05", "Comprovante de crédito ou débito já aberto."},
        {"0E06", "Relatório gerencial não aberto."},
        {"0E07", "Relatório gerencial já aberto."},
        {"0E08", "Número máximo de relatórios gerenciais do dia excedido."},
        {"0E09", "Número de parcelas inválido."},
        {"0E0A", "Valor da parcela inválido."},
        {"0E0B", "Número de cópias excedido."},
        {"0E0C", "Segunda via não permitida."},
        {"0E0D", "Reimpressão não permitida."},
        {"0E0E", "Documento para reimpressão não encontrado."},
        {"0E0F", "Linha de texto inválida."},
        {"0E10", "Código de barras inválido no documento."},
        {"0E11", "Leitura X não permitida."},
        {"0E12", "Leitura da Memória Fiscal não permitida."},
        {"0E13", "Intervalo de leitura inválido."},
        {"0E14", "Leitura da Memória Fiscal sem dados no intervalo."},
        {"0E15", "Espelho de documento não disponível."},
        {"0E16", "Download da Memória de Fita-detalhe não permitido."},
        {"0E17", "Arquivo de download inválido."},
        {"0E18", "Comprovante vinculado a cupom inexistente."},
        {"0E19", "Comprovante vinculado a meio de pagamento inválido."},
        {"0E1A", "Valor do comprovante vinculado inválido."},
        {"0E1B", "Número máximo de comprovantes vinculados excedido."},
        {"0E1C", "Relatório gerencial fora de ordem."},
        {"0E1D", "Relatório gerencial com número inválido."},
        {"0E1E", "Relatório Gerencial Inválido."},
        {"3001", "Configuração de cheque não registrada."},
        {"3002", "Cheque não inserido."},
        {"3003", "Cheque mal posicionado."},
        {"3004", "Erro de leitura do código CMC7."},
        {"3005", "Código CMC7 inválido."},
        {"3006", "Banco não configurado para impressão de cheque."},
        {"3007", "Valor do cheque inválido."},
        {"300A", "Data do cheque inválida."},
        {"300B", "Favorecido do cheque inválido."},
        {"300C", "Cidade do cheque inválida."},
        {"500C", "Número de CPF inválido."},
        {"510A", "Inscrição estadual inválida."},
        {"510B", "Inscrição municipal inválida."},
        {"510C", "Número de CNPJ inválido."},
        {"800A", "Não existem mais dados para serem lidos."},
        {"800B", "Dados para leitura não disponíveis."},
        {"800C", "Leitura de dados interrompida."},
        {"900C", "Tipo de pagamento não definido."},
    };
    return t;
}

// Texts for the St1ECF bits, indexed by bit number (index 7 is 0x80). Bit 6 has no text, so
// StatusECF skips it even when it is set.
const char *const TextosSt1[8] = {
    "Nº de Parâmetros Inválidos!", "Cupom Aberto", "Comando Inexistente!", "CMD não iniciado com ESC!",
    "Impressora em ERRO!", "Erro no relógio!", nullptr, "Fim do Papel!",
};
// Texts for the St2ECF bits, with a text for every bit; bit 0 (0x01) is the one the simulator's
// refusals set.
const char *const TextosSt2[8] = {
    "Comando não Executado.", "CGC/IE não Programados.", "Cancelamento não Permitido.",
    "Alíquotas lotadas.", "Alíquota Não Programada.", "CMOS não Volátil!", "Memória Fiscal Lotada.",
    "Tipo de Parâmetro Inválido!",
};

// Texts for the return codes of models 1 and 3; model 3 differs only in the texts for -4, -22 and
// -23. Any code not listed, 1 included, reads as 'OK'.
QString mensagemBematech(int modelo, int codigo)
{
    const bool conversor = modelo == 3;
    switch (codigo) {
    case 0: return QStringLiteral("Erro de Comunicação!");
    case -1: return QStringLiteral("Erro de Execução na Função. Verifique!");
    case -2: return QStringLiteral("Parâmetro Inválido!");
    case -3: return QStringLiteral("Alíquota não programada!");
    case -4:
        return conversor ? QStringLiteral("Arquivo INI não encontrado. Verifique!")
                         : QStringLiteral("Arquivo BemaFI32.INI não encontrado. Verifique!");
    case -5: return QStringLiteral("Erro ao Abrir a Porta de Comunicação!");
    case -6: return QStringLiteral("Impressora Desligada ou Desconectada!");
    case -7: return QStringLiteral("Banco Não Cadastrado no Arquivo BemaFI32.ini!");
    case -8: return QStringLiteral("Erro ao Criar ou Gravar no Arquivo Retorno.txt ou Status.txt!");
    case -18: return QStringLiteral("Não foi possível abrir arquivo INTPOS.001");
    case -19: return QStringLiteral("Parâmetro diferentes!");
    case -20: return QStringLiteral("Transação cancelada pelo Operador!");
    case -21: return QStringLiteral("A Transação não foi aprovada!");
    case -22:
        return conversor ? QStringLiteral("Não foi possível terminal a Impressão!")
                         : QStringLiteral("Não foi possível terminar a Impressão!");
    case -23:
        return conversor ? QStringLiteral("Não foi possível terminal a Operação!")
                         : QStringLiteral("Não foi possível terminar a Operação!");
    case -24: return QStringLiteral("Forma de pagamento não programada.");
    case -25: return QStringLiteral("Totalizador não fiscal não programado.");
    case -26: return QStringLiteral("Transação já Efetuada!");
    case -28: return QStringLiteral("Não há Informações para serem Impressas!");
    default: return QStringLiteral("OK");
    }
}

// Parses one fixed-width field of a status answer after trimming, e.g. '  1A' in base 16 gives 26.
// A field of only spaces or with any non-digit raises ErroConversaoECF, which nothing here
// catches, so it reaches StatusECF's caller.
int campoNumerico(const QString &texto, int base)
{
    bool ok = false;
    const int valor = texto.trimmed().toInt(&ok, base);
    if (!ok)
        throw ErroConversaoECF(QStringLiteral("'%1' não é um valor válido").arg(texto).toStdString());
    return valor;
}

QString statusEpson()
{
    // The buffer starts as 20 spaces, the length of the state answer.
    QList<QByteArray> textos{QByteArray(20, ' ')};
    QList<int> inteiros;
    RetornoECF = chamarStatus(4, "EPSON_Obter_Estado_Impressora", textos, inteiros);
    // Any nonzero return gives 'ERRO' without decoding. This includes the -1 of a missing library.
    // RetornoECF keeps the value for MensagemRetornoECF.
    if (RetornoECF != 0)
        return QStringLiteral("ERRO");
    // Padding back to 20 characters means a short answer gives blank fields, which campoNumerico
    // rejects, instead of fields cut short.
    const QString estado = QString::fromLatin1(textos[0]).leftJustified(20, QLatin1Char(' '));
    // The state is read as five fields: characters 0-1 in decimal, 4-7, 8-11 and 12-15 in hex, and
    // 16-19 as the result code; characters 2-3 are not read. The texts are appended with no
    // separator between them.
    QString texto;
    switch (campoNumerico(estado.mid(0, 2), 10)) {
    case 1: texto += QStringLiteral("Campo deve ser um ponteiro para string."); break;
    case 2: texto += QStringLiteral("String com data inválida."); break;
    case 3: texto += QStringLiteral("String com hora inválida."); break;
    case 4: texto += QStringLiteral("String não está vazia ou contém data inválida."); break;
    case 5: texto += QStringLiteral("String não está vazia ou contém hora inválida."); break;
    case 6: texto += QStringLiteral("String não pode ser vazia."); break;
    default: break;
    }
    // In field 4-7, 0 adds nothing, each listed value adds its text, and any other value adds the
    // generic library error.
    switch (campoNumerico(estado.mid(4, 4), 16)) {
    case 0: break;
    case 1: texto += QStringLiteral("Porta já está aberta."); break;
    case 2: texto += QStringLiteral("Porta usada por outra aplicação."); break;
    case 4: texto += QStringLiteral("Número de porta inválido."); break;
    case 5: texto += QStringLiteral("Velocidade inválida."); break;
    case 16: texto += QStringLiteral("String não está vazia ou contém hora inválida."); break;
    default: texto += QStringLiteral("Erro interno da biblioteca."); break;
    }
    const int impressora = campoNumerico(estado.mid(8, 4), 16);
    // Each set bit adds its text, tested from the highest bit down, e.g. 0x0008 (bit 3) gives
    // 'Impressora sem papel.'.
    const struct { int bit; const char *texto; } bitsImpressora[] = {
        {15, "Impressora Desligada."}, {14, "Erro de impressão."}, {13, "Tampa superior aberta."},
        {12, "Gaveta Aberta."}, {7, "Aguardando inserção do papel."}, {3, "Impressora sem papel."},
        {1, "Impressora sem papel."},
    };
    for (const auto &b : bitsImpressora) {
        if (impressora & (1 << b.bit))
            texto += QString::fromUtf8(b.texto);
    }
    const int fiscal = campoNumerico(estado.mid(12, 4), 16);
    // Bits 11 and 10 of the fiscal field are read as a pair, so at most one memory text is added:
    // both bits set, only 11, or only 10.
    const bool b11 = fiscal & (1 << 11);
    const bool b10 = fiscal & (1 << 10);
    if (b11 && b10)
        texto += QStringLiteral("Erro de leitura/escrita da Memória Fiscal.");
    else if (b11)
        texto += QStringLiteral("Memória Fiscal cheia.");
    else if (b10)
        texto += QStringLiteral("Memória Fiscal em esgotamento.");
    // A clear bit 7 adds the closed-period text; the simulator sets this bit only while
    // jornadaAberta.
    if (!(fiscal & (1 << 7)))
        texto += QStringLiteral("Período de vendas fechado.");
    // The result code is always described, and an unknown one adds 'Erro desconhecido.'. Example:
    // '00000000000800800000' has printer bit 3 set, fiscal bit 7 set and result '0000'. It gives
    // 'Impressora sem papel.Resultado sem erro.'.
    const QString resultado = TextoResultadoEpson(estado.mid(16, 4));
    texto += resultado.isEmpty() ? QStringLiteral("Erro desconhecido.") : resultado;
    return texto;
}

} // namespace

// Trimming matters because StatusECF's 4-space buffer keeps its trailing spaces when the code is
// shorter, e.g. '50  ' is looked up as '50'.
QString TextoErroDaruma(const QString &codigo)
{
    return errosDaruma().value(codigo.trimmed());
}

QString TextoResultadoEpson(const QString &codigo)
{
    return resultadosEpson().value(codigo.trimmed().toUpper());
}

// Each model has its own success rule. Models 1 and 3 go through the code texts, model 2 succeeds
// only on 1, model 4 only on 0, and model 5 on any value that is not negative. Any other model
// answers an empty string.
QString MensagemRetornoECF(int modelo)
{
    switch (modelo) {
    case 1:
    case 3:
        return mensagemBematech(modelo, RetornoECF);
    case 2:
        return RetornoECF == 1 ? QStringLiteral("OK") : QStringLiteral("Erro de Comunicação!");
    case 4:
        // A model 4 failure is described by querying the printer's state. That is a new library
        // call, which replaces RetornoECF with its own result. If the printer cannot answer, the
        // text is 'ERRO'.
        return RetornoECF == 0 ? QStringLiteral("OK") : StatusECF(4);
    case 5:
        return RetornoECF < 0 ? QStringLiteral("Erro de Comunicação!") : QStringLiteral("OK");
    default:
        return QString();
    }
}

QString StatusECF(int modelo)
{
    if (modelo == 1 || modelo == 3) {
        // The values are cleared first, so a failed call leaves zeros instead of the previous
        // status.
        AckECF = St1ECF = St2ECF = 0;
        QList<QByteArray> textos;
        // Three slots receive the values stored in AckECF, St1ECF and St2ECF; value() gives 0 for
        // a slot the call did not keep.
        QList<int> bytes{0, 0, 0};
        RetornoECF = chamarStatus(modelo, modelo == 1 ? "Bematech_FI_RetornoImpressora" : "ECF_RetornoImpressora",
                                  textos, bytes);
        AckECF = bytes.value(0);
        St1ECF = bytes.value(1);
        St2ECF = bytes.value(2);
        // An AckECF of 21 ends here with the abort text. Only 6 leads to reading the status bits,
        // and any other value answers 'OK'.
        if (AckECF == 21)
            return QStringLiteral("A Impressora retornou NAK. O programa será abortado!");
        QString texto;
        if (AckECF == 6) {
            // Bits are read from 7 down to 0, each text after a space, so a non-empty answer
            // starts with a space. For example, St1ECF 0x80 gives ' Fim do Papel!'. St1ECF 0x02
            // with St2ECF 0x01 gives ' Cupom Aberto Comando não Executado.'.
            for (int bit = 7; bit >= 0; --bit) {
                if ((St1ECF & (1 << bit)) && TextosSt1[bit])
                    texto += QLatin1Char(' ') + QString::fromUtf8(TextosSt1[bit]);
            }
            for (int bit = 7; bit >= 0; --bit) {
                if (St2ECF & (1 << bit))
                    texto += QLatin1Char(' ') + QString::fromUtf8(TextosSt2[bit]);
            }
        }
        return texto.isEmpty() ? QStringLiteral("OK") : texto;
    }
    // The Daruma answer depends only on the extended error. The status values are stored but not
    // decoded, and RetornoECF ends as the second call's result.
    if (modelo == 2) {
        QList<QByteArray> nenhum;
        QList<int> bytes{0, 0, 0};
        RetornoECF = chamarStatus(2, "Daruma_FI_RetornoImpressora", nenhum, bytes);
        AckECF = bytes.value(0);
        St1ECF = bytes.value(1);
        St2ECF = bytes.value(2);
        QList<QByteArray> erro{QByteArray(4, ' ')};
        QList<int> sem;
        RetornoECF = chamarStatus(2, "Daruma_FI_RetornaErroExtendido", erro, sem);
        const QString texto = TextoErroDaruma(QString::fromLatin1(erro.value(0)));
        // Any code missing from the table, such as the simulator's '000', answers 'OK'.
        return texto.isEmpty() ? QStringLiteral("OK") : texto;
    }
    // May raise ErroConversaoECF through campoNumerico.
    if (modelo == 4)
        return statusEpson();
    return QString();
}

} // namespace corvane::fiscal
