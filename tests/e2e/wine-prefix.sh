#!/usr/bin/env bash
# The wine prefix of the end-to-end tests and its persistent wineserver.
#
#   wine-prefix.sh start WINE WINESERVER LOG   creates $WINEPREFIX if needed, starts the server
#   wine-prefix.sh stop  WINE WINESERVER LOG   stops the server and every process of the prefix
#
# Without a persistent server each wine run starts and stops one of its own, which is slow and
# now and then fails at start-up. Everything wine prints goes to LOG: a wine process or server
# that inherited this script's standard output or error would keep the test runner waiting.
set -u

action=$1 wine=$2 wineserver=$3 log=$4

if [ -z "${WINEPREFIX:-}" ]; then
    echo "WINEPREFIX is not set"
    exit 1
fi

# Console programs only: no window, whatever the caller's desktop.
unset DISPLAY WAYLAND_DISPLAY

case $action in
start)
    : >"$log"
    # A server left over from an interrupted run may not be persistent: replace it.
    "$wineserver" -k </dev/null >>"$log" 2>&1
    mkdir -p "$WINEPREFIX"
    if ! "$wineserver" -p </dev/null >>"$log" 2>&1; then
        echo "wineserver -p failed; its output ($log):"
        cat "$log"
        exit 1
    fi
    # The first run in a new prefix fills it, which takes several seconds.
    if ! "$wine" cmd.exe /c exit 0 </dev/null >>"$log" 2>&1; then
        echo "wine could not run cmd.exe in $WINEPREFIX; its output ($log):"
        cat "$log"
        exit 1
    fi
    echo "wine prefix $WINEPREFIX ready, persistent wineserver running"
    ;;
stop)
    "$wineserver" -k </dev/null >>"$log" 2>&1
    echo "wineserver for $WINEPREFIX stopped"
    ;;
*)
    echo "unknown action: $action"
    exit 1
    ;;
esac
