"""Decoder-joint stand-ins: "encoder_outputs" f32 [1, 1024, 1], "targets" i32
[1, 1], "target_length" i32 [1], "input_states_1"/"input_states_2" f32
[2, 1, 640] -> "outputs" f32 [1, 1, 1, V+5] (the first V+5 values of the
encoder frame), "output_states_1"/"output_states_2" (the inputs plus one).

Variants: a declared V+6 output (caught at load), an undeclared output
length that is V+6 at run time (caught at the first step), and flat states.
"""
import importlib.util
import pathlib

from onnx import TensorProto, helper

_spec = importlib.util.spec_from_file_location("parakeet_standins", pathlib.Path(__file__).parent / "parakeet_standins.py")
S = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(S)


def _joint(path, width, declared_width, flat_states=False):
    inits = [
        S.i64("flat", [S.ENCODER_DIM]),
        S.i64("zero", [0]),
        S.i64("width", [width]),
        S.i64("out_shape", [1, 1, 1, width]),
        S.i64("state_flat", [2 * 640]),
        helper.make_tensor("one_f", TensorProto.FLOAT, [], [1.0]),
    ]
    nodes = [helper.make_node("Reshape", ["encoder_outputs", "flat"], ["frame"])]
    if isinstance(declared_width, str):
        # The width depends on an input value, so no shape inference can
        # declare it: only the run shows it.
        inits.append(S.i64("any_shape", [1, 1, 1, -1]))
        nodes += [
            helper.make_node("Cast", ["target_length"], ["length64"], to=TensorProto.INT64),
            helper.make_node("Mul", ["length64", "width"], ["run_width"]),
            helper.make_node("Slice", ["frame", "zero", "run_width"], ["scores"]),
            helper.make_node("Reshape", ["scores", "any_shape"], ["outputs"]),
        ]
    else:
        nodes += [
            helper.make_node("Slice", ["frame", "zero", "width"], ["scores"]),
            helper.make_node("Reshape", ["scores", "out_shape"], ["outputs"]),
        ]
    nodes += [
        helper.make_node("Add", ["input_states_1", "one_f"], ["next_1"]),
        helper.make_node("Add", ["input_states_2", "one_f"], ["next_2"]),
    ]
    state_dims = S.STATE_SHAPE
    if flat_states:
        nodes.append(helper.make_node("Reshape", ["next_1", "state_flat"], ["output_states_1"]))
        nodes.append(helper.make_node("Reshape", ["next_2", "state_flat"], ["output_states_2"]))
        out_state_dims = [2 * 640]
    else:
        nodes.append(helper.make_node("Identity", ["next_1"], ["output_states_1"]))
        nodes.append(helper.make_node("Identity", ["next_2"], ["output_states_2"]))
        out_state_dims = state_dims
    S.save(
        nodes,
        "decoder_joint",
        [
            helper.make_tensor_value_info("encoder_outputs", TensorProto.FLOAT, [1, S.ENCODER_DIM, 1]),
            helper.make_tensor_value_info("targets", TensorProto.INT32, [1, 1]),
            helper.make_tensor_value_info("target_length", TensorProto.INT32, [1]),
            helper.make_tensor_value_info("input_states_1", TensorProto.FLOAT, state_dims),
            helper.make_tensor_value_info("input_states_2", TensorProto.FLOAT, state_dims),
        ],
        [
            helper.make_tensor_value_info("outputs", TensorProto.FLOAT, [1, 1, 1, declared_width]),
            helper.make_tensor_value_info("output_states_1", TensorProto.FLOAT, out_state_dims),
            helper.make_tensor_value_info("output_states_2", TensorProto.FLOAT, out_state_dims),
        ],
        inits,
        path,
    )


def build(out_dir):
    folder = S.out_folder(out_dir)
    v5 = S.VOCAB_SIZE + 5
    _joint(folder / "decoder_joint-model.onnx", v5, v5)
    _joint(folder / "decoder_joint_v6.onnx", v5 + 1, v5 + 1)
    _joint(folder / "decoder_joint_dynamic.onnx", v5 + 1, "W")
    _joint(folder / "decoder_joint_flat_states.onnx", v5, v5, flat_states=True)
