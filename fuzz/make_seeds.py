#!/usr/bin/env python3
"""Seeds for the two fuzzers, made from the program's own data: whole modules and pictures
longer than 64 KB, so that the length and refusal paths are reached from the first run.
Usage: fuzz/make_seeds.py PICTURE_DIR MODULE_DIR"""
import os
import sys

root = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
pictures, modules = sys.argv[1], sys.argv[2]
os.makedirs(pictures, exist_ok=True)
os.makedirs(modules, exist_ok=True)

bank = open(os.path.join(root, 'data', 'pictures.bin'), 'rb').read()
music = open(os.path.join(root, 'data', 'music.mod'), 'rb').read()


def put(folder, name, data):
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data)


# decode_picture: three bytes of mode and range, then the record.
for i, head in enumerate([b'\x00\x00\x00', b'\x01\x00\xff', b'\x02\x10\x20']):
    put(pictures, 'bank%d' % i, head + bank + bytes(70000 - len(bank)))
put(pictures, 'long_runs', b'\x00\x00\x00' + bank[:2000] + b'\x81\x00' * 40000)

# load_module: bit 0 of the first byte puts the module behind a prefix of (second byte)
# bytes, bit 1 chooses the Gravis Ultrasound.
put(modules, 'mixer', b'\x00\x00' + music)
put(modules, 'card', b'\x02\x00' + music)
put(modules, 'prefix', b'\x01\x10' + bytes(16) + music)
put(modules, 'cut', b'\x00\x00' + music[:70000])
put(modules, 'long_tail', b'\x02\x00' + music + bytes(20000))
# The 15-sample form of the same song: title, 15 headers, song length, orders, patterns.
put(modules, 'fifteen', b'\x00\x00' + music[:470] + music[950:1080] + music[1084:])
