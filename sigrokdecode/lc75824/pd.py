import sigrokdecode as srd

ADDRESS = 0x41
TRANSFER_BITS = 64
DISPLAY_BITS = 52

# Anomaly kinds in the transfer log's order; each with its words in the log, then shorter
# texts for narrow spans.
BIT_COUNT, ADDRESS_WRONG, DI_CLOCK_HIGH, CE_CLOCK_HIGH, FIXED_BITS, CONTROL_BITS = range(6)
ANOMALY_TEXTS = (
    ('bit count not 64', 'bit count', 'B'),
    ('address not 0x41', 'address', 'A'),
    ('DI changed while CL high', 'DI on CL high', 'D'),
    ('CE changed while CL high', 'CE on CL high', 'E'),
    ('fixed bits not 0', 'fixed bits', 'F'),
    ('control bits wrong', 'control bits', 'C'),
)

# Annotation classes.
(ANN_BIT, ANN_ADDRESS, ANN_DISPLAY, ANN_FIXED, ANN_CONTROL, ANN_CONTROL_FIELD, ANN_DD,
 ANN_TRANSFER, ANN_ANOMALY) = range(9)

# Channel indices, as in `channels`, and each one's option.
CE, CL, DI = range(3)
INVERT_OPTIONS = ('invert_ce', 'invert_cl', 'invert_di')


class Decoder(srd.Decoder):
    api_version = 3
    id = 'lc75824'
    name = 'LC75824'
    longname = 'LC75824 LCD driver'
    desc = 'LC75824 serial input (CE, CL, DI): address, display bits, control byte, DD.'
    license = 'gplv3+'
    inputs = ['logic']
    outputs = ['lc75824']
    tags = ['Display', 'IC']
    channels = (
        {'id': 'ce', 'name': 'CE', 'desc': 'Chip enable'},
        {'id': 'cl', 'name': 'CL', 'desc': 'Clock (data on the rising edge)'},
        {'id': 'di', 'name': 'DI', 'desc': 'Data'},
    )
    options = (
        {'id': 'invert_ce', 'desc': 'CE inverted', 'default': 'no', 'values': ('yes', 'no')},
        {'id': 'invert_cl', 'desc': 'CL inverted', 'default': 'no', 'values': ('yes', 'no')},
        {'id': 'invert_di', 'desc': 'DI inverted', 'default': 'no', 'values': ('yes', 'no')},
    )
    annotations = (
        ('bit', 'Bit'),
        ('address', 'Address'),
        ('display', 'Display bits by byte'),
        ('fixed', 'Fixed bits'),
        ('control', 'Control byte'),
        ('control-field', 'Control field'),
        ('dd', 'DD'),
        ('transfer', 'Transfer'),
        ('anomaly', 'Anomaly'),
    )
    annotation_rows = (
        ('bits', 'Bits', (ANN_BIT,)),
        ('address', 'Address', (ANN_ADDRESS,)),
        ('fields', 'Display, fixed bits, control, DD',
         (ANN_DISPLAY, ANN_FIXED, ANN_CONTROL, ANN_DD)),
        ('control-fields', 'Control fields', (ANN_CONTROL_FIELD,)),
        ('transfers', 'Transfers', (ANN_TRANSFER,)),
        ('anomalies', 'Anomalies', (ANN_ANOMALY,)),
    )

    def __init__(self):
        self.reset()

    def reset(self):
        self.ce = self.cl = self.di = 0
        self.transfers = 0
        self.address_register = 0
        self.address_bits = 0
        self.address_starts = []  # sample of each address bit's CL rise, the last 8 kept
        self.begin_new_transfer_record()

    def begin_new_transfer_record(self):
        # Anomalies seen with CE low belong to the transfer that follows, as in the log.
        self.anomalies = set()
        self.open = False
        self.bits = []  # (value, sample of the CL rise)
        self.first_sample = None
        self.address = 0
        self.selected = False
        self.number = 0
        self.address_count = 0

    def start(self):
        self.out_ann = self.register(srd.OUTPUT_ANN)
        self.out_python = self.register(srd.OUTPUT_PYTHON)
        # Each line's level at the chip from the level the analyser saw.
        self.flips = tuple(1 if self.options[o] == 'yes' else 0 for o in INVERT_OPTIONS)

    def put_ann(self, ss, es, cls, texts):
        self.put(ss, max(es, ss), self.out_ann, [cls, texts])

    def begin_transfer(self):
        self.transfers += 1
        self.number = self.transfers
        self.open = True
        self.first_sample = self.samplenum
        self.address = self.address_register
        self.address_count = self.address_bits
        self.selected = self.address_bits >= 8 and self.address_register == ADDRESS
        if not self.selected:
            self.anomalies.add(ADDRESS_WRONG)
        if self.address_starts:
            value = '0x%02x' % self.address
            if self.address_count < 8:
                texts = ['address %s (only %d bits)' % (value, self.address_count),
                         '%s (%d bits)' % (value, self.address_count)]
            else:
                texts = ['address ' + value, 'addr ' + value]
            texts += [value, '%02x' % self.address]
            self.put_ann(self.address_starts[0], self.samplenum, ANN_ADDRESS, texts)
        self.address_bits = 0
        self.address_starts = []

    def field_span(self, first, last):
        # From the CL rise of bit `first` to the rise after bit `last` (or CE falling).
        ss = self.bits[first][1]
        es = self.bits[last + 1][1] if last + 1 < len(self.bits) else self.samplenum
        return ss, es

    def value_of(self, first, count):
        value = 0
        for k in range(count):
            value |= self.bits[first + k][0] << k
        return value

    def put_field(self, first, last, cls, texts):
        ss, es = self.field_span(first, last)
        self.put_ann(ss, es, cls, texts)

    def put_fields(self, fixed, control, dd):
        for byte in range(7):
            first = 8 * byte
            count = 8 if byte < 6 else 4
            digits = ('%02x' if byte < 6 else '%x') % self.value_of(first, count)
            self.put_field(first, first + count - 1, ANN_DISPLAY,
                           ['D%d-D%d: %s' % (first + 1, first + count, digits), digits])
        self.put_field(52, 53, ANN_FIXED, ['fixed %d' % fixed, 'F%d' % fixed, '%d' % fixed])
        self.put_field(54, 61, ANN_CONTROL, ['control 0x%02x' % control,
                                             'ctrl 0x%02x' % control, '0x%02x' % control,
                                             '%02x' % control])
        if dd == 0:
            fields = (
                (54, 54, 'bit 0', 'b0', control & 1),
                (55, 58, 'port count', 'ports', (control >> 1) & 0xF),
                (59, 59, 'bit 5', 'b5', (control >> 5) & 1),
                (60, 60, 'second flag', 'second', (control >> 6) & 1),
                (61, 61, 'osc stop', 'osc', (control >> 7) & 1),
            )
            for first, last, name, short, value in fields:
                self.put_field(first, last, ANN_CONTROL_FIELD,
                               ['%s %d' % (name, value), '%s %d' % (short, value),
                                '%d' % value])
        self.put_field(62, 63, ANN_DD, ['DD %d' % dd, '%d' % dd])

    def end_transfer(self):
        bits = len(self.bits)
        latched = self.selected and bits == TRANSFER_BITS
        text = 'transfer %d: address 0x%02x' % (self.number, self.address)
        if self.address_count < 8:
            text += ' (only %d bits)' % self.address_count
        text += ', %d bits' % bits
        display = fixed = control = dd = None
        if latched:
            display = self.value_of(0, DISPLAY_BITS)
            fixed = self.value_of(52, 2)
            control = self.value_of(54, 8)
            dd = self.value_of(62, 2)
            self.put_fields(fixed, control, dd)
            text += ', DD %d, display ' % dd
            text += ' '.join('%02x' % ((display >> (8 * b)) & 0xFF) for b in range(6))
            text += ' %x, fixed %d, control 0x%02x' % ((display >> 48) & 0xF, fixed, control)
            if dd == 0:
                text += ' (port count %d, bit 5 %d, second flag %d, osc stop %d)' % (
                    (control >> 1) & 0xF, (control >> 5) & 1, (control >> 6) & 1,
                    (control >> 7) & 1)
            if fixed != 0:
                self.anomalies.add(FIXED_BITS)
            right = ((control & 0x01) == 0 and (control & 0x20) != 0) if dd == 0 \
                else control == 0
            if not right:
                self.anomalies.add(CONTROL_BITS)
        elif self.selected:
            self.anomalies.add(BIT_COUNT)
        if latched:
            result = 'latched'
        elif ADDRESS_WRONG in self.anomalies:
            result = 'ignored'
        else:
            result = 'not latched'
        kinds = sorted(self.anomalies)
        short = 'transfer %d: %s' % (self.number, result)
        text += ': ' + result
        if kinds:
            text += '; ' + ', '.join(ANOMALY_TEXTS[k][0] for k in kinds)
            short += '; ' + ', '.join(ANOMALY_TEXTS[k][1] for k in kinds)
        ss, es = self.first_sample, self.samplenum
        self.put_ann(ss, es, ANN_TRANSFER,
                     [text, short, 'T%d: %s' % (self.number, result), 'T%d' % self.number])
        for k in kinds:
            self.put_ann(ss, es, ANN_ANOMALY, list(ANOMALY_TEXTS[k]))
        # The names of lc75824-decode's JSON records.
        fields = {
            'transfer': self.number,
            'address': self.address,
            'address_bits': self.address_count,
            'bits': bits,
            'received': [value for value, _ in self.bits],
            'result': result,
            'dd': dd,
            'display': None,
            'fixed': fixed,
            'control': control,
            'port_count': None,
            'bit5': None,
            'second_flag': None,
            'osc_stop': None,
            'anomalies': [ANOMALY_TEXTS[k][0] for k in kinds],
        }
        if latched:
            fields['display'] = [(display >> (8 * b)) & 0xFF for b in range(7)]
        if latched and dd == 0:
            fields.update(port_count=(control >> 1) & 0xF, bit5=(control >> 5) & 1,
                          second_flag=(control >> 6) & 1, osc_stop=(control >> 7) & 1)
        self.put(ss, es, self.out_python, ['TRANSFER', fields])
        self.begin_new_transfer_record()

    def put_bit(self):
        # The last bit received lasts until the next CL rise or CE falling.
        if self.bits:
            value, ss = self.bits[-1]
            self.put_ann(ss, self.samplenum, ANN_BIT, ['%d' % value])

    def sample_bit(self, di):
        if self.ce:
            self.put_bit()
            self.bits.append((di, self.samplenum))
        else:
            self.address_register = (self.address_register >> 1) | (0x80 if di else 0)
            self.address_bits = min(self.address_bits + 1, 255)
            self.address_starts = (self.address_starts + [self.samplenum])[-8:]

    def lines(self, pins):
        ce, cl, di = (pin ^ flip for pin, flip in zip(pins, self.flips))
        changed_di = di != self.di
        changed_ce = ce != self.ce
        if self.cl or cl:
            if changed_di:
                self.anomalies.add(DI_CLOCK_HIGH)
            if changed_ce:
                self.anomalies.add(CE_CLOCK_HIGH)
        rose = cl and not self.cl
        self.di = di
        self.cl = cl
        if changed_ce:
            self.ce = ce
            if ce:
                self.begin_transfer()
            else:
                self.put_bit()
                self.end_transfer()
        if rose:
            self.sample_bit(di)

    def decode(self):
        # The first sample is a change from the power-on state, all lines low at the chip.
        self.lines(self.wait({}))
        while True:
            self.lines(self.wait([{CE: 'e'}, {CL: 'e'}, {DI: 'e'}]))
