/*
 * Turns audio samples into a frame-by-feature matrix by running an extractor model and bringing
 * its output into one layout. extract_features wraps the samples as input tensors, runs the
 * session, checks the element type and passes the shape and values on. features_from_output then
 * finds the feature axis among the last two dimensions and copies or transposes the values into
 * storage the matrix owns.
 */
#include "speech/parakeet/features.h"

#include <array>

#include "speech/parakeet/execution_ort.h"

namespace brindlow::speech::parakeet::features {

std::string shape_text(std::span<const int64_t> shape) {
  std::string text = "[";
  for (std::size_t i = 0; i < shape.size(); ++i) {
    if (i) text += ", ";
    text += std::to_string(shape[i]);
  }
  return text + "]";
}

Outcome<FeatureMatrix> features_from_output(std::span<const int64_t> shape, std::span<const float> values,
                                            std::size_t feature_size) {
  // Three dimensions are the minimum, and the two indexed below are counted from the end.
  if (shape.size() < 3) return Error::model("unexpected nemo128 output shape: " + shape_text(shape));
  const int64_t p = shape[shape.size() - 2];
  const int64_t q = shape[shape.size() - 1];
  const auto fs = static_cast<int64_t>(feature_size);
  FeatureMatrix matrix;
  matrix.feature_size = feature_size;
  if (q == fs) {
    // A negative dimension counts as zero frames, so the cast to an unsigned size cannot wrap to a
    // huge number.
    const auto frames = static_cast<std::size_t>(std::max<int64_t>(p, 0));
    if (values.size() != frames * feature_size) {
      return Error::model("feature array reshape: shape " + shape_text(shape) + " holds " +
                          std::to_string(values.size()) + " values, not " + std::to_string(frames) + " x " +
                          std::to_string(feature_size));
    }
    matrix.frames = frames;
    matrix.data.assign(values.begin(), values.end());
    return matrix;
  }
  if (p == fs) {
    const auto frames = static_cast<std::size_t>(std::max<int64_t>(q, 0));
    // Entered only when values are short, to name the first missing index in read order. With 3
    // frames, 2 features and 5 values, the indices go 0, 3, 1, 4, 2, 5 and the error reports
    // idx=5. The last index is always frames * feature_size - 1, so a shortage cannot leave the
    // loops without an error.
    if (values.size() < frames * feature_size) {
      for (std::size_t t = 0; t < frames; ++t) {
        for (std::size_t m = 0; m < feature_size; ++m) {
          const std::size_t idx = m * frames + t;
          if (idx >= values.size())
            return Error::model("nemo128 output too small for shape " + shape_text(shape) +
                                " at idx=" + std::to_string(idx));
        }
      }
    }
    matrix.frames = frames;
    matrix.data.resize(frames * feature_size);
    float* out = matrix.data.data();
    // Reading column-wise from the [feature_size, frames] block keeps the
    // writes sequential; the reads stride by the frame count.
    for (std::size_t t = 0; t < frames; ++t) {
      const float* column = values.data() + t;
      // With 3 frames and 2 features, t=1 and m=1 puts values[4] into out[3].
      for (std::size_t m = 0; m < feature_size; ++m) out[t * feature_size + m] = column[m * frames];
    }
    return matrix;
  }
  return Error::model("unexpected nemo128 output shape: " + shape_text(shape) +
                      " (expected one dimension to be feature_size=" + std::to_string(feature_size) + ")");
}

Outcome<FeatureMatrix> extract_features(execution::Session& extractor, std::size_t feature_size,
                                        std::vector<float> samples) {
  Ort::Session& session = extractor.impl().session;
  const auto n = static_cast<int64_t>(samples.size());
  std::array<int64_t, 2> wave_shape{1, n};
  std::array<int64_t, 1> lens_shape{1};
  int64_t lens = n;
  // The input tensors borrow samples, lens and the shape arrays' contents instead of copying the
  // audio, so samples and lens must stay alive and unchanged until Run returns.
  auto outputs = execution::ort_call([&] {
    auto memory = Ort::MemoryInfo::CreateCpu(OrtDeviceAllocator, OrtMemTypeCPU);
    std::array<Ort::Value, 2> inputs{
        Ort::Value::CreateTensor<float>(memory, samples.data(), samples.size(), wave_shape.data(), 2),
        Ort::Value::CreateTensor<int64_t>(memory, &lens, 1, lens_shape.data(), 1)};
    const char* in_names[] = {"waveforms", "waveforms_lens"};
    const char* out_names[] = {"features"};
    return session.Run(Ort::RunOptions{nullptr}, in_names, inputs.data(), 2, out_names, 1);
  });
  if (outputs.is_err()) return std::move(outputs).take_error();
  Ort::Value& features = (*outputs)[0];
  auto info = execution::ort_call([&] { return features.GetTensorTypeAndShapeInfo(); });
  if (info.is_err()) return Error::model("nemo128 feature extraction: " + info.error().payload());
  if (info->GetElementType() != ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT)
    return Error::model("nemo128 feature extraction: output \"features\" is not an f32 tensor");
  const std::vector<int64_t> shape = info->GetShape();
  const std::size_t count = info->GetElementCount();
  // The pointer refers to memory owned by outputs, which therefore has to outlive the call below;
  // an empty tensor gets a null pointer with a zero count.
  const float* data = count ? features.GetTensorData<float>() : nullptr;
  return features_from_output(shape, std::span<const float>(data, count), feature_size);
}

}  // namespace brindlow::speech::parakeet::features
