/*
 * Loads a recogniser from its folder and runs utterances through it. Loading checks the folder and
 * vocabulary first, builds the sessions on two threads, compares the decoder's output size with
 * the vocabulary, and ends with a warm-up run. A transcription passes samples through the feature
 * extractor, then the model's search, then build_transcription, which turns tokens into timed
 * words or sentences. Failures travel back as Outcome errors from whichever stage met them.
 */
#include "speech/parakeet/parakeet_tdt.h"

#include <optional>
#include <system_error>
#include <thread>

#include "common/log.h"
#include "speech/parakeet/decode_thread.h"

namespace brindlow::speech::parakeet::parakeet_tdt {
namespace {

namespace fs = std::filesystem;
const logging::Logger LOG("brindlow_parakeet::parakeet_tdt");

}  // namespace

ParakeetTDT::ParakeetTDT(model_tdt::ParakeetTDTModel model, vocab::Vocabulary vocabulary,
                         execution::Session feature_extractor, std::optional<tokenizer::Tokenizer> tokenizer)
    : model(std::move(model)),
      vocabulary(std::move(vocabulary)),
      feature_extractor(std::move(feature_extractor)),
      tokenizer(std::move(tokenizer)) {}

Outcome<ParakeetTDT> ParakeetTDT::from_folder(const fs::path& folder, std::size_t intra_threads,
                                              const std::optional<fs::path>& cache_dir) {
  std::error_code ec;
  // With an error code passed in, a failing query does not throw; it counts as "not a directory",
  // and likewise as "not found" in the checks below.
  if (!fs::is_directory(folder, ec)) return Error::config("TDT model path must be a directory: " + folder.string());
  const fs::path vocab_path = folder / "vocab.txt";
  if (!fs::exists(vocab_path, ec)) return Error::config("vocab.txt not found in " + folder.string());
  auto vocabulary = vocab::Vocabulary::from_file(vocab_path);
  if (vocabulary.is_err()) return std::move(vocabulary).take_error();
  // Done before any session is built, so a wrong vocabulary is reported without the cost of
  // loading models.
  PARAKEET_TRY(vocab::Vocabulary::validate_parakeet_tdt_layout(vocabulary->id_to_token));

  auto encoder_path = model_tdt::ParakeetTDTModel::find_encoder(folder);
  if (encoder_path.is_err()) return std::move(encoder_path).take_error();
  auto decoder_path = model_tdt::ParakeetTDTModel::find_decoder_joint(folder);
  if (decoder_path.is_err()) return std::move(decoder_path).take_error();

  execution::ModelConfig config;
  config.intra_threads = intra_threads;
  // The encoder is most of a load (some 2 of 2.5 processor seconds at the
  // installed size, cached) and one thread's work: the decoder-joint and
  // the feature extractor load beside it. Joined on every way out.
  std::optional<Outcome<execution::Session>> encoder;
  // The lambda writes `encoder` and reads config, encoder_path and cache_dir by reference. The
  // thread is declared after the locals among them, so even an early exit joins it before they are
  // destroyed.
  std::jthread encoder_load([&] { encoder.emplace(config.build_session(*encoder_path, cache_dir)); });
  auto decoder = config.build_session(*decoder_path, cache_dir);
  const fs::path extractor_path = folder / "nemo128.onnx";
  const bool has_extractor = fs::exists(extractor_path, ec);
  std::optional<Outcome<execution::Session>> extractor;
  // Skipped after a decoder failure, since the load is going to fail anyway.
  if (decoder.is_ok() && has_extractor) extractor.emplace(config.build_session(extractor_path, cache_dir));
  // `encoder` belongs to the other thread until this join; nothing may read it earlier.
  encoder_load.join();
  // When several parts fail, the encoder's error is the one reported, then the decoder's, and the
  // extractor's last.
  if (encoder->is_err()) return std::move(*encoder).take_error();
  if (decoder.is_err()) return std::move(decoder).take_error();

  const std::size_t vocab_size = vocabulary->size();
  // A vocabulary of 1000 entries needs a declared dimension of 1005. A model that declares no
  // positive size passes unchecked.
  if (auto dim = model_tdt::ParakeetTDTModel::expected_decoder_output_dim(decoder->outputs());
      dim && static_cast<std::size_t>(*dim) != vocab_size + 5) {
    return Error::config("decoder_joint output dimension mismatch in " + decoder_path->string() +
                         ": expected vocab_size + 5 = " + std::to_string(vocab_size + 5) + ", got " +
                         std::to_string(*dim));
  }

  if (!has_extractor)
    return Error::config("required Parakeet feature extractor nemo128.onnx not found in " + folder.string());
  // `extractor` holds a value by now: the file exists and the decoder loaded, which were the two
  // conditions for building it.
  if (extractor->is_err()) {
    return Error::config("required Parakeet feature extractor " + extractor_path.string() +
                         " failed to load: " + extractor->error().text());
  }

  std::optional<tokenizer::Tokenizer> tok;
  const fs::path tokenizer_path = folder / "tokenizer.json";
  // A missing tokenizer is accepted, but one that is present and cannot be read fails the load.
  if (fs::exists(tokenizer_path, ec)) {
    auto loaded = tokenizer::Tokenizer::from_file(tokenizer_path);
    if (loaded.is_err()) return std::move(loaded).take_error();
    tok = std::move(*loaded);
  }

  LOG.info("[model-load] Parakeet TDT model loaded from {} ({} vocabulary entries)", folder.string(), vocab_size);
  model_tdt::ParakeetTDTModel model(std::move(**encoder), std::move(*decoder), vocab_size);
  ParakeetTDT loaded(std::move(model), std::move(*vocabulary), std::move(**extractor), std::move(tok));
  // An encoder's first run does work of its own: at the installed size
  // from the cache, 0.6 processor seconds more than the next one. A run on
  // a few frames of silence does it here, in the load a press starts,
  // rather than in the decode the stop waits for. A model it fails on
  // fails its first decode with the reason.
  constexpr std::size_t WARM_UP_FRAMES = 8;
  // With the default feature size this is 8 * 128 = 1024 zeros, laid out as the encoder expects
  // its input.
  features::FeatureMatrix silence{WARM_UP_FRAMES, loaded.feature_size,
                                  std::vector<float>(WARM_UP_FRAMES * loaded.feature_size, 0.0f)};
  // Only logged: the recogniser is returned whether or not the warm-up worked.
  if (auto warmed = loaded.model.run_encoder(silence); warmed.is_err())
    LOG.debug("[model-load] encoder warm-up run failed: {}", warmed.error().text());
  return loaded;
}

// Tokens become pieces and pieces become words in both modes. Words mode formats the text from the
// whole word list; Sentences mode groups the words further and joins the sentence texts, so there
// the text and the timestamps come from the same entries.
TranscriptionResult build_transcription(const decoder_tdt::TdtDecodeOutput& decoded,
                                        const std::vector<std::string>& id_to_token, TimestampMode mode) {
  TranscriptionResult result;
  auto pieces = timestamps::pieces_from_tokens(decoded.tokens, decoded.frames, decoded.durations, id_to_token);
  auto words = timestamps::group_by_words(pieces);
  if (mode == TimestampMode::Words) {
    // The text has to be made before the next line moves the words away.
    result.text = timestamps::format_sentence(words);
    result.timestamps = std::move(words);
  } else {
    result.timestamps = timestamps::group_by_sentences(words);
    for (std::size_t i = 0; i < result.timestamps.size(); ++i) {
      // A space goes between sentences, with none before the first or after the last.
      if (i) result.text += ' ';
      result.text += result.timestamps[i].text;
    }
  }
  result.decoder_stats = decoded.stats;
  return result;
}

Outcome<TranscriptionResult> ParakeetTDT::transcribe_samples_with_config(
    std::vector<float> samples, TimestampMode mode, bool blank_margin_flag,
    const decoder_tdt::DecoderEnvironment& environment) {
  std::optional<Outcome<TranscriptionResult>> outcome;
  // The lambda works on this call's locals by reference and `outcome` is read straight afterwards,
  // so run_on_decode_thread must not return before the lambda has finished. Each return path in
  // the lambda fills `outcome` first; a new one must do the same, or the dereference below would
  // read an empty optional.
  run_on_decode_thread([&] {
    auto features = features::extract_features(feature_extractor, feature_size, std::move(samples));
    if (features.is_err()) {
      outcome.emplace(std::move(features).take_error());
      return;
    }
    auto decoded = model.forward_with_config(*features, boosted_token_ids, blank_margin_flag, environment);
    if (decoded.is_err()) {
      outcome.emplace(std::move(decoded).take_error());
      return;
    }
    outcome.emplace(build_transcription(*decoded, vocabulary.id_to_token, mode));
  });
  return std::move(*outcome);
}

}  // namespace brindlow::speech::parakeet::parakeet_tdt
