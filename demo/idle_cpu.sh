#!/usr/bin/env bash
# Measures kovademo's processor use while it waits in its focus loop with nothing happening: the program
# runs in the SDL2 window under Xvfb in the generated data folder; after the start-up picture the user
# time and system time it uses in SECONDS seconds (default 10) are read from /proc.
#   demo/idle_cpu.sh [BUILD_DIR] [SECONDS]
# Prints "kovademo idle in the focus loop: N % of one core over S s".
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
seconds=${2:-10}
command -v xvfb-run > /dev/null || { echo "idle_cpu: xvfb-run is missing (package xvfb)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/measure.sh" <<'MEASURE'
#!/usr/bin/env bash
set -euo pipefail
demo=$1
seconds=$2
cd "$3"
"$demo" 2> /dev/null &
pid=$!
ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
sleep 4  # the start-up picture, then the main form waits for input
before=$(ticks)
start=$(date +%s.%N)
sleep "$seconds"
after=$(ticks)
end=$(date +%s.%N)
kill -TERM "$pid"
wait "$pid" || true
hz=$(getconf CLK_TCK)
awk -v t=$((after - before)) -v hz="$hz" -v s="$start" -v e="$end" \
  'BEGIN { printf "kovademo idle in the focus loop: %.1f %% of one core over %.1f s\n", 100 * t / hz / (e - s), e - s }'
MEASURE
chmod +x "$work/measure.sh"
SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1400x1100x24" "$work/measure.sh" "$build/bin/kovademo" "$seconds" \
  "$build/share/kova"
