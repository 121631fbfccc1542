#!/usr/bin/env bash
# Runs a Windows program under Wine the way ctest expects a native one to run:
#   wine-run.sh --prefix DIR [--raw] [--stdin FILE] PROGRAM.exe [ARGS...]
# DIR is a Wine prefix of our own; it is created on first use. The program
# reads FILE as its standard input (/dev/null without --stdin). --raw hands
# its output on byte for byte, as a test that compares it needs: without it
# the CRs of Windows line ends are taken out.
#
# Wine's own output goes to files rather than to our stdout/stderr: wineserver
# and its helpers outlive the program and would keep a pipe open for seconds,
# which stalls whoever reads it (ctest, execute_process). The files are copied
# to our stdout/stderr afterwards, without the CRs of Windows line ends.
set -euo pipefail

if [[ $# -lt 3 || $1 != --prefix ]]; then
  echo "usage: wine-run.sh --prefix DIR [--raw] [--stdin FILE] PROGRAM [ARGS...]" >&2
  exit 2
fi
export WINEPREFIX
WINEPREFIX=$(realpath -m "$2")
shift 2
raw=0
input=/dev/null
while [[ $# -gt 0 ]]; do
  case $1 in
    --raw) raw=1; shift ;;
    --stdin) [[ $# -ge 2 ]] || { echo "wine-run.sh: --stdin needs a file" >&2; exit 2; }
             input=$2; shift 2 ;;
    *) break ;;
  esac
done
[[ $# -ge 1 ]] || { echo "wine-run.sh: no program to run" >&2; exit 2; }

export WINEDEBUG=-all
# No desktop menu entries, and no attempt to install Mono or Gecko.
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree,mshtml="
# Wine links the Windows user folders (Desktop, Documents, ...) into $HOME;
# keep them inside the prefix so that tests never touch the real home.
export HOME=$WINEPREFIX/home

# Setting up a prefix takes seconds. The first caller does it while concurrent
# ones wait on the lock. Wine must not inherit the lock's descriptor, or the
# wineserver it starts would hold the lock for as long as it lives.
ready=$WINEPREFIX/.zolf-ready
if [[ ! -e $ready ]]; then
  mkdir -p "$HOME"
  exec 9>"$WINEPREFIX.lock"
  flock 9
  if [[ ! -e $ready ]]; then
    # wineserver -w waits until the registry has been written out.
    if ! { wineboot -i && wineserver -w; } >"$WINEPREFIX.init.log" 2>&1 9>&-; then
      echo "wine-run.sh: setting up the Wine prefix $WINEPREFIX failed:" >&2
      cat "$WINEPREFIX.init.log" >&2
      exit 1
    fi
    touch "$ready"
  fi
  exec 9>&-
fi

out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT

# Debian's wineserver quits (and shuts Wine's helper processes down) as soon
# as the last program exits, so a program started right then waits seconds
# for the shutdown. Starting the server ourselves with a few seconds of
# persistence keeps it up across a ctest run. It is a no-op when one runs.
wineserver -p5 </dev/null >/dev/null 2>&1 || true

# Under load Wine's start.exe now and then fails to start the program at
# all ("ShellExecuteEx failed: Internal error"), before it has read or
# written anything: start it again, a few times at most.
run_program() {
  local attempt
  for attempt in 1 2 3; do
    status=0
    wine "$@" <"$input" >"$out" 2>"$err" || status=$?
    [[ $status != 0 ]] && grep -q '^ShellExecuteEx failed' "$out" "$err" 2>/dev/null || return 0
    echo "wine-run.sh: Wine could not start $1 (attempt $attempt); starting it again" >>"$WINEPREFIX.retries.log"
    sleep 1
  done
}

run_program "$@"
if [[ $raw == 1 ]]; then
  cat "$out"
  cat "$err" >&2
  exit "$status"
fi
# Under load Wine itself now and then dies of a signal after the program
# has ended (a test binary that printed its verdict): run such a program
# once more, so that only a crash that repeats fails.
if [[ $status -ge 128 ]] && grep -q '^\[  PASSED  \]' "$out" && ! grep -q '^\[  FAILED  \]' "$out"; then
  echo "wine-run.sh: Wine exited with status $status after the program passed; running it again" >&2
  run_program "$@"
fi
tr -d '\r' <"$out"
tr -d '\r' <"$err" >&2
exit "$status"
