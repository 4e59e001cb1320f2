#!/usr/bin/env bash
# Whole-sort benchmark: generates the corpus once (3,000 files, about 7 GB), then sorts it with
# the basic engine and, with --clip, with a ViT-B/32-sized random CLIP checkpoint. Each engine
# sorts the corpus with the hardware profile's window and, in the same run, with the window
# forced to 2, then each kind of file on its own (hard links to a part of the corpus).
#   bench/sort.sh [BUILD_DIR] [--clip]
# BUILD_DIR is a build with benchmarks on (default build/release-bench, configured when missing).
# The corpus goes to ${SORT_BENCH_CORPUS:-/tmp/quorrel-sort-corpus} (${SORT_BENCH_FILES:-3000}
# files), the checkpoint to ${CLIP_BENCH_DIR:-/tmp/quorrel-clip-bench}; nothing of either is
# committed.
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
files=${SORT_BENCH_FILES:-3000}
work=${CLIP_BENCH_DIR:-/tmp/quorrel-clip-bench}

if [ ! -f "$corpus/.complete" ]; then
    echo "sort-bench: generating the corpus in $corpus" >&2
    rm -rf "$corpus"
    "$root/tools/gen-sort-corpus" "$corpus" --files "$files" >/dev/null
    touch "$corpus/.complete"
fi
# One folder per kind, beside the corpus: at most 120 files of each.
kinds=$corpus.kinds
if [ ! -f "$kinds/.complete" ]; then
    rm -rf "$kinds"
    for kind in jpg heic png mp4; do
        mkdir -p "$kinds/$kind"
        # head stops reading after 120 names, so find and sort may end on a broken pipe.
        (find "$corpus" -maxdepth 1 -name "*.$kind" -print0 | sort -z || true) |
            head -z -n 120 | xargs -0 -r ln -t "$kinds/$kind"
    done
    touch "$kinds/.complete"
fi
if [ ! -x "$build/bench/bench_sort" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORREL_BUILD_APP=OFF \
        -DQUORREL_BUILD_TESTS=OFF -DQUORREL_BUILD_BENCH=ON -DQUORREL_WERROR=OFF >/dev/null
fi
cmake --build "$build" --target bench_sort -j 6 >/dev/null

# The whole corpus with the profile's window (and the engine's log), then with 2, then by kind.
sorts() {
    "$build/bench/bench_sort" "$corpus" "$@"
    echo "-- the same corpus with the window forced to 2"
    "$build/bench/bench_sort" "$corpus" "$@" --concurrency 2 --quiet
    for kind in jpg heic png mp4; do
        echo "-- $kind only: the profile's window, then 2"
        "$build/bench/bench_sort" "$kinds/$kind" "$@" --quiet
        "$build/bench/bench_sort" "$kinds/$kind" "$@" --concurrency 2 --quiet
    done
}

echo "== basic engine"
sorts
if [ "$clip" = 1 ]; then
    if [ ! -f "$work/vitb32.mlpackage/model.safetensors" ]; then
        echo "sort-bench: making the ViT-B/32-sized checkpoint in $work" >&2
        mkdir -p "$work"
        "$root/tools/clip-reference.py" vitb32 "$work"
    fi
    echo "== CLIP engine (random ViT-B/32-sized weights)"
    sorts --clip "$work/vitb32.mlpackage"
fi
