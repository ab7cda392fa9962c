#!/usr/bin/env bash
# Installs Debian packages with apt-get, as root: run by another user, it
# raises itself with sudo; where there is no sudo, it says to run it as root.
# The other scripts install through it, so each of them works the same for a
# user with sudo and as root in a container or CI without it.
#   scripts/apt-install.sh PACKAGE...    names, or .deb files as ./path
. "$(dirname "$0")/help.sh" "$@"
set -euo pipefail
if [ $# = 0 ]; then
  echo "usage: $0 PACKAGE..." >&2
  exit 2
fi
if [ "$(id -u)" != 0 ]; then
  if command -v sudo > /dev/null; then
    exec sudo "$0" "$@"
  fi
  echo "apt-install.sh: installing needs root, and there is no sudo: run $0 $* as root (su -c)" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "$@"
