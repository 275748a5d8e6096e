#!/usr/bin/env bash
# Sets a fresh Debian machine up for Drovmark, builds it, then runs the game ("run") or the tests ("test").
#   tools/bootstrap.sh run [game options]    build and play the sample level of the built-in sample disc
#   tools/bootstrap.sh test [ctest options]  build and run every test (also with no argument)
#   tools/bootstrap.sh install | build       only install what is missing, or install and build (CI builds two trees
#                                            side by side, installing first)
# BUILD_DIR (default build) and DROVMARK_SANITIZE=ON select another build; DROVMARK_WERROR=ON makes every compiler
# warning an error (CI does).
set -euo pipefail
cd "$(dirname "$0")/.."

mode="${1:-test}"
shift || true
# A mistyped mode is told before anything is installed or built.
case "$mode" in
    run | test | install | build) ;;
    *) echo "usage: $0 run [game options] | test [ctest options] | install | build" >&2; exit 2 ;;
esac

packages=(cmake ninja-build g++ pkg-config clang-format libgtest-dev libgmock-dev libbenchmark-dev libmimalloc-dev
          liblua5.1-0-dev libode-dev libsdl2-dev libpng-dev libassimp-dev libsndfile1-dev ffmpeg
          libfreetype-dev fonts-dejavu-core libavcodec-dev time mold libsqlite3-dev libsodium-dev)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
[ "$mode" != install ] || exit 0

build="${BUILD_DIR:-build}"
sanitize="${DROVMARK_SANITIZE:-OFF}"
werror="${DROVMARK_WERROR:-OFF}"
# DROVMARK_DATA_FROM names a build folder whose sample disc and data this build uses instead of its own.
cmake -S . -B "$build" -G Ninja -DDROVMARK_SANITIZE="$sanitize" -DDROVMARK_WERROR="$werror" \
    -DDROVMARK_DATA_FROM="${DROVMARK_DATA_FROM:-}" >/dev/null
# BUILD_TARGETS (default all) builds only the named targets.
# shellcheck disable=SC2086
cmake --build "$build" --parallel "$(nproc)" ${BUILD_TARGETS:+--target $BUILD_TARGETS}

case "$mode" in
    run)
        # The sample level is played unless the options name another level.
        level=(--level=Sample --mode=Story --mission=Sample)
        for option in "$@"; do
            case "$option" in --level | --level=*) level=() ;; esac
        done
        exec "$build/main/game" "${level[@]}" "$@" ;;
    test) cd "$build" && exec ctest --output-on-failure --parallel "$(nproc)" "$@" ;;
    build) ;;
esac
