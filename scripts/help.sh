#!/usr/bin/env bash
# Read by every script first (". scripts/help.sh "$@""): with --help or -h,
# prints the comment at the top of the script as its usage and ends it.
if [ "${1:-}" = --help ] || [ "${1:-}" = -h ]; then
  echo "usage: $0"
  sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"
  exit 0
fi
