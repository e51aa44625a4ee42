#!/bin/sh
# Installs `file`, GLib's content guess from Python (python3-gi, gir1.2-glib-2.0 and the
# shared-mime-info database it reads), python3-icu for the binary label writer, and the Debian
# packages whose files the label tables name (every tools/accuracy/packages-*.txt, one package
# a line). Idempotent: installed
# packages are left alone, and nothing runs when all are there. Needs root for apt-get;
# otherwise it only reports.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
missing=""
for p in file python3-gi python3-icu gir1.2-glib-2.0 shared-mime-info $(cat "$here"/packages-*.txt | sort -u); do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q " installed$" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" != 0 ]; then
  echo "accuracy: not root, cannot install:$missing" >&2
  exit 0
fi
apt-get update -o DPkg::Lock::Timeout=600 > /dev/null
# A package this release no longer has is reported, not fatal: its files count as missing.
available=""
for p in $missing; do
  if apt-cache show "$p" > /dev/null 2>&1; then available="$available $p"; else
    echo "accuracy: no package $p here" >&2
  fi
done
[ -z "$available" ] && exit 0
DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
  -o DPkg::Lock::Timeout=600 $available > /dev/null
