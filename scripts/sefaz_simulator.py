#!/usr/bin/env python3
"""Local tax-authority (SEFAZ) simulator for the NFC-e web services, layout 4.00.

A small HTTPS server on the loopback interface that requires a client certificate and answers
the four services of the main road, each on its own path:

    /NFeStatusServico4       consStatServ   -> retConsStatServ (107 or a chosen status)
    /NFeAutorizacao4         enviNFe        -> retEnviNFe (synchronous: 104 + protNFe; else 103)
    /NFeRetAutorizacao4      consReciNFe    -> retConsReciNFe (105 a chosen number of times, then 104)
    /NFeConsultaProtocolo4   consSitNFe     -> retConsSitNFe (100, 101 with the cancellation, 217)

Answers are built from the request: the state, environment and access keys are the note's, the
protocol carries the digest found in the note's own signature. Behaviour is chosen per request
from a JSON control file (--control), re-read on every request, so a test can change it between
calls:

    {"status_cstat": 107, "tmed": 1,
     "autorizacao_cstat": 100,            # 100, 110, 150, 301, 302 or a rejection code
     "rejeicao_xmotivo": "Rejeicao: ...", # text of a rejection
     "recibo_105": 1,                     # 105 answers before 104
     "consulta_cstat": 100,               # 100, 101 or 217
     "falha": "",                         # atraso, sem_resposta, http500, malformada,
                                          # escapada, digest_errado, duplicidade
     "falha_servicos": [],                # paths the fault applies to (empty: all)
     "atraso_s": 5}

Every request is recorded in --record-dir as NNNN-<service>.xml (the body as received),
NNNN-<service>.headers (JSON: path and headers) and NNNN-<service>-dados.xml (the message inside
the SOAP body, for schema checks).

Usage: sefaz_simulator.py --cert server.pem --key server.key --ca ca.pem [--port 0]
                          [--record-dir DIR] [--control FILE] [--fault NAME]
With --port 0 the chosen port is printed as "PORT=<n>" on the first line of the output.

       sefaz_simulator.py --write-services-ini FILE --port N
writes the services address table (FiscalNFeServicos.ini) that points every state's NFC-e
sections, production and homologation, at https://127.0.0.1:N and exits.
Standard library only.
"""

import argparse
import datetime
import hashlib
import http.server
import json
import os
import re
import ssl
import sys
import threading
import time

NS = "http://www.portalfiscal.inf.br/nfe"
SERVICOS = {
    "/NFeStatusServico4": "status",
    "/NFeAutorizacao4": "autorizacao",
    "/NFeRetAutorizacao4": "retautorizacao",
    "/NFeConsultaProtocolo4": "consulta",
}
VER_APLIC = "SIMULADOR-CORVANE-1"  # verAplic holds at most 20 characters

ESTADO = {"contador": 0, "protocolo": 0, "recibo": 0, "notas": {}, "recibos": {}}
TRAVA = threading.Lock()
ARGS = None


def agora():
    tz = datetime.timezone(datetime.timedelta(hours=-3))
    return datetime.datetime.now(tz).strftime("%Y-%m-%dT%H:%M:%S-03:00")


def campo(texto, tag):
    m = re.search(r"<(?:\w+:)?%s(?:\s[^>]*)?>(.*?)</(?:\w+:)?%s>" % (tag, tag), texto, re.S)
    return m.group(1).strip() if m else ""


def controle():
    base = {"status_cstat": 107, "tmed": 1, "autorizacao_cstat": 100, "rejeicao_xmotivo": "",
            "recibo_105": 1, "consulta_cstat": 100, "falha": ARGS.fault or "",
            "falha_servicos": [], "atraso_s": 5}
    if ARGS.control and os.path.exists(ARGS.control):
        try:
            with open(ARGS.control, encoding="utf-8") as f:
                base.update(json.load(f))
        except (OSError, ValueError):
            pass
    return base


def proximo_protocolo(cuf):
    with TRAVA:
        ESTADO["protocolo"] += 1
        return "1%s%s%010d" % (str(cuf).zfill(2)[:2], datetime.date.today().strftime("%y"), ESTADO["protocolo"])


def proximo_recibo(cuf):
    with TRAVA:
        ESTADO["recibo"] += 1
        return "%s%s%09d" % (str(cuf).zfill(2)[:2], "1234", ESTADO["recibo"])


def envelope(servico, conteudo):
    return ('<?xml version="1.0" encoding="utf-8"?>'
            '<soap:Envelope xmlns:soap="http://www.w3.org/2003/05/soap-envelope" '
            'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" '
            'xmlns:xsd="http://www.w3.org/2001/XMLSchema"><soap:Body>'
            '<nfeResultMsg xmlns="%s/wsdl/%s">%s</nfeResultMsg></soap:Body></soap:Envelope>'
            % (NS, servico, conteudo))


def escapar(texto):
    return texto.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def prot_nfe(tp_amb, chave, cstat, xmotivo, nprot="", digval=""):
    corpo = "<tpAmb>%s</tpAmb><verAplic>%s</verAplic><chNFe>%s</chNFe><dhRecbto>%s</dhRecbto>" % (
        tp_amb, VER_APLIC, chave, agora())
    if nprot:
        corpo += "<nProt>%s</nProt>" % nprot
    if digval:
        corpo += "<digVal>%s</digVal>" % digval
    corpo += "<cStat>%d</cStat><xMotivo>%s</xMotivo>" % (cstat, xmotivo)
    ident = ' Id="ID%s"' % nprot if nprot else ""
    return '<protNFe versao="4.00"><infProt%s>%s</infProt></protNFe>' % (ident, corpo)


def motivo_autorizacao(cstat):
    return {100: "Autorizado o uso da NF-e", 110: "Uso Denegado", 150: "Autorizado o uso da NF-e, "
            "autorizacao fora de prazo", 301: "Uso Denegado: Irregularidade fiscal do emitente",
            302: "Uso Denegado: Irregularidade fiscal do destinatario"}.get(cstat, "Rejeicao: %d" % cstat)


def protocolar(nota_xml, tp_amb, cuf, ctl):
    """The protNFe of one note of a batch, and remembers an authorised note."""
    chave = (re.search(r'Id="NFe(\d{44})"', nota_xml) or re.search(r"(\d{44})", nota_xml)).group(1)
    digest = campo(nota_xml, "DigestValue")
    falha = ctl["falha"]
    if falha == "duplicidade":
        return chave, prot_nfe(tp_amb, chave, 539, "Rejeicao: Duplicidade de NF-e, com diferenca na Chave de "
                               "Acesso [chNFe: %s][nRec: %s]" % (chave, proximo_recibo(cuf)))
    cstat = int(ctl["autorizacao_cstat"])
    if cstat in (100, 110, 150, 301, 302):
        nprot = proximo_protocolo(cuf)
        if falha == "digest_errado":
            digest = "AAAAAAAAAAAAAAAAAAAAAAAAAAA="
        with TRAVA:
            ESTADO["notas"][chave] = {"nProt": nprot, "digVal": digest, "cStat": cstat, "tpAmb": tp_amb}
        return chave, prot_nfe(tp_amb, chave, cstat, motivo_autorizacao(cstat), nprot, digest)
    xmotivo = ctl["rejeicao_xmotivo"] or "Rejeicao: %d" % cstat
    return chave, prot_nfe(tp_amb, chave, cstat, xmotivo)


def responder_status(dados, ctl):
    tp_amb = campo(dados, "tpAmb") or "2"
    cuf = campo(dados, "cUF") or "35"
    cstat = int(ctl["status_cstat"])
    xmotivo = {107: "Servico em Operacao", 108: "Servico Paralisado Momentaneamente (curto prazo)",
               109: "Servico Paralisado sem Previsao"}.get(cstat, "Status %d" % cstat)
    ret = ('<retConsStatServ versao="4.00" xmlns="%s"><tpAmb>%s</tpAmb><verAplic>%s</verAplic><cStat>%d</cStat>'
           '<xMotivo>%s</xMotivo><cUF>%s</cUF><dhRecbto>%s</dhRecbto><tMed>%d</tMed></retConsStatServ>'
           % (NS, tp_amb, VER_APLIC, cstat, xmotivo, cuf, agora(), int(ctl["tmed"])))
    return "NFeStatusServico4", ret


def responder_autorizacao(dados, ctl):
    tp_amb = campo(dados, "tpAmb") or "2"
    notas = re.findall(r"<NFe[ >].*?</NFe>", dados, re.S)
    cuf = campo(notas[0], "cUF") if notas else "35"
    sincrono = campo(dados, "indSinc") == "1"
    cab = '<retEnviNFe versao="4.00" xmlns="%s"><tpAmb>%s</tpAmb><verAplic>%s</verAplic>' % (NS, tp_amb, VER_APLIC)
    if not notas:
        return "NFeAutorizacao4", cab + ("<cStat>225</cStat><xMotivo>Rejeicao: Falha no Schema XML do lote de NFe"
                                         "</xMotivo><cUF>%s</cUF><dhRecbto>%s</dhRecbto></retEnviNFe>" % (cuf, agora()))
    if sincrono and len(notas) == 1:
        _, prot = protocolar(notas[0], tp_amb, cuf, ctl)
        return "NFeAutorizacao4", cab + ("<cStat>104</cStat><xMotivo>Lote processado</xMotivo><cUF>%s</cUF>"
                                         "<dhRecbto>%s</dhRecbto>%s</retEnviNFe>" % (cuf, agora(), prot))
    recibo = proximo_recibo(cuf)
    with TRAVA:
        ESTADO["recibos"][recibo] = {"notas": notas, "tpAmb": tp_amb, "cUF": cuf,
                                     "restantes": int(ctl["recibo_105"]), "protocolos": None}
    return "NFeAutorizacao4", cab + ("<cStat>103</cStat><xMotivo>Lote recebido com sucesso</xMotivo><cUF>%s</cUF>"
                                     "<dhRecbto>%s</dhRecbto><infRec><nRec>%s</nRec><tMed>%d</tMed></infRec>"
                                     "</retEnviNFe>" % (cuf, agora(), recibo, int(ctl["tmed"])))


def responder_recibo(dados, ctl):
    tp_amb = campo(dados, "tpAmb") or "2"
    nrec = campo(dados, "nRec")
    with TRAVA:
        lote = ESTADO["recibos"].get(nrec)
        if lote and lote["restantes"] > 0:
            lote["restantes"] -= 1
            pendente = True
        else:
            pendente = False
    cab = ('<retConsReciNFe versao="4.00" xmlns="%s"><tpAmb>%s</tpAmb><verAplic>%s</verAplic><nRec>%s</nRec>'
           % (NS, tp_amb, VER_APLIC, nrec))
    if not lote:
        return "NFeRetAutorizacao4", cab + ("<cStat>106</cStat><xMotivo>Lote nao localizado</xMotivo><cUF>35</cUF>"
                                            "<dhRecbto>%s</dhRecbto></retConsReciNFe>" % agora())
    if pendente:
        return "NFeRetAutorizacao4", cab + ("<cStat>105</cStat><xMotivo>Lote em processamento</xMotivo><cUF>%s"
                                            "</cUF><dhRecbto>%s</dhRecbto><tMed>1</tMed></retConsReciNFe>"
                                            % (lote["cUF"], agora()))
    if lote["protocolos"] is None:
        lote["protocolos"] = "".join(protocolar(n, lote["tpAmb"], lote["cUF"], ctl)[1] for n in lote["notas"])
    return "NFeRetAutorizacao4", cab + ("<cStat>104</cStat><xMotivo>Lote processado</xMotivo><cUF>%s</cUF>"
                                        "<dhRecbto>%s</dhRecbto>%s</retConsReciNFe>"
                                        % (lote["cUF"], agora(), lote["protocolos"]))


def responder_consulta(dados, ctl):
    tp_amb = campo(dados, "tpAmb") or "2"
    chave = campo(dados, "chNFe")
    cuf = chave[:2] or "35"
    cstat = int(ctl["consulta_cstat"])
    cab = '<retConsSitNFe versao="4.00" xmlns="%s"><tpAmb>%s</tpAmb><verAplic>%s</verAplic>' % (NS, tp_amb, VER_APLIC)
    with TRAVA:
        nota = ESTADO["notas"].get(chave)
    if cstat == 217 or (cstat in (100, 101) and nota is None and ctl.get("exigir_nota", False)):
        return "NFeConsultaProtocolo4", cab + ("<cStat>217</cStat><xMotivo>Rejeicao: NF-e nao consta na base de "
                                               "dados da SEFAZ</xMotivo><cUF>%s</cUF><dhRecbto>%s</dhRecbto>"
                                               "<chNFe>%s</chNFe></retConsSitNFe>" % (cuf, agora(), chave))
    if nota is None:
        nota = {"nProt": proximo_protocolo(cuf), "digVal": ctl.get("consulta_digval", ""), "cStat": 100}
    prot = prot_nfe(tp_amb, chave, 100, "Autorizado o uso da NF-e", nota["nProt"], nota["digVal"])
    if cstat == 100:
        return "NFeConsultaProtocolo4", cab + ("<cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo>"
                                               "<cUF>%s</cUF><dhRecbto>%s</dhRecbto><chNFe>%s</chNFe>%s"
                                               "</retConsSitNFe>" % (cuf, agora(), chave, prot))
    nprot_canc = proximo_protocolo(cuf)
    evento = ('<procEventoNFe versao="1.00"><evento versao="1.00"><infEvento Id="ID110111%s01"><cOrgao>%s</cOrgao>'
              '<tpAmb>%s</tpAmb><CNPJ>%s</CNPJ><chNFe>%s</chNFe><dhEvento>%s</dhEvento><tpEvento>110111</tpEvento>'
              '<nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento><detEvento versao="1.00"><descEvento>'
              'Cancelamento</descEvento><nProt>%s</nProt><xJust>Venda cancelada pelo cliente</xJust></detEvento>'
              '</infEvento></evento><retEvento versao="1.00"><infEvento><tpAmb>%s</tpAmb><verAplic>%s</verAplic>'
              '<cOrgao>%s</cOrgao><cStat>135</cStat><xMotivo>Evento registrado e vinculado a NF-e</xMotivo>'
              '<chNFe>%s</chNFe><tpEvento>110111</tpEvento><xEvento>Cancelamento registrado</xEvento>'
              '<nSeqEvento>1</nSeqEvento><dhRegEvento>%s</dhRegEvento><nProt>%s</nProt></infEvento></retEvento>'
              '</procEventoNFe>' % (chave, cuf, tp_amb, chave[6:20], chave, agora(), nota["nProt"], tp_amb,
                                    VER_APLIC, cuf, chave, agora(), nprot_canc))
    return "NFeConsultaProtocolo4", cab + ("<cStat>101</cStat><xMotivo>Cancelamento de NF-e homologado</xMotivo>"
                                           "<cUF>%s</cUF><dhRecbto>%s</dhRecbto><chNFe>%s</chNFe>%s%s"
                                           "</retConsSitNFe>" % (cuf, agora(), chave, prot, evento))


RESPOSTAS = {"status": responder_status, "autorizacao": responder_autorizacao,
             "retautorizacao": responder_recibo, "consulta": responder_consulta}


class Tratador(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def gravar(self, servico, corpo, dados):
        if not ARGS.record_dir:
            return
        with TRAVA:
            ESTADO["contador"] += 1
            n = ESTADO["contador"]
        base = os.path.join(ARGS.record_dir, "%04d-%s" % (n, servico))
        with open(base + ".xml", "wb") as f:
            f.write(corpo)
        with open(base + "-dados.xml", "w", encoding="utf-8") as f:
            f.write('<?xml version="1.0" encoding="UTF-8"?>' + dados)
        with open(base + ".headers", "w", encoding="utf-8") as f:
            json.dump({"path": self.path, "headers": dict(self.headers.items())}, f)

    def enviar(self, codigo, corpo, tipo="application/soap+xml; charset=utf-8"):
        dados = corpo.encode("utf-8")
        self.send_response(codigo)
        self.send_header("Content-Type", tipo)
        self.send_header("Content-Length", str(len(dados)))
        self.end_headers()
        self.wfile.write(dados)

    def do_POST(self):
        tamanho = int(self.headers.get("Content-Length", 0))
        corpo = self.rfile.read(tamanho)
        servico = SERVICOS.get(self.path.split("?")[0])
        if not servico:
            self.enviar(404, "nao encontrado", "text/plain")
            return
        texto = corpo.decode("utf-8", "replace")
        m = re.search(r"<(?:\w+:)?nfeDadosMsg[^>]*>(.*)</(?:\w+:)?nfeDadosMsg>", texto, re.S)
        dados = m.group(1).strip() if m else ""
        self.gravar(servico, corpo, dados)

        ctl = controle()
        falha = ctl["falha"]
        if ctl["falha_servicos"] and self.path not in ctl["falha_servicos"]:
            falha = ""
            ctl["falha"] = ""
        if falha == "atraso":
            time.sleep(float(ctl["atraso_s"]))
        elif falha == "sem_resposta":
            self.close_connection = True
            return
        elif falha == "http500":
            self.enviar(500, '<?xml version="1.0" encoding="utf-8"?><soap:Envelope xmlns:soap='
                             '"http://www.w3.org/2003/05/soap-envelope"><soap:Body><soap:Fault><soap:Code>'
                             '<soap:Value>soap:Receiver</soap:Value></soap:Code><soap:Reason><soap:Text xml:lang="pt">'
                             'Erro interno no servidor</soap:Text></soap:Reason></soap:Fault></soap:Body>'
                             '</soap:Envelope>')
            return
        elif falha == "malformada":
            self.enviar(200, '<?xml version="1.0" encoding="utf-8"?><soap:Envelope xmlns:soap='
                             '"http://www.w3.org/2003/05/soap-envelope"><soap:Body><resposta>indisponivel')
            return

        nome, ret = RESPOSTAS[servico](dados, ctl)
        if falha == "escapada":
            ret = escapar(ret)
        self.enviar(200, envelope(nome, ret))


UFS = ["AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO", "MA", "MT", "MS", "MG", "PA", "PB", "PR", "PE",
       "PI", "RJ", "RN", "RS", "RO", "RR", "SC", "SP", "SE", "TO", "SVRS"]


def escrever_tabela_servicos(arquivo, porta):
    base = "https://127.0.0.1:%d" % porta
    linhas = ["; Enderecos de teste: todos os servicos de NFC-e apontam para o simulador local"]
    for uf in UFS:
        for amb in ("P", "H"):
            linhas += ["[NFCe_%s_%s]" % (uf, amb),
                       "NfeStatusServico_4.00=%s/NFeStatusServico4" % base,
                       "NfeAutorizacao_4.00=%s/NFeAutorizacao4" % base,
                       "NfeRetAutorizacao_4.00=%s/NFeRetAutorizacao4" % base,
                       "NfeConsultaProtocolo_4.00=%s/NFeConsultaProtocolo4" % base,
                       "URL-QRCode=%s/qrcode" % base,
                       "URL-ConsultaNFCe=%s/consulta" % base, ""]
    with open(arquivo, "w", encoding="utf-8", newline="\r\n") as f:
        f.write("\n".join(linhas))


def main():
    global ARGS
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--port", type=int, default=0)
    p.add_argument("--cert")
    p.add_argument("--key")
    p.add_argument("--ca", help="CA that signs the shop's client certificates")
    p.add_argument("--write-services-ini", default="")
    p.add_argument("--record-dir", default="")
    p.add_argument("--control", default="")
    p.add_argument("--fault", default="")
    ARGS = p.parse_args()
    if ARGS.write_services_ini:
        escrever_tabela_servicos(ARGS.write_services_ini, ARGS.port)
        return 0
    if not (ARGS.cert and ARGS.key and ARGS.ca):
        p.error("--cert, --key and --ca are required")
    if ARGS.record_dir:
        os.makedirs(ARGS.record_dir, exist_ok=True)

    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(ARGS.cert, ARGS.key)
    ctx.verify_mode = ssl.CERT_REQUIRED
    ctx.load_verify_locations(ARGS.ca)

    srv = http.server.ThreadingHTTPServer(("127.0.0.1", ARGS.port), Tratador)
    srv.daemon_threads = True
    srv.socket = ctx.wrap_socket(srv.socket, server_side=True, do_handshake_on_connect=False)
    print("PORT=%d" % srv.server_address[1], flush=True)

    # A test that dies without stopping its simulator must not leave it running: the
    # simulator ends as soon as the process that started it is gone.
    pai = os.getppid()

    def vigiar_pai():
        while os.getppid() == pai:
            time.sleep(0.5)
        srv.shutdown()

    threading.Thread(target=vigiar_pai, daemon=True).start()
    try:
        srv.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
