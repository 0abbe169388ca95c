#!/usr/bin/env bash
# Installs the Debian packages the project needs, only when something is missing.
set -euo pipefail
PKGS=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-svg-dev qt6-webengine-dev qt6-image-formats-plugins qt6-translations-l10n
  libqt6sql6-sqlite libqt6sql6-psql libsqlite3-dev libpq-dev libgl-dev
  libcurl4-openssl-dev libssl-dev libcli11-dev libsodium-dev libcpp-httplib-dev libboost-dev libxlsxwriter-dev libsimdjson-dev libmstch-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-wine fonts-liberation2
  postgresql haproxy python3-openpyxl python3-aiosmtpd xvfb xauth curl openssl
  chromium chromium-driver python3-selenium
  dpkg-dev lintian
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
