#!/usr/bin/env bash
# control-rom-check.exe under Wine, given further reads whose names lie outside the ANSI code page
# (Cyrillic, outside Windows-1252): the tool takes its arguments from the UTF-16 command line and
# opens them by their UTF-16 names, so the read is found and compared, and a missing one is named
# in UTF-8.
#
# Usage: windows-unicode-read.sh control-rom-check.exe EMULATOR [WORD...]
set -euo pipefail

tool=$1
shift
emulator=("$@")
# Wine turns the command line into UTF-16 by the locale's character set: in the C locale, which a
# release's build sets, the Cyrillic bytes would reach the tool as other letters. A Windows user's
# console hands the tool UTF-16 itself.
export LC_ALL=C.UTF-8

scratch=$(mktemp -d -t windows-unicode-read-XXXXXXXX)
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "windows-unicode-read: $*" >&2
  exit 1
}

cd "$scratch"
head -c 32768 /dev/urandom >MT32A.BIN
head -c 32768 /dev/urandom >MT32B.BIN
cp MT32B.BIN 'чтение-2.BIN'

status=0
timeout 60 "${emulator[@]}" "$tool" 'чтение-2.BIN' >stdout 2>stderr || status=$?
[[ $status -eq 0 ]] || fail "the run with the read ended $status: $(cat stdout stderr)"
expected=$'MT32B.BIN: reads-agree: the dump and its further read agree in every byte.\r\n'
expected+=$'No fault found in MT32A.BIN and MT32B.BIN, with none of MT32A.BIN and 1 further read of MT32B.BIN compared.\r\n'
[[ $(cat stdout) == "${expected%$'\n'}" && ! -s stderr ]] || fail "the run said: $(cat stdout stderr)"

status=0
timeout 60 "${emulator[@]}" "$tool" 'чтение-2.BIN' 'нет.bin' >stdout 2>stderr || status=$?
[[ $status -eq 2 ]] || fail "the run with a missing read ended $status, not 2"
[[ ! -s stdout && $(cat stderr) == $'нет.bin not found.\r' ]] ||
  fail "the run with a missing read said: $(cat stdout stderr)"
echo "windows-unicode-read: a read named outside the ANSI code page was compared, and a missing one named"
