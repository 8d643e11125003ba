#!/usr/bin/env bash
# Installs what is missing, builds everything and starts the IDE (arguments go to it: a Lua
# file to open).
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/setup.sh
bash scripts/build.sh
exec build/bin/corvel "$@"
