#!/usr/bin/env bash
# Configures and builds everything into build/ (executables, plug-ins and the luac link in
# build/bin/). Extra arguments go to CMake's configure step. CORVEL_WERROR=ON in the
# environment (as CI sets it) builds with warnings as errors.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
werror=()
if [ -n "${CORVEL_WERROR:-}" ]; then
    werror=("-DCORVEL_WERROR=$CORVEL_WERROR")
fi
cmake -S . -B "$BUILD_DIR" "${werror[@]}" "$@" >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)"
