#!/usr/bin/env python3
"""Differential check of the angle texts against an independent reference.

The reference below is written from the rules alone: the DMS grammar as
regular expressions, each component as an exact fraction rounded to the
nearest double, every product and sum rounded from its exact value, and the
written forms with the decimal module. Generated texts and values are fed to
a small driver around the C++ functions; every answer must match exactly.
No C++ code is called by the reference itself.

usage: angles_reference.py PATH/TO/angles_driver [COUNT] [SEED]
"""
import math
import random
import re
import struct
import subprocess
import sys
from decimal import Decimal, Context, ROUND_HALF_EVEN, ROUND_HALF_UP
from fractions import Fraction

from reference_check import (DOUBLE_OVERFLOW, ConvertError, Fault, float_from_fraction,
                             read_number)


class Overflow(Exception):
    pass


def nearest(q):
    """The double nearest to a fraction (ties to even); Overflow beyond the range."""
    magnitude = abs(q)
    if magnitude >= DOUBLE_OVERFLOW:
        raise Overflow()
    value = float_from_fraction(magnitude)
    return -value if q < 0 else value


def bits(x):
    return '%016x' % struct.unpack('<Q', struct.pack('<d', x))[0]


def from_bits(h):
    return struct.unpack('<d', struct.pack('<Q', int(h, 16)))[0]


# ---- reading degrees, minutes and seconds ---------------------------------

DEG, MIN, SEC = '(?:d|\u00b0)', "(?:'|\u2032)", '(?:"|\u2033)'


def shapes(sep):
    s = re.escape(sep)
    d_int, d_frac = '([0-9]+)', '([0-9]+(?:%s[0-9]+)?)' % s
    m_int, m_frac = '([0-9]{1,2})', '([0-9]{1,2}(?:%s[0-9]+)?)' % s
    bodies = [
        d_frac + DEG + '?',
        d_int + DEG + m_frac + MIN + '?',
        d_int + DEG + m_int + MIN + m_frac + SEC + '?',
        d_int + ':' + m_frac,
        d_int + ':' + m_int + ':' + m_frac,
    ]
    return [re.compile('([+-]?)' + body + '([NSEWnsew]?)', re.S) for body in bodies]


SHAPES = {sep: shapes(sep) for sep in ('.', ',')}


def read_dms(text, sep, axis):
    """('OK', value) | ('OVERFLOW',) | ('ERROR', reason or None when any reason will do)."""
    for shape in SHAPES[sep]:
        m = shape.fullmatch(text)
        if m:
            break
    else:
        return ('ERROR', None)
    sign, *parts, letter = m.groups()
    if sign and letter:
        return ('ERROR', 'a sign and a hemisphere letter cannot be used together')
    if letter and (letter in 'NSns') != (axis == 'lat'):
        return ('ERROR', 'a latitude takes N or S' if axis == 'lat' else 'a longitude takes E or W')
    components = [Fraction(p.replace(sep, '.')) for p in parts]
    if len(components) > 1 and components[1] >= 60:
        return ('ERROR', 'minutes must be below 60')
    if len(components) > 2 and components[2] >= 60:
        return ('ERROR', 'seconds must be below 60')
    try:
        value = nearest(Fraction(nearest(components[0])) * 3600)
        if len(components) > 1:
            minutes = nearest(Fraction(nearest(components[1])) * 60)
            value = nearest(Fraction(value) + Fraction(minutes))
        if len(components) > 2:
            value = nearest(Fraction(value) + Fraction(nearest(components[2])))
    except Overflow:
        return ('OVERFLOW',)
    negative = sign == '-' or letter in ('S', 's', 'W', 'w')
    return ('OK', -value if negative else value)


def read_degrees(text, sep):
    try:
        degrees = read_number(text, sep)
    except ConvertError:
        return 'INVALID'
    except Fault:
        return 'OVERFLOW'
    try:
        return 'OK ' + bits(math.copysign(nearest(Fraction(abs(degrees)) * 3600), degrees))
    except Overflow:
        return 'OVERFLOW'


# ---- writing ------------------------------------------------------------

WIDE = Context(prec=400)


def eighteen_digits(magnitude):
    return Context(prec=18, rounding=ROUND_HALF_EVEN).plus(Decimal(magnitude))


def rounded(magnitude, decimals):
    """The written rule: 18 significant digits (ties to even), then `decimals`
    places by the first dropped digit (half up on the 18 digits)."""
    return eighteen_digits(magnitude).quantize(Decimal(1).scaleb(-decimals), rounding=ROUND_HALF_UP,
                                               context=WIDE)


def write_fixed(x, decimals, sep):
    if math.isnan(x):
        return 'NAN'
    if math.isinf(x):
        return 'INF'
    negative = math.copysign(1, x) < 0
    magnitude = abs(x)
    if magnitude >= 1e18:
        r = Context(prec=15, rounding=ROUND_HALF_UP).plus(eighteen_digits(magnitude))
        digits = ''.join(map(str, r.as_tuple().digits)).rstrip('0') or '0'
        text = digits[0] + (sep + digits[1:] if len(digits) > 1 else '') + 'E' + str(r.adjusted())
        return ('-' if negative else '') + text
    r = rounded(magnitude, decimals)
    if r == 0:
        return '0'
    text = format(r, 'f')
    if '.' in text:
        text = text.rstrip('0').rstrip('.')
    return ('-' if negative else '') + text.replace('.', sep)


def degrees_of(x):
    if math.isnan(x) or math.isinf(x):
        return x
    return math.copysign(nearest(Fraction(abs(x)) / 3600), x)


def write_dms(x, decimals, axis, sep):
    if math.isnan(x):
        return 'NAN'
    if math.isinf(x):
        return 'INF'
    negative = math.copysign(1, x) < 0
    letters = 'NS' if axis == 'lat' else 'EW'
    magnitude = abs(x)
    if magnitude >= 1e18:
        return write_fixed(degrees_of(magnitude), decimals, sep) + 'd' + letters[negative]
    r = rounded(magnitude, decimals)
    whole = int(r)
    fraction = format(r - whole, '.%df' % decimals, ) if decimals else ''
    text = "%dd%02d'%02d" % (whole // 3600, whole // 60 % 60, whole % 60)
    if decimals:
        text += sep + fraction.split('.')[1]
    return text + '"' + letters[negative and r != 0]


# ---- generated inputs -----------------------------------------------------

def random_dms_text(rng, sep):
    markers = [('d', '\u00b0'), ("'", '\u2032'), ('"', '\u2033')]
    count = rng.choice([1, 2, 3, 3])
    colons = rng.random() < 0.3
    parts = []
    for k in range(count):
        if k == 0:
            n = rng.choice([0, 1, 2, 3, 53, 89, 90, 179, 180, 359, 1000]) if rng.random() < 0.7 \
                else rng.randrange(10 ** rng.randint(1, 6))
            digits = str(n).zfill(rng.choice([1, 1, 1, 3]))
        else:
            n = rng.choice([0, 7, 30, 59, 59, 60, 61, 99]) if rng.random() < 0.5 \
                else rng.randrange(60)
            digits = str(n).zfill(rng.choice([1, 2, 2, 2]))
        if k == count - 1 and rng.random() < 0.5:
            digits += sep + ''.join(rng.choice('0123456789999') for _ in range(rng.randint(1, 8)))
        parts.append(digits)
    if colons:
        text = ':'.join(parts)
    else:
        text = ''
        for k, digits in enumerate(parts):
            text += digits
            if k < count - 1 or rng.random() < 0.6:
                text += rng.choice(markers[k])
    if rng.random() < 0.5:
        text += rng.choice('NSEWnsewNSEW')
    if rng.random() < 0.25:
        text = rng.choice('+-') + text
    # Damage some texts: a character inserted, dropped or replaced.
    for _ in range(rng.choice([0, 0, 0, 1, 1, 2])):
        alphabet = ['0', '5', '9', sep, '.', ',', ':', 'd', "'", '"', '\u00b0', '\u2032', '\u2033',
                    'N', 'E', 's', 'w', '+', '-', ' ', 'x', 'e', 'D']
        at = rng.randrange(len(text) + 1)
        action = rng.randrange(3)
        if action == 0:
            text = text[:at] + rng.choice(alphabet) + text[at:]
        elif action == 1 and text:
            text = text[:at] + text[at + 1:]
        else:
            text = text[:at] + rng.choice(alphabet) + text[at + 1:]
    if rng.random() < 0.01:
        text = '9' * rng.randint(300, 420) + 'd'
    return text


def random_value(rng):
    kind = rng.randrange(7)
    if kind == 0:  # any double at all
        return from_bits('%016x' % rng.getrandbits(64))
    if kind == 1:  # a decimal text near a rounding boundary
        digits = rng.randint(0, 17)
        n = rng.randrange(10 ** rng.randint(1, 18))
        return float(Fraction(n * 10 + 5, 10 ** (digits + 1)))
    if kind == 2:  # an angle
        return rng.uniform(-1296000, 1296000)
    if kind == 3:  # just below a whole minute or degree
        return rng.choice([60, 3600, 648000, 324000]) * rng.randint(1, 3) - rng.choice(
            [1e-5, 4e-5, 5e-5, 6e-5, 1e-9, 5e-10, 1e-12])
    if kind == 4:  # tiny
        return math.ldexp(rng.random(), -rng.randint(0, 80)) * rng.choice([1, -1])
    if kind == 5:  # large
        return rng.uniform(1, 10) * 10.0 ** rng.randint(14, 25) * rng.choice([1, -1])
    return rng.choice([0.0, -0.0, math.inf, -math.inf, math.nan, 2.675, 0.125, 59.99999, 1e18])


def random_number_text(rng, sep):
    text = rng.choice(['', '-', '+']) + str(rng.randrange(10 ** rng.randint(1, 4)))
    if rng.random() < 0.7:
        text += sep + str(rng.randrange(10 ** rng.randint(1, 17)))
    if rng.random() < 0.2:
        text += 'e' + str(rng.choice([1, 10, 300, 304, 305, 308, 310, -5, -320]))
    if rng.random() < 0.05:
        text += rng.choice(['d', 'x', ' ', ',', '.'])
    return text


def main():
    driver = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 60000
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else 1
    rng = random.Random(seed)
    requests, expected = [], []
    for i in range(count):
        sep = rng.choice(['.', ','])
        axis = rng.choice(['lat', 'lon'])
        kind = i % 6
        if kind in (0, 1):
            text = random_dms_text(rng, sep)
            if '\t' in text or '\n' in text:
                continue
            requests.append('R\t%s\t%s\t%s' % (axis, sep, text))
            expected.append(('R', text, axis, read_dms(text, sep, axis)))
        elif kind == 2:
            text = random_number_text(rng, sep)
            requests.append('G\t%s\t%s' % (sep, text))
            expected.append(('=', read_degrees(text, sep)))
        else:
            x = random_value(rng)
            decimals = rng.randint(0, 17)
            if kind == 3:
                requests.append('F\t%d\t%s\t%s' % (decimals, sep, bits(x)))
                expected.append(('=', write_fixed(x, decimals, sep)))
            elif kind == 4:
                requests.append('D\t%d\t%s\t%s' % (decimals, sep, bits(x)))
                expected.append(('=', write_fixed(degrees_of(x), decimals, sep)))
            else:
                decimals = rng.choice([decimals, 4, 4, 0])
                requests.append('M\t%d\t%s\t%s\t%s' % (decimals, axis, sep, bits(x)))
                expected.append(('=', write_dms(x, decimals, axis, sep)))

    run = subprocess.run([driver], input='\n'.join(requests) + '\n', capture_output=True,
                         text=True, encoding='utf-8', errors='surrogateescape', check=True)
    answers = run.stdout.split('\n')[:-1]
    if len(answers) != len(requests):
        print('driver gave %d answers for %d requests' % (len(answers), len(requests)))
        return 1
    failures = 0
    accepted = refused = 0
    for request, want, got in zip(requests, expected, answers):
        if want[0] == '=':
            ok = got == want[1]
            shown = want[1]
        else:
            _, text, axis, verdict = want
            what = 'latitude' if axis == 'lat' else 'longitude'
            prefix = "ERROR '%s' is not a valid %s: " % (text, what)
            if verdict[0] == 'OK':
                shown = 'OK ' + bits(verdict[1])
                ok = got == shown
                accepted += 1
            elif verdict[0] == 'OVERFLOW':
                shown = 'OVERFLOW'
                ok = got == shown
            else:
                refused += 1
                shown = prefix + (verdict[1] or '<any reason>')
                ok = (got == shown if verdict[1]
                      else got.startswith(prefix) and len(got) > len(prefix))
        if not ok:
            failures += 1
            if failures <= 20:
                print('MISMATCH for %r\n  expected %r\n  got      %r' % (request, shown, got))
    print('%d requests (%d DMS texts accepted, %d refused), %d mismatches'
          % (len(requests), accepted, refused, failures))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
