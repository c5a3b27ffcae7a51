#!/usr/bin/env bash
# The main job: sets up the machine, builds, and runs the whole system
# against the stand-in service on loopback. Everything the demo writes stays
# in build/demo/ (its own settings file, key set, hives, cache, database,
# installation folder and screenshots), so it never touches this user's own
# settings.
#
#   scripts/demo.sh              # with a display: you use the browser
#   scripts/demo.sh --headless   # the roads run by themselves, screenshots
#
# 1. A key set for an installation and its service; the installation made by
#    scripts/install.sh into build/demo/install (both add-on libraries
#    registered in the demo's hives).
# 2. The stand-in service corvane-service with its demo data on
#    127.0.0.1:8787, the demo sites on 127.0.0.1:8788 (the browser host maps
#    their made-up names there).
# 3. The browser host corvane-browser on a demo signup page and a demo login
#    page. With a display you click the start button, confirm in the
#    service's page, and watch the form fill; close the browser to go on.
#    Without one (or with --headless) the form-fill road runs by itself and
#    screenshots before and after the fill are written and named.
# 4. The updater renovo, from the installation folder, updating it to the
#    service's current version (the question answered "y").
set -euo pipefail
cd "$(dirname "$0")/.."

headless=0
[[ "${1:-}" == "--headless" ]] && headless=1
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then headless=1; fi

./scripts/setup.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)" --target corvane-keys corvane-reg \
  corvane-regsvr corvane-service corvane-browser renovo kyx_parlo vey_lumeno

bin=build
tool() { find "$bin" -name "$1" -type f -perm -u+x -not -path '*/demo/*' | head -n1; }
keys_tool=$(tool corvane-keys)
service=$(tool corvane-service)

demo="$PWD/build/demo"
port=${CORVANE_DEMO_PORT:-8787}
demo_port=${CORVANE_DEMO_SITES_PORT:-8788}
mkdir -p "$demo" && chmod 700 "$demo"
export CORVANE_SETTINGS="$demo/settings.ini"

if [[ ! -f "$demo/keys/service_public.der" ]]; then
  echo "== making a key set for the installation and its service"
  "$keys_tool" generate "$demo/keys"
fi

cat > "$CORVANE_SETTINGS" <<INI
; Settings of the demo (scripts/demo.sh). Paths are relative to this file.
[hosts]
service = http://127.0.0.1:$port
partner = http://127.0.0.1:$port
update = http://127.0.0.1:$port

[keys]
service_public_key = keys/service_public.der
client_private_key = keys/client_private.der
phone_token_key = keys/phone_token.key
update_public_key = keys/update_public.b64

[paths]
user_hive = hives/user.db
machine_hive = hives/machine.db
cache = cache

[updater]
; every timer and pause of the update run 20 times faster
time_scale = 20

[browser]
; the demo's own browsing profile, kept between demo runs
profile = browser-profile
; the demo sites' made-up names go to the demo listener
host_map = MAP *.example.co.kr 127.0.0.1:$demo_port, MAP *.example.kr 127.0.0.1:$demo_port, MAP *.example.com 127.0.0.1:$demo_port

[service]
listen = 127.0.0.1:$port
demo_listen = 127.0.0.1:$demo_port
database = service.db
service_private_key = keys/service_private.der
client_public_key = keys/client_public.der
phone_token_key = keys/phone_token.key
update_signing_key = keys/update_signing.b64
account_key = keys/account.key
INI

echo "== checking the settings and the keys"
"$keys_tool" check --service

echo "== the installation (version 1.3.8.0), add-ons registered"
install="$demo/install"
rm -rf "$install" "$demo/hives"
./scripts/install.sh "$install" --build "$bin" \
  --no-autostart
"$install/corvane-reg" query 'HKCU\Software\Corvane\Mirelo'

echo "== starting the stand-in service on 127.0.0.1:$port (demo sites :$demo_port)"
"$service" serve > "$demo/service.log" 2>&1 &
service_pid=$!
trap 'kill "$service_pid" 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do
  if curl -fs -o /dev/null "http://127.0.0.1:$port/data/site/list.json"; then break; fi
  sleep 0.1
done

signup=http://shop.example.co.kr/join.html
login=http://login.example.com/index.html
browser="$install/corvane-browser"
if [[ $headless -eq 0 ]]; then
  echo "== the browser host on a demo signup page and a demo login page"
  echo "   signup page: click the start button, confirm in the service's page"
  echo "   (inside the page), watch the form fill;"
  echo "   login page: click the green LOGIN icon, click 로그인 in the small window"
  echo "   that opens, watch the login go out (the toast shows bottom-right);"
  echo "   close the browser windows to go on"
  "$browser" "$signup" "$login" 2> "$demo/browser.log" || true
else
  shots="$demo/screenshots"
  mkdir -p "$shots"
  echo "== the form-fill road, headless, on $signup"
  "$browser" --headless --timeout 30 \
    --open "$signup" \
    --wait '#kyx_start_button' \
    --screenshot "$shots/1-signup-start-button.png" \
    --click '#kyx_start_button > img' \
    --window /html/kyx_view.html \
    --wait '#confirm:not([disabled])' \
    --tab \
    --screenshot "$shots/2-service-page.png" \
    --window /html/kyx_view.html \
    --eval "document.getElementById('confirm').click()" \
    --tab \
    --wait-gone 'iframe' \
    --eval "[...document.querySelectorAll('input:not([type=radio]):not([type=checkbox]), select')].map(e => (e.name || e.id) + '=' + e.value).join(' ')" \
    --screenshot "$shots/3-signup-filled.png" \
    2> "$demo/browser.log" || { echo "the form-fill road failed:"; cat "$demo/browser.log"; exit 1; }
  echo "   screenshots: $shots/1-signup-start-button.png (before),"
  echo "                $shots/2-service-page.png (the service's page),"
  echo "                $shots/3-signup-filled.png (after the fill)"

  echo "== the sign-in road, headless, on $login"
  "$browser" --headless --timeout 30 \
    --open "$login" \
    --wait "#jov_start_button img[alt='휴대폰번호로 로그인']" \
    --screenshot "$shots/4-login-start-icon.png" \
    --click "#jov_start_button img[alt='휴대폰번호로 로그인']" \
    --window /html/dralo_view_ax.html \
    --wait '#confirm:not([disabled])' \
    --screenshot "$shots/5-web-view.png" \
    --click '#confirm' \
    --tab \
    --wait '#echo' \
    --eval "[...document.querySelectorAll('#echo tr')].map(r => r.cells[0].textContent + '=' + (r.cells[0].textContent.endsWith('_pw') ? '(' + r.cells[1].textContent.length + ' characters)' : r.cells[1].textContent)).join(' ')" \
    --screenshot "$shots/6-login-submitted.png" \
    2> "$demo/browser.log" || { echo "the sign-in road failed:"; cat "$demo/browser.log"; exit 1; }
  echo "   screenshots: $shots/4-login-start-icon.png (the start icon),"
  echo "                $shots/5-web-view.png (the service's account page),"
  echo "                $shots/6-login-submitted.png (what the site received)"
fi

echo "== renovo: one update run from the installation folder (answering y)"
echo y | "$install/renovo" --text

echo "== the installation folder after the run"
(cd "$install" && find . -type f | sort)
echo "== what the service received"
"$service" reports
