#!/usr/bin/env bash
# Drives the real program in a real X server as a person would: types the
# entries, presses "Ввод", reads the results back through the clipboard,
# closes a message box, presses Esc and finally "Выход". With a second
# argument, that window manager runs in the X server too.
set -euo pipefail

program=$1
window_manager=${2:-}
workdir=$(mktemp -d)
cleanup() {
    [ -n "${app_pid:-}" ] && kill "$app_pid" 2>/dev/null || true
    [ -n "${wm_pid:-}" ] && kill "$wm_pid" 2>/dev/null || true
    [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$workdir"
}
trap cleanup EXIT

# Xvfb picks a free display number and writes it once it is ready.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$workdir/display" >"$workdir/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$workdir/display" ] && break; sleep 0.1; done
export DISPLAY=:$(cat "$workdir/display")
xdpyinfo >/dev/null 2>&1 || { echo "FAIL: Xvfb did not start" >&2; cat "$workdir/xvfb.log" >&2; exit 1; }
if [ -n "$window_manager" ]; then
    "$window_manager" >"$workdir/wm.log" 2>&1 &
    wm_pid=$!
    sleep 1
fi

unset QT_QPA_PLATFORM
"$program" >"$workdir/app.log" 2>&1 &
app_pid=$!

window=$(xdotool search --sync --onlyvisible --name "Велиора 16-PF")
xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$window")"
# The client area is the bottom 538 pixels, below the menu bar.
client_top=$((HEIGHT - 538))

fail() {
    echo "FAIL: $*" >&2
    cat "$workdir/app.log" >&2
    exit 1
}

# Clicks at a point of the client area, in pixels.
click_at() {
    xdotool mousemove --window "$window" "$1" $((client_top + $2)) click 1
    sleep 0.2
}

# Reads a box's text: select all, copy, read the clipboard. An empty box
# copies nothing, so the clipboard first holds a marker.
read_box() {
    printf '%s' "<empty>" | xclip -i -selection clipboard >/dev/null 2>&1
    click_at "$1" "$2"
    xdotool key --clearmodifiers ctrl+a ctrl+c
    sleep 0.2
    local text
    text=$(xclip -o -selection clipboard 2>/dev/null || true)
    [ "$text" = "<empty>" ] && text=
    printf '%s' "$text"
}

# Checks what a box shows, reading again a few times on a slow machine.
expect_box() {
    local got
    for _ in 1 2 3 4 5; do
        got=$(read_box "$2" "$3")
        [ "$got" = "$4" ] && break
        sleep 0.3
    done
    [ "$got" = "$4" ] || fail "$1 shows '$got', expected '$4'"
    echo "ok: $1 = $4"
}

# The colour of one pixel of the client area on the screen, as #RRGGBB.
screen_colour() {
    xwd -silent -id "$window" | xwdtopnm 2>/dev/null |
        pamcut -left "$1" -top $((client_top + $2)) -width 1 -height 1 | pnmtoplainpnm |
        tr -s ' \n' '\n\n' | tail -n 3 | xargs printf '#%02X%02X%02X'
}

expect_colour() {
    local got
    got=$(screen_colour "$2" "$3")
    [ "$got" = "$4" ] || fail "$1 shows $got on the screen, designed $4"
    echo "ok: $1 is $4 on the screen"
}

# Button faces and panel interiors in their designed colours.
expect_colour "Ввод face" 30 520 "#80FFFF"
expect_colour "men's ? face" 582 60 "#FFC0C0"
expect_colour "women's ? face" 582 276 "#C0C0FF"
expect_colour "input panel" 30 500 "#C0FFFF"
expect_colour "men's panel" 300 230 "#C00000"
expect_colour "Man's background" 96 44 "#C0FFFF"

# Age box, then the sixteen factors in keyboard order: every factor 5, age 30.
click_at 140 89
xdotool type --delay 20 "30"
for _ in $(seq 16); do
    xdotool key Tab
    xdotool type --delay 20 "5"
done
click_at 56 516                           # "Ввод"
expect_box FM1 536 52 5
expect_box FM4 536 148 4                  # 4.9091
expect_box FM2 536 84 5                   # 4.9655: one decimal first
expect_box Psex 420 484 "Мужской профиль"

# Esc empties the entries and keeps the results.
xdotool key Escape
sleep 0.2
expect_box Age 140 89 ""
expect_box FM1 536 52 5

# "Ввод" on empty entries: a message box titled Quorvel; OK closes it and
# the focus goes to the age box.
click_at 56 516
box=$(xdotool search --sync --onlyvisible --name "^Quorvel$" | head -1)
[ -n "$box" ] || fail "no message box"
xdotool windowfocus "$box" 2>/dev/null || true
sleep 0.3
xdotool key Return
sleep 0.5
xdotool search --onlyvisible --name "^Quorvel$" >/dev/null && fail "the message box stayed open"
xdotool type --delay 20 "42"
expect_box Age 140 89 42

# "Выход" ends the program at once.
click_at 536 524
for _ in $(seq 50); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$app_pid" 2>/dev/null && fail "the program is still running after Выход"
wait "$app_pid" || fail "the program exited with an error"
app_pid=
echo "end-to-end: all checks passed"
