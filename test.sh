#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test twice: a normal build
# and one with AddressSanitizer and UndefinedBehaviorSanitizer. Exits non-zero
# on any failure or sanitizer report.
set -euo pipefail
cd "$(dirname "$0")"
source tools/ensure-deps.sh
corvane_ensure_deps

jobs=$(nproc)
corvane_build build/normal -DCMAKE_BUILD_TYPE=RelWithDebInfo
corvane_build build/sanitize -DCMAKE_BUILD_TYPE=Debug -DCORVANE_SANITIZE=ON

status=0
echo "== normal build"
ctest --test-dir build/normal --output-on-failure -j "$jobs" "$@" || status=1

echo "== sanitizer build"
export ASAN_OPTIONS="abort_on_error=0:halt_on_error=1:detect_leaks=1:exitcode=86"
export LSAN_OPTIONS="suppressions=$PWD/tests/support/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
ctest --test-dir build/sanitize --output-on-failure -j "$jobs" "$@" || status=1

exit $status
