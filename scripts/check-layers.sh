#!/bin/sh
# Fails on an include that breaks the demo's layers (see cmake/layers.cmake).
cd "$(dirname "$0")/.."
exec cmake -DUNCHAINED_ROOT="$(pwd)" -P cmake/check_layers.cmake
