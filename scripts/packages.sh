#!/bin/sh
# Installs the Debian packages named in the arguments that are not installed yet: as root with
# apt-get, otherwise through sudo; without either it prints the exact command and stops.
missing=""
for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" = 0 ]; then
    apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
elif command -v sudo >/dev/null 2>&1; then
    sudo apt-get update && sudo DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
else
    echo "These packages are missing. Install them as root with:"
    echo "  apt-get install$missing"
    exit 1
fi
