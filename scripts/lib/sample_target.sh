# Sourced by the demo scripts: a temporary work directory removed on exit, the sample copied into
# it, and a simulated Rariro52 started by hand for programs that must share one chip.
#   sample_work_dir                 sets $work (cleaned up with the simulator on exit)
#   start_simulator BUILD_DIR DEVICE  starts rariro-sim --link $work/rariro52; sets $sim_pid
#   prepare_sample_workspace        the sample in $work/demo/, a fresh system directory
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

# The sample as shipped (workspace with its breakpoint on put_hex(total), source, demo macro) in
# $work/demo/, and a fresh system directory $work/system/ without option.ini, as a new user has:
# the port is then "Simulator", and each program starts the simulated Rariro52 itself. Exports
# KORVAN_SYSTEM_DIR; sets $project.
prepare_sample_workspace() {
  project="$work/demo/"
  mkdir -p "$project" "$work/system"
  cp samples/demo/main.c samples/demo/demo.tvp samples/demo/demo.mac "$project"
  export KORVAN_SYSTEM_DIR="$work/system"
}
