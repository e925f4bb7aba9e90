#!/usr/bin/env bash
# Runs the real lobbex under a private Xvfb display and drives it with xdotool:
# edits the server entry with Enter, cancels with Escape, copies the address to
# the clipboard, and starts without internet.txt.
#   gui_test.sh <path to lobbex>
# LOBBEX_SCREENSHOT=<file.png> keeps a picture of the dialog.
# Exit 0 passed, 1 failed, 77 skipped (X tools missing).
set -u

lobbex=$(realpath "${1:?usage: gui_test.sh <path to lobbex>}")
for tool in Xvfb xdotool xclip timeout; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed"
        exit 77
    fi
done

# In a sanitizer build, what the system libraries under GTK do is not ours:
# their font caches live until exit, and their threads are not instrumented.
here=$(dirname "$(realpath "$0")")
case "${LSAN_OPTIONS:-}" in
    *suppressions=*) ;;
    *) export LSAN_OPTIONS="suppressions=$here/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}" ;;
esac
case "${TSAN_OPTIONS:-}" in
    *suppressions=*) ;;
    *) export TSAN_OPTIONS="suppressions=$here/tsan.supp:print_suppressions=0${TSAN_OPTIONS:+:$TSAN_OPTIONS}" ;;
esac

work=$(mktemp -d "${TMPDIR:-/tmp}/lobbex_gui_XXXXXX")
xvfb_pid=""
lobbex_pid=""
failures=0

cleanup() {
    if [ -n "$lobbex_pid" ] && kill -0 "$lobbex_pid" 2>/dev/null; then
        kill "$lobbex_pid" 2>/dev/null
        wait "$lobbex_pid" 2>/dev/null
    fi
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Xvfb picks a free display itself and writes its number to fd 3 once it
# accepts connections.
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
done
if [ ! -s "$work/display" ]; then
    echo "FAIL: Xvfb did not start"
    cat "$work/xvfb.log"
    exit 1
fi
export DISPLAY=":$(head -n1 "$work/display")"
export NO_AT_BRIDGE=1 GDK_BACKEND=x11
unset WAYLAND_DISPLAY
echo "Xvfb on $DISPLAY"

x() { timeout 10 xdotool "$@"; }

# Starts lobbex in the folder given and waits for the window whose title is
# matched by the pattern; prints nothing, sets window.
start_lobbex() {
    local folder=$1 title=$2
    (cd "$folder" && exec timeout 60 "$lobbex") >>"$work/lobbex.log" 2>&1 &
    lobbex_pid=$!
    window=$(x search --sync --onlyvisible --name "$title" | head -n1)
    if [ -z "$window" ]; then
        fail "no window '$title' appeared"
        return 1
    fi
    focus "$window"
}

focus() {
    x windowfocus "$1" >/dev/null 2>&1
    # Let GTK take the focus and draw before keys arrive.
    sleep 0.5
}

# Waits up to 10 s for lobbex to end; true when it did, with exit code 0.
wait_exit() {
    local status
    for _ in $(seq 100); do
        if ! kill -0 "$lobbex_pid" 2>/dev/null; then
            wait "$lobbex_pid" 2>/dev/null
            status=$?
            lobbex_pid=""
            [ "$status" -eq 0 ] && return 0
            fail "lobbex ended with exit code $status"
            return 1
        fi
        sleep 0.1
    done
    fail "lobbex did not end"
    kill "$lobbex_pid" 2>/dev/null
    wait "$lobbex_pid" 2>/dev/null
    lobbex_pid=""
    return 1
}

clipboard() {
    timeout 5 xclip -selection clipboard -o 2>/dev/null
}

# Polls the clipboard until it holds something other than the text given.
clipboard_change() {
    local before=$1 now
    for _ in $(seq 50); do
        now=$(clipboard)
        if [ -n "$now" ] && [ "$now" != "$before" ]; then
            printf '%s' "$now"
            return
        fi
        sleep 0.1
    done
    printf '%s' "$now"
}

main_title='^Quorvid - Lobbex$'
# Game folders of a portable game (they hold Sounds/), so that lobbex keeps to
# them rather than to the player's folder in the home folder.
folder="$work/game"
mkdir -p "$folder/Sounds"
original=$'# Drivane internet game\nport=25989\nserver=old.example.org\nname=Player One\n'
printf '%s' "$original" >"$folder/internet.txt"

echo "== OK: the entry shows the server, Enter writes the new one"
if start_lobbex "$folder" "$main_title"; then
    # The focus starts in the entry: select it all and copy it to see its text.
    x key ctrl+a ctrl+c
    shown=$(clipboard_change "")
    [ "$shown" = "old.example.org" ] || fail "entry shows '$shown', not 'old.example.org'"
    x key ctrl+a
    x type --delay 30 "race.example.net"
    x key Return
    wait_exit
    expected=$'# Drivane internet game\nport=25989\nserver=race.example.net\nname=Player One\n'
    [ "$(cat "$folder/internet.txt"; echo .)" = "$expected." ] ||
        fail "internet.txt after OK: $(cat -A "$folder/internet.txt")"
fi

echo "== Escape: nothing written"
before=$(cat "$folder/internet.txt"; echo .)
if start_lobbex "$folder" "$main_title"; then
    x key ctrl+a
    x type --delay 30 "cancelled.example"
    x key Escape
    wait_exit
    [ "$(cat "$folder/internet.txt"; echo .)" = "$before" ] || fail "Escape changed internet.txt"
fi

echo "== Copy: Tab from the entry to the copy button, space presses it"
if start_lobbex "$folder" "$main_title"; then
    x key Tab space
    copied=$(clipboard_change "race.example.net")
    if ! [[ "$copied" =~ ^([0-9]{1,3})\.([0-9]{1,3})\.([0-9]{1,3})\.([0-9]{1,3})$ ]]; then
        fail "clipboard holds '$copied', not an IPv4 address"
    else
        # The machine's up, non-loopback IPv4 addresses; the copied one must be
        # among them, unless there are none.
        known=$(ip -4 -o addr show up 2>/dev/null | awk '$2 != "lo" { split($4, a, "/"); print a[1] }' |
            grep -v '^127\.' || true)
        if [ -n "$known" ]; then
            grep -qxF "$copied" <<<"$known" || fail "copied $copied, not one of: $known"
        else
            echo "no non-loopback address here; copied $copied"
        fi
        echo "copied $copied"
    fi
    if [ -n "${LOBBEX_SCREENSHOT:-}" ] && command -v import >/dev/null 2>&1; then
        timeout 10 import -window root "$LOBBEX_SCREENSHOT" && echo "screenshot in $LOBBEX_SCREENSHOT"
    fi
    x key Escape
    wait_exit
    [ "$(cat "$folder/internet.txt"; echo .)" = "$before" ] || fail "copying changed internet.txt"
fi

echo "== No internet.txt: the message, then OK creates nothing"
empty="$work/empty"
mkdir -p "$empty/Sounds"
if start_lobbex "$empty" '^Lobbex$'; then
    x key Return
    window=$(x search --sync --onlyvisible --name "$main_title" | head -n1)
    if [ -n "$window" ]; then
        focus "$window"
        x type --delay 30 "race.example.net"
        x key Return
        wait_exit
    else
        fail "the dialog did not follow the message"
    fi
    [ ! -e "$empty/internet.txt" ] || fail "internet.txt was created"
fi

if [ -s "$work/lobbex.log" ]; then
    echo "-- lobbex output:"
    cat "$work/lobbex.log"
fi
if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all checks passed"
