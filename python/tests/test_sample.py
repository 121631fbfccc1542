"""The bundled sample shows the render as `zolf encode` makes it."""

import numpy as np

import zolf


def test_the_samples_render_adds_almost_nothing_above_the_base_nyquist_frequency(streams):
    # A melody with overtones below 5 kHz: what the 176.4 kHz render puts
    # above 22.05 kHz is interpolation error, not music.
    data, rate = zolf.read(streams["sample"].path)
    assert rate == 176400
    power = np.abs(np.fft.rfft(data)) ** 2
    above = power[np.fft.rfftfreq(len(data), 1 / rate) > 22050].sum()
    assert 10 * np.log10(above / power.sum()) < -60
