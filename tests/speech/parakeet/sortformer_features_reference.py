"""Independent numpy computation of the diariser's log-mel features.

Usage: sortformer_features_reference.py SAMPLES.f32 FEATURES.f32 FILTERBANK.f32
Reads raw little-endian f32 samples, writes the T x 128 features and the
128 x 257 filterbank as raw f32. Uses numpy's own FFT (double precision).
"""
import sys

import numpy as np


def filterbank():
    bin_hz = np.arange(257, dtype=np.float64) * 16000.0 / 512.0
    bin_hz[256] = 8000.0
    mel = np.arange(130, dtype=np.float64) * 45.245640471924965 / 129.0
    hz = np.where(mel >= 15.0, 1000.0 * np.exp(np.log(6.4) / 27.0 * (mel - 15.0)), mel * 200.0 / 3.0)
    step = np.diff(hz)
    lower = (bin_hz[None, :] - hz[:-2, None]) / step[:-1, None]
    upper = (hz[2:, None] - bin_hz[None, :]) / step[1:, None]
    weights = np.maximum(0.0, np.minimum(lower, upper)).astype(np.float32)
    norm = (2.0 / (hz[2:] - hz[:-2])).astype(np.float32)
    return weights * norm[:, None]


def features(x, bank):
    y = x.copy()
    y[1:] = x[1:] + np.float32(-0.97) * x[:-1]
    padded = np.concatenate([np.zeros(256, np.float32), y, np.zeros(256, np.float32)])
    n = np.arange(400, dtype=np.float32)
    hann = np.float32(0.5) - np.float32(0.5) * np.cos(np.float32(2.0 * np.pi) * n / np.float32(400.0))
    window = np.concatenate([np.zeros(56, np.float32), hann.astype(np.float32), np.zeros(56, np.float32)])
    frames = len(x) // 160 + 1
    index = np.arange(512)[None, :] + 160 * np.arange(frames)[:, None]
    spectrum = np.fft.fft(padded[index].astype(np.float64) * window.astype(np.float64), axis=1)[:, :257]
    power = np.abs(spectrum) ** 2
    mel = power @ bank.astype(np.float64).T
    return np.log(mel + 2.0 ** -24).astype(np.float32)


def main():
    x = np.fromfile(sys.argv[1], dtype="<f4")
    bank = filterbank()
    features(x, bank).astype("<f4").tofile(sys.argv[2])
    bank.astype("<f4").tofile(sys.argv[3])
    return 0


if __name__ == "__main__":
    sys.exit(main())
