#!/usr/bin/python3
# The reference library's own tempo estimate for each WAV file named: aubio's tempo tracker fed the whole
# file, then its get_bpm() (its running estimate from the beat period it settled on), one number per file
# written to <name>.ref_lib_tempo.txt. The command line (`aubio tempo`) prints a mean of its beat
# intervals instead, so both are scored.
import sys

import aubio

WIN, HOP = 1024, 512

for path in sys.argv[1:]:
    src = aubio.source(path, 0, HOP)
    tempo = aubio.tempo("default", WIN, HOP, src.samplerate)
    while True:
        samples, read = src()
        tempo(samples)
        if read < HOP:
            break
    with open(path[: -len(".wav")] + ".ref_lib_tempo.txt", "w") as out:
        out.write("%.3f\n" % tempo.get_bpm())
