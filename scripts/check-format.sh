#!/bin/sh
# Fails when a C++ file differs from .clang-format. Usage: scripts/check-format.sh [PATH...]
# (default: every tracked .cpp and .h).
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null 2>&1; then
    echo "check-format: clang-format not found on the PATH" >&2
    exit 69
fi
if [ $# -eq 0 ]; then set -- $(git ls-files '*.cpp' '*.h'); else
    set -- $(git ls-files -- "$@" | grep -E '\.(cpp|h)$'); fi
clang-format --dry-run --Werror "$@"
status=$?
[ $status -eq 0 ] || echo "check-format: run clang-format -i on the files above" >&2
exit $status
