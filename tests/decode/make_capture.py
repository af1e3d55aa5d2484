#!/usr/bin/env python3
"""Hand-made captures of the chip's three lines, for faults the tool never makes.

    make_capture.py SCENARIO --vcd FILE [--access FILE]

writes the scenario's line states as a VCD in the virtual chip's layout (signals CE, CL, DI in
scope lc75824, 1 ns time scale, a closing stamp after the last state) and, with --access, as
the virtual chip's access log (one "out 0x0378" per state). The wire protocol is rebuilt here
from the chip's description (bits least significant first, three states per bit: data with the
clock low, clock high, clock low), not from the tool's code.
"""
import argparse

DI, CL, CE = 1, 2, 4
STEP = 1000  # ns per state unless a state says otherwise


class Wires:
    def __init__(self):
        self.states = []  # (line byte, duration in ns)
        self.lines = 0

    def put(self, lines, ns=STEP):
        self.lines = lines
        self.states.append((lines, ns))

    def bits(self, value, count, ce, high_ns=STEP, setup_ns=STEP):
        for k in range(count):
            di = DI if (value >> k) & 1 else 0
            self.put(ce | di, setup_ns)
            self.put(ce | di | CL, high_ns)
            self.put(ce | di)

    def frame(self, display=0, fixed=0, control=0x20, dd=0, address=0x41, bits=64, **timing):
        """A transfer: lines low but DI, the address with CE low, CE high, the bits, CE low."""
        self.put(self.lines & DI)
        self.bits(address, 8, 0)
        self.put(CE | (self.lines & DI))
        word = display | (fixed << 52) | (control << 54) | (dd << 62)
        if bits <= 64:
            self.bits(word, bits, CE, **timing)
        else:
            self.bits(word, 64, CE, **timing)
            self.bits(0, bits - 64, CE)
        self.put(self.lines & DI)


def scenario_anomalies(w):
    w.frame(display=0xFF << 8)                        # clean
    w.frame(bits=63)                                  # bit count not 64
    w.frame(address=0x42)                             # address not 0x41
    w.frame(display=0x5A, fixed=2)                    # fixed bits not 0
    w.frame(control=0x21)                             # control bits wrong (bit 0)
    w.frame(control=0x10, dd=2)                       # control bits wrong (DD 2, not 0)
    # DI changes while CL is high, in the middle of the display bits.
    w.put(0)
    w.bits(0x41, 8, 0)
    w.put(CE)
    w.bits(0, 10, CE)
    w.put(CE | CL)
    w.put(CE | CL | DI)
    w.put(CE)
    w.bits(0x20 << 54 >> 11, 53, CE)
    w.put(0)
    # CE falls while CL is high, in the clock pulse of the 64th bit.
    w.put(0)
    w.bits(0x41, 8, 0)
    w.put(CE)
    w.bits(0x20 << 54, 63, CE)
    w.put(CE)
    w.put(CE | CL)
    w.put(CL)
    w.put(0)
    w.frame(display=1, dd=1, control=0)               # clean, zone 1


def scenario_timing(w):
    w.frame(display=0x0F)                             # 1000 ns everywhere
    w.frame(display=0xF0, high_ns=40)                 # CL high 40 ns in every bit
    w.frame(display=0x3C, setup_ns=100)               # DI set 100 ns before each CL rise
    tight_frame(w)


def tight_frame(w):
    """A clean frame whose CE comes 30 ns before the first CL rise and goes 30 ns after the
    last, with DI set 20 ns before the first rise."""
    word = 0x20 << 54 | 1
    w.put(0)
    w.bits(0x41, 8, 0)
    w.put(CE, 10)
    w.put(CE | (word & 1), 20)
    w.put(CE | (word & 1) | CL)
    w.put(CE | (word & 1))
    w.bits(word >> 1, 62, CE)
    w.put(CE)
    w.put(CE | CL, 15)
    w.put(CE, 15)
    w.put(0)


def scenario_unfinished(w):
    w.frame()
    w.put(0)
    w.bits(0x41, 8, 0)
    w.put(CE)
    w.bits(0xAB, 20, CE)


def scenario_glitch(w):
    w.frame(display=0x81)
    # The same frame with one short spike on CL between two bits: one bit too many.
    w.put(0)
    w.bits(0x41, 8, 0)
    w.put(CE)
    w.bits(0x81, 30, CE)
    w.put(CE | CL, 1)
    w.put(CE)
    w.bits((0x20 << 54) >> 30, 34, CE)
    w.put(0)


SCENARIOS = {
    'anomalies': scenario_anomalies,
    'timing': scenario_timing,
    'unfinished': scenario_unfinished,
    'glitch': scenario_glitch,
}

HEADER = ('$comment hand-made capture $end\n$timescale 1ns $end\n$scope module lc75824 $end\n'
          '$var wire 1 ! CE $end\n$var wire 1 " CL $end\n$var wire 1 # DI $end\n'
          '$upscope $end\n$enddefinitions $end\n#0\n$dumpvars\n0!\n0"\n0#\n$end\n')
CODES = ((DI, '#'), (CL, '"'), (CE, '!'))


def write_vcd(path, states):
    with open(path, 'w') as out:
        out.write(HEADER)
        time, last = STEP, 0
        for lines, ns in states:
            changes = ''.join('%d%s\n' % (1 if lines & bit else 0, code)
                              for bit, code in CODES if (lines ^ last) & bit)
            out.write('#%d\n%s' % (time, changes))
            last = lines
            time += ns
        out.write('#%d\n' % time)


def write_access_log(path, states):
    with open(path, 'w') as out:
        for lines, _ in states:
            out.write('out 0x0378 0x%04x\n' % lines)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('scenario', choices=sorted(SCENARIOS))
    parser.add_argument('--vcd', required=True)
    parser.add_argument('--access')
    args = parser.parse_args()
    wires = Wires()
    SCENARIOS[args.scenario](wires)
    write_vcd(args.vcd, wires.states)
    if args.access:
        write_access_log(args.access, wires.states)


if __name__ == '__main__':
    main()
