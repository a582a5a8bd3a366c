#pragma once
// One inference session of the voice-activity model together with its
// recurrent state: each frame's probability depends on every frame fed to the
// same Vad before it.
//
// The model takes "input" (float [1, n]), "sr" (int64, the sample rate),
// "h" and "c" (float [2, 1, 64]) and gives "output" (the probability),
// "hn" and "cn" (the next state).
//
// Ownership: a Vad owns its session and state; it can be moved, not copied.
// Thread-safety: none; one thread at a time (callers keep it behind a mutex).

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "common/result.h"

namespace brindlow::audio::vad {

class Vad {
 public:
  static constexpr std::size_t STATE_ELEMENTS = 2 * 1 * 64;

  // Loads ONNX Runtime (see speech/parakeet/ort_runtime.h) and opens the model at
  // `model_path` with one intra- and one inter-operation thread, every
  // graph optimisation and no memory arena. The state starts at zeros. Errors carry the runtime's
  // own message (missing file, damaged model, runtime not loadable).
  static Result<Vad> create(const std::string& model_path, std::int64_t sample_rate);

  Vad(Vad&&) noexcept;
  Vad& operator=(Vad&&) noexcept;
  ~Vad();

  // Runs one inference on `frame` (480 samples at 16 kHz for the real model)
  // and returns the speech probability in [0, 1]. On success the state has
  // advanced. Errors: the run failed, or the model gave outputs missing, of
  // another element type, or with a state that is not 128 elements; after a
  // bad "cn" the new "h" is already in place.
  Result<float> compute(std::span<const float> frame);

 private:
  struct Impl;
  explicit Vad(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace brindlow::audio::vad
