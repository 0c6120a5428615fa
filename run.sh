#!/usr/bin/env bash
# Installs what is missing, builds, and starts the window program.
#   ./run.sh           on this machine's network
#   ./run.sh --demo    inside a private network with twelve simulated fixtures
set -euo pipefail
cd "$(dirname "$0")"
source tools/ensure-deps.sh
corvane_ensure_deps
corvane_build build/normal -DCMAKE_BUILD_TYPE=RelWithDebInfo

if [ "${1:-}" = "--demo" ]; then
    shift
    exec tools/rig --demo tests/rigs/demo.json -- build/normal/bin/corvane-gui "$@"
fi
exec build/normal/bin/corvane-gui "$@"
