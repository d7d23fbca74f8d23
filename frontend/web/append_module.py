"""Appends the music module to the wasm as its last bytes, inside a custom section.

The stand-in DOS finds the module at (file length - module length) of the program file, as on
Linux; a custom section keeps the file a valid WebAssembly module that browsers load unchanged.
"""
import sys

SECTION_NAME = b"unchained.module"


def leb128(value):
    out = bytearray()
    while True:
        byte = value & 0x7F
        value >>= 7
        if value:
            out.append(byte | 0x80)
        else:
            out.append(byte)
            return bytes(out)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: append_module.py PROGRAM.wasm MODULE")
    wasm_path, module_path = sys.argv[1], sys.argv[2]
    try:
        with open(module_path, "rb") as f:
            module = f.read()
        payload = leb128(len(SECTION_NAME)) + SECTION_NAME + module
        with open(wasm_path, "ab") as f:
            f.write(b"\x00" + leb128(len(payload)) + payload)
    except OSError as error:
        sys.exit(f"append_module.py: cannot append {module_path} to {wasm_path}: {error.strerror}")


if __name__ == "__main__":
    main()
