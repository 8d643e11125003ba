#!/usr/bin/env bash
# Installs what Corvel needs on Debian 12: the tool chain, wxWidgets, GoogleTest, Xvfb, JSON for
# Modern C++, Node.js with npm and the DAP tests' client library, and the real Lua 5.0.3 from Debian
# bullseye's binary packages. Idempotent: only what is missing is installed.
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

system_packages=(g++ make cmake pkg-config libwxgtk3.2-dev libgtest-dev libgmock-dev
                 libgtk-3-dev xvfb xauth xdotool openbox x11-utils fonts-dejavu-core nlohmann-json3-dev dpkg-dev)
node_packages=(nodejs npm)
lua_packages=(liblua50 liblua50-dev liblualib50 liblualib50-dev lua50 lua50-doc)

missing() {
    local p
    for p in "$@"; do
        dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
    done
}

install_system_packages() {
    local need
    need=$(missing "${system_packages[@]}")
    [ -z "$need" ] && return 0
    echo "setup: installing $need"
    $SUDO apt-get update -qq
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $need
}

# The archive this system already uses (its package lists name it).
archive_uri() {
    apt-get indextargets --format '$(REPO_URI)' 2>/dev/null | grep -v security | grep -m1 . || true
}

# Lua 5.0.3 is no longer in Debian 12; bullseye still carries its binaries. A temporary sources
# file fetches them without touching the system's own sources.
install_lua50() {
    local need
    need=$(missing "${lua_packages[@]}")
    [ -z "$need" ] && return 0
    echo "setup: installing Lua 5.0.3 ($need)"
    local mirror list dir try
    mirror=$(archive_uri)
    if [ -z "$mirror" ]; then
        $SUDO apt-get update -qq
        mirror=$(archive_uri)
    fi
    [ -n "$mirror" ] || { echo "setup: cannot tell which Debian archive this system uses" >&2; exit 1; }
    list=$(mktemp)
    printf 'deb %s bullseye main\n' "$mirror" > "$list"
    dir=$(mktemp -d)
    for try in 1 2 3; do
        $SUDO apt-get update -qq -o Dir::Etc::sourcelist="$list" -o Dir::Etc::sourceparts=- \
            -o APT::Get::List-Cleanup=0 || true
        if (cd "$dir" && apt-get -o Dir::Etc::sourcelist="$list" -o Dir::Etc::sourceparts=- \
                download "${lua_packages[@]}"); then
            break
        fi
        echo "setup: bullseye package lists not ready (try $try), updating again"
    done
    ls "$dir"/*.deb >/dev/null
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "$dir"/*.deb
    rm -rf "$dir" "$list"
}

# Debian's nodejs and npm, unless a node with its npm is there already: a nodejs package from
# elsewhere carries npm itself and conflicts with Debian's npm package.
install_node() {
    if command -v node >/dev/null 2>&1 && command -v npm >/dev/null 2>&1; then return 0; fi
    echo "setup: installing ${node_packages[*]}"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${node_packages[@]}"
}

# The DAP tests' client library, as pinned by tests/dap/package-lock.json; installed again only
# when the lock file changed since the last install.
install_test_packages() {
    local dir stamp
    dir="$(cd "$(dirname "$0")/.." && pwd)/tests/dap"
    stamp="$dir/node_modules/.installed-lock.json"
    if cmp -s "$dir/package-lock.json" "$stamp"; then return 0; fi
    echo "setup: installing the DAP tests' npm packages"
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
    cp "$dir/package-lock.json" "$stamp"
}

install_system_packages
install_node
install_test_packages
install_lua50
luac50 -v
