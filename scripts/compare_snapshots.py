#!/usr/bin/env python3
"""Compares two output snapshots (scripts/output_snapshot.sh) with a numeric
tolerance: the text of every file must be the same, the numbers in it the
same within a relative tolerance.

A number is compared relative to the largest magnitude on its line in
either file (a charge density's imaginary part of 1e-15 beside a real part
of 400 is rounding, not a change of 100 %), and a number printed with few
digits may also differ by one unit of its last printed digit (a value next
to a rounding boundary of the format). -0 equals 0.

Usage: compare_snapshots.py BASE NEW [--rtol 1e-12]
Prints every file that differs and how (largest relative change, digits
flipped), and exits 1 if any file differs beyond the tolerance or exists on
one side only.
"""
import argparse
import os
import re
import sys

NUMBER = re.compile(r'[-+]?(?:\d+\.\d*|\.\d+|\d+)(?:[eE][-+]?\d+)?|[-+]?(?:nan|inf)', re.IGNORECASE)


def last_digit_unit(text):
    """One unit of the last digit printed in a number's text."""
    mantissa, _, exponent = text.lower().partition('e')
    decimals = len(mantissa.split('.')[1]) if '.' in mantissa else 0
    return 10.0 ** (-decimals + (int(exponent) if exponent else 0))


def split(line):
    """The text between the numbers, and the numbers' texts."""
    return NUMBER.split(line), NUMBER.findall(line)


def compare_file(a_path, b_path, rtol):
    """Returns (ok, largest relative change, digit flips, first problem)."""
    with open(a_path, 'rb') as f:
        a_bytes = f.read()
    with open(b_path, 'rb') as f:
        b_bytes = f.read()
    if a_bytes == b_bytes:
        return True, 0.0, 0, None
    a_lines = a_bytes.decode('latin-1').split('\n')
    b_lines = b_bytes.decode('latin-1').split('\n')
    if len(a_lines) != len(b_lines):
        return False, 0.0, 0, 'line counts %d and %d' % (len(a_lines), len(b_lines))
    largest, flips = 0.0, 0
    for number, (la, lb) in enumerate(zip(a_lines, b_lines), 1):
        if la == lb:
            continue
        ta, na = split(la)
        tb, nb = split(lb)
        if ta != tb or len(na) != len(nb):
            return False, largest, flips, 'line %d: text differs:\n  %s\n  %s' % (number, la, lb)
        values = [(float(x), float(y), x, y) for x, y in zip(na, nb)]
        scale = max([abs(v) for x, y, _, _ in values for v in (x, y) if v == v and abs(v) != float('inf')] + [0.0])
        for x, y, sx, sy in values:
            if x == y or (x != x and y != y):
                continue
            difference = abs(x - y)
            if difference <= rtol * scale:
                largest = max(largest, difference / scale)
                continue
            if difference <= max(last_digit_unit(sx), last_digit_unit(sy)) * 1.000001:
                flips += 1
                continue
            return False, largest, flips, 'line %d: %s and %s differ by %.3g relative:\n  %s\n  %s' % (
                number, sx, sy, difference / scale if scale else float('inf'), la, lb)
    return True, largest, flips, None


def files_under(root):
    found = set()
    for directory, _, names in os.walk(root):
        for name in names:
            found.add(os.path.relpath(os.path.join(directory, name), root))
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('base')
    parser.add_argument('new')
    parser.add_argument('--rtol', type=float, default=1e-12)
    args = parser.parse_args()
    a, b = files_under(args.base), files_under(args.new)
    failed = False
    for name in sorted(a ^ b):
        print('only in %s: %s' % (args.base if name in a else args.new, name))
        failed = True
    identical = 0
    for name in sorted(a & b):
        ok, largest, flips, problem = compare_file(os.path.join(args.base, name), os.path.join(args.new, name),
                                                   args.rtol)
        if ok and largest == 0.0 and flips == 0 and problem is None:
            with open(os.path.join(args.base, name), 'rb') as f1, open(os.path.join(args.new, name), 'rb') as f2:
                if f1.read() == f2.read():
                    identical += 1
                    continue
        if ok:
            print('within tolerance: %s (largest relative change %.3g, last printed digits flipped: %d)' %
                  (name, largest, flips))
        else:
            print('DIFFERS: %s: %s' % (name, problem))
            failed = True
    print('%d files identical, %d compared' % (identical, len(a & b)))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
