#!/bin/sh
# Runs a test script in a mount namespace of its own, so that what it
# mounts goes with the test, however it ends.
# Usage: in_mount_namespace.sh script arguments...
# Exits 77 (skipped) where there is no such namespace.
if ! unshare --mount true 2>/dev/null; then
  echo "no mount namespace here"
  exit 77
fi
exec unshare --mount --propagation private sh "$@"
