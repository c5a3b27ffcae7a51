#!/usr/bin/env bash
# Lays out an installation folder and registers the add-on libraries.
#
#   scripts/install.sh PREFIX [--build DIR] [--user] [--no-autostart]
#
# PREFIX gets kyx_parlo.so, vey_lumeno.so, renovo, the tools (corvane-regsvr,
# corvane-reg, corvane-keys, corvane-browser when built) and the marker file
# dralo_lumeno.so by which the updater knows its installation folder. Both
# libraries are then registered with corvane-regsvr, into the hives that the
# settings file names (CORVANE_SETTINGS, else
# ${XDG_CONFIG_HOME:-~/.config}/corvane/settings.ini); the installed version
# 1.3.8.0 is written to HKCU\Software\Corvane\Mirelo; and the updater's
# autostart entry goes to ${XDG_CONFIG_HOME:-~/.config}/autostart.
#
#   --build DIR      where the built files are (default: build)
#   --user           register the classes for this user only
#   --no-autostart   leave the autostart entry out
#
# scripts/uninstall.sh is the counterpart.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)

usage() {
  sed -n '2,20p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

prefix=""
build="$repo/build"
per_user=0
autostart=1
while [[ $# -gt 0 ]]; do
  case "$1" in
    --build) [[ $# -ge 2 ]] || usage; build=$2; shift 2 ;;
    --user) per_user=1; shift ;;
    --no-autostart) autostart=0; shift ;;
    -h|--help) usage ;;
    -*) echo "install.sh: unknown option $1" >&2; usage ;;
    *) [[ -z "$prefix" ]] || usage; prefix=$1; shift ;;
  esac
done
[[ -n "$prefix" ]] || usage

# The newest built file of that name under the build folder.
built() {
  find "$build" -name "$1" -type f -not -path '*/demo/*' -printf '%T@ %p\n' 2>/dev/null |
    sort -n | tail -n1 | cut -d' ' -f2-
}

declare -A files
for name in kyx_parlo.so vey_lumeno.so renovo corvane-regsvr corvane-reg corvane-keys corvane-browser; do
  files[$name]=$(built "$name")
done
for required in kyx_parlo.so corvane-regsvr; do
  if [[ -z "${files[$required]}" ]]; then
    echo "install.sh: $required is not built under $build" >&2
    exit 1
  fi
done

mkdir -p "$prefix"
prefix=$(cd "$prefix" && pwd)
for name in "${!files[@]}"; do
  src=${files[$name]}
  if [[ -z "$src" ]]; then
    echo "install.sh: $name is not built; left out" >&2
    continue
  fi
  install -m 0755 "$src" "$prefix/$name"
done
: > "$prefix/dralo_lumeno.so"

regsvr="$prefix/corvane-regsvr"
for library in kyx_parlo.so vey_lumeno.so; do
  [[ -f "$prefix/$library" ]] || continue
  if [[ $per_user -eq 1 ]]; then
    "$regsvr" /n /i:user "$prefix/$library"
  else
    "$regsvr" "$prefix/$library"
  fi
done

if [[ -x "$prefix/corvane-reg" ]]; then
  "$prefix/corvane-reg" add 'HKCU\Software\Corvane\Mirelo' /v version /t REG_SZ \
    /d 1.3.8.0 /f >/dev/null
fi

if [[ $autostart -eq 1 && -f "$prefix/renovo" ]]; then
  case "$prefix" in
    *[\"\`\$\\]*|*$'\n'*)
      echo "install.sh: the folder's path cannot go into the autostart entry; left out" >&2 ;;
    *)
      dir="${XDG_CONFIG_HOME:-$HOME/.config}/autostart"
      mkdir -p "$dir"
      template=$(<"$repo/packaging/renovo.desktop.in")
      printf '%s\n' "${template//@RENOVO@/\"$prefix/renovo\"}" \
        > "$dir/corvane-renovo.desktop"
      ;;
  esac
fi
echo "Installed in $prefix"
