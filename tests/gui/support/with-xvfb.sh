#!/usr/bin/env bash
# Runs a command inside a private X server: Xvfb picks a free display itself (-displayfd), so
# any number of these run side by side. A test listing needs no display.
set -u
case " $* " in *" --gtest_list_tests "*) exec "$@" ;; esac
if [ -n "${CORVEL_TEST_DISPLAY:-}" ]; then DISPLAY=$CORVEL_TEST_DISPLAY exec "$@"; fi
fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
server=$!
read -r -t 20 number <"$fifo"
rm -f "$fifo"
if [ -z "${number:-}" ]; then
    echo "with-xvfb: Xvfb did not start" >&2
    kill "$server" 2>/dev/null
    exit 1
fi
# CORVEL_TEST_WM=openbox: the test runs under a window manager (focus and activation as on a
# desktop); the command starts once the manager has announced itself on the root window.
wm=
if [ "${CORVEL_TEST_WM:-}" = openbox ]; then
    DISPLAY=":$number" openbox --sm-disable >/dev/null 2>&1 &
    wm=$!
    for _ in $(seq 100); do
        DISPLAY=":$number" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        sleep 0.05
    done
fi
DISPLAY=":$number" "$@"
status=$?
if [ -n "$wm" ]; then
    kill "$wm" 2>/dev/null
    wait "$wm" 2>/dev/null
fi
# Xvfb can miss a TERM that comes just before it goes back to waiting for clients (it then
# sleeps on with no client at all): a watcher repeats the TERM and kills a server still there
# after two seconds.
kill "$server" 2>/dev/null
(
    for _ in $(seq 20); do
        sleep 0.1
        kill "$server" 2>/dev/null || exit 0
    done
    kill -KILL "$server" 2>/dev/null
) &
watcher=$!
wait "$server" 2>/dev/null
kill "$watcher" 2>/dev/null
wait "$watcher" 2>/dev/null
exit $status
