#!/usr/bin/env bash
# The evening mix against one server process and against three, on PostgreSQL
# with the boards in Redis (both started as for the tests, on loopback).
#   bench/server/cluster.sh [BUILD_DIR] [SECONDS] [PLAYERS] [SCORES] [CLIENTS]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
seconds=${2:-10}
players=${3:-100000}
scores=${4:-1000000}
clients=${5:-32}
work=$(mktemp -d)
servers=()
cleanup() {
  for p in "${servers[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  MARBLE_BUILD_DIR=$work scripts/test-services.sh stop
  rm -rf "$work"
}
trap cleanup EXIT
MARBLE_BUILD_DIR=$work scripts/test-services.sh start
. "$work/test-services.env"
db="${MARBLE_TEST_PG%/postgres}/marble_bench_$$"
psql "$MARBLE_TEST_PG" -qc "CREATE DATABASE marble_bench_$$" >/dev/null
"$build/bench/server/marble-server-load" seed --db "$db" --players "$players" --scores "$scores"
start() {  # start N: N processes sharing the database and Redis; their ports in $ports
  local list=() n=$1 i
  for i in $(seq "$n"); do
    "$build/server/marble-server" --db "$db" --secret-file "$work/secret" --listen 127.0.0.1:0 \
      --no-access-log --rate-limit 0 --rank-store "$MARBLE_TEST_REDIS/bench$$" > "$work/out$i" 2> "$work/err$i" &
    servers+=($!)
  done
  for i in $(seq "$n"); do
    for _ in $(seq 600); do grep -q listening "$work/out$i" 2>/dev/null && break; sleep 0.1; done
    list+=("$(sed -n 's/.*:\([0-9]*\) (http.*/\1/p' "$work/out$i")")
  done
  ports=$(IFS=,; echo "${list[*]}")
}
stop() {
  for p in "${servers[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  servers=()
}
for n in 1 3; do
  start "$n"
  echo "== $n process(es), PostgreSQL and Redis"
  "$build/bench/server/marble-server-load" run --port "$ports" --seconds "$seconds" --players "$players" \
    --endpoint evening --threads "$clients" || true
  stop
done
