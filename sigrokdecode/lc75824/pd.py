import sigrokdecode as srd

ADDRESS = 0x41
TRANSFER_BITS = 64
DISPLAY_BITS = 52

# Anomaly kinds in the transfer log's order and words.
BIT_COUNT, ADDRESS_WRONG, DI_CLOCK_HIGH, CE_CLOCK_HIGH, FIXED_BITS, CONTROL_BITS = range(6)
ANOMALY_TEXTS = (
    'bit count not 64',
    'address not 0x41',
    'DI changed while CL high',
    'CE changed while CL high',
    'fixed bits not 0',
    'control bits wrong',
)

# Annotation classes.
(ANN_BIT, ANN_ADDRESS, ANN_DISPLAY, ANN_FIXED, ANN_CONTROL, ANN_CONTROL_FIELD, ANN_DD,
 ANN_TRANSFER, ANN_ANOMALY) = range(9)


class Decoder(srd.Decoder):
    api_version = 3
    id = 'lc75824'
    name = 'LC75824'
    longname = 'Sanyo LC75824 LCD driver'
    desc = 'LC75824 serial input (CE, CL, DI): address, display bits, control byte, DD.'
    license = 'gplv2+'
    inputs = ['logic']
    outputs = []
    tags = ['Display', 'IC']
    channels = (
        {'id': 'ce', 'name': 'CE', 'desc': 'Chip enable'},
        {'id': 'cl', 'name': 'CL', 'desc': 'Clock (data on the rising edge)'},
        {'id': 'di', 'name': 'DI', 'desc': 'Data'},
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
            text = 'address 0x%02x' % self.address
            if self.address_count < 8:
                text += ' (only %d bits)' % self.address_count
            self.put_ann(self.address_starts[0], self.samplenum, ANN_ADDRESS,
                         [text, '0x%02x' % self.address])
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

    def put_fields(self):
        for byte in range(7):
            first = 8 * byte
            count = 8 if byte < 6 else 4
            value = self.value_of(first, count)
            ss, es = self.field_span(first, first + count - 1)
            digits = '%02x' % value if byte < 6 else '%x' % value
            self.put_ann(ss, es, ANN_DISPLAY,
                         ['D%d-D%d: %s' % (first + 1, first + count, digits), digits])
        fixed = self.value_of(52, 2)
        ss, es = self.field_span(52, 53)
        self.put_ann(ss, es, ANN_FIXED, ['fixed %d' % fixed, '%d' % fixed])
        control = self.value_of(54, 8)
        ss, es = self.field_span(54, 61)
        self.put_ann(ss, es, ANN_CONTROL, ['control 0x%02x' % control, '0x%02x' % control])
        dd = self.value_of(62, 2)
        if dd == 0:
            fields = (
                (54, 54, 'bit 0 %d' % (control & 1)),
                (55, 58, 'port count %d' % ((control >> 1) & 0xF)),
                (59, 59, 'bit 5 %d' % ((control >> 5) & 1)),
                (60, 60, 'second flag %d' % ((control >> 6) & 1)),
                (61, 61, 'osc stop %d' % ((control >> 7) & 1)),
            )
            for first, last, text in fields:
                ss, es = self.field_span(first, last)
                self.put_ann(ss, es, ANN_CONTROL_FIELD, [text])
        ss, es = self.field_span(62, 63)
        self.put_ann(ss, es, ANN_DD, ['DD %d' % dd, '%d' % dd])
        return control, dd, fixed

    def end_transfer(self):
        bits = len(self.bits)
        latched = False
        text = 'transfer %d: address 0x%02x' % (self.number, self.address)
        if self.address_count < 8:
            text += ' (only %d bits)' % self.address_count
        text += ', %d bits' % bits
        if self.selected and bits == TRANSFER_BITS:
            control, dd, fixed = self.put_fields()
            display = self.value_of(0, DISPLAY_BITS)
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
            latched = True
        elif self.selected:
            self.anomalies.add(BIT_COUNT)
        if latched:
            text += ': latched'
        elif ADDRESS_WRONG in self.anomalies:
            text += ': ignored'
        else:
            text += ': not latched'
        kinds = sorted(self.anomalies)
        if kinds:
            text += '; ' + ', '.join(ANOMALY_TEXTS[k] for k in kinds)
        self.put_ann(self.first_sample, self.samplenum, ANN_TRANSFER, [text])
        for k in kinds:
            self.put_ann(self.first_sample, self.samplenum, ANN_ANOMALY, [ANOMALY_TEXTS[k]])
        self.begin_new_transfer_record()

    def sample_bit(self, di):
        if self.ce:
            if self.bits:
                # The previous bit lasts until this rise.
                value, ss = self.bits[-1]
                self.put_ann(ss, self.samplenum, ANN_BIT, ['%d' % value])
            self.bits.append((di, self.samplenum))
        else:
            self.address_register = (self.address_register >> 1) | (0x80 if di else 0)
            self.address_bits = min(self.address_bits + 1, 255)
            self.address_starts = (self.address_starts + [self.samplenum])[-8:]

    def lines(self, ce, cl, di):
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
                if self.bits:
                    value, ss = self.bits[-1]
                    self.put_ann(ss, self.samplenum, ANN_BIT, ['%d' % value])
                self.end_transfer()
        if rose:
            self.sample_bit(di)

    def decode(self):
        # The first sample is a change from the power-on state, all lines low.
        ce, cl, di = self.wait({})
        self.lines(ce, cl, di)
        while True:
            ce, cl, di = self.wait([{0: 'e'}, {1: 'e'}, {2: 'e'}])
            self.lines(ce, cl, di)
