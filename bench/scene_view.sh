#!/bin/sh
# The scene view benchmark in a virtual display with Mesa's software OpenGL.
# Usage: bench/scene_view.sh [build folder, default build/dev]
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build/dev}
QUORREL_RESOURCES=$here/resources LIBGL_ALWAYS_SOFTWARE=1 \
    xvfb-run -a -s "-screen 0 1280x800x24" "$build/bench/bench_scene_view"
