#!/usr/bin/env bash
# Installs the build into a scratch prefix and uses it from another directory: the CLI builds
# and runs a project with the installed luac and plug-in, the installed IDE opens its window,
# and the desktop entry and icon are in place.
set -euo pipefail
build=$1
source_dir=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "install test: $*" >&2; exit 1; }
for f in bin/corvel bin/corvel-cli lib/corvel/lua lib/corvel/luac lib/corvel/stdlib.so lib/corvel/docs/manual.html \
         share/applications/corvel.desktop share/mime/packages/corvel.xml share/icons/hicolor/32x32/apps/corvel.png \
         lib/corvel/libcorvel-agent.so lib/corvel/libcorvel-agent.a include/corvel/agent.h; do
    [ -e "$prefix/$f" ] || fail "missing $f"
done
# The installed agent preloads into the stock interpreter, which runs as before with no debugger.
out=$(CORVEL_AGENT="$scratch/agent.sock" LD_PRELOAD="$prefix/lib/corvel/libcorvel-agent.so" lua50 -e 'print("agent " .. 1)' 2>&1)
[ "$out" = "agent 1" ] || fail "lua50 with the installed agent printed: $out"
grep -q '^Categories=Development;' "$prefix/share/applications/corvel.desktop" || fail "desktop entry lacks its category"
grep -q '^MimeType=text/x-lua;application/x-corvel-project;' "$prefix/share/applications/corvel.desktop" \
    || fail "desktop entry does not open .lua files and projects"
grep -q '<glob pattern="\*.lpr"/>' "$prefix/share/mime/packages/corvel.xml" || fail "the project file type is not installed"

mkdir "$scratch/work" "$scratch/elsewhere"
cd "$scratch/elsewhere"
"$prefix/bin/corvel-cli" new hello "$scratch/work" --hello >/dev/null
out=$("$prefix/bin/corvel-cli" run "$scratch/work/hello.lpr" </dev/null)
case "$out" in *"Hello world"*) ;; *) fail "the installed CLI did not run the program: $out" ;; esac
"$prefix/bin/corvel-cli" break "$scratch/work/hello.lpr" "$scratch/work/HelloWorld.lua" 3 >/dev/null
out=$("$prefix/bin/corvel-cli" debug "$scratch/work/hello.lpr" </dev/null)
case "$out" in *"stopped $scratch/work/HelloWorld.lua:3"*) ;; *) fail "the installed debugger did not stop: $out" ;; esac

# The installed IDE shows its window.
probe=$scratch/shown
CORVEL_STARTUP_PROBE=$probe XDG_CONFIG_HOME=$scratch/config \
    "$source_dir/tests/gui/support/with-xvfb.sh" timeout 30 "$prefix/bin/corvel" &
server=$!
for _ in $(seq 1 200); do [ -e "$probe" ] && break; sleep 0.1; done
# Ending the IDE (only it: the wrapper's own command line names the program too) lets the
# wrapper end its X server.
pkill -f "^$prefix/(bin|lib/corvel)/corvel\$" || true
wait "$server" 2>/dev/null || true
[ -e "$probe" ] || fail "the installed IDE did not show its window"
# The Debian package depends on the packages the program uses.
(cd "$build" && cpack -G DEB -B "$scratch/package" >/dev/null) || fail "cpack -G DEB failed"
depends=$(dpkg-deb -f "$scratch"/package/corvel_*.deb Depends)
for dep in lua50 liblua50 libwxgtk3.2-1; do
    case ", $depends," in *", $dep "*|*", $dep,"*) ;; *) fail "the package does not depend on $dep: $depends" ;; esac
done
echo "install test: ok"
