#!/usr/bin/env bash
# Folders are layers: the core (platform, lua, project, debugger) includes neither wx nor the
# window folders, and the editor never includes the application. The scan is tried first on a
# scratch tree with one fault of each kind, so a scan that sees nothing cannot pass.
set -euo pipefail
root=$1

# Prints every offending include line under SRC (a folder laid out like src/).
scan() {
    local src=$1 dir
    for dir in platform lua project debugger; do
        [ -d "$src/$dir" ] || continue
        grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](wx/|app/|editor/)' "$src/$dir" || true
    done
    if [ -d "$src/editor" ]; then
        grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]app/' "$src/editor" || true
    fi
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/project" "$scratch/debugger" "$scratch/lua" "$scratch/editor"
printf '#include <wx/string.h>\n' >"$scratch/project/A.cpp"
printf '#  include "editor/CLuaView.h"\n' >"$scratch/debugger/B.h"
printf '#include "app/CMainFrame.h"\n' >"$scratch/lua/C.cpp"
printf '#include "app/CCorvelApp.h"\n#include "editor/CLuaView.h"\n#include <wx/stc/stc.h>\n' >"$scratch/editor/D.cpp"
found=$(scan "$scratch" | wc -l)
if [ "$found" -ne 4 ]; then
    echo "the scan found $found of the 4 planted includes:" >&2
    scan "$scratch" >&2
    exit 1
fi

offending=$(scan "$root/src")
if [ -n "$offending" ]; then
    echo "includes across the layers:" >&2
    echo "$offending" >&2
    exit 1
fi
echo "layers: ok"
