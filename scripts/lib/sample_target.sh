# Sourced by the demo scripts: a temporary work directory removed on exit, and the simulated
# Rariro52 started on a pseudo-terminal inside it.
#   sample_work_dir                 sets $work (cleaned up with the simulator on exit)
#   start_simulator BUILD_DIR DEVICE  starts rariro-sim --link $work/rariro52; sets $sim_pid
sim_pid=
work=

cleanup_sample() {
  if [[ -n "$sim_pid" ]]; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  if [[ -n "$work" ]]; then
    rm -rf "$work"
  fi
}

sample_work_dir() {
  work=$(mktemp -d)
  trap cleanup_sample EXIT
}

start_simulator() {
  "$1/bin/rariro-sim" --link "$work/rariro52" --device "$2" &
  sim_pid=$!
  for _ in $(seq 50); do
    [[ -e "$work/rariro52" ]] && return 0
    sleep 0.1
  done
  echo "rariro-sim did not open $work/rariro52" >&2
  return 1
}

# The sample workspace in $work/demo/ with a breakpoint on its put_hex(total) line (a workspace
# keeps full paths), and the emulator settings the Hardware Configuration dialog would store in
# $work/system/option.ini; exports KORVAN_SYSTEM_DIR. Sets $project.
prepare_sample_workspace() {
  project="$work/demo/"
  mkdir -p "$project" "$work/system"
  cp samples/demo/main.c samples/demo/demo.tvp "$project"
  local line
  line=$(grep -n 'put_hex(total);' "$project/main.c" | cut -d: -f1)
  printf '[breakpoints]\r\ncount=1\r\n1=%s:%s\r\n' "${project}main.c" "$line" >> "$project/demo.tvp"
  cat > "$work/system/option.ini" <<INI
[Option]
COM=$work/rariro52
BAUDRATE=57600
CLOCK=11.0592
CLOCKFINAL=0100E1C5C7
EMULROM=0
EMULRAM=0
EMULCLOCK=0
EMULRESET=0
SERIALRADIO=0
INI
  export KORVAN_SYSTEM_DIR="$work/system"
}
