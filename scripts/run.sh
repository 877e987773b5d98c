#!/usr/bin/env bash
# Installs what is missing, builds the program (Release, build/release), stages the demo
# program folder build/demo/PDV and starts the till on it. Extra arguments go to the program
# (for example "/nf" for a non-fiscal receipt instance).
#
# The demo's databases are created only when they do not exist, so a second run keeps the
# sales and settings of the first; delete build/demo to start afresh.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

"$here/scripts/setup.sh"
release="$here/build/release"
"$here/scripts/build.sh" "$release" Release

pdv="$here/build/demo/PDV"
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
create_database "$pdv/BD/DATPDV.FDB" "$here/db/local" "$here/db/demo/local"
create_database "$pdv/BD/BASE.FDB" "$here/db/server" "$here/db/demo/server"

if [ ! -f "$pdv/CFG/cfg.ini" ]; then
  cat > "$pdv/CFG/cfg.ini" <<'INI'
; Configuration of the demo terminal.
[TEF]
Sequencial=0

[Certificado]
Pasta=Certificados
Senha=
CABundle=
INI
fi

schemas="$here/../shared/schemas/PL_009_V4"
if [ -d "$schemas" ]; then
  mkdir -p "$pdv/Schemas"
  cp -r -u "$schemas/." "$pdv/Schemas/"
fi

exec "$release/src/CorvanePDV" "$@"
