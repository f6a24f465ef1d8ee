#!/usr/bin/env bash
# Starts (or stops) the services the tests talk to: a private PostgreSQL cluster
# on a loopback port, owned by an unprivileged user, and a Redis server on
# another loopback port that keeps nothing on disk. Writes the connection
# settings to $MARBLE_BUILD_DIR/test-services.env for the test run to source.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${MARBLE_BUILD_DIR:-$(pwd)/build}
env_file=$build_dir/test-services.env
pg_root=${MARBLE_PG_DIR:-/tmp/marble-test-pg-$(id -u)}
pg_port=${MARBLE_PG_PORT:-55432}
# Each PostgreSQL port gets its own Redis, so test runs side by side (and the
# end of one of them) leave each other's alone.
redis_port=${MARBLE_REDIS_PORT:-$((pg_port + 1000))}
redis_root=${MARBLE_REDIS_DIR:-/tmp/marble-test-redis-$(id -u)-$redis_port}
mkdir -p "$build_dir"

pg_bin() {
  local d
  d=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
  [ -n "$d" ] && echo "$d"
}

as_pg_user() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

start_redis() {
  local server
  server=$(command -v redis-server || true)
  if [ -z "$server" ]; then
    echo "test-services: redis-server not installed; the rank store tests will be skipped" >&2
    return 0
  fi
  mkdir -p "$redis_root"
  if ! { [ -f "$redis_root/pid" ] && kill -0 "$(cat "$redis_root/pid")" 2>/dev/null; }; then
    "$server" --port "$redis_port" --bind 127.0.0.1 --save '' --appendonly no --daemonize yes \
      --dir "$redis_root" --pidfile "$redis_root/pid" --logfile "$redis_root/log" >/dev/null
    for _ in $(seq 50); do
      [ -f "$redis_root/pid" ] && break
      sleep 0.1
    done
  fi
  {
    echo "export MARBLE_TEST_REDIS='redis://127.0.0.1:$redis_port'"
    echo "export MARBLE_TEST_REDIS_SERVER='$server'"
  } >> "$env_file"
  echo "test-services: Redis on 127.0.0.1:$redis_port"
}

stop_redis() {
  [ -f "$redis_root/pid" ] && kill "$(cat "$redis_root/pid")" 2>/dev/null || true
}

start() {
  : > "$env_file"
  start_redis
  local bin
  bin=$(pg_bin) || true
  if [ -z "$bin" ]; then
    echo "test-services: PostgreSQL not installed; its tests will be skipped" >&2
    return 0
  fi
  if [ "$(id -u)" -eq 0 ]; then
    mkdir -p "$pg_root"
    chown postgres "$pg_root"
  else
    mkdir -p "$pg_root"
  fi
  if [ ! -f "$pg_root/data/PG_VERSION" ]; then
    as_pg_user "$bin/initdb" -D "$pg_root/data" -U marble --auth=trust -E UTF8 >/dev/null
  fi
  if ! as_pg_user "$bin/pg_ctl" -D "$pg_root/data" status >/dev/null 2>&1; then
    as_pg_user "$bin/pg_ctl" -D "$pg_root/data" -l "$pg_root/log" -w \
      -o "-p $pg_port -k $pg_root -c listen_addresses=127.0.0.1 -c fsync=on" start >/dev/null
  fi
  echo "export MARBLE_TEST_PG='postgresql://marble@127.0.0.1:$pg_port/postgres'" >> "$env_file"
  echo "test-services: PostgreSQL on 127.0.0.1:$pg_port"
}

stop() {
  stop_redis
  local bin
  bin=$(pg_bin) || true
  [ -n "$bin" ] && [ -f "$pg_root/data/PG_VERSION" ] &&
    as_pg_user "$bin/pg_ctl" -D "$pg_root/data" -m fast stop >/dev/null 2>&1 || true
}

case "${1:-start}" in
  start) start ;;
  stop) stop ;;
  *) echo "usage: test-services.sh start|stop" >&2; exit 2 ;;
esac
