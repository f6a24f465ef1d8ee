#!/usr/bin/env bash
# Builds every test with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-sanitize/ and runs them (extra arguments go to ctest, e.g. -R Scene).
# A memory fault, a leak of ours or undefined behaviour fails the test that hit it.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
build_dir=${MARBLE_SANITIZE_DIR:-$top/build-sanitize}
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache} CCACHE_BASEDIR=$top CCACHE_NOHASHDIR=1
# Optimised as the normal build is: recorded level solutions replay the physics
# exactly, and an unoptimised build rounds a few constants differently.
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMARBLE_SANITIZE=ON
# The asset generators run during the build under the sanitizers too; the GL
# driver they load leaks on exit, which is not ours to judge there.
ASAN_OPTIONS=detect_leaks=0 cmake --build "$build_dir" -j "$(nproc)"

export MARBLE_BUILD_DIR=$build_dir
"$top/scripts/test-services.sh" start
trap '"$top/scripts/test-services.sh" stop' EXIT
# shellcheck disable=SC1091
. "$build_dir/test-services.env"
# Leaks inside the system's GL, X and sound libraries are theirs, not ours. The
# GL driver is loaded for the whole run, so its leaks at exit still have its
# name (once unloaded they cannot be told from ours).
preload=()
driver=$(ls /usr/lib/*/dri/swrast_dri.so 2>/dev/null | head -n 1 || true)
if [ -n "$driver" ]; then
  preload=(env "LD_PRELOAD=$(gcc -print-file-name=libasan.so):$driver")
fi
export LSAN_OPTIONS="suppressions=$top/scripts/sanitize-leaks.supp:print_suppressions=0"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$build_dir"
status=0
# The format and layering checks are scripts that run git and clang-format, which
# the preloaded sanitizer runtime would judge; the normal run covers them.
xvfb-run -a -s "-screen 0 1280x800x24" "${preload[@]}" \
  ctest --output-on-failure --no-tests=error -j "$(nproc)" -E '^(AssetGeneration|Format|Layering)\.' "$@" || status=$?
# The asset generators start espeak-ng and load the GL driver themselves: they run
# without the preload, and so without leak checks (memory errors still count).
if [ $# -eq 0 ]; then
  ASAN_OPTIONS="detect_leaks=0:strict_string_checks=1" xvfb-run -a -s "-screen 0 1280x800x24" \
    ctest --output-on-failure -j "$(nproc)" -R '^AssetGeneration\.' || status=$?
fi
exit $status
