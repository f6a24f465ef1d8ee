#!/usr/bin/env bash
# Screenshots of the leaderboards and the richest players, in a window and in
# touch mode, in English and German, from boards.txt, against a marble-server
# seeded with known boards.
#   tests/screens/shots/make-board-shots.sh [OUTPUT_FOLDER]   (default: build/shots/boards)
# MARBLE_SHOT_SIZE=1024x768 takes them at another window size (default 1280x720).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../../.." && pwd)
out=${1:-$top/build/shots/boards}
bin=${MARBLE_BUILD_DIR:-$top/build}
size=${MARBLE_SHOT_SIZE:-1280x720}
mkdir -p "$out"
work=$(mktemp -d)
"$bin/server/marble-server" --listen 127.0.0.1:0 --db "sqlite:$work/server.db" --secret-file "$work/secret" \
  --rate-limit 0 --no-access-log > "$work/server.out" &
server=$!
trap 'kill $server; wait $server 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 50); do grep -q listening "$work/server.out" && break; sleep 0.1; done
url="http://$(sed -n 's/.*listening on \([0-9.:]*\).*/\1/p' "$work/server.out")"
python3 - "$url" <<'PY'
import sys, urllib.parse, urllib.request
base = sys.argv[1] + "/mscores/"
def get(path, **q):
    with urllib.request.urlopen(base + path + "?" + urllib.parse.urlencode(q)) as r:
        return r.read().decode()
def account(nick, cash, emblem=-1, marble=0):
    get("mscores_addplayer.php", nick=nick, **{"pass": "password1"}, email="x@example.org")
    get("mscores_updateaccountdataextended.php", nick=nick, cash=cash, se=emblem, seaa=-1, seab=-1,
        ems="0" * 120, les="0" * 100, gls="0" * 100, noa=0, mas="0" * 20, abs="0" * 9, thr=0, dth=0,
        ahi=0, ast="0" * 60, semr=marble)
def run(nick, level, time, moves, art=0, a=-1, b=-1, m=0):
    get("mscores_addscore.php", level="%03d" % level, nick=nick, timec=time, moves=moves, art=art,
        aba=a, abb=b, mar=m)
players = [("Comet", 1234567, 7), ("Nebula", 980500, 21), ("Orbit", 760000, 3), ("Quasar", 131500, 44),
           ("Pulsar", 99000, 12), ("Meteor", 54321, -1), ("Stardust", 20000, 60), ("Zenith", 9999, 5),
           ("Aurora", 5000, 99), ("Vega", 1000, 30), ("Lyra", 999, -1), ("Sirius", 700, 8)]
for nick, cash, emblem in players:
    account(nick, cash, emblem)
account("Marbler", 640, 17)
runs = [("Comet", 41.2, 5, 1, 2, 3), ("Nebula", 41.2, 6, 4, -1, 11), ("Orbit", 45.0, 7, -1, -1, 0),
        ("Quasar", 47.85, 7, 5, 6, 7), ("Pulsar", 52.3, 8, 0, 8, 14), ("Meteor", 58.0, 9, -1, 3, 2),
        ("Stardust", 61.25, 9, 7, -1, 9), ("Zenith", 75.5, 11, 2, 2, 18), ("Aurora", 80.0, 12, 1, -1, 5),
        ("Vega", 93.4, 14, -1, -1, 1), ("Lyra", 120.0, 15, 3, 4, 6), ("Marbler", 141.75, 16, 6, 7, 12)]
for nick, t, moves, a, b, m in runs:
    run(nick, 1, t, moves, 0, a, b, m)
for nick, t, moves, a, b, m in runs[:3]:
    run(nick, 3, t + 20, moves, 0, a, b, m)
run("Comet", 3, 62.0, 6, 1, 1, 2, 3)
run("Marbler", 3, 70.5, 8, 1, 6, 7, 12)
PY
for lang in en_US de_DE; do
  for mode in window touch; do
    dir="$out/$mode-${lang%_*}"
    rm -rf "$dir" && mkdir -p "$dir"
    flags=()
    [ "$mode" = touch ] && flags=(--touch)
    (cd "$dir" && LANG=$lang.UTF-8 LC_ALL= SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 ${size}x24" \
      "$bin/marble" "${flags[@]}" --size "$size" --script "$here/boards.txt" --data-dir "$dir/data" --server "$url")
    rm -rf "$dir/data"
    echo "$mode-${lang%_*}: $(cd "$dir" && ls ./*.png | tr '\n' ' ')"
  done
done
