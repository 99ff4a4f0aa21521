#!/usr/bin/env bash
# Starts the real program the way a player or a server operator would.
#   program_test.sh server PROGRAM   : --server with no display stays up (3 s), writes nothing and
#                                      ends with status 0 on SIGTERM
#   program_test.sh nodisplay PROGRAM: the game with no display says so and exits 1 within 2 s
#   program_test.sh bot PROGRAM      : --bot=1 with no display finishes level 1, prints its two lines,
#                                      exits 0 and saves bot_progress.json, never progress.json
#   program_test.sh capture PROGRAM  : --capture-menu writes menu.png, exits 0, logs no audio error, every world picture loaded
set -u
mode="$1"; prog="$2"
data="${XDG_DATA_HOME:?}/pipolozan"
# An X server of this test's own at 1280 x 720: Xvfb picks a free display
# itself (tests run side by side) and is stopped when the script ends.
own_screen() {
  local fifo
  fifo="$(mktemp -u)"; mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  xvfb=$!
  trap 'kill $xvfb 2>/dev/null' EXIT
  local n
  read -r -t 20 n <"$fifo"; rm -f "$fifo"
  if [ -z "$n" ]; then echo "Xvfb did not start"; exit 1; fi
  export DISPLAY=":$n"
}

case "$mode" in
  server)
    env -u DISPLAY "$prog" --server &
    pid=$!
    sleep 3
    if ! kill -0 $pid 2>/dev/null; then wait $pid; echo "the server ended by itself (status $?)"; exit 1; fi
    kill -TERM $pid
    # The stop is read on the next frame and the program quits a second later.
    for _ in $(seq 50); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
    if kill -0 $pid 2>/dev/null; then kill -KILL $pid; echo "the server did not end on SIGTERM"; exit 1; fi
    wait $pid
    rc=$?
    if [ $rc -ne 0 ]; then echo "the server ended with status $rc on SIGTERM"; exit 1; fi
    if [ -n "$(ls -A "$data" 2>/dev/null)" ]; then echo "the server wrote into the data folder:"; ls -la "$data"; exit 1; fi
    echo "server stayed up, wrote nothing and ended with 0 on SIGTERM"
    ;;
  nodisplay)
    for display in unset ":987"; do
      start=$(date +%s%N)
      if [ $display = unset ]; then
        out="$(env -u DISPLAY timeout 10 "$prog" 2>&1)"
      else
        out="$(DISPLAY=$display timeout 10 "$prog" 2>&1)"
      fi
      rc=$?
      ms=$(( ($(date +%s%N) - start) / 1000000 ))
      if [ $rc -ne 1 ]; then echo "DISPLAY $display: status $rc, not 1"; exit 1; fi
      if ! grep -qF "No display: the game needs a screen (use --server for the headless race server)." <<<"$out"; then
        echo "DISPLAY $display: no message; it said: $out"; exit 1
      fi
      if [ $ms -gt 2000 ]; then echo "DISPLAY $display: took $ms ms"; exit 1; fi
    done
    # The test host needs a screen as well.
    env -u DISPLAY timeout 10 "$prog" --test-host >/dev/null 2>&1
    rc=$?
    if [ $rc -ne 1 ]; then echo "--test-host without a display: status $rc, not 1"; exit 1; fi
    echo "no display: message and status 1"
    ;;
  capture)
    out="$(mktemp -d)"
    ZEMP_CAPTURE_DIR="$out" timeout 20 "$prog" --capture-menu > "$out/log" 2>&1
    rc=$?
    cat "$out/log"
    if [ $rc -ne 0 ]; then echo "capture ended with status $rc"; exit 1; fi
    # The menu's music and sounds play on the device without a complaint.
    if grep -iE 'audio:|music "|AL lib|ALSOFT|OpenAL|\(EE\)' "$out/log"; then echo "audio errors in the log (above)"; exit 1; fi
    if [ ! -s "$out/menu.png" ]; then echo "no menu.png"; exit 1; fi
    if [ -e "$data/progress.json" ]; then echo "the capture wrote the player's progress"; exit 1; fi
    # The warm-up asks for every world picture: each must be in the package.
    if grep -q "texture failed: assets/scenery/" "$out/log"; then echo "a world picture failed to load"; exit 1; fi
    mkdir -p "${PZ_TEST_OUTPUT:-.}"
    cp "$out/menu.png" "${PZ_TEST_OUTPUT:-.}/capture_menu.png"
    echo "menu.png written"
    ;;
  window)
    # Its own screen of 1280 x 720 with no window manager to place the window.
    own_screen
    log="$(mktemp)"
    "$prog" >"$log" 2>&1 &
    pid=$!
    win="$(timeout 60 xdotool search --sync --name '^Pipolo Zan$' | head -n 1)"
    if [ -z "$win" ]; then kill -KILL $pid; echo "no game window"; cat "$log"; exit 1; fi
    info="$(xwininfo -id "$win")"
    kill -TERM $pid; wait $pid
    x=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info"); y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
    w=$(awk '/  Width:/ {print $2}' <<<"$info"); h=$(awk '/  Height:/ {print $2}' <<<"$info")
    echo "window ${w}x${h}+${x}+${y} on 1280x720"
    if [ "$x" -lt 0 ] || [ "$y" -lt 0 ] || [ $((x + w)) -gt 1280 ] || [ $((y + h)) -gt 720 ]; then
      echo "the window is not wholly on the screen"; exit 1
    fi
    ;;
  bot)
    out="$(env -u DISPLAY timeout 60 "$prog" --bot=1 2>/dev/null)"
    rc=$?
    if [ $rc -ne 0 ]; then echo "--bot=1: status $rc, not 0; it said: $out"; exit 1; fi
    if ! grep -qE '^\[bot\] L01 .{22} TAMAT  waktu=' <<<"$out"; then echo "--bot=1: no TAMAT line; it said: $out"; exit 1; fi
    if ! grep -qxF "[bot] HASIL 1/1 level tamat" <<<"$out"; then echo "--bot=1: no summary; it said: $out"; exit 1; fi
    if [ ! -f "$data/bot_progress.json" ] || [ -e "$data/progress.json" ]; then echo "--bot=1 saved to the wrong file:"; ls -la "$data"; exit 1; fi
    echo "bot: level 1 finished, status 0"
    ;;
  *) echo "unknown mode $mode"; exit 2 ;;
esac
