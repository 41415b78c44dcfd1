# Sourced by the Wine checks: waiting for a window of a program under Wine.
# window_named PATTERN: the first window whose title matches, within 60 s (empty when none).
window_named() {
  local id=""
  for _ in $(seq 120); do
    id="$(xdotool search --name "$1" 2>/dev/null | head -n1 || true)"
    [ -n "$id" ] && break
    sleep 0.5
  done
  echo "$id"
}
