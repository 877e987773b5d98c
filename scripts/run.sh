#!/usr/bin/env bash
# Installs what is missing, builds the program (Release, build/release: the till and the
# database tool only, no tests or benchmarks), stages the demo program folder build/demo/PDV
# and starts the till on it. Extra arguments go to the program (for example "/nf" for a
# non-fiscal receipt instance).
#
# The demo's databases are created only when they do not exist, so a second run keeps the
# sales and settings of the first; a database of an earlier release is upgraded to today's
# scripts (its rows kept). Delete build/demo to start afresh.
#
# CORVANE_DEMO_DIR stages the demo in another folder (default build/demo); CORVANE_DEMO_PROGRAM
# names the target started in place of the till (scripts/screens.sh starts corvane_screens).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

echo "Checking the Debian packages ..."
"$here/scripts/setup.sh"
release="$here/build/release"
program_target="${CORVANE_DEMO_PROGRAM:-corvane_pdv}"
"$here/scripts/build.sh" "$release" Release "$program_target" corvane_dbtool corvane_atualiza_banco
program="$release/src/CorvanePDV"
[ "$program_target" != "corvane_pdv" ] && program="$release/src/$program_target"

demo="${CORVANE_DEMO_DIR:-$here/build/demo}"
echo "Staging the demo in $demo ..."
pdv="$demo/PDV"
mkdir -p "$pdv/BD" "$pdv/CFG" "$pdv/Report"
export CORVANE_PDV_HOME="$pdv"
export TZ=America/Sao_Paulo

# A database is built under a temporary name and renamed once complete, so an interrupted
# run never leaves a half-made database that later runs would keep.
create_database() {
  local target="$1" schema="$2" demo="$3"
  [ -f "$target" ] && return 0
  local partial="$target.partial"
  rm -f "$partial"
  echo "Creating $(basename "$target") ..."
  "$release/src/corvane_dbtool" create "$partial" "$schema" "$demo"
  mv "$partial" "$target"
}
# A database made by an earlier release lacks the structure of the scripts added since: it is
# brought up to today's scripts as an installed till is (only additions; a gbak backup is left
# beside it as <file>.<date>.fbk). When that fails the database is as it was: say so and go on.
upgrade_database() {
  local target="$1" schema="$2"
  [ -f "$target" ] || return 0
  "$release/src/corvane_atualiza_banco" "$target" --scripts "$schema" \
    || echo "WARNING: $(basename "$target") could not be upgraded (see above); it is as it was." >&2
}
upgrade_database "$pdv/BD/DATPDV.FDB" "$here/db/local"
upgrade_database "$pdv/BD/BASE.FDB" "$here/db/server"
create_database "$pdv/BD/DATPDV.FDB" "$here/db/local" "$here/db/demo/local"
create_database "$pdv/BD/BASE.FDB" "$here/db/server" "$here/db/demo/server"

if [ ! -f "$pdv/CFG/cfg.ini" ]; then
  cat > "$pdv/CFG/cfg.ini" <<'INI'
; Configuration of the demo terminal.
[TEF]
Sequencial=0

[Certificado]
Pasta=Certificados
Senha=1234
CABundle=

; Printer ports: a device (/dev/usb/lp0, /dev/ttyUSB0,115200), a CUPS raw queue (cups:Queue)
; or a file. An unmapped port prints to <program folder>/<port>.txt.
[Portas]
LPT1=Impressora/LPT1.txt

; The scale (PARAMETROS.BALANCA_MODELO 1, port COM1): Simulada=1 answers PesoSimulado kg with
; no scale attached; scripts/scale_emulator.py puts an emulated scale on a pseudo-terminal.
[Balanca]
Simulada=1
PesoSimulado=0,500
INI
fi

# The card client's settings (the simulated client shows the shop and terminal on its receipts).
if [ ! -f "$pdv/clisitef.ini" ]; then
  cat > "$pdv/clisitef.ini" <<'INI'
[TEF]
hostSiTef=127.0.0.1
loja=00000000
terminal=PDV00001
MensagemDisplay=CORVANE PDV
INI
fi

# The demo shop's certificate (made once; its serial is the demo terminal's
# PARAMETROS.NFCE_NUMERO_SERIE_CERTIFICADO, its password cfg.ini's [Certificado] Senha).
"$here/scripts/make-demo-certificate.sh" "$pdv/Certificados" 1234 > /dev/null
mkdir -p "$pdv/Impressora"

# Our report templates (the DANFE NFC-e, the receipt, event and voiding prints).
cp -u "$here"/report/*.fr3 "$pdv/Report/"

schemas="$here/../shared/schemas/PL_009_V4"
if [ -d "$schemas" ]; then
  mkdir -p "$pdv/Schemas"
  cp -r -u "$schemas/." "$pdv/Schemas/"
fi
# The DANFE template the NFC-e configuration names before the sale chooses one from Report/.
mkdir -p "$pdv/Schemas"
cp -u "$here/report/DANFeNFCe.fr3" "$pdv/Schemas/"

# The local tax-authority simulator (homologation, loopback only) answers the demo's NFC-e
# services: FiscalNFeServicos.ini in the program folder points every state's addresses at it.
# To use a real homologation service instead, delete $pdv/FiscalNFeServicos.ini (the built-in
# address table then applies), set CORVANE_DEMO_SIMULATOR=0, leave [Certificado] CABundle empty
# (the system's trust store) and put the shop's real certificate in $pdv/Certificados, its
# serial in PARAMETROS.NFCE_NUMERO_SERIE_CERTIFICADO and its password in cfg.ini.
sim_pid=""
if [ "${CORVANE_DEMO_SIMULATOR:-1}" != "0" ]; then
  sefaz="$demo/sefaz"
  sim_port="${CORVANE_DEMO_SEFAZ_PORT:-8443}"
  mkdir -p "$sefaz/pedidos"
  if [ ! -f "$sefaz/server.pem" ]; then
    openssl req -x509 -newkey rsa:2048 -nodes -keyout "$sefaz/server.key" -out "$sefaz/server.pem" \
      -subj "/CN=127.0.0.1" -addext "subjectAltName=IP:127.0.0.1" -days 3650 2>/dev/null
  fi
  if [ ! -f "$pdv/FiscalNFeServicos.ini" ]; then
    python3 "$here/scripts/sefaz_simulator.py" --write-services-ini "$pdv/FiscalNFeServicos.ini" \
      --port "$sim_port"
    sed -i "s|^CABundle=.*|CABundle=$sefaz/server.pem|" "$pdv/CFG/cfg.ini"
  fi
  # Strict as the authority when the schema package is there: the demo's CSC checks the QR codes.
  rigor=(--lax)
  [ -f "$pdv/Schemas/enviNFe_v4.00.xsd" ] && rigor=(--schemas "$pdv/Schemas")
  python3 "$here/scripts/sefaz_simulator.py" --port "$sim_port" --cert "$sefaz/server.pem" \
    --key "$sefaz/server.key" --ca "$pdv/Certificados/ac-demo.cer" --record-dir "$sefaz/pedidos" \
    --control "$sefaz/control.json" --csc "000001:CORVANEDEMO0CSC0HOMOLOGACAO000000001" "${rigor[@]}" \
    > "$sefaz/simulator.log" 2>&1 &
  sim_pid=$!
  trap '[ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null' EXIT
fi

echo "Starting $(basename "$program") ..."
"$program" "$@"
