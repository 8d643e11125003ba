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
DISPLAY=":$number" "$@"
status=$?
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
