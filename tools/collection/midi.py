"""Standard MIDI files (format 0, one channel's notes) for the song generator.

A part is a list of notes (start beat, length in beats, MIDI key, velocity);
write_part turns it into a file that fluidsynth renders.
"""

import struct

TICKS_PER_BEAT = 480


def _var_len(value):
    """A MIDI variable-length quantity."""
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(out))


def write_part(path, notes, tempo_bpm, program, channel=0, tail_beats=4.0):
    """Writes the notes as a one-track MIDI file.

    notes: iterable of (start_beat, length_beats, key, velocity).
    program: General MIDI program 0..127 (ignored on channel 9, the drums).
    The file ends tail_beats after the last note, so that releases ring out.
    """
    events = []  # (tick, order, bytes); note-offs sort before note-ons at one tick
    for start, length, key, velocity in notes:
        on = int(round(start * TICKS_PER_BEAT))
        off = max(on + 1, int(round((start + length) * TICKS_PER_BEAT)))
        events.append((on, 1, bytes([0x90 | channel, key, velocity])))
        events.append((off, 0, bytes([0x80 | channel, key, 0])))
    events.sort(key=lambda e: (e[0], e[1], e[2]))
    end_tick = (events[-1][0] if events else 0) + int(tail_beats * TICKS_PER_BEAT)

    track = bytearray()
    micros = int(round(60_000_000 / tempo_bpm))
    track += _var_len(0) + b"\xFF\x51\x03" + micros.to_bytes(3, "big")
    if channel != 9:
        track += _var_len(0) + bytes([0xC0 | channel, program])
    # No reverb and no chorus send: the generator adds its own space.
    track += _var_len(0) + bytes([0xB0 | channel, 91, 0])
    track += _var_len(0) + bytes([0xB0 | channel, 93, 0])
    # Centre the synthesiser's pan; the generator pans the rendered part.
    track += _var_len(0) + bytes([0xB0 | channel, 10, 64])
    now = 0
    for tick, _, data in events:
        track += _var_len(tick - now) + data
        now = tick
    track += _var_len(end_tick - now) + b"\xFF\x2F\x00"

    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, TICKS_PER_BEAT))
        f.write(b"MTrk" + struct.pack(">I", len(track)) + bytes(track))
