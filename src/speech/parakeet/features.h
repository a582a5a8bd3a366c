#pragma once
// Log-mel features of one utterance, computed by the folder's feature
// extractor model and brought into the [frames, feature_size] layout the
// encoder input is built from.
//
// Thread-safety: extract_features needs exclusive use of the session.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "speech/parakeet/error.h"
#include "speech/parakeet/execution.h"

namespace brindlow::speech::parakeet::features {

// Row-major [frames][feature_size].
struct FeatureMatrix {
  std::size_t frames = 0;
  std::size_t feature_size = 0;
  std::vector<float> data;

  float at(std::size_t frame, std::size_t mel) const { return data[frame * feature_size + mel]; }
};

// "[1, 128, 301]".
std::string shape_text(std::span<const int64_t> shape);

// Orientation from the last two dimensions: time-major when the last is
// feature_size (also when both are), else mel-major when the one before is.
// Errors: Model, with the shape in the message.
Outcome<FeatureMatrix> features_from_output(std::span<const int64_t> shape, std::span<const float> values,
                                            std::size_t feature_size);

// Runs the extractor ("waveforms" [1, N], "waveforms_lens" [1] -> "features")
// over 16 kHz mono samples. Errors: Ort for the run, Model for the output.
Outcome<FeatureMatrix> extract_features(execution::Session& extractor, std::size_t feature_size,
                                        std::vector<float> samples);

}  // namespace brindlow::speech::parakeet::features
