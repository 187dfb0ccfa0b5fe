#!/usr/bin/env bash
# Screenshots of the splash, every screen of the "Menus" scene and the Gameplay screens (the
# story, a level in play with its HUD, the objective reached from the garage just after a
# claimed reward, the pause panel under a test interstitial and after it closed, the
# level-failed panel), each at 1280x720 and at 1920x1080, under a virtual X server
# this script starts and stops itself.
#
#   scripts/screenshots.sh [OUTPUT_DIR]      (default /tmp/busduty-shots)
#
# Files: OUTPUT_DIR/<screen>-<width>x<height>.png. Each run has its own data folder, seeded
# through the prefs store (the window's size, and cash or unlocked levels where a screen needs
# them), and an ads server that refuses at once, so the sandbox ad networks serve the videos.
# BUSDUTY (default build/busduty) and SHOTS_DISPLAY (default :71) can be set from outside, and
# SHOTS_ONLY="name ..." takes only the screens named. The interstitial that some screens open
# with is closed by its X button first. The loading screen is not among them: it shows only
# while "Gameplay" loads, which ends before a frame of it is drawn. The level-failed panel comes
# when a level's 300 seconds run out: that shot is taken headless (offscreen, unpaced, at
# 1280x720 only), where the run takes seconds instead of five minutes.
set -euo pipefail

out=${1:-/tmp/busduty-shots}
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${BUSDUTY:-$root/build/busduty}
display=${SHOTS_DISPLAY:-:71}

[ -x "$bin" ] || { echo "screenshots: no game binary at $bin (build it first)" >&2; exit 2; }
command -v Xvfb >/dev/null || { echo "screenshots: Xvfb is missing (scripts/install-deps.sh installs it)" >&2; exit 2; }
mkdir -p "$out"
work=$(mktemp -d)

Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp 2>"$work/xvfb.log" &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 50); do
  [ -e "/tmp/.X11-unix/X${display#:}" ] && break
  kill -0 "$xvfb" 2>/dev/null || { cat "$work/xvfb.log" >&2; echo "screenshots: Xvfb $display did not start" >&2; exit 2; }
  sleep 0.1
done

# shot NAME SECONDS SEED SCRIPT [ARGS...]: SEED is "key=value ..." for the prefs store, SCRIPT
# the input script (the Menus scene loads at 2 s), ARGS more options for the game ("--level 4").
shot() {
  local name=$1 seconds=$2 seed=$3 script=$4 size w h data sizes="1280x720 1920x1080"
  shift 4
  [[ " $* " == *" --headless "* ]] && sizes=1280x720
  [ -z "${SHOTS_ONLY:-}" ] || [[ " $SHOTS_ONLY " == *" $name "* ]] || return 0
  for size in $sizes; do
    w=${size%x*} h=${size#*x} data="$work/$name-$size"
    mkdir -p "$data"
    # One headless frame makes the prefs store as the game makes it (the first start's consent
    # question answered, so the menus show); the seed goes in after.
    "$bin" --headless --frames 1 --consent granted --data-dir "$data" --ads-base-url http://127.0.0.1:1/ >/dev/null 2>&1
    python3 - "$data/prefs.db" "window.width=$w" "window.height=$h" $seed <<'EOF'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
for pair in sys.argv[2:]:
    key, value = pair.split("=")
    db.execute("INSERT OR REPLACE INTO prefs (key, value) VALUES (?, ?)", (key, int(value)))
db.commit()
EOF
    printf '%b' "$script" >"$data/in.txt"
    if ! DISPLAY=$display "$bin" --seconds "$seconds" --data-dir "$data" --ads-base-url http://127.0.0.1:1/ \
        --input "$data/in.txt" --screenshot "$out/$name-$size.png" "$@" >"$data/log.txt" 2>&1; then
      tail -5 "$data/log.txt" >&2
      echo "screenshots: $name at $size failed" >&2
      exit 1
    fi
    echo "$out/$name-$size.png"
  done
}

shot main_menu 3 "" ""
shot settings 4 "" "2.5 click text=SETTINGS\n3.2 click /Overlay/Ad/Close\n"
shot settings_off 4.5 "" "2.5 click text=SETTINGS\n3.2 click /Overlay/Ad/Close\n3.6 click text=SOUND: ON\n3.9 click text=MUSIC: ON\n"
shot controls 3.5 "" "2.5 click text=CONTROLS\n"
shot exit_dialog 4 "" "2.5 click text=EXIT\n3.2 click /Overlay/Ad/Close\n"
shot more_games 3.5 "" "2.5 click text=MORE GAMES\n"
shot new_game_popup 3.5 "" "2.5 click text=NEW: CITY TAXI\n"
shot more_cash 3.5 "" "2.5 click text=MORE CASH\n"
shot reward_dialog 3.6 "" "2.5 click text=MORE CASH\n3 click text=CLAIM\n"
shot vehicle_owned 3.5 "" "2.5 click text=PLAY\n"
shot vehicle_locked 4 "" "2.5 click text=PLAY\n3 click text=>\n"
shot vehicle_buy 4.5 "kKEYTOTALCASH=2000" "2.5 click text=PLAY\n3 click text=>\n4 click text=BUY\n"
shot vehicle_no_cash 5 "" "2.5 click text=PLAY\n3 click text=>\n4 click text=BUY\n4.5 click text=YES\n"
shot level_selection 6 "kKEYMaxUnlockedLvl=4 0_Star_=3 1_Star_=2" "2.5 click text=PLAY\n3.5 click text=PLAY\n4.2 click /Overlay/Ad/Close\n"
shot level_pending 5 "kKEYUNLOCKONELEVEL=1" "2.5 click text=PLAY\n3.5 click text=PLAY\n4.2 click /Overlay/Ad/Close\n"
shot level_unlock_video 7.5 "" "2.5 click text=PLAY\n3.5 click text=PLAY\n4.2 click /Overlay/Ad/Close\n4.8 click text=UNLOCK A LEVEL\n" \
  --ads-sandbox latencySeconds=0,autoCloseSeconds=1

shot splash 1 "" ""
shot story 20 "" "" --level 0
shot level_in_play 5 "" "0.5 click text=OK\n" --level 4
# A reward claimed in the garage just before a level starts: its dialog stays in the menus.
shot objective_after_claim 8 "kKEYMaxUnlockedLvl=2" \
  "2.5 click text=PLAY\n3 click text=+\n3.5 click text=CLAIM\n4 click text=PLAY\n4.7 click /Overlay/Ad/Close\n5.2 click text=2\n"
shot pause_ad 3 "" "0.5 click text=OK\n2 click text=PAUSE\n" --level 4 --ads-sandbox latencySeconds=0,autoCloseSeconds=10
shot pause_panel 4 "" "0.5 click text=OK\n2 click text=PAUSE\n3 click /Overlay/Ad/Close\n" --level 4 --ads-sandbox latencySeconds=0,autoCloseSeconds=never
shot level_failed 306 "" "0.5 click text=OK\n303.5 click /Overlay/Ad/Close\n" --level 4 --headless --ads-sandbox latencySeconds=0,autoCloseSeconds=never
