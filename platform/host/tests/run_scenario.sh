# The scenario runner of the panel programs' scripted runs, sourced by their test scripts:
#
#   source .../run_scenario.sh          (sets $work, a temporary folder removed at exit)
#   script='...' expected='...'         the script of the run and the lines the program must print
#   run_scenario NAME PROGRAM DATA_DIR [ARGS...]
#
# run_scenario writes $script to $work/script.txt, runs PROGRAM in DATA_DIR with it (headless; in the
# SDL2 window under Xvfb when $window is 1), and fails the test unless the program ends with
# $expected_status (default 0) and prints exactly the lines of $expected (none when it is empty). The
# program's standard output and error stay in $work/out.txt and $work/err.txt for further checks.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run_scenario() {
  local name=$1 program=$2 data=$3
  shift 3
  printf '%s\n' "$script" > "$work/script.txt"
  local status=0
  if [ "${window:-0}" = 1 ]; then
    command -v xvfb-run > /dev/null || { echo "xvfb-run is missing (package xvfb)" >&2; exit 1; }
    # The X client libraries under SDL keep allocations until exit, which a sanitizer build's leak checker
    # reports; leaks are checked in the headless runs.
    (cd "$data" && ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" SDL_AUDIODRIVER=dummy timeout 120 \
      xvfb-run -a -s "-screen 0 1400x1100x24" "$program" --scale 1 --script "$work/script.txt" "$@") \
      > "$work/out.txt" 2> "$work/err.txt" || status=$?
  else
    (cd "$data" && timeout 120 "$program" --headless --script "$work/script.txt" "$@") \
      > "$work/out.txt" 2> "$work/err.txt" || status=$?
  fi
  if [ "$status" -ne "${expected_status:-0}" ]; then
    echo "$name ended with status $status, expected ${expected_status:-0}" >&2
    cat "$work/err.txt" >&2
    echo "printed so far:" >&2; cat "$work/out.txt" >&2
    exit 1
  fi
  if ! diff <(printf '%s' "$expected" | sed '$a\') "$work/out.txt" >&2; then
    echo "$name printed other lines than the expected ones (< expected, > printed)" >&2
    exit 1
  fi
}
