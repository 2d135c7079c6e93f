#!/usr/bin/env bash
# Applies the committed .clang-format to every C++ source the repository tracks.
#   scripts/format.sh          formats the files in place
#   scripts/format.sh --check  changes nothing; lists the files that differ and fails if any do
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null 2>&1 || bash scripts/install-deps.sh
mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.cc' '*.hpp')
[ ${#files[@]} -gt 0 ] || exit 0
if [ "${1:-}" = "--check" ]; then
  # clang-format prints one warning per differing line; name each file once.
  out=$(printf '%s\0' "${files[@]}" | xargs -0 -n 50 -P "$(nproc)" clang-format --dry-run 2>&1 | \
    grep -oE '^[^:]+\.(cpp|h|cc|hpp):[0-9]+:[0-9]+: warning' | cut -d: -f1 | sort -u || true)
  if [ -n "$out" ]; then
    echo "These files are not formatted (run scripts/format.sh):"
    echo "$out" | sed 's/^/  /'
    exit 1
  fi
  echo "format: ${#files[@]} files formatted"
  exit 0
fi
printf '%s\0' "${files[@]}" | xargs -0 -n 50 -P "$(nproc)" clang-format -i
