"""Shared pieces of the Parakeet stand-in models (not a generator itself).

The stand-ins pass the audio straight through: the feature extractor cuts
the waveform into frames of 128 samples, the encoder groups 8 such frames
into one 1024-value encoder frame (the real 8x subsampling), and the
decoder-joint returns the first VOCAB_SIZE + 5 values of its encoder frame
as its scores. A test therefore writes the token and duration scores of
encoder frame f into samples f*1024 .. f*1024+VOCAB_SIZE+4.
"""
import pathlib

import onnx
from onnx import TensorProto, helper

FEATURE_SIZE = 128
SUBSAMPLING = 8
ENCODER_DIM = FEATURE_SIZE * SUBSAMPLING  # 1024
VOCAB_SIZE = 16  # blank included; must match the tests' vocab.txt
STATE_SHAPE = [2, 1, 640]


def i64(name, values):
    return helper.make_tensor(name, TensorProto.INT64, [len(values)], values)


def out_folder(out_dir):
    folder = pathlib.Path(out_dir) / "parakeet"
    folder.mkdir(parents=True, exist_ok=True)
    return folder


def save(nodes, name, inputs, outputs, initializers, path):
    graph = helper.make_graph(nodes, name, inputs, outputs, initializer=initializers)
    model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", 17)])
    model.ir_version = 8
    onnx.checker.check_model(model)
    onnx.save(model, str(path))


def frames_of(x, axis, size, prefix):
    """Nodes computing count = dim(x, axis) // size and x cut to count*size."""
    return [
        helper.make_node("Shape", [x], [prefix + "shape"]),
        helper.make_node("Gather", [prefix + "shape", prefix + "axis"], [prefix + "len"]),
        helper.make_node("Div", [prefix + "len", prefix + "size"], [prefix + "count"]),
        helper.make_node("Mul", [prefix + "count", prefix + "size"], [prefix + "usable"]),
        helper.make_node("Slice", [x, prefix + "zero", prefix + "usable", prefix + "axis"], [prefix + "cut"]),
    ], [i64(prefix + "axis", [axis]), i64(prefix + "size", [size]), i64(prefix + "zero", [0])]


def build(out_dir):
    """Nothing to write: the parakeet_* generators use the helpers above."""
