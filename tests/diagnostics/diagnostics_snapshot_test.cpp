// The diagnostics snapshot record: its 39 keys in order, the read-back
// rules of both forms, and the input-level and permission verdicts.
#include "diagnostics/diagnostics_snapshot.h"

#include <gtest/gtest.h>

#include "common/json/codec.h"

namespace brindlow::diagnostics {
namespace {

// The test compares this table with the parsed record as a whole list, so an added, missing or
// reordered key fails. The order also fixes the array form, where a value has no name and is known
// by its position alone: moving an entry changes what an array written earlier means.
const char* const SNAPSHOT_KEYS[] = {
    "captured_at_ms", "app_version", "lifecycle_state", "last_lifecycle_event", "recent_errors", "selected_model",
    "loaded_model_id", "loaded_model_name", "model_loaded", "paste_method", "clipboard_handling",
    "selected_language", "selected_microphone", "selected_output_device", "is_recording", "is_paused",
    "microphone_stream_open", "microphone_backend_ready", "selected_microphone_available",
    "microphone_permission_state", "input_level_state", "input_energy_ema", "input_peak_energy",
    "adaptive_silence_threshold_ms", "operation_id", "active_stage", "last_audio_error", "partial_result",
    "device_resolution", "cancelled_at_stage", "current_app_context", "last_transcription_app_context",
    "adaptive_voice_profile_enabled", "adaptive_voice_profile", "active_voice_profile_segment",
    "active_voice_runtime_adjustment", "recent_pipeline_profiles", "parakeet_diagnostics",
    "adaptive_machine_profile"};

// Fills enough members for the nested records to appear in the text. Members it leaves alone keep
// their defaults, which lets the test see how unset values are written and whether their keys are
// still required.
RuntimeDiagnostics full_diagnostics_snapshot() {
  RuntimeDiagnostics d;
  d.captured_at_ms = 42;
  d.app_version = "0.7.36";
  d.lifecycle_state = observability::TranscriptionLifecycleState::Recording;
  d.last_lifecycle_event.state = observability::TranscriptionLifecycleState::Recording;
  d.last_lifecycle_event.operation_id = 7;
  observability::RuntimeErrorEvent error;
  error.code = "PASTE_FAILED";
  error.stage = observability::RuntimeErrorStage::Paste;
  error.operation_id = 7;
  error.timestamp_ms = 9;
  d.recent_errors.push_back(error);
  d.selected_model = "m";
  d.loaded_model_id = "m";
  d.paste_method = "CtrlV";
  d.clipboard_handling = "DontModify";
  d.selected_language = "fr";
  // The fractions used here, 0.25, 0.5 and 1.5, are exact in binary floating point, so the text
  // form needs no rounding and can be compared literally.
  d.input_energy_ema = 0.25f;
  d.input_peak_energy = 0.5f;
  d.adaptive_silence_threshold_ms = 600;
  d.active_stage = observability::TranscriptionLifecycleState::Recording;
  d.cancelled_at_stage = observability::TranscriptionLifecycleState::Paused;
  context::AppTranscriptionContext context;
  context.detected_at_ms = 3;
  d.current_app_context = context;
  d.adaptive_voice_profile = text::vocabulary::VoiceProfile{};
  // The count has to be set before the next line, which takes the segment as it stands at that
  // moment for the active one.
  d.adaptive_voice_profile->segments["m:fr"].sessions_count = 2;
  d.active_voice_profile_segment = d.adaptive_voice_profile->segments["m:fr"];
  // The values are positional: 12 comes out as adjusted_chunk_seconds, 300 as adjusted_overlap_ms
  // and -2 as vad_hangover_frames_delta. The negative number shows that the sign survives.
  d.active_voice_runtime_adjustment = text::vocabulary::VoiceRuntimeAdjustment{12, 300, -2, "fast speaker"};
  observability::PipelineProfileEvent profile;
  profile.binding_id = "transcribe";
  profile.steps.push_back(observability::PipelineStepTiming{"paste", "ok", 1, 2, 3});
  d.recent_pipeline_profiles.push_back(profile);
  observability::ParakeetSessionDiagnostics session;
  session.session_id = 5;
  session.estimated_issue = observability::ParakeetFailureMode::BoundaryWordLoss;
  session.duration_secs = 1.5f;
  // Each counter has its own number from 1 to 13, so two swapped fields would show up in the
  // expected text. The values 11, 12 and 13 do not occur there: the background-empty count and the
  // two final-chunk counts are not written out. Designated initializers must follow the
  // declaration order of the struct.
  session.counters = {.total_chunks = 1, .empty_chunks = 2, .empty_background_chunks = 11, .final_chunk_words = 12,
                      .final_chunk_samples = 13, .retry_chunks = 3, .filtered_chunks = 4, .trimmed_words_total = 5,
                      .chunks_without_word_timestamps = 6, .chunk_candidates_rejected = 7, .chunk_candidates_sent = 8,
                      .output_words = 9, .finalization_recoveries = 10};
  // The same session is stored as active and as recent, so the round trip covers both the optional
  // member and the list.
  d.parakeet_diagnostics.active_session = session;
  d.parakeet_diagnostics.recent_sessions = {session};
  return d;
}

// Works from one snapshot: first its text is checked, then it is read back in object and array
// form, then damaged copies are read to pin down which input is refused and with what message.
TEST(RuntimeDiagnosticsJson, ThirtyNineKeysInOrderAndBackAgainInBothForms) {
  const RuntimeDiagnostics d = full_diagnostics_snapshot();
  // The ordered variant keeps members as they were written. The default nlohmann::json sorts its
  // keys, which would make the order check below meaningless.
  const auto tree = nlohmann::ordered_json::parse(json::to_compact(d));
  std::vector<std::string> keys;
  for (const auto& [key, value] : tree.items()) keys.push_back(key);
  EXPECT_EQ(keys, std::vector<std::string>(std::begin(SNAPSHOT_KEYS), std::end(SNAPSHOT_KEYS)));
  // The two names were never set, yet they appear as null instead of being left out.
  EXPECT_EQ(tree["current_app_context"].dump(),
            R"({"process_name":null,"window_title":null,"category":"unknown","detected_at_ms":3})");
  EXPECT_EQ(tree["active_stage"], "recording");
  EXPECT_EQ(tree["parakeet_diagnostics"]["active_session"]["estimated_issue"], "boundary_word_loss");
  // The session's counts stand among its own members, each under its name.
  EXPECT_EQ(tree["parakeet_diagnostics"]["active_session"].dump(),
            R"({"session_id":5,"operation_id":null,"binding_id":"","model_id":"","model_name":null,"provider":"","s)"
            R"(elected_language":"","device_name":null,"recording_mode":"","chunk_interval_samples":0,"chunk_overla)"
            R"(p_samples":0,"total_chunks":1,"empty_chunks":2,"retry_chunks":3,"filtered_chunks":4,"trimmed_words_t)"
            R"(otal":5,"chunks_without_word_timestamps":6,"chunk_candidates_rejected":7,"chunk_candidates_sent":8,")"
            R"(output_words":9,"finalization_recoveries":10,"duration_secs":1.5,"audio_to_word_ratio":0.0,"estimate)"
            R"(d_issue":"boundary_word_loss","quality_risk_score":0.0,"assembled_preview":"","last_updated_ms":0})");
  EXPECT_EQ(tree["active_voice_runtime_adjustment"].dump(),
            R"({"adjusted_chunk_seconds":12,"adjusted_overlap_ms":300,"vad_hangover_frames_delta":-2,"reason":"fast speaker"})");

  // Line breaks and indentation must make no difference to the reader, so both layouts have to
  // give the same record.
  for (const std::string& text : {json::to_compact(d), json::to_pretty(d)}) {
    auto back = json::from_text<RuntimeDiagnostics>(text);
    ASSERT_TRUE(back.is_ok()) << back.error();
    // Records are compared through their compact text, so this covers what is written and not
    // members that stay out of the text, such as the three counters numbered 11 to 13.
    EXPECT_EQ(json::to_compact(*back), json::to_compact(d));
  }
  // Strips the names and keeps the values in tree order, which is the order the array form relies
  // on.
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (const auto& [key, value] : tree.items()) array.push_back(value);
  auto from_array = json::from_text<RuntimeDiagnostics>(array.dump());
  ASSERT_TRUE(from_array.is_ok()) << from_array.error();
  EXPECT_EQ(json::to_compact(*from_array), json::to_compact(d));

  // Every position is demanded in the array form; optional keys may be missing in the object form.
  array.erase(array.size() - 1);
  // The value just dropped is adaptive_machine_profile, which the object form below may omit, so
  // being optional does not help in an array. The dump is a single line, which is why the expected
  // error column equals its length.
  EXPECT_EQ(json::from_text<RuntimeDiagnostics>(array.dump()).error(),
            "invalid length 38, expected struct RuntimeDiagnostics with 39 elements at line 1 column " +
                std::to_string(array.dump().size()));
  // Each damaged variant starts from a fresh copy of the tree, so an error can come from that one
  // change alone.
  auto trimmed = tree;
  for (const char* optional_key : {"loaded_model_id", "operation_id", "adaptive_machine_profile", "current_app_context"})
    trimmed.erase(optional_key);
  EXPECT_TRUE(json::from_text<RuntimeDiagnostics>(trimmed.dump()).is_ok());
  // The fixture never sets partial_result, but its key is still demanded: a default value does not
  // make a member optional.
  auto missing = tree;
  missing.erase("partial_result");
  // A search limited to position 0 is a starts-with test; whatever follows the field name in the
  // message is left open.
  EXPECT_EQ(json::from_text<RuntimeDiagnostics>(missing.dump()).error().rfind("missing field `partial_result`", 0), 0u);
  auto bad_level = tree;
  bad_level["input_level_state"] = "loud";
  EXPECT_NE(json::from_text<RuntimeDiagnostics>(bad_level.dump()).error().find("unknown variant `loud`"),
            std::string::npos);
  auto bad_event = tree;
  // Null is refused here because the lifecycle event is a required record, unlike the optional app
  // context.
  bad_event["last_lifecycle_event"] = nullptr;
  EXPECT_TRUE(json::from_text<RuntimeDiagnostics>(bad_event.dump()).is_err());
}

TEST(RuntimeDiagnosticsVerdicts, InputLevelThresholds) {
  using L = observability::AudioInputLevelState;
  struct Case {
    float peak, ema;
    L level;
  };
  // The rows sit on the edges. A peak of zero or below is Unknown whatever the average. Next the
  // average decides: 0.0029 is Silent even with a peak of 0.9, 0.003 is already Weak and 0.012 is
  // no longer Weak. From there the peak separates Healthy from Hot: 0.85 is still Healthy, 0.9 is
  // Hot.
  const Case cases[] = {
      {0.0f, 0.5f, L::Unknown}, {-1.0f, 0.5f, L::Unknown}, {0.9f, 0.0029f, L::Silent}, {0.5f, 0.003f, L::Weak},
      {0.5f, 0.012f, L::Healthy}, {0.9f, 0.012f, L::Hot}, {0.85f, 0.5f, L::Healthy},
  };
  for (const auto& c : cases) EXPECT_EQ(input_level_state_for(c.peak, c.ema), c.level) << c.peak << " " << c.ema;
}

TEST(RuntimeDiagnosticsVerdicts, PermissionFromTheLastAudioError) {
  using P = observability::MicrophonePermissionState;
  struct Case {
    std::optional<std::string> error;
    bool available;
    P state;
  };
  // The error text is looked at first, regardless of letter case: a mention of permission or of
  // denied access gives Denied whether or not a microphone is available. Other errors do not count
  // against permission, so "Device busy" gives Granted with a device and Unknown without one, just
  // as no error does.
  const Case cases[] = {
      {std::nullopt, true, P::Granted},
      {std::nullopt, false, P::Unknown},
      {"", false, P::Unknown},
      {"Microphone PERMISSION missing", true, P::Denied},
      {"Access Denied by the system", false, P::Denied},
      {"Device busy", true, P::Granted},
      {"Device busy", false, P::Unknown},
  };
  for (const auto& c : cases) {
    // The placeholder keeps a missing error apart from an empty one in the failure message.
    EXPECT_EQ(microphone_permission_state_for(c.error, c.available), c.state) << c.error.value_or("<none>");
  }
}

}  // namespace
}  // namespace brindlow::diagnostics
