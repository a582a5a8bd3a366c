/*
 * Condenses the confidences of a decode into one record, writes it as compact JSON and reads it
 * back strictly. Building averages the word and segment values and checks the decoder's text
 * against the final text; writing goes through the record tables, while reading checks each field
 * by hand. The catalogue types describe the same fields a third time, so a change to a field must
 * be made in the tables, the reader and the catalogue together.
 */
#include "speech/transcription_confidence.h"

#include "common/catalogue/catalogue.h"

#include <charconv>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "common/json/record.h"
#include "common/unicode.h"

namespace brindlow::speech {

namespace {

// Integers are accepted too, so 1 reads as 1.0. Null is refused, so a record written with a
// non-finite confidence does not read back.
bool read_float(const nlohmann::json& j, float& out) {
  if (!j.is_number()) return false;
  out = j.get<float>();
  return true;
}

bool read_word(const nlohmann::json& w, ConfidenceWord& word) {
  const nlohmann::json* text = nullptr;
  const nlohmann::json* confidence = nullptr;
  if (w.is_array()) {
    if (w.size() != 2) return false;
    text = &w[0];
    confidence = &w[1];
  } else if (w.is_object()) {
    // Both keys must be checked first: indexing a const JSON object with a missing key is
    // undefined behaviour.
    if (!w.contains("text") || !w.contains("confidence")) return false;
    text = &w["text"];
    confidence = &w["confidence"];
  } else {
    return false;
  }
  if (!text->is_string()) return false;
  word.text = text->get<std::string>();
  return read_float(*confidence, word.confidence);
}

// The JSON library keeps the last of repeated keys; the stored record is
// ours, so a repeat means it was not written by us and is refused.
bool has_repeated_key(std::string_view text) {
  // One set of keys per open object, innermost last. Two words may thus each have a "text" key,
  // while two "text" keys in the same word are a repeat.
  std::vector<std::set<std::string>> open_objects;
  bool repeated = false;
  nlohmann::json::parser_callback_t watch = [&](int, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
    using E = nlohmann::json::parse_event_t;
    if (event == E::object_start) {
      open_objects.emplace_back();
    } else if (event == E::object_end) {
      if (!open_objects.empty()) open_objects.pop_back();
    } else if (event == E::key && !open_objects.empty() && parsed.is_string()) {
      if (!open_objects.back().insert(parsed.get<std::string>()).second) repeated = true;
    }
    // Returning false would make the parser drop the element; this callback only watches.
    return true;
  };
  const auto j = nlohmann::json::parse(text, watch, false);
  // Text that does not parse also counts as repeated, so the caller refuses both cases with one
  // test.
  return j.is_discarded() || repeated;
}

}  // namespace

std::string normalize_for_mapping(std::string_view input) {
  const std::string lowered = unicode::to_lower_full(input);
  std::string out;
  out.reserve(lowered.size());
  // A separator is held back until the next alphanumeric character, so runs collapse and none is
  // left at either end: "Hello,  World!" becomes "hello world" and "l'été" becomes "l été".
  bool pending_space = false;
  std::size_t pos = 0;
  while (pos < lowered.size()) {
    const char32_t c = unicode::next_scalar(lowered, pos);
    if (unicode::is_alphanumeric(c)) {
      if (pending_space && !out.empty()) out.push_back(' ');
      pending_space = false;
      unicode::append_utf8(out, c);
    } else {
      pending_space = true;
    }
  }
  return out;
}

std::optional<TranscriptionConfidencePayload> build_confidence_payload(const std::vector<DecodedSegment>& segments,
                                                                      std::string_view final_text) {
  if (segments.empty()) return std::nullopt;
  std::string decoder_text;
  // Segments are joined with nothing between them, so their texts must carry their own spaces:
  // "bon" and "jour" would compare as "bonjour".
  for (const DecodedSegment& s : segments) decoder_text += s.text;
  std::vector<ConfidenceWord> words;
  std::vector<float> values;
  for (const DecodedSegment& s : segments) {
    if (!s.words) continue;
    for (const DecodedWord& w : *s.words) {
      const std::string_view trimmed = unicode::trim_white_space(w.text);
      // A blank word is left out of the average as well as of the list.
      if (trimmed.empty()) continue;
      const float clamped = std::clamp(w.confidence, 0.0f, 1.0f);
      words.push_back({std::string(trimmed), clamped});
      values.push_back(clamped);
    }
  }
  // A segment's confidence weighs as much as one word's: words at 0.9 and 0.7 with a segment at
  // 0.5 average 2.1 / 3 = 0.7.
  for (const DecodedSegment& s : segments) {
    if (s.confidence) values.push_back(std::clamp(*s.confidence, 0.0f, 1.0f));
  }
  if (values.empty()) return std::nullopt;
  float sum = 0.0f;
  for (const float v : values) sum += v;
  TranscriptionConfidencePayload payload;
  payload.engine = "whisper";
  payload.overall_confidence = std::clamp(sum / static_cast<float>(values.size()), 0.0f, 1.0f);
  // Case and punctuation do not matter here: " Hello world." and "hello, world" are stable, while
  // a changed, added or removed word is not.
  payload.mapping_stable =
      normalize_for_mapping(unicode::trim_white_space(decoder_text)) == normalize_for_mapping(final_text);
  // When the texts differ the list stays empty, but the overall value still includes the word
  // confidences.
  if (payload.mapping_stable) payload.words = std::move(words);
  return payload;
}

const json::Record<ConfidenceWord>& ConfidenceWord::json_record() {
  // Built once, on first use, and kept until the program ends, so the returned reference stays
  // valid. The keys must stay those that read_word looks for.
  static const json::Record<ConfidenceWord> RECORD("ConfidenceWord", {
      json::required("text", &ConfidenceWord::text),
      json::required("confidence", &ConfidenceWord::confidence),
  });
  return RECORD;
}

const json::Record<TranscriptionConfidencePayload>& TranscriptionConfidencePayload::json_record() {
  using P = TranscriptionConfidencePayload;
  static const json::Record<P> RECORD("TranscriptionConfidencePayload", {
      json::required("engine", &P::engine),
      json::required("overall_confidence", &P::overall_confidence),
      json::required("mapping_stable", &P::mapping_stable),
      json::required("words", &P::words),
  });
  return RECORD;
}

// The ordered JSON type keeps the order of insertion; the plain one would sort the keys by name.
nlohmann::ordered_json to_json(const TranscriptionConfidencePayload& payload) { return json::to_ordered_value(payload); }

std::string to_compact_json(const TranscriptionConfidencePayload& payload) {
  // Invalid UTF-8 in a word is replaced rather than failing the history write.
  return to_json(payload).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<TranscriptionConfidencePayload> confidence_payload_from_json(std::string_view text) {
  // The text is parsed twice: this pass only looks for repeats, since the parsed value below no
  // longer shows them.
  if (has_repeated_key(text)) return std::nullopt;
  const auto j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  // Checked before the const indexing below, which requires each key to exist.
  for (const char* key : {"engine", "overall_confidence", "mapping_stable", "words"})
    if (!j.contains(key)) return std::nullopt;
  TranscriptionConfidencePayload p;
  if (!j["engine"].is_string() || !j["mapping_stable"].is_boolean() || !j["words"].is_array()) return std::nullopt;
  p.engine = j["engine"].get<std::string>();
  p.mapping_stable = j["mapping_stable"].get<bool>();
  if (!read_float(j["overall_confidence"], p.overall_confidence)) return std::nullopt;
  for (const auto& w : j["words"]) {
    ConfidenceWord word;
    // One malformed word refuses the whole record rather than being skipped.
    if (!read_word(w, word)) return std::nullopt;
    p.words.push_back(std::move(word));
  }
  return p;
}

const catalogue::NamedType& transcription_confidence_payload_type() {
  static const catalogue::NamedType TYPE{
      "TranscriptionConfidencePayload", "", {"src/speech/transcription_confidence.h"},
      [](catalogue::TypeRegistry& registry) {
        // The names repeat the JSON keys by hand and nothing ties them together at compile time.
        // The registry is needed here because the words field refers to another named type.
        return catalogue::record_definition("TranscriptionConfidencePayload", {
            {"engine", catalogue::string_type()},
            {"overall_confidence", catalogue::primitive(catalogue::PrimitiveKind::F32)},
            {"mapping_stable", catalogue::primitive(catalogue::PrimitiveKind::Bool)},
            {"words", catalogue::list_of(catalogue::describe_reference(registry, confidence_word_type()))},
        });
      }};
  return TYPE;
}

const catalogue::NamedType& confidence_word_type() {
  static const catalogue::NamedType TYPE{
      "ConfidenceWord", "", {"src/speech/transcription_confidence.h"}, [](catalogue::TypeRegistry& registry) {
        // F32 mirrors the float member that the JSON table writes.
        return catalogue::record_definition("ConfidenceWord", {
            {"text", catalogue::string_type()},
            {"confidence", catalogue::primitive(catalogue::PrimitiveKind::F32)},
        });
      }};
  return TYPE;
}

}  // namespace brindlow::speech
