#include "audio/vad/vad.h"

#include <algorithm>
#include <array>
#include <vector>

#include <onnxruntime_cxx_api.h>

#include "speech/parakeet/execution_ort.h"
#include "speech/parakeet/ort_runtime.h"

namespace brindlow::audio::vad {
namespace {

constexpr std::array<std::int64_t, 3> STATE_SHAPE{2, 1, 64};
constexpr std::array<std::int64_t, 1> RATE_SHAPE{1};
constexpr const char* INPUT_NAMES[] = {"input", "sr", "h", "c"};
constexpr const char* OUTPUT_NAMES[] = {"output", "hn", "cn"};

// Copies a float output into `into`, refusing anything that is not exactly
// the expected number of floats: a model of another shape must fail the
// frame rather than read past its tensor.
Result<void> take_state(Ort::Value& value, const char* name, std::vector<float>& into) {
  if (!value.IsTensor()) return err(std::string("output \"") + name + "\" is not a tensor");
  auto info = value.GetTensorTypeAndShapeInfo();
  if (info.GetElementType() != ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT)
    return err(std::string("output \"") + name + "\" is not a float tensor");
  const std::size_t count = info.GetElementCount();
  if (count != Vad::STATE_ELEMENTS)
    return err(std::string("cannot reshape output \"") + name + "\" of " + std::to_string(count) +
               " elements to [2, 1, 64]");
  const float* data = value.GetTensorData<float>();
  std::copy(data, data + count, into.begin());
  return ok();
}

}  // namespace

struct Vad::Impl {
  Ort::Session session{nullptr};
  Ort::MemoryInfo memory{nullptr};
  std::vector<float> h = std::vector<float>(STATE_ELEMENTS, 0.0f);
  std::vector<float> c = std::vector<float>(STATE_ELEMENTS, 0.0f);
  std::int64_t sample_rate = 16000;
  // Reused across frames so an inference allocates only what the runtime does.
  std::vector<float> input;
};

Vad::Vad(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Vad::Vad(Vad&&) noexcept = default;
Vad& Vad::operator=(Vad&&) noexcept = default;
Vad::~Vad() = default;

Result<Vad> Vad::create(const std::string& model_path, std::int64_t sample_rate) {
  auto api = speech::parakeet::load_ort_api();
  if (api.is_err()) return err(api.error());
  try {
    // The process's one environment, made with its telemetry off: an Env
    // of our own would be the runtime's shared one under other settings.
    auto env = speech::parakeet::execution::ort_env();
    if (env.is_err()) return err(env.error().payload());
    auto impl = std::make_unique<Impl>();
    Ort::SessionOptions options;
    options.SetGraphOptimizationLevel(GraphOptimizationLevel::ORT_ENABLE_ALL);
    options.SetIntraOpNumThreads(1);
    options.SetInterOpNumThreads(1);
    // Its tensors are a few hundred floats: an arena and the planned
    // memory pattern would only keep their peak between frames, and between
    // recordings.
    options.DisableCpuMemArena();
    options.DisableMemPattern();
    impl->session = Ort::Session(**env, model_path.c_str(), options);
    impl->memory = Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeDefault);
    impl->sample_rate = sample_rate;
    return Vad(std::move(impl));
  } catch (const Ort::Exception& e) {
    return err(e.what());
  }
}

Result<float> Vad::compute(std::span<const float> frame) {
  Impl& s = *impl_;
  try {
    s.input.assign(frame.begin(), frame.end());
    const std::array<std::int64_t, 2> input_shape{1, static_cast<std::int64_t>(s.input.size())};
    std::array<Ort::Value, 4> inputs{
        Ort::Value::CreateTensor<float>(s.memory, s.input.data(), s.input.size(), input_shape.data(),
                                        input_shape.size()),
        Ort::Value::CreateTensor<std::int64_t>(s.memory, &s.sample_rate, 1, RATE_SHAPE.data(), RATE_SHAPE.size()),
        Ort::Value::CreateTensor<float>(s.memory, s.h.data(), s.h.size(), STATE_SHAPE.data(),
                                        STATE_SHAPE.size()),
        Ort::Value::CreateTensor<float>(s.memory, s.c.data(), s.c.size(), STATE_SHAPE.data(),
                                        STATE_SHAPE.size()),
    };
    auto outputs = s.session.Run(Ort::RunOptions{nullptr}, INPUT_NAMES, inputs.data(), inputs.size(),
                                 OUTPUT_NAMES, std::size(OUTPUT_NAMES));
    if (outputs.size() != std::size(OUTPUT_NAMES)) return err("model returned too few outputs");
    BRINDLOW_TRY(take_state(outputs[1], "hn", s.h));
    BRINDLOW_TRY(take_state(outputs[2], "cn", s.c));
    Ort::Value& probability = outputs[0];
    if (!probability.IsTensor()) return err("output \"output\" is not a tensor");
    auto info = probability.GetTensorTypeAndShapeInfo();
    if (info.GetElementType() != ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT)
      return err("output \"output\" is not a float tensor");
    if (info.GetElementCount() == 0) return err("output \"output\" is empty");
    return probability.GetTensorData<float>()[0];
  } catch (const Ort::Exception& e) {
    return err(e.what());
  }
}

}  // namespace brindlow::audio::vad
