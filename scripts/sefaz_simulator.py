#!/usr/bin/env python3
"""Local tax-authority (SEFAZ) simulator for the NFC-e web services, layout 4.00.

A small HTTPS server on the loopback interface that requires a client certificate and answers
the services of the main road at the addresses the services table it writes gives
("/<root>/<producao|homologacao>/<service>": each state's own authority, SVRS for the states the
published table sends there, AN for the distribution), and at no other address:

    /NFeStatusServico4       consStatServ   -> retConsStatServ (107 or a chosen status)
    /NFeAutorizacao4         enviNFe        -> retEnviNFe (synchronous: 104 + protNFe; else 103)
    /NFeRetAutorizacao4      consReciNFe    -> retConsReciNFe (105 a chosen number of times, then 104)
    /NFeConsultaProtocolo4   consSitNFe     -> retConsSitNFe (100, 101 with the cancellation, 217; a
                                               denied note its denial, 110, 301 or 302)
    /NFeRecepcaoEvento4      envEvento      -> retEnvEvento 128, each event 135 (registered), 573 (its
                                               sequence already registered), 501 (past the cancellation
                                               window, "prazo_cancelamento_min", 30), 222, 205 (a denied
                                               note), 494
    /NFeInutilizacao4        inutNFe        -> retInutNFe 102, or 241 (a number used), 256 (already voided)
    /CadConsultaCadastro4    ConsCad        -> retConsCad 111 (one entry), or "cadastro_cstat" (112: two);
                                               265 for a state the root does not serve
    /CscNFCe                 admCscNFCe     -> retAdmCscNFCe 150 (list), 151 (new), 152 (revoked), or
                                               "csc_cstat"; its layout checked by hand (no schema)
    /NFeDistribuicaoDFe      distDFeInt     -> retDistDFeInt 138 with gzipped documents after ultNSU (a
                                               note summary and its signed cancellation, NSUs above 2^31, or
                                               "distribuicao_docs": [{nsu, schema, xml, falha: crc|grande}]),
                                               137 when none is left

Answers are built from the request: the state, environment and access keys are the note's, the
protocol carries the digest found in the note's own signature. Behaviour is chosen per request
from a JSON control file (--control), re-read on every request, so a test can change it between
calls:

    {"status_cstat": 107, "tmed": 1,
     "autorizacao_cstat": 100,            # 100, 110, 150, 301, 302 or a rejection code
     "rejeicao_xmotivo": "Rejeicao: ...", # text of a rejection
     "recibo_105": 1,                     # 105 answers before 104
     "consulta_cstat": 100,               # 100, 101 or 217
     "falha": "",                         # atraso, parada, parada_resposta, sem_resposta, http500,
                                          # malformada, escapada, digest_errado (the answer's
                                          # digVal only), duplicidade
     "falha_servicos": [],                # paths the fault applies to (empty: all)
     "atraso_s": 5}

"atraso" holds the request atraso_s seconds before judging it. "parada" holds it as long as the
control file still names "parada" for its path (at most atraso_s seconds), then judges it and
answers: a test stalls the authority for minutes, so that the client's time-out is certain, and
lets the note reach the authority when it chooses. "parada_resposta" judges the request first (a
note is authorised and held) and holds only the answer, the same way: an answer lost on its way.

Strict by default, it judges a request as the authority does:
    - every data message is validated against its PL_009 schema (--schemas, read in place):
      225 with the validator's message;
    - each note's signature is verified with xmlsec1 against the certificate it carries, which
      must chain to --ca (297 when it or its digest fails);
    - the issuer's CNPJ base against the signing certificate's (213; an issuer by CPF, or a
      certificate that carries no CNPJ, never matches);
    - every rule of the authority's rule tables that an NFC-e sent for authorisation is judged by,
      in the tables' order, with their codes and texts (the first broken one answers): the note as
      a whole (the key and its fields, the numeric code, the authorising state, the state whose
      states the authority of the request's address serves, and the environment of that address,
      issue and contingency times, city codes,
      CNPJ, CPF and state registrations, pick-up, delivery and carrier), the NFC-e's own conditions
      (operation, DANFE, purpose, consumer, presence, recipient, freight, transport, billing,
      purchase and cane groups, offline contingency in a state that refuses it), the XML download
      authorisations, each item (NCM, CFOP, indTot, the groups an NFC-e may not carry, ICMS against
      base and rate, GTINs, manufacturer, fuel, tracing), the totals against the items' sums and
      the payments and change;
    - beside the tables: the consumer's CPF (237), each item's vProd against qCom x vUnCom within
      a cent (629) and a payment "99 - outros" without its xPag (441);
    - the NFC-e QR code: its hash recomputed with the CSC (--csc ID:CSC, or "csc"/"id_csc" in the
      control file; 464 when it differs), its key, environment and (offline) day, total and digest
      compared with the note's, and its base address and urlChave compared with the addresses the
      states publish, kept in the simulator's own table (--addresses, sefaz_enderecos_nfce.csv;
      395 and 878), never in the program's services table;
    - an offline contingency note more than 24 hours behind the authority's clock (704); the
      clock (for the time rules too) is now, or "relogio" (ISO date-time with its
      offset) in the control file, which then also gives the answers' times and the protocols'
      year, so that a test's documents come out the same on every run;
    - a key already authorised is a duplicate (204 with its protocol), another key with the same
      issuer, model, series and number is 539 with the key held, a number voided in the note's
      environment is 206;
    - a key it never authorised is unknown to a query (217);
    - an event by its service and author: environment (252), organ among the states served (250) and
      the key's state (249), author the signing certificate's (213), Id "ID" + type + key + sequence
      (572), only a cancellation or a cancellation by substitution on an NFC-e (491), a known key
      (494) whose issuer is the author (574);
    - a voiding by its service (252, 226), this year's or last year's numbers (453, 454), the
      issuer the signing certificate's (213), the Id its fields make (225), a range that runs
      upwards (224); a number used (241) or voided (256) counts only in its own environment;
    - a batch's receipt is told only to the client certificate that sent it (223); the
      distribution (593, 472) and the CSC (213) answer only for the client certificate's CNPJ;
    - every other service judges where its request arrived as authorisation does: the environment
      it names against the root's (252), and the state it names against the states the root serves
      (226 for the status and protocol queries, 248 for a receipt's state, 265 for the state whose
      register is asked); a batch is judged by the
      service that received it and known only there (106 elsewhere); a note is known only in the
      environment it was authorised in; a note is cancelled once (573 for a second cancellation,
      of either kind);
    - a signature is judged only when xmlsec1 runs (the control file's "xmlsec1" names the program):
      when it cannot, the answer is 999 saying the service cannot verify signatures, never 297.
--lax (or "estrito": false in the control file) turns these checks off for a test that says why.
"sincrono_103": true answers a synchronous send 103 with a receipt, as the authority may.

Every request is recorded in --record-dir as NNNN-<service>.xml (the body as received),
NNNN-<service>.headers (JSON: path and headers) and NNNN-<service>-dados.xml (the message inside
the SOAP body, for schema checks).

Usage: sefaz_simulator.py --cert server.pem --key server.key --ca ca.pem [--port 0]
                          [--record-dir DIR] [--control FILE] [--fault NAME]
                          [--schemas DIR] [--addresses FILE] [--csc ID:CSC] [--lax]
With --port 0 the chosen port is printed as "PORT=<n>" on the first line of the output.

       sefaz_simulator.py --write-services-ini FILE --port N
writes the services address table (FiscalNFeServicos.ini) that points every state's NFC-e
web services at https://127.0.0.1:N/<root>/producao/ and /<root>/homologacao/, the root being the
state's own or SVRS as the program's table (--services-table) gives it (the consumer QR-code and
consultation addresses are copied from that table too), and exits.
Standard library, xmllint and xmlsec1 only.
"""

import argparse
import base64
import datetime
from decimal import Decimal, InvalidOperation
import gzip
import hashlib
import http.server
import json
import os
import re
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import xml.etree.ElementTree as ET

NS = "http://www.portalfiscal.inf.br/nfe"
SERVICOS = {
    "/NFeStatusServico4": "status",
    "/NFeAutorizacao4": "autorizacao",
    "/NFeRetAutorizacao4": "retautorizacao",
    "/NFeConsultaProtocolo4": "consulta",
    "/NFeRecepcaoEvento4": "evento",
    "/NFeInutilizacao4": "inutilizacao",
}
VER_APLIC = "SIMULADOR-CORVANE-1"  # verAplic holds at most 20 characters
AQUI = os.path.dirname(os.path.abspath(__file__))
SCHEMAS_PADRAO = os.path.join(AQUI, "..", "..", "shared", "schemas", "PL_009_V4")
ENDERECOS_PADRAO = os.path.join(AQUI, "sefaz_enderecos_nfce.csv")
TABELA_PADRAO = os.path.join(AQUI, "..", "src", "nfce", "emission", "services", "FiscalNFeServicos.ini")
SCHEMA_DO_SERVICO = {"status": "consStatServ_v4.00.xsd", "autorizacao": "enviNFe_v4.00.xsd",
                     "retautorizacao": "consReciNFe_v4.00.xsd", "consulta": "consSitNFe_v4.00.xsd",
                     "evento": "envEvento_v1.00.xsd", "inutilizacao": "inutNFe_v4.00.xsd"}
UF_DO_CODIGO = {"12": "AC", "27": "AL", "16": "AP", "13": "AM", "29": "BA", "23": "CE", "53": "DF", "32": "ES",
                "52": "GO", "21": "MA", "51": "MT", "50": "MS", "31": "MG", "15": "PA", "25": "PB", "41": "PR",
                "26": "PE", "22": "PI", "33": "RJ", "24": "RN", "43": "RS", "11": "RO", "14": "RR", "42": "SC",
                "35": "SP", "28": "SE", "17": "TO"}

ESTADO = {"contador": 0, "protocolo": 0, "recibo": 0, "notas": {}, "numeros": {}, "recibos": {}, "eventos": {},
          "inutilizadas": []}
TRAVA = threading.Lock()
ARGS = None


def agora():
    tz = datetime.timezone(datetime.timedelta(hours=-3))
    fixado = controle().get("relogio")
    momento = datetime.datetime.fromisoformat(fixado).astimezone(tz) if fixado else datetime.datetime.now(tz)
    return momento.strftime("%Y-%m-%dT%H:%M:%S-03:00")


def campo(texto, tag):
    m = re.search(r"<(?:\w+:)?%s(?:\s[^>]*)?>(.*?)</(?:\w+:)?%s>" % (tag, tag), texto, re.S)
    return m.group(1).strip() if m else ""


def controle():
    id_csc, _, csc = (ARGS.csc or "").partition(":")
    base = {"status_cstat": 107, "tmed": 1, "autorizacao_cstat": 100, "rejeicao_xmotivo": "",
            "recibo_105": 1, "consulta_cstat": 100, "falha": ARGS.fault or "",
            "falha_servicos": [], "atraso_s": 5, "estrito": not ARGS.lax, "csc": csc, "id_csc": id_csc,
            "relogio": "", "sincrono_103": False, "prazo_cancelamento_min": 30}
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
        return "1%s%s%010d" % (str(cuf).zfill(2)[:2], agora()[2:4], ESTADO["protocolo"])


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


USO_DENEGADO = (110, 301, 302)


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
    if ctl["estrito"]:
        try:
            verificar_nota(nota_xml, chave, cuf, ctl)
        except Rejeicao as r:
            return chave, prot_nfe(tp_amb, chave, r.cstat, escapar(r.xmotivo)[:255])
    cstat = int(ctl["autorizacao_cstat"])
    if cstat in (100, 110, 150, 301, 302):
        nprot = proximo_protocolo(cuf)
        with TRAVA:
            ESTADO["notas"][chave] = {"nProt": nprot, "digVal": digest, "cStat": cstat, "tpAmb": tp_amb,
                                      "dhRecbto": agora()}
            ESTADO["numeros"][numero_da_nota(chave)] = chave
        if falha == "digest_errado":  # the answer names another digest; the note held is the one sent
            digest = "AAAAAAAAAAAAAAAAAAAAAAAAAAA="
        return chave, prot_nfe(tp_amb, chave, cstat, motivo_autorizacao(cstat), nprot, digest)
    xmotivo = ctl["rejeicao_xmotivo"] or "Rejeicao: %d" % cstat
    return chave, prot_nfe(tp_amb, chave, cstat, xmotivo)


# ------------------------------------------------------------------------------------------
# The authority's checks (strict mode)

class Rejeicao(Exception):
    """A request or note refused with the authority's status code and text."""

    def __init__(self, cstat, xmotivo):
        super().__init__(xmotivo)
        self.cstat = cstat
        self.xmotivo = xmotivo


def validar_schema(dados, schema):
    """None when the message is valid under its schema, else the validator's first complaint."""
    caminho = os.path.join(ARGS.schemas, schema)
    r = subprocess.run(["xmllint", "--noout", "--nonet", "--schema", caminho, "-"],
                       input=dados.encode("utf-8"), capture_output=True, timeout=60)
    if r.returncode == 0:
        return None
    linhas = [l.strip() for l in r.stderr.decode("utf-8", "replace").splitlines()
              if "validity error" in l or "parser error" in l]
    texto = linhas[0] if linhas else r.stderr.decode("utf-8", "replace").strip()
    texto = re.sub(r"^-:\d+:\s*", "", texto)
    return texto[:200] or "documento invalido"


def assinatura_confere(texto, elemento):
    """Whether xmlsec1 verifies the text's signature of `elemento` (by its Id) with the certificate it
    carries, which must chain to the shop CA. When xmlsec1 cannot run (the program is missing, does
    not start, is killed or hangs) nothing was verified, so the request is not judged on it: 999
    says so, never 297, which would blame the sender's signature. The program is the control file's
    "xmlsec1" (default: the one on the PATH)."""
    programa = controle().get("xmlsec1") or "xmlsec1"
    with tempfile.NamedTemporaryFile("w", suffix=".xml", encoding="utf-8", delete=False) as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>' + texto)
        arquivo = f.name
    try:
        r = subprocess.run([programa, "--verify", "--id-attr:Id", NS + ":" + elemento, "--trusted-pem", ARGS.ca,
                            "--enabled-key-data", "x509", arquivo], capture_output=True, timeout=60)
    except (OSError, subprocess.SubprocessError) as e:
        raise Rejeicao(999, "Rejeição: Erro não catalogado (o serviço não pode verificar assinaturas: %s)"
                       % type(e).__name__)
    finally:
        os.unlink(arquivo)
    if r.returncode < 0 or r.returncode >= 126:
        raise Rejeicao(999, "Rejeição: Erro não catalogado (o serviço não pode verificar assinaturas: xmlsec1 "
                       "terminou com %d)" % r.returncode)
    return r.returncode == 0


def verificar_assinatura(nota_xml):
    """Verifies the note's enveloped signature (and so its digest) with xmlsec1 against the
    certificate the note carries, which must chain to the shop CA; raises 297 otherwise."""
    if 'xmlns="%s"' % NS not in nota_xml[:200]:
        nota_xml = nota_xml.replace("<NFe", '<NFe xmlns="%s"' % NS, 1)
    if not assinatura_confere(nota_xml, "infNFe"):
        raise Rejeicao(297, "Rejeicao: Assinatura difere do calculado")


ENDERECOS = {}


def enderecos_publicados(uf, tp_amb):
    """(QR-code base address, consultation address) the state publishes, from the simulator's own
    table (--addresses); ("", "") for a state it does not list."""
    if not ENDERECOS:
        with open(ARGS.addresses, encoding="utf-8") as f:
            for linha in f:
                linha = linha.strip()
                if not linha or linha.startswith("#"):
                    continue
                partes = linha.split(";")
                if len(partes) == 4:
                    ENDERECOS[(partes[0].upper(), partes[1])] = (partes[2], partes[3])
    return ENDERECOS.get((uf, tp_amb), ("", ""))


def hexa(texto):
    return texto.encode("utf-8").hex().upper()


def relogio(ctl):
    if ctl.get("relogio"):
        return datetime.datetime.fromisoformat(ctl["relogio"])
    return datetime.datetime.now(datetime.timezone.utc)


def verificar_qrcode(nota_xml, chave, ctl):
    qr = campo(nota_xml, "qrCode")
    url_chave = campo(nota_xml, "urlChave")
    if qr.startswith("<![CDATA[") and qr.endswith("]]>"):
        qr = qr[9:-3]
    qr = qr.replace("&amp;", "&").strip()
    if not qr:
        raise Rejeicao(394, "Rejeicao: Nao informado o QR-Code")
    tp_amb = campo(nota_xml, "tpAmb")
    uf = UF_DO_CODIGO.get(chave[:2], "")
    base, sep, params = qr.partition("?p=")
    if not sep:
        raise Rejeicao(464, "Rejeicao: Codigo de Hash no QR-Code difere do calculado")
    publicado, consulta = enderecos_publicados(uf, tp_amb)
    if base != publicado:
        raise Rejeicao(395, "Rejeicao: Endereco do site da UF da Consulta via QRCode diverge do previsto "
                            "[%s][previsto: %s]" % (base, publicado))
    if url_chave != consulta:
        raise Rejeicao(878, "Rejeicao: Endereco do site da UF da Consulta por chave de acesso diverge do "
                            "previsto [%s][previsto: %s]" % (url_chave, consulta))
    partes = params.split("|")
    if len(partes) not in (5, 8) or partes[1] != "2":
        raise Rejeicao(464, "Rejeicao: Codigo de Hash no QR-Code difere do calculado")
    assinado, recebido = "|".join(partes[:-1]), partes[-1]
    if partes[0] != chave or partes[2] != tp_amb:
        raise Rejeicao(464, "Rejeicao: Codigo de Hash no QR-Code difere do calculado")
    if len(partes) == 8:  # offline: day, total and digest of the note
        dh = campo(nota_xml, "dhEmi")
        if (chave[34] != "9" or partes[3] != dh[8:10] or partes[4] != campo(nota_xml, "vNF")
                or partes[5].upper() != hexa(campo(nota_xml, "DigestValue"))):
            raise Rejeicao(464, "Rejeicao: Codigo de Hash no QR-Code difere do calculado")
    id_csc = partes[-2]
    if str(int(ctl["id_csc"] or "0")) != id_csc or not ctl["csc"]:
        raise Rejeicao(464, "Rejeicao: Codigo de Hash no QR-Code difere do calculado (CSC %s)" % id_csc)
    calculado = hashlib.sha1((assinado + ctl["csc"]).encode("utf-8")).hexdigest().upper()
    if recebido.upper() != calculado:
        raise Rejeicao(464, "Rejeicao: Codigo de Hash no QR-Code difere do calculado")


def verificar_contingencia_offline(nota_xml, ctl):
    """An NFC-e issued in offline contingency reaches the authority within 24 hours (704)."""
    if campo(nota_xml, "tpEmis") != "9":
        return
    emissao = data_hora(campo(nota_xml, "dhEmi"))
    if emissao is not None and (relogio(ctl) - emissao).total_seconds() > 24 * 3600:
        recusar(704)


def verificar_duplicidade(nota_xml, chave, cuf):
    with TRAVA:
        nota = ESTADO["notas"].get(chave)
        outra = ESTADO["numeros"].get(numero_da_nota(chave))
    if nota:
        raise Rejeicao(204, "Rejeicao: Duplicidade de NF-e [nProt:%s][dhAut:%s]" % (nota["nProt"], nota["dhRecbto"]))
    if outra and outra != chave:
        raise Rejeicao(539, "Rejeicao: Duplicidade de NF-e, com diferenca na Chave de Acesso [chNFe: %s]"
                            "[nRec: %s]" % (outra, proximo_recibo(cuf)))
    if inutilizada(chave, campo(nota_xml, "tpAmb")):
        raise Rejeicao(206, "Rejeição: NF-e já está inutilizada na Base de dados da SEFAZ")


def inutilizada(chave, tp_amb):
    """Whether the note's number lies in a range voided for its issuer, model and series in that
    environment (a voiding in homologation voids nothing in production)."""
    serie, numero = int(chave[22:25]), int(chave[25:34])
    with TRAVA:
        return any(f[0] == (chave[6:20], chave[20:22], serie) and f[1] <= numero <= f[2] and f[3] == tp_amb
                   for f in ESTADO["inutilizadas"])


def numero_da_nota(chave):
    """Issuer, model, series and number: what makes a note the same note."""
    return chave[6:20] + chave[20:22] + chave[22:25] + chave[25:34]


def documento_do_certificado(der):
    """The CNPJ a certificate (DER) carries: in its subject's CN ("NAME:CNPJ") or in the ICP-Brasil
    otherName 2.16.76.1.3.3; "" when it carries none."""
    if not der:
        return ""
    r = subprocess.run(["openssl", "x509", "-inform", "DER", "-noout", "-subject", "-nameopt", "RFC2253"],
                       input=der, capture_output=True, timeout=60)
    m = re.search(r"CN=[^,]*:(\d{14})", r.stdout.decode("utf-8", "replace"))
    if m:
        return m.group(1)
    oid = bytes.fromhex("0605604C010303")  # 2.16.76.1.3.3
    at = der.find(oid)
    if at >= 0:
        m = re.search(rb"(\d{14})", der[at:at + 40])
        if m:
            return m.group(1).decode()
    return ""


def transmissor(ctl):
    """The CNPJ of the client certificate the request came with."""
    if "transmissor" not in ctl:
        ctl["transmissor"] = documento_do_certificado(ctl.get("certificado_cliente", b""))
    return ctl["transmissor"]


def cnpj_do_certificado(assinado_xml):
    """The CNPJ of the certificate a signed document carries; "" when it carries none."""
    return documento_do_certificado(base64.b64decode(re.sub(r"\s", "", campo(assinado_xml, "X509Certificate"))
                                                     or b""))


def mesma_raiz(documento, do_certificado):
    """Rule 213 and its kin: a CNPJ whose base is the certificate's. A CPF, or a certificate that
    carries no CNPJ, never matches: the authority answers for whom the certificate names."""
    return len(documento) == 14 and len(do_certificado) == 14 and documento[:8] == do_certificado[:8]


def digito_chave(chave43):
    pesos, soma = [2, 3, 4, 5, 6, 7, 8, 9], 0
    for i, c in enumerate(reversed(chave43)):
        soma += int(c) * pesos[i % 8]
    resto = soma % 11
    return 0 if resto < 2 else 11 - resto


def cpf_valido(cpf):
    if not re.fullmatch(r"\d{11}", cpf) or cpf == cpf[0] * 11:
        return False
    for n in (9, 10):
        soma = sum(int(cpf[i]) * (n + 1 - i) for i in range(n))
        if (soma * 10 % 11) % 10 != int(cpf[n]):
            return False
    return True


def centavos(texto):
    """An amount of the note in cents (0 for an absent one)."""
    try:
        return int(round(float(texto or "0") * 100))
    except ValueError:
        return 0


def arvore(nota_xml):
    """The note as an element tree with the namespace taken off its tags."""
    raiz = ET.fromstring(nota_xml)
    for e in raiz.iter():
        if isinstance(e.tag, str) and "}" in e.tag:
            e.tag = e.tag.split("}", 1)[1]
    return raiz


def texto_de(no, caminho):
    e = no.find(caminho) if no is not None else None
    return (e.text or "").strip() if e is not None else ""


def verificar_emitente(nfe, nota_xml):
    """213: the issuer's CNPJ base against the signing certificate's."""
    emitente = texto_de(nfe, "infNFe/emit/CNPJ") or texto_de(nfe, "infNFe/emit/CPF")
    if not mesma_raiz(emitente, cnpj_do_certificado(nota_xml)):
        raise Rejeicao(213, "Rejeicao: CNPJ-Base do Emitente difere do CNPJ-Base do Certificado Digital")


def verificar_valores(nfe):
    """Beside the tables: 237 (consumer's CPF), 629 (an item's value against quantity and unit
    value) and 441 (a payment "outros" without its description)."""
    inf = nfe.find("infNFe")
    cpf = texto_de(inf, "dest/CPF")
    if cpf and not cpf_valido(cpf):
        raise Rejeicao(237, "Rejeicao: CPF do destinatario invalido")
    for det in inf.findall("det"):
        prod = det.find("prod")
        vprod = centavos(texto_de(prod, "vProd"))
        try:
            calculado = float(texto_de(prod, "qCom")) * float(texto_de(prod, "vUnCom")) * 100
        except ValueError:
            calculado = 0.0
        if abs(vprod - calculado) > 1.0 + 1e-6:  # the authority accepts one cent either way
            raise Rejeicao(629, "Rejeicao: Valor do Produto difere do produto Valor Unitario de Comercializacao e "
                                "Quantidade Comercial [nItem: %s]" % det.get("nItem", ""))
    for d in inf.findall("pag/detPag"):
        if texto_de(d, "tPag") == "99" and not texto_de(d, "xPag"):
            raise Rejeicao(441, "Rejeicao: Obrigatorio o preenchimento da descricao do meio de pagamento para "
                                "meio de pagamento igual a 99-Outros")


# ------------------------------------------------------------------------------------------
# The authority's business rules on a note sent for authorisation, judged from the note itself in
# the order of the authority's rule tables; the first rule broken is the answer. Texts are the
# authority's; an item's text ends with its number.

TEXTO_REGRA = {
    701: "Rejeição: Versão inválida",
    502: "Rejeição: Erro na Chave de Acesso - Campo Id não corresponde à concatenação dos campos correspondentes",
    897: "Rejeição: Código numérico em formato inválido ",
    226: "Rejeição: Código da UF do Emitente diverge da UF autorizadora",
    703: "Rejeição: Data-Hora de Emissão posterior ao horário de recebimento",
    228: "Rejeição: Data de Emissão muito atrasada",
    253: "Rejeição: Digito Verificador da chave de acesso composta inválida",
    270: "Rejeição: Código Município do Fato Gerador: dígito inválido",
    271: "Rejeição: Código Município do Fato Gerador: difere da UF do emitente",
    570: "Rejeição: Tipo de Emissão 3, 6 ou 7 só é válido nas contingências SCAN/SVC",
    252: "Rejeição: Ambiente informado diverge do Ambiente de recebimento (Tipo do ambiente da NF-e difere do "
         "ambiente do Web Service)",
    370: "Rejeição: Nota Fiscal Avulsa com tipo de emissão inválido",
    556: "Justificativa de entrada em contingência não deve ser informada para tipo de emissão normal",
    557: "A Justificativa de entrada em contingência deve ser informada",
    558: "Rejeição: Data de entrada em contingência posterior a data de recebimento",
    569: "Rejeição: Data de entrada em contingência muito atrasada",
    207: "Rejeição: CNPJ do emitente inválido",
    272: "Rejeição: Código Município do Emitente: dígito inválido",
    273: "Rejeição: Código Município do Emitente: difere da UF do emitente",
    229: "Rejeição: IE do emitente não informada",
    209: "Rejeição: IE do emitente inválida ",
    208: "Rejeição: CNPJ do destinatário inválido",
    513: "Rejeição: Código Município do Local de Retirada deve ser 9999999 para UF retirada = \"EX\"",
    276: "Rejeição: Código Município do Local de Retirada: dígito inválido",
    277: "Rejeição: Código Município do Local de Retirada: difere da UF do Local de Retirada",
    515: "Rejeição: Código Município do Local de Entrega deve ser 9999999 para UF entrega = \"EX\"",
    278: "Rejeição: Código Município do Local de Entrega: dígito inválido",
    279: "Rejeição: Código Município do Local de Entrega: difere da UF do Local de Entrega",
    542: "Rejeição: CNPJ do Transportador inválido",
    543: "Rejeição: CPF do Transportador inválido",
    559: "Rejeição: UF do Transportador não informada",
    544: "Rejeição: IE do Transportador inválida",
    704: "Rejeição: NFC-e com Data-Hora de emissão atrasada",
    705: "Rejeição: NFC-e com data de entrada/saída",
    706: "Rejeição: NFC-e para operação de entrada",
    707: "NFC-e para operação interestadual ou com o exterior",
    709: "Rejeição: NFC-e com formato de DANFE inválido",
    712: "Rejeição: NF-e com contingência off-line",
    782: "Rejeição: NFC-e não é autorizada pelo SCAN",
    783: "Rejeição: NFC-e não é autorizada pela SVC",
    715: "Rejeição: Rejeição: NFC-e com finalidade inválida",
    716: "Rejeição: NFC-e em operação não destinada a consumidor final",
    717: "Rejeição: NFC-e em operação não presencial",
    785: "Rejeição: NFC-e com entrega a domicílio não permitida pela UF",
    708: "Rejeição: NFC-e não pode referenciar documento fiscal",
    718: "Rejeição: NFC-e não deve informar IE de Substituto Tributário",
    787: "Rejeição: NFC-e de entrega a domicílio sem a identificação do destinatário",
    789: "Rejeição: NFC-e para destinatário contribuinte de ICMS",
    729: "Rejeição: NFC-e com informação da IE do destinatário",
    730: "Rejeição: NFC-e com Inscrição Suframa",
    753: "Rejeição: NFC-e com Frete",
    754: "Rejeição: NFC-e com dados do Transportador",
    786: "Rejeição: NFC-e de entrega a domicílio sem dados do Transportador",
    755: "Rejeição: NFC-e com dados de Retenção do ICMS no Transporte",
    756: "Rejeição: NFC-e com dados do veículo de Transporte",
    757: "Rejeição: NFC-e com dados de Reboque do veículo de Transporte",
    758: "Rejeição: NFC-e com dados do Vagão de Transporte",
    759: "Rejeição: NFC-e com dados da Balsa de Transporte",
    760: "Rejeição: NFC-e com dados de cobrança (Fatura, Duplicata)",
    769: "Rejeição: NFC-e deve possuir o grupo de Formas de Pagamento",
    762: "Rejeição: NFC-e com dados de compras (Empenho, Pedido, Contrato)",
    763: "Rejeição: NFC-e com dados de aquisição de Cana",
    325: "Rejeição: CPF autorizado para download inválido",
    323: "Rejeição: CNPJ autorizado para download inválido",
    # Items (the item number and "]" follow).
    777: "Rejeição: Obrigatória a informação do NCM completo [nItem: ",
    725: "Rejeição: NFC-e com CFOP inválido [nItem: ",
    774: "Rejeição: NFC-e com indicador de item não participante do total [nItem: ",
    736: "Rejeição: NFC-e com grupo de Veículos novos [nItem: ",
    737: "Rejeição: NFC-e com grupo de Medicamentos [nItem: ",
    738: "Rejeição: NFC-e com grupo de Armamentos [nItem: ",
    348: "Rejeição: NFC-e com grupo RECOPI [nItem: ",
    766: "Rejeição: NFC-e com CST 50-Suspensão [nItem: ",
    740: "Rejeição: NFC-e com CST 51-Diferimento [nItem: ",
    741: "Rejeição: NFC-e com Partilha de ICMS entre UF [nItem: ",
    742: "Rejeição: NFC-e com grupo do IPI [nItem: ",
    743: "Rejeição: NFC-e com grupo do II [nItem: ",
    746: "Rejeição: NFC-e com grupo do PIS-ST [nItem: ",
    749: "Rejeição: NFC-e com grupo da COFINS-ST [nItem: ",
    528: "Rejeição: Valor do ICMS difere do produto BC e Alíquota [nItem: ",
    625: "Rejeição: Inscrição SUFRAMA deve ser informada na venda com isenção para ZFM [nItem: ",
    530: "Rejeição: Operação com tributação de ISSQN sem informar a Inscrição Municipal [nItem: ",
    287: "Rejeição: Código Município do FG - ISSQN: dígito inválido [nItem: ",
    611: "Rejeição: GTIN (cEAN) inválido [nItem: ",
    882: "Rejeição: GTIN (cEAN) com prefixo inválido [nItem: ",
    885: "Rejeição: GTIN informado, mas não informado o GTIN da unidade tributável [nItem: ",
    612: "Rejeição: GTIN da unidade tributável (cEANTrib) inválido [nItem: ",
    884: "Rejeição: GTIN da unidade tributável (cEANTrib) com prefixo inválido [nItem: ",
    886: "Rejeição: GTIN da unidade tributável informado, mas não informado o GTIN [nItem: ",
    889: "Rejeição: Obrigatória a informação do GTIN para o produto [nItem: ",
    879: "Rejeição: Informado item Produzido em Escala NÃO Relevante e não informado CNPJ do Fabricante [nItem: ",
    489: "Rejeição: CNPJFab informado inválido (DV ou zeros) [nItem: ",
    854: "Rejeição: Unidade Tributável (tag:uTrib) incompatível com produto informado [nItem: ",
    877: "Rejeição: Data de fabricação maior que a data de processamento [nItem: ",
    870: "Rejeição: Data de validade incompatível com data de fabricação [nItem: ",
    873: "Rejeição: Operação com medicamentos e não informado os campos de rastreabilidade [nItem: ",
    461: "Rejeição: Informado campos de percentual de GLP e/ou GLGNn e/ou GLGNi para produto diferente de GLP "
         "[nItem: ",
    855: "Rejeição: Somatório percentuais de GLP derivado do petróleo, GLGNn e GLGNi diferente de 100 [nItem: ",
    # Totals and payments.
    772: "Rejeição: Operação Interestadual e UF de destino igual à UF do emitente",
    531: "Rejeição: Total da BC ICMS difere do somatório dos itens",
    532: "Rejeição: Total do ICMS difere do somatório dos itens",
    795: "Rejeição: Total do ICMS desonerado difere do somatório dos itens",
    533: "Rejeição: Total da BC ICMS-ST difere do somatório dos itens",
    534: "Rejeição: Total do ICMS-ST difere do somatório dos itens",
    564: "Rejeição: Total do Produto / Serviço difere do somatório dos itens",
    535: "Rejeição: Total do Frete difere do somatório dos itens",
    536: "Rejeição: Total do Seguro difere do somatório dos itens",
    537: "Rejeição: Total do Desconto difere do somatório dos itens",
    601: "Rejeição: Total do II difere do somatório dos itens",
    538: "Rejeição: Total do IPI difere do somatório dos itens",
    602: "Rejeição: Total do PIS difere do somatório dos itens sujeitos ao ICMS",
    603: "Rejeição: Total da COFINS difere do somatório dos itens sujeitos ao ICMS",
    604: "Rejeição: Total do vOutro difere do somatório dos itens",
    861: "Rejeição: Total do FCP difere do somatório dos itens",
    610: "Rejeição: Total da NF difere do somatório dos Valores compõe o valor Total da NF.",
    685: "Rejeição: Total do Valor Aproximado dos Tributos difere do somatório dos itens",
    899: "Rejeição: Informado incorretamente o campo meio de pagamento",
    865: "Rejeição: Total dos pagamentos menor que o total da nota",
    866: "Rejeição: Ausência de troco quando o valor dos pagamentos informados for maior que o total da nota",
    869: "Rejeição: Valor do troco incorreto",
    871: "Rejeição: O campo Meio de Pagamento deve ser preenchido com a opção Sem Pagamento",
}

# States whose authority does not take an NFC-e issued in offline contingency, and those that do not
# take home delivery (none).
UFS_SEM_OFFLINE = {"SP"}
UFS_SEM_ENTREGA = set()
CFOPS_NFCE = "XXXX,5101,5102,5103,5104,5115,5405,5656,5667,5933"
GLP = "210203001"
CODIGO_DA_UF = {u: c for c, u in UF_DO_CODIGO.items()}


def recusar(codigo, item=None):
    raise Rejeicao(codigo, TEXTO_REGRA[codigo] + ("%s]" % item if item is not None else ""))


def valor(no, caminho):
    """An amount of the note as an exact decimal (0 for an absent or unreadable one)."""
    try:
        return Decimal(texto_de(no, caminho) or "0")
    except InvalidOperation:
        return Decimal(0)


def data_hora(texto):
    try:
        return datetime.datetime.fromisoformat(texto) if texto else None
    except ValueError:
        return None


def digitos(texto):
    return re.sub(r"\D", "", texto or "")


def cnpj_valido(cnpj):
    if not re.fullmatch(r"\d{14}", cnpj) or cnpj == cnpj[0] * 14:
        return False
    for n in (12, 13):
        pesos = list(range(n - 7, 1, -1)) + list(range(9, 1, -1))
        soma = sum(int(cnpj[i]) * pesos[i] for i in range(n))
        resto = soma % 11
        if (0 if resto < 2 else 11 - resto) != int(cnpj[n]):
            return False
    return True


def municipio_valido(codigo):
    """The city code's check digit (IBGE), with the codes the IBGE table keeps outside the rule."""
    excecoes = ("2201919", "2202251", "2201988", "2611533", "3117836", "3152131", "4305871", "5203939", "5203962")
    if codigo == "9999999":
        return True
    for e in excecoes:
        if codigo[:6] == e[:6]:
            return codigo == e
    if not re.fullmatch(r"\d{7}", codigo) or codigo[:2] not in UF_DO_CODIGO or codigo[2:6] == "0000":
        return False
    soma = 0
    for i, d in enumerate(codigo[:6]):
        p = int(d) * (1 if i % 2 == 0 else 2)
        soma += p // 10 + p % 10
    d = soma % 10
    return int(codigo[6]) == (0 if d == 0 else 10 - d)


def codigo_numerico_valido(cnf, nnf):
    """cNF differs from the note number and from the eight-digit repeated digits and ascending runs."""
    try:
        codigo = int(cnf)
        numero = int(nnf)
    except ValueError:
        return False
    proibidos = {int(str(d) * 8) for d in range(10)}
    proibidos |= {int("".join(str((s + i) % 10) for i in range(8))) for s in range(10)}
    return codigo != numero and codigo not in proibidos


def aamm_valido(aamm):
    return bool(re.fullmatch(r"\d{4}", aamm)) and 1 <= int(aamm[2:]) <= 12


def chave_valida(chave):
    if not re.fullmatch(r"\d{44}", chave) or digito_chave(chave[:43]) != int(chave[43]):
        return False
    if chave[:2] not in UF_DO_CODIGO and chave[:2] not in ("90", "91"):
        return False
    if not aamm_valido(chave[2:6]):
        return False
    if 920 <= int(chave[22:25]) <= 969:
        return cpf_valido(chave[9:20])
    return cnpj_valido(chave[6:20])


def gtin_valido(gtin):
    if not re.fullmatch(r"\d{8}|\d{12,14}", gtin):
        return False
    soma = sum(int(d) * (3 if i % 2 == 0 else 1) for i, d in enumerate(reversed(gtin[:-1])))
    return (10 - soma % 10) % 10 == int(gtin[-1])


def prefixo_gtin_valido(gtin):
    """The GS1 prefix: codes for internal use, coupons and unassigned ranges are not products."""
    if len(gtin) == 8:
        return gtin[0] not in "02"
    treze = gtin[1:] if len(gtin) == 14 else gtin.zfill(13)
    prefixo = int(treze[:3])
    return not (20 <= prefixo <= 29 or 40 <= prefixo <= 49 or 140 <= prefixo <= 199 or 200 <= prefixo <= 299
                or prefixo >= 980)


def ie_valida(ie, uf):
    """The state registration's check digits, for the states whose rule the simulator knows; "ISENTO"
    and the registrations of other states are taken as they come."""
    ie = ie.strip()
    if ie.upper() == "ISENTO":
        return True
    if uf == "SP":
        if ie.upper().startswith("P"):  # rural producer: P + 8 digits + check digit + 3 digits
            d = digitos(ie)
            if len(d) != 12:
                return False
            soma = sum(int(d[i]) * p for i, p in enumerate((1, 3, 4, 5, 6, 7, 8, 10)))
            return soma % 11 % 10 == int(d[8])
        if not re.fullmatch(r"\d{12}", ie):
            return False
        soma = sum(int(ie[i]) * p for i, p in enumerate((1, 3, 4, 5, 6, 7, 8, 10)))
        if soma % 11 % 10 != int(ie[8]):
            return False
        soma = sum(int(ie[i]) * p for i, p in enumerate((3, 2, 10, 9, 8, 7, 6, 5, 4, 3, 2)))
        return soma % 11 % 10 == int(ie[11])
    if uf == "MT":
        if not re.fullmatch(r"\d{1,11}", ie):
            return False
        ie = ie.zfill(11)
        soma = sum(int(ie[i]) * p for i, p in enumerate((3, 2, 9, 8, 7, 6, 5, 4, 3, 2)))
        resto = soma % 11
        return (0 if resto < 2 else 11 - resto) == int(ie[10])
    return bool(re.fullmatch(r"\d{2,14}", ie))


def vazio(no, *caminhos):
    return all(not texto_de(no, c) for c in caminhos)


def regras_do_documento(inf, chave, ctl, referencia):
    ide = inf.find("ide")
    emit = inf.find("emit")
    uf_emit = texto_de(emit, "enderEmit/UF")
    cod_uf_emit = CODIGO_DA_UF.get(uf_emit, "")
    cuf = texto_de(ide, "cUF")
    tp_emis = texto_de(ide, "tpEmis")
    try:
        versao = float(inf.get("versao", "0"))
    except ValueError:
        versao = 0.0
    if versao < 3.1:
        recusar(701)
    dh = texto_de(ide, "dhEmi")
    cnpj = texto_de(emit, "CNPJ") or texto_de(emit, "CPF")
    esperado = "%s%s%s%s%s%s%s%s%s" % (cuf.zfill(2), dh[2:4] + dh[5:7], cnpj.zfill(14), texto_de(ide, "mod").zfill(2),
                                       texto_de(ide, "serie").zfill(3), texto_de(ide, "nNF").zfill(9), tp_emis,
                                       texto_de(ide, "cNF").zfill(8), texto_de(ide, "cDV"))
    if esperado != chave:
        recusar(502)
    if not codigo_numerico_valido(texto_de(ide, "cNF"), texto_de(ide, "nNF")):
        recusar(897)
    # The authority is the one whose address the request used: it authorises the states it serves.
    if UF_DO_CODIGO.get(cuf) not in ctl["ufs_servidas"] or texto_de(emit, "enderEmit/cMun")[:2] != cuf:
        recusar(226)
    emissao = data_hora(dh)
    if emissao is None:
        raise Rejeicao(225, "Rejeicao: Falha no Schema XML da NFe [dhEmi]")
    if emissao > referencia:
        recusar(703)
    if (referencia - emissao).total_seconds() > 30 * 86400:
        recusar(228)
    if not chave_valida(chave):
        recusar(253)
    cmun_fg = texto_de(ide, "cMunFG")
    if not municipio_valido(cmun_fg):
        recusar(270)
    if cmun_fg[:2] != cod_uf_emit:
        recusar(271)
    if tp_emis in ("3", "6", "7"):  # this is the states' own service, never a contingency one
        recusar(570)
    if texto_de(ide, "tpAmb") != ctl["ambiente_servico"]:
        recusar(252)
    if texto_de(ide, "procEmi") in ("1", "2") and tp_emis != "1":
        recusar(370)
    x_just, dh_cont = texto_de(ide, "xJust"), texto_de(ide, "dhCont")
    if tp_emis == "1" and (x_just or dh_cont):
        recusar(556)
    if tp_emis in ("2", "5", "9") and not x_just:
        recusar(557)
    contingencia = data_hora(dh_cont)
    if contingencia is not None and contingencia > referencia:
        recusar(558)
    if contingencia is not None and (referencia - contingencia).total_seconds() > 30 * 86400:
        recusar(569)
    doc = texto_de(emit, "CNPJ")
    if not (cnpj_valido(doc) if doc else cpf_valido(texto_de(emit, "CPF"))):
        recusar(207)
    cmun = texto_de(emit, "enderEmit/cMun")
    if not municipio_valido(cmun):
        recusar(272)
    if cmun[:2] != cod_uf_emit:
        recusar(273)
    ie = texto_de(emit, "IE")
    if not ie:
        recusar(229)
    if not ie_valida(ie, uf_emit):
        recusar(209)
    dest = inf.find("dest")
    cnpj_dest = digitos(texto_de(dest, "CNPJ") or texto_de(dest, "CPF"))
    if len(cnpj_dest) > 13 and not cnpj_valido(cnpj_dest):
        recusar(208)
    for grupo, (c_ex, c_dig, c_uf) in (("retirada", (513, 276, 277)), ("entrega", (515, 278, 279))):
        local = inf.find(grupo)
        if local is None:
            continue
        uf, cmun_local, xmun = texto_de(local, "UF"), texto_de(local, "cMun"), texto_de(local, "xMun")
        if uf == "EX" and cmun_local != "9999999":
            recusar(c_ex)
        if uf != "EX" and xmun and not municipio_valido(cmun_local):
            recusar(c_dig)
        if uf and cmun_local and int(cmun_local or 0) > 0 and cmun_local[:2] != CODIGO_DA_UF.get(uf, ""):
            recusar(c_uf)
    transporta = inf.find("transp/transporta")
    if transporta is not None:
        doc = digitos(texto_de(transporta, "CNPJ") or texto_de(transporta, "CPF"))
        if doc and len(doc) > 13 and not cnpj_valido(doc):
            recusar(542)
        if doc and len(doc) < 12 and not cpf_valido(doc):
            recusar(543)
        ie_t, uf_t = texto_de(transporta, "IE"), texto_de(transporta, "UF")
        if ie_t and not uf_t:
            recusar(559)
        if ie_t and not ie_valida(ie_t, uf_t):
            recusar(544)


def regras_da_nfce(inf, referencia):
    ide = inf.find("ide")
    emit = inf.find("emit")
    uf_emit = texto_de(emit, "enderEmit/UF")
    tp_emis = texto_de(ide, "tpEmis")
    ind_pres = texto_de(ide, "indPres")
    emissao = data_hora(texto_de(ide, "dhEmi"))
    if tp_emis in ("1", "3", "6", "7") and (referencia - emissao).total_seconds() > 600:
        recusar(704)
    if texto_de(ide, "dhSaiEnt"):
        recusar(705)
    if texto_de(ide, "tpNF") == "0":
        recusar(706)
    if texto_de(ide, "idDest") != "1":
        recusar(707)
    if texto_de(ide, "tpImp") not in ("4", "5"):
        recusar(709)
    if tp_emis == "9" and uf_emit in UFS_SEM_OFFLINE:
        recusar(712)
    if tp_emis == "3":
        recusar(782)
    if tp_emis in ("6", "7"):
        recusar(783)
    if texto_de(ide, "finNFe") != "1":
        recusar(715)
    if texto_de(ide, "indFinal") == "0":
        recusar(716)
    if ind_pres not in ("1", "4"):
        recusar(717)
    if ind_pres == "4" and uf_emit in UFS_SEM_ENTREGA:
        recusar(785)
    if ide.find("NFref") is not None:
        recusar(708)
    if texto_de(emit, "IEST"):
        recusar(718)
    dest = inf.find("dest")
    if ind_pres == "4" and not texto_de(inf, "entrega/xLgr") and not texto_de(dest, "enderDest/xLgr"):
        recusar(787)
    if dest is not None:
        if texto_de(dest, "indIEDest") != "9":
            recusar(789)
        if texto_de(dest, "IE"):
            recusar(729)
        if texto_de(dest, "ISUF"):
            recusar(730)
    transp = inf.find("transp")
    transporta = inf.find("transp/transporta")
    if texto_de(transp, "modFrete") != "9" and ind_pres != "4":
        recusar(753)
    campos_transportador = ("CNPJ", "CPF", "xNome", "IE", "xEnder", "xMun", "UF")
    if ind_pres != "4" and not vazio(transporta, *campos_transportador):
        recusar(754)
    if ind_pres == "4" and (vazio(transporta, "CNPJ", "CPF") or vazio(transporta, "xNome")):
        recusar(786)
    ret = inf.find("transp/retTransp")
    if ret is not None and (any(valor(ret, c) > 0 for c in ("vServ", "vBCRet", "pICMSRet", "vICMSRet"))
                            or texto_de(ret, "CFOP") or valor(ret, "cMunFG") > 0):
        recusar(755)
    if not vazio(transp, "veicTransp/placa", "veicTransp/UF", "veicTransp/RNTC"):
        recusar(756)
    if transp is not None and transp.find("reboque") is not None:
        recusar(757)
    if texto_de(transp, "vagao"):
        recusar(758)
    if texto_de(transp, "balsa"):
        recusar(759)
    cobr = inf.find("cobr")
    if cobr is not None and (texto_de(cobr, "fat/nFat") or any(valor(cobr, "fat/" + c) > 0
                                                                for c in ("vOrig", "vDesc", "vLiq"))
                             or cobr.find("dup") is not None):
        recusar(760)
    if inf.find("pag") is None:
        recusar(769)
    if not vazio(inf, "compra/xNEmp", "compra/xPed", "compra/xCont"):
        recusar(762)
    cana = inf.find("cana")
    if cana is not None and (texto_de(cana, "safra") or texto_de(cana, "ref") or cana.find("forDia") is not None
                             or cana.find("deduc") is not None):
        recusar(763)


def regras_do_download(inf):
    for aut in inf.findall("autXML"):
        doc = digitos(texto_de(aut, "CNPJ") or texto_de(aut, "CPF"))
        if len(doc) <= 11 and not cpf_valido(doc):
            recusar(325)
        if len(doc) > 11 and not cnpj_valido(doc):
            recusar(323)


SOMAS_ICMS = ("vBC", "vICMS", "vICMSDeson", "vBCST", "vICMSST", "vFCP", "vFCPST", "vFCPSTRet")


def regras_dos_itens(inf, nfce):
    """The rules on each item, in order; answers the items' sums and the note's marks."""
    ide = inf.find("ide")
    emissao = data_hora(texto_de(ide, "dhEmi"))
    fin = texto_de(ide, "finNFe")
    somas = {}
    marcas = {"faturamento_direto": False, "importacao": False, "outra_uf": False}

    def somar(nome, v):
        somas[nome] = somas.get(nome, Decimal(0)) + v

    for det in inf.findall("det"):
        n = det.get("nItem", "")
        prod = det.find("prod")
        imposto = det.find("imposto")
        icms = imposto.find("ICMS/*") if imposto is not None else None
        cst = texto_de(icms, "CST")
        cfop = texto_de(prod, "CFOP")
        ncm = texto_de(prod, "NCM")
        if ncm != "00" and len(ncm) < 8:
            recusar(777, n)
        if nfce:
            if not cfop or cfop not in CFOPS_NFCE:
                recusar(725, n)
            if texto_de(prod, "indTot") == "0":
                recusar(774, n)
            if texto_de(prod, "veicProd/chassi"):
                recusar(736, n)
            if prod.find("med") is not None:
                recusar(737, n)
            if prod.find("arma") is not None:
                recusar(738, n)
            if texto_de(prod, "nRECOPI"):
                recusar(348, n)
            if cst == "50":
                recusar(766, n)
            if cst == "51":
                recusar(740, n)
            if icms is not None and icms.tag == "ICMSPart":
                recusar(741, n)
            ipi = imposto.find("IPI")
            if ipi is not None and (texto_de(ipi, "cEnq") or any(valor(ipi, "IPITrib/" + c) != 0
                                                                 for c in ("vBC", "qUnid", "vUnid", "pIPI", "vIPI"))):
                recusar(742, n)
            if any(valor(imposto, "II/" + c) > 0 for c in ("vBC", "vDespAdu", "vII", "vIOF")) or cfop.startswith("3"):
                recusar(743, n)
            if any(valor(imposto, "PISST/" + c) > 0 for c in ("vBC", "pPIS", "qBCProd", "vAliqProd", "vPIS")):
                recusar(746, n)
            if any(valor(imposto, "COFINSST/" + c) > 0 for c in ("vBC", "pCOFINS", "qBCProd", "vAliqProd",
                                                                    "vCOFINS")):
                recusar(749, n)
        if cst in ("00", "10", "20", "70") and fin == "1" and icms is not None and icms.tag != "ICMSPart":
            if abs(valor(icms, "pICMS") / 100 * valor(icms, "vBC") - valor(icms, "vICMS")) > Decimal("0.01"):
                recusar(528, n)
        if texto_de(icms, "motDesICMS") == "7" and not texto_de(inf, "dest/ISUF"):
            recusar(625, n)
        issqn = imposto.find("ISSQN") if imposto is not None else None
        if not texto_de(inf, "emit/IM") and issqn is not None and (
                any(valor(issqn, c) > 0 for c in ("vBC", "vAliq", "vISSQN", "cMunFG")) or texto_de(issqn, "cListServ")):
            recusar(530, n)
        if issqn is not None and valor(issqn, "cMunFG") > 0 and not municipio_valido(texto_de(issqn, "cMunFG")):
            recusar(287, n)
        cean, cean_trib = texto_de(prod, "cEAN"), texto_de(prod, "cEANTrib")
        com_gtin = cean and cean != "SEM GTIN"
        com_gtin_trib = cean_trib and cean_trib != "SEM GTIN"
        if com_gtin and not gtin_valido(cean):
            recusar(611, n)
        if com_gtin and not prefixo_gtin_valido(cean):
            recusar(882, n)
        if com_gtin and not com_gtin_trib:
            recusar(885, n)
        if com_gtin_trib and not gtin_valido(cean_trib):
            recusar(612, n)
        if com_gtin_trib and not prefixo_gtin_valido(cean_trib):
            recusar(884, n)
        if com_gtin_trib and not com_gtin:
            recusar(886, n)
        if not cean:
            recusar(889, n)
        if texto_de(prod, "indEscala") == "N" and not texto_de(prod, "CNPJFab"):
            recusar(879, n)
        if texto_de(prod, "CNPJFab") and not cnpj_valido(texto_de(prod, "CNPJFab")):
            recusar(489, n)
        anp = texto_de(prod, "comb/cProdANP")
        if anp == GLP and texto_de(prod, "uTrib").upper() != "KG":
            recusar(854, n)
        for rastro in prod.findall("rastro"):
            fab, val = data_hora(texto_de(rastro, "dFab")), data_hora(texto_de(rastro, "dVal"))
            if fab and emissao and fab.date() > emissao.date():
                recusar(877, n)
            if fab and val and fab > val:
                recusar(870, n)
        for med in prod.findall("med"):
            if texto_de(med, "cProdANVISA") and prod.find("rastro") is None:
                recusar(873, n)
        percentuais = [valor(prod, "comb/" + c) for c in ("pGLP", "pGNn", "pGNi")]
        if anp and anp != GLP and any(p > 0 for p in percentuais):
            recusar(461, n)
        if anp == GLP and sum(percentuais) != 100:
            recusar(855, n)

        uf_cons = texto_de(prod, "comb/UFCons")
        if uf_cons and uf_cons != texto_de(inf, "emit/enderEmit/UF"):
            marcas["outra_uf"] = True
        if texto_de(prod, "veicProd/tpOp") == "2":
            marcas["faturamento_direto"] = True
        if cfop.startswith("3"):
            marcas["importacao"] = True
        if texto_de(prod, "indTot") != "1":
            continue
        somar("vTotTrib", valor(imposto, "vTotTrib"))
        for nome in SOMAS_ICMS:
            somar(nome, valor(icms, nome) if icms is not None else Decimal(0))
        for nome in ("vFrete", "vSeg", "vDesc", "vOutro"):
            somar(nome, valor(prod, nome))
        somar("vII", valor(imposto, "II/vII"))
        somar("vIPI", valor(imposto, "IPI/IPITrib/vIPI"))
        somar("vPIS", valor(imposto, "PIS/*/vPIS"))
        somar("vCOFINS", valor(imposto, "COFINS/*/vCOFINS"))
        somar("vISSQN_BC", valor(imposto, "ISSQN/vBC"))
        somar("vIPIDevol", valor(det, "impostoDevol/IPI/vIPIDevol"))
        if ncm != "00" or fin == "3":
            somar("vProd", valor(prod, "vProd"))
    return somas, marcas


def regras_dos_totais(inf, somas, marcas, nfce):
    ide = inf.find("ide")
    tot = inf.find("total/ICMSTot")
    s = lambda nome: somas.get(nome, Decimal(0))
    uf_emit = texto_de(inf, "emit/enderEmit/UF")
    dest = inf.find("dest")
    if (not marcas["outra_uf"] and texto_de(ide, "idDest") == "2" and texto_de(dest, "enderDest/UF") == uf_emit
            and (texto_de(dest, "CNPJ") or texto_de(dest, "CPF")) != (texto_de(inf, "emit/CNPJ")
                                                                     or texto_de(inf, "emit/CPF"))):
        recusar(772)
    comparacoes = [(531, "vBC", "vBC"), (532, "vICMS", "vICMS"), (795, "vICMSDeson", "vICMSDeson"),
                   (533, "vBCST", "vBCST"), (534, "vICMSST", "vST"), (564, "vProd", "vProd"),
                   (535, "vFrete", "vFrete"), (536, "vSeg", "vSeg"), (537, "vDesc", "vDesc"), (601, "vII", "vII"),
                   (538, "vIPI", "vIPI"), (602, "vPIS", "vPIS"), (603, "vCOFINS", "vCOFINS"),
                   (604, "vOutro", "vOutro"), (861, "vFCP", "vFCP")]
    for codigo, soma, total in comparacoes:
        if s(soma) != valor(tot, total):
            recusar(codigo)
    if marcas["faturamento_direto"]:
        calculado = (s("vProd") + s("vFrete") + s("vSeg") + s("vOutro") + s("vII") + s("vIPI") + s("vISSQN_BC")
                     - (s("vDesc") + s("vICMSDeson")))
    else:
        calculado = (s("vProd") + s("vICMSST") + s("vFrete") + s("vSeg") + s("vOutro") + s("vII") + s("vIPI")
                     + s("vISSQN_BC") + s("vFCPST") + s("vIPIDevol") - (s("vDesc") + s("vICMSDeson")))
    vnf = valor(tot, "vNF")
    if not marcas["importacao"] and calculado != vnf and vnf != calculado + s("vICMSDeson"):
        recusar(610)
    if s("vTotTrib") != valor(tot, "vTotTrib"):
        recusar(685)


def regras_dos_pagamentos(inf, nfce):
    fin = texto_de(inf, "ide/finNFe")
    pag = inf.find("pag")
    formas = pag.findall("detPag") if pag is not None else []
    vnf = valor(inf, "total/ICMSTot/vNF")
    if fin in ("1", "2"):
        pago = sum((valor(d, "vPag") for d in formas), Decimal(0))
        if nfce and any(texto_de(d, "tPag") == "90" for d in formas):
            recusar(899)
        if nfce and vnf > pago:
            recusar(865)
        troco = valor(pag, "vTroco")
        if troco == 0 and pago > vnf:
            recusar(866)
        if troco > 0 and vnf != pago - troco:
            recusar(869)
    elif fin == "4":
        if any(texto_de(d, "tPag") != "90" for d in formas):
            recusar(871)


def verificar_regras(nfe, ctl):
    """Every rule of the authority's tables that an NFC-e (or NF-e) sent for authorisation is
    judged by, in the tables' order."""
    inf = nfe.find("infNFe")
    chave = inf.get("Id", "")[3:]
    referencia = relogio(ctl) + datetime.timedelta(seconds=300)
    nfce = texto_de(inf, "ide/mod") == "65"
    regras_do_documento(inf, chave, ctl, referencia)
    if nfce:
        regras_da_nfce(inf, referencia)
    regras_do_download(inf)
    somas, marcas = regras_dos_itens(inf, nfce)
    regras_dos_totais(inf, somas, marcas, nfce)
    regras_dos_pagamentos(inf, nfce)


def verificar_nota(nota_xml, chave, cuf, ctl):
    verificar_assinatura(nota_xml)
    try:
        nfe = arvore(nota_xml)
    except ET.ParseError as e:
        raise Rejeicao(225, "Rejeicao: Falha no Schema XML da NFe [%s]" % e)
    verificar_emitente(nfe, nota_xml)
    verificar_regras(nfe, ctl)
    verificar_valores(nfe)
    if chave[20:22] == "65":
        verificar_qrcode(nota_xml, chave, ctl)
    verificar_contingencia_offline(nota_xml, ctl)
    verificar_duplicidade(nota_xml, chave, cuf)


# The service's own judgement of where a request arrived, as authorisation judges a note: the
# environment it names against the root's (252), the state it names against the states the root
# serves. Texts are the authority's.
TEXTO_SERVICO = {
    252: "Rejeição: Ambiente informado diverge do Ambiente de recebimento",
    226: "Rejeição: Código da UF do Emitente diverge da UF autorizadora",
    248: "Rejeição: UF do Recibo diverge da UF autorizadora",
}


def fora_do_servico(ctl, tp_amb, cuf=None, codigo_uf=226):
    """(code, text) of the first rule a request breaks at the service it reached, or None: its tpAmb
    must be the root's environment and the state it names (when it names one) one of the states the
    root serves. A lax simulator judges neither."""
    if not ctl["estrito"]:
        return None
    if tp_amb != ctl["ambiente_servico"]:
        return 252, TEXTO_SERVICO[252]
    if cuf is not None and UF_DO_CODIGO.get(cuf) not in ctl["ufs_servidas"]:
        return codigo_uf, TEXTO_SERVICO[codigo_uf]
    return None


def nota_do_ambiente(chave, tp_amb):
    """The note authorised with that key in that environment (a homologation note is unknown to
    production, and the other way round), or None."""
    with TRAVA:
        nota = ESTADO["notas"].get(chave)
    return nota if nota is not None and nota.get("tpAmb") == tp_amb else None


def responder_status(dados, ctl):
    tp_amb = campo(dados, "tpAmb") or "2"
    cuf = campo(dados, "cUF") or "35"
    cstat = int(ctl["status_cstat"])
    xmotivo = {107: "Servico em Operacao", 108: "Servico Paralisado Momentaneamente (curto prazo)",
               109: "Servico Paralisado sem Previsao"}.get(cstat, "Status %d" % cstat)
    recusa = fora_do_servico(ctl, tp_amb, cuf)
    if recusa:
        cstat, xmotivo = recusa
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
    if sincrono and len(notas) == 1 and not ctl["sincrono_103"]:
        _, prot = protocolar(notas[0], tp_amb, cuf, ctl)
        return "NFeAutorizacao4", cab + ("<cStat>104</cStat><xMotivo>Lote processado</xMotivo><cUF>%s</cUF>"
                                         "<dhRecbto>%s</dhRecbto>%s</retEnviNFe>" % (cuf, agora(), prot))
    recibo = proximo_recibo(cuf)
    quem = transmissor(ctl)
    with TRAVA:
        # The batch belongs to the service that received it: it is judged there, whoever asks.
        ESTADO["recibos"][recibo] = {"notas": notas, "tpAmb": tp_amb, "cUF": cuf, "restantes": int(ctl["recibo_105"]),
                                     "protocolos": None, "transmissor": quem,
                                     "ambiente_servico": ctl["ambiente_servico"], "ufs_servidas": ctl["ufs_servidas"]}
    return "NFeAutorizacao4", cab + ("<cStat>103</cStat><xMotivo>Lote recebido com sucesso</xMotivo><cUF>%s</cUF>"
                                     "<dhRecbto>%s</dhRecbto><infRec><nRec>%s</nRec><tMed>%d</tMed></infRec>"
                                     "</retEnviNFe>" % (cuf, agora(), recibo, int(ctl["tmed"])))


def responder_recibo(dados, ctl):
    tp_amb = campo(dados, "tpAmb") or "2"
    nrec = campo(dados, "nRec")
    recusa = fora_do_servico(ctl, tp_amb, nrec[:2], 248)
    if recusa:
        return "NFeRetAutorizacao4", ('<retConsReciNFe versao="4.00" xmlns="%s"><tpAmb>%s</tpAmb><verAplic>%s'
                                      "</verAplic><nRec>%s</nRec><cStat>%d</cStat><xMotivo>%s</xMotivo>"
                                      "<cUF>%s</cUF><dhRecbto>%s</dhRecbto></retConsReciNFe>"
                                      % (NS, tp_amb, VER_APLIC, nrec, recusa[0], recusa[1],
                                         nrec[:2] if nrec[:2] in UF_DO_CODIGO else "35", agora()))
    with TRAVA:
        lote = ESTADO["recibos"].get(nrec)
    if lote and ctl["estrito"] and (lote["ambiente_servico"] != ctl["ambiente_servico"]
                                    or lote["ufs_servidas"] != ctl["ufs_servidas"]):
        lote = None  # a batch another service received is not known here
    if lote and ctl["estrito"] and not mesma_raiz(transmissor(ctl), lote["transmissor"]):
        # The batch is told only to the one who sent it.
        return "NFeRetAutorizacao4", ('<retConsReciNFe versao="4.00" xmlns="%s"><tpAmb>%s</tpAmb><verAplic>%s'
                                      "</verAplic><nRec>%s</nRec><cStat>223</cStat><xMotivo>Rejeição: CNPJ do "
                                      "transmissor do lote difere do CNPJ do transmissor da consulta</xMotivo>"
                                      "<cUF>%s</cUF><dhRecbto>%s</dhRecbto></retConsReciNFe>"
                                      % (NS, tp_amb, VER_APLIC, nrec, lote["cUF"], agora()))
    with TRAVA:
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
        # Judged by the service that received it, not by the one asked first.
        onde = dict(ctl, ambiente_servico=lote["ambiente_servico"], ufs_servidas=lote["ufs_servidas"])
        lote["protocolos"] = "".join(protocolar(n, lote["tpAmb"], lote["cUF"], onde)[1] for n in lote["notas"])
    return "NFeRetAutorizacao4", cab + ("<cStat>104</cStat><xMotivo>Lote processado</xMotivo><cUF>%s</cUF>"
                                        "<dhRecbto>%s</dhRecbto>%s</retConsReciNFe>"
                                        % (lote["cUF"], agora(), lote["protocolos"]))


def responder_consulta(dados, ctl):
    tp_amb = campo(dados, "tpAmb") or "2"
    chave = campo(dados, "chNFe")
    cuf = chave[:2] or "35"
    cstat = int(ctl["consulta_cstat"])
    cab = '<retConsSitNFe versao="4.00" xmlns="%s"><tpAmb>%s</tpAmb><verAplic>%s</verAplic>' % (NS, tp_amb, VER_APLIC)
    recusa = fora_do_servico(ctl, tp_amb, cuf)
    if recusa:
        return "NFeConsultaProtocolo4", cab + ("<cStat>%d</cStat><xMotivo>%s</xMotivo><cUF>%s</cUF><dhRecbto>%s"
                                               "</dhRecbto><chNFe>%s</chNFe></retConsSitNFe>"
                                               % (recusa[0], recusa[1], cuf, agora(), chave))
    if ctl["estrito"]:
        nota = nota_do_ambiente(chave, tp_amb)
    else:
        with TRAVA:
            nota = ESTADO["notas"].get(chave)
    if cstat == 217 or (nota is None and (ctl["estrito"] or ctl.get("exigir_nota", False))):
        return "NFeConsultaProtocolo4", cab + ("<cStat>217</cStat><xMotivo>Rejeicao: NF-e nao consta na base de "
                                               "dados da SEFAZ</xMotivo><cUF>%s</cUF><dhRecbto>%s</dhRecbto>"
                                               "<chNFe>%s</chNFe></retConsSitNFe>" % (cuf, agora(), chave))
    if nota is None:
        nota = {"nProt": proximo_protocolo(cuf), "digVal": ctl.get("consulta_digval", ""), "cStat": 100}
    # A note is told as the authority decided it: a denied one (110, 301, 302) is never authorised.
    situacao = int(nota.get("cStat", 100))
    if situacao not in USO_DENEGADO:
        situacao = 100
    prot = prot_nfe(tp_amb, chave, situacao, motivo_autorizacao(situacao), nota["nProt"], nota["digVal"])
    if situacao in USO_DENEGADO:
        return "NFeConsultaProtocolo4", cab + ("<cStat>%d</cStat><xMotivo>%s</xMotivo><cUF>%s</cUF><dhRecbto>%s"
                                               "</dhRecbto><chNFe>%s</chNFe>%s</retConsSitNFe>"
                                               % (situacao, motivo_autorizacao(situacao), cuf, agora(), chave, prot))
    if nota.get("cancelada"):
        return "NFeConsultaProtocolo4", cab + ("<cStat>101</cStat><xMotivo>Cancelamento de NF-e homologado</xMotivo>"
                                               "<cUF>%s</cUF><dhRecbto>%s</dhRecbto><chNFe>%s</chNFe>%s%s"
                                               "</retConsSitNFe>" % (cuf, agora(), chave, prot, nota["cancelada"]))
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


MOTIVO_EVENTO = {"110111": "Cancelamento registrado", "110110": "Carta de Correcao registrada"}


def verificar_assinatura_evento(evento_xml):
    if 'xmlns="%s"' % NS not in evento_xml[:200]:
        evento_xml = evento_xml.replace("<evento", '<evento xmlns="%s"' % NS, 1)
    if not assinatura_confere(evento_xml, "infEvento"):
        raise Rejeicao(297, "Rejeicao: Assinatura difere do calculado")


# The authority's rules on an event, beside its schema and signature (the key, the author and the
# service it was sent to). Texts are the authority's.
TEXTO_EVENTO = {
    252: "Rejeição: Ambiente informado diverge do Ambiente de recebimento",
    250: "Rejeição: UF diverge da UF autorizadora",
    249: "Rejeição: UF da Chave de Acesso diverge da UF autorizadora",
    213: "Rejeição: CNPJ-Base do Autor difere do CNPJ-Base do Certificado Digital",
    572: "Rejeição: Erro Atributo ID do evento não corresponde a concatenação dos campos (\"ID\" + tpEvento + "
         "chNFe + nSeqEvento)",
    491: "Rejeição: O tpEvento informado inválido",
    574: "Rejeição: O autor do evento diverge do emissor da NF-e",
}

# The events an NFC-e admits at its state's service: its cancellation and its cancellation by
# substitution.
EVENTOS_NFCE = {"110111", "110112"}
CANCELAMENTOS = {"110111", "110112"}


def recusar_evento(codigo):
    raise Rejeicao(codigo, TEXTO_EVENTO[codigo])


def verificar_evento(evento_xml, chave, tipo, seq, ctl):
    """An event is judged by the service it reached: its environment and its organ, which must be
    the key's state and one this authority serves; its author is the one the signing certificate
    names; its Id is "ID" + type + key + sequence; a note of model 65 admits only its own events."""
    if campo(evento_xml, "tpAmb") != ctl["ambiente_servico"]:
        recusar_evento(252)
    corgao = campo(evento_xml, "cOrgao")
    if UF_DO_CODIGO.get(corgao) not in ctl["ufs_servidas"]:
        recusar_evento(250)
    if chave[:2] != corgao:
        recusar_evento(249)
    autor = campo(evento_xml, "CNPJ") or campo(evento_xml, "CPF")
    if not mesma_raiz(autor, cnpj_do_certificado(evento_xml)):
        recusar_evento(213)
    m = re.search(r'<infEvento[^>]*\sId="([^"]*)"', evento_xml)
    if not m or not seq.isdigit() or m.group(1) != "ID%s%s%02d" % (tipo, chave, int(seq)):
        recusar_evento(572)
    if chave[20:22] == "65" and tipo not in EVENTOS_NFCE:
        recusar_evento(491)


def registrar_evento(evento_xml, tp_amb, ctl):
    """Judges one event of a batch; answers (retEvento element, registered-event document or "")."""
    chave = campo(evento_xml, "chNFe")
    tipo = campo(evento_xml, "tpEvento")
    seq = campo(evento_xml, "nSeqEvento")
    corgao = campo(evento_xml, "cOrgao") or chave[:2]
    try:
        if ctl["estrito"]:
            m = re.search(r"<detEvento[^>]*>(.*?)</detEvento>", evento_xml, re.S)
            detalhe = '<detEvento versao="1.00" xmlns="%s">%s</detEvento>' % (NS, m.group(1) if m else "")
            erro = validar_schema(detalhe, "e%s_v1.00.xsd" % tipo)
            if erro:
                raise Rejeicao(225, "Rejeicao: Falha no Schema XML do evento [%s]" % erro)
            verificar_assinatura_evento(evento_xml)
            verificar_evento(evento_xml, chave, tipo, seq, ctl)
        with TRAVA:
            nota = ESTADO["notas"].get(chave)
            repetido = (chave, tipo, seq) in ESTADO["eventos"]
        if ctl["estrito"]:
            nota = nota_do_ambiente(chave, campo(evento_xml, "tpAmb"))
        if ctl["estrito"] and nota is None:
            raise Rejeicao(494, "Rejeicao: Chave de Acesso inexistente")
        if ctl["estrito"] and (campo(evento_xml, "CNPJ") or campo(evento_xml, "CPF")) != chave[6:20]:
            recusar_evento(574)
        if ctl["estrito"] and tipo in CANCELAMENTOS and nota is not None and nota["cStat"] in USO_DENEGADO:
            raise Rejeicao(205, "Rejeição: NF-e está denegada na base de dados da SEFAZ")
        # A note is cancelled once, by either kind of cancellation.
        if repetido or (tipo in CANCELAMENTOS and nota is not None and nota.get("cancelada")):
            raise Rejeicao(573, "Rejeicao: Duplicidade de Evento")
        if tipo == "110111" and nota is not None:
            if campo(evento_xml, "nProt") != nota["nProt"]:
                raise Rejeicao(222, "Rejeicao: Protocolo de Autorizacao de Uso difere do cadastrado")
            autorizada = datetime.datetime.fromisoformat(nota["dhRecbto"])
            if (relogio(ctl) - autorizada).total_seconds() > 60 * float(ctl["prazo_cancelamento_min"]):
                raise Rejeicao(501, "Rejeicao: Prazo de cancelamento superior ao previsto na Legislacao")
        cstat, xmotivo = 135, "Evento registrado e vinculado a NF-e"
    except Rejeicao as r:
        cstat, xmotivo = r.cstat, r.xmotivo
    nprot = proximo_protocolo(chave[:2] or "35") if cstat == 135 else ""
    info = ("<tpAmb>%s</tpAmb><verAplic>%s</verAplic><cOrgao>%s</cOrgao><cStat>%d</cStat><xMotivo>%s</xMotivo>"
            "<chNFe>%s</chNFe><tpEvento>%s</tpEvento><xEvento>%s</xEvento><nSeqEvento>%s</nSeqEvento>"
            "<dhRegEvento>%s</dhRegEvento>%s" % (tp_amb, VER_APLIC, corgao, cstat, escapar(xmotivo)[:255], chave,
                                                 tipo, MOTIVO_EVENTO.get(tipo, "Evento registrado"), seq, agora(),
                                                 "<nProt>%s</nProt>" % nprot if nprot else ""))
    ident = ' Id="ID%s"' % nprot if nprot else ""
    ret = '<retEvento versao="1.00"><infEvento%s>%s</infEvento></retEvento>' % (ident, info)
    documento = ""
    if cstat == 135:
        documento = '<procEventoNFe versao="1.00" xmlns="%s">%s%s</procEventoNFe>' % (
            NS, evento_xml.replace(' xmlns="%s"' % NS, "", 1), ret)
        with TRAVA:
            ESTADO["eventos"][(chave, tipo, seq)] = documento
            if tipo in CANCELAMENTOS and chave in ESTADO["notas"]:
                ESTADO["notas"][chave]["cancelada"] = documento
    return ret


def responder_evento(dados, ctl):
    tp_amb = campo(dados, "tpAmb") or "2"
    eventos = re.findall(r"<evento[ >].*?</evento>", dados, re.S)
    corgao = campo(eventos[0], "cOrgao") if eventos else "35"
    itens = "".join(registrar_evento(e, tp_amb, ctl) for e in eventos)
    return "NFeRecepcaoEvento4", ('<retEnvEvento versao="1.00" xmlns="%s"><idLote>%s</idLote><tpAmb>%s</tpAmb>'
                                  '<verAplic>%s</verAplic><cOrgao>%s</cOrgao><cStat>128</cStat><xMotivo>Lote de '
                                  'evento processado</xMotivo>%s</retEnvEvento>'
                                  % (NS, campo(dados, "idLote"), tp_amb, VER_APLIC, corgao, itens))


TEXTO_INUTILIZACAO = {
    252: "Rejeição: Ambiente informado diverge do Ambiente de recebimento",
    226: "Rejeição: Código da UF do Emitente diverge da UF autorizadora",
    453: "Rejeição: Ano de inutilização não pode ser superior ao Ano atual",
    454: "Rejeição: Ano de inutilização não pode ser anterior ao ano passado",
    213: "Rejeição: CNPJ-Base do Emitente difere do CNPJ-Base do Certificado Digital",
    225: "Rejeição: Falha no Schema XML [Id do pedido não corresponde aos seus campos]",
    224: "Rejeição: A faixa inicial é maior que a faixa final",
}


def recusar_inutilizacao(codigo):
    raise Rejeicao(codigo, TEXTO_INUTILIZACAO[codigo])


def verificar_inutilizacao(dados, assinado, ctl):
    """A voiding is judged by the service it reached (environment, state), the clock's year (this
    year's numbers or last year's), the certificate that signed it (the issuer's) and its own
    fields: the Id they make and a range that runs upwards."""
    if campo(dados, "tpAmb") != ctl["ambiente_servico"]:
        recusar_inutilizacao(252)
    cuf = campo(dados, "cUF")
    if UF_DO_CODIGO.get(cuf) not in ctl["ufs_servidas"]:
        recusar_inutilizacao(226)
    ano = int(campo(dados, "ano") or 0)
    atual = relogio(ctl).astimezone(datetime.timezone(datetime.timedelta(hours=-3))).year % 100
    if ano > atual:
        recusar_inutilizacao(453)
    if ano < atual - 1:
        recusar_inutilizacao(454)
    cnpj = campo(dados, "CNPJ") or campo(dados, "CPF")
    if not mesma_raiz(cnpj, cnpj_do_certificado(assinado)):
        recusar_inutilizacao(213)
    m = re.search(r'<infInut[^>]*\sId="([^"]*)"', dados)
    ident = "ID%s%02d%s%02d%03d%09d%09d" % (cuf.zfill(2), ano, cnpj.zfill(14), int(campo(dados, "mod") or 0),
                                           int(campo(dados, "serie") or 0), int(campo(dados, "nNFIni") or 0),
                                           int(campo(dados, "nNFFin") or 0))
    if not m or m.group(1) != ident:
        recusar_inutilizacao(225)
    if int(campo(dados, "nNFIni") or 0) > int(campo(dados, "nNFFin") or 0):
        recusar_inutilizacao(224)


def responder_inutilizacao(dados, ctl):
    """Voids a range of one issuer, model and series: 102, or 241 when a number of it was used,
    256 when a number of it is already voided, 297 for a signature that does not verify."""
    tp_amb = campo(dados, "tpAmb") or "2"
    cuf = campo(dados, "cUF") or "35"
    cnpj, mod, serie = campo(dados, "CNPJ"), campo(dados, "mod"), campo(dados, "serie")
    ini, fim = int(campo(dados, "nNFIni") or 0), int(campo(dados, "nNFFin") or 0)
    try:
        if ctl["estrito"]:
            m = re.search(r"<inutNFe[ >].*</inutNFe>", dados, re.S)
            texto = m.group(0) if m else dados
            if not assinatura_confere(texto, "infInut"):
                raise Rejeicao(297, "Rejeicao: Assinatura difere do calculado")
            verificar_inutilizacao(dados, texto, ctl)
        with TRAVA:
            usadas = [c for c, n in ESTADO["notas"].items() if c[6:20] == cnpj and c[20:22] == mod
                      and int(c[22:25]) == int(serie or 0) and ini <= int(c[25:34]) <= fim and n["tpAmb"] == tp_amb]
            voidadas = [f for f in ESTADO["inutilizadas"] if f[0] == (cnpj, mod, int(serie or 0)) and f[3] == tp_amb
                        and not (fim < f[1] or ini > f[2])]
        if usadas:
            raise Rejeicao(241, "Rejeicao: Um numero da faixa ja foi utilizado [chNFe: %s]" % usadas[0])
        if voidadas:
            raise Rejeicao(256, "Rejeicao: Uma NF-e da faixa ja esta inutilizada na Base de dados da SEFAZ")
        cstat, xmotivo = 102, "Inutilizacao de numero homologado"
    except Rejeicao as r:
        cstat, xmotivo = r.cstat, r.xmotivo
    corpo = "<tpAmb>%s</tpAmb><verAplic>%s</verAplic><cStat>%d</cStat><xMotivo>%s</xMotivo><cUF>%s</cUF>" % (
        tp_amb, VER_APLIC, cstat, escapar(xmotivo)[:255], cuf)
    ident = ""
    if cstat == 102:
        nprot = proximo_protocolo(cuf)
        ident = ' Id="ID%s"' % nprot
        corpo += ("<ano>%s</ano><CNPJ>%s</CNPJ><mod>%s</mod><serie>%s</serie><nNFIni>%d</nNFIni><nNFFin>%d</nNFFin>"
                  "<dhRecbto>%s</dhRecbto><nProt>%s</nProt>" % (campo(dados, "ano"), cnpj, mod, serie, ini, fim,
                                                               agora(), nprot))
        with TRAVA:
            ESTADO["inutilizadas"].append(((cnpj, mod, int(serie or 0)), ini, fim, tp_amb))
    else:
        corpo += "<dhRecbto>%s</dhRecbto>" % agora()
    return "NFeInutilizacao4", '<retInutNFe versao="4.00" xmlns="%s"><infInut%s>%s</infInut></retInutNFe>' % (
        NS, ident, corpo)


def rejeitar_schema(servico, dados, erro):
    """The service's answer refusing a message its schema does not accept (225)."""
    tp_amb = campo(dados, "tpAmb") or "2"
    chave = campo(dados, "chNFe")
    cuf = campo(dados, "cUF") or chave[:2] or "35"
    if not re.fullmatch(r"\d{2}", cuf):
        cuf = "35"
    xmotivo = escapar(("Rejeicao: Falha no Schema XML%s [%s]" % (" do lote de NFe" if servico == "autorizacao"
                                                                  else "", erro))[:255])
    comum = "<tpAmb>%s</tpAmb><verAplic>%s</verAplic>" % (tp_amb if tp_amb in ("1", "2") else "2", VER_APLIC)
    status = "<cStat>225</cStat><xMotivo>%s</xMotivo><cUF>%s</cUF><dhRecbto>%s</dhRecbto>" % (xmotivo, cuf, agora())
    if servico == "status":
        return "NFeStatusServico4", '<retConsStatServ versao="4.00" xmlns="%s">%s%s</retConsStatServ>' % (
            NS, comum, status)
    if servico == "autorizacao":
        return "NFeAutorizacao4", '<retEnviNFe versao="4.00" xmlns="%s">%s%s</retEnviNFe>' % (NS, comum, status)
    if servico == "retautorizacao":
        return "NFeRetAutorizacao4", ('<retConsReciNFe versao="4.00" xmlns="%s">%s<nRec>%s</nRec>%s'
                                      '</retConsReciNFe>' % (NS, comum, campo(dados, "nRec") or "0" * 15, status))
    if servico == "inutilizacao":
        return "NFeInutilizacao4", ('<retInutNFe versao="4.00" xmlns="%s"><infInut>%s%s</infInut></retInutNFe>'
                                    % (NS, comum, status))
    if servico == "evento":
        return "NFeRecepcaoEvento4", ('<retEnvEvento versao="1.00" xmlns="%s"><idLote>%s</idLote>%s<cOrgao>%s</cOrgao>'
                                      '<cStat>225</cStat><xMotivo>%s</xMotivo></retEnvEvento>'
                                      % (NS, campo(dados, "idLote") or "0", comum, cuf, xmotivo))
    return "NFeConsultaProtocolo4", '<retConsSitNFe versao="4.00" xmlns="%s">%s%s<chNFe>%s</chNFe></retConsSitNFe>' % (
        NS, comum, status, chave if re.fullmatch(r"\d{44}", chave) else "0" * 44)


RESPOSTAS = {"status": responder_status, "autorizacao": responder_autorizacao,
             "retautorizacao": responder_recibo, "consulta": responder_consulta, "evento": responder_evento,
             "inutilizacao": responder_inutilizacao}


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
        # "/<root>/<environment>/<service>": an address the services table gives. The root is a
        # state's own authority or the one serving several states (SVRS); the request is judged by
        # that authority, for the states it serves (226, 250, 249), in that environment (252).
        # Any other address is not served.
        caminho = self.path.split("?")[0]
        rota = re.fullmatch(r"/([A-Za-z-]+)/(producao|homologacao)(/[^/]+)", caminho)
        raiz = rota.group(1).upper() if rota else ""
        caminho = rota.group(3) if rota else caminho
        servico = SERVICOS.get(caminho) if rota else None
        servidas = raizes_servidas().get(raiz)
        if not servico or servidas is None or (servico == "distribuicao") != (raiz == "AN"):
            self.enviar(404, "nao encontrado", "text/plain")
            return
        texto = corpo.decode("utf-8", "replace")
        m = re.search(r"<(?:\w+:)?nfeDadosMsg[^>]*>(.*)</(?:\w+:)?nfeDadosMsg>", texto, re.S)
        dados = m.group(1).strip() if m else ""
        self.gravar(servico, corpo, dados)

        ctl = controle()
        ctl["ufs_servidas"] = servidas
        ctl["raiz"] = raiz
        ctl["ambiente_servico"] = "1" if rota.group(2) == "producao" else "2"
        ctl["certificado_cliente"] = self.connection.getpeercert(binary_form=True) or b""
        falha = ctl["falha"]
        if ctl["falha_servicos"] and caminho not in ctl["falha_servicos"]:
            falha = ""
            ctl["falha"] = ""
        if falha == "atraso":
            time.sleep(float(ctl["atraso_s"]))
        elif falha == "parada":
            self.parar(falha, caminho, float(ctl["atraso_s"]))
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

        if servico in RESPOSTAS_EXTRAS:
            erro = validar_pedido_extra(servico, dados) if ctl["estrito"] else None
            nome, ret = (rejeitar_pedido_extra(servico, dados, erro) if erro
                         else RESPOSTAS_EXTRAS[servico](dados, ctl))
        else:
            erro = validar_schema(dados, SCHEMA_DO_SERVICO[servico]) if ctl["estrito"] else None
            if erro:
                nome, ret = rejeitar_schema(servico, dados, erro)
            else:
                nome, ret = RESPOSTAS[servico](dados, ctl)
        if falha == "escapada":
            ret = escapar(ret)
        if falha in ("parada", "parada_resposta"):
            if falha == "parada_resposta":
                self.parar(falha, caminho, float(ctl["atraso_s"]))
            try:
                self.enviar(200, envelope(nome, ret))
            except OSError:
                pass  # the client gave up on the held request and closed
            return
        self.enviar(200, envelope(nome, ret))

    @staticmethod
    def parar(falha, caminho, limite_s):
        """Holds the request while the control file names this fault for its path."""
        fim = time.monotonic() + limite_s
        while time.monotonic() < fim:
            time.sleep(0.05)
            atual = controle()
            if atual["falha"] != falha or (atual["falha_servicos"] and caminho not in atual["falha_servicos"]):
                return


# ---------------------------------------------------------------------------------------------
# The services beside the main road: taxpayer register query, CSC administration and the
# national document distribution (its documents gzipped in Base64, as the authority sends them).

SERVICOS_EXTRAS = {
    "/CadConsultaCadastro4": "cadastro",
    "/CscNFCe": "csc",
    "/NFeDistribuicaoDFe": "distribuicao",
}
SCHEMA_EXTRA = {"cadastro": "consCad_v2.00.xsd", "distribuicao": "distDFeInt_v1.01.xsd"}


def validar_csc(dados):
    """The CSC administration has no schema in the package: its layout, checked by hand."""
    m = re.fullmatch(r'<admCscNFCe xmlns="%s" versao="1\.00">(.*)</admCscNFCe>' % re.escape(NS), dados.strip(), re.S)
    if not m:
        return "admCscNFCe ausente, sem o namespace ou com versao diferente de 1.00"
    corpo = m.group(1)
    m = re.fullmatch(r"<tpAmb>[12]</tpAmb><indOp>([123])</indOp><raizCNPJ>\d{8}</raizCNPJ>(.*)", corpo, re.S)
    if not m:
        return "tpAmb, indOp ou raizCNPJ fora do leiaute"
    resto = m.group(2)
    if m.group(1) == "3":
        if not re.fullmatch(r"<dadosCsc><idCsc>\d{6}</idCsc><codigoCsc>[^<]{16}</codigoCsc></dadosCsc>", resto):
            return "dadosCsc da revogacao fora do leiaute"
    elif resto:
        return "dadosCsc so cabe na revogacao"
    return None


def validar_pedido_extra(servico, dados):
    if servico == "csc":
        return validar_csc(dados)
    return validar_schema(dados, SCHEMA_EXTRA[servico])


def responder_cadastro(dados, ctl):
    uf = campo(dados, "UF") or "SP"
    cuf = next((c for c, u in UF_DO_CODIGO.items() if u == uf), "35")
    if ctl["estrito"] and uf not in ctl["ufs_servidas"]:
        # A service answers for the register of the states it serves only: the one that answers
        # (its code in cUF) is the root's own state, or RS for the one serving several (SVRS).
        return "CadConsultaCadastro4", ('<retConsCad versao="2.00" xmlns="%s"><infCons><verAplic>%s</verAplic>'
                                        "<cStat>265</cStat><xMotivo>Rejeição: Sigla da UF consultada difere da UF "
                                        "do Web Service</xMotivo><UF>%s</UF><dhCons>%s</dhCons><cUF>%s</cUF>"
                                        "</infCons></retConsCad>"
                                        % (NS, VER_APLIC, uf, agora(), CODIGO_DA_UF.get(ctl["raiz"], "43")))
    chave = ""
    for tag in ("IE", "CNPJ", "CPF"):
        valor = campo(dados, tag)
        if valor:
            chave = "<%s>%s</%s>" % (tag, valor, tag)
            break
    cstat = int(ctl.get("cadastro_cstat", 111))
    xmotivo = {111: "Consulta cadastro com uma ocorrencia", 112: "Consulta cadastro com mais de uma ocorrencia",
               259: "Rejeicao: CNPJ da consulta nao cadastrado como contribuinte na UF"}.get(cstat, "Rejeicao")
    cadastros = ""
    if cstat in (111, 112):
        cnpj = campo(dados, "CNPJ") or "11222333000181"
        for n in range(1 if cstat == 111 else 2):
            cadastros += ("<infCad><IE>%s</IE><CNPJ>%s</CNPJ><UF>%s</UF><cSit>1</cSit><indCredNFe>1</indCredNFe>"
                          "<indCredCTe>4</indCredCTe><xNome>CONTRIBUINTE %d LTDA</xNome><xRegApur>NORMAL - REGIME "
                          "PERIODICO DE APURACAO</xRegApur><CNAE>4711302</CNAE><dIniAtiv>2010-03-01</dIniAtiv>"
                          "<dUltSit>2010-03-01</dUltSit><ender><xLgr>RUA DAS FLORES</xLgr><nro>7</nro>"
                          "<xBairro>CENTRO</xBairro><cMun>3550308</cMun><xMun>SAO PAULO</xMun><CEP>1001000</CEP>"
                          "</ender></infCad>" % (campo(dados, "IE") or "110042490114", cnpj, uf, n + 1))
    ret = ('<retConsCad versao="2.00" xmlns="%s"><infCons><verAplic>%s</verAplic><cStat>%d</cStat>'
           "<xMotivo>%s</xMotivo><UF>%s</UF>%s<dhCons>%s</dhCons><cUF>%s</cUF>%s</infCons></retConsCad>"
           % (NS, VER_APLIC, cstat, xmotivo, uf, chave, agora(), cuf, cadastros))
    return "CadConsultaCadastro4", ret


def responder_csc(dados, ctl):
    ind_op = campo(dados, "indOp")
    recusa = fora_do_servico(ctl, campo(dados, "tpAmb"))
    if recusa:
        return "CscNFCe", ('<retAdmCscNFCe versao="1.00" xmlns="%s"><tpAmb>%s</tpAmb><indOp>%s</indOp>'
                           "<cStat>%d</cStat><xMotivo>%s</xMotivo></retAdmCscNFCe>"
                           % (NS, campo(dados, "tpAmb") or "2", ind_op or "1", recusa[0], recusa[1]))
    if ctl["estrito"] and campo(dados, "raizCNPJ") != transmissor(ctl)[:8]:
        # The codes are handed only to the issuer the client certificate names.
        return "CscNFCe", ('<retAdmCscNFCe versao="1.00" xmlns="%s"><tpAmb>%s</tpAmb><indOp>%s</indOp>'
                           "<cStat>213</cStat><xMotivo>Rejeição: CNPJ-Base do Emitente difere do CNPJ-Base do "
                           "Certificado Digital</xMotivo></retAdmCscNFCe>" % (NS, campo(dados, "tpAmb") or "2",
                                                                             ind_op or "1"))
    padrao = {"1": 150, "2": 151, "3": 152}.get(ind_op, 150)
    cstat = int(ctl.get("csc_cstat", padrao))
    xmotivo = {150: "Consulta CSC realizada", 151: "Novo CSC gerado", 152: "CSC revogado",
               153: "Solicitacao de novo CSC atendida com o CSC ativo"}.get(cstat, "Rejeicao")
    codigos = ""
    if cstat in (150, 151, 153):
        codigos = "<dadosCsc><idCsc>000001</idCsc><codigoCsc>G8063VRTNDMO886S</codigoCsc></dadosCsc>"
        if cstat == 151:
            codigos += "<dadosCsc><idCsc>000002</idCsc><codigoCsc>NOVOCSC000000002</codigoCsc></dadosCsc>"
    ret = ('<retAdmCscNFCe versao="1.00" xmlns="%s"><tpAmb>%s</tpAmb><indOp>%s</indOp><cStat>%d</cStat>'
           "<xMotivo>%s</xMotivo>%s</retAdmCscNFCe>" % (NS, campo(dados, "tpAmb") or "2", ind_op or "1", cstat,
                                                        xmotivo, codigos))
    return "CscNFCe", ret


def chave_distribuida(cnpj_emitente, numero):
    """A valid access key of a note issued to the shop by a supplier."""
    base = "35" + "2405" + cnpj_emitente + "55" + "001" + "%09d" % numero + "1" + "%08d" % (numero * 7 % 10 ** 8)
    pesos = [2, 3, 4, 5, 6, 7, 8, 9]
    soma = sum(int(d) * pesos[i % 8] for i, d in enumerate(reversed(base)))
    resto = soma % 11
    return base + str(0 if resto < 2 else 11 - resto)


ASSINATURA_MODELO = ('<Signature xmlns="http://www.w3.org/2000/09/xmldsig#"><SignedInfo>'
                     '<CanonicalizationMethod Algorithm="http://www.w3.org/TR/2001/REC-xml-c14n-20010315"/>'
                     '<SignatureMethod Algorithm="http://www.w3.org/2000/09/xmldsig#rsa-sha1"/>'
                     '<Reference URI="#%s"><Transforms>'
                     '<Transform Algorithm="http://www.w3.org/2000/09/xmldsig#enveloped-signature"/>'
                     '<Transform Algorithm="http://www.w3.org/TR/2001/REC-xml-c14n-20010315"/></Transforms>'
                     '<DigestMethod Algorithm="http://www.w3.org/2000/09/xmldsig#sha1"/><DigestValue></DigestValue>'
                     '</Reference></SignedInfo><SignatureValue></SignatureValue><KeyInfo><X509Data>'
                     '<X509Certificate></X509Certificate></X509Data></KeyInfo></Signature>')


def assinar(xml, elemento, raiz, assinante=None):
    """The document with an enveloped signature of its element `elemento` (by its Id) put at the end
    of `raiz`, made with xmlsec1 and the issuer's key and certificate (`assinante`: {"chave",
    "certificado"} PEM files; the simulator's own when none is given): a document of another issuer,
    signed as its issuer would."""
    chave, certificado = ((assinante["chave"], assinante["certificado"]) if assinante else (ARGS.key, ARGS.cert))
    ident = re.search(r'<%s[^>]*\sId="([^"]+)"' % elemento, xml).group(1)
    fim = xml.index("</%s>" % raiz)
    modelo = xml[:fim] + ASSINATURA_MODELO % ident + xml[fim:]
    with tempfile.NamedTemporaryFile("w", suffix=".xml", encoding="utf-8", delete=False) as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>' + modelo)
        arquivo = f.name
    try:
        r = subprocess.run(["xmlsec1", "--sign", "--privkey-pem", "%s,%s" % (chave, certificado),
                            "--id-attr:Id", NS + ":" + elemento, arquivo], capture_output=True, timeout=60)
    finally:
        os.unlink(arquivo)
    if r.returncode != 0:
        raise RuntimeError("xmlsec1 --sign: %s" % r.stderr.decode("utf-8", "replace"))
    assinado = r.stdout.decode("utf-8")
    return re.sub(r"^<\?xml[^>]*\?>\s*", "", assinado)


def documentos_distribuidos(dados, ctl):
    """The documents of the shop's interest: the control file's ("distribuicao_docs": NSU, schema,
    xml and an optional fault "crc" or "grande"), else a note summary and its cancellation, dated
    now and signed by "distribuicao_assinante" ({"chave", "certificado"}: the supplier's PEM files)
    or else by the simulator's own key."""
    if "distribuicao_docs" in ctl:
        return ctl["distribuicao_docs"]
    destino = campo(dados, "CNPJ") or "11222333000181"
    chave = chave_distribuida("04252011000110", 4321)
    res_nfe = ('<resNFe xmlns="%s" versao="1.01"><chNFe>%s</chNFe><CNPJ>04252011000110</CNPJ>'
               "<xNome>FORNECEDOR EXEMPLO S/A</xNome><IE>110042490114</IE><dhEmi>2024-05-10T09:00:00-03:00</dhEmi>"
               "<tpNF>1</tpNF><vNF>1500.00</vNF><digVal>QUFBQUFBQUFBQUFBQUFBQUFBQUFBQUE=</digVal>"
               "<dhRecbto>2024-05-10T09:00:05-03:00</dhRecbto><nProt>135240000054321</nProt><cSitNFe>1</cSitNFe>"
               "</resNFe>" % (NS, chave))
    # The supplier's cancellation as its issuer signed it, with the authority's registration.
    evento = assinar('<evento xmlns="%s" versao="1.00"><infEvento Id="ID110111%s01">'
                     "<cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>04252011000110</CNPJ><chNFe>%s</chNFe>"
                     "<dhEvento>%s</dhEvento><tpEvento>110111</tpEvento>"
                     '<nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento><detEvento versao="1.00">'
                     "<descEvento>Cancelamento</descEvento><nProt>135240000054321</nProt>"
                     "<xJust>Pedido cancelado pelo cliente %s</xJust></detEvento></infEvento></evento>"
                     % (NS, chave, chave, agora(), destino), "infEvento", "evento", ctl.get("distribuicao_assinante"))
    proc_evento = ('<procEventoNFe xmlns="%s" versao="1.00">%s<retEvento versao="1.00"><infEvento><tpAmb>2</tpAmb>'
                   "<verAplic>%s</verAplic><cOrgao>35</cOrgao><cStat>135</cStat><xMotivo>Evento registrado e "
                   "vinculado a NF-e</xMotivo><chNFe>%s</chNFe><tpEvento>110111</tpEvento><xEvento>Cancelamento"
                   "</xEvento><nSeqEvento>1</nSeqEvento><dhRegEvento>%s</dhRegEvento>"
                   "<nProt>135240000054400</nProt></infEvento></retEvento></procEventoNFe>"
                   % (NS, evento.replace(' xmlns="%s"' % NS, "", 1), VER_APLIC, chave, agora()))
    # NSUs above 2^31: a reader that narrows them to 32 bits loses them.
    return [{"nsu": "000003000000001", "schema": "resNFe_v1.01.xsd", "xml": res_nfe},
            {"nsu": "000003000000002", "schema": "procEventoNFe_v1.00.xsd", "xml": proc_evento}]


def compactar_documento(doc):
    bruto = gzip.compress(doc["xml"].encode("utf-8"))
    if doc.get("falha") == "crc":
        bruto = bruto[:-8] + bytes(b ^ 0xFF for b in bruto[-8:-4]) + bruto[-4:]
    elif doc.get("falha") == "grande":
        bruto = gzip.compress(doc["xml"].encode("utf-8") + b" " * (8 * 1024 * 1024))
    return base64.b64encode(bruto).decode("ascii")


def responder_distribuicao(dados, ctl):
    recusa = fora_do_servico(ctl, campo(dados, "tpAmb"))
    if recusa:
        return "NFeDistribuicaoDFe", ('<retDistDFeInt xmlns="%s" versao="1.01"><tpAmb>%s</tpAmb><verAplic>%s'
                                      "</verAplic><cStat>%d</cStat><xMotivo>%s</xMotivo><dhResp>%s</dhResp>"
                                      "<ultNSU>000000000000000</ultNSU><maxNSU>000000000000000</maxNSU>"
                                      "</retDistDFeInt>" % (NS, campo(dados, "tpAmb") or "2", VER_APLIC, recusa[0],
                                                            recusa[1], agora()))
    if ctl["estrito"] and not mesma_raiz(campo(dados, "CNPJ"), transmissor(ctl)):
        # The documents are handed only to the party the client certificate names.
        cstat, xmotivo = ((593, "Rejeição: CNPJ-Base consultado difere do CNPJ-Base do Certificado Digital")
                          if campo(dados, "CNPJ") else
                          (472, "Rejeição: CPF consultado difere do CPF do Certificado Digital"))
        return "NFeDistribuicaoDFe", ('<retDistDFeInt xmlns="%s" versao="1.01"><tpAmb>%s</tpAmb><verAplic>%s'
                                      "</verAplic><cStat>%d</cStat><xMotivo>%s</xMotivo><dhResp>%s</dhResp>"
                                      "<ultNSU>000000000000000</ultNSU><maxNSU>000000000000000</maxNSU>"
                                      "</retDistDFeInt>" % (NS, campo(dados, "tpAmb") or "2", VER_APLIC, cstat,
                                                            xmotivo, agora()))
    docs = documentos_distribuidos(dados, ctl)
    ult = int(campo(dados, "ultNSU") or 0)
    nsu = campo(dados, "NSU")
    chave = campo(dados, "chNFe")
    if nsu:
        escolhidos = [d for d in docs if int(d["nsu"]) == int(nsu)]
    elif chave:
        escolhidos = [d for d in docs if chave in d["xml"]]
    else:
        escolhidos = [d for d in docs if int(d["nsu"]) > ult]
    max_nsu = max([int(d["nsu"]) for d in docs] + [0])
    if escolhidos:
        cstat, xmotivo = 138, "Documento localizado"
        ult_nsu = max(int(d["nsu"]) for d in escolhidos)
        lote = "<loteDistDFeInt>%s</loteDistDFeInt>" % "".join(
            '<docZip NSU="%s" schema="%s">%s</docZip>' % (d["nsu"], d["schema"], compactar_documento(d))
            for d in escolhidos)
    else:
        cstat, xmotivo, ult_nsu, lote = 137, "Nenhum documento localizado", max(ult, max_nsu), ""
    ret = ('<retDistDFeInt xmlns="%s" versao="1.01"><tpAmb>%s</tpAmb><verAplic>%s</verAplic><cStat>%d</cStat>'
           "<xMotivo>%s</xMotivo><dhResp>%s</dhResp><ultNSU>%015d</ultNSU><maxNSU>%015d</maxNSU>%s</retDistDFeInt>"
           % (NS, campo(dados, "tpAmb") or "2", VER_APLIC, cstat, xmotivo, agora(), ult_nsu, max_nsu, lote))
    return "NFeDistribuicaoDFe", ret


def rejeitar_pedido_extra(servico, dados, erro):
    xmotivo = escapar(("Rejeicao: Falha no Schema XML [%s]" % erro)[:255])
    tp_amb = campo(dados, "tpAmb") or "2"
    if servico == "cadastro":
        return "CadConsultaCadastro4", ('<retConsCad versao="2.00" xmlns="%s"><infCons><verAplic>%s</verAplic>'
                                        "<cStat>225</cStat><xMotivo>%s</xMotivo><UF>%s</UF><dhCons>%s</dhCons>"
                                        "<cUF>35</cUF></infCons></retConsCad>"
                                        % (NS, VER_APLIC, xmotivo, campo(dados, "UF") or "SP", agora()))
    if servico == "csc":
        return "CscNFCe", ('<retAdmCscNFCe versao="1.00" xmlns="%s"><tpAmb>%s</tpAmb><indOp>1</indOp>'
                           "<cStat>225</cStat><xMotivo>%s</xMotivo></retAdmCscNFCe>" % (NS, tp_amb, xmotivo))
    return "NFeDistribuicaoDFe", ('<retDistDFeInt xmlns="%s" versao="1.01"><tpAmb>%s</tpAmb><verAplic>%s</verAplic>'
                                  "<cStat>225</cStat><xMotivo>%s</xMotivo><dhResp>%s</dhResp>"
                                  "<ultNSU>000000000000000</ultNSU><maxNSU>000000000000000</maxNSU></retDistDFeInt>"
                                  % (NS, tp_amb, VER_APLIC, xmotivo, agora()))


SERVICOS.update(SERVICOS_EXTRAS)
RESPOSTAS_EXTRAS = {"cadastro": responder_cadastro, "csc": responder_csc, "distribuicao": responder_distribuicao}


UFS = ["AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO", "MA", "MT", "MS", "MG", "PA", "PB", "PR", "PE",
       "PI", "RJ", "RN", "RS", "RO", "RR", "SC", "SP", "SE", "TO"]


# Production and homologation are served at separate roots.
RAIZ_DO_AMBIENTE = {"P": "producao", "H": "homologacao"}
RAIZES = {}


def tabela_publicada():
    """The NFC-e sections of the published services table: {section: [lines]}."""
    secoes = {}
    with open(ARGS.services_table, encoding="utf-8") as f:
        secao = None
        for linha in f:
            linha = linha.strip()
            if linha.startswith("["):
                secao = secoes.setdefault(linha[1:-1], [])
            elif secao is not None and linha and not linha.startswith(";"):
                secao.append(linha)
    return secoes


def autoridade_da_uf(secoes, uf, amb):
    """The root that authorises a state's NFC-e: the state's own, or the one its section of the
    published table redirects it to (SVRS)."""
    for linha in secoes.get("NFCe_%s_%s" % (uf, amb), []):
        if linha.upper().startswith("USAR="):
            return linha.split("=", 1)[1].strip()[len("NFCe_"):-len("_" + amb)]
    return uf


def raizes_servidas():
    """{root: states it serves}: the roots of the table the simulator writes, each state at the
    authority the published table gives it, and the national environment (AN) that serves only
    the document distribution."""
    if not RAIZES:
        secoes = tabela_publicada()
        servidas = {"AN": set()}
        for uf in UFS:
            servidas.setdefault(autoridade_da_uf(secoes, uf, "P"), set()).add(uf)
            servidas.setdefault(autoridade_da_uf(secoes, uf, "H"), set()).add(uf)
        RAIZES.update(servidas)
    return RAIZES


def escrever_tabela_servicos(arquivo, porta):
    base = "https://127.0.0.1:%d" % porta
    secoes = tabela_publicada()
    publicada = {nome: [l for l in linhas if l.upper().startswith(("URL-QRCODE", "URL-CONSULTANFCE"))]
                 for nome, linhas in secoes.items()}
    linhas = ["; Enderecos de teste: os servicos de NFC-e apontam para o simulador local, cada estado na"
              " autoridade que a tabela publicada lhe da; os enderecos do QR-Code e da consulta sao os publicados"]

    def servicos(raiz):
        return ["NfeStatusServico_4.00=%s/NFeStatusServico4" % raiz,
                "NfeAutorizacao_4.00=%s/NFeAutorizacao4" % raiz,
                "NfeRetAutorizacao_4.00=%s/NFeRetAutorizacao4" % raiz,
                "NfeConsultaProtocolo_4.00=%s/NFeConsultaProtocolo4" % raiz,
                "RecepcaoEvento_4.00=%s/NFeRecepcaoEvento4" % raiz,
                "NfeInutilizacao_4.00=%s/NFeInutilizacao4" % raiz,
                "NfeConsultaCadastro_4.00=%s/CadConsultaCadastro4" % raiz,
                "AdministrarCSCNFCe_1.00=%s/CscNFCe" % raiz]

    for uf in UFS:
        for amb in ("P", "H"):
            autoridade = autoridade_da_uf(secoes, uf, amb)
            linhas.append("[NFCe_%s_%s]" % (uf, amb))
            if autoridade == uf:
                linhas += servicos("%s/%s/%s" % (base, uf, RAIZ_DO_AMBIENTE[amb]))
            else:
                linhas.append("Usar=NFCe_%s_%s" % (autoridade, amb))
            linhas += publicada.get("NFCe_%s_%s" % (uf, amb), []) + [""]
    for raiz in sorted(r for r in raizes_servidas() if r not in UFS and r != "AN"):
        for amb in ("P", "H"):
            linhas += ["[NFCe_%s_%s]" % (raiz, amb)] + servicos("%s/%s/%s" % (base, raiz, RAIZ_DO_AMBIENTE[amb]))
            linhas += publicada.get("NFCe_%s_%s" % (raiz, amb), []) + [""]
    for amb in ("P", "H"):
        linhas += ["[NFCe_AN_%s]" % amb,
                   "NFeDistribuicaoDFe_1.01=%s/AN/%s/NFeDistribuicaoDFe" % (base, RAIZ_DO_AMBIENTE[amb]), ""]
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
    p.add_argument("--schemas", default=SCHEMAS_PADRAO, help="folder of the PL_009 schema package")
    p.add_argument("--services-table", default=TABELA_PADRAO, help="the published services table")
    p.add_argument("--addresses", default=ENDERECOS_PADRAO,
                   help="the QR-code and consultation addresses the states publish (uf;amb;qrcode;consulta)")
    p.add_argument("--csc", default="", help="ID:CSC the QR codes are checked with")
    p.add_argument("--lax", action="store_true", help="check nothing the authority would check")
    ARGS = p.parse_args()
    if ARGS.write_services_ini:
        escrever_tabela_servicos(ARGS.write_services_ini, ARGS.port)
        return 0
    if not (ARGS.cert and ARGS.key and ARGS.ca):
        p.error("--cert, --key and --ca are required")
    if ARGS.record_dir:
        os.makedirs(ARGS.record_dir, exist_ok=True)
    if not ARGS.lax and not os.path.isfile(os.path.join(ARGS.schemas, "enviNFe_v4.00.xsd")):
        p.error("strict mode needs the PL_009 schema package: --schemas DIR (or --lax)")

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
