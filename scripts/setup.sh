#!/usr/bin/env bash
# Installs every Debian package the till needs to build, run and test.
# Idempotent: does nothing (and says nothing) when everything is present.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools qt6-serialport-dev
  libqt6sql6-ibase libqt6svg6 libgl-dev libxcb1-dev
  firebird3.0-server-core firebird3.0-utils firebird-dev libfbclient2
  firebird3.0-server
  libxml2-dev libxml2-utils libxmlsec1-dev xmlsec1 libssl-dev openssl
  libcurl4-openssl-dev curl libqrencode-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool libxtst-dev poppler-utils zbar-tools cups-client libcups2-dev
  python3 fonts-dejavu-core qt6-translations-l10n p7zip-full socat python3-aiosmtpd
  python3-pyftpdlib
  zlib1g-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq < /dev/null
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" < /dev/null > /tmp/corvane-apt.log 2>&1 \
  || { tail -n 30 /tmp/corvane-apt.log; exit 1; }
