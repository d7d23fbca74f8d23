#!/bin/sh
# The show in a web browser: builds the page into build-web/ and serves it on 127.0.0.1.
#   sh scripts/web.sh             build, then serve (port 8070, or UNCHAINED_WEB_PORT)
#   sh scripts/web.sh --no-serve  only build
#   sh scripts/web.sh --test      build, build the native recorder (or take UNCHAINED_RECORD) and
#                                 compare the page with it in headless Chromium
set -e
cd "$(dirname "$0")/.."
case "${1-}" in
    "") mode=serve ;;
    --no-serve) mode=build ;;
    --test) mode=test ;;
    *) echo "usage: sh scripts/web.sh [--no-serve | --test]" >&2; exit 64 ;;
esac
packages=$(cat scripts/web-packages.txt)
if [ "$mode" = test ]; then
    packages="$packages $(cat scripts/build-packages.txt scripts/web-test-packages.txt)"
fi
sh scripts/packages.sh $packages

# Debian's emscripten finds its JavaScript modules only through NODE_PATH.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
emcmake cmake -S frontend/web -B build-web -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build-web -j 6

case "$mode" in
serve)
    echo "Open the URL below in a browser; Ctrl-C stops the server."
    exec python3 frontend/web/serve.py build-web "${UNCHAINED_WEB_PORT:-8070}"
    ;;
test)
    recorder="${UNCHAINED_RECORD-}"
    if [ -z "$recorder" ]; then
        cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DUNCHAINED_TESTS=OFF -DUNCHAINED_BENCHMARKS=OFF
        cmake --build build -j 6 --target unchained-record
        recorder=build/unchained-record
    fi
    # Debian's python3, which has python3-websocket.
    python=/usr/bin/python3
    [ -x "$python" ] || python=python3
    exec "$python" tests/web/web_test.py build-web "$recorder" -v
    ;;
esac
