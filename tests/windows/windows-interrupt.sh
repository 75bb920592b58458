#!/usr/bin/env bash
# Interrupts the .exe under Wine while it writes the image, as Ctrl-C in its console does: Wine
# turns a SIGINT into the console's Ctrl-C event. The even dump is a FIFO that holds the run
# after its first bytes. The partial image must be gone and the run must end with the status
# that Ctrl-C gives on Windows, 0xC000013A, of which a POSIX parent sees the low byte.
#
# Usage: windows-interrupt.sh TOOL.exe EMULATOR [WORD...]
set -euo pipefail

tool=$1
shift
emulator=("$@")
control_c_exit=$((0xC000013A & 0xFF))

scratch=$(mktemp -d -t windows-interrupt-XXXXXXXX)
run=
cleanup() {
  [[ -n $run ]] && kill -KILL "$run" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() {
  echo "windows-interrupt: $*" >&2
  exit 1
}

cd "$scratch"
mkfifo MT32A.BIN
head -c 32768 /dev/zero | tr '\0' '\132' >MT32B.BIN
# Opened for reading and writing, the FIFO does not wait for the tool, and stays open while the
# tool waits for more than these first bytes.
exec 3<>MT32A.BIN
printf 'first bytes of the even dump' >&3

"${emulator[@]}" "$tool" >stdout 2>stderr &
run=$!
for ((tries = 0; tries < 600; tries++)); do
  [[ -e MT32_CONTROL.ROM ]] && break
  kill -0 "$run" 2>/dev/null || fail "the run ended before it opened the image"
  sleep 0.1
done
[[ -e MT32_CONTROL.ROM ]] || fail "the run never opened the image"
# The image is open and the run waits for the dump: this is the moment of the Ctrl-C.
sleep 0.5
kill -INT "$run"
status=0
wait "$run" || status=$?
run=

[[ $status -eq $control_c_exit ]] || fail "the run ended with $status, not $control_c_exit as on Ctrl-C"
# The image is deleted as its last handle closes, which Wine's server does for the ended process
# a moment after the process is seen to end.
for ((tries = 0; tries < 50; tries++)); do
  [[ -e MT32_CONTROL.ROM ]] || break
  sleep 0.1
done
[[ ! -e MT32_CONTROL.ROM ]] || fail "the partial image is still there"
[[ ! -s stdout && ! -s stderr ]] || fail "the run said something: $(cat stdout stderr)"
cmp -s MT32B.BIN <(head -c 32768 /dev/zero | tr '\0' '\132') || fail "MT32B.BIN was changed"
echo "windows-interrupt: the partial image was removed and the run ended as on Ctrl-C"
