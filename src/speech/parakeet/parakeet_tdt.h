#pragma once
// The Parakeet TDT recogniser: loaded from one model folder, it turns 16 kHz
// mono samples into text with timed words or sentences.
//
// Model folder: "vocab.txt", an encoder ("encoder-model.onnx", ...), a
// decoder-joint ("decoder_joint-model.onnx", ...), "nemo128.onnx" and an
// optional "tokenizer.json".
//
// Ownership: owns its three sessions; dropping it releases them.
// Thread-safety: not shareable. transcribe_samples_with_config needs the
// recogniser exclusively; the owner hands it to one decode at a time.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "speech/parakeet/decoder_tdt.h"
#include "speech/parakeet/error.h"
#include "speech/parakeet/execution.h"
#include "speech/parakeet/model_tdt.h"
#include "speech/parakeet/timestamps.h"
#include "speech/parakeet/tokenizer.h"
#include "speech/parakeet/vocab.h"

namespace brindlow::speech::parakeet::parakeet_tdt {

using decoder_tdt::DecoderStats;
using timestamps::TimedToken;

enum class TimestampMode { Words, Sentences };

struct TranscriptionResult {
  std::optional<DecoderStats> decoder_stats;  // present when a token was emitted
  std::string text;
  std::vector<TimedToken> timestamps;  // words or sentences, in time order
};

class ParakeetTDT {
 public:
  // Loads the folder. intra_threads: ONNX Runtime threads per run (see
  // execution::recogniser_thread_count). cache_dir: where optimised models
  // are kept, or none. Errors: Config for the folder and vocabulary rules,
  // Ort for sessions, Tokenizer for "tokenizer.json".
  static Outcome<ParakeetTDT> from_folder(const std::filesystem::path& folder, std::size_t intra_threads,
                                          const std::optional<std::filesystem::path>& cache_dir);

  // One utterance, 16 kHz mono f32. blank_margin_flag: emit the best
  // non-blank token where the blank leads by at most 0.35. The environment
  // supplies the two decoder settings (the process environment by default).
  Outcome<TranscriptionResult> transcribe_samples_with_config(
      std::vector<float> samples, TimestampMode mode, bool blank_margin_flag,
      const decoder_tdt::DecoderEnvironment& environment = decoder_tdt::DecoderEnvironment::process());

  model_tdt::ParakeetTDTModel model;
  vocab::Vocabulary vocabulary;
  execution::Session feature_extractor;
  std::optional<tokenizer::Tokenizer> tokenizer;
  std::size_t feature_size = 128;
  std::size_t hop_length = 160;
  std::size_t sampling_rate = 16000;
  // Ids favoured by +2.0 at every step; set by the owner before a decode.
  std::vector<std::size_t> boosted_token_ids;

 private:
  ParakeetTDT(model_tdt::ParakeetTDTModel model, vocab::Vocabulary vocabulary, execution::Session feature_extractor,
              std::optional<tokenizer::Tokenizer> tokenizer);
};

// Text and timestamps for a finished search (no sessions involved).
TranscriptionResult build_transcription(const decoder_tdt::TdtDecodeOutput& decoded,
                                        const std::vector<std::string>& id_to_token, TimestampMode mode);

}  // namespace brindlow::speech::parakeet::parakeet_tdt
