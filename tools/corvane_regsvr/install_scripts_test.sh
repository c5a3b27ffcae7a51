#!/usr/bin/env bash
# Runs scripts/install.sh and scripts/uninstall.sh against a temporary
# installation folder, settings file, hives and autostart folder, and
# checks what they leave behind.
#   install_scripts_test.sh REPO BUILD_DIR
set -uo pipefail
repo=$1
build=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/corvane-install-XXXXXX")
trap 'rm -rf "$work"' EXIT
export CORVANE_SETTINGS="$work/settings.ini"
export XDG_CONFIG_HOME="$work/config"
printf '[paths]\nuser_hive = %s/user.db\nmachine_hive = %s/machine.db\n' "$work" "$work" \
  > "$CORVANE_SETTINGS"

passed=0
failed=0
check() {  # check DESCRIPTION COMMAND...
  local what=$1
  shift
  if "$@" >/dev/null 2>&1; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $what"
  fi
}
reg() { "$build_reg" query "$@"; }
build_reg=$(find "$build" -name corvane-reg -type f -perm -u+x | head -n1)
clsid='{5D2E7A41-3C9B-4F06-8E1A-2B7C9D4E6F10}'
bho='HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Explorer\Browser Helper Objects'

prefix="$work/install dir"
check "install runs" "$repo/scripts/install.sh" "$prefix" --build "$build"
for f in kyx_parlo.so vey_lumeno.so renovo corvane-regsvr dralo_lumeno.so; do
  check "$f installed" test -f "$prefix/$f"
done
check "library is executable" test -x "$prefix/kyx_parlo.so"
check "class registered with the installed path" \
  bash -c "'$build_reg' query 'HKCR\\CLSID\\$clsid\\InprocServer32' /ve | grep -qF '$prefix/kyx_parlo.so'"
check "browser helper object key" reg "$bho\\$clsid"
check "sign-in helper object key" reg "$bho\\{8A1C5E37-4D9B-4E62-A3F7-6B2E8C1D9A54}"
check "installed version" \
  bash -c "'$build_reg' query 'HKCU\\Software\\Corvane\\Mirelo' /v version | grep -q 1.3.8.0"
check "autostart entry" grep -qF "Exec=\"$prefix/renovo\"" "$XDG_CONFIG_HOME/autostart/corvane-renovo.desktop"

check "uninstall runs" "$repo/scripts/uninstall.sh" "$prefix"
check "class gone" bash -c "! '$build_reg' query 'HKCR\\CLSID\\$clsid'"
check "helper key gone" bash -c "! '$build_reg' query '$bho\\$clsid'"
check "helper parent kept" reg "$bho"
check "folder removed" test ! -e "$prefix"
check "autostart entry removed" test ! -e "$XDG_CONFIG_HOME/autostart/corvane-renovo.desktop"

check "per-user install runs" "$repo/scripts/install.sh" "$prefix" --build "$build" --user --no-autostart
check "per-user class in the user's classes" reg "HKCU\\Software\\Classes\\CLSID\\$clsid"
check "no machine-wide class" bash -c "! '$build_reg' query 'HKCR\\CLSID\\$clsid'"
check "no autostart with --no-autostart" test ! -e "$XDG_CONFIG_HOME/autostart/corvane-renovo.desktop"
check "per-user uninstall runs" "$repo/scripts/uninstall.sh" "$prefix" --user
check "folder removed again" test ! -e "$prefix"
check "missing folder is an error" bash -c "! '$repo/scripts/uninstall.sh' '$work/nothing-here'"

echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
