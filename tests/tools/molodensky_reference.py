#!/usr/bin/env python3
"""An independent transcription of the shift formulas in plain Python floats
(IEEE doubles, glibc's sin/cos/sqrt), one operation at a time in the written
order. Used to pin the C++ results to the bit; it knows no faults."""
import math
import struct
import sys

ARCSEC_TO_RAD = struct.unpack('<d', bytes.fromhex('9D8FFFB2A555D43E'))[0]
RAD_TO_ARCSEC = struct.unpack('<d', bytes.fromhex('7BAD3173C62D0941'))[0]


def trig(fn, x):
    return fn(x) if abs(x) < 2.0 ** 53 else math.nan


def transform(a_radius, a_invf, b_radius, b_invf, dx, dy, dz, phi_s, lam_s, h):
    a = a_radius
    phi = phi_s * ARCSEC_TO_RAD
    lam = lam_s * ARCSEC_TO_RAD
    da = b_radius - a_radius
    df = 1.0 / b_invf - 1.0 / a_invf
    sphi, cphi = trig(math.sin, phi), trig(math.cos, phi)
    slam, clam = trig(math.sin, lam), trig(math.cos, lam)
    s2 = sphi * sphi
    f = 1.0 / a_invf
    e2 = 2.0 * f - f * f
    w = 1.0 - e2 * s2
    n = a / math.sqrt(w)
    m = (1.0 - e2) * a / math.sqrt(w * w * w)
    b = (1.0 - f) * a
    num = (-dx) * sphi * clam - dy * sphi * slam + dz * cphi + n * e2 * sphi * cphi * da / a \
        + (m * a / b + n * b / a) * df * sphi * cphi
    dphi = num / (m + h)
    dlam = ((-dx) * slam + dy * clam) / ((n + h) * cphi)
    dh = dx * cphi * clam + dy * cphi * slam + dz * sphi - da * a / n + df * n * s2 * b / a
    return ((phi + dphi) * RAD_TO_ARCSEC, (lam + dlam) * RAD_TO_ARCSEC, h + dh)


def bits(x):
    return '0x%016XULL' % struct.unpack('<Q', struct.pack('<d', x))[0]


if __name__ == '__main__':
    # arguments: a_radius a_invf b_radius b_invf dx dy dz phi lam h
    vals = [float(v) for v in sys.argv[1:11]]
    r = transform(*vals)
    print(' '.join(repr(v) for v in r))
    print(' '.join(bits(v) for v in r))
