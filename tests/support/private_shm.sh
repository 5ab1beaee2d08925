#!/bin/sh
# Runs a command with a /dev/shm of its own (a private mount namespace; needs root). The station's shared
# memory objects have fixed names, so stations run side by side only when each has its own /dev/shm.
#   private_shm.sh COMMAND [ARGUMENT...]
exec unshare -m --propagation private sh -c 'mount -t tmpfs -o size=16m vamo-shm /dev/shm && exec "$@"' sh "$@"
