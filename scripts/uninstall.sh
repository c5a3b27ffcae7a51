#!/usr/bin/env bash
# Unregisters the add-on libraries of an installation folder and removes
# what scripts/install.sh put there, and the updater's autostart entry.
#
#   scripts/uninstall.sh PREFIX [--user]
#
#   --user   the classes were registered for this user only
#
# Only the installed files are removed; the folder itself goes when nothing
# else is left in it.
set -euo pipefail

usage() {
  sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

prefix=""
per_user=0
while [[ $# -gt 0 ]]; do
  case "$1" in
    --user) per_user=1; shift ;;
    -h|--help) usage ;;
    -*) echo "uninstall.sh: unknown option $1" >&2; usage ;;
    *) [[ -z "$prefix" ]] || usage; prefix=$1; shift ;;
  esac
done
[[ -n "$prefix" ]] || usage
if [[ ! -d "$prefix" ]]; then
  echo "uninstall.sh: no folder $prefix" >&2
  exit 1
fi
prefix=$(cd "$prefix" && pwd)

status=0
regsvr="$prefix/corvane-regsvr"
if [[ -x "$regsvr" ]]; then
  for library in vey_lumeno.so kyx_parlo.so; do
    [[ -f "$prefix/$library" ]] || continue
    if [[ $per_user -eq 1 ]]; then
      "$regsvr" /s /u /n /i:user "$prefix/$library" || status=1
    else
      "$regsvr" /s /u "$prefix/$library" || status=1
    fi
  done
else
  echo "uninstall.sh: no corvane-regsvr in $prefix; nothing unregistered" >&2
  status=1
fi

entry="${XDG_CONFIG_HOME:-$HOME/.config}/autostart/corvane-renovo.desktop"
if [[ -f "$entry" ]] && grep -qF "Exec=\"$prefix/renovo\"" "$entry"; then
  rm -f "$entry"
fi

for name in kyx_parlo.so vey_lumeno.so renovo corvane-regsvr corvane-reg \
            corvane-keys corvane-browser dralo_lumeno.so; do
  rm -f "$prefix/$name"
done
rmdir "$prefix" 2>/dev/null || true
[[ $status -eq 0 ]] && echo "Uninstalled from $prefix"
exit $status
