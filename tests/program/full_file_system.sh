#!/bin/sh
# Runs the program with its outputs on a file system that has no room left,
# and checks that the run fails and names every output it lost.
# Usage: full_file_system.sh program work-folder image options...
# (the output base is work-folder/disk/out), run through
# tests/common/in_mount_namespace.sh. Exits 77 (skipped) where no file
# system can be mounted.
set -u
prog=$1
work=$2
image=$3
shift 3
rm -rf "$work"
mkdir -p "$work/disk"
if ! mount -t tmpfs -o size=4k tmpfs "$work/disk" 2>/dev/null; then
  echo "cannot mount a tmpfs here"
  exit 77
fi
# One page of filler takes all the room; new files can still be created.
dd if=/dev/zero of="$work/disk/filler" bs=4096 count=2 2>/dev/null
status=0
# Each output alone, so that every one has text to lose.
for pair in txt=zorvedit_create_txt tsv=zorvedit_create_tsv box=zorvedit_create_boxfile \
  unlv=zorvedit_write_unlv hocr=zorvedit_create_hocr; do
  ext=${pair%%=*}
  "$prog" "$image" "$work/disk/out" "$@" -c "${pair#*=}=1" 2>"$work/err"
  rc=$?
  if [ "$rc" != 1 ]; then
    echo "$ext: exit code $rc, expected 1"
    status=1
  fi
  if ! grep -qx "Error, could not write $work/disk/out.$ext: No space left on device" "$work/err"; then
    echo "$ext: the lost output is not reported"
    cat "$work/err"
    status=1
  fi
done
exit $status
