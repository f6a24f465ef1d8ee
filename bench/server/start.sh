#!/usr/bin/env bash
# Start-up of marble-server on a seeded SQLite database: the index filled from
# the database, then (after a clean stop that writes the index snapshot) loaded
# from the snapshot. Prints the time to the line that names the port (every
# endpoint answers), the resident memory then, and the snapshot's size.
#   bench/server/start.sh [BUILD_DIR] [PLAYERS] [SCORES] [WORK_DIR]
# A score makes about 2.5 board entries (time, moves, and half of them the
# artifact board). The seeded database stays in WORK_DIR (default: a
# temporary folder, removed afterwards).
set -euo pipefail
build=${1:-build}
players=${2:-40000}
scores=${3:-400000}
work=${4:-}
if [ -z "$work" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
db="$work/start.db"
if [ ! -f "$db" ]; then
  "$build/bench/server/marble-server-load" seed --db "sqlite:$db" --players "$players" --scores "$scores"
fi
rm -f "$db.index"

# Starts the server, waits for it to answer, prints seconds and RSS, stops it with SIGTERM.
start() {
  local label=$1 t0 t1 pid rss
  rm -f "$work/out" "$work/err"
  t0=$(date +%s.%N)
  "$build/server/marble-server" --db "sqlite:$db" --secret-file "$work/secret" --listen 127.0.0.1:0 \
    --no-access-log > "$work/out" 2> "$work/err" &
  pid=$!
  until grep -q listening "$work/out" 2>/dev/null; do
    kill -0 "$pid" 2>/dev/null || { cat "$work/err"; exit 1; }
    sleep 0.005
  done
  t1=$(date +%s.%N)
  rss=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")
  printf '%-22s %6.2f s to answer, RSS %7.1f MiB\n' "$label" "$(echo "$t1 - $t0" | bc)" "$(echo "$rss / 1024" | bc -l)"
  grep -E 'rank index (filled|loaded)|not used' "$work/err" | sed 's/^/    /' || true
  local s0 s1
  s0=$(date +%s.%N)
  kill -TERM "$pid"
  wait "$pid" || true
  s1=$(date +%s.%N)
  printf '    stopped in %.2f s: %s\n' "$(echo "$s1 - $s0" | bc)" "$(grep -E 'snapshot written|no index snapshot written' "$work/err" | sed 's/^marble-server: //' || true)"
}

start "fill from the database"
ls -l "$db.index" | awk '{printf "    snapshot %.1f MiB\n", $5 / 1048576}'
start "load the snapshot"
start "load it again"
