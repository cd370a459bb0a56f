#!/bin/sh
# The game binary starts a match directly and plays it in the driver: two computer
# opponents finish an easy board, read back through inspect.
set -eu
game="$1"
out=$(printf 'advance 240\ninspect GameController\nfind 0(Clone)\nquit\n' |
      "$game" --headless --drive --match "easy ki4,ki1" --log-level warn)
echo "$out" | grep -q '"isGameFinished":true' || { echo "match did not finish: $out"; exit 1; }
echo "$out" | grep -q '"name":"0(Clone)","tag":"Memo_Obj"' || { echo "card 0 missing: $out"; exit 1; }
bad=$(printf 'dump\nquit\n' | "$game" --headless --drive --match "huge human" --log-level off)
echo "$bad" | grep -q '"scene":"Splash"' || { echo "a bad --match should leave the normal start: $bad"; exit 1; }
echo ok
