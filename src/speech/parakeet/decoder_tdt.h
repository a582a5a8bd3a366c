#pragma once
// Token-and-duration (TDT) greedy search over encoder frames. The search is
// written against JointNetwork so that the rules (ties, blank override,
// durations, symbols per frame) run the same on the real decoder-joint
// session and on a scripted one in tests and benchmarks.
//
// Thread-safety: one call at a time per JointNetwork; nothing is kept
// between calls.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "speech/parakeet/error.h"

namespace brindlow::speech::parakeet::decoder_tdt {

inline constexpr std::size_t DURATION_COUNT = 5;  // 0..4 frames
inline constexpr float BOOST = 2.0f;
inline constexpr float FLAG_BLANK_MARGIN = 0.35f;
inline constexpr std::size_t DEFAULT_MAX_SYMBOLS_PER_FRAME = 5;
inline constexpr const char* MAX_TOKENS_ENV = "PARAKEET_TDT_MAX_TOKENS_PER_STEP";
inline constexpr const char* BLANK_MARGIN_ENV = "PARAKEET_TDT_BLANK_TOP1_NONBLANK_MARGIN";

// Encoder output as [frames][dim], already cut to the frames to decode.
struct EncoderFrames {
  std::size_t frames = 0;
  std::size_t dim = 0;
  std::vector<float> data;
  std::span<const float> frame(std::size_t t) const { return {data.data() + t * dim, dim}; }
};

struct DecoderStats {
  std::size_t emitted_tokens = 0;
  float mean_token_probability = 0;
  float min_token_probability = 0;
  float mean_top2_margin = 0;
  float min_top2_margin = 0;
};

struct TdtDecodeOutput {
  std::vector<std::size_t> tokens;     // emitted non-blank ids
  std::vector<std::size_t> frames;     // encoder frame of each token
  std::vector<std::size_t> durations;  // duration index (0..4) of each token
  std::optional<DecoderStats> stats;   // present when a token was emitted
};

// One decoder-joint step: scores for (frame, last token, current states).
class JointNetwork {
 public:
  virtual ~JointNetwork() = default;
  // Zeroes both LSTM states; called at the start of every search.
  virtual void reset_states() = 0;
  // vocab_size token scores then 5 duration scores; the span stays valid
  // until the next call. Errors: Ort for the run, Model for the output.
  virtual Outcome<std::span<const float>> run(std::span<const float> frame, int32_t last_token) = 0;
  // The last run's output states become the current states (a token was
  // emitted). Errors: Model when a state does not fill its shape.
  virtual Outcome<void> accept_states() = 0;
};

// Where the two tuning settings come from; tests give their own lookup.
struct DecoderEnvironment {
  std::function<std::optional<std::string>(const char* name)> lookup;

  static DecoderEnvironment process();  // the process environment

  // Trimmed, optional "+", decimal digits, no u64 overflow, not 0; else 5.
  std::size_t max_symbols_per_frame() const;
  // Trimmed decimal f32, exponent allowed; nullopt (override off) otherwise.
  std::optional<float> blank_margin() const;
};

std::size_t parse_max_symbols(std::optional<std::string> value);
std::optional<float> parse_margin(std::optional<std::string> value);

// Frames to decode: the time dimension cut to the encoder's length; a
// negative length counts as 0.
std::size_t frames_to_decode(std::size_t time_frames, int64_t encoded_length);

// Layout of a 3-D encoder output [A, B, C] (first batch only) into frames of
// the decoder's encoder dimension. Errors: Model.
Outcome<EncoderFrames> encoder_frames_from_output(std::span<const int64_t> shape, std::span<const float> values,
                                                  int64_t encoded_length, std::optional<int64_t> decoder_dim);

struct SearchOptions {
  std::span<const std::size_t> boosted_token_ids;
  bool blank_margin_flag = false;
};

// The greedy search; the blank id is vocab_size - 1. Errors: those of the
// joint network, and Model when its output is not vocab_size + 5 long.
Outcome<TdtDecodeOutput> greedy_search(const EncoderFrames& encoder, std::size_t vocab_size, JointNetwork& joint,
                                       const SearchOptions& options, const DecoderEnvironment& environment);

}  // namespace brindlow::speech::parakeet::decoder_tdt
