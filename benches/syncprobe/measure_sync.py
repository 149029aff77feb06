#!/usr/bin/env python3
"""Measures how long after a synced note is heard its callback runs.

Run inside scripts/session/session.sh: records the null sink's monitor with parec while
syncprobe.exe plays isolated hits under Wine, then pairs each scheduled hit with its
callback and its onset in the recording. Prints figures; fails only when there is
nothing to measure.

Clocks. Every time here is the host's CLOCK_MONOTONIC_RAW: the recorder stamps
each chunk it reads from parec with it, and syncprobe stamps each callback with
QueryPerformanceCounter, which Wine reads from that same clock (checked on each
run: a callback's line reaches us a fraction of a millisecond after its stamp).
The sink renders at a steady rate, so frame n of the recording is rendered at
a + b*n; a chunk can reach us late but hardly ever early, so (a, b) is the line
along the earliest arrivals (see render_clock); its slope also absorbs the few
hundred ppm by which the sink's clock (CLOCK_MONOTONIC, slewed by NTP) runs
against the raw one. An onset's time is the moment the sink rendered its first
non-zero frame (the sink is digital: silence is exactly zero). What remains
uncertain is the sink's render-ahead block and the monitor's fragment, both
asked to be 2 ms (the sink's latency is printed).

MEASURE_SYNC_PAREC replaces parec's latency option (e.g. --latency-msec=500, so
that the sink runs at the latency Wine's stream asks for, as on a desktop where
nobody records; empty leaves parec 2 s fragments, which keep the null sink
rendering far ahead). MEASURE_SYNC_VERBOSE=1 prints every hit.

`measure_sync.py SYNCPROBE.EXE SECONDS plain` measures the probe's plain player
(the same hits through a bare waveOut loop, no syncs): dropouts only.

Dropouts: the hits are scheduled at known output samples, so an onset that
comes later than the schedule says, counted from the first one, shows silence
inserted by an underrun somewhere between the player and the sink.
"""
import os
import select
import subprocess
import sys
import time

import numpy as np

RATE = 44100
SILENCE_BEFORE_ONSET = 2000  # frames of digital silence that precede each hit


def now_us():
    return time.clock_gettime_ns(time.CLOCK_MONOTONIC_RAW) / 1000.0


def record(probe_cmd, monitor):
    # The recorder asks for its own latency: PULSE_LATENCY_MSEC, which the
    # session gives Wine's streams, would override it.
    rec_env = {k: v for k, v in os.environ.items() if k != 'PULSE_LATENCY_MSEC'}
    rec = subprocess.Popen(['parec', '-d', monitor, '--raw', '--format=s16le', '--rate=%d' % RATE,
                            '--channels=2'] + os.environ.get('MEASURE_SYNC_PAREC', '--latency-msec=2').split(),
                           stdout=subprocess.PIPE, env=rec_env)
    audio = bytearray()
    chunks = []  # (frames received so far, arrival time)
    lines = []   # (arrival time, text)
    sink_latency = None

    def drain_recorder(timeout):
        ready, _, _ = select.select([rec.stdout], [], [], timeout)
        if ready:
            data = os.read(rec.stdout.fileno(), 1 << 16)
            chunks.append((len(audio) // 4 + len(data) // 4, now_us()))
            audio.extend(data)

    start = time.monotonic()
    while time.monotonic() - start < 1.0:  # the stream settles before the probe starts
        drain_recorder(0.05)
    probe = subprocess.Popen(probe_cmd, stdout=subprocess.PIPE)
    pending = b''
    open_fds = {rec.stdout.fileno(): 'rec', probe.stdout.fileno(): 'probe'}
    asked_latency = False
    while True:
        ready, _, _ = select.select(list(open_fds), [], [], 0.05)
        t = now_us()
        for fd in ready:
            data = os.read(fd, 1 << 16)
            if open_fds[fd] == 'rec':
                chunks.append((len(audio) // 4 + len(data) // 4, t))
                audio.extend(data)
            elif data:
                pending += data
                *complete, pending = pending.split(b'\n')
                lines.extend((t, line.decode()) for line in complete)
            else:
                del open_fds[fd]
        if probe.stdout.fileno() not in open_fds:
            break
        if not asked_latency and any(l.startswith('sync 2 ') for _, l in lines):
            asked_latency = True
            sink_latency = subprocess.run(['pactl', 'list', 'sinks'], capture_output=True,
                                          text=True).stdout
    probe.wait()
    end = time.monotonic()
    while time.monotonic() - end < 0.3:
        drain_recorder(0.05)
    rec.terminate()
    rec.wait()
    return np.frombuffer(bytes(audio[:len(audio) // 4 * 4]), dtype='<i2').reshape(-1, 2), chunks, \
        lines, sink_latency


def render_clock(chunks, window=RATE // 2):
    """The line a + b*frames along the earliest arrivals: the earliest arrival
    in each half second of frames, a Theil-Sen line through those (robust to
    the odd chunk that the sink renders further ahead), and the line's offset
    at their median residual."""
    frames = np.array([c[0] for c in chunks], dtype=float)
    times = np.array([c[1] for c in chunks])
    y = times - frames * (1e6 / RATE)  # small numbers
    xs, ys = [], []
    for start in range(0, int(frames[-1]), window):
        sel = (frames >= start) & (frames < start + window)
        if sel.sum() > 10:
            i = np.flatnonzero(sel)[np.argmin(y[sel])]
            xs.append(frames[i])
            ys.append(y[i])
    xs, ys = np.array(xs), np.array(ys)
    slopes = [(ys[k] - ys[j]) / (xs[k] - xs[j])
              for j in range(len(xs)) for k in range(j + 1, len(xs))]
    slope = float(np.median(slopes))
    offset = float(np.median(ys - slope * xs))
    b = 1e6 / RATE + slope
    lateness = times - (offset + frames * b)
    return offset, b, lateness


def onsets(audio):
    loud = np.flatnonzero(np.any(audio != 0, axis=1))
    if loud.size == 0:
        return np.array([], dtype=int)
    starts = [loud[0]] + [loud[i] for i in range(1, loud.size)
                          if loud[i] - loud[i - 1] > SILENCE_BEFORE_ONSET]
    return np.array(starts)


def match_onsets(schedule, heard):
    """The onset of each scheduled hit, or None. Hits follow each other as
    scheduled, except that a dropout delays (or skips) the sound after it:
    each hit's onset is the first one from a little before where the previous
    hit's onset and the schedule put it. A dropout inside a burst splits it in
    two onsets; the second is passed over, the next hit being rows away."""
    matched = []
    expected = None
    for k, sample in enumerate(schedule):
        if expected is None:
            candidates = heard
        else:
            candidates = heard[heard >= expected - RATE // 10]
        if len(candidates) == 0:
            matched.append(None)
            continue
        onset = int(candidates[0])
        matched.append(onset)
        if k + 1 < len(schedule):
            expected = onset + schedule[k + 1] - sample
    return matched


def main():
    if len(sys.argv) < 2:
        sys.exit('usage: measure_sync.py SYNCPROBE.EXE [SECONDS [plain]]')
    seconds = sys.argv[2] if len(sys.argv) > 2 else '20'
    plain = sys.argv[3:4] == ['plain']
    monitor = os.environ.get('VOLTAMIRE_PULSE_MONITOR')
    if not monitor:
        sys.exit('measure_sync: run inside scripts/session/session.sh')
    audio, chunks, lines, sinks = record(['wine', sys.argv[1], seconds] + (['plain'] if plain else []),
                                         monitor)
    if os.environ.get('MEASURE_SYNC_DUMP'):
        np.savez(os.environ['MEASURE_SYNC_DUMP'], audio=audio, chunks=np.array(chunks),
                 lines=np.array([l for _, l in lines]), line_times=np.array([t for t, _ in lines]))

    schedule = [int(l.split()[2]) for _, l in lines if l.startswith('hit ')]
    syncs = [(t, float(l.split()[2])) for t, l in lines if l.startswith('sync ')]
    heard = onsets(audio)
    print('hits scheduled %d, callbacks %d, onsets recorded %d' %
          (len(schedule), len(syncs), len(heard)))
    if not schedule or len(heard) == 0 or not (syncs or plain):
        sys.exit('measure_sync: nothing to pair (no sound or no callback)')
    matched = match_onsets(schedule, heard)
    n = len(schedule) if plain else min(len(schedule), len(syncs))
    found = [k for k in range(n) if matched[k] is not None]
    if not found:
        sys.exit('measure_sync: no onset matches the schedule')
    k0 = found[0]
    spacing_error = np.array([matched[k] - matched[k0] - (schedule[k] - schedule[k0]) for k in found])
    steps = np.diff(spacing_error)
    minutes = (schedule[found[-1]] - schedule[k0]) / RATE / 60 if len(found) > 1 else 0
    print('dropouts between hits: %d inserting %.1f ms of silence, %d skipping %.1f ms of sound'
          ' (%.1f a minute over %.0f s)' %
          (np.sum(steps > 0), np.sum(steps[steps > 0]) * 1e3 / RATE,
           np.sum(steps < 0), -np.sum(steps[steps < 0]) * 1e3 / RATE,
           np.sum(steps != 0) / minutes if minutes else 0, minutes * 60))

    if plain:
        return
    a, b, lateness = render_clock(chunks)
    print('recorder clock: %+.0f ppm against 44.1 kHz; chunk arrival after render: '
          'median %.2f ms, 95%% %.2f ms' % ((b * RATE / 1e6 - 1) * 1e6,
                                            np.median(lateness) / 1e3,
                                            np.percentile(lateness, 95) / 1e3))
    pipe = np.array([arrived - stamped for arrived, stamped in syncs])
    print('clock check (callback line arrival - its stamp): median %.2f ms, worst %.2f ms' %
          (np.median(pipe) / 1e3, np.max(pipe) / 1e3))
    if sinks:
        for block in sinks.split('\n\n'):
            if 'voltamire_null' in block:
                for line in block.splitlines():
                    if 'Latency' in line:
                        print('null sink:', line.strip())

    heard_us = a + b * np.array([matched[k] for k in found], dtype=float)
    delay_ms = (np.array([syncs[k][1] for k in found]) - heard_us) / 1e3
    print('sync delay (callback - onset heard), %d of %d hits: min %.1f ms, median %.1f ms, '
          '95%% %.1f ms, worst %.1f ms' % (len(found), len(schedule), np.min(delay_ms),
                                           np.median(delay_ms), np.percentile(delay_ms, 95),
                                           np.max(delay_ms)))
    if os.environ.get('MEASURE_SYNC_VERBOSE'):
        for i, k in enumerate(found):
            print('  hit %3d at %6.2f s: delay %6.1f ms, onset off schedule by %+d frames' %
                  (k + 1, schedule[k] / RATE, delay_ms[i], spacing_error[i]))
    if len(syncs) < len(schedule) or len(found) < n:
        print('note: %d hits without a callback, %d without a matching onset' %
              (len(schedule) - len(syncs), n - len(found)))


if __name__ == '__main__':
    main()
