#!/usr/bin/env python3
"""Local tax-authority (SEFAZ) simulator for the NFC-e web services, layout 4.00.

A small HTTPS server on the loopback interface that requires a client certificate and answers
the four services of the main road, each on its own path:

    /NFeStatusServico4       consStatServ   -> retConsStatServ (107 or a chosen status)
    /NFeAutorizacao4         enviNFe        -> retEnviNFe (synchronous: 104 + protNFe; else 103)
    /NFeRetAutorizacao4      consReciNFe    -> retConsReciNFe (105 a chosen number of times, then 104)
    /NFeConsultaProtocolo4   consSitNFe     -> retConsSitNFe (100, 101 with the cancellation, 217)
    /NFeRecepcaoEvento4      envEvento      -> retEnvEvento 128, each event 135 (registered), 573 (its
                                               sequence already registered), 501 (past the cancellation
                                               window, "prazo_cancelamento_min", 30), 222, 218, 494
    /NFeInutilizacao4        inutNFe        -> retInutNFe 102, or 241 (a number used), 256 (already voided)
    /CadConsultaCadastro4    ConsCad        -> retConsCad 111 (one entry), or "cadastro_cstat" (112: two)
    /CscNFCe                 admCscNFCe     -> retAdmCscNFCe 150 (list), 151 (new), 152 (revoked), or
                                               "csc_cstat"; its layout checked by hand (no schema)
    /NFeDistribuicaoDFe      distDFeInt     -> retDistDFeInt 138 with gzipped documents after ultNSU (a
                                               note summary and its cancellation, NSUs above 2^31, or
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
     "falha": "",                         # atraso, sem_resposta, http500, malformada, escapada,
                                          # digest_errado (the answer's digVal only), duplicidade
     "falha_servicos": [],                # paths the fault applies to (empty: all)
     "atraso_s": 5}

Strict by default, it judges a request as the authority does:
    - every data message is validated against its PL_009 schema (--schemas, read in place):
      225 with the validator's message;
    - each note's signature is verified with xmlsec1 against the certificate it carries, which
      must chain to --ca (297 when it or its digest fails);
    - the issuer and the key: the issuer's CNPJ base against the signing certificate's (213), the
      note's state against the authorising state, the state whose address the request used
      ("/<UF>/<service>", or "uf_autorizadora" in the control file; 226), the key's check digit
      (253) and its fields against the note's (502);
    - the values: the consumer's CPF (237), each item's vProd against qCom x vUnCom within a cent
      (629), the products total against the items (564), vNF against the totals that make it
      (610), the payments against vNF (865), the change (866, 869) and a payment "99 - outros"
      without its xPag (441);
    - the NFC-e QR code: its hash recomputed with the CSC (--csc ID:CSC, or "csc"/"id_csc" in the
      control file; 464 when it differs), its key, environment and (offline) day, total and digest
      compared with the note's, and its base address and urlChave compared with the addresses the
      states publish, kept in the simulator's own table (--addresses, sefaz_enderecos_nfce.csv;
      395 and 878), never in the program's services table;
    - dhEmi more than 5 minutes ahead of the authority's clock (703) or behind it (704; 24 hours
      for an offline contingency note); the clock is now, or "relogio" (ISO date-time with its
      offset) in the control file, which then also gives the answers' times and the protocols'
      year, so that a test's documents come out the same on every run;
    - a key already authorised is a duplicate (204 with its protocol), another key with the same
      issuer, model, series and number is 539 with the key held;
    - a key it never authorised is unknown to a query (217).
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
web services, production and homologation, at https://127.0.0.1:N/<UF>/ (the consumer QR-code and
consultation addresses are copied from the program's table, --services-table) and exits.
Standard library, xmllint and xmlsec1 only.
"""

import argparse
import base64
import datetime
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


def verificar_assinatura(nota_xml):
    """Verifies the note's enveloped signature (and so its digest) with xmlsec1 against the
    certificate the note carries, which must chain to the shop CA; raises 297 otherwise."""
    if 'xmlns="%s"' % NS not in nota_xml[:200]:
        nota_xml = nota_xml.replace("<NFe", '<NFe xmlns="%s"' % NS, 1)
    with tempfile.NamedTemporaryFile("w", suffix=".xml", encoding="utf-8", delete=False) as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>' + nota_xml)
        arquivo = f.name
    try:
        r = subprocess.run(["xmlsec1", "--verify", "--id-attr:Id", NS + ":infNFe", "--trusted-pem", ARGS.ca,
                            "--enabled-key-data", "x509", arquivo], capture_output=True, timeout=60)
    finally:
        os.unlink(arquivo)
    if r.returncode != 0:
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


def verificar_data_emissao(nota_xml, ctl):
    dh = campo(nota_xml, "dhEmi")
    try:
        emissao = datetime.datetime.fromisoformat(dh)
    except ValueError:
        raise Rejeicao(225, "Rejeicao: Falha no Schema XML da NFe [dhEmi]")
    diferenca = (emissao - relogio(ctl)).total_seconds()
    if diferenca > 300:
        raise Rejeicao(703, "Rejeicao: Data-Hora de Emissao posterior ao horario de recebimento")
    atraso = 24 * 3600 if campo(nota_xml, "tpEmis") == "9" else 300
    if -diferenca > atraso:
        raise Rejeicao(704, "Rejeicao: NFC-e com Data-Hora de emissao atrasada")


def verificar_duplicidade(nota_xml, chave, cuf):
    with TRAVA:
        nota = ESTADO["notas"].get(chave)
        outra = ESTADO["numeros"].get(numero_da_nota(chave))
    if nota:
        raise Rejeicao(204, "Rejeicao: Duplicidade de NF-e [nProt:%s][dhAut:%s]" % (nota["nProt"], nota["dhRecbto"]))
    if outra and outra != chave:
        raise Rejeicao(539, "Rejeicao: Duplicidade de NF-e, com diferenca na Chave de Acesso [chNFe: %s]"
                            "[nRec: %s]" % (outra, proximo_recibo(cuf)))


def numero_da_nota(chave):
    """Issuer, model, series and number: what makes a note the same note."""
    return chave[6:20] + chave[20:22] + chave[22:25] + chave[25:34]


def cnpj_do_certificado(nota_xml):
    """The CNPJ the signing certificate carries: in its subject's CN ("NAME:CNPJ") or in the
    ICP-Brasil otherName 2.16.76.1.3.3; "" when it carries none."""
    der = base64.b64decode(re.sub(r"\s", "", campo(nota_xml, "X509Certificate")) or b"")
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


def verificar_emitente(nfe, nota_xml, chave, ctl):
    """213 (certificate), 226 (authorising state), 253 and 502 (the access key)."""
    cnpj = texto_de(nfe, "infNFe/emit/CNPJ")
    do_certificado = cnpj_do_certificado(nota_xml)
    if cnpj and do_certificado and cnpj[:8] != do_certificado[:8]:
        raise Rejeicao(213, "Rejeicao: CNPJ-Base do Emitente difere do CNPJ-Base do Certificado Digital")
    ide = nfe.find("infNFe/ide")
    cuf = texto_de(ide, "cUF")
    uf = ctl.get("uf_autorizadora", "")
    if uf and UF_DO_CODIGO.get(cuf) != uf.upper():
        raise Rejeicao(226, "Rejeicao: Codigo da UF do Emitente diverge da UF autorizadora")
    if not re.fullmatch(r"\d{44}", chave) or digito_chave(chave[:43]) != int(chave[43]):
        raise Rejeicao(253, "Rejeicao: Digito Verificador da chave de acesso composta invalida")
    dh = texto_de(ide, "dhEmi")
    esperado = "%s%s%s%s%s%s%s%s%s" % (cuf.zfill(2), dh[2:4] + dh[5:7], cnpj.zfill(14), texto_de(ide, "mod").zfill(2),
                                       texto_de(ide, "serie").zfill(3), texto_de(ide, "nNF").zfill(9),
                                       texto_de(ide, "tpEmis"), texto_de(ide, "cNF").zfill(8), texto_de(ide, "cDV"))
    if esperado != chave:
        raise Rejeicao(502, "Rejeicao: Erro na Chave de Acesso - Campo Id nao corresponde a concatenacao dos "
                            "campos correspondentes")


def verificar_valores(nfe):
    """237 (consumer's CPF), 629 and 564 (items), 610 (note total), 865, 866, 869 (payments and
    change) and 441 (a payment "outros" without its description)."""
    inf = nfe.find("infNFe")
    cpf = texto_de(inf, "dest/CPF")
    if cpf and not cpf_valido(cpf):
        raise Rejeicao(237, "Rejeicao: CPF do destinatario invalido")
    soma_prod = 0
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
        if texto_de(prod, "indTot") != "0":
            soma_prod += vprod
    tot = inf.find("total/ICMSTot")
    v = {n: centavos(texto_de(tot, n)) for n in ("vProd", "vST", "vFrete", "vSeg", "vOutro", "vII", "vIPI",
                                                   "vFCPST", "vIPIDevol", "vDesc", "vICMSDeson", "vNF")}
    if soma_prod != v["vProd"]:
        raise Rejeicao(564, "Rejeicao: Total do Produto / Servico difere do somatorio dos itens")
    servicos = centavos(texto_de(inf, "total/ISSQNtot/vServ"))
    calculado = (v["vProd"] + v["vST"] + v["vFrete"] + v["vSeg"] + v["vOutro"] + v["vII"] + v["vIPI"] + servicos
                 + v["vFCPST"] + v["vIPIDevol"] - v["vDesc"] - v["vICMSDeson"])
    if calculado != v["vNF"]:
        raise Rejeicao(610, "Rejeicao: Total da NF difere do somatorio dos Valores compoe o valor Total da NF.")
    pag = inf.find("pag")
    formas = pag.findall("detPag") if pag is not None else []
    pago = sum(centavos(texto_de(d, "vPag")) for d in formas)
    sem_pagamento = all(texto_de(d, "tPag") == "90" for d in formas) and formas
    troco = centavos(texto_de(pag, "vTroco"))
    if texto_de(inf, "ide/mod") == "65" and not sem_pagamento and pago < v["vNF"]:
        raise Rejeicao(865, "Rejeicao: Total dos pagamentos menor que o total da nota")
    if troco == 0 and pago > v["vNF"] and not sem_pagamento:
        raise Rejeicao(866, "Rejeicao: Ausencia de troco quando o valor dos pagamentos informados for maior que "
                            "o total da nota")
    if troco > 0 and pago - troco != v["vNF"]:
        raise Rejeicao(869, "Rejeicao: Valor do troco incorreto")
    for d in formas:
        if texto_de(d, "tPag") == "99" and not texto_de(d, "xPag"):
            raise Rejeicao(441, "Rejeicao: Obrigatorio o preenchimento da descricao do meio de pagamento para "
                                "meio de pagamento igual a 99-Outros")


def verificar_nota(nota_xml, chave, cuf, ctl):
    verificar_assinatura(nota_xml)
    try:
        nfe = arvore(nota_xml)
    except ET.ParseError as e:
        raise Rejeicao(225, "Rejeicao: Falha no Schema XML da NFe [%s]" % e)
    verificar_emitente(nfe, nota_xml, chave, ctl)
    verificar_valores(nfe)
    if chave[20:22] == "65":
        verificar_qrcode(nota_xml, chave, ctl)
    verificar_data_emissao(nota_xml, ctl)
    verificar_duplicidade(nota_xml, chave, cuf)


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
    if sincrono and len(notas) == 1 and not ctl["sincrono_103"]:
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
    if cstat == 217 or (nota is None and (ctl["estrito"] or ctl.get("exigir_nota", False))):
        return "NFeConsultaProtocolo4", cab + ("<cStat>217</cStat><xMotivo>Rejeicao: NF-e nao consta na base de "
                                               "dados da SEFAZ</xMotivo><cUF>%s</cUF><dhRecbto>%s</dhRecbto>"
                                               "<chNFe>%s</chNFe></retConsSitNFe>" % (cuf, agora(), chave))
    if nota is None:
        nota = {"nProt": proximo_protocolo(cuf), "digVal": ctl.get("consulta_digval", ""), "cStat": 100}
    prot = prot_nfe(tp_amb, chave, 100, "Autorizado o uso da NF-e", nota["nProt"], nota["digVal"])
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
    with tempfile.NamedTemporaryFile("w", suffix=".xml", encoding="utf-8", delete=False) as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>' + evento_xml)
        arquivo = f.name
    try:
        r = subprocess.run(["xmlsec1", "--verify", "--id-attr:Id", NS + ":infEvento", "--trusted-pem", ARGS.ca,
                            "--enabled-key-data", "x509", arquivo], capture_output=True, timeout=60)
    finally:
        os.unlink(arquivo)
    if r.returncode != 0:
        raise Rejeicao(297, "Rejeicao: Assinatura difere do calculado")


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
        with TRAVA:
            nota = ESTADO["notas"].get(chave)
            repetido = (chave, tipo, seq) in ESTADO["eventos"]
        if ctl["estrito"] and nota is None:
            raise Rejeicao(494, "Rejeicao: Chave de Acesso inexistente")
        if repetido:
            raise Rejeicao(573, "Rejeicao: Duplicidade de Evento")
        if tipo == "110111" and nota is not None:
            if campo(evento_xml, "nProt") != nota["nProt"]:
                raise Rejeicao(222, "Rejeicao: Protocolo de Autorizacao de Uso difere do cadastrado")
            if nota.get("cancelada"):
                raise Rejeicao(218, "Rejeicao: NF-e ja esta cancelada na base de dados da SEFAZ")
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
            if tipo == "110111" and chave in ESTADO["notas"]:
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
            with tempfile.NamedTemporaryFile("w", suffix=".xml", encoding="utf-8", delete=False) as f:
                f.write('<?xml version="1.0" encoding="UTF-8"?>' + texto)
                arquivo = f.name
            try:
                r = subprocess.run(["xmlsec1", "--verify", "--id-attr:Id", NS + ":infInut", "--trusted-pem", ARGS.ca,
                                    "--enabled-key-data", "x509", arquivo], capture_output=True, timeout=60)
            finally:
                os.unlink(arquivo)
            if r.returncode != 0:
                raise Rejeicao(297, "Rejeicao: Assinatura difere do calculado")
        with TRAVA:
            usadas = [c for c in ESTADO["notas"] if c[6:20] == cnpj and c[20:22] == mod
                      and int(c[22:25]) == int(serie or 0) and ini <= int(c[25:34]) <= fim]
            voidadas = [f for f in ESTADO["inutilizadas"] if f[0] == (cnpj, mod, int(serie or 0))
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
            ESTADO["inutilizadas"].append(((cnpj, mod, int(serie or 0)), ini, fim))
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
        # "/<UF>/<service>": the address the state's entry of the services table gave; the
        # simulator then judges the note as that state's authority (226).
        caminho = self.path.split("?")[0]
        uf_caminho = ""
        m = re.fullmatch(r"/([A-Za-z]{2,4})(/[^/]+)", caminho)
        if m and m.group(2) in SERVICOS:
            uf_caminho, caminho = m.group(1).upper(), m.group(2)
        servico = SERVICOS.get(caminho)
        if not servico:
            self.enviar(404, "nao encontrado", "text/plain")
            return
        texto = corpo.decode("utf-8", "replace")
        m = re.search(r"<(?:\w+:)?nfeDadosMsg[^>]*>(.*)</(?:\w+:)?nfeDadosMsg>", texto, re.S)
        dados = m.group(1).strip() if m else ""
        self.gravar(servico, corpo, dados)

        ctl = controle()
        if uf_caminho in UF_DO_CODIGO.values():
            ctl["uf_autorizadora"] = uf_caminho
        falha = ctl["falha"]
        if ctl["falha_servicos"] and caminho not in ctl["falha_servicos"]:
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
        self.enviar(200, envelope(nome, ret))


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


def documentos_distribuidos(dados, ctl):
    """The documents of the shop's interest: the control file's ("distribuicao_docs": NSU, schema,
    xml and an optional fault "crc" or "grande"), else a note summary and its cancellation."""
    if "distribuicao_docs" in ctl:
        return ctl["distribuicao_docs"]
    destino = campo(dados, "CNPJ") or "11222333000181"
    chave = chave_distribuida("04252011000110", 4321)
    res_nfe = ('<resNFe xmlns="%s" versao="1.01"><chNFe>%s</chNFe><CNPJ>04252011000110</CNPJ>'
               "<xNome>FORNECEDOR EXEMPLO S/A</xNome><IE>110042490114</IE><dhEmi>2024-05-10T09:00:00-03:00</dhEmi>"
               "<tpNF>1</tpNF><vNF>1500.00</vNF><digVal>QUFBQUFBQUFBQUFBQUFBQUFBQUFBQUE=</digVal>"
               "<dhRecbto>2024-05-10T09:00:05-03:00</dhRecbto><nProt>135240000054321</nProt><cSitNFe>1</cSitNFe>"
               "</resNFe>" % (NS, chave))
    proc_evento = ('<procEventoNFe xmlns="%s" versao="1.00"><evento versao="1.00"><infEvento Id="ID110111%s01">'
                   "<cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>04252011000110</CNPJ><chNFe>%s</chNFe>"
                   "<dhEvento>2024-05-10T10:00:00-03:00</dhEvento><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento>"
                   '<verEvento>1.00</verEvento><detEvento versao="1.00"><descEvento>Cancelamento</descEvento>'
                   "<nProt>135240000054321</nProt><xJust>Pedido cancelado pelo cliente %s</xJust></detEvento>"
                   '</infEvento></evento><retEvento versao="1.00"><infEvento><tpAmb>2</tpAmb><verAplic>%s</verAplic>'
                   "<cOrgao>35</cOrgao><cStat>135</cStat><xMotivo>Evento registrado e vinculado a NF-e</xMotivo>"
                   "<chNFe>%s</chNFe><tpEvento>110111</tpEvento><xEvento>Cancelamento</xEvento><nSeqEvento>1"
                   "</nSeqEvento><dhRegEvento>2024-05-10T10:00:03-03:00</dhRegEvento><nProt>135240000054400</nProt>"
                   "</infEvento></retEvento></procEventoNFe>" % (NS, chave, chave, destino, VER_APLIC, chave))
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
       "PI", "RJ", "RN", "RS", "RO", "RR", "SC", "SP", "SE", "TO", "SVRS"]


def escrever_tabela_servicos(arquivo, porta):
    base = "https://127.0.0.1:%d" % porta
    publicada = {}
    with open(ARGS.services_table, encoding="utf-8") as f:
        secao = None
        for linha in f:
            linha = linha.strip()
            if linha.startswith("["):
                secao = publicada.setdefault(linha[1:-1], [])
            elif secao is not None and linha.upper().startswith(("URL-QRCODE", "URL-CONSULTANFCE")):
                secao.append(linha)
    linhas = ["; Enderecos de teste: os servicos de NFC-e apontam para o simulador local; os enderecos"
              " do QR-Code e da consulta sao os publicados"]
    for uf in UFS:
        for amb in ("P", "H"):
            raiz = "%s/%s" % (base, uf)
            linhas += ["[NFCe_%s_%s]" % (uf, amb),
                       "NfeStatusServico_4.00=%s/NFeStatusServico4" % raiz,
                       "NfeAutorizacao_4.00=%s/NFeAutorizacao4" % raiz,
                       "NfeRetAutorizacao_4.00=%s/NFeRetAutorizacao4" % raiz,
                       "NfeConsultaProtocolo_4.00=%s/NFeConsultaProtocolo4" % raiz,
                       "RecepcaoEvento_4.00=%s/NFeRecepcaoEvento4" % raiz,
                       "NfeInutilizacao_4.00=%s/NFeInutilizacao4" % raiz,
                       "NfeConsultaCadastro_4.00=%s/CadConsultaCadastro4" % raiz,
                       "AdministrarCSCNFCe_1.00=%s/CscNFCe" % raiz]
            linhas += publicada.get("NFCe_%s_%s" % (uf, amb), []) + [""]
    for amb in ("P", "H"):
        linhas += ["[NFCe_AN_%s]" % amb, "NFeDistribuicaoDFe_1.01=%s/NFeDistribuicaoDFe" % base, ""]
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
