/*
 * Exercises the reading of the saved glossary, the clipboard watcher that loads it, and the
 * trigger check on the resulting terms. The fixture puts the file in a temporary folder, spawns
 * the watcher on a fake clock and waits until it sleeps, so state and logs can be inspected
 * without a race. State, clock and read counter are shared with the watcher through shared
 * pointers. Time then moves when a test advances the clock.
 */
#include "text/vocabulary/session_glossary.h"

#include <gtest/gtest.h>

#include <atomic>

#include "support/fake_clock.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace brindlow::text::vocabulary {
namespace {

using brindlow::testing::FakeClock;
using brindlow::testing::TempDir;

class GlossaryWatcher : public ::testing::Test {
 protected:
  void write_glossary(const std::string& text) { brindlow::testing::write_file(dir_ / "session_glossary.json", text); }
  ClipboardWatcherDeps deps() {
    ClipboardWatcherDeps d;
    d.data_dir = dir_.path();
    d.state = state_;
    d.clock = clock_;
    // The lambda holds its own shared pointer to the counter, so a read made while the fixture is
    // being torn down still has a live target.
    d.read_settings = [reads = reads_] { reads->fetch_add(1); };
    return d;
  }
  // The watcher has loaded the file once it parks in its first sleep.
  void start(ClipboardWatcherDeps d) {
    spawn_clipboard_watcher(std::move(d));
    ASSERT_TRUE(clock_->wait_for_blocked_sleepers(1));
  }

  TempDir dir_;
  std::shared_ptr<FakeClock> clock_ = std::make_shared<FakeClock>();
  std::shared_ptr<SessionGlossaryState> state_ = std::make_shared<SessionGlossaryState>();
  std::shared_ptr<std::atomic<int>> reads_ = std::make_shared<std::atomic<int>>(0);
};

TEST_F(GlossaryWatcher, LoadsDistinctTermsOnceAndThenOnlyReadsTheSettings) {
  write_glossary(R"(["Kubernetes", "Kubernetes", "kubernetes"])");
  brindlow::testing::LogCapture logs;
  start(deps());
  // Duplicates are matched exactly: the repeated "Kubernetes" goes, the lower-case form stays,
  // hence 2 in the log line.
  EXPECT_EQ(state_->terms(), (std::vector<std::string>{"Kubernetes", "kubernetes"}));
  EXPECT_TRUE(logs.contains("[session_glossary] loaded 2 persisted terms from disk"));
  EXPECT_TRUE(logs.contains("[session_glossary] clipboard watcher started (2000ms interval)"));

  write_glossary(R"(["Later"])");
  clock_->advance(std::chrono::milliseconds(2000));
  // The watcher must be parked again before the next advance, so that two intervals give exactly
  // two settings reads.
  ASSERT_TRUE(clock_->wait_for_blocked_sleepers(1));
  clock_->advance(std::chrono::milliseconds(2000));
  ASSERT_TRUE(clock_->wait_for_blocked_sleepers(1));
  EXPECT_EQ(reads_->load(), 2);
  EXPECT_EQ(state_->terms().size(), 2u) << "the file is read once";

  // The watcher ends with its state.
  state_.reset();
  // The clock is not advanced after the reset, so the sleeper has to leave without its interval
  // running out.
  EXPECT_TRUE(brindlow::testing::wait_for([&] { return clock_->blocked_sleepers() == 0; }));
}

TEST_F(GlossaryWatcher, AnythingButAnArrayOfStringsIsAnEmptyGlossary) {
  // One wrong element rejects the whole array: ["a", 1] yields nothing, not "a".
  for (const char* text : {"[]", R"({"terms": ["a"]})", R"(["a", 1])", "[\"unterminated"}) {
    SCOPED_TRACE(text);
    write_glossary(text);
    EXPECT_TRUE(read_session_glossary(dir_ / "session_glossary.json").empty());
  }
  EXPECT_TRUE(read_session_glossary(dir_ / "missing.json").empty());

  write_glossary("{}");
  brindlow::testing::LogCapture logs;
  start(deps());
  EXPECT_TRUE(state_->terms().empty());
  EXPECT_FALSE(logs.contains("persisted terms"));
}

TEST_F(GlossaryWatcher, AnUnknownDataFolderWarnsAndStillStartsTheWatcher) {
  brindlow::testing::LogCapture logs;
  ClipboardWatcherDeps d = deps();
  d.data_dir.clear();
  d.data_dir_error = "no home folder is known";
  start(std::move(d));
  EXPECT_TRUE(logs.contains("[session_glossary] cannot resolve app data dir: no home folder is known"));
  EXPECT_TRUE(logs.contains("clipboard watcher started"));
}

TEST(SessionGlossaryTrigger, NeedsThreeTermsAndMatchesIgnoringCase) {
  SessionGlossaryState glossary;
  glossary.add_terms({"Kubernetes", "Sprint Review"});
  // Both terms occur in this text, yet two terms are below the minimum of three.
  EXPECT_FALSE(glossary.auto_llm_should_trigger("kubernetes sprint review"));
  glossary.add_terms({"Œuvre"});
  EXPECT_TRUE(glossary.auto_llm_should_trigger("Notes from the sprint review"));
  // Matching œ against Œ shows that case folding reaches beyond ASCII.
  EXPECT_TRUE(glossary.auto_llm_should_trigger("une œuvre"));
  EXPECT_FALSE(glossary.auto_llm_should_trigger("nothing here"));
}

}  // namespace
}  // namespace brindlow::text::vocabulary
