"""Diariser stand-ins, written to sortformer/: "chunk" f32 [1, 992, 128],
"chunk_lengths" i64 [1], "spkcache" f32 [1, S, 512], "spkcache_lengths" i64
[1], "fifo" f32 [1, F, 512], "fifo_lengths" i64 [1] ->
"spkcache_fifo_chunk_preds" f32 [1, S + F + 124, 4] and
"chunk_pre_encode_embs" f32 [1, 124, 512].

The function: the embedding of chunk output frame j is the mean of feature
frames 8j .. 8j+7 (128 values), repeated four times to fill 512. Every
embedding row (cache, FIFO, then chunk) gives the probabilities
sigmoid(max(e[32s .. 32s+31]) + 4) for speaker s: a speaker is the loudest
quarter of the mel bands, so a tone below 770 Hz is speaker 0, 770-1710 Hz
speaker 1, 1710-3700 Hz speaker 2 and above that speaker 3, and silence
(log energy about -16.6) gives about 0 everywhere. The lengths are unused.

Variants: no embeddings output, integer predictions, and predictions of
rank 2.
"""
import pathlib

import onnx
from onnx import TensorProto, helper

CHUNK_FRAMES = 992
MEL_BINS = 128
SUBSAMPLING = 8
OUTPUT_FRAMES = CHUNK_FRAMES // SUBSAMPLING  # 124
EMBEDDING_DIM = 512
SPEAKERS = 4
BIAS = 4.0


def _i64(name, values):
    return helper.make_tensor(name, TensorProto.INT64, [len(values)], values)


def _diariser(path, variant=None):
    inits = [
        _i64("block_shape", [1, OUTPUT_FRAMES, SUBSAMPLING, MEL_BINS]),
        _i64("head_start", [0]),
        _i64("head_end", [MEL_BINS]),
        _i64("head_axis", [2]),
        _i64("group_shape", [1, -1, SPEAKERS, MEL_BINS // SPEAKERS]),
        _i64("flat_shape", [-1, SPEAKERS]),
        helper.make_tensor("bias", TensorProto.FLOAT, [], [BIAS]),
    ]
    nodes = [
        helper.make_node("Reshape", ["chunk", "block_shape"], ["blocks"]),
        helper.make_node("ReduceMean", ["blocks"], ["block_means"], axes=[2], keepdims=0),
        helper.make_node("Concat", ["block_means"] * 4, ["embs"], axis=2),
        helper.make_node("Concat", ["spkcache", "fifo", "embs"], ["all_embs"], axis=1),
        helper.make_node("Slice", ["all_embs", "head_start", "head_end", "head_axis"], ["heads"]),
        helper.make_node("Reshape", ["heads", "group_shape"], ["groups"]),
        helper.make_node("ReduceMax", ["groups"], ["loudest"], axes=[3], keepdims=0),
        helper.make_node("Add", ["loudest", "bias"], ["logits"]),
        helper.make_node("Sigmoid", ["logits"], ["probabilities"]),
    ]
    preds_type, preds_dims = TensorProto.FLOAT, [1, "N", SPEAKERS]
    if variant == "int_preds":
        nodes.append(helper.make_node("Cast", ["probabilities"], ["spkcache_fifo_chunk_preds"], to=TensorProto.INT64))
        preds_type = TensorProto.INT64
    elif variant == "rank2_preds":
        nodes.append(helper.make_node("Reshape", ["probabilities", "flat_shape"], ["spkcache_fifo_chunk_preds"]))
        preds_dims = ["N", SPEAKERS]
    else:
        nodes.append(helper.make_node("Identity", ["probabilities"], ["spkcache_fifo_chunk_preds"]))
    outputs = [helper.make_tensor_value_info("spkcache_fifo_chunk_preds", preds_type, preds_dims)]
    if variant != "no_embs":
        nodes.append(helper.make_node("Identity", ["embs"], ["chunk_pre_encode_embs"]))
        outputs.append(
            helper.make_tensor_value_info("chunk_pre_encode_embs", TensorProto.FLOAT, [1, OUTPUT_FRAMES, EMBEDDING_DIM]))
    inputs = [
        helper.make_tensor_value_info("chunk", TensorProto.FLOAT, [1, CHUNK_FRAMES, MEL_BINS]),
        helper.make_tensor_value_info("chunk_lengths", TensorProto.INT64, [1]),
        helper.make_tensor_value_info("spkcache", TensorProto.FLOAT, [1, "S", EMBEDDING_DIM]),
        helper.make_tensor_value_info("spkcache_lengths", TensorProto.INT64, [1]),
        helper.make_tensor_value_info("fifo", TensorProto.FLOAT, [1, "F", EMBEDDING_DIM]),
        helper.make_tensor_value_info("fifo_lengths", TensorProto.INT64, [1]),
    ]
    graph = helper.make_graph(nodes, "diariser", inputs, outputs, initializer=inits)
    model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", 17)])
    model.ir_version = 8
    onnx.checker.check_model(model)
    onnx.save(model, str(path))


def build(out_dir):
    folder = pathlib.Path(out_dir) / "sortformer"
    folder.mkdir(parents=True, exist_ok=True)
    _diariser(folder / "diar_sortformer_4spk_v2.onnx")
    _diariser(folder / "diar_no_embs.onnx", "no_embs")
    _diariser(folder / "diar_int_preds.onnx", "int_preds")
    _diariser(folder / "diar_rank2_preds.onnx", "rank2_preds")
