"""nemo128.onnx stand-ins: "waveforms" f32 [1, N], "waveforms_lens" i64 [1]
-> "features" f32, one feature frame per 128 samples (values = the samples).

Variants: time-major output, 80 bands, a 2-D output, a batch of 2, and a
file that is not a model at all.
"""
import importlib.util
import pathlib

from onnx import TensorProto, helper

_spec = importlib.util.spec_from_file_location("parakeet_standins", pathlib.Path(__file__).parent / "parakeet_standins.py")
S = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(S)


def _extractor(path, bands, layout):
    nodes, inits = S.frames_of("waveforms", 1, bands, "f_")
    inits.append(S.i64("one", [1]))
    inits.append(S.i64("bands", [bands]))
    nodes.append(helper.make_node("Concat", ["one", "f_count", "bands"], ["tm_shape"], axis=0))
    nodes.append(helper.make_node("Reshape", ["f_cut", "tm_shape"], ["time_major"]))
    if layout == "time_major":
        nodes.append(helper.make_node("Identity", ["time_major"], ["features"]))
        dims = [1, "T", bands]
    elif layout == "batch2":
        nodes.append(helper.make_node("Concat", ["time_major", "time_major"], ["features"], axis=0))
        dims = [2, "T", bands]
    elif layout == "rank2":
        nodes.append(helper.make_node("Transpose", ["time_major"], ["mel_major"], perm=[0, 2, 1]))
        inits.append(S.i64("squeeze_axes", [0]))
        nodes.append(helper.make_node("Squeeze", ["mel_major", "squeeze_axes"], ["features"]))
        dims = [bands, "T"]
    else:
        nodes.append(helper.make_node("Transpose", ["time_major"], ["features"], perm=[0, 2, 1]))
        dims = [1, bands, "T"]
    S.save(
        nodes,
        "nemo128",
        [
            helper.make_tensor_value_info("waveforms", TensorProto.FLOAT, [1, "N"]),
            helper.make_tensor_value_info("waveforms_lens", TensorProto.INT64, [1]),
        ],
        [helper.make_tensor_value_info("features", TensorProto.FLOAT, dims)],
        inits,
        path,
    )


def build(out_dir):
    folder = S.out_folder(out_dir)
    _extractor(folder / "nemo128.onnx", S.FEATURE_SIZE, "mel_major")
    _extractor(folder / "nemo128_time_major.onnx", S.FEATURE_SIZE, "time_major")
    _extractor(folder / "nemo128_bands80.onnx", 80, "mel_major")
    _extractor(folder / "nemo128_rank2.onnx", S.FEATURE_SIZE, "rank2")
    _extractor(folder / "nemo128_batch2.onnx", S.FEATURE_SIZE, "batch2")
    (folder / "garbage.onnx").write_bytes(b"this is not an ONNX model\n")
