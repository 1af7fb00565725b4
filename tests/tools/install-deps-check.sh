#!/usr/bin/env bash
# tools/install-deps.sh on a machine where a package is missing, with stand-ins for id, dpkg-query, apt-get
# and sudo: as root it runs apt-get itself; as another user it goes through sudo, and without sudo it stops
# with a message that says to run it as root. Usage: install-deps-check.sh path/to/install-deps.sh
set -u
script="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

# A PATH of stand-ins only: uid $1, sudo present when $2 is 1. Calls go to $work/calls.
setup() {
  rm -rf "$work/bin" "$work/calls"
  mkdir -p "$work/bin"
  for tool in grep cat; do ln -s "$(command -v $tool)" "$work/bin/$tool"; done
  printf '#!/bin/bash\n[ "$1" = -u ] && echo %s\n' "$1" >"$work/bin/id"
  # Every package is installed but xauth, so one is missing.
  cat >"$work/bin/dpkg-query" <<'FAKE'
#!/bin/bash
named=0
for a; do case "$a" in -f*Package*) named=1 ;; esac; done
for a; do
  case "$a" in
    -*) ;;
    xauth) ;;
    *) if [ $named = 1 ]; then echo "$a installed"; else printf installed; fi ;;
  esac
done
FAKE
  printf '#!/bin/bash\necho "apt-get $*" >>%s/calls\n' "$work" >"$work/bin/apt-get"
  if [ "$2" = 1 ]; then
    printf '#!/bin/bash\necho "sudo $1" >>%s/calls\n"$@"\n' "$work" >"$work/bin/sudo"
  fi
  chmod +x "$work"/bin/*
}

run() {
  PATH="$work/bin" /bin/bash "$script" >"$work/out" 2>&1
}

check() {
  if ! eval "$1"; then
    echo "FAILED: $2"
    cat "$work/out"
    [ -f "$work/calls" ] && cat "$work/calls"
    failures=$((failures + 1))
  fi
}

# As root, with or without sudo: apt-get directly.
for with_sudo in 0 1; do
  setup 0 $with_sudo
  run; status=$?
  check '[ $status -eq 0 ]' "root (sudo $with_sudo) installs"
  check 'grep -qx "apt-get install -y -qq --no-install-recommends xauth" "$work/calls"' "root (sudo $with_sudo) installs the missing package"
  check '! grep -q "^sudo" "$work/calls"' "root (sudo $with_sudo) does not use sudo"
done

# Another user: through sudo.
setup 1000 1
run; status=$?
check '[ $status -eq 0 ]' "a user with sudo installs"
check 'grep -q "^sudo apt-get" "$work/calls"' "a user goes through sudo"

# Another user without sudo: a clear refusal, nothing run.
setup 1000 0
run; status=$?
check '[ $status -ne 0 ]' "a user without sudo is refused"
check 'grep -q "as root" "$work/out"' "the refusal says to run it as root"
check '[ ! -f "$work/calls" ]' "nothing was run without sudo"

exit $((failures > 0))
