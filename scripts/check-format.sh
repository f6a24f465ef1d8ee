#!/usr/bin/env bash
# Checks the C++ lines changed since this branch left main against .clang-format
# (committed and uncommitted changes alike). Untouched code is left as it is.
#   scripts/check-format.sh          report, exit 1 when a changed line is off
#   scripts/check-format.sh --fix    reformat the changed lines in place
set -euo pipefail
cd "$(dirname "$0")/.."
fix=0
[ "${1:-}" = "--fix" ] && fix=1

if ! git rev-parse --git-dir >/dev/null 2>&1; then
  echo "check-format: not a git checkout; nothing to compare"
  exit 0
fi
diff_tool=$(command -v clang-format-diff || command -v clang-format-diff-14 || true)
if [ -z "$diff_tool" ]; then
  echo "check-format: clang-format is not installed (scripts/debian-packages.txt lists it)" >&2
  exit 1
fi
base_ref=${MARBLE_FORMAT_BASE:-main}
base=$(git merge-base HEAD "$base_ref" 2>/dev/null || git rev-parse HEAD)

changes() { git diff -U0 --no-color "$base" -- '*.h' '*.hpp' '*.cpp' '*.cc'; }
if [ $fix -eq 1 ]; then
  changes | "$diff_tool" -p1 -style=file -i
  exit 0
fi
out=$(changes | "$diff_tool" -p1 -style=file)
if [ -n "$out" ]; then
  echo "$out"
  echo "check-format: the changed lines above differ from .clang-format; scripts/check-format.sh --fix reformats them"
  exit 1
fi
echo "check-format: changed lines follow .clang-format"
