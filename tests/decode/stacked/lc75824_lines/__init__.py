'''
For the tests: stacked on lc75824, shows each transfer of its Python output as a line of the
virtual chip's transfer log (without positions), so that the output can be compared with the
log. A latched transfer whose fields do not follow from its bits gets " (fields not from the
bits)" at the end of its line.
'''

from .pd import Decoder
