#!/bin/sh
# The game binary starts a match directly and plays it in the driver: two computer
# opponents finish an easy board, read back through inspect.
set -eu
game="$1"
out=$(printf 'advance 240\ninspect GameController\nfind 0(Clone)\nquit\n' |
      "$game" --headless --drive --match "easy ki4,ki1" --log-level warn)
echo "$out" | grep -q '"isGameFinished":true' || { echo "match did not finish: $out"; exit 1; }
echo "$out" | grep -q '"name":"0(Clone)","tag":"Memo_Obj"' || { echo "card 0 missing: $out"; exit 1; }
code=0
bad=$(printf 'dump\nquit\n' | "$game" --headless --drive --match "huge human" 2>&1) || code=$?
[ "$code" = 2 ] || { echo "a bad --match should be refused with exit code 2, not $code: $bad"; exit 1; }
echo "$bad" | grep -q -- '--match' || { echo "the refusal should name --match: $bad"; exit 1; }
echo ok
