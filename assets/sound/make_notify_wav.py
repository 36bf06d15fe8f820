#!/usr/bin/env python3
"""Writes notify.wav: a short two-note chime (about 0.7 s, 22,050 Hz, 16-bit
mono) played for a received alarm whose own sound file is not on this
computer. Run it again after changing the notes: python3 make_notify_wav.py"""
import math
import os
import struct
import wave

RATE = 22050
# (start in seconds, frequency in Hz): E6 then B5 softly, like a small bell.
NOTES = [(0.0, 1318.5), (0.16, 987.8)]
LENGTH = 0.72


def sample(t):
    value = 0.0
    for start, freq in NOTES:
        if t < start:
            continue
        u = t - start
        attack = min(1.0, u / 0.004)
        decay = math.exp(-u * 6.5)
        # The fundamental with a quieter octave and twelfth give the bell tone.
        tone = (math.sin(2 * math.pi * freq * u)
                + 0.30 * math.sin(2 * math.pi * 2 * freq * u) * math.exp(-u * 9)
                + 0.12 * math.sin(2 * math.pi * 3 * freq * u) * math.exp(-u * 14))
        value += 0.33 * attack * decay * tone
    # Fade the tail out so the sound ends without a click.
    tail = max(0.0, min(1.0, (LENGTH - t) / 0.08))
    return value * tail


def main():
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "notify.wav")
    frames = bytearray()
    for i in range(int(RATE * LENGTH)):
        v = max(-1.0, min(1.0, sample(i / RATE)))
        frames += struct.pack("<h", int(v * 32767))
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(bytes(frames))


if __name__ == "__main__":
    main()
