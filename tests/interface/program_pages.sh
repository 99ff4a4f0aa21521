#!/usr/bin/env bash
# The real program on a display, as a player starts it: its log names the
# pages of the start-up road in order (intro, splash, lobby), no error of
# the intro's scene or cue, and it keeps running until it is told to stop.
set -u
prog="$1"
log="$(mktemp)"
timeout 20 "$prog" 2> "$log"
rc=$?
if [ $rc -ne 124 ]; then echo "the program ended by itself (status $rc)"; cat "$log"; exit 1; fi
pages="$(sed -n 's/^\[info\] page: \([a-z_]*\)$/\1/p' "$log" | tr '\n' ' ')"
if [ "$pages" != "intro splash menu " ]; then
  echo "pages in the log: '$pages' (want 'intro splash menu ')"
  cat "$log"
  exit 1
fi
# The studio intro found its scene and its cue.
if grep -qE '^\[error\].*(intro|qvr_3d|qvr_original_cue)' "$log"; then
  echo "the intro could not read its scene or cue:"
  grep -E '^\[error\].*(intro|qvr_3d|qvr_original_cue)' "$log"
  exit 1
fi
echo "start-up road: $pages"
