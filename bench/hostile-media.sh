#!/usr/bin/env bash
# Hostile-media benchmark: sorts a generated folder of small hostile files (pictures declaring
# 12288² pixels, pictures in formats no photo loader should read, an MP4 whose sample table
# describes 60M samples, a PDF of 20M text operators, a docx of 16 MiB of tags, a cut-off RAW)
# among ordinary photos, clips and documents, with quorrel-sort at the machine's window. Prints,
# per sort, the peak resident memory, files per second, the steps the watchdog switched off, the
# titled PDFs that kept their titles and whether anything was left in TMPDIR.
# Target: peak at most 1 GB, no step switched off, TMPDIR as it was.
#   bench/hostile-media.sh [--rounds N] [QUORREL_SORT...]
# With several quorrel-sort programs (an older build beside this one, say) the sorts alternate
# between them, round after round. Without one, build/release-bench (or $HOSTILE_BENCH_BUILD) is
# built and used. The folder goes to ${HOSTILE_BENCH_CORPUS:-/tmp/quorrel-hostile-corpus};
# nothing of it is committed.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${HOSTILE_BENCH_BUILD:-$root/build/release-bench}
rounds=1
sorters=()
while [ $# -gt 0 ]; do
    case $1 in
    --rounds) rounds=$2; shift ;;
    *) sorters+=("$1") ;;
    esac
    shift
done
corpus=${HOSTILE_BENCH_CORPUS:-/tmp/quorrel-hostile-corpus}

if [ ! -x "$build/bench/bench_hostile_media" ] || [ ${#sorters[@]} -eq 0 ]; then
    if [ ! -f "$build/CMakeCache.txt" ]; then
        cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORREL_BUILD_APP=OFF \
            -DQUORREL_BUILD_TESTS=OFF -DQUORREL_BUILD_BENCH=ON -DQUORREL_WERROR=OFF >/dev/null
    fi
    cmake --build "$build" --target bench_hostile_media quorrel-sort -j 6 >/dev/null
fi
[ ${#sorters[@]} -gt 0 ] || sorters=("$build/tools/quorrel-sort")

if [ ! -f "$corpus/.complete" ]; then
    echo "hostile-media: generating the folder in $corpus" >&2
    rm -rf "$corpus"
    "$build/bench/bench_hostile_media" "$corpus" >/dev/null
    # Ordinary clips: 5 s of 720p with sound, each with its own comment.
    for i in 0 1 2 3; do
        ffmpeg -v error -f lavfi -i "testsrc2=size=1280x720:rate=30" -f lavfi \
            -i "sine=frequency=$((300 + 100 * i))" -t 5 -c:v libx264 -pix_fmt yuv420p -c:a aac \
            -metadata comment="clip $i" -shortest -y "$corpus/clip-$i.mp4"
    done
    touch "$corpus/.complete"
fi
files=$(find "$corpus" -maxdepth 1 -type f ! -name .complete | wc -l)
titled=$(find "$corpus" -maxdepth 1 -name 'report-*.pdf' | wc -l)

work=$(mktemp -d "${TMPDIR:-/tmp}/quorrel-hostile-run-XXXXXX")
trap 'rm -rf "$work"' EXIT
echo "$files files; $(nproc) processors"
for ((round = 1; round <= rounds; round++)); do
    for sorter in "${sorters[@]}"; do
        rm -rf "$work/out" "$work/tmp"
        mkdir -p "$work/out" "$work/tmp"
        load=$(cut -d' ' -f1-3 /proc/loadavg)
        # A TMPDIR of the sort's own: whatever is in it afterwards, the sort left there.
        status=0
        TMPDIR=$work/tmp /usr/bin/time -f '%M %e' -o "$work/time" \
            "$sorter" "$corpus" --output "$work/out" >/dev/null 2>"$work/log" || status=$?
        read -r peak seconds <"$work/time"
        off=$( (grep -o 'the [a-z]* step hung' "$work/log" || true) | cut -d' ' -f2 | sort -u | paste -sd, -)
        kept=$(grep -c '· quarterly report [0-9] · report-[0-9]*\.pdf$' "$work/log" || true)
        left=$(find "$work/tmp" -mindepth 1 | wc -l)
        leftBytes=$(du -sb "$work/tmp" | cut -f1)
        printf '%s round %d: exit %d · peak %d MB · %.1f files/s (%.1f s) · off: %s · titles %d/%d · TMPDIR: %d left (%d bytes) · load %s\n' \
            "$sorter" "$round" "$status" $((peak / 1024)) "$(echo "$files / $seconds" | bc -l)" \
            "$seconds" "${off:-none}" "$kept" "$titled" "$left" "$leftBytes" "$load"
    done
done
