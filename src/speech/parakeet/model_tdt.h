#pragma once
// The encoder and decoder-joint sessions of a TDT recogniser, and the search
// that runs them over one utterance's features.
//
// Ownership: owns both sessions. Thread-safety: forward_with_config and
// run_encoder need exclusive use (the sessions are run mutably).

#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "speech/parakeet/decoder_tdt.h"
#include "speech/parakeet/error.h"
#include "speech/parakeet/execution.h"
#include "speech/parakeet/features.h"

namespace brindlow::speech::parakeet::model_tdt {

class ParakeetTDTModel {
 public:
  ParakeetTDTModel(execution::Session encoder, execution::Session decoder_joint, std::size_t vocab_size);

  // "encoder-model.onnx", "encoder.onnx", "encoder-model.int8.onnx", else the
  // first listed "encoder*.onnx". Errors: Config "No encoder model found in ".
  static Outcome<std::filesystem::path> find_encoder(const std::filesystem::path& folder);
  // Fixed names only. Errors: Config "No decoder_joint model found in ".
  static Outcome<std::filesystem::path> find_decoder_joint(const std::filesystem::path& folder);
  // Last declared dimension of the "outputs" tensor, when positive.
  static std::optional<int64_t> expected_decoder_output_dim(const std::vector<execution::DeclaredValue>& outputs);
  // Second declared dimension of the "encoder_outputs" input, when positive.
  static std::optional<int64_t> expected_encoder_dim(const std::vector<execution::DeclaredValue>& inputs);

  // Encoder over [T, 128] features, as frames of the decoder's dimension cut
  // to the encoded length. Errors: Ort, Model.
  Outcome<decoder_tdt::EncoderFrames> run_encoder(const features::FeatureMatrix& features);

  Outcome<decoder_tdt::TdtDecodeOutput> forward_with_config(
      const features::FeatureMatrix& features, std::span<const std::size_t> boosted_token_ids,
      bool blank_margin_flag,
      const decoder_tdt::DecoderEnvironment& environment = decoder_tdt::DecoderEnvironment::process());

  std::size_t vocab_size() const { return vocab_size_; }
  execution::Session& encoder() { return encoder_; }
  execution::Session& decoder_joint() { return decoder_joint_; }

 private:
  execution::Session encoder_;
  execution::Session decoder_joint_;
  std::size_t vocab_size_;
};

// The decoder-joint session as a JointNetwork: input tensors and state
// buffers are made once and reused at every step.
std::unique_ptr<decoder_tdt::JointNetwork> make_session_joint(execution::Session& decoder_joint, std::size_t dim);

}  // namespace brindlow::speech::parakeet::model_tdt
