# Private servers for the scripts that drive or measure the program: an X server, a window
# manager, a D-Bus session bus and the accessibility bus. Source this file. Each start_* waits
# until its server answers (up to SERVER_WAIT seconds, 120 by default, for a busy machine),
# says what failed otherwise and returns non-zero; stop_servers stops exactly what was started
# here.

SERVER_WAIT=${SERVER_WAIT:-120}
server_pids=()

# Polls "$@" until it succeeds; fails when SERVER_WAIT seconds have passed or when the
# process $1 has ended.
server_poll() {
  local pid=$1
  shift
  local end=$((SECONDS + SERVER_WAIT))
  until "$@" >/dev/null 2>&1; do
    kill -0 "$pid" 2>/dev/null || return 1
    ((SECONDS >= end)) && return 1
    sleep 0.2
  done
}

# A whole line (the server writes it once it is ready) in file $1.
line_written() { [[ -s $1 && -z $(tail -c1 "$1") ]]; }

# start_xvfb <work folder> [screen]: an X server on a free display; exports DISPLAY.
start_xvfb() {
  local work=$1 screen=${2:-1024x768x24}
  : >"$work/xvfb.display"
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$work/xvfb.display" >"$work/xvfb.log" 2>&1 &
  local pid=$!
  server_pids+=("$pid")
  if ! server_poll "$pid" line_written "$work/xvfb.display"; then
    echo "Xvfb did not announce a display within ${SERVER_WAIT}s: $(cat "$work/xvfb.log")" >&2
    return 1
  fi
  export DISPLAY=:$(tr -dc '0-9' <"$work/xvfb.display")
  if ! server_poll "$pid" xdpyinfo -display "$DISPLAY"; then
    echo "Xvfb on $DISPLAY did not answer xdpyinfo within ${SERVER_WAIT}s: $(cat "$work/xvfb.log")" >&2
    return 1
  fi
}

wm_answers() { wmctrl -m; }

# start_openbox <work folder>: the openbox window manager on $DISPLAY, with its own home (so
# Debian's configuration, never a user's); answers once it names itself to the clients.
start_openbox() {
  local work=$1
  mkdir -p "$work/openbox-home"
  HOME=$work/openbox-home XDG_CONFIG_HOME=$work/openbox-home openbox --sm-disable >"$work/openbox.log" 2>&1 &
  local pid=$!
  server_pids+=("$pid")
  if ! server_poll "$pid" wm_answers; then
    echo "openbox on $DISPLAY did not answer within ${SERVER_WAIT}s: $(cat "$work/openbox.log")" >&2
    return 1
  fi
}

bus_answers() {
  dbus-send --session --print-reply --dest="$1" "$2" org.freedesktop.DBus.Peer.Ping
}

# start_session_bus <work folder>: a D-Bus session bus; exports DBUS_SESSION_BUS_ADDRESS.
start_session_bus() {
  local work=$1
  : >"$work/bus.address"
  dbus-daemon --session --address="unix:dir=$work" --nofork --nopidfile --print-address=3 3>"$work/bus.address" >"$work/bus.log" 2>&1 &
  local pid=$!
  server_pids+=("$pid")
  if ! server_poll "$pid" line_written "$work/bus.address"; then
    echo "the D-Bus session bus did not give its address within ${SERVER_WAIT}s: $(cat "$work/bus.log")" >&2
    return 1
  fi
  export DBUS_SESSION_BUS_ADDRESS=$(head -1 "$work/bus.address")
  if ! server_poll "$pid" bus_answers org.freedesktop.DBus /org/freedesktop/DBus; then
    echo "the D-Bus session bus did not answer within ${SERVER_WAIT}s: $(cat "$work/bus.log")" >&2
    return 1
  fi
}

a11y_bus_owned() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus | grep -q 'boolean true'
}

# start_a11y_bus <work folder>: the accessibility bus on the session bus, switched on as a
# screen reader switches it on (needs start_session_bus and, for X clients, DISPLAY).
start_a11y_bus() {
  local work=$1
  /usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/a11y.log" 2>&1 &
  local pid=$!
  server_pids+=("$pid")
  # Asked before it owns its name, the session bus would start a second launcher of its own.
  if ! server_poll "$pid" a11y_bus_owned || ! server_poll "$pid" dbus-send --session --print-reply \
    --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress; then
    echo "the accessibility bus did not answer within ${SERVER_WAIT}s: $(cat "$work/a11y.log")" >&2
    return 1
  fi
  if ! dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
    string:org.a11y.Status string:IsEnabled variant:boolean:true >/dev/null; then
    echo "could not switch the accessibility bus on" >&2
    return 1
  fi
}

# Stops the servers in the reverse order of their start.
stop_servers() {
  local i pid
  for ((i = ${#server_pids[@]} - 1; i >= 0; i--)); do
    pid=${server_pids[i]}
    if kill -0 "$pid" 2>/dev/null; then
      kill "$pid" 2>/dev/null
      wait "$pid" 2>/dev/null
    fi
  done
  server_pids=()
}
