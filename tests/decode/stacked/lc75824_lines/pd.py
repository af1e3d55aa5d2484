import sigrokdecode as srd


# The fields a latched transfer has; the last four with DD 0 only.
FIELDS = ('dd', 'display', 'fixed', 'control', 'port_count', 'bit5', 'second_flag', 'osc_stop')


def value_of(bits, first, count):
    return sum(bit << k for k, bit in enumerate(bits[first:first + count]))


def line_of(t):
    text = 'transfer %d: address 0x%02x' % (t['transfer'], t['address'])
    if t['address_bits'] < 8:
        text += ' (only %d bits)' % t['address_bits']
    text += ', %d bits' % t['bits']
    latched = t['result'] == 'latched'
    if latched:
        text += ', DD %d, display %s %x, fixed %d, control 0x%02x' % (
            t['dd'], ' '.join('%02x' % byte for byte in t['display'][:6]), t['display'][6],
            t['fixed'], t['control'])
        if t['dd'] == 0:
            text += ' (port count %d, bit 5 %d, second flag %d, osc stop %d)' % (
                t['port_count'], t['bit5'], t['second_flag'], t['osc_stop'])
    text += ': ' + t['result']
    if t['anomalies']:
        text += '; ' + ', '.join(t['anomalies'])
    received = t['received']
    if len(received) != t['bits']:
        text += ' (bit count not that of the bits)'
    if latched:
        got = ([value_of(received, 8 * b, 8) for b in range(6)] + [value_of(received, 48, 4)],
               value_of(received, 52, 2), value_of(received, 54, 8), value_of(received, 62, 2))
        if got != (t['display'], t['fixed'], t['control'], t['dd']):
            text += ' (fields not from the bits)'
        control = t['control']
        if t['dd'] == 0 and (control >> 1 & 0xF, control >> 5 & 1, control >> 6 & 1,
                             control >> 7) != (t['port_count'], t['bit5'], t['second_flag'],
                                               t['osc_stop']):
            text += ' (control fields not from the byte)'
    present = [k for k in FIELDS if t[k] is not None]
    wanted = [k for k in FIELDS if latched and (t['dd'] == 0 or k in FIELDS[:4])]
    if present != wanted:
        text += ' (fields %s, not %s)' % (present, wanted)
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
