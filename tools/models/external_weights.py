"""external_weights/scale.onnx: y = w * x with w kept beside the graph.

The weight lives in "scale.onnx.data" (4 bytes: 2.0 as a little-endian
float), the way large models keep their weights outside the graph file;
"scale-3.data" holds 3.0 in the same layout, so a test can replace the
weights file alone and see which weights a session runs.
"""
import pathlib
import struct

import onnx
from onnx import TensorProto, helper
from onnx.external_data_helper import set_external_data


def build(out_dir):
    folder = pathlib.Path(out_dir) / "external_weights"
    folder.mkdir(parents=True, exist_ok=True)
    w = helper.make_tensor("w", TensorProto.FLOAT, [1], struct.pack("<f", 2.0), raw=True)
    graph = helper.make_graph(
        [helper.make_node("Mul", ["x", "w"], ["y"])],
        "scale",
        [helper.make_tensor_value_info("x", TensorProto.FLOAT, ["n"])],
        [helper.make_tensor_value_info("y", TensorProto.FLOAT, ["n"])],
        initializer=[w],
    )
    model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", 17)])
    model.ir_version = 8
    onnx.checker.check_model(model)
    # Written by hand rather than by the converter, which would keep a
    # 4-byte tensor inside the graph.
    tensor = model.graph.initializer[0]
    set_external_data(tensor, location="scale.onnx.data", offset=0, length=4)
    tensor.ClearField("raw_data")
    (folder / "scale.onnx.data").write_bytes(struct.pack("<f", 2.0))
    (folder / "scale-3.data").write_bytes(struct.pack("<f", 3.0))
    onnx.save(model, str(folder / "scale.onnx"))
