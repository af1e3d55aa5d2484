'''
LC75824 LCD driver, serial input: CE (chip enable), CL (clock, data taken on the rising edge)
and DI (data), as the virtual chip of lc75824-test decodes them.

With CE low the bits form the address (the last 8 bits before CE rises, least significant
first; only 0x41 selects the chip). With CE high the bits are received; when CE falls a
selected transfer of exactly 64 bits is latched: display bits D1-D52, 2 fixed bits (0), the
control byte (bit 0 first; port count in bits 1-4, bit 5 always 1, second flag in bit 6,
oscillator stop in bit 7; eight 0 bits when DD is not 0) and DD (bit 0 first).

A CE change takes effect before a CL edge of the same sample. A DI or CE change while CL is
high (before or after the change) is an anomaly. The "transfers" row carries the virtual
chip's transfer-log line for each transfer, without its sample numbers.
'''

from .pd import Decoder
