#!/usr/bin/env bash
# Binary seeds of the H.264 guard, the link framing and the image decoder fuzzers, made into $1/<name>/.
set -euo pipefail
out=$1
mkdir -p "$out/h264_guard" "$out/link_framing" "$out/image_decode"
# Pieces (a length byte, then bytes) holding start codes, an access-unit delimiter and filler.
printf '\003\0\0\001\011\360\002\0\0\001\145\210\204\000\0\0\001' > "$out/h264_guard/units"
printf '\040{"t":"beat","bpm":120}\n{"t":"stop"}\r\n{"t":"se\020q","op":"auto"}\n' > "$out/link_framing/lines"
python3 - "$out/image_decode" <<'PY'
import struct, sys, zlib
d = sys.argv[1]
def chunk(kind, data):
    c = struct.pack(">I", len(data)) + kind + data
    return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
raw = b"".join(b"\x00" + b"\x30\x90\x50" * 4 for _ in range(3))
open(d + "/png", "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 4, 3, 8, 2, 0, 0, 0)) +
                              chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))
px = b"\x10\x20\x30\x00" * 4
open(d + "/bmp", "wb").write(b"BM" + struct.pack("<IHHI", 54 + len(px), 0, 0, 54) +
                              struct.pack("<IiiHHIIiiII", 40, 2, 2, 1, 32, 0, len(px), 0, 0, 0, 0) + px)
PY
if command -v ffmpeg >/dev/null; then
  ffmpeg -loglevel error -y -f lavfi -i testsrc=size=16x8 -frames:v 1 "$out/image_decode/jpeg.jpg"
  ffmpeg -loglevel error -y -f lavfi -i testsrc=size=16x8 -frames:v 1 -c:v libwebp "$out/image_decode/webp.webp" || true
fi
