"""A Parakeet TDT model folder of the installed model's size and arithmetic,
with random weights: what the speed and memory benchmarks load.

Same five files as the download: "encoder-model.int8.onnx",
"decoder_joint-model.int8.onnx", "nemo128.onnx", "vocab.txt" and
"config.json", with the real inputs, outputs and shapes:

- nemo128: "waveforms" f32 [1, N], "waveforms_lens" i64 [1] -> "features"
  f32 [1, 128, N/160+1] (pre-emphasis, a 512-point short-time spectrum of
  400-sample Hann windows as a convolution, 128 mel bands, log, normalised
  per band), "features_lens" i64 [1].
- encoder: "audio_signal" f32 [1, 128, T], "length" i64 [1] -> "outputs"
  f32 [1, 1024, ceil(T/8)], "encoded_lengths" i64 [1]: three stride-2
  convolutions (8x subsampling), then conformer layers of width 1024 (two
  half feed-forward blocks of 4096, eight-head self-attention with a
  position projection, a convolution block of kernel 9), every matrix
  product int8 with dynamically quantised activations
  (DynamicQuantizeLinear + MatMulInteger). 24 layers: about 0.6 billion
  parameters, as many bytes.
- decoder_joint: "encoder_outputs" f32 [1, 1024, 1], "targets" i32 [1, 1],
  "target_length" i32 [1], "input_states_1"/"input_states_2" f32 [2, 1, 640]
  -> "outputs" f32 [1, 1, 1, 8198] (8193 tokens with the blank, then 5
  durations), "output_states_1"/"output_states_2": an embedding and two
  LSTM layers of 640, the joint's int8 projections to 640 and to the
  vocabulary.

The encoder is written one tensor at a time (a graph message, then one
more per weight, which a protobuf reader merges into one model), so the
generator never holds the 600 MB file in memory.

build(out_dir) writes a reduced one (2 layers, feed-forward 1024, same
graph otherwise) for the tests; run as a program it writes the full one:
  python3 parakeet_full_size.py OUT_DIR [--layers N]
"""
import argparse
import pathlib
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

FEATURES = 128
HOP = 160
N_FFT = 512
WINDOW = 400
D_MODEL = 1024
HEADS = 8
CONV_KERNEL = 9
SUB_CHANNELS = 256
PRED_HIDDEN = 640
JOINT_HIDDEN = 640
VOCAB = 8193  # 8192 pieces and the blank
DURATIONS = 5
FULL_LAYERS = 24
FULL_FF = 4096
# Joint output biases: with random weights the token scores spread about
# one unit and the best of 8192 lands near 3.5; with the blank's score near
# it a piece comes out about three times a second of voiced signal (12 in
# the test's 4 s), as in speech, so a decode runs the decoder steps a
# spoken one does. The durations favour moving on by 1 or 2 frames.
BLANK_BIAS = 3.2
BLANK_SPREAD = 1.6
SKIP_GAIN = 4.0
DURATION_BIAS = [-2.0, 0.8, 0.8, 0.0, -0.5]
OPSET = 17


class Graph:
    """Nodes and initializers under generated names."""

    def __init__(self, rng):
        self.rng = rng
        self.nodes = []
        self.inits = []  # (name, numpy array or what draws it), written one by one
        self.count = 0

    def name(self, hint):
        self.count += 1
        return f"{hint}_{self.count}"

    def const(self, hint, array):
        name = self.name(hint)
        self.inits.append((name, array))
        return name

    def op(self, kind, inputs, hint=None, outputs=1, **attrs):
        names = [self.name(hint or kind.lower()) for _ in range(outputs)]
        self.nodes.append(helper.make_node(kind, inputs, names, **attrs))
        return names[0] if outputs == 1 else names

    def ints(self, hint, values):
        return self.const(hint, np.array(values, dtype=np.int64))

    def linear_int8(self, x, n_in, n_out, hint, bias=None, adjust=None):
        """y = x W + b with W int8 and x quantised per call: the operators a
        dynamic quantisation of a float matrix product leaves. adjust(W)
        changes the drawn matrix in place."""
        rng = self.rng

        # Drawn only when written, so the generator holds one matrix at a time.
        def weight():
            w = rng.integers(-127, 128, size=(n_in, n_out), dtype=np.int8)
            if adjust:
                adjust(w)
            return w

        # Uniform int8 has a spread of 73; the scale keeps y's spread near x's.
        scale = np.array(1.0 / (73.0 * np.sqrt(n_in)), dtype=np.float32)
        w = self.const(hint + "_w", weight)
        w_scale = self.const(hint + "_w_scale", scale)
        w_zero = self.const(hint + "_w_zero", np.array(0, dtype=np.int8))
        xq, x_scale, x_zero = self.op("DynamicQuantizeLinear", [x], hint + "_xq", outputs=3)
        product = self.op("MatMulInteger", [xq, w, x_zero, w_zero], hint + "_mm")
        as_float = self.op("Cast", [product], hint + "_f", to=TensorProto.FLOAT)
        both = self.op("Mul", [x_scale, w_scale], hint + "_scale")
        y = self.op("Mul", [as_float, both], hint + "_y")
        b = bias if bias is not None else (self.rng.standard_normal(n_out) * 0.02).astype(np.float32)
        return self.op("Add", [y, self.const(hint + "_b", b)], hint + "_out")

    def layer_norm(self, x, width, hint):
        gamma = self.const(hint + "_g", np.ones(width, dtype=np.float32))
        beta = self.const(hint + "_beta", np.zeros(width, dtype=np.float32))
        return self.op("LayerNormalization", [x, gamma, beta], hint, axis=-1, epsilon=1e-5)

    def swish(self, x):
        return self.op("Mul", [x, self.op("Sigmoid", [x])], "swish")

    def conv(self, x, c_in, c_out, kernel, stride, pad, groups, hint):
        shape = (c_out, c_in // groups) + tuple(kernel)
        fan_in = (c_in // groups) * int(np.prod(kernel))
        w = (self.rng.standard_normal(shape) / np.sqrt(fan_in)).astype(np.float32)
        b = np.zeros(c_out, dtype=np.float32)
        return self.op(
            "Conv",
            [x, self.const(hint + "_w", w), self.const(hint + "_b", b)],
            hint,
            kernel_shape=list(kernel),
            strides=list(stride),
            pads=list(pad) * 2,
            group=groups,
        )


def half_feed_forward(g, x, ff, hint):
    h = g.layer_norm(x, D_MODEL, hint + "_ln")
    h = g.swish(g.linear_int8(h, D_MODEL, ff, hint + "_up"))
    h = g.linear_int8(h, ff, D_MODEL, hint + "_down")
    return g.op("Add", [x, g.op("Mul", [h, g.const(hint + "_half", np.array(0.5, dtype=np.float32))])])


def self_attention(g, x, hint):
    head = D_MODEL // HEADS
    h = g.layer_norm(x, D_MODEL, hint + "_ln")
    split = g.ints(hint + "_heads", [0, -1, HEADS, head])

    def heads(t):
        return g.op("Transpose", [g.op("Reshape", [t, split])], perm=[0, 2, 1, 3])

    q = heads(g.linear_int8(h, D_MODEL, D_MODEL, hint + "_q"))
    k = heads(g.linear_int8(h, D_MODEL, D_MODEL, hint + "_k"))
    v = heads(g.linear_int8(h, D_MODEL, D_MODEL, hint + "_v"))
    # The position term: a second score matrix from a projection of its
    # own, as relative position attention adds.
    p = heads(g.linear_int8(h, D_MODEL, D_MODEL, hint + "_pos"))
    k_t = g.op("Transpose", [k], perm=[0, 1, 3, 2])
    p_t = g.op("Transpose", [p], perm=[0, 1, 3, 2])
    scores = g.op("Add", [g.op("MatMul", [q, k_t]), g.op("MatMul", [q, p_t])])
    scores = g.op("Mul", [scores, g.const(hint + "_scale", np.array(1.0 / np.sqrt(head), dtype=np.float32))])
    weights = g.op("Softmax", [scores], axis=-1)
    context = g.op("Transpose", [g.op("MatMul", [weights, v])], perm=[0, 2, 1, 3])
    context = g.op("Reshape", [context, g.ints(hint + "_merge", [0, -1, D_MODEL])])
    return g.op("Add", [x, g.linear_int8(context, D_MODEL, D_MODEL, hint + "_out")])


def conv_block(g, x, hint):
    h = g.layer_norm(x, D_MODEL, hint + "_ln")
    h = g.linear_int8(h, D_MODEL, 2 * D_MODEL, hint + "_pw1")
    a, b = g.op("Split", [h, g.ints(hint + "_glu", [D_MODEL, D_MODEL])], hint + "_split", outputs=2, axis=-1)
    h = g.op("Mul", [a, g.op("Sigmoid", [b])], hint + "_glu")
    h = g.op("Transpose", [h], perm=[0, 2, 1])
    h = g.conv(h, D_MODEL, D_MODEL, [CONV_KERNEL], [1], [CONV_KERNEL // 2], D_MODEL, hint + "_dw")
    ones = np.ones(D_MODEL, dtype=np.float32)
    zeros = np.zeros(D_MODEL, dtype=np.float32)
    h = g.op(
        "BatchNormalization",
        [h, g.const(hint + "_bn_s", ones), g.const(hint + "_bn_b", zeros), g.const(hint + "_bn_m", zeros),
         g.const(hint + "_bn_v", ones.copy())],
        hint + "_bn",
    )
    h = g.op("Transpose", [g.swish(h)], perm=[0, 2, 1])
    return g.op("Add", [x, g.linear_int8(h, D_MODEL, D_MODEL, hint + "_pw2")])


def subsampled_length(g, length):
    one = g.ints("len_one", [1])
    two = g.ints("len_two", [2])
    for _ in range(3):
        length = g.op("Add", [g.op("Div", [g.op("Sub", [length, one]), two]), one], "len")
    return length


def encoder_graph(rng, layers, ff):
    g = Graph(rng)
    x = g.op("Transpose", ["audio_signal"], perm=[0, 2, 1])  # [1, T, 128]
    x = g.op("Unsqueeze", [x, g.ints("channel_axis", [1])])  # [1, 1, T, 128]
    x = g.op("Relu", [g.conv(x, 1, SUB_CHANNELS, [3, 3], [2, 2], [1, 1], 1, "sub1")])
    for stage in (2, 3):
        x = g.conv(x, SUB_CHANNELS, SUB_CHANNELS, [3, 3], [2, 2], [1, 1], SUB_CHANNELS, f"sub{stage}_dw")
        x = g.op("Relu", [g.conv(x, SUB_CHANNELS, SUB_CHANNELS, [1, 1], [1, 1], [0, 0], 1, f"sub{stage}_pw")])
    x = g.op("Transpose", [x], perm=[0, 2, 1, 3])  # [1, T/8, 256, 16]
    flat = SUB_CHANNELS * FEATURES // 8
    x = g.op("Reshape", [x, g.ints("sub_flat", [0, 0, flat])])
    x = g.linear_int8(x, flat, D_MODEL, "sub_out")
    subsampled = x
    for i in range(layers):
        x = half_feed_forward(g, x, ff, f"l{i}_ff1")
        x = self_attention(g, x, f"l{i}_att")
        x = conv_block(g, x, f"l{i}_conv")
        x = half_feed_forward(g, x, ff, f"l{i}_ff2")
        x = g.layer_norm(x, D_MODEL, f"l{i}_out_ln")
    # The subsampled audio again before the last norm: the frames of a deep
    # stack of random layers all look alike, whatever was said, and the
    # decoder would then see one frame over and over (all blanks or a piece
    # at every step); with it the frames follow the audio, as a trained
    # encoder's do.
    gain = g.const("skip_gain", np.array(SKIP_GAIN, dtype=np.float32))
    x = g.layer_norm(g.op("Add", [x, g.op("Mul", [subsampled, gain])]), D_MODEL, "skip_ln")
    g.nodes.append(helper.make_node("Transpose", [x], ["outputs"], perm=[0, 2, 1]))
    g.nodes.append(helper.make_node("Identity", [subsampled_length(g, "length")], ["encoded_lengths"]))
    inputs = [
        helper.make_tensor_value_info("audio_signal", TensorProto.FLOAT, [1, FEATURES, "T"]),
        helper.make_tensor_value_info("length", TensorProto.INT64, [1]),
    ]
    outputs = [
        helper.make_tensor_value_info("outputs", TensorProto.FLOAT, [1, D_MODEL, "F"]),
        helper.make_tensor_value_info("encoded_lengths", TensorProto.INT64, [1]),
    ]
    return g, inputs, outputs


def lstm_cell(g, x, h, c, hint):
    """One LSTM step with its two matrix products as one int8 product over
    [x, h]; gates in the input, output, forget, cell order."""
    gates = g.linear_int8(g.op("Concat", [x, h], axis=-1), 2 * PRED_HIDDEN, 4 * PRED_HIDDEN, hint)
    i, o, f, cell = g.op("Split", [gates, g.ints(hint + "_gates", [PRED_HIDDEN] * 4)], hint + "_g", outputs=4,
                         axis=-1)
    c_next = g.op("Add", [g.op("Mul", [g.op("Sigmoid", [f]), c]),
                          g.op("Mul", [g.op("Sigmoid", [i]), g.op("Tanh", [cell])])], hint + "_c")
    h_next = g.op("Mul", [g.op("Sigmoid", [o]), g.op("Tanh", [c_next])], hint + "_h")
    return h_next, c_next


def decoder_joint_graph(rng):
    g = Graph(rng)
    # The embedding kept as int8 rows, the chosen row made float again.
    table = rng.integers(-127, 128, size=(VOCAB, PRED_HIDDEN), dtype=np.int8)
    row = g.op("Gather", [g.const("embedding", table), "targets"], axis=0)  # [1, 1, 640]
    x = g.op("DequantizeLinear", [row, g.const("embedding_scale", np.array(1.0 / 730.0, dtype=np.float32)),
                                  g.const("embedding_zero", np.array(0, dtype=np.int8))])
    hs, cs = [], []
    for layer in range(2):
        at = [g.ints(f"s{layer}_from", [layer]), g.ints(f"s{layer}_to", [layer + 1])]
        h0 = g.op("Slice", ["input_states_1"] + at)  # [1, 1, 640]
        c0 = g.op("Slice", ["input_states_2"] + at)
        x, c = lstm_cell(g, x, h0, c0, f"lstm{layer}")
        hs.append(x)
        cs.append(c)
    g.nodes.append(helper.make_node("Concat", hs, ["output_states_1"], axis=0))
    g.nodes.append(helper.make_node("Concat", cs, ["output_states_2"], axis=0))
    pred = g.linear_int8(x, PRED_HIDDEN, JOINT_HIDDEN, "joint_pred")
    enc = g.op("Transpose", ["encoder_outputs"], perm=[0, 2, 1])  # [1, 1, 1024]
    enc = g.linear_int8(enc, D_MODEL, JOINT_HIDDEN, "joint_enc")
    hidden = g.op("Relu", [g.op("Unsqueeze", [g.op("Add", [enc, pred]), g.ints("joint_u", [2])])])
    bias = (rng.standard_normal(VOCAB + DURATIONS) * 0.02).astype(np.float32)
    bias[VOCAB - 1] += BLANK_BIAS
    bias[VOCAB:] += np.array(DURATION_BIAS, dtype=np.float32)
    # The hidden layer is a rectified unit-spread signal; its product with
    # the output matrix spreads about one unit per score.

    def blank_column(w):
        # Centred, so the rectified hidden layer's mean adds nothing to it.
        column = np.clip(rng.standard_normal(JOINT_HIDDEN) * 73.0 * BLANK_SPREAD, -127, 127)
        w[:, VOCAB - 1] = np.clip(np.round(column - column.mean()), -127, 127).astype(np.int8)

    scores = g.linear_int8(hidden, JOINT_HIDDEN, VOCAB + DURATIONS, "joint_out", bias=bias, adjust=blank_column)
    scores = g.op("Mul", [scores, g.const("joint_gain", np.array(1.4, dtype=np.float32))])
    g.nodes.append(helper.make_node("Identity", [scores], ["outputs"]))
    state = [2, 1, PRED_HIDDEN]
    inputs = [
        helper.make_tensor_value_info("encoder_outputs", TensorProto.FLOAT, [1, D_MODEL, 1]),
        helper.make_tensor_value_info("targets", TensorProto.INT32, [1, 1]),
        helper.make_tensor_value_info("target_length", TensorProto.INT32, [1]),
        helper.make_tensor_value_info("input_states_1", TensorProto.FLOAT, state),
        helper.make_tensor_value_info("input_states_2", TensorProto.FLOAT, state),
    ]
    outputs = [
        helper.make_tensor_value_info("outputs", TensorProto.FLOAT, [1, 1, 1, VOCAB + DURATIONS]),
        helper.make_tensor_value_info("output_states_1", TensorProto.FLOAT, state),
        helper.make_tensor_value_info("output_states_2", TensorProto.FLOAT, state),
    ]
    return g, inputs, outputs


def mel_filters():
    """Triangular filters on the mel scale over the 257 spectrum bins."""
    def to_mel(f):
        return 2595.0 * np.log10(1.0 + f / 700.0)

    def to_hz(m):
        return 700.0 * (10.0 ** (m / 2595.0) - 1.0)

    bins = np.linspace(0, 8000, N_FFT // 2 + 1)
    edges = to_hz(np.linspace(to_mel(0.0), to_mel(8000.0), FEATURES + 2))
    bank = np.zeros((N_FFT // 2 + 1, FEATURES), dtype=np.float32)
    for m in range(FEATURES):
        low, mid, high = edges[m], edges[m + 1], edges[m + 2]
        rise = (bins - low) / max(mid - low, 1e-6)
        fall = (high - bins) / max(high - mid, 1e-6)
        bank[:, m] = np.maximum(0.0, np.minimum(rise, fall))
    return bank


def features_graph(rng):
    g = Graph(rng)
    # Pre-emphasis: x[t] - 0.97 x[t-1], the first sample kept.
    first = g.op("Slice", ["waveforms", g.ints("pe_0", [0]), g.ints("pe_1", [1]), g.ints("pe_ax", [1])])
    rest = g.op("Slice", ["waveforms", g.ints("pe_s", [1]), g.ints("pe_e", [2**62]), g.ints("pe_ax2", [1])])
    before = g.op("Slice", ["waveforms", g.ints("pe_s0", [0]), g.ints("pe_e1", [-1]), g.ints("pe_ax3", [1])])
    emphasised = g.op("Sub", [rest, g.op("Mul", [before, g.const("pe_k", np.array(0.97, dtype=np.float32))])])
    x = g.op("Concat", [first, emphasised], axis=1)
    # Centred frames: N/2 zeros on each side, then a frame every 160 samples.
    x = g.op("Pad", [x, g.ints("center", [0, N_FFT // 2, 0, N_FFT // 2])])
    x = g.op("Unsqueeze", [x, g.ints("wave_ch", [1])])  # [1, 1, N + 512]
    window = np.zeros(N_FFT, dtype=np.float64)
    offset = (N_FFT - WINDOW) // 2
    window[offset:offset + WINDOW] = np.hanning(WINDOW + 1)[:-1]
    n = np.arange(N_FFT)
    k = np.arange(N_FFT // 2 + 1)[:, None]
    real = np.cos(2 * np.pi * k * n / N_FFT) * window
    imag = -np.sin(2 * np.pi * k * n / N_FFT) * window
    basis = np.concatenate([real, imag]).astype(np.float32)[:, None, :]
    spectrum = g.op("Conv", [x, g.const("dft", basis)], kernel_shape=[N_FFT], strides=[HOP])
    re, im = g.op("Split", [spectrum, g.ints("re_im", [N_FFT // 2 + 1] * 2)], outputs=2, axis=1)
    power = g.op("Add", [g.op("Mul", [re, re]), g.op("Mul", [im, im])])  # [1, 257, T]
    mel = g.op("MatMul", [g.op("Transpose", [power], perm=[0, 2, 1]), g.const("mel", mel_filters())])
    logmel = g.op("Log", [g.op("Add", [mel, g.const("guard", np.array(2.0**-24, dtype=np.float32))])])
    logmel = g.op("Transpose", [logmel], perm=[0, 2, 1])  # [1, 128, T]
    mean = g.op("ReduceMean", [logmel], axes=[2], keepdims=1)
    centred = g.op("Sub", [logmel, mean])
    spread = g.op("Sqrt", [g.op("ReduceMean", [g.op("Mul", [centred, centred])], axes=[2], keepdims=1)])
    guard = g.const("spread_guard", np.array(1e-5, dtype=np.float32))
    g.nodes.append(helper.make_node("Div", [centred, g.op("Add", [spread, guard])], ["features"]))
    hop = g.ints("hop", [HOP])
    g.nodes.append(helper.make_node("Add", [g.op("Div", ["waveforms_lens", hop]), g.ints("plus1", [1])],
                                    ["features_lens"]))
    inputs = [
        helper.make_tensor_value_info("waveforms", TensorProto.FLOAT, [1, "N"]),
        helper.make_tensor_value_info("waveforms_lens", TensorProto.INT64, [1]),
    ]
    outputs = [
        helper.make_tensor_value_info("features", TensorProto.FLOAT, [1, FEATURES, "T"]),
        helper.make_tensor_value_info("features_lens", TensorProto.INT64, [1]),
    ]
    return g, inputs, outputs


def write_model(graph_parts, name, path):
    """The graph message first, then one model message per initializer:
    concatenated protobuf messages merge, so readers see one model."""
    g, inputs, outputs = graph_parts
    graph = helper.make_graph(g.nodes, name, inputs, outputs)
    model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", OPSET)])
    model.ir_version = 8
    with open(path, "wb") as out:
        out.write(model.SerializeToString())
        for tensor_name, array in g.inits:
            if callable(array):
                array = array()
            piece = onnx.ModelProto()
            piece.graph.initializer.append(numpy_helper.from_array(array, tensor_name))
            out.write(piece.SerializeToString())


def vocabulary_text():
    """8192 pieces and the blank, half of them starting a word."""
    letters = "abcdefghijklmnopqrstuvwxyz"
    lines = []
    for i in range(VOCAB - 1):
        piece = letters[i % 26] + letters[(i // 26) % 26] + letters[(i // 676) % 26]
        lines.append(("\u2581" + piece if i % 2 == 0 else piece) + f" {i}")
    lines.append(f"<blk> {VOCAB - 1}")
    return "\n".join(lines) + "\n"


CONFIG = """{
  "model_type": "nemo-conformer-tdt",
  "features_size": 128,
  "subsampling_factor": 8
}
"""


def write_folder(folder, layers, ff, seed=105):
    folder = pathlib.Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    # A generator each: the decoder-joint of the reduced folder is the full one's.
    write_model(encoder_graph(np.random.default_rng(seed), layers, ff), "encoder", folder / "encoder-model.int8.onnx")
    write_model(decoder_joint_graph(np.random.default_rng(seed + 1)), "decoder_joint",
                folder / "decoder_joint-model.int8.onnx")
    write_model(features_graph(np.random.default_rng(seed + 2)), "nemo128", folder / "nemo128.onnx")
    (folder / "vocab.txt").write_text(vocabulary_text(), encoding="utf-8")
    (folder / "config.json").write_text(CONFIG, encoding="utf-8")
    return folder


def build(out_dir):
    """The reduced model for the tests, checked as a whole."""
    folder = write_folder(pathlib.Path(out_dir) / "parakeet_full_size_reduced", layers=2, ff=1024)
    for name in ("encoder-model.int8.onnx", "decoder_joint-model.int8.onnx", "nemo128.onnx"):
        onnx.checker.check_model(onnx.load(str(folder / name)), full_check=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out_dir")
    parser.add_argument("--layers", type=int, default=FULL_LAYERS)
    args = parser.parse_args()
    write_folder(args.out_dir, args.layers, FULL_FF)
    return 0


if __name__ == "__main__":
    sys.exit(main())
