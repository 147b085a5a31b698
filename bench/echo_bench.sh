#!/usr/bin/env bash
# Runs echo_bench inside a sound server of its own with the null devices of scripts/test
# (vsink the default output, micfeed, and vmic reading micfeed as the default input).
# Arguments go to echo_bench; BUILD names the build folder (default: build).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bench="$here/${BUILD:-build}/bench/echo_bench"
[[ -x "$bench" ]] || { echo "build echo_bench first: cmake --build ${BUILD:-build} --target echo_bench" >&2; exit 1; }

scratch="$(mktemp -d /tmp/kelvo-echo.XXXXXX)"
export XDG_RUNTIME_DIR="$scratch/runtime" HOME="$scratch/home"
mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
pulseaudio --daemonize=yes -n --exit-idle-time=-1 --system=false --disallow-exit \
  --load=module-native-protocol-unix \
  --load="module-null-sink sink_name=vsink" \
  --load="module-null-sink sink_name=micfeed" \
  --load="module-remap-source master=micfeed.monitor source_name=vmic" \
  >"$scratch/pulse.log" 2>&1 || { cat "$scratch/pulse.log"; exit 1; }
pulse_pid="$(cat "$XDG_RUNTIME_DIR/pulse/pid")"
# The sound server writes into the scratch folder until it has exited.
trap 'kill "$pulse_pid" 2>/dev/null && timeout 5 tail --pid="$pulse_pid" -f /dev/null; rm -rf "$scratch"' EXIT
pactl set-default-sink vsink
pactl set-default-source vmic

"$bench" "$@"
