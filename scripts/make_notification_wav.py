#!/usr/bin/env python3
"""Writes client/assets/notification.wav: two short soft sine tones, 16-bit mono PCM."""
import math
import pathlib
import struct
import wave

RATE = 22050
out = pathlib.Path(__file__).resolve().parent.parent / "client" / "assets" / "notification.wav"
frames = bytearray()
for freq, seconds in ((880.0, 0.07), (1320.0, 0.09)):
    count = int(RATE * seconds)
    for i in range(count):
        fade = min(1.0, i / 200, (count - i) / 400)
        frames += struct.pack("<h", int(12000 * fade * math.sin(2 * math.pi * freq * i / RATE)))
with wave.open(str(out), "wb") as wav:
    wav.setnchannels(1)
    wav.setsampwidth(2)
    wav.setframerate(RATE)
    wav.writeframes(bytes(frames))
