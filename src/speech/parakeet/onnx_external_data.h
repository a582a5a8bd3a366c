#pragma once
// The files beside an ONNX model that hold its external tensors, read from
// the model's protocol-buffer encoding without the ONNX Runtime: only the
// headers of the messages on the way to each tensor are read, and tensor
// contents are skipped, so a graph with its weights inside costs a few
// seeks per tensor.

#include <filesystem>
#include <string>
#include <vector>

namespace brindlow::speech::parakeet::execution {

// The "location" of every tensor stored outside the model file (graph
// initialisers, sparse initialisers, constant attributes and the same in
// sub-graphs), in order of first use, each once, relative to the model's
// folder as written. A file that cannot be read or parsed has none: the
// runtime's own load then says what is wrong with it.
std::vector<std::string> external_data_locations(const std::filesystem::path& model_path);

}  // namespace brindlow::speech::parakeet::execution
