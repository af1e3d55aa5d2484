'''
For the tests: stacked on lc75824, shows each transfer of its Python output as a line of the
virtual chip's transfer log (without positions), so that the output can be compared with the
log. A transfer whose fields do not follow from its bits, or that has fields it should not have
(or lacks some), gets a remark in brackets at the end of its line.
'''

from .pd import Decoder
