#!/usr/bin/env bash
# Our CLIP runtime against ONNX Runtime's CPU provider on the same random ViT-B/32-sized weights,
# at the same thread count, in one run:
#   bench/clip-bench.sh [BUILD_DIR] [THREADS]
# BUILD_DIR is a build with benchmarks on (default build/release-bench, configured here when
# missing). THREADS defaults to what the runtime chooses itself (half the cores, at most 8).
# With CLIP_BENCH_CALLERS=N, each round also runs the image encoder from N callers at once, each
# on one thread (ours: N threads of one process sharing the runtime's pool; ONNX Runtime: N
# processes with one intra-op thread each), in pictures per second for them all.
# The checkpoint, its ONNX export and onnxruntime-node go to ${CLIP_BENCH_DIR:-/tmp/quorrel-clip-bench};
# nothing of it is committed or shipped.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build/release-bench}
threads=${2:-$(( $(nproc) / 2 > 8 ? 8 : ($(nproc) / 2 < 1 ? 1 : $(nproc) / 2) ))}
work=${CLIP_BENCH_DIR:-/tmp/quorrel-clip-bench}
"$root/scripts/setup.sh" --tools
mkdir -p "$work"

if [ ! -f "$work/image.onnx" ] || [ ! -f "$work/vitb32.mlpackage/model.safetensors" ]; then
    echo "clip-bench: making the ViT-B/32-sized checkpoint and its ONNX export in $work" >&2
    "$root/tools/clip-reference.py" vitb32 "$work"
fi
if [ ! -d "$work/node/node_modules/onnxruntime-node" ]; then
    echo "clip-bench: installing onnxruntime-node in $work/node" >&2
    mkdir -p "$work/node"
    (cd "$work/node" && [ -f package.json ] || echo '{"private": true}' > package.json)
    (cd "$work/node" && ONNXRUNTIME_NODE_INSTALL=skip npm install --no-audit --no-fund onnxruntime-node >/dev/null)
fi
if [ ! -x "$build/bench/bench_clip" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORREL_BUILD_APP=OFF \
        -DQUORREL_BUILD_TESTS=OFF -DQUORREL_BUILD_BENCH=ON -DQUORREL_WERROR=OFF >/dev/null
fi
cmake --build "$build" --target bench_clip -j 6 >"$work/build.log" 2>&1 || {
    cat "$work/build.log" >&2
    exit 1
}

# Two rounds, alternating, so that other work on the machine falls on both sides alike. Both sides
# run at the utility priority (nice 10) that the runtime's pool threads take, or a busy machine
# would starve ours alone.
nice=(nice -n 10)
for round in 1 2; do
    echo "== round $round: ours (OpenBLAS $(dpkg-query -W -f='${Version}' libopenblas0-pthread 2>/dev/null || echo '?'))"
    CLIP_BENCH_PACKAGE="$work/vitb32.mlpackage" CLIP_BENCH_THREADS=$threads CLIP_BENCH_CALLERS= \
        "${nice[@]}" "$build/bench/bench_clip" --benchmark_counters_tabular=true
    echo "== round $round: ONNX Runtime (onnxruntime-node $(cd "$work/node" && node -p "require('onnxruntime-node/package.json').version"))"
    NODE_PATH="$work/node/node_modules" "${nice[@]}" node "$root/bench/clip-ort.js" "$work" "$threads"
    if [ -n "${CLIP_BENCH_CALLERS:-}" ]; then
        echo "== round $round: ours, $CLIP_BENCH_CALLERS callers"
        CLIP_BENCH_PACKAGE="$work/vitb32.mlpackage" CLIP_BENCH_THREADS=$(nproc) \
            CLIP_BENCH_CALLERS=$CLIP_BENCH_CALLERS "${nice[@]}" "$build/bench/bench_clip" \
            --benchmark_filter=callers --benchmark_counters_tabular=true
        echo "== round $round: ONNX Runtime, $CLIP_BENCH_CALLERS callers"
        seconds=10
        start=$(( $(date +%s%3N) + 20000 )) # every process has loaded its session by then
        for _ in $(seq "$CLIP_BENCH_CALLERS"); do
            NODE_PATH="$work/node/node_modules" "${nice[@]}" node "$root/bench/clip-ort.js" "$work" 1 \
                "$start" "$seconds" &
        done | awk -v s=$seconds '{ n += $2 } END { printf "ort: %d callers, %.1f images/s\n", NR, n / s }'
    fi
done
