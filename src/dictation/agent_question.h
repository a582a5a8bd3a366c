#pragma once
// The agent question: a dictation made with the "agent_key" binding is a
// spoken question for the language-model provider configured for
// post-processing; the answer is shown in the agent answer window through
// the "agent-response" event (pending, then answered or failed). Nothing
// is inserted or saved, and the operation always ends with
// `complete_operation` "agent-completed".
//
// Configuration problems and request failures reach the user only through
// the event and the window: they are not runtime errors.
//
// Threads: `ask_agent` runs in the stop pipeline task and blocks it for the
// language-model request; the window work goes to the main thread.
//
// Log target: "brindlow_app_lib::actions::agent". The question and the
// answer are never logged, only their lengths.

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "dictation/dictation_seams.h"
#include "windows/agent_window.h"
#include "settings/app_settings.h"
#include "shell/shell.h"

namespace brindlow::dictation::agent {

extern const char* const SYSTEM_PROMPT;

class AgentQuestion final : public AgentQuestionSink {
 public:
  // `read_settings` is required: the settings with the API keys filled
  // from the secret store, read fresh for each question.
  explicit AgentQuestion(std::function<settings::AppSettings()> read_settings);

  void ask_agent(const shell::AppHandle& app, std::uint64_t operation_id, const std::string& text) override;

  // Sends the last "agent-response" again to the agent window alone. The
  // window is created on the first question and its page starts listening
  // only once loaded; an event sent meanwhile would leave it blank, so the
  // page load calls this.
  void replay_last_response(const shell::AppHandle& app) const;

 private:
  void emit(const shell::AppHandle& app, windows::agent_overlay::AgentResponseEvent event);

  std::function<settings::AppSettings()> read_settings_;
  mutable std::mutex last_mutex_;
  std::optional<windows::agent_overlay::AgentResponseEvent> last_;
};

// For the shell's page-load hook: replays the last answer when the page of
// the agent window has finished loading; does nothing for other windows or
// without a registered AgentQuestion.
void handle_agent_page_load(const shell::AppHandle& app, const shell::PageLoadEvent& event);

}  // namespace brindlow::dictation::agent
