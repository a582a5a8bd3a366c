#include "dictation/post_process_actions.h"

#include <gtest/gtest.h>

#include "post_processing_fixture.h"
#include "text/post_processing_prompts.h"
#include "support/log_capture.h"

namespace brindlow::dictation {
namespace {

using post_processing_tests::PostProcessingFixture;
using context::AppContextCategory;
using context::AppTranscriptionContext;
namespace prompts = text::post_processing;

class ActionsTest : public ::testing::Test, protected PostProcessingFixture {
 protected:
  // Reads the most recent request, so at least one must have been sent. The system prompt is
  // expected as the first message.
  std::string last_system_prompt(const testing::LlmStandIn& service) const {
    return service.chat_requests().back().body["messages"][0]["content"].get<std::string>();
  }
  std::string last_model(const testing::LlmStandIn& service) const {
    return service.chat_requests().back().body["model"].get<std::string>();
  }
};

TEST_F(ActionsTest, ProviderAndModelResolution) {
  auto s = snapshot();
  // An empty provider id is no provider: the active one serves, no fallback line.
  EXPECT_EQ(process_action(app, s, "hi", "Shorten", std::nullopt, std::string("")), "HI");
  // An unknown provider falls back to the active one.
  EXPECT_EQ(process_action(app, s, "hi", "Shorten", std::nullopt, std::string("missing")), "HI");
  // A blank model counts as absent; a padded one is sent as it is.
  EXPECT_EQ(process_action(app, s, "hi", "Shorten", std::string("   "), std::nullopt), "HI");
  // The blank model was replaced by the one configured for the active provider.
  EXPECT_EQ(last_model(stand_in), "stand-in-small");
  EXPECT_EQ(process_action(app, s, "hi", "Shorten", std::string(" llama-3.3-70b-versatile "), std::nullopt), "HI");
  EXPECT_EQ(last_model(stand_in), " llama-3.3-70b-versatile ");
  // The instruction comes after "TASK:" and the fixed editor rules follow it directly.
  EXPECT_EQ(last_system_prompt(stand_in), "TASK:\nShorten" + std::string(prompts::CONSERVATIVE_ACTION_EDITOR_PROMPT));
  // A prompt that is only the placeholder has no instruction: the default task.
  EXPECT_EQ(process_action(app, s, "hi", "${output}", std::nullopt, std::nullopt), "HI");
  EXPECT_EQ(last_system_prompt(stand_in), prompts::build_action_system_prompt(std::nullopt));
  // Five calls made five requests, so falling back from the unknown provider did not cost an
  // additional one.
  EXPECT_EQ(stand_in.chat_requests().size(), 5u);

  // Now the active id names no provider either, so an unknown override has nothing to fall back
  // on.
  s.post_process_provider_id = "gone";
  EXPECT_FALSE(process_action(app, s, "hi", "x", std::nullopt, std::string("missing")));
  EXPECT_FALSE(process_action(app, s, "hi", "x", std::nullopt, std::nullopt));
  s.post_process_provider_id = "custom";
  // The provider exists again but has no model, and the call names none, so there is nothing to
  // ask for.
  s.post_process_models.erase("custom");
  EXPECT_FALSE(process_action(app, s, "hi", "x", std::nullopt, std::nullopt));
  // The count has not moved: all three failures were decided before anything was sent.
  EXPECT_EQ(stand_in.chat_requests().size(), 5u);
}

TEST_F(ActionsTest, CloudProviderNeedsTheAccountAndSignsOutOnlyOnA401Status) {
  auto s = snapshot();
  s.post_process_provider_id = "brindlow-cloud";
  // Without an account token the step ends before a request is made, as the empty list below
  // confirms.
  EXPECT_FALSE(process_action(app, s, "hi", "x", std::nullopt, std::nullopt));
  EXPECT_TRUE(cloud_stand_in.chat_requests().empty());

  sign_in("account-token");
  EXPECT_EQ(process_action(app, s, "hi", "x", std::nullopt, std::nullopt), "HI");
  EXPECT_EQ(cloud_stand_in.chat_requests().back().raw.header("authorization"), "Bearer account-token");

  sign_in("expired-token");
  EXPECT_FALSE(process_action(app, s, "hi", "x", std::nullopt, std::nullopt));
  // The rejected token raises the event once. The count adds up over the test, so the later checks
  // for 1 mean that no further event came.
  EXPECT_EQ(fake_shell->events_named(CLOUD_SESSION_EXPIRED_EVENT).size(), 1u);

  // "401" inside another failure's body is not a sign-out.
  sign_in("account-token");
  // The status is 500 and the number 401 occurs only in the message, so a plain search of the
  // error text would sign the user out by mistake.
  cloud_stand_in.queue_chat_raw(500, R"({"error":{"message":"upstream said 401"}})");
  EXPECT_FALSE(process_action(app, s, "hi", "x", std::nullopt, std::nullopt));
  EXPECT_EQ(fake_shell->events_named(CLOUD_SESSION_EXPIRED_EVENT).size(), 1u);

  // Another provider's 401 never signs the account out.
  auto other = snapshot();
  // The active provider in the snapshot is "custom"; its bad key makes that service refuse while
  // the cloud account stays signed in.
  other.post_process_api_keys["custom"] = "wrong";
  EXPECT_FALSE(process_action(app, other, "hi", "x", std::nullopt, std::nullopt));
  EXPECT_EQ(fake_shell->events_named(CLOUD_SESSION_EXPIRED_EVENT).size(), 1u);

  // The number counts only where the message states the HTTP status, in either of two wordings. In
  // the body after another status, or as a port, it means nothing.
  EXPECT_TRUE(is_unauthorized_failure("API request failed with status 401 Unauthorized: x"));
  EXPECT_TRUE(is_unauthorized_failure("Gemini API error: Gemini API error (401 Unauthorized): x"));
  EXPECT_FALSE(is_unauthorized_failure("API request failed with status 500 Internal Server Error: 401"));
  EXPECT_FALSE(is_unauthorized_failure("HTTP request failed: port 401"));
}

TEST_F(ActionsTest, RepliesThatCleanToNothingAreNoResult) {
  const auto s = snapshot();
  // The reply consists of invisible characters alone. Cleaning removes them, and the empty
  // remainder counts as no result, so it cannot replace the dictated text.
  stand_in.queue_chat_content("\xE2\x80\x8B\xEF\xBB\xBF");
  EXPECT_FALSE(process_action(app, s, "hi", "x", std::nullopt, std::nullopt));
  // The literal is split before "b" because a hex escape takes in every hex digit that follows it,
  // and "b" is one.
  stand_in.queue_chat_content("a\xE2\x80\x8B" "b");
  EXPECT_EQ(process_action(app, s, "hi", "x", std::nullopt, std::nullopt), "ab");
  // A reply that carries no content at all is handled like an empty one.
  stand_in.queue_chat_content(std::nullopt);
  EXPECT_FALSE(process_action(app, s, "hi", "x", std::nullopt, std::nullopt));
}

TEST_F(ActionsTest, StandardStepPromptsAndSkips) {
  auto s = snapshot();
  const AppTranscriptionContext chat{"chat", "t", AppContextCategory::Chat, /*code_language=*/std::nullopt};
  EXPECT_EQ(post_process_transcription(app, s, "hello", chat, std::string("French")), "HELLO");
  // Fixes the order of the added parts: fidelity rules, then the language hint, then the hint for
  // the kind of application. The model name is passed too, since the composition may depend on it.
  EXPECT_EQ(last_system_prompt(stand_in),
            prompts::compose_standard_system_prompt_for_model(
                "Clean up:",
                {prompts::FIDELITY_FIRST_RULES, prompts::language_correction_hint("French"),
                 prompts::app_context_hint(AppContextCategory::Chat)},
                "stand-in-small"));

  // No selected prompt: nothing outside e-mail, the built-in prompt inside it.
  s.post_process_selected_prompt_id.reset();
  EXPECT_FALSE(post_process_transcription(app, s, "hello", chat, std::nullopt));
  const AppTranscriptionContext mail{"mail", "t", AppContextCategory::Email, /*code_language=*/std::nullopt};
  EXPECT_EQ(post_process_transcription(app, s, "hello", mail, std::nullopt), "HELLO");
  // No language was given, so the language hint is left out and not sent empty.
  EXPECT_EQ(last_system_prompt(stand_in),
            prompts::compose_standard_system_prompt_for_model(
                prompts::build_system_prompt(prompts::EMAIL_AUTO_FALLBACK_PROMPT),
                {prompts::FIDELITY_FIRST_RULES, prompts::app_context_hint(AppContextCategory::Email)},
                "stand-in-small"));

  // A blank prompt is skipped; a prompt that is only the placeholder is not.
  s.post_process_selected_prompt_id = "p1";
  s.post_process_prompts = {{"p1", "Blank", "   "}};
  EXPECT_FALSE(post_process_transcription(app, s, "hello", std::nullopt, std::nullopt));
  s.post_process_prompts = {{"p1", "Only", " ${output} "}};
  EXPECT_EQ(post_process_transcription(app, s, "hello", std::nullopt, std::nullopt), "HELLO");
  // Removing the placeholder leaves no instruction, so the standard prompt takes its place.
  // Without an application or a language, only the fidelity rules are added.
  EXPECT_EQ(last_system_prompt(stand_in),
            std::string(prompts::STANDARD_POST_PROCESS_PROMPT) + "\n\n" + std::string(prompts::FIDELITY_FIRST_RULES));
  // A selected id that matches no prompt skips the step; the remaining prompt is not used in its
  // place.
  s.post_process_selected_prompt_id = "nope";
  EXPECT_FALSE(post_process_transcription(app, s, "hello", std::nullopt, std::nullopt));
  // Three of the six calls reached the service: chat, e-mail and the prompt with only the
  // placeholder. The skipped ones sent nothing.
  EXPECT_EQ(stand_in.chat_requests().size(), 3u);
}

TEST_F(ActionsTest, CloudInEmailUsesTheEmailModel) {
  auto s = snapshot();
  s.post_process_provider_id = "brindlow-cloud";
  const AppTranscriptionContext mail{"mail", "t", AppContextCategory::Email, /*code_language=*/std::nullopt};
  EXPECT_FALSE(post_process_transcription(app, s, "hello", mail, std::nullopt));  // not signed in
  sign_in("account-token");
  EXPECT_EQ(post_process_transcription(app, s, "hello", mail, std::nullopt), "HELLO");
  // The e-mail model replaces the configured one, and this needs both the cloud provider and an
  // e-mail application.
  EXPECT_EQ(last_model(cloud_stand_in), CLOUD_EMAIL_MODEL);
  // With no model configured the step skips before the substitution.
  s.post_process_models.erase("brindlow-cloud");
  EXPECT_FALSE(post_process_transcription(app, s, "hello", mail, std::nullopt));
  EXPECT_EQ(cloud_stand_in.chat_requests().size(), 1u);
}

TEST_F(ActionsTest, StructuredOutputAndItsFallback) {
  auto s = snapshot();
  // This flag on the provider makes the step ask for a JSON reply through response_format.
  s.post_process_providers[0].supports_structured_output = true;
  stand_in.queue_chat_content(R"({"transcription":"Clean text\u200b"})");
  EXPECT_EQ(post_process_transcription(app, s, "clean text", std::nullopt, std::nullopt), "Clean text");
  EXPECT_TRUE(stand_in.chat_requests().back().body.contains("response_format"));

  // A failed structured request is followed by exactly one plain request
  // with the same prompts.
  stand_in.queue_chat_raw(400, R"({"error":{"message":"response_format is not supported"}})");
  EXPECT_EQ(post_process_transcription(app, s, "again", std::nullopt, std::nullopt), "AGAIN");
  auto requests = stand_in.chat_requests();
  // Index 0 is the structured success, 1 the refused structured request and 2 the plain repeat.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_FALSE(requests[2].body.contains("response_format"));
  EXPECT_EQ(requests[2].body["messages"], requests[1].body["messages"]);

  // An unusable structured reply ends the step without a plain request; an
  // empty transcription never wipes the dictation.
  {
    testing::LogCapture logs;
    // This request succeeds over HTTP, but its content is not JSON. Only a failed request leads to
    // the plain repeat, not a bad reply.
    stand_in.queue_chat_content("plain words");
    EXPECT_FALSE(post_process_transcription(app, s, "x", std::nullopt, std::nullopt));
    EXPECT_TRUE(logs.contains("Failed to parse structured output JSON: invalid JSON at byte "));
    EXPECT_FALSE(logs.contains("plain"));  // the reply is a rewrite of dictated text
  }
  stand_in.queue_chat_content(R"({"transcription":""})");
  EXPECT_FALSE(post_process_transcription(app, s, "x", std::nullopt, std::nullopt));
  // Valid JSON without the expected key is no more usable than broken JSON.
  stand_in.queue_chat_content(R"({"text":"x"})");
  EXPECT_FALSE(post_process_transcription(app, s, "x", std::nullopt, std::nullopt));
  // Three earlier requests and one for each of the three unusable replies: none of those was
  // repeated.
  EXPECT_EQ(stand_in.chat_requests().size(), 6u);
}

TEST_F(ActionsTest, VoiceToCodeModelAndCredential) {
  auto s = snapshot();
  s.voice_to_code_model = " coder-model ";
  // Voice to code brings its own system prompt, so it works with no user prompts stored.
  s.post_process_prompts = {};
  EXPECT_EQ(voice_to_code_completion(app, s, "add a loop"), "ADD A LOOP");
  // Unlike the model passed to process_action, this setting is trimmed before it is sent.
  EXPECT_EQ(last_model(stand_in), "coder-model");
  EXPECT_EQ(last_system_prompt(stand_in), prompts::VOICE_TO_CODE_SYSTEM_PROMPT);
  // An empty setting falls back to the model configured for the provider.
  s.voice_to_code_model = "";
  EXPECT_EQ(voice_to_code_completion(app, s, "add a loop"), "ADD A LOOP");
  EXPECT_EQ(last_model(stand_in), "stand-in-small");

  s.post_process_provider_id = "brindlow-cloud";
  // The cloud account is required on this path as well; the same call succeeds once a token is
  // stored.
  EXPECT_FALSE(voice_to_code_completion(app, s, "add a loop"));
  sign_in("account-token");
  EXPECT_EQ(voice_to_code_completion(app, s, "add a loop"), "ADD A LOOP");
  EXPECT_EQ(cloud_stand_in.chat_requests().back().raw.header("authorization"), "Bearer account-token");
}

}  // namespace
}  // namespace brindlow::dictation
