#!/usr/bin/env bash
# Whole-sort benchmark: generates the corpus once (3,000 files, about 7 GB), then sorts it with
# the basic engine and, with --clip, with a ViT-B/32-sized random CLIP checkpoint.
#   bench/sort.sh [BUILD_DIR] [--clip]
# BUILD_DIR is a build with benchmarks on (default build/release-bench, configured when missing).
# The corpus goes to ${SORT_BENCH_CORPUS:-/tmp/quorrel-sort-corpus}, the checkpoint to
# ${CLIP_BENCH_DIR:-/tmp/quorrel-clip-bench}; nothing of either is committed.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build/release-bench
clip=0
for arg in "$@"; do
    case $arg in
    --clip) clip=1 ;;
    *) build=$arg ;;
    esac
done
corpus=${SORT_BENCH_CORPUS:-/tmp/quorrel-sort-corpus}
work=${CLIP_BENCH_DIR:-/tmp/quorrel-clip-bench}

if [ ! -f "$corpus/.complete" ]; then
    echo "sort-bench: generating the corpus in $corpus" >&2
    rm -rf "$corpus"
    "$root/tools/gen-sort-corpus" "$corpus" >/dev/null
    touch "$corpus/.complete"
fi
if [ ! -x "$build/bench/bench_sort" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORREL_BUILD_APP=OFF \
        -DQUORREL_BUILD_TESTS=OFF -DQUORREL_BUILD_BENCH=ON >/dev/null
fi
cmake --build "$build" --target bench_sort -j 6 >/dev/null

echo "== basic engine"
"$build/bench/bench_sort" "$corpus"
if [ "$clip" = 1 ]; then
    if [ ! -f "$work/vitb32.mlpackage/model.safetensors" ]; then
        echo "sort-bench: making the ViT-B/32-sized checkpoint in $work" >&2
        mkdir -p "$work"
        "$root/tools/clip-reference.py" vitb32 "$work"
    fi
    echo "== CLIP engine (random ViT-B/32-sized weights)"
    "$build/bench/bench_sort" "$corpus" --clip "$work/vitb32.mlpackage"
fi
