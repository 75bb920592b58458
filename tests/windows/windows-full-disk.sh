#!/usr/bin/env bash
# Runs the .exe under Wine in a folder on a file system too small for the image: a tmpfs of
# 100 KiB that holds the two full dumps. The run must say that the image could not be written,
# end with status 1, leave no image and leave the dumps as they were. For control-rom-split the
# tmpfs holds the image instead, which leaves room for its first chip file but not its second:
# the run must say so, end with status 1 and leave the image alone in the folder. The Windows
# suite runs inside Wine and cannot mount anything itself, hence this script on the host side.
#
# The tmpfs is mounted in a mount namespace of its own, and the Wine server has to be started in
# there: it is the server that opens files for Windows programs, and one that runs elsewhere does
# not see the tmpfs. So this run has a Wine prefix of its own, made on the ordinary disk, whose
# server is stopped before the run and started afresh inside the namespace by the run itself.
# It skips where mounting is not permitted (no root, no CAP_SYS_ADMIN), and fails where a tool
# that it needs is missing.
#
# Usage: windows-full-disk.sh TOOL.exe EMULATOR [WORD...]
set -euo pipefail

tool=$(realpath "$1")
shift
splits=false
[[ ${tool##*/} == control-rom-split.exe ]] && splits=true
# 25 pages of 4 KiB. The dumps take 16 of them, which leaves 36,864 bytes: room for part of the
# 65,536-byte image but not for all of it, so the image's one write is cut short rather than
# refused outright. The cut write is the one whose error is easy to lose.
disk_size=100k
image_size=65536

# They are among the Windows suite's tools: without one the case fails, rather than pass unseen.
# It skips only where the system forbids mounting.
declare -A package_of=([unshare]=util-linux [mount]=mount [wineserver]=wine)
for program in unshare mount wineserver; do
  if ! command -v "$program" >/dev/null; then
    echo "windows-full-disk: $program is not installed (Debian's package ${package_of[$program]})" >&2
    exit 1
  fi
done

scratch=$(mktemp -d -t windows-full-disk-XXXXXXXX)
prefix=$scratch/wine-prefix
disk=$scratch/disk
inner=
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe=d
# The build's emulator names the build's prefix, whose server runs outside the namespace.
emulator=()
for word in "$@"; do
  [[ $word == WINEPREFIX=* ]] && word=WINEPREFIX=$prefix
  emulator+=("$word")
done

cleanup() {
  set +e
  exec 2>/dev/null
  [[ -n $inner ]] && kill -TERM "$inner"
  # Its server and its processes; the tmpfs goes with the last process in the namespace.
  [[ -d $prefix ]] && wineserver -k
  [[ -n $inner ]] && wait "$inner"
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
fail() {
  echo "windows-full-disk: $*" >&2
  exit 1
}

mkdir "$disk" "$scratch/after" "$scratch/before"
# shellcheck disable=SC2016 # $1 is the probing shell's.
if ! refusal=$(unshare -m sh -c 'mount --make-rprivate / && mount -t tmpfs -o size=1k tmpfs "$1"' \
  probe "$disk" 2>&1); then
  echo "SKIP: cannot mount a tmpfs in a mount namespace of its own (that needs root or" \
    "CAP_SYS_ADMIN, and / a mount point, which a chroot lacks): $refusal"
  exit 77
fi

# Dumps whose lanes tell apart, and the image they make; the files that go onto the tmpfs.
head -c 32768 /dev/zero | tr '\0' A >"$scratch/MT32A.BIN"
head -c 32768 /dev/zero | tr '\0' B >"$scratch/MT32B.BIN"
printf 'AB%.0s' $(seq 32768) >"$scratch/expected.rom"
if $splits; then
  cp "$scratch/expected.rom" "$scratch/before/MT32_CONTROL.ROM"
else
  cp "$scratch/MT32A.BIN" "$scratch/MT32B.BIN" "$scratch/before"
fi

# Made here, on the ordinary disk, as making it is slow; then its server must be gone, or the run
# would reach it instead of starting its own inside the namespace.
timeout 180 "${emulator[@]}" wineboot </dev/null >/dev/null 2>&1 || fail "Wine made no prefix"
wineserver -k 2>/dev/null || true
timeout 30 wineserver -w || fail "the Wine server of the new prefix does not end"

# In the namespace: the tmpfs with the dumps on it, the run, and a copy of what the run left
# there, taken out before the tmpfs goes. Fails only where the run could not be set up.
in_namespace() {
  set -euo pipefail
  # Not local: the trap that unmounts the tmpfs runs as the shell exits.
  scratch=$1 disk=$2 disk_size=$3 image_size=$4 tool=$5 splits=$6
  shift 6
  mount --make-rprivate /
  mount -t tmpfs -o "size=$disk_size" tmpfs "$disk"
  trap 'wineserver -k 2>/dev/null; wineserver -w; cd /; umount "$disk" || umount -l "$disk"' EXIT
  cp -R "$scratch/before/." "$disk"
  local free
  free=$(df -B1 --output=avail "$disk" | tail -n 1)
  # Beside the image, the first chip file of 32,768 bytes fits, and the second does not.
  if ((free == 0 || free >= image_size)) || { $splits && ((free < image_size / 2)); }; then
    echo "the $disk_size tmpfs has $free bytes free beside $(ls "$disk"), not part of the image" >&2
    return 1
  fi
  local status=0
  (cd "$disk" && exec timeout 60 "$@" "$tool") </dev/null >"$scratch/stdout" 2>"$scratch/stderr" ||
    status=$?
  echo "$status" >"$scratch/status"
  cp -a "$disk/." "$scratch/after"
}
unshare -m bash -c "$(declare -f in_namespace); in_namespace \"\$@\"" in_namespace \
  "$scratch" "$disk" "$disk_size" "$image_size" "$tool" "$splits" "${emulator[@]}" &
inner=$!
status=0
wait "$inner" || status=$?
inner=
((status == 0)) || fail "the run on the full disk could not be set up"

# The file's text as the shell would quote it, with its line ends and all.
quoted() {
  local text
  text=$(cat "$1" && printf x)
  printf %q "${text%x}"
}

# Every way in which the run went wrong, so that a failure shows the whole outcome.
faults=()
status=$(<"$scratch/status")
((status == 1)) || faults+=("it ended with status $status, not 1")
[[ ! -s $scratch/stdout ]] || faults+=("it printed $(quoted "$scratch/stdout") on stdout")
message='Error writing MT32_CONTROL.ROM.'
$splits && message='Error writing MT32B-27C256.BIN. No file was changed.'
cmp -s "$scratch/stderr" <(printf '%s\r\n' "$message") ||
  faults+=("it said $(quoted "$scratch/stderr") on stderr, not the write error")
if $splits; then
  # The image, alone: no chip file and no temporary file.
  diff -r "$scratch/before" "$scratch/after" >/dev/null ||
    faults+=("it left the folder holding $(ls "$scratch/after" | tr '\n' ' ')or changed the image")
elif [[ -e $scratch/after/MT32_CONTROL.ROM ]]; then
  left=$(stat -c %s "$scratch/after/MT32_CONTROL.ROM")
  if cmp -s -n "$left" "$scratch/after/MT32_CONTROL.ROM" "$scratch/expected.rom"; then
    faults+=("it left MT32_CONTROL.ROM: the first $left of the image's $image_size bytes")
  else
    faults+=("it left a MT32_CONTROL.ROM of $left bytes that are not the image's first")
  fi
fi
if ! $splits; then
  for dump in MT32A.BIN MT32B.BIN; do
    cmp -s "$scratch/after/$dump" "$scratch/$dump" || faults+=("$dump was changed")
  done
fi
if ((${#faults[@]} > 0)); then
  for fault in "${faults[@]}"; do
    echo "windows-full-disk: on a full disk $fault" >&2
  done
  exit 1
fi
echo "windows-full-disk: on a full disk the run reported the write error and left no partial file"
