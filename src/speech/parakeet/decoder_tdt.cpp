/*
 * Turns encoder output into a token sequence by greedy transducer search.
 * encoder_frames_from_output first brings the tensor into frame-by-frame order and cuts it to the
 * valid length; greedy_search then walks those frames, asking the joint network for one score
 * vector per step and choosing both a token and the number of frames to move. The network state
 * and the last token change only when a token is emitted, which also feeds the confidence
 * statistics. The symbol limit and blank margin can come from the environment, where malformed
 * text counts as unset.
 */
#include "speech/parakeet/decoder_tdt.h"

#include <cstring>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "speech/parakeet/features.h"

namespace brindlow::speech::parakeet::decoder_tdt {
namespace {

std::string_view trim(std::string_view s) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

// Guards strtof, which would also take "inf", "nan", hexadecimal or a number followed by other
// text. "5", ".5", "1." and "1e-3" pass; "", "." and "1e" do not.
bool is_decimal_float(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t exp_digits = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++exp_digits;
    if (exp_digits == 0) return false;
  }
  return i == s.size();
}

// f32 throughout: this sum over the whole vocabulary is, with the choice
// pass, the search's own cost per step.
//
// The library exp is called once per vocabulary entry and dominated the step,
// so the sum uses a vectorised exp (Cody-Waite reduction and a degree-6
// polynomial, within 2 ulp of the library for the non-positive arguments it
// gets here); the confidence it feeds is a statistic, not a decision.
using Lanes = float __attribute__((vector_size(16)));
using IntLanes = std::int32_t __attribute__((vector_size(16)));

inline Lanes exp_non_positive(Lanes x) {
  // The clamp keeps the result a normal float: -87.3 times log2(e) is about -125.9, which rounds
  // to -126, and adding 127 below leaves 1, the smallest normal exponent field.
  const Lanes lo = Lanes{} - 87.3f;
  x = x < lo ? lo : x;
  const Lanes log2e = Lanes{} + 1.44269504088896341f;
  Lanes fx = x * log2e;
  // round to nearest by the 1.5 * 2^23 trick, valid for |fx| < 2^22
  const Lanes magic = Lanes{} + 12582912.0f;
  fx = (fx + magic) - magic;
  // ln 2 is subtracted in two parts; the first has so few bits that its product with fx is exact,
  // so the remainder keeps its precision. For x = -1, fx is -1 and the remainder about -0.307.
  x = x - fx * 0.693359375f;
  x = x + fx * 2.12194440e-4f;
  Lanes y = Lanes{} + 1.9875691500e-4f;
  y = y * x + 1.3981999507e-3f;
  y = y * x + 8.3334519073e-3f;
  y = y * x + 4.1665795894e-2f;
  y = y * x + 1.6666665459e-1f;
  y = y * x + 5.0000001201e-1f;
  y = y * (x * x) + x + 1.0f;
  IntLanes n = __builtin_convertvector(fx, IntLanes);
  // Builds 2^n directly in the float's exponent bits: n = -1 gives 126 << 23, which reads as 0.5.
  n = (n + 127) << 23;
  Lanes scale;
  std::memcpy(&scale, &n, sizeof scale);
  return y * scale;
}

// Needs m to be the finite maximum of the scores: the largest term is then exp(0) = 1 and the
// arguments stay non-positive. Ten scores take two rounds of four lanes and two library calls.
float shifted_exp_sum(const float* scores, std::size_t n, float m) {
  constexpr std::size_t W = sizeof(Lanes) / sizeof(float);
  Lanes acc{};
  std::size_t i = 0;
  for (; i + W <= n; i += W) {
    Lanes v;
    std::memcpy(&v, scores + i, sizeof v);
    // -inf scores (masked tokens) contribute nothing
    const Lanes e = exp_non_positive(v - m);
    acc += v == -std::numeric_limits<float>::infinity() ? Lanes{} : e;
  }
  float sum = 0;
  for (std::size_t k = 0; k < W; ++k) sum += acc[k];
  for (; i < n; ++i) sum += std::exp(scores[i] - m);
  return sum;
}

// Running sums and minimums of the emitted tokens' confidence.
struct StatsFold {
  std::size_t count = 0;
  double probability_sum = 0;
  double margin_sum = 0;
  float min_probability = 0;
  float min_margin = 0;

  void add(float probability, float margin) {
    if (count == 0 || probability < min_probability) min_probability = probability;
    if (count == 0 || margin < min_margin) min_margin = margin;
    probability_sum += probability;
    margin_sum += margin;
    ++count;
  }

  std::optional<DecoderStats> result() const {
    if (count == 0) return std::nullopt;
    DecoderStats stats;
    stats.emitted_tokens = count;
    stats.mean_token_probability = static_cast<float>(probability_sum / static_cast<double>(count));
    stats.mean_top2_margin = static_cast<float>(margin_sum / static_cast<double>(count));
    stats.min_token_probability = min_probability;
    stats.min_top2_margin = min_margin;
    return stats;
  }
};

}  // namespace

DecoderEnvironment DecoderEnvironment::process() {
  return {[](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
  }};
}

std::size_t parse_max_symbols(std::optional<std::string> value) {
  if (!value) return DEFAULT_MAX_SYMBOLS_PER_FRAME;
  std::string_view text = trim(*value);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return DEFAULT_MAX_SYMBOLS_PER_FRAME;
  std::uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return DEFAULT_MAX_SYMBOLS_PER_FRAME;
    const auto d = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, so n never wraps: 18446744073709551615 is accepted, while one more
    // gives the default.
    if (n > (std::numeric_limits<std::uint64_t>::max() - d) / 10) return DEFAULT_MAX_SYMBOLS_PER_FRAME;
    n = n * 10 + d;
  }
  if (n == 0) return DEFAULT_MAX_SYMBOLS_PER_FRAME;
  return static_cast<std::size_t>(n);
}

std::optional<float> parse_margin(std::optional<std::string> value) {
  if (!value) return std::nullopt;
  const std::string text(trim(*value));
  if (!is_decimal_float(text)) return std::nullopt;
  return std::strtof(text.c_str(), nullptr);
}

std::size_t DecoderEnvironment::max_symbols_per_frame() const {
  return parse_max_symbols(lookup ? lookup(MAX_TOKENS_ENV) : std::nullopt);
}

std::optional<float> DecoderEnvironment::blank_margin() const {
  return parse_margin(lookup ? lookup(BLANK_MARGIN_ENV) : std::nullopt);
}

std::size_t frames_to_decode(std::size_t time_frames, int64_t encoded_length) {
  // Must precede the cast, where -1 would become a huge count and select all frames. With 100
  // frames, a length of 80 gives 80 and 120 gives 100.
  if (encoded_length <= 0) return 0;
  return std::min(time_frames, static_cast<std::size_t>(encoded_length));
}

Outcome<EncoderFrames> encoder_frames_from_output(std::span<const int64_t> shape, std::span<const float> values,
                                                  int64_t encoded_length, std::optional<int64_t> decoder_dim) {
  if (shape.size() != 3)
    return Error::model("Expected 3D encoder output, got shape: " + features::shape_text(shape));
  const int64_t a = shape[0], b = shape[1], c = shape[2];
  if (a < 0 || b < 0 || c < 0 || static_cast<std::size_t>(a * b * c) != values.size())
    return Error::model("Failed to create encoder array: shape " + features::shape_text(shape) + " does not hold " +
                        std::to_string(values.size()) + " values");
  bool swap = false;
  if (decoder_dim) {
    if (c == *decoder_dim) swap = false;
    else if (b == *decoder_dim) swap = true;
    else
      return Error::model("unexpected encoder output shape " + features::shape_text(shape) +
                          "; decoder expects encoder dim " + std::to_string(*decoder_dim));
  } else {
    // With no dimension to match, the larger axis is taken as the feature dimension, and a tie
    // goes to the second axis: [1, 1024, 80] becomes 80 frames of 1024 values.
    swap = c <= b;
  }
  const auto time = static_cast<std::size_t>(swap ? c : b);
  const auto dim = static_cast<std::size_t>(swap ? b : c);
  EncoderFrames frames;
  frames.frames = a == 0 ? 0 : frames_to_decode(time, encoded_length);
  frames.dim = dim;
  frames.data.resize(frames.frames * dim);
  // First batch only: one utterance per call.
  if (swap) {
    // The source stride is the full time, not the shortened frame count. For shape [1, 2, 3] cut
    // to two frames, dimension 1 of frame 0 is read at index 3 and stored at index 1.
    for (std::size_t t = 0; t < frames.frames; ++t)
      for (std::size_t d = 0; d < dim; ++d) frames.data[t * dim + d] = values[d * time + t];
  } else {
    std::copy(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(frames.frames * dim), frames.data.begin());
  }
  return frames;
}

Outcome<TdtDecodeOutput> greedy_search(const EncoderFrames& encoder, std::size_t vocab_size, JointNetwork& joint,
                                       const SearchOptions& options, const DecoderEnvironment& environment) {
  TdtDecodeOutput out;
  if (vocab_size == 0) return Error::model("TDT vocabulary is empty");
  const std::size_t max_symbols = environment.max_symbols_per_frame();
  const std::size_t blank = vocab_size - 1;
  const std::size_t n = encoder.frames;
  const std::size_t expected = vocab_size + DURATION_COUNT;
  constexpr float NEG_INF = -std::numeric_limits<float>::infinity();

  joint.reset_states();
  std::vector<float> scores(vocab_size);
  std::size_t last_token = blank;
  std::size_t t = 0;
  std::size_t symbols_on_frame = 0;
  StatsFold stats;

  while (t < n) {
    auto step = joint.run(encoder.frame(t), static_cast<int32_t>(last_token));
    if (step.is_err()) return std::move(step).take_error();
    const std::span<const float> logits = *step;
    if (logits.size() != expected) {
      return Error::model("decoder_joint output dimension mismatch: expected vocab_size + 5 = " +
                          std::to_string(expected) + ", got " + std::to_string(logits.size()));
    }
    std::copy(logits.begin(), logits.begin() + static_cast<std::ptrdiff_t>(vocab_size), scores.begin());
    const float* durations = logits.data() + vocab_size;
    // Boosting happens on the copy before the scan, so it shifts the reported probability and
    // margin as well as the choice. An id listed twice is boosted twice.
    for (std::size_t id : options.boosted_token_ids)
      if (id < vocab_size) scores[id] += BOOST;

    // One pass: the highest-index maximum (the choice), the lowest-index
    // maximum (the override's top-1), the runner-up value for the margin and
    // the best non-blank.
    std::size_t chosen = 0;
    std::size_t top1_low = 0;
    float m = scores[0];
    float second = NEG_INF;
    bool have_second = false;
    std::optional<std::size_t> best_nonblank;
    for (std::size_t i = 0; i < vocab_size; ++i) {
      const float s = scores[i];
      if (i > 0) {
        // A tie lands in the else branch, which moves chosen but not top1_low and makes the
        // runner-up equal the maximum. Scores 2, 5, 5, 1 give top1_low 1, chosen 2 and a margin of
        // 0.
        if (s > m) {
          second = m;
          have_second = true;
          m = s;
          top1_low = i;
          chosen = i;
        } else {
          if (s >= m) chosen = i;
          if (!have_second || s > second) {
            second = s;
            have_second = true;
          }
        }
      }
      if (i != blank && s > NEG_INF && (!best_nonblank || s > scores[*best_nonblank])) best_nonblank = i;
    }

    std::optional<float> margin;
    if (options.blank_margin_flag) margin = FLAG_BLANK_MARGIN;
    else margin = environment.blank_margin();
    if (margin && top1_low == blank && best_nonblank) {
      // Blank must lead by more than the margin to stand. With blank at 6.0, the best token at 5.5
      // and a margin of 1.0, the lead of 0.5 is too small and the token is emitted.
      if (!(scores[top1_low] - scores[*best_nonblank] > *margin)) chosen = *best_nonblank;
    }

    const float sum = std::isfinite(m) ? shifted_exp_sum(scores.data(), vocab_size, m) : 0.0f;
    float probability = 0;
    if (sum > 0) probability = std::exp(scores[chosen] - m) / sum;
    if (probability > 1) probability = 1;
    float top2 = 0;
    if (have_second && !std::isinf(second)) top2 = std::max(m - second, 0.0f);

    std::size_t duration = 0;
    // The winning index is itself the number of frames to move, and a tie takes the longer step:
    // 1, 3, 3, 0, 0 gives 2.
    for (std::size_t k = 1; k < DURATION_COUNT; ++k)
      if (durations[k] >= durations[duration]) duration = k;

    if (chosen != blank) {
      // Commits the state of this step's run; after a blank it is left uncommitted, so the next
      // frame starts from the last emitted token.
      if (auto accepted = joint.accept_states(); accepted.is_err()) return std::move(accepted).take_error();
      out.tokens.push_back(chosen);
      out.frames.push_back(t);
      out.durations.push_back(duration);
      stats.add(probability, top2);
      last_token = chosen;
      ++symbols_on_frame;
    }

    std::size_t advance = 0;
    if (duration == 0) {
      // A token with duration 0 stays on the frame, so the next run can emit another one there.
      // Blank has to move on, because the same frame, token and state would come round again, and
      // the symbol limit bounds a frame that keeps emitting: with a limit of 3, the third such
      // token advances by one.
      advance = (chosen == blank || symbols_on_frame >= max_symbols) ? 1 : 0;
    } else {
      // Stops exactly at the end: at t = 8 of 10 frames a duration of 4 advances 2, though the
      // output keeps the 4.
      advance = std::min(duration, n - t);
    }
    if (advance > 0) symbols_on_frame = 0;
    t += advance;
  }
  out.stats = stats.result();
  return out;
}

}  // namespace brindlow::speech::parakeet::decoder_tdt
