#!/bin/sh
# Draws the benchmark pages onto a file system with room for all of them
# but the last block of the last one, and checks that the run fails and
# names a page it lost: the last bytes of a file are lost only when it is
# closed.
# Usage: pages_on_a_full_file_system.sh drawer work-folder, run through
# tests/common/in_mount_namespace.sh. Exits 77 (skipped) where no file
# system can be mounted.
set -u
drawer=$1
work=$2
rm -rf "$work"
mkdir -p "$work/pages" "$work/disk"
if ! "$drawer" "$work/pages" 2>"$work/err"; then
  echo "the pages cannot be drawn"
  cat "$work/err"
  exit 1
fi
# The blocks of 4096 bytes the pages take, less one.
blocks=-1
for page in "$work"/pages/*.png; do
  blocks=$((blocks + ($(stat -c %s "$page") + 4095) / 4096))
done
if ! mount -t tmpfs -o size=$((blocks * 4))k tmpfs "$work/disk" 2>/dev/null; then
  echo "cannot mount a tmpfs here"
  exit 77
fi
"$drawer" "$work/disk" 2>"$work/err"
rc=$?
status=0
if [ "$rc" != 1 ]; then
  echo "exit code $rc, expected 1"
  status=1
fi
if ! grep -q "^Cannot write $work/disk/[a-z_0-9]*\.png$" "$work/err"; then
  echo "the lost page is not reported"
  status=1
fi
cat "$work/err"
exit $status
