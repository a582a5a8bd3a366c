#pragma once
// The session glossary: terms read once from "session_glossary.json" in the
// data folder (a JSON array of strings) by a background thread started at
// start-up, then held unchanged for the process. The transcription request
// scores them as key terms; the dictation pipeline lets them decide whether
// the language-model step runs by itself. Nothing in the application writes
// the file.
//
// Until the thread has loaded the file, readers see an empty glossary.
//
// Thread-safety: the state's lock guards its term set; readers take copies.
// The watcher thread holds the state only weakly and ends when the state
// is destroyed (in the application it lives as long as the process).

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "common/clock.h"

namespace brindlow::text::vocabulary {

inline constexpr std::string_view SESSION_GLOSSARY_FILE_NAME = "session_glossary.json";
inline constexpr std::chrono::milliseconds CLIPBOARD_WATCHER_INTERVAL{2000};
// Fewer glossary terms than this never start the language-model step.
inline constexpr std::size_t AUTO_LLM_MIN_GLOSSARY_TERMS = 3;

class SessionGlossaryState {
 public:
  SessionGlossaryState() : stop_(std::make_shared<StopSignal>()) {}
  ~SessionGlossaryState() { stop_->request_stop(); }
  SessionGlossaryState(const SessionGlossaryState&) = delete;
  SessionGlossaryState& operator=(const SessionGlossaryState&) = delete;

  // The terms in byte order.
  std::vector<std::string> terms() const;
  // Adds the terms (unique by exact bytes); answers how many distinct
  // terms they were.
  std::size_t add_terms(const std::vector<std::string>& terms);
  // With 3 terms or more: whether one of them, in full Unicode lower case,
  // occurs in the lower-cased text.
  bool auto_llm_should_trigger(std::string_view text) const;

  // Requested when the state goes; the watcher sleeps on it.
  const std::shared_ptr<StopSignal>& stop_signal() const { return stop_; }

 private:
  mutable std::mutex mutex_;
  std::unordered_set<std::string> terms_;
  std::shared_ptr<StopSignal> stop_;
};

// The terms of a glossary file; empty when it is missing, unreadable or not
// a JSON array of strings.
std::vector<std::string> read_session_glossary(const std::filesystem::path& file);

struct ClipboardWatcherDeps {
  std::filesystem::path data_dir;  // empty: the folder could not be resolved
  std::string data_dir_error;      // why, for the warning
  std::weak_ptr<SessionGlossaryState> state;
  // Read (and dropped) at each wake-up, as the settings read repairs and
  // persists the settings file on its own.
  std::function<void()> read_settings;
  std::shared_ptr<Clock> clock;
  std::chrono::milliseconds interval = CLIPBOARD_WATCHER_INTERVAL;
};

// Starts the detached watcher thread: it loads the glossary file into the
// state, logs that it started, then wakes every interval to read the
// settings until the state is gone.
void spawn_clipboard_watcher(ClipboardWatcherDeps deps);

}  // namespace brindlow::text::vocabulary
