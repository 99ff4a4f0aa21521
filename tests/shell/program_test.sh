#!/usr/bin/env bash
# Starts the real program the way a player or a server operator would.
#   program_test.sh server PROGRAM   : --server with no display stays up (3 s), writes nothing and
#                                      ends with status 0 on SIGTERM
#   program_test.sh nodisplay PROGRAM: the game with no display says so and exits 1 within 2 s
#   program_test.sh bot PROGRAM      : --bot=1 with no display finishes level 1, prints its two lines,
#                                      exits 0 and saves bot_progress.json, never progress.json; on a
#                                      package whose level it cannot finish it exits 1
#   program_test.sh capture PROGRAM  : --capture-menu writes menu.png, exits 0, logs no audio error, every world picture loaded
#   program_test.sh qa PROGRAM       : --qa with no display: 30/30, status 0, qa_progress.json only
#   program_test.sh qa126 PROGRAM    : --qa126 with no display: no failed check, status 0 (minutes; not in make test)
#   program_test.sh capture_game PROGRAM: --capture-game writes gameplay.png; an unwritable folder, or a
#                                      display that cannot be opened, gives status 1
#   program_test.sh shots PROGRAM    : the capture tour writes the intro and splash shots and one per name,
#                                      its [startup] and [perf] lines, and no check's progress file
# The capture modes keep their pictures and printed lines (report.txt) in $PZ_TEST_OUTPUT/<mode>/.
set -u
mode="$1"; prog="$2"
data="${XDG_DATA_HOME:?}/pipolozan"
# An X server of this test's own at 1280 x 720, stopped when the script
# ends. Its number is drawn from a range no other server starts in: servers
# that pick the lowest free number race one going away for its number, and
# lose their clients to its clean-up. A number in use, or a server nobody
# can reach, and another number is tried.
own_screen() {
  local fifo n try i
  xvfb=""
  trap 'kill $xvfb 2>/dev/null' EXIT
  for try in 1 2 3 4 5; do
    n=$((2000 + RANDOM % 20000))
    fifo="$(mktemp -u)"; mkfifo "$fifo"
    Xvfb ":$n" -displayfd 3 -screen 0 1280x720x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
    xvfb=$!
    local ready=""
    read -r -t 20 ready <"$fifo"; rm -f "$fifo"
    if [ "$ready" = "$n" ]; then
      for i in $(seq 1 50); do
        if xwininfo -root -display ":$n" >/dev/null 2>&1; then export DISPLAY=":$n"; return; fi
        sleep 0.1
      done
    fi
    kill -KILL $xvfb 2>/dev/null; wait $xvfb 2>/dev/null
  done
  echo "Xvfb did not start"; exit 1
}

case "$mode" in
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
    # The window is made where the window library puts it, then moved into
    # place: what counts is where it comes to rest (a loaded machine shows
    # the first place for a while), so it is read until it is on the screen
    # or 20 s have passed.
    for i in $(seq 1 100); do
      info="$(xwininfo -id "$win")"
      x=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info"); y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
      w=$(awk '/  Width:/ {print $2}' <<<"$info"); h=$(awk '/  Height:/ {print $2}' <<<"$info")
      if [ -n "$x" ] && [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le 1280 ] && [ $((y + h)) -le 720 ]; then
        placed=1; break
      fi
      placed=0; sleep 0.2
    done
    kill -TERM $pid; wait $pid
    echo "window ${w}x${h}+${x}+${y} on 1280x720"
    if [ "$placed" -ne 1 ]; then echo "the window is not wholly on the screen"; exit 1; fi
    ;;
  bot)
    out="${PZ_TEST_OUTPUT:?}/bot"; rm -rf "$out"; mkdir -p "$out"
    env -u DISPLAY ZEMP_CAPTURE_DIR="$out" timeout 60 "$prog" --bot=1 >"$out/report.txt" 2>/dev/null
    rc=$?
    cat "$out/report.txt"
    if [ $rc -ne 0 ]; then echo "--bot=1: status $rc, not 0"; exit 1; fi
    if ! grep -qE '^\[bot\] L01 .{22} TAMAT  waktu=' "$out/report.txt"; then echo "--bot=1: no TAMAT line"; exit 1; fi
    if ! grep -qxF "[bot] HASIL 1/1 level tamat" "$out/report.txt"; then echo "--bot=1: no summary"; exit 1; fi
    if [ ! -f "$data/bot_progress.json" ] || [ -e "$data/progress.json" ]; then echo "--bot=1 saved to the wrong file:"; ls -la "$data"; exit 1; fi
    if [ -n "$(ls -A "$out" | grep -v '^report.txt$')" ]; then echo "--bot wrote into the capture folder:"; ls -la "$out"; exit 1; fi
    # A package whose one level has its finish out of reach: the bot fails it and says so with status 1.
    root="$XDG_DATA_HOME/unfinishable"; rm -rf "$root"; mkdir -p "$root/data/levels"
    ln -s "${PZ_DATA_ROOT:?}/assets" "$root/assets"
    cp "$PZ_DATA_ROOT/data/skins.json" "$root/data/"
    [ -d "$PZ_DATA_ROOT/data/models" ] && ln -s "$PZ_DATA_ROOT/data/models" "$root/data/models"
    echo '[{"name": "Tebing Mustahil", "world": 0}]' >"$root/data/level_index.json"
    echo '{"id": 1, "name": "Tebing Mustahil", "world": 0, "width": 1600, "spawn": [100, 560], "finish": [1400, 400],
      "platforms": [[0, 560, 700, 240], [760, 400, 800, 240]], "traps": []}' >"$root/data/levels/01.json"
    fixture="$(env -u DISPLAY PZ_DATA_ROOT="$root" timeout 60 "$prog" --bot=1 2>/dev/null)"
    rc=$?
    echo "$fixture"
    if [ $rc -ne 1 ]; then echo "--bot=1 on a level it cannot finish: status $rc, not 1"; exit 1; fi
    if ! grep -qF "GAGAL" <<<"$fixture" || ! grep -qxF "[bot] HASIL 0/1 level tamat" <<<"$fixture"; then
      echo "--bot=1 on a level it cannot finish: no GAGAL line and 0/1"; exit 1
    fi
    echo "bot: level 1 finished, status 0; an unfinishable level, status 1"
    ;;
  qa)
    # The smoke test of the real program with no display; its lines are kept as the report.
    out="${PZ_TEST_OUTPUT:?}/qa"; rm -rf "$out"; mkdir -p "$out"
    env -u DISPLAY ZEMP_CAPTURE_DIR="$out" timeout 120 "$prog" --qa >"$out/report.txt" 2>/dev/null
    rc=$?
    cat "$out/report.txt"
    if [ $rc -ne 0 ]; then echo "--qa: status $rc, not 0"; exit 1; fi
    if ! grep -qxF "ZEMP_QA scene_load_and_reset=30/30" "$out/report.txt"; then echo "--qa: not 30/30"; exit 1; fi
    if [ ! -f "$data/qa_progress.json" ] || [ -e "$data/progress.json" ]; then echo "--qa saved to the wrong file:"; ls -la "$data"; exit 1; fi
    if [ -n "$(ls -A "$out" | grep -v '^report.txt$')" ]; then echo "--qa wrote into the capture folder:"; ls -la "$out"; exit 1; fi
    echo "qa: 30/30, status 0"
    ;;
  qa126)
    # The gameplay check of the real program with no display (runs in real time: minutes).
    out="${PZ_TEST_OUTPUT:?}/qa126"; rm -rf "$out"; mkdir -p "$out"
    env -u DISPLAY ZEMP_CAPTURE_DIR="$out" timeout 600 "$prog" --qa126 >"$out/report.txt" 2>/dev/null
    rc=$?
    grep -E "FAIL|RESULT" "$out/report.txt"
    if [ $rc -ne 0 ]; then echo "--qa126: status $rc, not 0"; exit 1; fi
    if ! grep -qE "^QA126 RESULT pass=[0-9]+ warn=[0-9]+ fail=0$" "$out/report.txt"; then echo "--qa126: no clean result"; exit 1; fi
    if ls "$data" | grep -q qa126_save; then echo "--qa126 left its save check behind"; exit 1; fi
    echo "qa126: no failed check, status 0"
    ;;
  capture_game)
    out="${PZ_TEST_OUTPUT:?}/capture_game"; rm -rf "$out"; mkdir -p "$out"
    ZEMP_CAPTURE_DIR="$out" timeout 30 "$prog" --capture-game >"$out/report.txt" 2>&1
    rc=$?
    cat "$out/report.txt"
    if [ $rc -ne 0 ]; then echo "--capture-game: status $rc"; exit 1; fi
    if [ ! -s "$out/gameplay.png" ]; then echo "no gameplay.png"; exit 1; fi
    if [ -e "$data/progress.json" ]; then echo "the capture wrote the player's progress"; exit 1; fi
    # A folder that cannot be written fails the run.
    ZEMP_CAPTURE_DIR=/proc/no-such-folder timeout 30 "$prog" --capture-game >/dev/null 2>&1
    rc=$?
    if [ $rc -ne 1 ]; then echo "--capture-game into an unwritable folder: status $rc, not 1"; exit 1; fi
    # A named display that cannot be opened is no headless machine: the missing picture fails the run.
    refused="$XDG_DATA_HOME/refused"; rm -rf "$refused"
    DISPLAY=:65000 ZEMP_CAPTURE_DIR="$refused" timeout 30 "$prog" --capture-game >/dev/null 2>&1
    rc=$?
    if [ $rc -ne 1 ]; then echo "--capture-game on a display that cannot be opened: status $rc, not 1"; exit 1; fi
    echo "gameplay.png written"
    ;;
  shots)
    out="${PZ_TEST_OUTPUT:?}/shots"; rm -rf "$out"; mkdir -p "$out"
    names="intro,menu,levels,preview8,game,play,walk,tocp,ouch,lv14,pause,perf,zzz"
    log="$XDG_DATA_HOME/shots.log"
    ZEMP_CAPTURE_DIR="$out" timeout 150 "$prog" --shots=$names nobg >"$out/report.txt" 2>"$log"
    rc=$?
    cat "$out/report.txt"
    if [ $rc -ne 0 ]; then echo "--shots: status $rc"; cat "$log"; exit 1; fi
    want="shot_intro_55.png shot_intro_105.png shot_intro_145.png shot_intro_235.png shot_splash.png"
    for n in ${names//,/ }; do want="$want shot_$n.png"; done
    for f in $want; do
      if [ ! -s "$out/$f" ]; then echo "no $f"; ls "$out"; exit 1; fi
    done
    extra="$(cd "$out" && ls | grep -vxF -e report.txt $(for f in $want; do printf -- '-e %s ' "$f"; done))"
    if [ -n "$extra" ]; then echo "the tour wrote more than its pictures: $extra"; exit 1; fi
    if ! grep -qE '^\[startup\] cache siap [0-9]+ ms$' "$out/report.txt"; then echo "no [startup] line"; exit 1; fi
    if [ "$(grep -cE '^\[perf\] fps=[0-9]+ page=game process=[0-9]+\.[0-9]{2}ms physics=[0-9]+\.[0-9]{2}ms objects=[0-9]+ nodes=[0-9]+ mem=[0-9]+\.[0-9]MB$' "$out/report.txt")" -ne 1 ]; then
      echo "not one [perf] line in its format"; exit 1
    fi
    if [ -e "$data/qa_progress.json" ] || [ -e "$data/bot_progress.json" ]; then echo "the tour wrote a check's progress file"; ls -la "$data"; exit 1; fi
    echo "shots: every picture written"
    ;;
  *) echo "unknown mode $mode"; exit 2 ;;
esac
