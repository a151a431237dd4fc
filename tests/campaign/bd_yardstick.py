# The BD-rate the campaign yardsticks recompute: SciPy's PchipInterpolator
# of log10(rate) over quality, integrated over the qualities both curves
# reach. a and t: arrays of (kbit/s, quality) rows, by rate.
import numpy as np
from scipy.interpolate import PchipInterpolator

def pchip_bd_rate(a, t):
    for c in (a, t):
        if np.any(np.diff(c[:, 1]) <= 0):
            return None
    lo, hi = max(a[0, 1], t[0, 1]), min(a[-1, 1], t[-1, 1])
    if lo >= hi:
        return None
    integral = lambda c: PchipInterpolator(c[:, 1], np.log10(c[:, 0])).integrate(lo, hi)
    return (10 ** ((integral(t) - integral(a)) / (hi - lo)) - 1) * 100
