/*
 * Finds the encoder and decoder-joint model files in a folder and runs the two sessions to decode
 * one utterance's features. forward_with_config sends the features through run_encoder, builds a
 * joint network adapter sized to the resulting frames and hands both to the greedy search. The
 * adapter keeps the decoder's recurrent states between steps: run computes scores and candidate
 * states, and accept_states makes those candidates the input of the next run. Both sessions belong
 * to the model object, and the adapter only borrows the decoder's.
 */
#include "speech/parakeet/model_tdt.h"

#include <array>
#include <system_error>

#include "speech/parakeet/execution_ort.h"

namespace brindlow::speech::parakeet::model_tdt {
namespace {

namespace fs = std::filesystem;
using decoder_tdt::EncoderFrames;

// The error_code overload makes a failed lookup count as "not there" instead of throwing.
bool file_exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec);
}

// The product of these dimensions, 2 * 1 * 640 = 1280, must equal the number of zeros assigned to
// each state's values, because the tensor is built from both.
constexpr std::array<int64_t, 3> STATE_SHAPE{2, 1, 640};

// Adapts the decoder-joint session to the JointNetwork interface. It holds the input buffers, the
// two current states and the last run's outputs, so one object serves one decode at a time, and
// the session must outlive it.
class SessionJoint final : public decoder_tdt::JointNetwork {
 public:
  SessionJoint(execution::Session& session, std::size_t dim)
      : session_(session.impl().session),
        memory_(Ort::MemoryInfo::CreateCpu(OrtDeviceAllocator, OrtMemTypeCPU)),
        frame_(dim) {
    // One encoder frame is passed as [1, dim, 1], so the element count matches frame_, which is
    // allocated once and reused for each step.
    frame_shape_ = {1, static_cast<int64_t>(dim), 1};
    for (auto& state : states_) {
      state.shape.assign(STATE_SHAPE.begin(), STATE_SHAPE.end());
      state.values.assign(2 * 640, 0.0f);
    }
  }

  // The shape is restored along with the zeros because accept_states may have replaced it with the
  // one the model returned.
  void reset_states() override {
    for (auto& state : states_) {
      state.shape.assign(STATE_SHAPE.begin(), STATE_SHAPE.end());
      state.values.assign(2 * 640, 0.0f);
    }
  }

  // Scores one frame against the last token using the current states, which it leaves unchanged:
  // until accept_states is called, another run starts from the same states. The returned span
  // points into outputs_ and is valid only until the next successful run replaces them.
  Outcome<std::span<const float>> run(std::span<const float> frame, int32_t last_token) override {
    // The frame must hold no more than dim values, since the copy does not check the size of
    // frame_.
    std::copy(frame.begin(), frame.end(), frame_.begin());
    target_ = last_token;
    auto ran = execution::ort_call([&] {
      std::array<int64_t, 2> target_shape{1, 1};
      std::array<int64_t, 1> length_shape{1};
      std::array<Ort::Value, 5> inputs{
          Ort::Value::CreateTensor<float>(memory_, frame_.data(), frame_.size(), frame_shape_.data(), 3),
          Ort::Value::CreateTensor<int32_t>(memory_, &target_, 1, target_shape.data(), 2),
          Ort::Value::CreateTensor<int32_t>(memory_, &target_length_, 1, length_shape.data(), 1),
          Ort::Value::CreateTensor<float>(memory_, states_[0].values.data(), states_[0].values.size(),
                                          states_[0].shape.data(), states_[0].shape.size()),
          Ort::Value::CreateTensor<float>(memory_, states_[1].values.data(), states_[1].values.size(),
                                          states_[1].shape.data(), states_[1].shape.size())};
      static const char* IN_NAMES[] = {"encoder_outputs", "targets", "target_length", "input_states_1",
                                       "input_states_2"};
      static const char* OUT_NAMES[] = {"outputs", "output_states_1", "output_states_2"};
      // Keeping the results in a member keeps alive both the returned scores and the candidate
      // states that accept_states reads. If Run throws, the assignment does not happen and the
      // earlier outputs remain.
      outputs_ = session_.Run(Ort::RunOptions{nullptr}, IN_NAMES, inputs.data(), inputs.size(), OUT_NAMES, 3);
    });
    if (ran.is_err()) return std::move(ran).take_error();
    auto info = outputs_[0].GetTensorTypeAndShapeInfo();
    if (info.GetElementType() != ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT)
      return Error::model("decoder_joint output \"outputs\" is not an f32 tensor");
    const std::size_t count = info.GetElementCount();
    return std::span<const float>(count ? outputs_[0].GetTensorData<float>() : nullptr, count);
  }

  // Copies the candidate states of the latest run into states_. It needs a successful run first,
  // because outputs_ is empty before that.
  Outcome<void> accept_states() override {
    static constexpr const char* NAMES[] = {"state_h", "state_c"};
    for (std::size_t k = 0; k < 2; ++k) {
      // Output 0 holds the scores, so state k sits at k + 1, matching the order of OUT_NAMES.
      Ort::Value& value = outputs_[k + 1];
      if (!value.IsTensor()) continue;
      auto info = value.GetTensorTypeAndShapeInfo();
      // A state the model does not give as f32 keeps its previous value.
      if (info.GetElementType() != ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT) continue;
      std::vector<int64_t> shape = info.GetShape();
      if (shape.size() < 3) {
        return Error::model(std::string("Failed to update ") + NAMES[k] + ": expected a 3-D state, got shape " +
                            features::shape_text(shape));
      }
      // The shape and the value count must agree, as both go into the next input tensor. For [2,
      // 1, 640] the product is 1280; a negative dimension counts as zero.
      std::size_t fill = 1;
      for (int64_t d : shape) fill *= static_cast<std::size_t>(std::max<int64_t>(d, 0));
      const std::size_t count = info.GetElementCount();
      if (count != fill) {
        return Error::model(std::string("Failed to update ") + NAMES[k] + ": " + std::to_string(count) +
                            " values do not fill shape " + features::shape_text(shape));
      }
      const float* data = count ? value.GetTensorData<float>() : nullptr;
      states_[k].shape = std::move(shape);
      // The values are copied because the next run replaces the tensor they come from.
      states_[k].values.assign(data, data + count);
    }
    return {};
  }

 private:
  struct State {
    std::vector<int64_t> shape;
    std::vector<float> values;
  };

  Ort::Session& session_;
  Ort::MemoryInfo memory_;
  std::vector<float> frame_;
  std::array<int64_t, 3> frame_shape_{};
  int32_t target_ = 0;
  int32_t target_length_ = 1;
  std::array<State, 2> states_;
  // Results of the last successful run, in the order scores, first state, second state.
  std::vector<Ort::Value> outputs_;
};

}  // namespace

ParakeetTDTModel::ParakeetTDTModel(execution::Session encoder, execution::Session decoder_joint,
                                   std::size_t vocab_size)
    : encoder_(std::move(encoder)), decoder_joint_(std::move(decoder_joint)), vocab_size_(vocab_size) {}

// Tries the fixed names in order of preference, so "encoder-model.onnx" wins over the int8 file
// when both exist. Only if none is present does it scan the folder, where the first match depends
// on the unspecified directory order.
Outcome<fs::path> ParakeetTDTModel::find_encoder(const fs::path& folder) {
  for (const char* name : {"encoder-model.onnx", "encoder.onnx", "encoder-model.int8.onnx"}) {
    if (file_exists(folder / name)) return folder / name;
  }
  std::error_code ec;
  // A folder that cannot be opened or read ends the loop through ec and leads to the Config error
  // below rather than an exception.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Accepts names that start with "encoder" and end with ".onnx": "encoder_v2.onnx" matches,
    // while "encoder-model.onnx.data" does not.
    if (name.size() >= 7 && name.rfind("encoder", 0) == 0 && name.size() >= 5 &&
        name.compare(name.size() - 5, 5, ".onnx") == 0)
      return it->path();
  }
  return Error::config("No encoder model found in " + folder.string());
}

// Unlike the encoder lookup there is no folder scan, so a file under another name is not found.
Outcome<fs::path> ParakeetTDTModel::find_decoder_joint(const fs::path& folder) {
  for (const char* name :
       {"decoder_joint-model.onnx", "decoder_joint-model.int8.onnx", "decoder_joint.onnx", "decoder-model.onnx"}) {
    if (file_exists(folder / name)) return folder / name;
  }
  return Error::config("No decoder_joint model found in " + folder.string());
}

// Reads the last dimension the model declares for "outputs". A dynamic dimension, which ONNX
// Runtime reports as -1, gives no value, as does a missing or non-tensor output.
std::optional<int64_t> ParakeetTDTModel::expected_decoder_output_dim(
    const std::vector<execution::DeclaredValue>& outputs) {
  for (const auto& output : outputs) {
    if (output.name != "outputs") continue;
    if (!output.is_tensor || output.dims.empty() || output.dims.back() <= 0) return std::nullopt;
    return output.dims.back();
  }
  return std::nullopt;
}

// Dimension 1 is the frame width in the [1, dim, 1] layout that SessionJoint feeds to this input;
// an undeclared or dynamic width gives no value.
std::optional<int64_t> ParakeetTDTModel::expected_encoder_dim(const std::vector<execution::DeclaredValue>& inputs) {
  for (const auto& input : inputs) {
    if (input.name != "encoder_outputs") continue;
    if (!input.is_tensor || input.dims.size() < 2 || input.dims[1] <= 0) return std::nullopt;
    return input.dims[1];
  }
  return std::nullopt;
}

Outcome<EncoderFrames> ParakeetTDTModel::run_encoder(const features::FeatureMatrix& features) {
  const std::size_t frames = features.frames;
  const std::size_t mels = features.feature_size;
  std::vector<float> signal(frames * mels);
  // The matrix is stored frame by frame but the encoder input is [1, mels, frames], so this
  // transposes it. With 3 frames and 2 mels, t=1 and m=1 moves data[3] to signal[4].
  for (std::size_t t = 0; t < frames; ++t)
    for (std::size_t m = 0; m < mels; ++m) signal[m * frames + t] = features.data[t * mels + m];
  // The whole matrix is a single unpadded utterance, so its length is the full frame count.
  int64_t length = static_cast<int64_t>(frames);
  std::array<int64_t, 3> signal_shape{1, static_cast<int64_t>(mels), static_cast<int64_t>(frames)};
  std::array<int64_t, 1> length_shape{1};
  auto outputs = execution::ort_call([&] {
    auto memory = Ort::MemoryInfo::CreateCpu(OrtDeviceAllocator, OrtMemTypeCPU);
    std::array<Ort::Value, 2> inputs{
        Ort::Value::CreateTensor<float>(memory, signal.data(), signal.size(), signal_shape.data(), 3),
        Ort::Value::CreateTensor<int64_t>(memory, &length, 1, length_shape.data(), 1)};
    const char* in_names[] = {"audio_signal", "length"};
    const char* out_names[] = {"outputs", "encoded_lengths"};
    return encoder_.impl().session.Run(Ort::RunOptions{nullptr}, in_names, inputs.data(), 2, out_names, 2);
  });
  if (outputs.is_err()) return std::move(outputs).take_error();
  Ort::Value& encoded = (*outputs)[0];
  Ort::Value& lengths = (*outputs)[1];

  auto out_info = encoded.GetTensorTypeAndShapeInfo();
  if (out_info.GetElementType() != ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT)
    return Error::model("Failed to extract encoder output: \"outputs\" is not an f32 tensor");
  auto len_info = lengths.GetTensorTypeAndShapeInfo();
  if (len_info.GetElementType() != ONNX_TENSOR_ELEMENT_DATA_TYPE_INT64)
    return Error::model("Failed to extract encoder lengths: \"encoded_lengths\" is not an i64 tensor");
  const std::vector<int64_t> shape = out_info.GetShape();
  if (shape.size() != 3) return Error::model("Expected 3D encoder output, got shape: " + features::shape_text(shape));
  if (len_info.GetElementCount() == 0) return Error::model("encoder returned no encoded length");
  // The batch size is one, so only the first length is read; the count check above guarantees that
  // it exists.
  const int64_t encoded_length = lengths.GetTensorData<int64_t>()[0];
  const std::size_t count = out_info.GetElementCount();
  // This view borrows from outputs, which stays alive until the function returns.
  std::span<const float> values(count ? encoded.GetTensorData<float>() : nullptr, count);
  // The width declared by the decoder goes along as a hint for reading the encoder's shape, and
  // may be absent.
  return decoder_tdt::encoder_frames_from_output(shape, values, encoded_length,
                                                 expected_encoder_dim(decoder_joint_.inputs()));
}

Outcome<decoder_tdt::TdtDecodeOutput> ParakeetTDTModel::forward_with_config(
    const features::FeatureMatrix& features, std::span<const std::size_t> boosted_token_ids, bool blank_margin_flag,
    const decoder_tdt::DecoderEnvironment& environment) {
  auto encoded = run_encoder(features);
  if (encoded.is_err()) return std::move(encoded).take_error();
  // A new adapter for each call starts with zero states, so nothing carries over from the previous
  // utterance. Its width comes from the encoded frames, so the encoder has to run first.
  auto joint = make_session_joint(decoder_joint_, encoded->dim);
  decoder_tdt::SearchOptions options{boosted_token_ids, blank_margin_flag};
  return decoder_tdt::greedy_search(*encoded, vocab_size_, *joint, options, environment);
}

// Hides the concrete adapter behind the interface. The caller owns the result but must keep
// decoder_joint alive for as long as it is used.
std::unique_ptr<decoder_tdt::JointNetwork> make_session_joint(execution::Session& decoder_joint, std::size_t dim) {
  return std::make_unique<SessionJoint>(decoder_joint, dim);
}


}  // namespace brindlow::speech::parakeet::model_tdt
