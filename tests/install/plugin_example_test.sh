#!/usr/bin/env bash
# The README's plug-in example, built with the project, works in a debug run and outside it.
set -euo pipefail
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cli=$build/bin/corvel-cli
"$cli" new greeting "$scratch" >/dev/null
printf 'loadlib("%s")\ngreet("plug-in")\n' "$build/examples/greet.so" >"$scratch/main.lua"
"$cli" add "$scratch/greeting.lpr" "$scratch/main.lua" >/dev/null
out=$("$cli" run "$scratch/greeting.lpr" </dev/null)
case "$out" in *"Hello, plug-in!"*) ;; *) echo "plug-in example under the debugger: $out" >&2; exit 1 ;; esac
out=$("$build/bin/lua" "$scratch/Output/greeting.debug" </dev/null)
[ "$out" = "Hello, plug-in!" ] || { echo "plug-in example outside the debugger: $out" >&2; exit 1; }
echo "plug-in example: ok"
