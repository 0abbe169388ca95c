#!/usr/bin/env bash
# Pictures of the client as a user sees it. Starts a throwaway demo server on the
# client's built-in ports (9090 and 8080), runs the client under Xvfb with a window
# manager at the given screen size, logs in as DEMO / 1234, searches the stock and
# saves PNGs into $ORVEL_SCREENSHOT_DIR (default: ./screenshots). With
# "refusals" it shows the login's refusals instead: a wrong password, then the
# lock after five.
#
#   scripts/screenshots.sh [WIDTHxHEIGHT] [refusals]   # default 1366x768
set -euo pipefail
cd "$(dirname "$0")/.."
SIZE=${1:-1366x768}
MODE=${2:-}
[[ $SIZE =~ ^[0-9]+x[0-9]+$ ]] && [[ $MODE =~ ^(refusals)?$ ]] || { echo "usage: $0 [WIDTHxHEIGHT] [refusals]" >&2; exit 2; }
OUT=$(realpath -m "${ORVEL_SCREENSHOT_DIR:-screenshots}")
BUILD_DIR=${ORVEL_BUILD_DIR:-build}
SERVER="$BUILD_DIR/src/server/orvel-server"
CLIENT="$BUILD_DIR/src/client/app/orvel"

# The display, the window manager, input and capture tools.
PKGS=(xvfb xauth openbox xdotool imagemagick)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
[ -x "$SERVER" ] && [ -x "$CLIENT" ] || scripts/build.sh

listening() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
for port in 9090 8080; do
  if listening "$port"; then
    echo "port $port is in use: the client talks to 127.0.0.1:9090 and :8080, stop what listens there" >&2
    exit 1
  fi
done

WORK=$(mktemp -d)
PIDS=()
cleanup() {
  for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do kill "${PIDS[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

"$SERVER" demo --database "$WORK/demo.sqlite" --items 2000 >/dev/null
"$SERVER" serve --database "$WORK/demo.sqlite" --quiet >"$WORK/server.log" 2>&1 &
PIDS+=($!)
for _ in $(seq 100); do listening 9090 && break; sleep 0.1; done
listening 9090 || { cat "$WORK/server.log" >&2; exit 1; }

Xvfb -displayfd 3 -screen 0 "${SIZE}x24" -nolisten tcp 3>"$WORK/display" 2>"$WORK/xvfb.log" &
PIDS+=($!)
for _ in $(seq 100); do [ -s "$WORK/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$WORK/display")"
openbox >"$WORK/wm.log" 2>&1 &
PIDS+=($!)

# A home of its own, so that the user's settings file stays untouched.
mkdir -p "$WORK/home" "$OUT"
env -u QT_QPA_PLATFORM HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config" \
  XDG_DATA_HOME="$WORK/home/.local/share" "$CLIENT" >"$WORK/client.log" 2>&1 &
CLIENT_PID=$!
PIDS+=($CLIENT_PID)

shot() {
  sleep "${2:-1}"
  import -window root "$OUT/$1.png"
  echo "$OUT/$1.png"
}
window() { xdotool search --sync --onlyvisible --name "$1" | head -1; }
fail() {
  import -window root "$OUT/hata.png" || true
  echo "$1 (the screen: $OUT/hata.png); the client said:" >&2
  cat "$WORK/client.log" >&2
  exit 1
}

LOGIN=$(timeout 60 bash -c "$(declare -f window); window '^Giriş'") || fail "no login window"
shot giris
xdotool windowactivate --sync "$LOGIN"
# The dialog opens without focus in the name field: click into it (its place in
# the fixed login layout), then Enter moves on to the password.
xdotool mousemove --window "$LOGIN" 243 426 click 1
xdotool type --delay 50 DEMO
xdotool key Return
if [ "$MODE" = refusals ]; then
  # Wrong passwords: the warning each time, then the lock and its wait.
  for n in 1 2 3 4 5; do
    xdotool type --delay 50 "999$n"
    xdotool key Return
    sleep 3
    [ "$n" = 1 ] && shot giris_hatali 0
    [ "$n" = 5 ] && shot giris_kilitli 0
    xdotool key Return   # closes the message; the name is selected again
    sleep 1
    xdotool key Return   # on to the password, selected
  done
  kill "$CLIENT_PID" 2>/dev/null || true
  echo "pictures are in $OUT"
  exit 0
fi
xdotool type --delay 50 1234
shot giris_dolu 0.5
xdotool key Return

MAIN=$(timeout 60 bash -c "$(declare -f window); window '^Orvel Yedek Parça B2B Programı'") || fail "no main window after the login"
shot ana_pencere 3
# An announcement window may open over the main window at start; it goes with Escape.
xdotool windowactivate --sync "$MAIN" 2>/dev/null || true
ACTIVE=$(xdotool getactivewindow)
if [ "$ACTIVE" != "$MAIN" ]; then
  shot acilis_penceresi 0
  xdotool key Escape
  sleep 1
  xdotool windowactivate --sync "$MAIN" 2>/dev/null || true
fi

# The search field has the focus in the main window.
xdotool type --delay 50 fren
xdotool key Return
shot stok_listesi 4

kill "$CLIENT_PID" 2>/dev/null || true
echo "pictures are in $OUT"
