"""A Parakeet model folder that decodes a known sentence from captured audio.

The other Parakeet stand-ins read their scores from raw sample values, which
a real capture (device rate, conversion back to 16 kHz) does not keep. This
one reads the loudness of a low pilot tone instead, which survives both:

  nemo128.onnx    the pilot's power (Hann-windowed lock-in at PILOT_HZ over
                  1280 samples, every 160 samples), copied into all 128 bands
  encoder         the mean power of each group of 8 feature frames (80 ms),
                  divided by the loudest frame's, so the player's and the
                  capture's gain do not matter. A frame whose neighbours
                  differ from it by more than STABLE_RATIO is an edge and
                  counts as silence, and so does a frame fainter than FLOOR_AMPLITUDE;
                  a steady frame gets the level
                  round(-log2(power)), LEVELS for silence. Channel 0 holds
                  the level, the other 1023 channels zero.
  decoder_joint   the token of the frame's level, or blank when that token
                  is the one just emitted (a steady tone spans many frames)
                  or the level means silence; duration always 1.

The pilot is a tone near 45 Hz, far below a voice's pitch: the test plays a
spoken carrier over it so the voice-activity model keeps the recording.

Each token is SEGMENT_FRAMES encoder frames of tone at its level with
GAP_FRAMES of silence after it; adjacent tokens must differ. The folder is
padded to the sizes a real download has (the app checks them): the ONNX
files with an unknown length-delimited field of ModelProto, which loaders
skip, written as a sparse hole; vocab.txt with tokens no level produces.

Writes first_dictation/model/ (the folder to install), pilot.wav and
sentence.txt (the raw decoded text).
"""
import json
import math
import pathlib
import struct
import wave

import onnx
from onnx import TensorProto, helper

SAMPLE_RATE = 16000
HOP = 160
SUBSAMPLING = 8
FRAME_SAMPLES = HOP * SUBSAMPLING  # 1280, one encoder frame: 80 ms
WINDOW = FRAME_SAMPLES
FEATURE_SIZE = 128
ENCODER_DIM = 1024
PILOT_HZ = 45.0
PILOT_AMPLITUDE = 0.3
LEVELS = 6  # power levels 1, 1/2, ... 1/32 of the loudest; LEVELS = silence
STABLE_RATIO = 0.75
SEGMENT_FRAMES = 7
GAP_FRAMES = 4
LEAD_FRAMES = 5
W = "\u2581"

# (token, level) in spoken order; every level once, so the loudest frame of
# a recording is always level 0.
SENTENCE = [
    (W + "uh", 2),
    (W + "the", 0),
    (W + "brendlow", 3),
    (W + "dictation", 1),
    (W + "works", 4),
    (".", 5),
]

# Minimum sizes of the downloaded folder's files.
ENCODER_BYTES = 100_000_000
DECODER_BYTES = 1_000_000
EXTRACTOR_BYTES = 10_000
VOCAB_BYTES = 10_000
PAD_FIELD = 1000  # not a ModelProto field
# A pilot fainter than this (full scale 1) is not there: what a voice leaks
# into the pilot's band stays below it.
FLOOR_AMPLITUDE = 0.008


def _lock_in_power(amplitude):
    """The extractor's value for a steady pilot of `amplitude`."""
    return (amplitude * WINDOW / 4.0) ** 2


def _i64(name, values):
    return helper.make_tensor(name, TensorProto.INT64, [len(values)], values)


def _f32(name, values, dims=None):
    return helper.make_tensor(name, TensorProto.FLOAT, dims if dims is not None else [len(values)], values)


def _varint(value):
    out = bytearray()
    while True:
        byte = value & 0x7F
        value >>= 7
        if value:
            out.append(byte | 0x80)
        else:
            out.append(byte)
            return bytes(out)


def _save_padded(graph, path, minimum):
    model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", 17)])
    model.ir_version = 8
    onnx.checker.check_model(model)
    body = model.SerializeToString()
    tag = _varint((PAD_FIELD << 3) | 2)
    # The length prefix counts itself out; grow it until the total fits.
    length = max(minimum + 4096 - len(body) - len(tag), 0)
    header = tag + _varint(length)
    with open(path, "wb") as f:
        f.write(body)
        f.write(header)
        f.truncate(len(body) + len(header) + length)
    # The padded file must still be the same model to a protobuf reader.
    if minimum <= DECODER_BYTES:
        reread = onnx.load(str(path))
        assert reread.graph.name == graph.name


def _extractor(path):
    hann = [0.5 - 0.5 * math.cos(2 * math.pi * n / WINDOW) for n in range(WINDOW)]
    cos = [hann[n] * math.cos(2 * math.pi * PILOT_HZ * n / SAMPLE_RATE) for n in range(WINDOW)]
    sin = [hann[n] * math.sin(2 * math.pi * PILOT_HZ * n / SAMPLE_RATE) for n in range(WINDOW)]
    nodes = [
        helper.make_node("Pad", ["waveforms", "wave_pads"], ["padded"]),
        helper.make_node("Unsqueeze", ["padded", "axis1"], ["signal"]),
        helper.make_node("Conv", ["signal", "kernels"], ["mixed"], strides=[HOP]),
        helper.make_node("Mul", ["mixed", "mixed"], ["squares"]),
        helper.make_node("ReduceSum", ["squares", "axis1"], ["power"], keepdims=1),
        helper.make_node("Tile", ["power", "bands"], ["features"]),
    ]
    inits = [
        _i64("wave_pads", [0, 0, 0, WINDOW]),
        _i64("axis1", [1]),
        _f32("kernels", cos + sin, [2, 1, WINDOW]),
        _i64("bands", [1, FEATURE_SIZE, 1]),
    ]
    graph = helper.make_graph(
        nodes,
        "nemo128",
        [
            helper.make_tensor_value_info("waveforms", TensorProto.FLOAT, [1, "N"]),
            helper.make_tensor_value_info("waveforms_lens", TensorProto.INT64, [1]),
        ],
        [helper.make_tensor_value_info("features", TensorProto.FLOAT, [1, FEATURE_SIZE, "T"])],
        inits,
    )
    _save_padded(graph, path, EXTRACTOR_BYTES)


def _encoder(path):
    nodes = [
        helper.make_node("Slice", ["audio_signal", "zero", "one", "axis1"], ["band"]),  # [1, 1, T]
        helper.make_node("Shape", ["band"], ["band_shape"]),
        helper.make_node("Gather", ["band_shape", "axis2"], ["t_len"]),
        helper.make_node("Div", ["t_len", "eight"], ["f_count"]),
        helper.make_node("Mul", ["f_count", "eight"], ["usable"]),
        helper.make_node("Slice", ["band", "zero", "usable", "axis2"], ["cut"]),
        helper.make_node("Concat", ["one", "f_count", "eight"], ["grouped_shape"], axis=0),
        helper.make_node("Reshape", ["cut", "grouped_shape"], ["grouped"]),  # [1, F, 8]
        helper.make_node("ReduceMean", ["grouped"], ["mean"], axes=[2], keepdims=0),  # [1, F]
        helper.make_node("Unsqueeze", ["mean", "axis1"], ["frames"]),  # [1, 1, F]
        helper.make_node("ReduceMax", ["frames"], ["loudest"], keepdims=1),
        helper.make_node("Add", ["loudest", "tiny"], ["loudest_safe"]),
        helper.make_node("Div", ["frames", "loudest_safe"], ["relative"]),
        helper.make_node("MaxPool", ["relative"], ["high"], kernel_shape=[3], pads=[1, 1], strides=[1]),
        helper.make_node("Neg", ["relative"], ["negated"]),
        helper.make_node("MaxPool", ["negated"], ["neg_low"], kernel_shape=[3], pads=[1, 1], strides=[1]),
        helper.make_node("Neg", ["neg_low"], ["low"]),
        helper.make_node("Mul", ["high", "stable_ratio"], ["floor"]),
        helper.make_node("GreaterOrEqual", ["low", "floor"], ["steady"]),
        helper.make_node("Max", ["relative", "tiny"], ["positive"]),
        helper.make_node("Log", ["positive"], ["ln"]),
        helper.make_node("Div", ["ln", "neg_ln2"], ["log2_down"]),
        helper.make_node("Round", ["log2_down"], ["rounded"]),
        helper.make_node("Min", ["rounded", "silence"], ["capped"]),
        helper.make_node("Where", ["steady", "capped", "silence"], ["steady_level"]),
        # Next to nothing at the pilot's frequency is silence, however steady.
        helper.make_node("Less", ["frames", "floor_power"], ["faint"]),
        helper.make_node("Where", ["faint", "silence", "steady_level"], ["level"]),  # [1, 1, F]
        helper.make_node("Pad", ["level", "channel_pads"], ["outputs"]),  # [1, 1024, F]
        helper.make_node("Div", ["length", "eight"], ["encoded_lengths"]),
    ]
    inits = [
        _i64("zero", [0]),
        _i64("one", [1]),
        _i64("eight", [SUBSAMPLING]),
        _i64("axis1", [1]),
        _i64("axis2", [2]),
        _i64("channel_pads", [0, 0, 0, 0, ENCODER_DIM - 1, 0]),
        _f32("tiny", [1e-12], []),
        _f32("stable_ratio", [STABLE_RATIO], []),
        _f32("neg_ln2", [-math.log(2.0)], []),
        _f32("silence", [float(LEVELS)], []),
        _f32("floor_power", [_lock_in_power(FLOOR_AMPLITUDE)], []),
    ]
    graph = helper.make_graph(
        nodes,
        "encoder",
        [
            helper.make_tensor_value_info("audio_signal", TensorProto.FLOAT, [1, FEATURE_SIZE, "T"]),
            helper.make_tensor_value_info("length", TensorProto.INT64, [1]),
        ],
        [
            helper.make_tensor_value_info("outputs", TensorProto.FLOAT, [1, ENCODER_DIM, "F"]),
            helper.make_tensor_value_info("encoded_lengths", TensorProto.INT64, [1]),
        ],
        inits,
    )
    _save_padded(graph, path, ENCODER_BYTES)


def _decoder_joint(path, vocab_size):
    blank = vocab_size - 1
    by_level = [blank] * (LEVELS + 1)
    for token_id, (_, level) in enumerate(SENTENCE):
        by_level[level] = token_id
    nodes = [
        helper.make_node("Slice", ["encoder_outputs", "zero", "one", "axis1"], ["level_f"]),  # [1, 1, 1]
        helper.make_node("Reshape", ["level_f", "flat1"], ["level_flat"]),
        helper.make_node("Cast", ["level_flat"], ["level"], to=TensorProto.INT64),
        helper.make_node("Clip", ["level", "zero_scalar", "silence_scalar"], ["level_safe"]),
        helper.make_node("Gather", ["by_level", "level_safe"], ["heard"]),  # [1]
        helper.make_node("Reshape", ["targets", "flat1"], ["last32"]),
        helper.make_node("Cast", ["last32"], ["last"], to=TensorProto.INT64),
        helper.make_node("Equal", ["heard", "last"], ["repeat"]),
        helper.make_node("Where", ["repeat", "blank", "heard"], ["token"]),
        helper.make_node("OneHot", ["token", "depth", "score_values"], ["token_scores"], axis=-1),  # [1, V]
        helper.make_node("Concat", ["token_scores", "duration_scores"], ["scores"], axis=1),
        helper.make_node("Reshape", ["scores", "out_shape"], ["outputs"]),
        helper.make_node("Identity", ["input_states_1"], ["output_states_1"]),
        helper.make_node("Identity", ["input_states_2"], ["output_states_2"]),
    ]
    inits = [
        _i64("zero", [0]),
        _i64("one", [1]),
        _i64("axis1", [1]),
        _i64("flat1", [1]),
        helper.make_tensor("zero_scalar", TensorProto.INT64, [], [0]),
        helper.make_tensor("silence_scalar", TensorProto.INT64, [], [LEVELS]),
        _i64("by_level", by_level),
        _i64("blank", [blank]),
        _i64("depth", [vocab_size]),
        _f32("score_values", [-30.0, 30.0]),
        _f32("duration_scores", [-30.0, 30.0, -30.0, -30.0, -30.0], [1, 5]),
        _i64("out_shape", [1, 1, 1, vocab_size + 5]),
    ]
    state = [2, 1, 640]
    graph = helper.make_graph(
        nodes,
        "decoder_joint",
        [
            helper.make_tensor_value_info("encoder_outputs", TensorProto.FLOAT, [1, ENCODER_DIM, 1]),
            helper.make_tensor_value_info("targets", TensorProto.INT32, [1, 1]),
            helper.make_tensor_value_info("target_length", TensorProto.INT32, [1]),
            helper.make_tensor_value_info("input_states_1", TensorProto.FLOAT, state),
            helper.make_tensor_value_info("input_states_2", TensorProto.FLOAT, state),
        ],
        [
            helper.make_tensor_value_info("outputs", TensorProto.FLOAT, [1, 1, 1, vocab_size + 5]),
            helper.make_tensor_value_info("output_states_1", TensorProto.FLOAT, state),
            helper.make_tensor_value_info("output_states_2", TensorProto.FLOAT, state),
        ],
        inits,
    )
    _save_padded(graph, path, DECODER_BYTES)


def _vocab_lines():
    lines = [f"{token} {i}" for i, (token, _) in enumerate(SENTENCE)]
    size = sum(len(line.encode()) + 1 for line in lines)
    while size < VOCAB_BYTES + 64:
        line = f"{W}unused{len(lines):05d} {len(lines)}"
        lines.append(line)
        size += len(line.encode()) + 1
    lines.append(f"<blk> {len(lines)}")
    return lines


def _pilot(path):
    samples = [0.0] * (LEAD_FRAMES * FRAME_SAMPLES)
    for _, level in SENTENCE:
        amplitude = PILOT_AMPLITUDE * math.sqrt(0.5**level)
        start = len(samples)
        for n in range(SEGMENT_FRAMES * FRAME_SAMPLES):
            samples.append(amplitude * math.sin(2 * math.pi * PILOT_HZ * (start + n) / SAMPLE_RATE))
        samples.extend([0.0] * (GAP_FRAMES * FRAME_SAMPLES))
    samples.extend([0.0] * (LEAD_FRAMES * FRAME_SAMPLES))
    with wave.open(str(path), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(SAMPLE_RATE)
        w.writeframes(b"".join(struct.pack("<h", int(round(s * 32767))) for s in samples))


def _sentence_text():
    text = ""
    for token, _ in SENTENCE:
        text += (" " + token[1:]) if token.startswith(W) else token
    return text.strip()


def build(out_dir):
    root = pathlib.Path(out_dir) / "first_dictation"
    folder = root / "model"
    folder.mkdir(parents=True, exist_ok=True)
    vocab = _vocab_lines()
    (folder / "vocab.txt").write_text("\n".join(vocab) + "\n", encoding="utf-8")
    _extractor(folder / "nemo128.onnx")
    _encoder(folder / "encoder-model.int8.onnx")
    _decoder_joint(folder / "decoder_joint-model.int8.onnx", len(vocab))
    (folder / "config.json").write_text(json.dumps({"model_type": "nemo-conformer-tdt", "features_size": FEATURE_SIZE,
                                                    "subsampling_factor": SUBSAMPLING}) + "\n")
    _pilot(root / "pilot.wav")
    (root / "sentence.txt").write_text(_sentence_text() + "\n", encoding="utf-8")
