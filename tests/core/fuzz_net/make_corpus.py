#!/usr/bin/env python3
"""Writes the seed corpus of the net fuzz target: whole conversations as a
sender speaks them, after one byte that picks the receiver's settings."""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def line(text):
    return text + b"\r\n"


def u32(n):
    return struct.pack(">I", n)


def block(data):
    return u32(len(data)) + data


def packed(data):
    return (zlib.compress(data, 9) if data else b"") + (struct.pack("<q", len(data)) if data else b"")


IDENT = zlib.compress("desk\tann".encode(), 9).hex().upper().encode()
TEXT = (b"FromUser=ann\r\nFromPC=desk\r\nNote=a^^b\r\nFormStatus=1\r\nPosStatus=1\r\nVisibleStatus=0\r\n"
        b"Left=10\r\nTop=20\r\nCreated=x\r\nColorIndex=3\r\nAlphaBlend=1\r\nAlarmEnabled=1\r\n"
        b"AlarmDate=737591\r\nAlarmTime=29730000\r\nExpiredDate=737592\r\nExpiredTime=0\r\nNoticeCount=2\r\n"
        b"ExpIndex=1\r\nSoundFile=/s.wav\r\nRemoteIP=6.6.6.6\r\nID=10_0_0_9_3150620081530\r\n")


def opening(ident=IDENT, command=b"SHOWSTICKER!", sid=b"10_0_0_9_3150620081530", text=TEXT):
    return line(ident) + line(command) + line(sid) + block(packed(text))


def offered(name, data, when=0x50CF6000):
    return line(b"FILE!") + u32(len(data)) + line(name) + u32(when) + block(data)


SEEDS = {
    "plain": b"\x01" + opening() + line(b"ATTACHMENTS!") + line(b"NOFILES!"),
    "two-files": b"\x03" + opening() + line(b"ATTACHMENTS!") + offered(b"a.txt", packed(b"hello"))
    + offered(b"b.bin", b"\x00" * 40) + line(b"NOFILES!"),
    "bad-names": b"\x07" + opening() + line(b"ATTACHMENTS!") + offered(b"../x", b"1") + offered(b"a/b", b"2")
    + line(b"NOFILES!"),
    "count-mismatch": b"\x05" + opening() + line(b"ATTACHMENTS!") + line(b"FILE!") + u32(5) + line(b"f")
    + u32(0) + u32(4) + b"abcd",
    "two-stickers": b"\x09" + (opening() + line(b"attachments!")) * 2,
    "refused": b"\x80" + line(IDENT) + line(b"SHOWSTICKER!"),
    "lower-command": b"\x01" + opening(command=b"showsticker!") + line(b"ATTACHMENTS!") + line(b"NOFILES!"),
    "bad-id": b"\x01" + opening(sid=b"..") + line(b"NOFILES!"),
    "odd-hex": b"\x01" + line(IDENT + b"A") + line(b"SHOWSTICKER!"),
    "forged-block": b"\x01" + line(IDENT) + line(b"SHOWSTICKER!") + line(b"X") + u32(0xFFFFFFF0) + b"zz",
    "empty-block": b"\x41" + line(IDENT) + line(b"SHOWSTICKER!") + line(b"E") + u32(0) + line(b"ATTACHMENTS!")
    + line(b"NOFILES!"),
}

for name, data in SEEDS.items():
    with open(os.path.join(HERE, "corpus", name), "wb") as out:
        out.write(data)
