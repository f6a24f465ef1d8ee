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
redis_root=${MARBLE_REDIS_DIR:-/tmp/marble-test-redis-$(id -u)-$pg_port}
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

# A fixed port lies in the range the system hands out for connections, so
# now and then another program holds it for a moment: the next ports are tried.
start_redis() {
  local server port=""
  server=$(command -v redis-server || true)
  if [ -z "$server" ]; then
    echo "test-services: redis-server not installed; the rank store tests will be skipped" >&2
    return 0
  fi
  mkdir -p "$redis_root"
  if [ -f "$redis_root/pid" ] && kill -0 "$(cat "$redis_root/pid")" 2>/dev/null && [ -f "$redis_root/port" ]; then
    port=$(cat "$redis_root/port")
  else
    rm -f "$redis_root/pid"
    local try
    for try in $(seq "$redis_port" $((redis_port + 20))); do
      : > "$redis_root/log"
      "$server" --port "$try" --bind 127.0.0.1 --save '' --appendonly no --daemonize yes \
        --dir "$redis_root" --pidfile "$redis_root/pid" --logfile "$redis_root/log" >/dev/null || true
      for _ in $(seq 100); do
        [ -f "$redis_root/pid" ] && break
        grep -q "aborting" "$redis_root/log" && break
        sleep 0.1
      done
      if [ -f "$redis_root/pid" ]; then
        port=$try
        echo "$port" > "$redis_root/port"
        break
      fi
    done
    if [ -z "$port" ]; then
      echo "test-services: Redis did not start (see $redis_root/log)" >&2
      exit 1
    fi
  fi
  {
    echo "export MARBLE_TEST_REDIS='redis://127.0.0.1:$port'"
    echo "export MARBLE_TEST_REDIS_SERVER='$server'"
  } >> "$env_file"
  echo "test-services: Redis on 127.0.0.1:$port"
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
  local port=""
  if as_pg_user "$bin/pg_ctl" -D "$pg_root/data" status >/dev/null 2>&1; then
    port=$(sed -n 4p "$pg_root/data/postmaster.pid")
  else
    local try
    for try in $(seq "$pg_port" $((pg_port + 20))); do
      if as_pg_user "$bin/pg_ctl" -D "$pg_root/data" -l "$pg_root/log" -w \
        -o "-p $try -k $pg_root -c listen_addresses=127.0.0.1 -c fsync=on" start >/dev/null 2>&1; then
        port=$try
        break
      fi
      echo "test-services: PostgreSQL could not start on port $try, trying the next" >&2
    done
    if [ -z "$port" ]; then
      echo "test-services: PostgreSQL did not start (see $pg_root/log)" >&2
      exit 1
    fi
  fi
  echo "export MARBLE_TEST_PG='postgresql://marble@127.0.0.1:$port/postgres'" >> "$env_file"
  echo "test-services: PostgreSQL on 127.0.0.1:$port"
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
