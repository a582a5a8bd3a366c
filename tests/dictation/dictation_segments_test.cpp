// Note and meeting dictations through the whole stop pipeline, over the real
// start-up with fake devices and a loopback speech service: the words land
// in the note or meeting and nowhere else, and when they cannot be stored the
// operation fails and the history keeps them.
#include "dictation/dictation_segments.h"

#include <gtest/gtest.h>

#include "dictation/active_target.h"
#include "dictation/dictation_app.h"
#include "dictation/dictation_start.h"
#include "dictation/dictation_stop.h"
#include "stores/history.h"
#include "stores/notes.h"
#include "os/fake/fake_process_list.h"
#include "support/loopback_http_server.h"
#include "support/sqlite_cli.h"
#include "support/wait.h"

namespace brindlow::dictation {
namespace {

constexpr const char* SEGMENT_TOKEN = "segment-test-token";

// Member order matters. The rig's constructor runs the lambdas below, which use `server` and
// `processes`, so both must exist first. Destruction goes in reverse, so the rig ends its runtime
// and threads while the server is still there.
struct SpokenSegment {
  testing::LoopbackHttpServer server;
  std::shared_ptr<os::FakeProcessList> processes = std::make_shared<os::FakeProcessList>();
  DictationApp rig;

  explicit SpokenSegment(const std::string& answer)
      : rig(
            [&](settings::AppSettings& s) {
              s.transcription_engine_mode = settings::TranscriptionEngineMode::GroqCloud;
              s.post_process_providers = {
                  settings::PostProcessProvider{.id = "brindlow-cloud",
                                                .label = "Cloud",
                                                .base_url = server.url("/llm/v1"),
                                                .models_endpoint = std::nullopt}};
              s.paste_delay_ms = 0;
            },
            [&](const shell::AppHandle& app) { app.manage<os::ProcessList>(processes); }) {
    // The route is the path of the provider's base_url, /llm/v1, plus /audio/transcriptions;
    // change the two together.
    server.serve_audio_transcriptions("/llm/v1/audio/transcriptions", {SEGMENT_TOKEN, 200, answer});
    // Setup has already registered DictationFacilities, so its token reader is replaced in place,
    // before a dictation starts. It returns the same token the route was given.
    rig.app.try_state<DictationFacilities>()->read_cloud_token = [] {
      return Result<std::optional<std::string>>(std::optional<std::string>(SEGMENT_TOKEN));
    };
  }

  // A failed ASSERT leaves only this method, not the calling test, which carries on to its own
  // checks.
  void dictate(const std::string& binding) {
    start_transcription_action(rig.app, binding);
    ASSERT_EQ(rig.stage(), State::Recording);
    auto stream = rig.host->last_stream();
    ASSERT_TRUE(stream);
    std::vector<float> block(480);
    // The tone peaks near 0.3, well over the 0.05 above which LoudFramesAreSpeech reports speech;
    // a peak of 0.05 or less would count as noise.
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = 0.3f * std::sin(static_cast<float>(i) * 0.2f);
    for (int n = 0; n < 50; ++n) stream->play(block);
    stop_transcription_action(rig.app, binding, false);
  }
  // Polls for up to ten seconds and compares only the newest event, in the "state:detail" form of
  // lifecycle_details(). An earlier match followed by another event does not count. The empty
  // check keeps back() off an empty vector.
  bool ends_with(const std::string& detail) const {
    return testing::wait_for(
        [&] {
          auto details = rig.lifecycle_details();
          return !details.empty() && details.back() == detail;
        },
        std::chrono::seconds(10));
  }
  std::string sql(const std::string& statement) const {
    return testing::sqlite_cli_out(rig.app.try_state<stores::NoteManager>()->db_path(), statement);
  }
  // A failed read also gives 0, so a caller that needs to tell the two apart must read the entries
  // itself.
  std::size_t history_rows() const {
    auto entries = rig.app.try_state<stores::HistoryManager>()->get_history_entries();
    return entries.is_ok() ? entries->size() : 0;
  }
  bool typed_anything() const {
    for (const auto& w : rig.clipboard->writes()) {
      // rfind with position 0 can match only at the start, so this is a prefix test.
      if (w.rfind("text:", 0) == 0) return true;
    }
    return false;
  }
};

TEST(DictationSegments, NoteAndMeetingDictationsLandInTheirRecordOnly) {
  struct Case {
    const char* binding;
    const char* detail;
    const char* query;
    const char* stored;
  };
  // The sqlite output separates columns with "|" and ends each row with a newline. The spoken "
  // hello world " is therefore stored trimmed with one newline added, and the second newline
  // closes the row.
  const Case cases[] = {
      {"note_key", "completed:note-segment", "SELECT kind, transcript FROM meetings", "note|hello world\n\n"},
      {"meeting_key", "completed:meeting-segment",
       "SELECT m.kind, m.app_name, s.content FROM meetings m JOIN meeting_segments s ON s.meeting_id = m.id",
       "meeting|Meeting|hello world\n\n"},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh application and database, so the query sees only this dictation's
    // row.
    SpokenSegment d(R"({"text":" hello world "})");
    d.dictate(c.binding);
    ASSERT_TRUE(d.ends_with(c.detail)) << c.binding << ": " << ::testing::PrintToString(d.rig.lifecycle_details());
    EXPECT_EQ(d.sql(c.query), c.stored) << c.binding;
    EXPECT_EQ(d.rig.tray->calls.back(), "idle") << c.binding;
    EXPECT_FALSE(d.rig.fake->events_named("hide-overlay").empty()) << c.binding;
    // No insertion and, once the pipeline and every save it spawned have
    // ended with the runtime, no row.
    d.rig.runtime->shutdown();
    EXPECT_FALSE(d.typed_anything()) << c.binding;
    EXPECT_EQ(d.history_rows(), 0u) << c.binding;
  }
}

TEST(DictationSegments, WordsThatCannotBeStoredFailTheOperationAndReachTheHistory) {
  for (const char* binding : {"note_key", "meeting_key"}) {
    SpokenSegment d(R"({"text":"keep these words"})");
    // Setup has created the tables by now, so dropping them makes the later store fail. The
    // segments go first because their meeting_id refers to meetings.
    d.sql("DROP TABLE meeting_segments; DROP TABLE meetings;");
    d.dictate(binding);
    // For note_key this gives "error:note-segment-failed". Wrapping the literal in std::string
    // compares the text, not the pointers.
    const std::string failed = std::string("error:") + (binding == std::string("note_key") ? "note" : "meeting") +
                               "-segment-failed";
    ASSERT_TRUE(d.ends_with(failed)) << binding << ": " << ::testing::PrintToString(d.rig.lifecycle_details());
    // The history row is awaited separately, as the error event alone does not show that it has
    // been saved.
    ASSERT_TRUE(testing::wait_for([&] { return d.history_rows() == 1; }, std::chrono::seconds(5))) << binding;
    auto entries = d.rig.app.try_state<stores::HistoryManager>()->get_history_entries();
    ASSERT_TRUE(entries.is_ok()) << entries.error();
    EXPECT_EQ((*entries)[0].transcription_text, "keep these words") << binding;
    EXPECT_FALSE(d.typed_anything()) << binding;
  }
}

}  // namespace
}  // namespace brindlow::dictation
