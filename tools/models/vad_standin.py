"""vad_standin.onnx: the voice-activity model's inputs and outputs, exact values.

Same names, element types and shapes as the real model:
  input [batch, sequence] float, sr scalar int64, h and c [2, batch, 64] float
  -> output [batch, 1], hn and cn [2, batch, 64].

  output = input[:, 0] + h[0, :, 0] + c[0, :, 0] + (sr - 16000)
  hn     = h + input[:, 1]
  cn     = c + input[:, 2]

So a test writes the probability it wants into sample 0, and samples 1 and 2
show whether the state returned by one run is fed to the next (and a wrong
sample rate shows up as a probability off by the difference).

vad_standin_short_state.onnx: the same inputs, but "hn" has only 64 elements,
for the path where the model's state cannot be taken over.
"""
import onnx
from onnx import TensorProto, helper


def _const(name, values, dtype=TensorProto.INT64):
    return helper.make_tensor(name, dtype, [len(values)], values)


def _graph(name, short_state):
    nodes = [
        # x0, x1, x2: [batch, 1]
        helper.make_node("Slice", ["input", "s0", "s1", "ax1"], ["x0"]),
        helper.make_node("Slice", ["input", "s1", "s2", "ax1"], ["x1"]),
        helper.make_node("Slice", ["input", "s2", "s3", "ax1"], ["x2"]),
        # h[0, :, 0] and c[0, :, 0] as [batch, 1]
        helper.make_node("Slice", ["h", "s00", "s11", "ax02"], ["h00"]),
        helper.make_node("Squeeze", ["h00", "ax0"], ["h0"]),
        helper.make_node("Slice", ["c", "s00", "s11", "ax02"], ["c00"]),
        helper.make_node("Squeeze", ["c00", "ax0"], ["c0"]),
        helper.make_node("Cast", ["sr"], ["sr_f"], to=TensorProto.FLOAT),
        helper.make_node("Sub", ["sr_f", "rate"], ["sr_off"]),
        helper.make_node("Add", ["x0", "h0"], ["p1"]),
        helper.make_node("Add", ["p1", "c0"], ["p2"]),
        helper.make_node("Add", ["p2", "sr_off"], ["output"]),
        # [batch, 1] -> [1, batch, 1] broadcasts over [2, batch, 64]
        helper.make_node("Unsqueeze", ["x1", "ax0"], ["x1b"]),
        helper.make_node("Unsqueeze", ["x2", "ax0"], ["x2b"]),
        helper.make_node("Add", ["c", "x2b"], ["cn"]),
    ]
    if short_state:
        nodes.append(helper.make_node("Add", ["h", "x1b"], ["h_next"]))
        nodes.append(helper.make_node("Slice", ["h_next", "s0", "s1", "ax0"], ["hn"]))
    else:
        nodes.append(helper.make_node("Add", ["h", "x1b"], ["hn"]))
    initializers = [
        _const("s0", [0]), _const("s1", [1]), _const("s2", [2]), _const("s3", [3]),
        _const("s00", [0, 0]), _const("s11", [1, 1]),
        _const("ax0", [0]), _const("ax1", [1]), _const("ax02", [0, 2]),
        helper.make_tensor("rate", TensorProto.FLOAT, [], [16000.0]),
    ]
    state = ["2", "batch", "64"]
    hn_shape = ["1", "batch", "64"] if short_state else state
    return helper.make_graph(
        nodes,
        name,
        [
            helper.make_tensor_value_info("input", TensorProto.FLOAT, ["batch", "sequence"]),
            helper.make_tensor_value_info("sr", TensorProto.INT64, []),
            helper.make_tensor_value_info("h", TensorProto.FLOAT, [2, "batch", 64]),
            helper.make_tensor_value_info("c", TensorProto.FLOAT, [2, "batch", 64]),
        ],
        [
            helper.make_tensor_value_info("output", TensorProto.FLOAT, ["batch", 1]),
            helper.make_tensor_value_info(
                "hn", TensorProto.FLOAT, [int(d) if d.isdigit() else d for d in hn_shape]),
            helper.make_tensor_value_info("cn", TensorProto.FLOAT, [2, "batch", 64]),
        ],
        initializer=initializers,
    )


def _save(graph, path):
    model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", 16)])
    model.ir_version = 8
    onnx.checker.check_model(model)
    onnx.save(model, str(path))


def build(out_dir):
    _save(_graph("vad_standin", short_state=False), out_dir / "vad_standin.onnx")
    _save(_graph("vad_standin_short_state", short_state=True),
          out_dir / "vad_standin_short_state.onnx")
