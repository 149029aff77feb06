#!/usr/bin/env python3
"""Writes the starting corpus of the bâton file fuzzer into baton_file_corpus/.

Usage: make_baton_file_corpus.py [KEY]   (default: the key in the top CMakeLists.txt)
The files are built here byte by byte, independently of the program's writer.
"""
import os
import re
import struct
import sys

here = os.path.dirname(os.path.abspath(__file__))


def default_key():
    text = open(os.path.join(here, "..", "..", "CMakeLists.txt"), encoding="utf-8").read()
    return re.search(r'set\(VOLTAMIRE_BATON_KEY "([^"]*)"', text).group(1)


def scrambled(payload, key):
    k = key.encode("ascii") + b"\0"
    return b"KZ313" + bytes((b - k[i % len(k)]) & 0xFF for i, b in enumerate(payload))


def text(t):
    return struct.pack("<I", len(t)) + t


def record(riddle, answer, flag=1, time=(2012, 5, 1, 14, 12, 0, 30, 250)):
    return (bytes([flag]) + text(riddle) + text("Quel nombre de permet de cracker ?".encode("cp1252"))
            + text(b"Quarvel") + text(answer) + struct.pack("<8H", *time))


def main():
    key = sys.argv[1] if len(sys.argv) > 1 else default_key()
    year = struct.pack("<H", 2012)
    files = {
        "empty_list": year + text(b"pseudo.bat") + b"\0",
        "no_closing_flag": year + text(b"bob"),
        "one_record": year + text(b"pseudo.bat") + record(b"Voltamire", b"0X75") + b"\0",
        "two_records": year + text("Zo\xe9".encode("latin-1")) + record(b"Autre", b"")
        + record(b"Voltamire", b"117", flag=9) + b"\0",
        "later_version": struct.pack("<H", 2015) + text(b"bob") + b"\0",
        "forged_length": year + struct.pack("<I", 0xFFFFFFFF) + b"abc",
        "cut_in_record": (year + text(b"bob") + record(b"Voltamire", b"75"))[:30],
    }
    folder = os.path.join(here, "baton_file_corpus")
    os.makedirs(folder, exist_ok=True)
    for name, payload in files.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(scrambled(payload, key))
    with open(os.path.join(folder, "foreign"), "wb") as out:
        out.write(b"@echo off\r\necho KZ313\r\n")


if __name__ == "__main__":
    main()
