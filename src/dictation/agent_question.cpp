/*
 * Turns the text of a spoken question into one language-model request and reports its progress as
 * events for the overlay window. ask_agent checks text, provider and model in turn, announces the
 * pending question, blocks on the request and emits the outcome; each of its return paths first
 * ends the operation with the coordinator. The last event is stored under a mutex, so the
 * page-load hook can send it again to a page that was not yet listening.
 */
#include "dictation/agent_question.h"

#include "dictation/transcription_coordinator.h"
#include "common/log.h"
#include "common/unicode.h"
#include "llm/llm_client.h"

namespace brindlow::dictation::agent {

namespace {

const logging::Logger LOG("brindlow_app_lib::actions::agent");

using windows::agent_overlay::AgentResponseEvent;

constexpr const char* COMPLETED_DETAIL = "agent-completed";

// Does nothing when no coordinator is registered. A new early return in ask_agent must call this
// too, or the operation stays open.
void complete(const shell::AppHandle& app, std::uint64_t operation_id) {
  if (auto coordinator = app.try_state<TranscriptionCoordinator>()) {
    coordinator->complete_operation(app, operation_id, COMPLETED_DETAIL);
  }
}

}  // namespace

const char* const SYSTEM_PROMPT =
    "You are a helpful voice AI assistant integrated into a dictation app. The user spoke a voice command or "
    "question. Answer concisely and clearly in plain text without markdown formatting unless the user explicitly "
    "asks for it.";

AgentQuestion::AgentQuestion(std::function<settings::AppSettings()> read_settings)
    : read_settings_(std::move(read_settings)) {}

// Kept before it is sent, so that a page finishing its load meanwhile
// replays this event rather than the one before.
void AgentQuestion::emit(const shell::AppHandle& app, AgentResponseEvent event) {
  {
    // The lock covers only the copy and is released before the send, so sending never holds up a
    // replay on another thread.
    std::lock_guard lock(last_mutex_);
    last_ = event;
  }
  windows::agent_overlay::emit_agent_response(app, event);
}

void AgentQuestion::replay_last_response(const shell::AppHandle& app) const {
  std::optional<AgentResponseEvent> last;
  {
    std::lock_guard lock(last_mutex_);
    last = last_;
  }
  // Nothing has been emitted yet, as when the page loads before the first question.
  if (!last) return;
  (void)app.emit_to(windows::agent_overlay::AGENT_LABEL, "agent-response", windows::agent_overlay::to_json(*last));
}

void AgentQuestion::ask_agent(const shell::AppHandle& app, std::uint64_t operation_id, const std::string& text) {
  // Blank text ends the operation without an event or a window, so the previous event remains the
  // one to replay.
  if (unicode::trim_white_space(text).empty()) {
    complete(app, operation_id);
    return;
  }
  LOG.info("Agent mode: processing question ({} chars)", text.size());

  // Held for the whole call, because `provider` is a pointer obtained from this copy.
  const settings::AppSettings settings = read_settings_();
  const settings::PostProcessProvider* provider = settings.active_post_process_provider();
  if (!provider) {
    LOG.warn("Agent mode: no LLM provider configured");
    // Emitted before the window is shown: if showing it creates the page, the load finds this
    // event already stored.
    emit(app, AgentResponseEvent::failed(text, "No AI provider configured. Go to Settings \xE2\x86\x92 Processing to "
                                               "add one."));
    windows::agent_overlay::show_agent_overlay(app);
    complete(app, operation_id);
    return;
  }
  auto model_entry = settings.post_process_models.find(provider->id);
  // A missing entry becomes an empty string, so the test below covers both an absent and a blank
  // model.
  const std::string model = model_entry == settings.post_process_models.end() ? std::string() : model_entry->second;
  if (unicode::trim_white_space(model).empty()) {
    LOG.warn("Agent mode: no model configured for provider '{}'", provider->id);
    emit(app, AgentResponseEvent::failed(text, "No AI model selected. Go to Settings \xE2\x86\x92 Processing to "
                                               "choose a model."));
    windows::agent_overlay::show_agent_overlay(app);
    complete(app, operation_id);
    return;
  }
  auto key_entry = settings.post_process_api_keys.find(provider->id);
  // A missing key does not stop the question; the request is made with an empty one.
  std::string api_key = key_entry == settings.post_process_api_keys.end() ? std::string() : key_entry->second;

  // Sent before the blocking request, so the window shows the question during the wait.
  emit(app, AgentResponseEvent::pending(text));
  windows::agent_overlay::show_agent_overlay(app);

  auto answer = llm::send_chat_completion_with_schema(*provider, std::move(api_key), model, std::string(SYSTEM_PROMPT),
                                                      text, std::nullopt);
  if (answer.is_err()) {
    LOG.error("Agent mode LLM error: {}", answer.error());
    emit(app, AgentResponseEvent::failed(text, "AI error: " + answer.error()));
  } else if (answer->has_value()) {
    LOG.info("Agent mode: response received ({} chars)", (*answer)->size());
    emit(app, AgentResponseEvent::answered(text, **answer));
  } else {
    // A request that succeeds without any content is shown as an answer with this placeholder, not
    // as a failure.
    emit(app, AgentResponseEvent::answered(text, "(No response from AI)"));
  }
  complete(app, operation_id);
}

void handle_agent_page_load(const shell::AppHandle& app, const shell::PageLoadEvent& event) {
  if (event.label != windows::agent_overlay::AGENT_LABEL || event.stage != shell::PageLoadStage::Finished) return;
  if (auto agent = app.try_state<AgentQuestionSink>()) {
    // The agent is registered under its interface, which has to be narrowed to reach the replay;
    // another implementation is passed over.
    if (auto* question = dynamic_cast<AgentQuestion*>(agent.get())) question->replay_last_response(app);
  }
}

}  // namespace brindlow::dictation::agent
