#!/usr/bin/env bash
# Runs a command with one more playback device on the audio bench of the
# test environment: a null sink described as "PhonaroHeadset" (its monitor
# becomes a capture device), which the device rules take for a headset.
# The sink goes again afterwards. Without a PulseAudio server to talk to
# the command runs as it is.
#
#   with-headset-sink.sh <command...>
set -uo pipefail
module=""
if [ -n "${PULSE_SERVER:-}" ] && command -v pactl >/dev/null; then
  module=$(pactl load-module module-null-sink sink_name=phonaro_headset rate=48000 \
    sink_properties=device.description=PhonaroHeadset 2>/dev/null) || module=""
fi
unload() { [ -n "$module" ] && pactl unload-module "$module" >/dev/null 2>&1; module=""; }
trap unload EXIT
trap 'exit 143' TERM INT
"$@"
