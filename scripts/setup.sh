#!/usr/bin/env bash
# Installs what building and running Velmora need on Debian 12 and registers the SQLite3 ODBC
# driver under the name the connection string uses; with --tests, also what the tests and
# benchmarks need. Safe to run again.
set -euo pipefail
tests=0
for arg in "$@"; do
  case "$arg" in
    --tests) tests=1 ;;
    *) echo "usage: $0 [--tests]" >&2; exit 2 ;;
  esac
done

PACKAGES=(
  cmake ninja-build g++ pkg-config ccache lld
  qt6-base-dev libqt6opengl6-dev qt6-charts-dev qt6-svg-dev
  unixodbc-dev odbcinst libsqliteodbc libsqlite3-dev sqlite3
  libcurl4-openssl-dev libgmime-3.0-dev libglib2.0-dev libzip-dev libpugixml-dev libgumbo-dev
  unzip xdg-utils fonts-wine fonts-liberation2 qt6-translations-l10n
)
# The tests start their own mail servers from these packages; none is left running for the system.
TEST_PACKAGES=(
  libgtest-dev libgmock-dev googletest libbenchmark-dev libxlsxwriter-dev
  poppler-utils libxml2-utils xvfb zip dovecot-pop3d dovecot-core python3-aiosmtpd openssl
  python3-openpyxl python3-docx unrtf
)
wanted=("${PACKAGES[@]}")
[ "$tests" -eq 1 ] && wanted+=("${TEST_PACKAGES[@]}")

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Debian starts and enables Dovecot as the machine's mail server when it installs it; one this
# script installed for the tests is stopped and kept from starting again. One the machine had
# before is left as it was.
if [[ " ${missing[*]:-} " == *" dovecot-core "* ]]; then
  if [ -d /run/systemd/system ] && command -v systemctl >/dev/null; then
    $SUDO systemctl disable --now dovecot.service dovecot.socket >/dev/null 2>&1 || true
  else
    $SUDO service dovecot stop >/dev/null 2>&1 || true
    $SUDO update-rc.d dovecot disable >/dev/null 2>&1 || true
  fi
fi

# Debian names the driver "SQLite3"; the connection string asks for "SQLite3 ODBC Driver".
if ! odbcinst -q -d -n "SQLite3 ODBC Driver" >/dev/null 2>&1; then
  driver=$(find /usr/lib -name libsqlite3odbc.so 2>/dev/null | head -n 1)
  tmp=$(mktemp)
  printf '[SQLite3 ODBC Driver]\nDescription=SQLite3 ODBC Driver\nDriver=%s\nSetup=%s\nUsageCount=1\n' "$driver" "$driver" > "$tmp"
  $SUDO odbcinst -i -d -f "$tmp" >/dev/null
  rm -f "$tmp"
fi
