#!/usr/bin/env bash
# Installs what is missing, builds everything and starts the IDE.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/setup.sh
bash scripts/build.sh
if [ -x build/bin/corvel ]; then
    exec build/bin/corvel "$@"
fi
echo
echo "The IDE's window is not built yet; the core is driven with build/bin/corvel-cli:"
build/bin/corvel-cli help
