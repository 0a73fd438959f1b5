#!/usr/bin/env python3
"""Independent references for the abridged Molodensky shift, the geocentric
translation and the reverse direction, and a differential check of the C++
core against them through tests/tools/methods_driver.

- The abridged formulas and the geodetic-to-Cartesian conversion: plain
  Python floats (IEEE doubles, glibc's sin/cos/sqrt), one operation at a
  time in the written order, so the C++ results must match to the bit.
- Cartesian to geodetic: mpmath at 40 significant digits by a different
  route (fixed-point iteration of the latitude to convergence, then
  h = p cos phi + Z sin phi - a sqrt(1 - e^2 sin^2 phi)), so the C++ closed
  form is measured against the exact answer for the very same doubles.

Usage: methods_reference.py DRIVER [COUNT] [SEED]
Prints the largest errors found; exit status 1 when a bound is exceeded."""
import math
import os
import random
import struct
import subprocess
import sys

import mpmath

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import molodensky_reference  # noqa: E402  (the standard method, to the bit)

ARCSEC_TO_RAD = molodensky_reference.ARCSEC_TO_RAD
RAD_TO_ARCSEC = molodensky_reference.RAD_TO_ARCSEC
trig = molodensky_reference.trig

# Error bounds of the way back. The input itself is only known to a unit in
# the last place of the distance from the centre r (1 nm at the earth's
# surface, 2 nm at 10,000 km), so that is the unit: the height error is
# measured in ulp(r); the latitude and longitude errors are taken as
# distances across the line of sight and measured in ulp(r) or in units in
# the last place of the output angle there, whichever is larger (an
# arc-second double near 600000" resolves 3.6 nm at the surface).
ULP_BOUND_ANGLES = 3.0
ULP_BOUND_HEIGHT = 5.0


def abridged(a_radius, a_invf, b_radius, b_invf, dx, dy, dz, phi_s, lam_s, h):
    a = a_radius
    phi = phi_s * ARCSEC_TO_RAD
    lam = lam_s * ARCSEC_TO_RAD
    da = b_radius - a_radius
    f_b = 1.0 / b_invf
    f = 1.0 / a_invf
    df = f_b - f
    sphi, cphi = trig(math.sin, phi), trig(math.cos, phi)
    slam, clam = trig(math.sin, lam), trig(math.cos, lam)
    s2 = sphi * sphi
    e2 = 2.0 * f - f * f
    w = 1.0 - e2 * s2
    nu = a / math.sqrt(w)
    rho = (1.0 - e2) * a / math.sqrt(w * w * w)
    term = a * df + f * da
    sin2phi = 2.0 * sphi * cphi
    num = (-dx) * sphi * clam - dy * sphi * slam + dz * cphi + term * sin2phi
    dphi = num / rho
    dlam = ((-dx) * slam + dy * clam) / (nu * cphi)
    dh = dx * cphi * clam + dy * cphi * slam + dz * sphi + term * s2 - da
    return ((phi + dphi) * RAD_TO_ARCSEC, (lam + dlam) * RAD_TO_ARCSEC, h + dh)


def to_cartesian(radius, invf, phi_s, lam_s, h):
    phi = phi_s * ARCSEC_TO_RAD
    lam = lam_s * ARCSEC_TO_RAD
    f = 1.0 / invf
    sphi, cphi = trig(math.sin, phi), trig(math.cos, phi)
    slam, clam = trig(math.sin, lam), trig(math.cos, lam)
    e2 = 2.0 * f - f * f
    nu = radius / math.sqrt(1.0 - e2 * (sphi * sphi))
    rc = (nu + h) * cphi
    return (rc * clam, rc * slam, ((1.0 - e2) * nu + h) * sphi)


def from_cartesian_exact(radius, invf, x, y, z):
    """Latitude and longitude in arc-seconds and height in meters, as mpmath
    numbers, for the exact values of the doubles x, y, z. Points at least a
    few kilometres outside the evolute (true for every height above -10 km
    on an earth-like ellipsoid) have a single answer and the iteration
    contracts by about e^2 per step."""
    mp = mpmath.mp
    a = mpmath.mpf(radius)
    f = 1 / mpmath.mpf(invf)
    e2 = 2 * f - f * f
    x, y, z = mpmath.mpf(x), mpmath.mpf(y), mpmath.mpf(z)
    p = mpmath.sqrt(x * x + y * y)
    phi = mpmath.atan2(z, p * (1 - e2))
    for _ in range(400):
        s = mpmath.sin(phi)
        nu = a / mpmath.sqrt(1 - e2 * s * s)
        nxt = mpmath.atan2(z + e2 * nu * s, p)
        done = abs(nxt - phi) < mpmath.mpf(10) ** (-(mp.dps - 3))
        phi = nxt
        if done:
            break
    else:
        raise RuntimeError('no convergence at %r %r %r' % (x, y, z))
    s, c = mpmath.sin(phi), mpmath.cos(phi)
    h = p * c + z * s - a * mpmath.sqrt(1 - e2 * s * s)
    lam = mpmath.atan2(y, x) if p != 0 else mpmath.mpf(0)
    to_arcsec = 648000 / mpmath.pi
    return phi * to_arcsec, lam * to_arcsec, h


def ulp(x):
    return math.ulp(abs(x))


class Worst:
    def __init__(self):
        self.value = 0.0
        self.where = None

    def note(self, value, where):
        if value > self.value:
            self.value, self.where = value, where


def hexs(values):
    return ' '.join(float(v).hex() for v in values)


def parse(line):
    if line.startswith('fault'):
        return line
    return tuple(float.fromhex(t) for t in line.split())


def uniform(rng, lo, hi):
    return rng.uniform(lo, hi)


def random_ellipsoid(rng):
    return (rng.choice([6378137.0, 6378388.0, 6377397.155, 6378249.145]) + uniform(rng, -200, 200),
            rng.choice([298.257223563, 297.0, 299.1528128, 293.465]) + uniform(rng, -2, 2))


def random_point(rng, height_lo, height_hi):
    kind = rng.random()
    if kind < 0.05:
        phi = rng.choice([0.0, 324000.0, -324000.0, 323999.999, -0.001])
    elif kind < 0.1:
        phi = uniform(rng, -648000, 648000)  # beyond the pole: the formulas continue
    else:
        phi = uniform(rng, -323999.0, 323999.0)
    lam = uniform(rng, -1296000, 1296000) if rng.random() < 0.1 else uniform(rng, -648000, 648000)
    return phi, lam, uniform(rng, height_lo, height_hi)


def main():
    driver = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 3000
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else 1
    rng = random.Random(seed)
    mpmath.mp.dps = 40

    requests, checks = [], []

    # The standard method through ShiftPoint, the abridged one, and both in
    # the reverse direction: to the bit.
    for _ in range(count):
        A, B = random_ellipsoid(rng), random_ellipsoid(rng)
        shift = tuple(uniform(rng, -600, 600) for _ in range(3))
        point = random_point(rng, -10000, 10000)
        args = A + B + shift + point
        inverse = rng.random() < 0.3
        if inverse:
            rev = B + A + tuple(-s for s in shift) + point
        for method, fn in (('standard', molodensky_reference.transform), ('abridged', abridged)):
            expected = fn(*(rev if inverse else args))
            requests.append('%s %s%s' % (method, 'inverse ' if inverse else '', hexs(args)))
            checks.append(('bits', method + (' inverse' if inverse else ''), args, expected))

    # Geodetic to Cartesian: to the bit.
    for _ in range(count):
        E = random_ellipsoid(rng)
        point = random_point(rng, -10000, 1e7)
        requests.append('tocart %s' % hexs(E + point))
        checks.append(('bits', 'tocart', E + point, to_cartesian(*(E + point))))

    # Cartesian to geodetic, from -10 km to 10,000 km, against mpmath.
    for i in range(count):
        E = random_ellipsoid(rng)
        height_hi = 1e7 if i % 2 else 20000
        point = random_point(rng, -10000, height_hi)
        xyz = to_cartesian(*(E + point))
        if i % 10 == 0:  # exactly on the axis or the equator plane
            if i % 20 == 0:
                xyz = to_cartesian(*(E + (rng.choice([324000.0, -324000.0]),) + point[1:]))
                xyz = (0.0, 0.0, xyz[2])
            else:
                xyz = to_cartesian(*(E + (0.0,) + point[1:]))
                xyz = (xyz[0], xyz[1], 0.0)
        requests.append('fromcart %s' % hexs(E + xyz))
        checks.append(('exact', 'fromcart', E + xyz, (E, xyz, None)))

    # The whole geocentric translation, forward and reverse: the forward
    # conversion and the sums in doubles, the way back exact.
    for _ in range(count // 2):
        A, B = random_ellipsoid(rng), random_ellipsoid(rng)
        shift = tuple(uniform(rng, -600, 600) for _ in range(3))
        point = random_point(rng, -10000, 1e7)
        inverse = rng.random() < 0.5
        src, dst, sh = (B, A, tuple(-s for s in shift)) if inverse else (A, B, shift)
        c = to_cartesian(*(src + point))
        xyz = (c[0] + sh[0], c[1] + sh[1], c[2] + sh[2])
        requests.append('geocentric %s%s' % ('inverse ' if inverse else '', hexs(A + B + shift + point)))
        checks.append(('exact', 'geocentric' + (' inverse' if inverse else ''), A + B + shift + point,
                       (dst, xyz, point[1])))

    out = subprocess.run([driver], input='\n'.join(requests) + '\n', capture_output=True,
                         text=True, check=True).stdout.splitlines()
    if len(out) != len(requests):
        print('driver answered %d of %d requests' % (len(out), len(requests)))
        return 1

    failures = 0
    # the largest errors at terrestrial heights (up to 10 km) and above
    bands = ('terrestrial', 'above 10 km')
    worst_angle = {b: Worst() for b in bands}
    worst_height = {b: Worst() for b in bands}
    worst_nm_angle = {b: Worst() for b in bands}
    worst_nm_height = {b: Worst() for b in bands}
    for request, (kind, what, args, expected), answer in zip(requests, checks, out):
        got = parse(answer)
        if isinstance(got, str):
            failures += 1
            print('%s: unexpected %s for %s' % (what, got, request))
            continue
        if kind == 'bits':
            if any(struct.pack('<d', g) != struct.pack('<d', e) for g, e in zip(got, expected)):
                failures += 1
                if failures <= 20:
                    print('%s %r: got %r, expected %r' % (what, args, got, expected))
            continue
        E, xyz, input_lam = expected
        phi, lam, h = from_cartesian_exact(E[0], E[1], *xyz)
        if input_lam is not None:  # the input's turn is kept
            lam += 1296000 * mpmath.nint((input_lam - lam) / 1296000)
        r = math.sqrt(xyz[0] ** 2 + xyz[1] ** 2 + xyz[2] ** 2)
        axis = math.hypot(xyz[0], xyz[1])
        to_m = float(mpmath.pi / 648000)
        unit = ulp(r)
        d_phi = abs(float(mpmath.mpf(got[0]) - phi)) * to_m * r
        d_lam = abs(float(mpmath.mpf(got[1]) - lam)) * to_m * axis
        d_h = abs(float(mpmath.mpf(got[2]) - h))
        e_phi = d_phi / max(unit, ulp(float(phi)) * to_m * r)
        e_lam = d_lam / max(unit, ulp(float(lam)) * to_m * axis)
        e_h = d_h / unit
        band = bands[0] if h <= 10000 else bands[1]
        worst_angle[band].note(max(e_phi, e_lam), (what, request))
        worst_height[band].note(e_h, (what, request))
        worst_nm_angle[band].note(max(d_phi, d_lam) * 1e9, (what, request))
        worst_nm_height[band].note(d_h * 1e9, (what, request))
        if max(e_phi, e_lam) > ULP_BOUND_ANGLES or e_h > ULP_BOUND_HEIGHT:
            failures += 1
            if failures <= 20:
                print('%s %s: errors %.3g m across, %.3g m in height (%.2f, %.2f units)'
                      % (what, request, max(d_phi, d_lam), d_h, max(e_phi, e_lam), e_h))

    print('%d requests, %d failures' % (len(requests), failures))
    for b in bands:
        print('way back, %s: largest angle error %.2f units (see ULP_BOUND_ANGLES), %.2f nm '
              'across; largest height error %.2f ulp of the distance from the centre, %.2f nm'
              % (b, worst_angle[b].value, worst_nm_angle[b].value, worst_height[b].value,
                 worst_nm_height[b].value))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
