#!/bin/sh
# Runs a command inside a private session bus with an unlocked keyring of its own (a temporary home), so a
# test of the Secret Service never touches the keyring of whoever runs it.
set -eu
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
# A machine that cannot start a session bus runs the test without one: it then skips with its reason.
if ! command -v dbus-run-session >/dev/null 2>&1 || ! dbus-run-session -- true >/dev/null 2>&1; then
  echo "no private session bus can start here; the keyring test skips" >&2
  exec "$@"
fi
dbus-run-session -- sh -c '
  printf secret | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
  daemon=$!
  # The keyring answers once it owns its name on the bus (at most ten seconds).
  tries=0
  until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true"; do
    tries=$((tries + 1))
    if [ $tries -gt 100 ]; then break; fi
    sleep 0.1
  done
  status=0
  VELMORRA_SECRET_TEST=1 "$@" || status=$?
  kill $daemon 2>/dev/null || true
  wait $daemon 2>/dev/null || true
  exit $status' sh "$@"
