#!/usr/bin/env bash
# Runs the discovery benchmark on the pc side of a private rig (never on the
# host's network). Arguments are fixture counts; default 1 10 100 250.
#   bench/run-discovery.sh [--build DIR] [N...]
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/normal
if [ "${1:-}" = "--build" ]; then
    build=$2
    shift 2
fi
exe="$build/bin/bench-discovery"
[ -x "$exe" ] || { echo "run-discovery: $exe not built (cmake --build $build --target bench-discovery fixture-sim)" >&2; exit 2; }
exec tools/rig -- "$exe" "$@"
