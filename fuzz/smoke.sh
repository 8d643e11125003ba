#!/usr/bin/env bash
# Builds the fuzz targets with clang in BUILD_DIR and runs each on its seed corpus for a few
# thousand inputs: a smoke test that they build, start and find nothing quickly.
# usage: smoke.sh BUILD_DIR CLANG CLANGXX [RUNS]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$1"
runs="${4:-4000}"
cmake -S "$here" -B "$build" -DCMAKE_C_COMPILER="$2" -DCMAKE_CXX_COMPILER="$3" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
for target in ProjectFileFuzzer:project ChunkLinesFuzzer:chunk MessageLocationFuzzer:message AgentReaderFuzzer:agent; do
    name="${target%%:*}"
    corpus="$here/corpus/${target##*:}"
    # A scratch copy: new inputs found on the way never land in the source tree.
    scratch="$(mktemp -d)"
    cp "$corpus"/* "$scratch"/
    echo "== $name: $runs inputs"
    status=0
    "$build/fuzz/$name" -runs="$runs" -max_len=4096 -seed=1 "$scratch" >"$build/$name.log" 2>&1 || status=$?
    rm -rf "$scratch"
    tail -n 2 "$build/$name.log"
    if [ "$status" -ne 0 ]; then
        cat "$build/$name.log" >&2
        echo "$name failed with status $status" >&2
        exit 1
    fi
done
echo "4 passed, 0 failed"
