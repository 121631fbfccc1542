#!/usr/bin/python3
"""Figures of high-rate renders, for bench/hires_eval.sh (Debian's python3-numpy).

  hires_metrics.py snr REF TEST            SNR per channel of TEST against REF, at the
                                           best time alignment (1/8-sample steps, +-10)
  hires_metrics.py above TEST CUTOFF_HZ    energy above CUTOFF against the energy below, dB
  hires_metrics.py added REF TEST CUTOFF_HZ
                                           energy of TEST - REF above CUTOFF against REF's
                                           energy below, dB: what a render adds there
  hires_metrics.py image TEST TONE_HZ CUTOFF_HZ
                                           the largest spectral peak above CUTOFF, dB below
                                           the tone's
  hires_metrics.py linear IN OUT FACTOR    linear interpolation of IN to FACTOR times its
                                           rate, each sample at the centre of its block
  hires_metrics.py hold IN OUT FACTOR      each sample of IN repeated FACTOR times
  hires_metrics.py ceiling IN REF FACTOR   the best SNR against REF (IN resampled to FACTOR
                                           times its rate) of any render whose blocks of one
                                           base-rate sample keep IN's samples as their means
  hires_metrics.py judge OURS LINEAR CEILING RATE_Q [ALONE]
                                           whether a render meets the evaluation's target on
                                           every channel ("a / b" figures): linear + 3 dB and
                                           within 1.5 dB of the ceiling or above rate -q (and
                                           within 1 dB of the channel coded alone)
  hires_metrics.py judge_master OURS RATE_V HARMONIC
                                           master mode: at least rate -v of the base on every
                                           channel, 3 dB above it on one whose ultrasonic
                                           energy is mostly harmonic (HARMONIC: 1/0 per channel)
  hires_metrics.py harmonic TONES NOISE CUTOFF_HZ
                                           per channel, 1 when the tones carry more than half
                                           of the energy of TONES + NOISE above CUTOFF, else 0
  hires_metrics.py master_ceiling MASTER BASE FACTOR
                                           the same against a master, the means being those
                                           of the stream decoded at its base rate (BASE), in
                                           left and right
"""
import subprocess
import sys

import numpy as np


def load(path):
    """Samples as float64, frames x channels, and the rate."""
    rate = int(float(subprocess.run(['soxi', '-r', path], capture_output=True, text=True, check=True).stdout))
    channels = int(subprocess.run(['soxi', '-c', path], capture_output=True, text=True, check=True).stdout)
    raw = subprocess.run(['sox', path, '-t', 'raw', '-e', 'floating-point', '-b', '64', '-'],
                         capture_output=True, check=True).stdout
    return np.frombuffer(raw, dtype=np.float64).reshape(-1, channels), rate


def taper(n):
    """1 in the middle, a raised-cosine ramp over the first and last 2 %: the
    ends of renders and references both ramp, and a hard cut there would
    ring through the whole spectrum under a fractional delay."""
    edge = max(n // 50, 1)
    ramp = 0.5 - 0.5 * np.cos(np.pi * np.arange(edge) / edge)
    w = np.ones(n)
    w[:edge] = ramp
    w[n - edge:] = ramp[::-1]
    return w


def snr(ref, test):
    """Per channel, best over fractional delays, computed in the frequency
    domain: |T e^(-iwd) - R|^2 summed over bins, Parseval."""
    n = min(len(ref), len(test))
    w = taper(n)
    out = []
    for c in range(ref.shape[1]):
        R = np.fft.rfft(ref[:n, c] * w)
        T = np.fft.rfft(test[:n, c] * w)
        omega = 2 * np.pi * np.fft.rfftfreq(n)
        weight = np.full(len(R), 2.0)
        weight[0] = 1.0
        if n % 2 == 0:
            weight[-1] = 1.0
        cross = weight * np.conj(R) * T
        energy = np.sum(weight * (np.abs(R) ** 2 + np.abs(T) ** 2))
        def error(d):
            return energy - 2 * np.real(np.sum(cross * np.exp(-1j * omega * d)))
        # Whole samples from the circular correlation (one inverse FFT),
        # then eighths around the best of them. A block of one base-rate
        # sample centres it (U - 1) / 2 output samples late: 7.5 at x16.
        correlation = np.fft.irfft(np.conj(R) * T, n)
        lags = np.arange(-10, 11)
        coarse = -float(lags[np.argmax(correlation[lags % n])])
        best = min(error(d) for d in np.arange(coarse - 1.0, coarse + 1.0001, 0.125))
        signal = np.sum(weight * np.abs(R) ** 2)
        out.append(10 * np.log10(signal / max(best, 1e-300)))
    return out


def above(test, rate, cutoff):
    # Windowed, so that the jump from the last sample to the first adds no
    # spectrum of its own.
    spectrum = np.abs(np.fft.rfft(test[:, 0] * np.hanning(len(test)))) ** 2
    f = np.fft.rfftfreq(len(test), 1.0 / rate)
    return 10 * np.log10(spectrum[f > cutoff].sum() / spectrum[f <= cutoff].sum())


def added(ref, test, rate, cutoff):
    n = min(len(ref), len(test))
    window = np.hanning(n)
    f = np.fft.rfftfreq(n, 1.0 / rate)
    error = np.abs(np.fft.rfft((test[:n, 0] - ref[:n, 0]) * window)) ** 2
    signal = np.abs(np.fft.rfft(ref[:n, 0] * window)) ** 2
    return 10 * np.log10(error[f > cutoff].sum() / signal[f <= cutoff].sum())


def image(test, rate, tone, cutoff):
    x = test[:, 0] * np.hanning(len(test))
    spectrum = np.abs(np.fft.rfft(x))
    f = np.fft.rfftfreq(len(test), 1.0 / rate)
    peak = spectrum[np.abs(f - tone) < 50].max()
    return 20 * np.log10(spectrum[f > cutoff].max() / peak)


def linear(path, output, factor):
    x, rate = load(path)
    n = len(x) * factor
    at = np.clip((np.arange(n) - (factor - 1) / 2) / factor, 0, len(x) - 1)
    y = np.stack([np.interp(at, np.arange(len(x)), x[:, c]) for c in range(x.shape[1])], axis=1)
    subprocess.run(['sox', '-t', 'raw', '-e', 'floating-point', '-b', '64', '-c', str(x.shape[1]),
                    '-r', str(rate * factor), '-', '-b', '32', output], input=y.tobytes(), check=True)


def hold(path, output, factor):
    x, rate = load(path)
    y = np.repeat(x, factor, axis=0)
    subprocess.run(['sox', '-t', 'raw', '-e', 'floating-point', '-b', '64', '-c', str(x.shape[1]),
                    '-r', str(rate * factor), '-', '-b', '32', output], input=y.tobytes(), check=True)


def ceiling(path, reference, factor):
    """REF delayed to the blocks' centres, with each block's mean moved to
    the input sample: the error that remains is what forcing the means
    costs, whatever the shapes."""
    x, _ = load(path)
    ref, _ = load(reference)
    n = min(len(x), len(ref) // factor)
    edge = n // 50
    out = []
    for c in range(x.shape[1]):
        r = ref[:n * factor, c]
        f = np.fft.rfftfreq(len(r))
        delayed = np.fft.irfft(np.fft.rfft(r) * np.exp(-2j * np.pi * f * (factor - 1) / 2), len(r))
        means = delayed.reshape(n, factor).mean(axis=1)
        error = factor * np.sum((means[edge:n - edge] - x[edge:n - edge, c]) ** 2)
        signal = np.sum(delayed[edge * factor:(n - edge) * factor] ** 2)
        out.append(10 * np.log10(signal / error))
    return out


def master_ceiling(master_path, base_path, factor):
    """The master, each block's mean moved to the render's own at factor 1
    (BASE: the stream decoded at its base rate), in left and right alike:
    the least any change with those means differs from the master, since a
    constant is the least change that moves a block's mean."""
    master, _ = load(master_path)
    base, _ = load(base_path)
    n = min(len(base), len(master) // factor)
    master = master[:n * factor]
    means = master.reshape(n, factor, master.shape[1]).mean(axis=1)
    render = master + np.repeat(base[:n] - means, factor, axis=0)
    return snr(master, render)


def figures(text):
    return [float(v) for v in text.split('/')]


def judge(ours, linear_, ceiling_, rate_q, alone=None):
    ok = []
    for c, o in enumerate(figures(ours)):
        good = o >= figures(linear_)[c] + 3.0 and (o >= figures(ceiling_)[c] - 1.5 or o >= figures(rate_q)[c])
        if alone is not None:
            good = good and o >= figures(alone)[c] - 1.0
        ok.append(good)
    return 'yes' if all(ok) else 'no'


def judge_master(ours, rate_v, harmonic):
    ok = []
    for o, v, h in zip(figures(ours), figures(rate_v), figures(harmonic)):
        ok.append(o >= v + (3.0 if h else 0.0))
    return 'yes' if all(ok) else 'no'


def harmonic(tones, noise, rate, cutoff):
    f = np.fft.rfftfreq(len(tones), 1.0 / rate)
    out = []
    for c in range(tones.shape[1]):
        t = np.abs(np.fft.rfft(tones[:, c])) ** 2
        n = np.abs(np.fft.rfft(noise[:len(tones), c], len(tones))) ** 2
        out.append(1 if t[f > cutoff].sum() > n[f > cutoff].sum() else 0)
    return out


def main():
    what = sys.argv[1]
    if what == 'snr':
        ref, _ = load(sys.argv[2])
        test, _ = load(sys.argv[3])
        print(' / '.join('%.1f' % v for v in snr(ref, test)))
    elif what == 'above':
        test, rate = load(sys.argv[2])
        print('%.1f' % above(test, rate, float(sys.argv[3])))
    elif what == 'added':
        ref, rate = load(sys.argv[2])
        test, _ = load(sys.argv[3])
        print('%.1f' % added(ref, test, rate, float(sys.argv[4])))
    elif what == 'image':
        test, rate = load(sys.argv[2])
        print('%.1f' % image(test, rate, float(sys.argv[3]), float(sys.argv[4])))
    elif what == 'linear':
        linear(sys.argv[2], sys.argv[3], int(sys.argv[4]))
    elif what == 'ceiling':
        print(' / '.join('%.1f' % v for v in ceiling(sys.argv[2], sys.argv[3], int(sys.argv[4]))))
    elif what == 'master_ceiling':
        print(' / '.join('%.1f' % v for v in master_ceiling(sys.argv[2], sys.argv[3], int(sys.argv[4]))))
    elif what == 'harmonic':
        tones, rate = load(sys.argv[2])
        noise, _ = load(sys.argv[3])
        print(' / '.join(str(v) for v in harmonic(tones, noise, rate, float(sys.argv[4]))))
    elif what == 'judge':
        print(judge(*sys.argv[2:7]))
    elif what == 'judge_master':
        print(judge_master(*sys.argv[2:5]))
    elif what == 'hold':
        hold(sys.argv[2], sys.argv[3], int(sys.argv[4]))
    else:
        sys.exit(__doc__)


if __name__ == '__main__':
    main()
