import sigrokdecode as srd


def value_of(bits, first, count):
    return sum(bit << k for k, bit in enumerate(bits[first:first + count]))


def line_of(t):
    text = 'transfer %d: address 0x%02x' % (t['number'], t['address'])
    if t['address_bits'] < 8:
        text += ' (only %d bits)' % t['address_bits']
    text += ', %d bits' % len(t['bits'])
    if t['result'] == 'latched':
        display, control = t['display'], t['control']
        text += ', DD %d, display %s %x, fixed %d, control 0x%02x' % (
            t['dd'], ' '.join('%02x' % (display >> (8 * b) & 0xFF) for b in range(6)),
            display >> 48, t['fixed'], control)
        if t['dd'] == 0:
            text += ' (port count %d, bit 5 %d, second flag %d, osc stop %d)' % (
                control >> 1 & 0xF, control >> 5 & 1, control >> 6 & 1, control >> 7)
    text += ': ' + t['result']
    if t['anomalies']:
        text += '; ' + ', '.join(t['anomalies'])
    if t['result'] == 'latched':
        bits = t['bits']
        fields = (value_of(bits, 0, 52), value_of(bits, 52, 2), value_of(bits, 54, 8),
                  value_of(bits, 62, 2))
        if fields != (t['display'], t['fixed'], t['control'], t['dd']):
            text += ' (fields not from the bits)'
    elif any(t[k] is not None for k in ('display', 'fixed', 'control', 'dd')):
        text += ' (fields without a latch)'
    return text


class Decoder(srd.Decoder):
    api_version = 3
    id = 'lc75824_lines'
    name = 'LC75824 lines'
    longname = 'LC75824 transfers as log lines'
    desc = 'Test decoder: the lc75824 Python output as transfer-log lines.'
    license = 'gplv3+'
    inputs = ['lc75824']
    outputs = []
    tags = ['Display']
    annotations = (('line', 'Line'),)
    annotation_rows = (('lines', 'Lines', (0,)),)

    def reset(self):
        pass

    def start(self):
        self.out_ann = self.register(srd.OUTPUT_ANN)

    def decode(self, ss, es, data):
        kind, fields = data
        if kind == 'TRANSFER':
            self.put(ss, es, self.out_ann, [0, [line_of(fields)]])
