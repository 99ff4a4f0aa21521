#!/usr/bin/env bash
# Starts the real program the way a player or a server operator would.
#   program_test.sh server PROGRAM   : --server with no display stays up (3 s) and writes nothing
#   program_test.sh capture PROGRAM  : --capture-menu writes menu.png and exits 0
set -u
mode="$1"; prog="$2"
data="${XDG_DATA_HOME:?}/pipolozan"
case "$mode" in
  server)
    env -u DISPLAY timeout 3 "$prog" --server
    rc=$?
    if [ $rc -ne 124 ]; then echo "the server ended by itself (status $rc)"; exit 1; fi
    if [ -n "$(ls -A "$data" 2>/dev/null)" ]; then echo "the server wrote into the data folder:"; ls -la "$data"; exit 1; fi
    echo "server stayed up and wrote nothing"
    ;;
  capture)
    out="$(mktemp -d)"
    ZEMP_CAPTURE_DIR="$out" timeout 20 "$prog" --capture-menu
    rc=$?
    if [ $rc -ne 0 ]; then echo "capture ended with status $rc"; exit 1; fi
    if [ ! -s "$out/menu.png" ]; then echo "no menu.png"; exit 1; fi
    if [ -e "$data/progress.json" ]; then echo "the capture wrote the player's progress"; exit 1; fi
    mkdir -p "${PZ_TEST_OUTPUT:-.}"
    cp "$out/menu.png" "${PZ_TEST_OUTPUT:-.}/capture_menu.png"
    echo "menu.png written"
    ;;
  *) echo "unknown mode $mode"; exit 2 ;;
esac
