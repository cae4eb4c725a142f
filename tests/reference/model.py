"""An independent model of the program's arithmetic, written from the
algorithms alone: every operation rounded to a 64-bit significand (mpmath at
a working precision of 64 bits, round to nearest), the logarithm,
exponential and arc tangent evaluated at 256 bits and rounded once, and the
fixed-point format computed exactly with fractions."""

from fractions import Fraction

from mpmath import mp, mpf, atan, exp, log, sqrt

mp.prec = 64


def rounded(f, x):
    with mp.workprec(256):
        y = f(x)
    return +y


def parse_real(text):
    negative = text.startswith('-')
    if text[:1] in '+-':
        text = text[1:]
    exponent = 0
    low = text.lower()
    if 'e' in low:
        cut = low.index('e')
        text, exponent = text[:cut], int(text[cut + 1:])
    whole, _, fraction = text.partition('.')
    value = mpf(0)
    for digit in whole + fraction:
        value = value * 10 + int(digit)
    scale = exponent - len(fraction)
    with mp.workprec(400):
        power = mpf(10) ** abs(scale)
    power = +power
    value = value * power if scale >= 0 else value / power
    return -value if negative else value


def zeros():
    return [[mpf(0)] * 7 for _ in range(7)]


def identity():
    m = zeros()
    for i in range(1, 7):
        m[i][i] = mpf(1)
    return m


def stiffness(E, nu):
    dn = ((1 - nu) - (2 * nu) * nu) * (nu + 1)
    c11 = ((1 - nu * nu) * E) / dn
    c12 = ((E * nu) * (nu + 1)) / dn
    g = E / ((nu + 1) * 2)
    c = identity()
    for i in range(1, 4):
        for j in range(1, 4):
            c[i][j] = c12
        c[i][i] = c11
    for i in range(4, 7):
        c[i][i] = g
    return c, g


PI = +mpf('3.1415926')


def power(x, y):
    return rounded(exp, rounded(log, x) * y)


def eshelby(s, nu):
    a = [0, mpf(1), mpf(1), s]
    I = [0] * 4
    II = [[0] * 4 for _ in range(4)]
    two_pi, four_pi = 2 * PI, 4 * PI
    if s < 1:
        q = (two_pi * a[1] * a[1] * a[3]) / power(a[1] * a[1] - a[3] * a[3], mpf(1.5))
        arccos = rounded(atan, rounded(sqrt, 1 - s * s) / s)
        I[1] = (arccos - rounded(sqrt, 1 - s * s) * s) * q
        I[2] = I[1]
        I[3] = four_pi - 2 * I[1]
        II[1][3] = (I[1] - I[3]) / (a[3] * a[3] - a[1] * a[1])
        II[2][3] = II[1][3]
    elif s > 1:
        q = (two_pi * a[3] * a[1] * a[1]) / power(a[3] * a[3] - a[1] * a[1], mpf(1.5))
        arccosh = rounded(log, rounded(sqrt, s * s - 1) + s)
        I[2] = (rounded(sqrt, s * s - 1) * s - arccosh) * q
        I[1] = I[2]
        I[3] = four_pi - 2 * I[2]
        II[2][3] = (I[2] - I[3]) / (a[3] * a[3] - a[1] * a[1])
        II[1][3] = II[2][3]
    if s != 1:
        II[1][2] = PI / (a[1] * a[1]) - II[1][3] / 4
        II[1][1] = II[2][2] = II[1][2]
        II[3][3] = (four_pi / (a[3] * a[3]) - 2 * II[1][3]) / 3
    else:
        I[1] = I[2] = I[3] = four_pi / 3
        v = four_pi / ((a[1] * 5) * a[1])
        for i, j in [(1, 1), (1, 2), (1, 3), (2, 2), (2, 3), (3, 3)]:
            II[i][j] = v
    II[2][1], II[3][1], II[3][2] = II[1][2], II[1][3], II[2][3]
    S = identity()
    kappa = 1 - nu * 2
    d8 = (1 - nu) * (8 * PI)
    d16 = (1 - nu) * (16 * PI)
    for i in (1, 2, 3):
        v = i % 3 + 1
        w = v % 3 + 1
        S[i][i] = ((a[i] * 3) * a[i] * II[i][i] + kappa * I[i]) / d8
        S[i][v] = (a[v] * a[v] * II[i][v] - kappa * I[i]) / d8
        S[i][w] = (a[w] * a[w] * II[i][w] - kappa * I[i]) / d8
        S[i + 3][i + 3] = (((a[v] * a[v] + a[w] * a[w]) * II[v][w] + kappa * (I[v] + I[w])) * 2) / d16
    return S


def matmul(A, B):
    R = zeros()
    for i in range(1, 7):
        for j in range(1, 7):
            s = mpf(0)
            for m in range(1, 7):
                s = s + A[i][m] * B[m][j]
            R[i][j] = s
    return R


def matvec(A, v):
    y = [mpf(0)] * 7
    for i in range(1, 7):
        s = mpf(0)
        for m in range(1, 7):
            s = s + A[i][m] * v[m]
        y[i] = s
    return y


def matscl(A, x):
    return [[A[i][j] * x if i and j else 0 for j in range(7)] for i in range(7)]


def matadd(A, B, k):
    return [[(mpf(k) * B[i][j] + A[i][j]) if i and j else 0 for j in range(7)] for i in range(7)]


TINY = mpf(int('179CA10C9242235D4', 16)) * mpf(2) ** (-67 - 64)


def ludcmp(A):
    F = [row[:] for row in A]
    perm = [0] * 7
    scale = [0] * 7
    for i in range(1, 7):
        big = mpf(0)
        for j in range(1, 7):
            if abs(F[i][j]) > big:
                big = abs(F[i][j])
        scale[i] = 1 / big
    for j in range(1, 7):
        for i in range(1, j):
            s = F[i][j]
            for k in range(1, i):
                s = s - F[i][k] * F[k][j]
            F[i][j] = s
        big = mpf(0)
        p = j
        for i in range(j, 7):
            s = F[i][j]
            for k in range(1, j):
                s = s - F[i][k] * F[k][j]
            F[i][j] = s
            t = abs(s) * scale[i]
            if t > big:
                big, p = t, i
        if p != j:
            F[p], F[j] = F[j], F[p]
            scale[p] = scale[j]
        perm[j] = p
        if j < 6:
            if F[j][j] == 0:
                F[j][j] = TINY
            r = 1 / F[j][j]
            for i in range(j + 1, 7):
                F[i][j] = F[i][j] * r
    if F[6][6] == 0:
        F[6][6] = TINY
    return F, perm


def lusolv(F, perm, b):
    b = b[:]
    f = 0
    for i in range(1, 7):
        q = perm[i]
        s = b[q]
        b[q] = b[i]
        if f != 0:
            for j in range(f, i):
                s = s - F[i][j] * b[j]
        elif s != 0:
            f = i
        b[i] = s
    for i in range(6, 0, -1):
        s = b[i]
        for j in range(i + 1, 7):
            s = s - F[i][j] * b[j]
        b[i] = s / F[i][i]
    return b


def matinv(A):
    Y = identity()
    W, perm = ludcmp(A)
    for j in range(1, 7):
        u = lusolv(W, perm, [0] + [Y[i][j] for i in range(1, 7)])
        for i in range(1, 7):
            Y[i][j] = u[i]
    return Y


def mean_field_factor(S, Cf, Cm, vf):
    I = identity()
    D = matadd(Cf, Cm, -1)
    P = matadd(S, I, -1)
    R = matadd(matmul(D, P), Cf, 1)
    T = matscl(matmul(matinv(R), D), vf)
    B = matmul(P, T)
    V = matinv(matadd(I, B, -1))
    X = matadd(matmul(V, B), I, 1)
    return matadd(I, matmul(T, X), -1)


def elastic_constants(Cf, Cm, S, vf, num, Em, Gm):
    M = mean_field_factor(S, Cf, Cm, vf)

    def load(*entries):
        v = [mpf(0)] * 7
        for position, value in entries:
            v[position] = value
        return matvec(M, v)

    e = load((1, mpf(1)), (2, -num), (3, -num))
    E1, nu12, nu13 = Em / e[1], (-e[2]) / e[1], (-e[3]) / e[1]
    e = load((1, -num), (2, -num), (3, mpf(1)))
    E3, nu31 = Em / e[3], (-e[1]) / e[3]
    G23 = Gm / load((4, mpf(1)))[4]
    G12 = Gm / load((6, mpf(1)))[6]
    return dict(E1=E1, E3=E3, nu12=nu12, nu13=nu13, nu31=nu31, G23=G23, G12=G12)


def exact(x):
    m, e = x.man_exp
    return Fraction(int(m)) * Fraction(2) ** int(e)


def format_fixed(x, w, d):
    negative = x < 0
    if x == 0:
        digits, E = '0' * 18, 0
    else:
        value = abs(exact(x))
        E = 0
        while Fraction(10) ** E > value:
            E -= 1
        while Fraction(10) ** (E + 1) <= value:
            E += 1
        scaled = value / Fraction(10) ** (E - 17)
        n = scaled.numerator // scaled.denominator
        rest = scaled - n
        if rest > Fraction(1, 2) or (rest == Fraction(1, 2) and n % 2 == 1):
            n += 1
        if n == 10 ** 18:
            n //= 10
            E += 1
        digits = str(n)
    if x != 0 and E >= 36:
        return (('-' if negative else ' ') + digits[0] + '.' + digits[1:] + 'E+%04d' % E).rjust(w)
    value = Fraction(int(digits)) * Fraction(10) ** (E - 17) if x != 0 else Fraction(0)
    q = value * 10 ** d
    n = q.numerator // q.denominator
    if q - n >= Fraction(1, 2):
        n += 1
    text = str(n).rjust(d + 1, '0')
    if d > 0:
        text = text[:-d] + '.' + text[-d:]
    return (('-' if negative else '') + text).rjust(w)


GIGA_INVERSE = +mpf('1e-9')
FILES = [('.Eax', 'E3', True), ('.Etr', 'E1', True), ('.nta', 'nu13', False), ('.nat', 'nu31', False),
         ('.ntt', 'nu12', False), ('.Gtt', 'G12', True), ('.Gat', 'G23', True)]


def run(answers):
    """The S display and the data rows of the seven files for the seven
    answer texts."""
    Em = parse_real(answers[0]) * 1000000000
    num = parse_real(answers[1])
    Ef = parse_real(answers[2]) * 1000000000
    nuf = parse_real(answers[3])
    aspect, fmax, nvf = parse_real(answers[4]), parse_real(answers[5]), int(answers[6])
    Cm, Gm = stiffness(Em, num)
    Cf, _ = stiffness(Ef, nuf)
    S = eshelby(aspect, num)
    display = ''.join('\r\n' + ''.join(format_fixed(S[i][j], 15, 7) for j in range(1, 7)) for i in range(1, 7))
    rows = {ext: '' for ext, _, _ in FILES}
    for i in range(nvf + 1):
        vf = (mpf(i) * fmax) / nvf if nvf else mpf(0)
        c = elastic_constants(Cf, Cm, S, vf, num, Em, Gm)
        for ext, key, modulus in FILES:
            value = c[key] * GIGA_INVERSE if modulus else c[key]
            rows[ext] += format_fixed(vf, 15, 10) + format_fixed(value, 15, 8) + '\r\n'
    return display, rows
