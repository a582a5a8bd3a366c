// Reading diagnostics snapshots back from text: the rules of each record,
// enumeration and number kind, as one table of changes to a snapshot the
// writer made, plus a round trip with full rings and the voice-feedback
// listing that depends on the reader.
#include "diagnostics/diagnostics_snapshot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>

#include "common/json/codec.h"
#include "stores/voice_feedback.h"
#include "support/temp_dir.h"

namespace brindlow::diagnostics {
namespace {

namespace fs = std::filesystem;
using Tree = nlohmann::ordered_json;

// Builds the snapshot that the tests below write out and edit. The reader table changes single
// members of its JSON by key and index, for instance recent_errors[3] or the active session's
// score, so those members must be present here. The top-level optional fields are filled as well:
// the array cases count on 39 elements.
RuntimeDiagnostics reader_snapshot_with_full_rings() {
  RuntimeDiagnostics d;
  d.captured_at_ms = 1'765'000'000'000;
  d.app_version = "0.7.36";
  d.lifecycle_state = observability::TranscriptionLifecycleState::Completed;
  d.last_lifecycle_event = {observability::TranscriptionLifecycleState::Completed, 99, "transcribe", "pasted", true, 1'765'000'000'000};
  // Fills the ring to its limit. The microphone is given only for odd i, so both the present and
  // the absent form of an optional member are written and read. The quotes inside the message must
  // be escaped by the writer and restored by the reader.
  for (std::uint64_t i = 0; i < observability::RuntimeObservabilityState::MAX_RECENT_ERRORS; ++i) {
    d.recent_errors.push_back({"PASTE_FAILED", observability::RuntimeErrorStage::Paste, "Failed to paste transcription: \"x\"", true,
                               i, i % 2 ? std::optional<std::string>("USB mic") : std::nullopt, "parakeet", 1000 + i});
  }
  d.selected_model = "parakeet-tdt-0.6b-v3";
  d.loaded_model_id = "parakeet-tdt-0.6b-v3";
  d.model_loaded = true;
  d.paste_method = "CtrlV";
  d.clipboard_handling = "DontModify";
  d.selected_language = "auto";
  // The dash is not ASCII, so the round trip also covers multi-byte text.
  d.selected_microphone = "Built-in — Microphone";
  d.microphone_permission_state = observability::MicrophonePermissionState::Granted;
  d.input_level_state = observability::AudioInputLevelState::Healthy;
  d.input_energy_ema = 0.0421f;
  d.input_peak_energy = 0.61f;
  d.adaptive_silence_threshold_ms = 700;
  d.operation_id = 99;
  d.active_stage = observability::TranscriptionLifecycleState::Pasting;
  d.cancelled_at_stage = observability::TranscriptionLifecycleState::Recording;
  d.current_app_context = context::AppTranscriptionContext{"code", "main.rs", context::AppContextCategory::Code, context::CodeLanguage::Rust, 5};
  d.last_transcription_app_context = context::AppTranscriptionContext{std::nullopt, "Inbox", context::AppContextCategory::Email,
                                                             std::nullopt, 6};
  d.adaptive_voice_profile_enabled = true;
  text::vocabulary::VoiceProfile profile;
  profile.sessions_count = 12;
  profile.avg_words_per_minute = 141.5f;
  profile.preferred_terms = {"Kubernetes", "gRPC"};
  profile.segments["parakeet:en"] = text::vocabulary::VoiceProfileSegment{7, 150.25f, 420.0f, {"gRPC"}, 1'765'000'000'000};
  d.adaptive_voice_profile = profile;
  // The key was set two lines above, so operator[] finds it and adds nothing. The segment is
  // copied, as the whole profile was on the line before.
  d.active_voice_profile_segment = profile.segments["parakeet:en"];
  d.active_voice_runtime_adjustment = text::vocabulary::VoiceRuntimeAdjustment{12, 300, -2, std::nullopt};
  // Every third profile, starting with i = 0, is a failed one: its flag is false and it carries
  // the code PASTE_FAILED. The others are successful and have no code.
  for (std::uint64_t i = 0; i < observability::RuntimeObservabilityState::MAX_RECENT_PIPELINE_PROFILES; ++i) {
    observability::PipelineProfileEvent p{"transcribe", 2000 + i, "chunked", "parakeet", std::nullopt, 4000, 120, 2310, i % 3 != 0,
                           i % 3 ? std::nullopt : std::optional<std::string>("PASTE_FAILED"), {}};
    // Steps alternate between no outcome and "ok", and their numbers differ from step to step, so
    // a swapped member or a step out of order would show in the comparison.
    for (std::uint64_t s = 0; s < 8; ++s) {
      p.steps.push_back({"step_" + std::to_string(s), s % 2 ? std::optional<std::string>("ok") : std::nullopt, s,
                         10 * s, 10 * s + s});
    }
    d.recent_pipeline_profiles.push_back(std::move(p));
  }
  for (std::uint64_t i = 0; i < MAX_RECENT_PARAKEET_SESSIONS; ++i) {
    observability::ParakeetSessionDiagnostics s;
    s.session_id = i;
    s.operation_id = i;
    s.binding_id = "transcribe";
    s.model_id = "parakeet";
    s.provider = "cpu";
    s.selected_language = "en";
    s.recording_mode = "toggle";
    s.counters.total_chunks = 9;
    s.counters.output_words = 120;
    s.duration_secs = 31.25f;
    s.audio_to_word_ratio = 0.26f;
    s.estimated_issue = observability::ParakeetFailureMode::OvertrimOverlap;
    s.quality_risk_score = 0.35f;
    s.assembled_preview = "the quick brown fox";
    s.last_updated_ms = 3000 + i;
    d.parakeet_diagnostics.recent_sessions.push_back(s);
  }
  // Must follow the loop, since back() needs a filled list. The active session is a copy of the
  // newest recent one, so a case can edit one without touching the other.
  d.parakeet_diagnostics.active_session = d.parakeet_diagnostics.recent_sessions.back();
  settings::AdaptiveMachineProfile machine;
  machine.machine_tier = settings::MachineTier::High;
  machine.cpu_brand = "Test CPU";
  machine.logical_cores = 16;
  machine.total_memory_gb = 32;
  machine.gpu_name = "Test GPU";
  machine.on_battery = false;
  machine.recommended_model_id = "parakeet";
  machine.machine_score_details.ram_score = 3;
  machine.machine_score_details.tier_reason = "16 threads";
  d.adaptive_machine_profile = machine;
  return d;
}

// Turns an object into the array of its values, dropping the keys. This works only because
// ordered_json keeps members in the order they were written; a tree that sorts its keys would put
// values in the wrong positions. Nested objects stay objects, so only the outermost record is read
// by position.
Tree reader_as_array(const Tree& object) {
  Tree array = Tree::array();
  for (const auto& [key, value] : object.items()) array.push_back(value);
  return array;
}

TEST(DiagnosticsReaders, WriterOutputReadsBackEqualAsObjectAndArray) {
  const RuntimeDiagnostics d = reader_snapshot_with_full_rings();
  const std::string compact = json::to_compact(d);
  const Tree tree = Tree::parse(compact);
  // The same snapshot in three texts: compact, pretty and with the outer record as an array. Each
  // must read back to the same value.
  for (const std::string& text : {compact, json::to_pretty(d), reader_as_array(tree).dump()}) {
    auto back = json::from_text<RuntimeDiagnostics>(text);
    ASSERT_TRUE(back.is_ok()) << back.error();
    // Writing the result again and comparing the text covers each member the writer puts out. The
    // direct comparisons after it would also catch a difference that the writer leaves out of both
    // texts.
    EXPECT_EQ(json::to_compact(*back), compact);
    EXPECT_EQ(back->recent_errors, d.recent_errors);
    EXPECT_EQ(back->recent_pipeline_profiles, d.recent_pipeline_profiles);
    EXPECT_EQ(back->adaptive_machine_profile, d.adaptive_machine_profile);
  }
}

// One edit of the base snapshot and what reading it must give. The edit is made by key on the
// object form, before any turning into an array, so an erased key moves the later elements down by
// one.
struct ReaderCase {
  const char* name;
  std::function<void(Tree&)> change;  // applied to the object form
  bool as_array = false;              // then read as the array form
  std::string error;                  // the message starts with it; empty: reads
  // Runs only when the text reads, so a row that expects an error leaves it null.
  std::function<void(const RuntimeDiagnostics&)> check = nullptr;
  // Put as text before the first member: a parsed tree holds each key once.
  const char* leading_member = nullptr;
};

TEST(DiagnosticsReaders, RulesOfEveryFieldKind) {
  const Tree base = Tree::parse(json::to_compact(reader_snapshot_with_full_rings()));
  // A missing array element is reported by the position of the first one that has no default. A
  // context of three elements gives "invalid length 4", because position 3, the code language, may
  // be absent while position 4, the time, may not; with two elements the category at position 2 is
  // already missing. An added key becomes a fortieth element, which is reported as trailing
  // characters. Number kinds are strict in one direction: an f32 accepts the integer 1, but a u64
  // refuses 1.0.
  const std::vector<ReaderCase> cases = {
      {"three optional keys missing",
       [](Tree& t) {
         t.erase("adaptive_machine_profile");
         t.erase("operation_id");
         t.erase("current_app_context");
       },
       false, "",
       [](const RuntimeDiagnostics& d) {
         EXPECT_FALSE(d.adaptive_machine_profile);
         EXPECT_FALSE(d.operation_id);
         EXPECT_FALSE(d.current_app_context);
       }},
      {"required key missing", [](Tree& t) { t.erase("captured_at_ms"); }, false, "missing field `captured_at_ms`"},
      {"first missing in declaration order",
       [](Tree& t) {
         // The later field is erased first, yet the message must name app_version: the order of
         // declaration decides, not the order of the edits.
         t.erase("selected_model");
         t.erase("app_version");
       },
       false, "missing field `app_version`"},
      {"unknown key with nested values",
       [](Tree& t) { t["from_a_newer_version"] = Tree::parse(R"({"a": [1, {"b": null}, "c"], "d": {}})"); }, false,
       ""},
      {"duplicate key", [](Tree&) {}, false, "duplicate field `lifecycle_state`", nullptr,
       R"("lifecycle_state": "idle", )"},
      {"38 elements", [](Tree& t) { t.erase("adaptive_machine_profile"); }, true,
       "invalid length 38, expected struct RuntimeDiagnostics with 39 elements"},
      {"40 elements", [](Tree& t) { t["extra"] = 1; }, true, "trailing characters"},
      {"null element for an optional field", [](Tree& t) { t["loaded_model_id"] = nullptr; }, true, "",
       [](const RuntimeDiagnostics& d) { EXPECT_FALSE(d.loaded_model_id); }},
      {"context of three elements", [](Tree& t) { t["current_app_context"] = Tree::parse(R"(["p", "w", "code"])"); },
       false, "invalid length 4, expected struct AppTranscriptionContext with 5 elements"},
      {"context of two elements", [](Tree& t) { t["current_app_context"] = Tree::parse(R"(["p", "w"])"); }, false,
       "invalid length 2, expected struct AppTranscriptionContext with 5 elements"},
      {"context without code language",
       [](Tree& t) { t["current_app_context"] = Tree::parse(R"({"category": "chat", "detected_at_ms": 1})"); }, false,
       "", [](const RuntimeDiagnostics& d) { EXPECT_FALSE(d.current_app_context->code_language); }},
      {"variant with a capital", [](Tree& t) { t["microphone_permission_state"] = "Granted"; }, false,
       "unknown variant `Granted`, expected one of `unknown`, `granted`, `denied`"},
      {"variant as a one-key object",
       [](Tree& t) { t["microphone_permission_state"] = Tree::parse(R"({"denied": null})"); }, false, "",
       [](const RuntimeDiagnostics& d) { EXPECT_EQ(d.microphone_permission_state, observability::MicrophonePermissionState::Denied); }},
      {"i8 in range", [](Tree& t) { t["active_voice_runtime_adjustment"]["vad_hangover_frames_delta"] = -128; }, false,
       "", [](const RuntimeDiagnostics& d) { EXPECT_EQ(d.active_voice_runtime_adjustment->vad_hangover_frames_delta, -128); }},
      {"i8 too large", [](Tree& t) { t["active_voice_runtime_adjustment"]["vad_hangover_frames_delta"] = 200; }, false,
       "invalid value: integer `200`, expected i8"},
      {"i8 with a fraction", [](Tree& t) { t["active_voice_runtime_adjustment"]["vad_hangover_frames_delta"] = 1.5; },
       false, "invalid type: floating point `1.5`, expected i8"},
      {"u16 too large", [](Tree& t) { t["active_voice_runtime_adjustment"]["adjusted_overlap_ms"] = 70000; }, false,
       "invalid value: integer `70000`, expected u16"},
      {"u64 at its limit", [](Tree& t) { t["captured_at_ms"] = 18446744073709551615ull; }, false, "",
       [](const RuntimeDiagnostics& d) { EXPECT_EQ(d.captured_at_ms, 18446744073709551615ull); }},
      {"u64 negative", [](Tree& t) { t["captured_at_ms"] = -5; }, false, "invalid value: integer `-5`, expected u64"},
      {"u64 as a float", [](Tree& t) { t["captured_at_ms"] = 1.0; }, false,
       "invalid type: floating point `1.0`, expected u64"},
      {"f32 from an integer", [](Tree& t) { t["input_energy_ema"] = 1; }, false, "",
       [](const RuntimeDiagnostics& d) { EXPECT_EQ(d.input_energy_ema, 1.0f); }},
      {"f32 null reads as not a number",
       [](Tree& t) {
         t["input_peak_energy"] = nullptr;
         // The same rule has to hold for a number inside a nested optional record, not only at the
         // top level.
         t["parakeet_diagnostics"]["active_session"]["quality_risk_score"] = nullptr;
       },
       false, "",
       [](const RuntimeDiagnostics& d) {
         EXPECT_TRUE(std::isnan(d.input_peak_energy));
         EXPECT_TRUE(std::isnan(d.parakeet_diagnostics.active_session->quality_risk_score));
         // Not-a-number is written as null again, so a snapshot that holds one survives being read
         // and rewritten.
         const Tree again = Tree::parse(json::to_compact(d));
         EXPECT_TRUE(again["input_peak_energy"].is_null());
       }},
      {"f32 as text", [](Tree& t) { t["input_energy_ema"] = "0.5"; }, false,
       "invalid type: string \"0.5\", expected f32"},
      {"score details as an empty object",
       [](Tree& t) { t["adaptive_machine_profile"]["machine_score_details"] = Tree::object(); }, false, "",
       [](const RuntimeDiagnostics& d) {
         // Each detail has a default, so an empty object reads as a default-built record. The
         // empty array in the next case does too, unlike the records that report an invalid
         // length.
         EXPECT_EQ(d.adaptive_machine_profile->machine_score_details, settings::MachineScoreDetails{});
       }},
      {"score details as an empty array",
       [](Tree& t) { t["adaptive_machine_profile"]["machine_score_details"] = Tree::array(); }, false, "",
       [](const RuntimeDiagnostics& d) {
         EXPECT_EQ(d.adaptive_machine_profile->machine_score_details, settings::MachineScoreDetails{});
       }},
      {"machine profile of the six required keys",
       [](Tree& t) {
         t["adaptive_machine_profile"] = Tree::parse(
             R"({"machine_tier": "low", "cpu_brand": "c", "logical_cores": 4, "total_memory_gb": 8,
                 "low_power_cpu": true, "recommended_model_id": "m"})");
       },
       false, "",
       [](const RuntimeDiagnostics& d) {
         // machine_tier is not set here although the text says "low", so the case also holds the
         // default tier to Low.
         settings::AdaptiveMachineProfile expected;
         expected.cpu_brand = "c";
         expected.logical_cores = 4;
         expected.total_memory_gb = 8;
         expected.low_power_cpu = true;
         expected.recommended_model_id = "m";
         EXPECT_EQ(*d.adaptive_machine_profile, expected);
       }},
      {"machine profile array ending before its demanded tail",
       [](Tree& t) {
         // Nine elements are given, yet the message says 20: positions 9 to 19 fall back to
         // defaults, and position 20 is the first that must be present.
         t["adaptive_machine_profile"] = Tree::parse(R"([1, "v", "b", {}, "high", "c", 4, 8, false])");
       },
       false, "invalid length 20, expected struct AdaptiveMachineProfile with 23 elements"},
      {"null lifecycle event", [](Tree& t) { t["last_lifecycle_event"] = nullptr; }, false,
       "invalid type: null, expected struct LifecycleStateEvent"},
      {"null active stage", [](Tree& t) { t["active_stage"] = nullptr; }, false, "",
       [](const RuntimeDiagnostics& d) { EXPECT_FALSE(d.active_stage); }},
      {"lifecycle event with its required keys only",
       [](Tree& t) {
         t["last_lifecycle_event"] = Tree::parse(R"({"state": "recording", "recoverable": true, "timestamp_ms": 5})");
       },
       false, "",
       [](const RuntimeDiagnostics& d) {
         // The three optional members in the middle come back absent when their keys are missing,
         // just as they would from null.
         EXPECT_EQ(d.last_lifecycle_event, (observability::LifecycleStateEvent{observability::TranscriptionLifecycleState::Recording, std::nullopt,
                                                                std::nullopt, std::nullopt, true, 5}));
       }},
      {"lifecycle state with a capital", [](Tree& t) { t["last_lifecycle_event"]["state"] = "Recording"; }, false,
       "unknown variant `Recording`, expected one of `idle`, `preparing_microphone`"},
      {"runtime error without its message", [](Tree& t) { t["recent_errors"][0].erase("message"); }, false,
       "missing field `message`"},
      {"runtime error of seven elements",
       [](Tree& t) { t["recent_errors"][3] = Tree::parse(R"(["C", "paste", "m", true, null, null, null])"); }, false,
       "invalid length 7, expected struct RuntimeErrorEvent with 8 elements"},
      {"step array in declaration order",
       [](Tree& t) { t["recent_pipeline_profiles"][0]["steps"] = Tree::parse(R"([["paste", "ok", 1, 2, 3]])"); },
       false, "",
       [](const RuntimeDiagnostics& d) {
         EXPECT_EQ(d.recent_pipeline_profiles[0].steps, (std::vector<observability::PipelineStepTiming>{{"paste", "ok", 1, 2, 3}}));
       }},
      {"profile of ten elements",
       [](Tree& t) {
         // A reference into the tree, so the edits below change the snapshot itself.
         Tree& p = t["recent_pipeline_profiles"][1];
         // The array is built in full before it is assigned, so reading from p and then
         // overwriting it is fine.
         p = reader_as_array(p);
         // Index 10 is the last of the eleven elements, the steps. Ten remain, and the steps have
         // no default in the array form.
         p.erase(10);
       },
       false, "invalid length 10, expected struct PipelineProfileEvent with 11 elements"},
      {"session failure mode unknown",
       [](Tree& t) { t["parakeet_diagnostics"]["recent_sessions"][0]["estimated_issue"] = "Healthy"; }, false,
       "unknown variant `Healthy`, expected one of `healthy`, `underchunking_long_utterance`"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case edits its own copy, so no change carries over to the next one.
    Tree tree = base;
    c.change(tree);
    // dump() without an indent gives a single line, which the position check at the end of the
    // loop relies on.
    std::string text = (c.as_array ? reader_as_array(tree) : tree).dump();
    // Offset 1 is just past the opening brace, so the added member comes first and has to end with
    // a comma. The original lifecycle_state further on is then the duplicate.
    if (c.leading_member) text.insert(1, c.leading_member);
    auto read = json::from_text<RuntimeDiagnostics>(text);
    const std::string& expected_error = c.error;
    if (expected_error.empty()) {
      // ASSERT is needed because the check dereferences the result. It also ends the whole test,
      // so the cases after a failing one do not run; SCOPED_TRACE names the one that failed.
      ASSERT_TRUE(read.is_ok()) << read.error();
      if (c.check) c.check(*read);
    } else {
      ASSERT_TRUE(read.is_err());
      // rfind with start 0 matches only at the beginning. The rest of the message, such as further
      // variants and the position, is left open.
      EXPECT_EQ(read.error().rfind(expected_error, 0), 0u) << read.error();
      EXPECT_NE(read.error().find(" at line 1 column "), std::string::npos) << read.error();
    }
  }
}

TEST(DiagnosticsReaders, FailureModeHasATextFormBesideItsJsonName) {
  // The display name is the enumerator's own spelling, while text_of gives the snake-case name
  // used in JSON. The reader accepts only the second: the table above has "Healthy" refused where
  // "healthy" is meant.
  EXPECT_EQ(json::display_name(observability::ParakeetFailureMode::UnderchunkingLongUtterance), "UnderchunkingLongUtterance");
  EXPECT_EQ(json::text_of(observability::ParakeetFailureMode::UnderchunkingLongUtterance), "underchunking_long_utterance");
}

TEST(DiagnosticsReaders, DamagedFeedbackLineHidesOnlyItself) {
  testing::TempDir dir;
  const AppPaths paths = AppPaths::under_root(dir.path());
  const fs::path file = paths.data_dir / "voice-feedback" / "entries.jsonl";
  // The stream opened below creates the file but not its directories, so they have to exist first.
  fs::create_directories(file.parent_path());
  // Makes one line of the feedback file: a sound entry whose id, time and text come from the same
  // number, with the damage applied to its runtime snapshot only. The number in the text tells
  // later which entries survived.
  auto line_for = [](std::uint64_t created, std::function<void(Tree&)> damage) {
    stores::VoiceFeedbackEntry entry;
    entry.id = "voice-feedback-" + std::to_string(created);
    entry.created_at_ms = created;
    entry.expected_text = "entry " + std::to_string(created);
    entry.runtime = reader_snapshot_with_full_rings();
    Tree tree = Tree::parse(json::to_compact(entry));
    // operator[] hands out a reference, so the damage lands in the tree that is dumped next.
    damage(tree["runtime"]);
    // The dump holds no raw line breaks, which keeps one entry to one line.
    return tree.dump();
  };
  std::ofstream out(file, std::ios::binary);
  // Entries 2 and 4 carry unknown variants, the latter deep inside an error record, and cannot be
  // read. Entry 3 has a null number, which reads as not a number and so does no harm.
  out << line_for(1, [](Tree&) {}) << "\n"
      << line_for(2, [](Tree& r) { r["input_level_state"] = "loud"; }) << "\n"
      << line_for(3, [](Tree& r) { r["input_energy_ema"] = nullptr; }) << "\n"
      << line_for(4, [](Tree& r) { r["recent_errors"][5]["stage"] = "Paste"; }) << "\n";
  // Closing flushes the text to disk; without it the listing could see an incomplete file.
  out.close();
  auto listed = stores::list_voice_feedback(paths, 20);
  ASSERT_TRUE(listed.is_ok()) << listed.error();
  std::vector<std::string> texts;
  for (const auto& e : *listed) texts.push_back(e.expected_text);
  // The later entry comes first. The two unreadable lines are passed over without failing the call
  // or hiding the entries next to them.
  EXPECT_EQ(texts, (std::vector<std::string>{"entry 3", "entry 1"}));
}

}  // namespace
}  // namespace brindlow::diagnostics
