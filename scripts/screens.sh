#!/usr/bin/env bash
# Saves a picture of every window of the till: for each screen size it stages a fresh demo
# (scripts/run.sh) under a virtual X server (Xvfb), drives the till from the keyboard as a
# cashier would (corvane_screens, whose script lists the windows) and saves one PNG per window
# in build/screens/<width>x<height>/, then the DANFE NFC-e's PDF page and preview window. Steps
# where the keyboard focus was lost are reported.
#
# Usage: scripts/screens.sh [WIDTHxHEIGHT ...]   (default: 1366x768 1920x1080)
# CORVANE_SCREENS_RITMO=2 (or more) slows every pause of the tour, on a busy machine.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
sizes=("$@")
[ ${#sizes[@]} -eq 0 ] && sizes=(1366x768 1920x1080)

"$here/scripts/setup.sh"
"$here/scripts/build.sh" "$here/build/release" Release corvane_danfe_amostra
status=0
for size in "${sizes[@]}"; do
  out="$here/build/screens/$size"
  demo="$here/build/screens/demo-$size"
  rm -rf "$out" "$demo"
  mkdir -p "$out"
  echo "== $size: pictures in $out"
  # A port of its own for the demo's tax-authority simulator, so a running demo is not disturbed.
  port=$(( 20000 + RANDOM % 20000 ))
  if ! CORVANE_DEMO_DIR="$demo" CORVANE_DEMO_PROGRAM=corvane_screens CORVANE_DEMO_SEFAZ_PORT="$port" \
      xvfb-run -a -s "-screen 0 ${size}x24 -dpi 96" "$here/scripts/run.sh" "$out"; then
    echo "== $size: some windows were not reached or lost the keyboard focus (see above)"
    status=1
  fi
  # The tour's sale ends with its DANFE NFC-e on the receipt printer's file and as a PDF in
  # NFCE_PASTA_PDF: the PDF's first page, and its QR code read back against the note's own text.
  sale_pdf=$(ls "$demo"/PDV/NFCE/PDF/*-nfe.pdf 2>/dev/null | head -n 1 || true)
  if [ -n "$sale_pdf" ]; then
    pdftoppm -r 150 -png -f 1 -l 1 -singlefile "$sale_pdf" "$out/39-venda-danfe-pdf"
    echo "$out/39-venda-danfe-pdf.png"
    key=$(basename "$sale_pdf" -nfe.pdf)
    qr=$(zbarimg --quiet --raw -Sdisable -Sqrcode.enable "$out/39-venda-danfe-pdf.png" 2>/dev/null || true)
    if [ -n "$qr" ] && grep -rqF -- "$qr" "$demo/PDV/NFCE" --include="$key-nfe.xml"; then
      echo "== $size: the sale's DANFE PDF $key: QR code read, equal to the note's"
    else
      echo "== $size: the QR code of the sale's DANFE PDF was not read back as the note's ($qr)"
      status=1
    fi
  else
    echo "== $size: the tour's sale left no DANFE PDF in NFCE/PDF"
    status=1
  fi
  if grep -aq "Documento Auxiliar" "$demo/PDV/Impressora/LPT1.txt" 2>/dev/null; then
    echo "== $size: the sale's DANFE reached the receipt printer's file (Impressora/LPT1.txt)"
  else
    echo "== $size: no DANFE on the receipt printer's file"
    status=1
  fi
  # The pre-sale the tour sold is closed on the shop's server database, read by isql-fb.
  if FIREBIRD="$demo/PDV/Firebird" FIREBIRD_LOCK="$demo/PDV/Firebird/lock" isql-fb -q -user SYSDBA \
      "$demo/PDV/BD/BASE.FDB" <<< "SELECT 'SITUACAO=' || SITUACAO FROM C000074 WHERE CODIGO = '000001';" \
      2>/dev/null | grep -q "SITUACAO=2"; then
    echo "== $size: the pre-sale sold by the tour is closed on the server (C000074.SITUACAO 2)"
  else
    echo "== $size: the pre-sale sold by the tour is not closed on the server"
    status=1
  fi
  # The DANFE NFC-e as the till prints it (the demo's sample note): the PDF's first page and the
  # preview window.
  if xvfb-run -a -s "-screen 0 ${size}x24 -dpi 96" "$here/build/release/src/corvane_danfe_amostra" "$out" \
      "$here/report/amostra/nfce-demo.xml" "$here/report/DANFeNFCe.fr3" > /dev/null; then
    pdftoppm -r 150 -png -f 1 -l 1 -singlefile "$out"/*-nfe.pdf "$out/35-danfe-pdf"
    mv "$out/danfe-previa.png" "$out/36-danfe-previa.png"
    echo "$out/35-danfe-pdf.png"
    echo "$out/36-danfe-previa.png"
  else
    echo "== $size: the DANFE pictures could not be made"
    status=1
  fi
done
exit $status
