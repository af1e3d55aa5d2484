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

Options invert_ce, invert_cl and invert_di ("yes") take a line that reaches the analyser
through an inverting buffer: the chip's level is the opposite of the one captured. The chip
starts with all its lines low, so an inverted line captured high at the start is no change.

Every annotation has shorter texts after its long one, for narrow spans.

Python output, for decoders stacked on this one: at CE falling, spanning the transfer from CE
rising, ['TRANSFER', fields] with fields a dict, its keys named as in lc75824-decode's JSON:
  'transfer'      the transfer's number: 1 for the first, counting every CE rise
  'address'       the address register when CE rose (0-255)
  'address_bits'  address bits clocked since the previous transfer (at most 255; with fewer
                  than 8 the chip is not selected)
  'bits'          how many bits were received with CE high
  'received'      those bits in order, each 0 or 1
  'result'        'latched', 'not latched' (selected, not 64 bits) or 'ignored' (not selected)
  'dd', 'fixed', 'control'
                  DD (0-3), the fixed bits (0-3) and the control byte as ints
  'display'       the display bits as 7 ints: D1-D8 (D1 in bit 0) up to D49-D52 (0-15)
  'port_count', 'bit5', 'second_flag', 'osc_stop'
                  the control byte's fields
  'anomalies'     the transfer's anomalies as texts, in the transfer log's order and words
A field the transfer does not have is None: 'dd' to 'osc_stop' unless it was latched, the
control byte's fields unless DD is 0.
'''

from .pd import Decoder
