#!/usr/bin/env bash
# Runs each console tool's .exe under Wine as Explorer does on a double-click, with a console
# window of its own, and checks that after its message it asks for Enter and waits for it; and
# that in a console it shares with a command prompt it ends by itself. Uses the emulator's
# WINEPREFIX and a display of its own.
#
# Usage: windows-double-click.sh COMBINER.exe CHECKER.exe SPLITTER.exe CONSOLE-TEXT.exe EMULATOR
#   [WORD...]
# where CONSOLE-TEXT.exe is the helper built from windows-console-text.cpp, and EMULATOR the
# build's command that runs Windows programs.
set -euo pipefail

declare -A exe_of=([control-rom-combiner]=$1 [control-rom-check]=$2 [control-rom-split]=$3)
console_text=$4
shift 4
wine=("$@")
prompt='Press Enter to close this window.'

# They are among the Windows suite's tools: without one the case fails, rather than pass unseen.
for program in Xvfb xdotool; do
  if ! command -v "$program" >/dev/null; then
    echo "windows-double-click: $program is not installed (Debian's packages xvfb and xdotool)" >&2
    exit 1
  fi
done

scratch=$(mktemp -d -t windows-double-click-XXXXXXXX)
# Every process that this run starts names it on its command line, and no other process does.
marker=${scratch##*/}
xvfb=

# The processes whose command line holds the text. Wine runs each Windows process as a Linux
# process of its own, outside this script's process group, so this is how they are found.
processes_naming() {
  local proc
  for proc in /proc/[0-9]*; do
    if [[ $( (tr '\0' ' ' <"$proc/cmdline") 2>/dev/null) == *"$1"* ]]; then
      echo "${proc#/proc/}"
    fi
  done
}

cleanup() {
  local pid
  # The shell would report each job killed here as an error.
  exec 2>/dev/null
  for pid in $(processes_naming "$marker"); do
    kill -KILL "$pid" 2>/dev/null || true
  done
  if [[ -n $xvfb ]]; then
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The whole run ends well within the time that CTest gives it, so that it always cleans up.
budget=$((SECONDS + 240))

# Runs the command until it succeeds, for at most $1 seconds.
await() {
  local deadline=$((SECONDS + $1 < budget ? SECONDS + $1 : budget))
  shift
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.2
  done
}

running() { kill -0 "$1" 2>/dev/null; }
ended() { ! running "$1"; }

# Whether a process started from the .exe at the Windows path is running.
tool_running() { [[ -n $(processes_naming "$1") ]]; }
tool_ended() { ! tool_running "$1"; }

Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$scratch/display" >/dev/null 2>&1 &
xvfb=$!
await 30 test -s "$scratch/display" || fail "Xvfb did not start"
DISPLAY=":$(<"$scratch/display")"
export DISPLAY

# Dumps whose lanes tell apart, and the image they make: each is of one value, which the checker
# names.
mkdir "$scratch/lanes" "$scratch/sound" "$scratch/none"
head -c 32768 /dev/zero | tr '\0' A >"$scratch/lanes/MT32A.BIN"
head -c 32768 /dev/zero | tr '\0' B >"$scratch/lanes/MT32B.BIN"
printf 'AB%.0s' $(seq 32768) >"$scratch/expected.rom"
image_written() { cmp -s "$1/MT32_CONTROL.ROM" "$scratch/expected.rom"; }
# Dumps in which the checker finds no fault: the same pseudo-random bytes on every run.
perl -e 'srand 24; for my $name (@ARGV) { open my $dump, ">:raw", $name or die;
  print $dump pack("C*", map { int rand 256 } 1 .. 32768) }' \
  "$scratch/sound/MT32A.BIN" "$scratch/sound/MT32B.BIN"

# A folder as a user leaves it: the tool's .exe copied next to the dumps (those of the folder
# named, none for "none"). Sets $exe to the .exe's path as Windows programs see it, and $name to
# its file name.
make_folder() {
  local folder=$1 tool=$2 dumps=$3
  name=$tool.exe
  mkdir "$scratch/$folder"
  cp "${exe_of[$tool]}" "$scratch/$folder/$name"
  cp -R "$scratch/$dumps/." "$scratch/$folder"
  exe=$(timeout 60 "${wine[@]}" winepath -w "$scratch/$folder/$name" 2>/dev/null) || true
  [[ -n $exe ]] || fail "winepath gives no Windows path for $scratch/$folder"
}

# Starts the command under Wine in the folder, on a Wine desktop of its own. The prefix's default
# desktop may have been made by a Wine process with no display, as the suite's first one is, and
# then no console window can open on it. Sets $launcher.
launch() {
  local folder=$1
  shift
  (cd "$scratch/$folder" && exec "${wine[@]}" explorer "/desktop=$marker-$folder,800x600" "$@") \
    </dev/null >"$scratch/$folder.log" 2>&1 &
  launcher=$!
}

# The console's text once it ends in the prompt. Empty rows above the first text go, and the
# shell drops those below the last; the blank rows between the message and the prompt stay.
console_text() {
  text=$(timeout 20 "${wine[@]}" "$console_text" "$1" </dev/null 2>/dev/null |
    tr -d '\r' | sed '/./,$!d') && [[ $text == *"$prompt" ]]
}

started_or_ended() { tool_running "$exe" || ended "$launcher"; }

# Double-clicked: the folder, the tool, its dumps, whether the image is written (the combiner's
# runs; "folder" makes a folder of the image's name), the key that ends the wait, and the message
# before the prompt. Ctrl-C at the prompt ends the run as well, and must leave the whole image in
# place: only a partial one is removed. The checker waits as the combiner does, whether it found
# nothing or a dump is missing, and so does the splitter. "\n" in a message ends a line. The
# checker breaks its findings to fit the console's 80 columns.
double_click_cases=(
  "image-written control-rom-combiner lanes yes Return Done."
  "image-written-ctrl-c control-rom-combiner lanes yes ctrl+c Done."
  "image-name-is-a-folder control-rom-combiner lanes folder Return Can't open output file !!"
  "check-no-fault control-rom-check sound no Return No fault found in MT32A.BIN and MT32B.BIN."
  "check-dumps-missing control-rom-check none no Return MT32A.BIN not found.\nMT32B.BIN not found."
  "check-findings-fit control-rom-check lanes no Return MT32A.BIN: text: it is text, not a raw binary dump: save the read as binary\n  (.bin).\nMT32B.BIN: text: it is text, not a raw binary dump: save the read as binary\n  (.bin)."
  "split-image-missing control-rom-split none no Return MT32_CONTROL.ROM not found."
)
for case in "${double_click_cases[@]}"; do
  read -r folder tool dumps writes key message <<<"$case"
  message=${message//\\n/$'\n'}
  make_folder "$folder" "$tool" "$dumps"
  if [[ $writes == folder ]]; then
    mkdir "$scratch/$folder/MT32_CONTROL.ROM"
  fi
  # Like Explorer, "start /unix" runs the .exe in its own folder, in a new console.
  launch "$folder" start /wait /unix "$scratch/$folder/$name"
  await 60 started_or_ended || fail "$folder: the .exe did not start"
  if [[ $writes == yes ]]; then
    await 60 image_written "$scratch/$folder" || fail "$folder: no complete image appeared"
  fi
  # The tool does its work in milliseconds: still running seconds later, it is waiting. Only then
  # may the console be joined to be read, since the tool counts its console's processes at exit.
  sleep 2
  running "$launcher" || fail "$folder: the run ended without waiting"
  if ! await 30 console_text "$exe"; then
    fail "$folder: the console does not end in \"$prompt\"; it shows: ${text:-nothing}"
  fi
  # One blank line between them, whether or not the message ends its line.
  [[ $text == "$message"$'\n\n'"$prompt" ]] ||
    fail "$folder: the console shows $(printf %q "$text"), not message, blank line, prompt"
  running "$launcher" || fail "$folder: the run ended without Enter"
  echo "ok: $folder: after \"$message\" the window asks for Enter and waits"

  # The console window's title is the .exe's path. No window manager runs, so focusing the window
  # stands for the click that would activate it.
  await 30 xdotool search --onlyvisible --name "$marker.$folder.${name%.exe}" \
    >"$scratch/window" || fail "$folder: no console window to type into"
  window=$(head -n 1 "$scratch/window")
  timeout 10 xdotool windowfocus --sync "$window" || fail "$folder: the window takes no focus"
  xdotool key "$key"
  await 30 ended "$launcher" || fail "$folder: $key did not end the run"
  wait "$launcher" || true
  await 10 tool_ended "$exe" || fail "$folder: the .exe still runs after $key"
  if [[ $writes == yes ]]; then
    image_written "$scratch/$folder" || fail "$folder: the image is gone after $key"
  elif [[ $writes == no && -e $scratch/$folder/MT32_CONTROL.ROM ]]; then
    fail "$folder: $tool made an image"
  fi
  echo "ok: $folder: $key ends the run"
done

# Started by a command prompt, a tool shares its console and must not wait: the folder, the
# tool, its dumps, and whether it writes the image.
shared_console_cases=(
  "shared-console control-rom-combiner lanes yes"
  "shared-console-check control-rom-check sound no"
)
for case in "${shared_console_cases[@]}"; do
  read -r folder tool dumps writes <<<"$case"
  make_folder "$folder" "$tool" "$dumps"
  launch "$folder" start /wait cmd /c "$exe"
  await 60 ended "$launcher" || fail "$folder: the run did not end by itself"
  wait "$launcher" || true
  if [[ $writes == yes ]]; then
    image_written "$scratch/$folder" || fail "$folder: no complete image"
  fi
  echo "ok: $folder: in a command prompt's console the run ends by itself"
done
