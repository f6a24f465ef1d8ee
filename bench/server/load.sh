#!/usr/bin/env bash
# Seeds a SQLite database, starts marble-server on it and measures each
# endpoint kind in turn with marble-server-load (all of them, or the ones
# named after the clients).
#   bench/server/load.sh [BUILD_DIR] [SECONDS] [PLAYERS] [SCORES] [CLIENTS] [ENDPOINT...]
set -euo pipefail
build=${1:-build}
seconds=${2:-5}
players=${3:-100000}
scores=${4:-1000000}
clients=${5:-8}
shift $(($# < 5 ? $# : 5))
endpoints=("$@")
[ ${#endpoints[@]} -gt 0 ] || endpoints=(top entry flags account richest upload mix evening)
work=$(mktemp -d)
trap 'kill "$server" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT
"$build/bench/server/marble-server-load" seed --db "sqlite:$work/bench.db" --players "$players" --scores "$scores"
"$build/server/marble-server" --db "sqlite:$work/bench.db" --secret-file "$work/secret" \
  --listen 127.0.0.1:0 --no-access-log --rate-limit 0 --max-connections-per-address 0 > "$work/out" &
server=$!
for _ in $(seq 100); do
  grep -q listening "$work/out" 2>/dev/null && break
  sleep 0.1
done
port=$(sed -n 's/.*:\([0-9]*\) (http.*/\1/p' "$work/out")
for e in "${endpoints[@]}"; do
  "$build/bench/server/marble-server-load" run --port "$port" --seconds "$seconds" --players "$players" \
    --endpoint "$e" --threads "$clients"
done
