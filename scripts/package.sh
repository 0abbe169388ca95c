#!/usr/bin/env bash
# Builds the Debian packages orvel and orvel-server with cpack into
# BUILD_DIR/packages (BUILD_DIR: the argument, else $ORVEL_BUILD_DIR, else
# ./build; configured and built when needed), then checks them: lintian reports
# no error, the contents are listed, the server unpacked with dpkg -x runs
# --help and migrate on a temporary database and check on the store named by
# ORVEL_DATABASE, as its unit passes it; the options file is root's alone; the
# systemd unit is verified with systemd-analyze when that is installed.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-${ORVEL_BUILD_DIR:-build}}
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  scripts/deps.sh
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${ORVEL_BUILD_TYPE:-RelWithDebInfo}"
fi
BUILD_DIR=$(realpath "$BUILD_DIR")
cmake --build "$BUILD_DIR" --target orvel orvel-server orvel_icons orvel_changelog
OUT="$BUILD_DIR/packages"
rm -rf "$OUT"
(cd "$BUILD_DIR" && cpack -G DEB -B "$OUT" >/dev/null)
shopt -s nullglob
client=("$OUT"/orvel_*.deb)
server=("$OUT"/orvel-server_*.deb)
[ ${#client[@]} -eq 1 ] && [ ${#server[@]} -eq 1 ] || { echo "package.sh: expected one orvel and one orvel-server package in $OUT" >&2; exit 1; }

lintian --fail-on error --tag-display-limit 0 "${client[0]}" "${server[0]}"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for deb in "${client[0]}" "${server[0]}"; do
  echo "== $(basename "$deb")"
  dpkg-deb --field "$deb" Package Version Depends
  dpkg -c "$deb"
done
dpkg -x "${server[0]}" "$scratch/root"
# Whole outputs first: grep -q stops reading at its match, and under pipefail the
# writer's broken pipe would fail the check.
help=$("$scratch/root/usr/bin/orvel-server" --help)
grep -q "orvel-server import KIND FILE" <<<"$help"
migrated=$("$scratch/root/usr/bin/orvel-server" migrate --database "$scratch/check.db")
grep -q "^schema version" <<<"$migrated"
# The service passes the store in the environment, never on a command line, and
# its options file, which may hold the store's password, is root's alone.
checked=$(ORVEL_DATABASE="$scratch/check.db" "$scratch/root/usr/bin/orvel-server" check)
grep -q "^store is sound" <<<"$checked"
server_files=$(dpkg -c "${server[0]}")
grep -q '^-rw------- root/root .* ./etc/default/orvel-server$' <<<"$server_files" \
  || { echo "package.sh: /etc/default/orvel-server must be mode 0600" >&2; exit 1; }
dpkg -x "${client[0]}" "$scratch/root"
for f in usr/bin/orvel usr/share/applications/orvel.desktop usr/share/icons/hicolor/48x48/apps/orvel.png \
         usr/share/icons/hicolor/scalable/apps/orvel.svg lib/systemd/system/orvel-server.service etc/default/orvel-server; do
  [ -s "$scratch/root/$f" ] || { echo "package.sh: $f is missing" >&2; exit 1; }
done
! grep -q '^ExecStart=.*ORVEL_DATABASE' "$scratch/root/lib/systemd/system/orvel-server.service" \
  || { echo "package.sh: the unit must not put ORVEL_DATABASE on the command line" >&2; exit 1; }
if command -v systemd-analyze >/dev/null; then
  # The unit as installed, pointed at the unpacked server; any complaint fails.
  sed "s|/usr/bin/orvel-server|$scratch/root/usr/bin/orvel-server|" \
    "$scratch/root/lib/systemd/system/orvel-server.service" >"$scratch/orvel-server.service"
  complaints=$(systemd-analyze verify "$scratch/orvel-server.service" 2>&1) || true
  [ -z "$complaints" ] || { echo "package.sh: systemd-analyze verify: $complaints" >&2; exit 1; }
fi
echo "packages: ${client[0]} ${server[0]}"
