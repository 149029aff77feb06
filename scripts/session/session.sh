#!/usr/bin/env bash
# Runs a command inside a private test session: its own Xvfb display with a
# window manager (openbox, on a configuration of its own), its own PulseAudio
# daemon with a null sink, and a Wine prefix of the build folder.
# Everything started here is ended here, by PID, whatever the command does.
#
#   scripts/session/session.sh [--keep-display] BUILD_DIR -- COMMAND [ARGS...]
#
# --keep-display: use $DISPLAY and the user's sound server when there is one.
#
# Exported to COMMAND: DISPLAY, PULSE_SERVER, PULSE_LATENCY_MSEC, WINEPREFIX, WINEDEBUG,
# WINEDLLOVERRIDES, VOLTAMIRE_SESSION_DIR (scratch folder, removed afterwards),
# VOLTAMIRE_PULSE_MONITOR (the null sink's monitor source, for recording),
# VOLTAMIRE_NO_GLX_DISPLAY (a second private X server without GLX, to run the
# program with no OpenGL at all; not with --keep-display).
# VOLTAMIRE_NO_WM=1 leaves the private displays without a window manager.
set -uo pipefail

use_real_display=0
if [ "${1:-}" = "--keep-display" ]; then use_real_display=1; shift; fi
build_dir=$(realpath -m "$1"); shift
[ "${1:-}" = "--" ] && shift

here=$(cd "$(dirname "$0")" && pwd)

# One session at a time per build folder: sessions share its Wine prefix, and
# each ends with `wineserver -k`, which would end the other's programs. The
# lock is on descriptor 9, which no program started here inherits (9>&-).
mkdir -p "$build_dir"
if [ "${VOLTAMIRE_SESSION_LOCK:-}" != "$build_dir/.session.lock" ]; then
  export VOLTAMIRE_SESSION_LOCK="$build_dir/.session.lock"
  exec 9>"$VOLTAMIRE_SESSION_LOCK"
  if ! flock -n 9; then
    echo "session: another session is using $build_dir; waiting for it to end" >&2
    flock 9
  fi
fi
session_dir=$(mktemp -d /tmp/voltamire-session.XXXXXX)
pids=()

cleanup() {
  # The command if it is still running (interrupted), Wine's server for this
  # prefix, then our own daemons, by PID only.
  [ -n "${command_pid:-}" ] && kill "$command_pid" 2>/dev/null
  if [ -n "${WINEPREFIX:-}" ]; then
    WINEPREFIX="$WINEPREFIX" timeout 20 wineserver -k >/dev/null 2>&1
    WINEPREFIX="$WINEPREFIX" timeout 20 wineserver -w >/dev/null 2>&1
  fi
  for ((i=${#pids[@]}-1; i>=0; i--)); do
    kill "${pids[$i]}" 2>/dev/null
  done
  for pid in "${pids[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null
  done
  rm -rf "$session_dir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Display: the user's own for `make run` when asked and present, else a private Xvfb.
if [ $use_real_display -eq 0 ] || [ -z "${DISPLAY:-}" ]; then
  # start_xvfb LOG ARGS...: a private Xvfb on a free display number, whose
  # number it leaves in $display, once it answers. A number another session
  # took at the same moment makes that Xvfb end: the next free one is tried.
  start_xvfb() {
    local log=$1; shift
    for n in $(seq 140 240); do
      [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
      # -noreset: the server does not start over when its last client (the
      # check below, the window manager) leaves, refusing connections meanwhile.
      Xvfb ":$n" -nolisten tcp -noreset "$@" >"$log" 2>&1 9>&- &
      local pid=$!
      for _ in $(seq 100); do
        if ! kill -0 "$pid" 2>/dev/null; then break; fi
        if DISPLAY=":$n" xprop -root >/dev/null 2>&1; then
          pids+=("$pid")
          display=$n
          return 0
        fi
        sleep 0.1
      done
      kill "$pid" 2>/dev/null
      wait "$pid" 2>/dev/null
    done
    echo "session: no private X server could start" >&2
    cat "$log" >&2
    exit 1
  }
  # start_wm DISPLAY: openbox on that display, as on a user's desktop, with
  # the session's configuration (openbox.xml beside this script) and the session folder
  # as its home: no file of the user's is read or written. Returns once it
  # manages the display.
  start_wm() {
    [ "${VOLTAMIRE_NO_WM:-0}" = 1 ] && return 0
    HOME="$session_dir" XDG_CONFIG_HOME="$session_dir/config" XDG_CACHE_HOME="$session_dir/cache" \
      XDG_DATA_HOME="$session_dir/data" DISPLAY="$1" \
      openbox --sm-disable --config-file "$here/openbox.xml" >>"$session_dir/openbox.log" 2>&1 9>&- &
    pids+=($!)
    for _ in $(seq 100); do
      DISPLAY="$1" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && return 0
      kill -0 "${pids[-1]}" 2>/dev/null || break
      sleep 0.1
    done
    echo "session: openbox did not start on $1" >&2
    cat "$session_dir/openbox.log" >&2
    exit 1
  }
  start_xvfb "$session_dir/xvfb.log" -screen 0 1280x1024x24 +extension GLX +extension RANDR
  export DISPLAY=":$display"
  start_wm "$DISPLAY"
  start_xvfb "$session_dir/xvfb-no-glx.log" -screen 0 1024x768x24 -extension GLX
  export VOLTAMIRE_NO_GLX_DISPLAY=":$display"
  start_wm "$VOLTAMIRE_NO_GLX_DISPLAY"
fi

# Sound: a private PulseAudio with a null sink (its monitor can be recorded);
# on the user's own display the user's own sound server plays the music.
if [ $use_real_display -eq 1 ] && [ -n "${DISPLAY:-}" ]; then
  start_pulse=0
else
  start_pulse=1
fi
if [ $start_pulse -eq 1 ]; then
export PULSE_RUNTIME_PATH="$session_dir/pulse"
mkdir -p "$PULSE_RUNTIME_PATH"
cat >"$session_dir/pulse.pa" <<PA
load-module module-native-protocol-unix auth-anonymous=1 socket=$session_dir/pulse/native
load-module module-null-sink sink_name=voltamire_null rate=44100
set-default-sink voltamire_null
PA
HOME="$session_dir" pulseaudio -n -F "$session_dir/pulse.pa" --daemonize=no --exit-idle-time=-1 \
  --disallow-exit --use-pid-file=no --system=false >"$session_dir/pulse.log" 2>&1 9>&- &
pids+=($!)
export PULSE_SERVER="unix:$session_dir/pulse/native"
export VOLTAMIRE_PULSE_MONITOR="voltamire_null.monitor"
for _ in $(seq 100); do
  [ -S "$session_dir/pulse/native" ] && break
  kill -0 "${pids[-1]}" 2>/dev/null || { echo "session: pulseaudio did not start (sound tests will see no device)" >&2; cat "$session_dir/pulse.log" >&2; break; }
  sleep 0.1
done
fi

# Wine 8 asks PulseAudio to hold only three of its 10 ms periods (30 ms) of a
# stream, so its feeding thread, which has no raised priority on Linux, must
# never wait longer than that: on a busy machine the sound breaks up. A larger
# target length for every stream of the session (libpulse's own setting) lets
# the stream ride over such waits; empty leaves Wine's choice.
export PULSE_LATENCY_MSEC="${PULSE_LATENCY_MSEC-100}"

# Wine: one prefix per build folder, created once.
export WINEPREFIX="$build_dir/wineprefix"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEARCH=win32
export VOLTAMIRE_SESSION_DIR="$session_dir"
"$here/wineprefix.sh" "$WINEPREFIX" 9>&- || exit 1

# The command runs in a session of its own, which Linux's automatic grouping
# makes a scheduling group of its own: the processor is shared fairly between
# it and other work (builds, busy loops) before it is shared among threads, so
# Wine's sound threads are not kept waiting behind every busy thread started
# beside it. Its input stays ours (a job started with & would read /dev/null).
setsid -w "$@" 9>&- <&0 &
command_pid=$!
wait "$command_pid"
exit $?
