"""Encoder stand-ins: "audio_signal" f32 [1, 128, T], "length" i64 [1] ->
"outputs" f32 [1, 1024, T/8], "encoded_lengths" i64 [1] = length / 8. Each
encoder frame holds the 8 feature frames it covers, in order.

Variants: a 2-D output and an output of 512 channels.
"""
import importlib.util
import pathlib

from onnx import TensorProto, helper

_spec = importlib.util.spec_from_file_location("parakeet_standins", pathlib.Path(__file__).parent / "parakeet_standins.py")
S = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(S)


def _encoder(path, channels, rank2=False):
    nodes = [helper.make_node("Transpose", ["audio_signal"], ["time_major"], perm=[0, 2, 1])]
    cut, inits = S.frames_of("time_major", 1, S.SUBSAMPLING, "e_")
    nodes += cut
    inits += [S.i64("one", [1]), S.i64("channels", [channels]), S.i64("group", [S.ENCODER_DIM // channels])]
    inits.append(helper.make_tensor("eight", TensorProto.INT64, [1], [S.SUBSAMPLING]))
    nodes.append(helper.make_node("Mul", ["e_count", "group"], ["frames"]))
    nodes.append(helper.make_node("Concat", ["one", "frames", "channels"], ["grouped_shape"], axis=0))
    nodes.append(helper.make_node("Reshape", ["e_cut", "grouped_shape"], ["grouped"]))
    if rank2:
        nodes.append(helper.make_node("Transpose", ["grouped"], ["channel_major"], perm=[0, 2, 1]))
        inits.append(S.i64("squeeze_axes", [0]))
        nodes.append(helper.make_node("Squeeze", ["channel_major", "squeeze_axes"], ["outputs"]))
        dims = [channels, "F"]
    else:
        nodes.append(helper.make_node("Transpose", ["grouped"], ["outputs"], perm=[0, 2, 1]))
        dims = [1, channels, "F"]
    nodes.append(helper.make_node("Div", ["length", "eight"], ["encoded_lengths"]))
    S.save(
        nodes,
        "encoder",
        [
            helper.make_tensor_value_info("audio_signal", TensorProto.FLOAT, [1, S.FEATURE_SIZE, "T"]),
            helper.make_tensor_value_info("length", TensorProto.INT64, [1]),
        ],
        [
            helper.make_tensor_value_info("outputs", TensorProto.FLOAT, dims),
            helper.make_tensor_value_info("encoded_lengths", TensorProto.INT64, [1]),
        ],
        inits,
        path,
    )


def build(out_dir):
    folder = S.out_folder(out_dir)
    _encoder(folder / "encoder-model.onnx", S.ENCODER_DIM)
    _encoder(folder / "encoder_rank2.onnx", S.ENCODER_DIM, rank2=True)
    _encoder(folder / "encoder_dim512.onnx", 512)
