#!/usr/bin/env bash
# Builds the threaded subsystems and their tests with ThreadSanitizer into
# ${TSAN_BUILD_DIR:-tsan-build} and runs them. Exit status 1 when a test fails or a race is
# reported; the reports are kept in <build dir>/tsan/<program>.log. Races that only Qt's own
# (uninstrumented) synchronisation orders are suppressed by scripts/tsan.supp, which says why.
# Known limit: the tests that start rariro-sim fork a multi-threaded process, after which GCC 12's
# runtime loses what it knew of earlier mutex hand-offs ("Mutex ... is already destroyed" in a
# report whose two accesses hold the same mutex); run such suites on their own with GTEST_FILTER
# to tell those apart.
#   scripts/tsan.sh                      link, simulator-server and (when present) debugger tests
#   scripts/tsan.sh link_tests           only these test programs
#   GTEST_FILTER='Sequencer*' scripts/tsan.sh link_tests
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${TSAN_BUILD_DIR:-tsan-build}
jobs=${TSAN_JOBS:-2}
flags="-fsanitize=thread -fno-omit-frame-pointer"
if [[ ! -f "$dir/build.ninja" ]]; then
  launcher=()
  if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVAN_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" "${launcher[@]}"
fi

programs=("$@")
if [[ ${#programs[@]} -eq 0 ]]; then
  programs=(link_tests simserver_tests)
  if ninja -C "$dir" -t targets all 2>/dev/null | grep -q '^debug_tests:'; then
    programs+=(debug_tests)
  fi
fi
# rariro-sim runs under the link tests: it is built with the sanitizer too.
ninja -C "$dir" -j "$jobs" rariro-sim "${programs[@]}"

mkdir -p "$dir/tsan"
status=0
for program in "${programs[@]}"; do
  log="$dir/tsan/$program.log"
  # Each report also goes to the log; a race does not stop the run, the summary counts them.
  if ! TSAN_OPTIONS="halt_on_error=0 second_deadlock_stack=1 suppressions=$PWD/scripts/tsan.supp log_path=$log.part ${TSAN_OPTIONS:-}" \
    "$dir/tests/$program" --gtest_brief=1 ${GTEST_FILTER:+--gtest_filter="$GTEST_FILTER"}; then
    status=1
  fi
  cat "$log".part.* >"$log" 2>/dev/null || : >"$log"
  rm -f "$log".part.*
  races=$(grep -c '^WARNING: ThreadSanitizer' "$log" || true)
  echo "$program: $races ThreadSanitizer report(s) (log: $log)"
  if [[ $races -ne 0 ]]; then
    status=1
  fi
done
exit $status
