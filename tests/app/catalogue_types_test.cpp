// Each boundary type's catalogue description against the JSON its own
// writer and reader produce (the writer alone for the records that only go
// out to the front end). The C++ types are listed once, below.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/catalogue/catalogue.h"
#include "common/json/enumeration.h"
#include "command_kit/invoke_handler.h"
#include "startup/startup_warmup.h"
#include "commands/audio/devices.h"
#include "commands/learning/corrections.h"
#include "commands/file_transcription.h"
#include "commands/history/stats.h"
#include "commands/models/status.h"
#include "commands/report/weekly_report.h"
#include "llm/llama_server.h"
#include "llm/ollama.h"
#include "stores/history.h"
#include "stores/meetings.h"
#include "speech/model.h"
#include "stores/notes.h"
#include "speech/transcription_confidence.h"
#include "text/correction_tracker.h"
#include "text/replacement_dictionary.h"
#include "context/app_context.h"
#include "diagnostics/diagnostics_snapshot.h"
#include "stores/voice_feedback.h"
#include "text/vocabulary/voice_profile.h"
#include "settings/app_settings.h"
#include "commands/bindings/binding_commands.h"
#include "shortcuts/implementation_switch.h"
#include "support/build_paths.h"
#include "support/catalogue_oracle.h"
#include "support/command_contract.h"

namespace brindlow {
namespace {

using catalogue::TypeKind;
using catalogue::TypeRegistry;
using Ordered = nlohmann::ordered_json;

// One row of the table that record_problems() works through. The functions a row carries decide
// which checks run: an empty round_trip leaves out the reader checks, and an empty filled_answer
// leaves out the filled document.
struct RecordCase {
  std::string name;
  // A function and not a description, because a type is described anew into whichever registry a
  // test is building.
  const catalogue::NamedType& (*type)();
  // A value-initialised instance, written as the dispatcher answers.
  std::function<std::string()> default_answer;
  // Reads `text` and writes the value back; none when the reader refuses it.
  // Empty for a type that the front end only receives and nothing reads.
  std::function<std::optional<std::string>(const std::string&)> round_trip;
  // A value with every nullable set, every list filled and integers at their
  // member's limits, as its writer puts it; empty when the default suffices.
  std::function<std::string()> filled_answer = {};
};

// The usual row, for a type with both a reader and a writer. The writer is the one that produces
// command answers, so the check covers the text the front end really receives.
template <class T>
RecordCase record_case(std::string name, const catalogue::NamedType& (*type)()) {
  return RecordCase{std::move(name), type, [] { return command_kit::detail::answer_text(T{}); },
                    [](const std::string& text) -> std::optional<std::string> {
                      // A refusal by the reader becomes an empty optional, which record_problems()
                      // takes as a fault for a generated document and as the wanted result for a
                      // refused one.
                      auto value = json::from_text<T>(text);
                      if (!value) return std::nullopt;
                      return command_kit::detail::answer_text(*value);
                    }};
}

// A record that crosses the boundary through its `to_json` alone.
template <class T>
RecordCase catalogue_types_writer_case(std::string name, const catalogue::NamedType& (*type)(), T (*filled)()) {
  // The empty third member marks the type as having no reader here. The filled value makes up for
  // part of that, since a default instance alone would show nullable fields as null and lists as
  // empty.
  return RecordCase{std::move(name), type, [] { return to_json(T{}).dump(); }, {},
                    [filled] { return to_json(filled()).dump(); }};
}

// The fractions 0.75 and 0.5 are exact in binary, so writing them as floats brings in no rounding.
// The second word has empty text and a confidence of 1.0, an edge value beside an ordinary one.
speech::TranscriptionConfidencePayload catalogue_types_filled_payload() {
  return {"parakeet", 0.75f, true, {{"bonjour", 0.5f}, {"", 1.0f}}};
}

// The payload is read back as the history stores it: compact text.
RecordCase catalogue_types_payload_case() {
  using speech::TranscriptionConfidencePayload;
  // Uses the payload's own compact writer and reader instead of the command answer path, so the
  // check covers the form that is stored.
  return RecordCase{"TranscriptionConfidencePayload", &speech::transcription_confidence_payload_type,
                    [] { return speech::to_compact_json(TranscriptionConfidencePayload{}); },
                    [](const std::string& text) -> std::optional<std::string> {
                      auto payload = speech::confidence_payload_from_json(text);
                      if (!payload) return std::nullopt;
                      return speech::to_compact_json(*payload);
                    },
                    [] { return speech::to_compact_json(catalogue_types_filled_payload()); }};
}

// A word has no reader or writer of its own: it travels inside a payload.
RecordCase catalogue_types_word_case() {
  using speech::TranscriptionConfidencePayload;
  // The default text is cut out of a payload: one holding a single value-initialised word is
  // written, and the first element of its words array is taken.
  return RecordCase{"ConfidenceWord", &speech::confidence_word_type,
                    [] { return speech::to_json(TranscriptionConfidencePayload{"", 0.0f, true, {{}}})["words"][0].dump(); },
                    [](const std::string& text) -> std::optional<std::string> {
                      // Reading goes the other way round: the word's JSON is placed into an
                      // otherwise default payload, the whole is read, and the word is written out
                      // again. A faulty word thus makes the payload reader refuse.
                      Ordered payload = speech::to_json(TranscriptionConfidencePayload{});
                      payload["words"].push_back(Ordered::parse(text));
                      auto read = speech::confidence_payload_from_json(payload.dump());
                      // Exactly one word must come back. A reader that silently dropped a bad word
                      // would give zero, which counts as a refusal and is not indexed.
                      if (!read || read->words.size() != 1) return std::nullopt;
                      return speech::to_json(*read)["words"][0].dump();
                    }};
}

// Sets each nullable field, so that its inner type is checked too; a null would fit whatever type
// stood inside. A nullable field added to the entry should be set here as well.
stores::HistoryEntry catalogue_types_filled_history_entry() {
  stores::HistoryEntry e;
  // The id takes the largest and the timestamp the smallest signed 64-bit value, so a description
  // with a narrower or unsigned type would not fit both.
  e.id = INT64_MAX;
  e.file_name = "brindlow-1.wav";
  e.timestamp = INT64_MIN;
  e.saved = true;
  e.title = "title";
  e.transcription_text = "text";
  e.post_processed_text = "processed";
  e.post_process_prompt = "prompt";
  // The value is 255, the top of the unsigned 8-bit range; a description as a signed byte, which
  // ends at 127, would be caught.
  e.post_process_action_key = UINT8_MAX;
  e.model_name = "model";
  e.confidence_payload = catalogue_types_filled_payload();
  return e;
}

// Values are matched to members by position. Several neighbours share a type, so reordering the
// struct's members would still compile and put the texts in the wrong fields; keep the two in
// step.
stores::NoteEntry catalogue_types_filled_note() {
  return {INT64_MAX, "title", "content", "category", true, true, "summary", "items", INT64_MIN, INT64_MAX};
}

// The first three numbers again mix both ends of the signed 64-bit range, and the speaker is set
// instead of left at its default.
stores::MeetingSegmentEntry catalogue_types_filled_segment() {
  return {INT64_MAX, INT64_MIN, INT64_MAX, "content", "speaker"};
}

stores::MeetingEntry catalogue_types_filled_meeting() {
  stores::MeetingEntry m;
  m.id = INT64_MAX;
  m.title = "title";
  m.app_name = "app";
  m.transcript = "transcript";
  m.category = "category";
  m.is_pinned = true;
  m.is_archived = true;
  m.summary = "summary";
  m.action_items = "items";
  // One filled and one value-initialised segment, so the list's element type is checked against
  // both.
  m.segments = {catalogue_types_filled_segment(), {}};
  m.created_at = INT64_MIN;
  m.updated_at = INT64_MAX;
  return m;
}

// Pairs a type name with the texts its writer produces, to be compared with the variants in the
// catalogue.
struct EnumCase {
  std::string name;
  std::vector<std::string> texts;  // the values' JSON texts, in declaration order
};

// Each of the `count` values written as the dispatcher answers it.
template <class E>
EnumCase enum_case(std::string name, std::size_t count) {
  // Casts 0 to count minus one to the enumeration, so the values must be numbered from zero
  // without gaps, and count must cover them all. A count too small would leave out the last texts,
  // and the comparison with the described variants would fail.
  EnumCase c{std::move(name), {}};
  for (std::size_t i = 0; i < count; ++i) {
    // The answer is JSON text with quotes, so it is parsed to get the bare string: "shell" in
    // quotes becomes shell. A value written as something other than a string makes the conversion
    // throw.
    c.texts.push_back(Ordered::parse(command_kit::detail::answer_text(static_cast<E>(i))).template get<std::string>());
  }
  return c;
}

// For enumerations with a conversion table the count is the table's size, so a new table row is
// picked up by itself. LogLevel goes through the two-argument form and states its count of 5,
// which has to be changed by hand if a level is added.
template <json::HasEnumTable E>
EnumCase enum_case(std::string name) {
  return enum_case<E>(std::move(name), json_enum_table(E{}).size());
}

// The table is built once, and tests keep pointers and references into it. StartupWarmupStatus
// must stay first, because the planted-fault test takes the front row and relies on that record's
// fields. A new boundary record needs a row here, or the totals compared with the contract fall
// short.
const std::vector<RecordCase>& record_cases() {
  static const std::vector<RecordCase> CASES = {
      record_case<startup::StartupWarmupStatus>("StartupWarmupStatus", &startup::startup_warmup_status_type),
      record_case<settings::ShortcutBinding>("ShortcutBinding", &settings::shortcut_binding_type),
      record_case<settings::PostProcessProvider>("PostProcessProvider", &settings::post_process_provider_type),
      record_case<settings::LLMPrompt>("LLMPrompt", &settings::llm_prompt_type),
      record_case<settings::PostProcessAction>("PostProcessAction", &settings::post_process_action_type),
      record_case<settings::SavedProcessingModel>("SavedProcessingModel", &settings::saved_processing_model_type),
      record_case<settings::VoiceSnippet>("VoiceSnippet", &settings::voice_snippet_type),
      record_case<settings::MachineScoreDetails>("MachineScoreDetails", &settings::machine_score_details_type),
      record_case<settings::AdaptiveMachineProfile>("AdaptiveMachineProfile", &settings::adaptive_machine_profile_type),
      record_case<speech::ModelInfo>("ModelInfo", &speech::model_info_type),
      record_case<text::vocabulary::VoiceProfileSegment>("VoiceProfileSegment", &text::vocabulary::voice_profile_segment_type),
      record_case<text::vocabulary::VoiceProfile>("VoiceProfile", &text::vocabulary::voice_profile_type),
      record_case<text::vocabulary::VoiceRuntimeAdjustment>("VoiceRuntimeAdjustment", &text::vocabulary::voice_runtime_adjustment_type),
      record_case<observability::LifecycleStateEvent>("LifecycleStateEvent", &diagnostics::lifecycle_state_event_type),
      record_case<observability::RuntimeErrorEvent>("RuntimeErrorEvent", &diagnostics::runtime_error_event_type),
      record_case<observability::PipelineProfileEvent>("PipelineProfileEvent", &diagnostics::pipeline_profile_event_type),
      record_case<observability::ParakeetSessionDiagnostics>("ParakeetSessionDiagnostics", &diagnostics::parakeet_session_diagnostics_type),
      record_case<diagnostics::ParakeetDiagnosticsSnapshot>("ParakeetDiagnosticsSnapshot", &diagnostics::parakeet_diagnostics_snapshot_type),
      record_case<context::AppTranscriptionContext>("AppTranscriptionContext", &context::app_transcription_context_type),
      record_case<diagnostics::RuntimeDiagnostics>("RuntimeDiagnostics", &diagnostics::runtime_diagnostics_type),
      record_case<stores::VoiceFeedbackInput>("VoiceFeedbackInput", &stores::voice_feedback_input_type),
      record_case<stores::VoiceFeedbackEntry>("VoiceFeedbackEntry", &stores::voice_feedback_entry_type),
      record_case<stores::VoiceFeedbackSummary>("VoiceFeedbackSummary", &stores::voice_feedback_summary_type),
      record_case<commands::audio::AudioDevice>("AudioDevice", &commands::audio::audio_device_type),
      record_case<commands::audio::CustomSounds>("CustomSounds", &commands::audio::custom_sounds_type),
      record_case<commands::models::ModelLoadStatus>("ModelLoadStatus", &commands::models::model_load_status_type),
      record_case<commands::bindings::BindingResponse>("BindingResponse", &commands::bindings::binding_response_type),
      record_case<shortcuts::ImplementationChangeResult>("ImplementationChangeResult",
                                                        &shortcuts::implementation_change_result_type),
      record_case<settings::AppSettings>("AppSettings", &settings::app_settings_type),
      record_case<commands::history::HistoryStats>("HistoryStats", &commands::history::history_stats_type),
      record_case<commands::AudioTranscriptSegment>("AudioTranscriptSegment",
                                                             &commands::audio_transcript_segment_type),
      record_case<commands::AudioTranscriptionDetail>("AudioTranscriptionDetail",
                                                               &commands::audio_transcription_detail_type),
      record_case<text::DictionaryEntry>("DictionaryEntry", &text::dictionary_entry_type),
      record_case<text::CorrectionSuggestion>("CorrectionSuggestion", &text::correction_suggestion_type),
      record_case<text::TopCorrection>("TopCorrection", &text::top_correction_type),
      record_case<text::LearningStats>("LearningStats", &text::learning_stats_type),
      record_case<commands::learning::UserProfile>("UserProfile", &commands::learning::user_profile_type),
      record_case<commands::report::WeeklyInsight>("WeeklyInsight", &commands::report::weekly_insight_type),
      record_case<commands::report::WeeklyReport>("WeeklyReport", &commands::report::weekly_report_type),
      record_case<context::RecentAppEntry>("RecentAppEntry", &context::recent_app_entry_type),
      record_case<context::AppContextOverride>("AppContextOverride", &context::app_context_override_type),
      record_case<llm::ollama::OllamaModelInfo>("OllamaModelInfo", &llm::ollama::ollama_model_info_type),
      record_case<llm::ollama::OllamaStatus>("OllamaStatus", &llm::ollama::ollama_status_type),
      record_case<llm::llama_server::LlamaServerStatus>("LlamaServerStatus", &llm::llama_server::llama_server_status_type),
      catalogue_types_writer_case("HistoryEntry", &stores::history_entry_type, &catalogue_types_filled_history_entry),
      catalogue_types_payload_case(),
      catalogue_types_word_case(),
      catalogue_types_writer_case("NoteEntry", &stores::note_entry_type, &catalogue_types_filled_note),
      catalogue_types_writer_case("MeetingEntry", &stores::meeting_entry_type, &catalogue_types_filled_meeting),
      catalogue_types_writer_case("MeetingSegmentEntry", &stores::meeting_segment_entry_type, &catalogue_types_filled_segment),
  };
  return CASES;
}

// Completeness is checked from outside: the number of rows must equal the contract's count of
// enumerations, and each name must be reachable from a record in the table above.
const std::vector<EnumCase>& enum_cases() {
  static const std::vector<EnumCase> CASES = {
      enum_case<startup::StartupWarmupPhase>("StartupWarmupPhase"),
      enum_case<startup::StartupWarmupReason>("StartupWarmupReason"),
      enum_case<observability::TranscriptionLifecycleState>("TranscriptionLifecycleState"),
      enum_case<observability::RuntimeErrorStage>("RuntimeErrorStage"),
      enum_case<observability::ParakeetFailureMode>("ParakeetFailureMode"),
      enum_case<observability::MicrophonePermissionState>("MicrophonePermissionState"),
      enum_case<observability::AudioInputLevelState>("AudioInputLevelState"),
      enum_case<context::AppContextCategory>("AppContextCategory"),
      enum_case<context::CodeLanguage>("CodeLanguage"),
      enum_case<speech::EngineType>("EngineType"),
      enum_case<settings::SoundTheme>("SoundTheme"),
      enum_case<settings::TypingTool>("TypingTool"),
      enum_case<settings::TranscriptionEngineMode>("TranscriptionEngineMode"),
      enum_case<settings::ModelUnloadTimeout>("ModelUnloadTimeout"),
      enum_case<settings::RecordingMode>("RecordingMode"),
      enum_case<settings::RecordingRetentionPeriod>("RecordingRetentionPeriod"),
      enum_case<settings::OverlayPosition>("OverlayPosition"),
      enum_case<settings::PasteMethod>("PasteMethod"),
      enum_case<settings::ClipboardHandling>("ClipboardHandling"),
      enum_case<settings::AutoSubmitKey>("AutoSubmitKey"),
      enum_case<settings::KeyboardImplementation>("KeyboardImplementation"),
      enum_case<settings::LogLevel>("LogLevel", 5),
      enum_case<settings::MachineTier>("MachineTier"),
      enum_case<settings::GpuKind>("GpuKind"),
      enum_case<settings::NpuKind>("NpuKind"),
      enum_case<settings::PowerMode>("PowerMode"),
  };
  return CASES;
}

// Every listed record described into one registry, as start-up does.
const TypeRegistry& all_types() {
  // Built once on first use and then shared read-only. Types contained in several records are
  // described repeatedly, which adds no second entry, so the order of the rows does not affect the
  // totals.
  static const TypeRegistry REGISTRY = [] {
    TypeRegistry registry;
    for (const auto& c : record_cases()) catalogue::describe_reference(registry, c.type());
    return registry;
  }();
  return REGISTRY;
}

// The problems the oracle finds with one record's description; empty when
// the description and the type agree.
std::vector<std::string> record_problems(const TypeRegistry& registry, const RecordCase& c,
                                         const catalogue::TypeDescription& reference) {
  // Works from the writer to the reader: the default and filled texts must fit the description, a
  // document generated from the description must fit it too and survive a round trip, and altered
  // documents must be refused. Problems are returned as text so that the planted-fault test can
  // count on them without failing.
  std::vector<std::string> problems;
  // Parsed into ordered JSON, which keeps the keys as written. The default JSON type would sort
  // them and hide a wrong field order.
  const Ordered written = Ordered::parse(c.default_answer());
  for (auto& e : testing::conformance_errors(registry, reference, written)) problems.push_back("default: " + e);
  if (c.filled_answer) {
    const Ordered filled = Ordered::parse(c.filled_answer());
    for (auto& e : testing::conformance_errors(registry, reference, filled)) problems.push_back("filled: " + e);
  }

  // The generated document is held against its own description first, so a fault in the generator
  // is not blamed on the reader.
  const Ordered document = testing::generate_document(registry, reference);
  for (auto& e : testing::conformance_errors(registry, reference, document)) problems.push_back("generated: " + e);
  // Records that only go out stop here, as there is no reader to ask.
  if (!c.round_trip) return problems;
  const std::string text = document.dump();
  auto back = c.round_trip(text);
  if (!back) {
    problems.push_back("reader refused the generated " + text);
  } else if (*back != text) {
    // The texts are compared character by character, so a changed field order, a dropped field or
    // a number written differently shows up even when the values are equal.
    problems.push_back("round trip changed " + text + " into " + *back);
  }
  // These documents are derived from the valid one and carry a note of what was changed. A reader
  // that takes one is looser than the description claims.
  for (const auto& refused : testing::refused_documents(registry, reference, document)) {
    if (c.round_trip(refused.document.dump())) problems.push_back("reader accepted " + refused.what);
  }
  return problems;
}

TEST(CatalogueTypes, EveryRecordAgreesWithItsWriterAndReader) {
  for (const auto& c : record_cases()) {
    // A fresh registry for each record proves that its description brings along whatever it refers
    // to, without help from records described earlier.
    TypeRegistry registry;
    auto reference = catalogue::describe_reference(registry, c.type());
    // Fatal, because the next line follows the reference.
    ASSERT_EQ(reference.kind, TypeKind::Reference) << c.name;
    EXPECT_EQ(reference.reference->name, c.name);
    for (const auto& problem : record_problems(registry, c, reference)) ADD_FAILURE() << c.name << ": " << problem;
  }
}

TEST(CatalogueTypes, EveryEnumerationListsItsValuesTexts) {
  const auto& registry = all_types();
  for (const auto& c : enum_cases()) {
    // Enumerations are not described directly; they get into the registry through the records that
    // use them, so a missing one means no listed record leads to it.
    const auto* entry = registry.find(c.name);
    ASSERT_NE(entry, nullptr) << c.name << " is not reached from any listed record";
    ASSERT_EQ(entry->definition.kind, TypeKind::Enum) << c.name;
    std::vector<std::string> variants;
    for (const auto& v : entry->definition.enum_definition->variants) variants.emplace_back(v.name);
    // Both lists are in declaration order and compared as vectors, so a swapped pair fails as well
    // as a missing or misspelled text.
    EXPECT_EQ(variants, c.texts) << c.name;
  }
}

TEST(CatalogueTypes, EverySiteLineDeclaresItsType) {
  for (const auto& [key, entry] : all_types().entries()) {
    ASSERT_TRUE(entry.has_value()) << key.name << " left as a placeholder";
    // A site has the form file:line. For "a/b.h:12" the file is "a/b.h" and the line is 12; text
    // without a number after the colon would make the conversion throw.
    const auto colon = entry->site.find(':');
    ASSERT_NE(colon, std::string::npos) << entry->site;
    const std::string file = entry->site.substr(0, colon);
    const auto line = std::stoul(entry->site.substr(colon + 1));
    // Lines count from one, and zero stands for a declaration that was not found. The reading loop
    // would not run for zero, so this is ruled out first.
    ASSERT_GT(line, 0u) << key.name << " has no declaration in " << file;
    std::ifstream header(std::string(BRINDLOW_SOURCE_DIR) + "/" + file);
    std::string text;
    // Reads up to the wanted line and keeps the last one read. If the header cannot be opened the
    // text stays empty, and the search below fails.
    for (unsigned long i = 0; i < line; ++i) std::getline(header, text);
    // The blank in front means the name must start a word on that line, so it is not found as the
    // tail of a longer identifier.
    EXPECT_NE(text.find(" " + std::string(key.name)), std::string::npos) << entry->site << " reads: " << text;
  }
}

// Describes a record into an empty registry and counts what arrives, then does so again to show
// that a second reference returns an equal description and adds nothing.
TEST(CatalogueTypes, AFirstReferenceRegistersTheTypeWithEveryTypeItContains) {
  struct Case {
    const char* name;
    // The count includes the record itself. AudioDevice stands alone with 1, while HistoryEntry
    // gives 3: the entry, its confidence payload and the word inside that payload.
    std::size_t entries;
  };
  const Case cases[] = {
      {"AppSettings", 25}, {"RuntimeDiagnostics", 24}, {"VoiceFeedbackEntry", 25}, {"AdaptiveMachineProfile", 6},
      {"AppTranscriptionContext", 3}, {"VoiceProfile", 2}, {"ParakeetDiagnosticsSnapshot", 3}, {"AudioDevice", 1}, {"BindingResponse", 2},
      {"HistoryEntry", 3}, {"MeetingEntry", 2}, {"NoteEntry", 1}, {"AudioTranscriptionDetail", 2}, {"LearningStats", 2},
      {"WeeklyReport", 2}, {"OllamaStatus", 2}, {"RecentAppEntry", 2}, {"AppContextOverride", 2}, {"HistoryStats", 1},
  };
  for (const auto& c : cases) {
    // Stays null when no row has the name, so a case for a type taken out of the table fails with
    // its name.
    const RecordCase* found = nullptr;
    for (const auto& r : record_cases()) found = r.name == c.name ? &r : found;
    ASSERT_NE(found, nullptr) << c.name;
    TypeRegistry registry;
    auto first = catalogue::describe_reference(registry, found->type());
    EXPECT_EQ(registry.size(), c.entries) << c.name;
    EXPECT_EQ(catalogue::describe_reference(registry, found->type()), first) << c.name;
    EXPECT_EQ(registry.size(), c.entries) << c.name << " after a second reference";
  }

  // The two app-context records share the one category entry.
  TypeRegistry contexts;
  catalogue::describe_reference(contexts, context::recent_app_entry_type());
  catalogue::describe_reference(contexts, context::app_context_override_type());
  // Two records and one category make 3; a category described separately for each record would
  // make 4.
  EXPECT_EQ(contexts.size(), 3u);
  const auto category_of = [&](std::string_view record) {
    // The category field sits at a different place in each record, third in RecentAppEntry and
    // second in the override, so reordering those fields means changing these indexes.
    return contexts.find(record)->definition.struct_definition->fields.named.at(record == "RecentAppEntry" ? 2 : 1)
        .field.type->reference->key;
  };
  EXPECT_EQ(category_of("RecentAppEntry"), catalogue::type_key("AppContextCategory"));
  EXPECT_EQ(category_of("AppContextOverride"), catalogue::type_key("AppContextCategory"));

  // A nested type already there is kept as it was, and referred to by key.
  TypeRegistry registry;
  // An empty record with a recognisable site takes the place of ShortcutBinding before AppSettings
  // is described. If nested types were overwritten, the site would no longer read "planted".
  catalogue::NamedTypeEntry planted;
  planted.name = "ShortcutBinding";
  planted.key = catalogue::type_key("ShortcutBinding");
  planted.site = "planted";
  planted.definition = catalogue::record_definition("ShortcutBinding", {});
  registry.put(planted);
  catalogue::describe_reference(registry, settings::app_settings_type());
  EXPECT_EQ(registry.find("ShortcutBinding")->site, "planted");
  const auto& bindings = registry.find("AppSettings")->definition.struct_definition->fields.named.at(1);
  EXPECT_EQ(bindings.name, "bindings");
  // The second part of the bindings type is the one that refers to ShortcutBinding, and it must
  // carry the planted entry's key.
  EXPECT_EQ(bindings.field.type->parts.at(1).reference->key, planted.key);
}

// Every boundary type of the listed commands' answers, counted once.
TEST(CatalogueTypes, TheListedTypesAreEveryBoundaryRecordAndEnumeration) {
  // The records are described from this file's table and the numbers come from the contract, which
  // the command catalogue's own export is also held against. A type used by a command but not
  // listed here therefore shows as a difference.
  const auto counts = testing::count_types(all_types());
  const auto& contract = testing::command_contract().named_types;
  EXPECT_EQ(counts.records, contract.records);
  EXPECT_EQ(counts.fields, contract.fields);
  EXPECT_EQ(counts.enumerations, contract.enumerations);
  EXPECT_EQ(counts.variants, contract.variants);
  EXPECT_EQ(enum_cases().size(), contract.enumerations) << "every enumeration has its values checked";
}

TEST(CatalogueTypes, DocumentationKeepsItsBlanksEmptyLinesAndCharacters) {
  // The documentation is looked up in the shared registry, and the fatal check keeps a renamed
  // type from being dereferenced as null.
  const auto* mode = all_types().find("RecordingMode");
  ASSERT_NE(mode, nullptr);
  // The text must match to the character: the leading blank of each line, the empty lines between
  // paragraphs and the run of blanks that lines up the arrows are all part of it.
  EXPECT_EQ(mode->documentation,
            " How the user starts and stops a recording session.\n\n Replaces the two booleans `push_to_talk` and "
            "`always_on_microphone` that\n previously co-existed and could produce an ambiguous combined state.\n\n "
            "## Migration (T11)\n - Old `push_to_talk = true`         \u2192 `RecordingMode::PushToTalk`\n - Old "
            "`always_on_microphone = true`  \u2192 `RecordingMode::AlwaysOn`\n - Both `false`                       "
            "\u2192 `RecordingMode::Toggle`");
  const auto& variants = mode->definition.enum_definition->variants;
  // Fatal, since the last of the three variants is indexed next.
  ASSERT_EQ(variants.size(), 3u);
  EXPECT_EQ(variants[2].variant.documentation,
            " Microphone is always listening; VAD decides when a utterance starts/ends.");
  const auto* category = all_types().find("AppContextCategory");
  ASSERT_NE(category, nullptr);
  EXPECT_EQ(category->definition.enum_definition->variants[4].variant.documentation,
            " Notes and PKM apps (Notion, Obsidian, Logseq\u2026)");
  const auto& insight = all_types().find("WeeklyInsight")->definition.struct_definition->fields.named;
  // A field's comment that spans two lines keeps its line break, and the second line its leading
  // blank.
  EXPECT_EQ(insight.at(0).field.documentation,
            " Machine-readable category: \"peak_time\" | \"growth\" | \"decline\" |\n \"learning\" | \"habit\" | "
            "\"milestone\"");
  EXPECT_EQ(all_types().find("LearningStats")->definition.struct_definition->fields.named.at(3).field.documentation,
            " Pairs that have reached the auto-add threshold (\u2265 AUTO_ADD_THRESHOLD).");
  EXPECT_EQ(all_types().find("KeyboardImplementation")->definition.enum_definition->variants[0].name, "shell");
}

// The oracle itself: a description with a planted fault must be caught.
TEST(CatalogueTypes, OracleCatchesAPlantedWrongOrderWidthAndVariant) {
  // Uses the first row of the table, a record that has a reader, so the writer and reader checks
  // both take part.
  const RecordCase& status = record_cases().front();
  TypeRegistry registry;
  auto reference = catalogue::describe_reference(registry, status.type());
  const auto* entry = registry.find(status.name);
  ASSERT_NE(entry, nullptr);
  // Refers into the registry's own entry, so that registry has to stay unchanged; the faults are
  // planted in copies of it.
  const auto& good = *entry->definition.struct_definition;

  // Makes a registry that differs in this record's fields alone and runs the full check on it. The
  // reference from the original still works, because the replaced entry keeps its name and key.
  auto with_fields = [&](std::vector<catalogue::NamedField> fields) {
    catalogue::StructDescription planted = good;
    planted.fields.named = std::move(fields);
    TypeRegistry copy = registry;
    catalogue::NamedTypeEntry replaced = *entry;
    // The definition is shared and constant, so a changed one needs a new object. The copied
    // registry would otherwise still point at the good definition.
    replaced.definition.struct_definition = std::make_shared<const catalogue::StructDescription>(std::move(planted));
    copy.put(std::move(replaced));
    return record_problems(copy, status, reference);
  };

  auto swapped = good.fields.named;
  // Both fields keep their names and types, so the order is the one thing wrong; this is caught
  // because documents are compared in key order.
  std::swap(swapped[2], swapped[3]);
  EXPECT_FALSE(with_fields(swapped).empty()) << "two fields swapped";

  auto narrow = good.fields.named;
  // A default that fits in eight bits would still conform, so the fault may show just in the
  // refused documents: the reader takes a number that a u8 must not hold.
  narrow.back().field.type = catalogue::primitive(catalogue::PrimitiveKind::U8);  // updated_at_ms as u8
  EXPECT_FALSE(with_fields(narrow).empty()) << "a width too narrow";
  auto wide = good.fields.named;
  wide.back().field.type = catalogue::primitive(catalogue::PrimitiveKind::I8);
  EXPECT_FALSE(with_fields(wide).empty()) << "a signed width";

  // A variant list missing the value a reader writes for the default.
  TypeRegistry copy = registry;
  // The entry is copied whole and given a new definition, so name and key stay the same and put()
  // replaces the good entry instead of adding a second.
  catalogue::NamedTypeEntry phase = *copy.find("StartupWarmupPhase");
  phase.definition = catalogue::enum_definition("StartupWarmupPhase", {{"preparing"}, {"ready"}, {"failed"}});
  copy.put(std::move(phase));
  EXPECT_FALSE(record_problems(copy, status, reference).empty()) << "a variant missing";
}

}  // namespace
}  // namespace brindlow
