#!/usr/bin/env bash
# Pictures of the windows under a real X server (Xvfb), for anyone to look at:
#   scripts/screenshots.sh [OUTPUT_DIR]     (default: build/screenshots; BUILD_DIR names the build)
# Each shot starts a program on a copy of the sample workspace with KORVAN_SCREENSHOT set; the
# program saves its window as a PNG once shown and exits. Add a shot with one more `shot` line.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
out=$(realpath -m "${1:-$build_dir/screenshots}")
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r samples/demo "$work/demo"
mkdir -p "$work/system"

# shot NAME PROGRAM [ARGS...] [-- ENV=VALUE...]: runs PROGRAM under Xvfb, writing NAME.png.
shot() {
    local name=$1 program=$2
    shift 2
    local args=() envs=()
    while (($#)); do
        if [[ $1 == -- ]]; then
            shift
            envs=("$@")
            break
        fi
        args+=("$1")
        shift
    done
    env KORVAN_SYSTEM_DIR="$work/system/" QT_QPA_PLATFORM=xcb KORVAN_SCREENSHOT="$out/$name.png" \
        "${envs[@]}" xvfb-run -a -s "-screen 0 1280x800x24" \
        "$build_dir/bin/$program" "${args[@]}"
}

# tests SHOT_VARIABLE FILTER: runs window tests that save their windows into $out when the
# variable names a directory.
tests() {
    env KORVAN_SYSTEM_DIR="$work/system/" QT_QPA_PLATFORM=xcb "$1=$out" \
        xvfb-run -a -s "-screen 0 1280x800x24" \
        "$build_dir/tests/ide_gui_tests" --gtest_filter="$2" >/dev/null
}

shot brisolt_main brisolt "$work/demo/demo.tvp"
# The IDE stopped in a debug session, every docking window filled from the simulator.
tests KORVAN_SCREENSHOT_DIR 'BrisoltSessionTest.*'
# The debug windows one by one and the two hardware dialogs; the SFR grid after "ff" was typed
# into P1's hex column.
tests KORVAN_SCREENSHOT_DIR \
    'DebugWindowsSessionTest.AStopFillsEveryWindowWithTheTargetsValues:HardwareDialogsTest.*'
tests KORVAN_SCREENSHOT_DIR 'DebugWindowsSessionTest.SfrValuesAreReadInTheColumnsBaseAndRefused*'
# The window after Edit > Option's OK with a 20-pixel font, the Window menu with three
# documents, and the documents as tabs.
tests KORVAN_SCREENSHOT_DIR 'UserFlows.TheFontChosenInOptionIsDrawnInTheOpenSource'
tests KORVAN_SCREENSHOT_DIR 'MdiFeatures.TheWindowMenuListsTheOpenDocuments*'
tests KORVAN_SCREENSHOT_DIR 'MdiFeatures.DocumentTabsShowEveryDocument*'
# Find in Files, the Option sheet, the Device dialog and the workspace dialogs.
tests KORVAN_SCREENSHOT_DIR 'FindInFilesDialogTest.NoTextIsCutOff'
tests KORVAN_SHOTS_DIR 'DialogShotsTest.*'
# Kelvaspar's dialog with the sample's image loaded, its setting pages and its About box.
sdcc -mmcs51 -o "$work/" samples/demo/main.c >/dev/null
env KORVAN_SYSTEM_DIR="$work/system/" QT_QPA_PLATFORM=xcb KELVASPAR_SCREENSHOTS="$out" \
    xvfb-run -a -s "-screen 0 1280x800x24" "$build_dir/bin/kelvaspar" "$work/main.ihx" \
    >/dev/null
echo "screenshots in $out"
