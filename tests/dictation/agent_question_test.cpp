// The agent question against the language-model stand-in: the provider and
// model lookup, the request, the "agent-response" sequence and the window;
// and a whole dictation on the agent binding, which ends as
// "agent-completed" with nothing inserted or saved.
#include "dictation/agent_question.h"

#include <gtest/gtest.h>

#include "dictation/dictation_app.h"
#include "dictation/dictation_start.h"
#include "dictation/dictation_stop.h"
#include "stores/history.h"
#include "support/llm_stand_in.h"
#include "support/loopback_http_server.h"
#include "support/wait.h"

namespace brindlow::dictation::agent {
namespace {

struct AgentRig {
  testing::LogCapture logs;
  testing::LlmStandIn llm;
  std::shared_ptr<shell::fake::FakeShell> fake = std::make_shared<shell::fake::FakeShell>();
  shell::AppHandle app{fake};
  settings::AppSettings settings;

  AgentRig() {
    // Lets the tests look at the window straight after ask_agent returns, without waiting.
    fake->set_run_main_tasks_immediately(true);
    settings.post_process_providers = {
        settings::PostProcessProvider{
            .id = "openai", .label = "OpenAI", .base_url = "http://127.0.0.1:9/v1", .models_endpoint = std::nullopt},
        settings::PostProcessProvider{
            .id = "custom", .label = "Custom", .base_url = llm.base_url(), .models_endpoint = std::nullopt}};
    settings.post_process_provider_id = "custom";
    settings.post_process_models = {{"custom", "stand-in-small"}};
    settings.post_process_api_keys = {{"custom", "sk-test"}};
  }
  // The settings are read through a callback and handed over as a copy at each call, so changes
  // made to the rig beforehand are seen. The callback holds a pointer to the rig, which must
  // outlive the question.
  AgentQuestion question() {
    return AgentQuestion([this] { return settings; });
  }
  // Returns the payloads as text in the order they were emitted, so one comparison checks their
  // number, order and content, including nulls.
  std::vector<std::string> responses() const {
    std::vector<std::string> out;
    for (const auto& e : fake->events_named("agent-response")) out.push_back(e.payload.dump());
    return out;
  }
  bool window_shown() const {
    auto window = fake->fake_window("agent_overlay");
    return window && window->visible();
  }
};

TEST(AgentQuestion, TheAnswerFollowsThePendingFormInTheShownWindow) {
  AgentRig rig;
  // The answer has to be queued before the question is asked, because the request is made inside
  // that call.
  rig.llm.queue_chat_content("It is noon.");
  rig.question().ask_agent(rig.app, 7, "  what time is it ");
  // Null in both response and error is what marks the pending form; the second event repeats the
  // question and fills in the answer.
  EXPECT_EQ(rig.responses(),
            (std::vector<std::string>{R"({"question":"  what time is it ","response":null,"error":null})",
                                      R"({"question":"  what time is it ","response":"It is noon.","error":null})"}));
  EXPECT_TRUE(rig.window_shown());
  auto requests = rig.llm.chat_requests();
  // Stops the test here if the count is wrong, since the next line indexes the first request.
  ASSERT_EQ(requests.size(), 1u);
  const auto& body = requests[0].body;
  EXPECT_EQ(body["model"], "stand-in-small");
  EXPECT_EQ(body["messages"][0]["content"],
            "You are a helpful voice AI assistant integrated into a dictation app. The user spoke a voice command or "
            "question. Answer concisely and clearly in plain text without markdown formatting unless the user "
            "explicitly asks for it.");
  EXPECT_EQ(body["messages"][1]["content"], "  what time is it ") << "the question goes out untrimmed";
  // The count includes the blanks: two before, fifteen characters of question and one after make
  // 18.
  EXPECT_TRUE(rig.logs.contains("Agent mode: processing question (18 chars)"));
  EXPECT_TRUE(rig.logs.contains("Agent mode: response received (11 chars)"));
  // The log may tell how long the question was but not what was said, so no message may contain
  // its words.
  for (const auto& message : rig.logs.messages()) EXPECT_EQ(message.find("what time"), std::string::npos) << message;
}

// Each row gets a fresh rig, changes it and asks the same one-letter question. A problem must end
// as an error or a substitute answer in the window and never as a runtime-error event.
TEST(AgentQuestion, ProblemsAreShownInTheWindowNotRaised) {
  struct Case {
    const char* what;
    std::function<void(AgentRig&)> arrange;
    // The last row uses a named raw-string delimiter because its text has a closing bracket
    // directly followed by a quote, which would end a plain raw string early.
    std::vector<std::string> expected;
    const char* expected_log;
  };
  // The first two rows fail before a request is made, so they emit a single event and no pending
  // form. The last two get as far as the request and emit the pending form first. An unknown
  // provider id does not fall back to another entry, and a model name of blanks counts as none.
  const Case cases[] = {
      {"the selected provider is not in the list although others are",
       [](AgentRig& r) { r.settings.post_process_provider_id = "anthropic"; },
       {R"({"question":"q","response":null,"error":"No AI provider configured. Go to Settings → Processing to add one."})"},
       "Agent mode: no LLM provider configured"},
      {"a model of blanks", [](AgentRig& r) { r.settings.post_process_models = {{"custom", "   "}}; },
       {R"({"question":"q","response":null,"error":"No AI model selected. Go to Settings → Processing to choose a model."})"},
       "Agent mode: no model configured for provider 'custom'"},
      {"the request fails", [](AgentRig& r) { r.llm.queue_chat_raw(500, R"({"error":{"message":"down"}})"); },
       {R"({"question":"q","response":null,"error":null})"}, "Agent mode LLM error: "},
      {"no usable answer", [](AgentRig& r) { r.llm.queue_chat_content(std::nullopt); },
       {R"({"question":"q","response":null,"error":null})",
        R"json({"question":"q","response":"(No response from AI)","error":null})json"},
       "Agent mode: processing question (1 chars)"},
  };
  for (const auto& c : cases) {
    AgentRig rig;
    c.arrange(rig);
    rig.question().ask_agent(rig.app, 1, "q");
    auto responses = rig.responses();
    // The client's own wording is not fixed here, so this row checks the prefix and the status
    // code instead of the whole text.
    if (std::string(c.what) == "the request fails") {
      // The pending form first, then the client's error behind "AI error: ".
      ASSERT_EQ(responses.size(), 2u);
      EXPECT_EQ(responses[0], c.expected[0]);
      EXPECT_NE(responses[1].find(R"("response":null,"error":"AI error: )"), std::string::npos) << responses[1];
      EXPECT_NE(responses[1].find("500"), std::string::npos) << responses[1];
    } else {
      EXPECT_EQ(responses, c.expected) << c.what;
    }
    EXPECT_TRUE(rig.window_shown()) << c.what;
    EXPECT_TRUE(rig.logs.contains(c.expected_log)) << c.what;
    EXPECT_TRUE(rig.fake->events_named("runtime-error").empty()) << c.what;
  }
}

TEST(AgentQuestion, ABlankQuestionShowsNothing) {
  AgentRig rig;
  // Blanks matter only for this decision: a question made of nothing else is dropped before any
  // event, window or request, while one with text is sent on with its blanks intact.
  rig.question().ask_agent(rig.app, 1, " \n\t ");
  EXPECT_TRUE(rig.fake->emitted().empty());
  EXPECT_TRUE(rig.fake->created_labels().empty());
  EXPECT_TRUE(rig.llm.chat_requests().empty());
}

// The window is made on the first question and hears nothing until its page
// has loaded: the load gets the last event again, to that window alone.
TEST(AgentQuestion, ThePageLoadReplaysTheLastEventToTheAgentWindow) {
  AgentRig rig;
  // Shared, because the app holds it as the managed sink while the test still asks through it. The
  // page-load handler receives just the app and so has to find the question there.
  auto question = std::make_shared<AgentQuestion>([&rig] { return rig.settings; });
  rig.app.manage<AgentQuestionSink>(question);
  handle_agent_page_load(rig.app, {"agent_overlay", "brindlow-app://localhost/src/agent/index.html",
                                   shell::PageLoadStage::Finished});
  EXPECT_TRUE(rig.fake->emitted().empty()) << "nothing asked yet: nothing to replay";

  rig.llm.queue_chat_content("Paris.");
  question->ask_agent(rig.app, 3, "capital of France");
  // Removes the events of the question itself, so that whatever is emitted from here on comes from
  // a page load.
  rig.fake->clear_emitted();
  // Each pair gets one half right: the agent window before its load has finished, and a finished
  // load in another window. Neither may trigger the replay.
  for (const auto& [label, stage] : std::vector<std::pair<std::string, shell::PageLoadStage>>{
           {"agent_overlay", shell::PageLoadStage::Started}, {"main", shell::PageLoadStage::Finished}}) {
    handle_agent_page_load(rig.app, {label, "brindlow-app://localhost/x", stage});
  }
  EXPECT_TRUE(rig.fake->emitted().empty());
  handle_agent_page_load(rig.app, {"agent_overlay", "brindlow-app://localhost/src/agent/index.html",
                                   shell::PageLoadStage::Finished});
  auto emitted = rig.fake->emitted();
  ASSERT_EQ(emitted.size(), 1u);
  EXPECT_EQ(emitted[0].target, std::optional<std::string>("agent_overlay"));
  EXPECT_EQ(emitted[0].name, "agent-response");
  // The replay carries the final form with the answer, not the pending form that was emitted
  // before it.
  EXPECT_EQ(emitted[0].payload.dump(), R"({"question":"capital of France","response":"Paris.","error":null})");
}

// A whole dictation on the agent binding through the program's start-up:
// the cloud recogniser hears the question, the stand-in answers it.
TEST(AgentQuestion, ADictationOnTheAgentBindingIsAnsweredAndCompleted) {
  // Two servers keep the roles apart: one turns the audio into text, the other answers the
  // question. Their addresses go into different provider entries below.
  testing::LlmStandIn llm;
  testing::LoopbackHttpServer stt;
  stt.serve_audio_transcriptions("/llm/v1/audio/transcriptions", {"agent-test-token", 200, R"({"text":" how far is the moon "})"});
  llm.queue_chat_content("About 384,000 km.");
  DictationApp d([&](settings::AppSettings& s) {
    s.transcription_engine_mode = settings::TranscriptionEngineMode::GroqCloud;
    s.post_process_providers = {
        settings::PostProcessProvider{
            .id = "brindlow-cloud", .label = "Cloud", .base_url = stt.url("/llm/v1"), .models_endpoint = std::nullopt},
        settings::PostProcessProvider{
            .id = "custom", .label = "Custom", .base_url = llm.base_url(), .models_endpoint = std::nullopt}};
    s.post_process_provider_id = "custom";
    s.post_process_models = {{"custom", "stand-in-small"}};
    s.post_process_api_keys = {{"custom", "sk-test"}};
    s.paste_delay_ms = 0;
  });
  // Has to be replaced before recording starts. The token must equal the one given to the
  // recogniser's server above.
  d.app.try_state<DictationFacilities>()->read_cloud_token = [] {
    return Result<std::optional<std::string>>(std::optional<std::string>("agent-test-token"));
  };
  start_transcription_action(d.app, "agent_key");
  ASSERT_EQ(d.stage(), State::Recording);
  auto stream = d.host->last_stream();
  ASSERT_TRUE(stream);
  // Fifty blocks of 480 samples make 24'000 samples of a tone with amplitude 0.3, so the recording
  // is neither empty nor silent when it is stopped.
  std::vector<float> block(480);
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = 0.3f * std::sin(static_cast<float>(i) * 0.2f);
  for (int n = 0; n < 50; ++n) stream->play(block);
  stop_transcription_action(d.app, "agent_key", false);

  // The work goes on after the stop call returns, so the test waits up to ten seconds for the last
  // lifecycle detail. On a timeout the message shows how far the dictation came.
  ASSERT_TRUE(testing::wait_for([&] {
    auto details = d.lifecycle_details();
    return !details.empty() && details.back() == "completed:agent-completed";
  }, std::chrono::seconds(10))) << (d.lifecycle_details().empty() ? "" : d.lifecycle_details().back());
  auto responses = d.fake->events_named("agent-response");
  ASSERT_EQ(responses.size(), 2u);
  // The recogniser's text has blanks around it, so the test looks for the words inside the
  // question; the second event must then repeat that question exactly.
  EXPECT_NE(responses[0].payload["question"].get<std::string>().find("how far is the moon"), std::string::npos);
  EXPECT_TRUE(responses[0].payload["response"].is_null());
  EXPECT_TRUE(responses[0].payload["error"].is_null());
  EXPECT_EQ(responses[1].payload["question"], responses[0].payload["question"]);
  EXPECT_EQ(responses[1].payload["response"], "About 384,000 km.");
  // The window is waited for separately, as its appearance is not tied to the completed event
  // checked above.
  EXPECT_TRUE(testing::wait_for([&] {
    auto window = d.fake->fake_window("agent_overlay");
    return window && window->visible();
  }));
  EXPECT_TRUE(d.clipboard->writes().empty()) << "an answer is shown, not inserted";
  EXPECT_TRUE(d.keyboard->lines().empty());
  EXPECT_TRUE(d.fake->events_named("pipeline-profile").empty());
  // Reads the history through the app's own manager, so an entry saved anywhere along the
  // dictation would be found.
  auto history = d.app.try_state<stores::HistoryManager>()->get_history_entries();
  ASSERT_TRUE(history.is_ok());
  EXPECT_TRUE(history->empty());
}

}  // namespace
}  // namespace brindlow::dictation::agent
