// The cloud speech-to-text request against a loopback endpoint that reads
// the multipart form the way the real service does: its fields, file, token
// and every error text, plus the pieces it is built from.
#include "speech/brindlow_cloud.h"

#include <gtest/gtest.h>

#include "settings/defaults.h"
#include "support/log_capture.h"
#include "support/loopback_http_server.h"

namespace brindlow::speech::cloud {
namespace {

// The token the loopback endpoints are set up to accept; another one is answered with 401.
constexpr const char* CLOUD_TOKEN = "session-token-123";

// Settings with untidy values on purpose: slashes at the end of the base address, spaces around
// the language and a blank custom word. A test that uploads with them also checks that each is
// cleaned up before it reaches the request.
settings::AppSettings cloud_settings(const testing::LoopbackHttpServer& server) {
  settings::AppSettings s = settings::get_default_settings();
  s.post_process_providers = {settings::PostProcessProvider{.id = "brindlow-cloud",
                                                            .label = "Cloud",
                                                            .base_url = server.url("/llm/v1") + "//",
                                                            .models_endpoint = std::nullopt}};
  s.selected_language = " fr ";
  s.custom_words = {"Kubernetes", "  ", "Brindlow"};
  return s;
}

// A reader that returns the same answer each time. An empty optional is a successful read that
// found no token, which is different from a reader that fails.
TokenReader token(std::optional<std::string> value) {
  return [value]() -> Result<std::optional<std::string>> { return value; };
}

// Reads one little-endian 16-bit sample after the 44-byte header; index 3 is at bytes 50 and 51.
// The casts to unsigned char keep a byte of 0x80 or more from being sign-extended: 0x01 and 0x80
// combine to 0x8001, which is -32767. The caller must pass an index that lies within the data.
std::int16_t sample_at(const std::string& wav, std::size_t index) {
  const auto lo = static_cast<unsigned char>(wav[44 + 2 * index]);
  const auto hi = static_cast<unsigned char>(wav[45 + 2 * index]);
  return static_cast<std::int16_t>(lo | (hi << 8));
}

TEST(BrindlowCloud, UploadsTheRecordingAsTheServiceExpectsIt) {
  testing::LoopbackHttpServer server;
  server.serve_audio_transcriptions("/llm/v1/audio/transcriptions",
                                    {CLOUD_TOKEN, 200, R"({"text":"  bonjour tout le monde ","x_extra":1})",
                                     {{"x-brindlow-asr-total-ms", "412"}, {"x-brindlow-asr-provider-ms", "300"}}});
  testing::LogCapture logs;
  // 16000 samples of two bytes each make 32000 bytes, and the header brings the file to the 32044
  // that the log line reports.
  const std::vector<float> samples(16000, 0.25f);
  auto text = transcribe_with_brindlow_cloud(samples, cloud_settings(server), token(CLOUD_TOKEN));
  ASSERT_TRUE(text.is_ok()) << text.error();
  // The spaces around the text are trimmed, and the unknown x_extra field in the answer is
  // ignored.
  EXPECT_EQ(*text, "bonjour tout le monde");

  auto uploads = server.transcription_uploads();
  ASSERT_EQ(uploads.size(), 1u);
  std::vector<std::string> names;
  for (const auto& [name, value] : uploads[0].fields) names.push_back(name);
  // The parts are compared in the order they were sent, so moving or adding one fails here.
  EXPECT_EQ(names, (std::vector<std::string>{"file", "response_format", "temperature", "language", "prompt"}));
  EXPECT_EQ(uploads[0].file_name, "brindlow-dictation.wav");
  EXPECT_EQ(uploads[0].file_content_type, "audio/wav");
  EXPECT_EQ(uploads[0].file_bytes.size(), 44u + 32000u);
  EXPECT_EQ(uploads[0].field("temperature"), std::optional<std::string>("0"));
  EXPECT_EQ(uploads[0].field("language"), std::optional<std::string>("fr"));
  // The blank word between the two terms leaves no empty entry or doubled comma.
  EXPECT_EQ(uploads[0].field("prompt"),
            std::optional<std::string>("Preserve recruiter names, company names, job titles, product names, and these "
                                       "custom terms exactly when spoken: Kubernetes, Brindlow"));
  EXPECT_TRUE(logs.contains("[cloud-asr] status=200 OK audio_bytes=32044 "));
  EXPECT_TRUE(logs.contains(" backend_total_ms=412 provider_ms=300"));
  // Neither the token nor the dictated words may appear in any log line, including those that
  // carry the timing figures.
  for (const auto& line : logs.messages()) {
    EXPECT_EQ(line.find(CLOUD_TOKEN), std::string::npos) << line;
    EXPECT_EQ(line.find("bonjour"), std::string::npos) << line;
  }
}

TEST(BrindlowCloud, EveryFailureHasItsOwnText) {
  testing::LoopbackHttpServer server;
  // These three endpoints answer 200 with an unusable body, so a success status alone is not
  // enough: the text must be present, appear once and contain more than spaces.
  server.serve_audio_transcriptions("/ok/audio/transcriptions", {CLOUD_TOKEN, 200, R"({"text":"   "})", {}});
  server.serve_audio_transcriptions("/odd/audio/transcriptions", {CLOUD_TOKEN, 200, R"({"transcript":"hi"})", {}});
  server.serve_audio_transcriptions("/twice/audio/transcriptions",
                                    {CLOUD_TOKEN, 200, R"({"text":"a","text":"b"})", {}});
  struct Case {
    const char* base;
    TokenReader read_token;
    std::string expected;
  };
  // The first two cases fail while the token is being read, the third is refused by the server,
  // and the rest fail on the content of the answer.
  const std::vector<Case> cases = {
      {"/ok", token(std::nullopt), "Brindlow Cloud requires sign-in"},
      {"/ok", [] { return Result<std::optional<std::string>>(err("keyring locked")); },
       "Failed to read Brindlow Cloud session: keyring locked"},
      {"/ok", token("wrong-token"),
       R"(Brindlow Cloud transcription failed with status 401 Unauthorized: {"error":{"message":"Invalid API key","type":"invalid_request_error"}})"},
      {"/ok", token(CLOUD_TOKEN), "Brindlow Cloud returned an empty transcription"},
      {"/odd", token(CLOUD_TOKEN), "Failed to parse Brindlow Cloud response: missing field `text`"},
      {"/twice", token(CLOUD_TOKEN), "Failed to parse Brindlow Cloud response: duplicate field `text`"},
  };
  for (const auto& c : cases) {
    settings::AppSettings s = cloud_settings(server);
    s.post_process_providers[0].base_url = server.url(c.base);
    auto text = transcribe_with_brindlow_cloud(std::vector<float>(800, 0.1f), s, c.read_token);
    ASSERT_TRUE(text.is_err()) << c.expected;
    // Only the start is compared, so detail that follows the expected text does not matter.
    EXPECT_EQ(text.error().substr(0, c.expected.size()), c.expected);
  }
}

// Plain http is accepted for the loopback server in the other tests, so the rule depends on the
// host as well as on the scheme. The error names the full request address, not just the configured
// base.
TEST(BrindlowCloud, TheTokenNeverTravelsUnencryptedOffThisMachine) {
  settings::AppSettings s = settings::get_default_settings();
  s.post_process_providers = {settings::PostProcessProvider{.id = "brindlow-cloud",
                                                            .label = "Cloud",
                                                            .base_url = "http://example.com/llm/v1",
                                                            .models_endpoint = std::nullopt}};
  auto text = transcribe_with_brindlow_cloud(std::vector<float>(800, 0.1f), s, token(CLOUD_TOKEN));
  ASSERT_TRUE(text.is_err());
  EXPECT_EQ(text.error(), "Brindlow Cloud needs a secure (https) address: http://example.com/llm/v1/audio/transcriptions");
}

TEST(BrindlowCloudRequestParts, TheEndpointComesFromTheProviderEntry) {
  const auto provider = [](const char* id, const char* base_url) {
    return settings::PostProcessProvider{.id = id, .label = "", .base_url = base_url, .models_endpoint = std::nullopt};
  };
  const std::string fallback = std::string(default_cloud_base_url()) + "/audio/transcriptions";
  // Outer spaces go first and then all the trailing slashes, so the path is joined with exactly
  // one.
  EXPECT_EQ(brindlow_cloud_audio_transcriptions_url({provider("brindlow-cloud", " https://a.example/v1/// ")}),
            "https://a.example/v1/audio/transcriptions");
  // An entry for another provider is not used even when it is the only one, and a blank address
  // counts as none; both lead to the default.
  EXPECT_EQ(brindlow_cloud_audio_transcriptions_url({provider("openai", "https://b.example")}), fallback);
  EXPECT_EQ(brindlow_cloud_audio_transcriptions_url({provider("brindlow-cloud", "   ")}), fallback);
  EXPECT_EQ(default_cloud_base_url().substr(0, 8), "https://");
}

// Two limits apply, one on the number of terms and one on the length of the whole prompt. With no
// usable term there is no prompt at all, rather than the lead sentence with an empty list.
TEST(BrindlowCloudRequestParts, ThePromptListsAtMostEightyTermsInAThousandCharacters) {
  settings::AppSettings s = settings::get_default_settings();
  EXPECT_EQ(build_prompt(s), std::nullopt);
  s.custom_words = {" ", "\t"};
  EXPECT_EQ(build_prompt(s), std::nullopt);
  s.custom_words.clear();
  for (int i = 0; i < 100; ++i) s.custom_words.push_back("w" + std::to_string(i));
  auto listed = build_prompt(s);
  ASSERT_TRUE(listed.has_value());
  // Terms are numbered from 0, so the eightieth is w79 and w80 is the first to be left out.
  EXPECT_NE(listed->find(", w79"), std::string::npos);
  EXPECT_EQ(listed->find("w80"), std::string::npos);
  s.custom_words.clear();
  // Exactly 80 terms, so the count limit removes none. Each has at least 32 characters, over 2500
  // in all, which leaves the length limit to do the cutting.
  for (int i = 0; i < 80; ++i) s.custom_words.push_back(std::string(30, 'e') + "é" + std::to_string(i));
  auto cut = build_prompt(s);
  ASSERT_TRUE(cut.has_value());
  std::size_t scalars = 0;
  // Counts characters, not bytes, by skipping UTF-8 continuation bytes, whose top two bits are 10.
  // An é takes two bytes but adds 1. A limit measured in bytes would give fewer than 1000 here.
  for (unsigned char c : *cut) scalars += (c & 0xC0) != 0x80;
  EXPECT_EQ(scalars, 1000u);
}

TEST(BrindlowCloudRequestParts, RepeatedAndUntrimmedTermsDoNotCrowdOutDistinctOnes) {
  settings::AppSettings s = settings::get_default_settings();
  // 80 spellings of one term, then the one term that must still be heard.
  for (int i = 0; i < 40; ++i) s.custom_words.push_back(i % 2 ? "Kubernetes" : "  kubernetes ");
  s.workspace_custom_words = {"KUBERNETES", " Brindlow\t"};
  for (int i = 0; i < 40; ++i) s.workspace_custom_words.push_back("brindlow");
  // The 83rd entry overall. It survives only if repeats are removed before the limit of 80 is
  // applied.
  s.workspace_custom_words.push_back("Sortformer");
  auto prompt = build_prompt(s);
  ASSERT_TRUE(prompt.has_value());
  // Of several spellings the first one is kept, trimmed: the list opens with "  kubernetes ", so
  // the lower-case form wins over "Kubernetes" and "KUBERNETES". The general words come before
  // those of the workspace.
  EXPECT_EQ(*prompt, "Preserve recruiter names, company names, job titles, product names, and these custom terms "
                     "exactly when spoken: kubernetes, Brindlow, Sortformer");
}

TEST(BrindlowCloud, AHugeErrorBodyIsCutToFourKibibytesAndSaysSo) {
  testing::LoopbackHttpServer server;
  // A multi-byte character straddles the limit: the cut must not split it.
  std::string page = std::string(4095, 'x') + "é" + std::string(2'000'000, 'y');
  server.serve_audio_transcriptions("/big/audio/transcriptions", {CLOUD_TOKEN, 500, page, {}});
  server.serve_audio_transcriptions("/small/audio/transcriptions", {CLOUD_TOKEN, 502, std::string(4096, 'z'), {}});
  settings::AppSettings s = cloud_settings(server);
  s.post_process_providers[0].base_url = server.url("/big");
  auto big = transcribe_with_brindlow_cloud(std::vector<float>(800, 0.1f), s, token(CLOUD_TOKEN));
  ASSERT_TRUE(big.is_err());
  const std::string lead = "Brindlow Cloud transcription failed with status 500 Internal Server Error: ";
  // The é occupies bytes 4096 and 4097, so a cut at 4096 would leave half of it. The text
  // therefore stops at 4095, and the remainder is the two bytes of é plus 2000000, reported as
  // 2000002.
  EXPECT_EQ(big.error(), lead + std::string(4095, 'x') + "… [cut: " + std::to_string(page.size() - 4095) +
                             " more bytes]");

  s.post_process_providers[0].base_url = server.url("/small");
  auto small = transcribe_with_brindlow_cloud(std::vector<float>(800, 0.1f), s, token(CLOUD_TOKEN));
  ASSERT_TRUE(small.is_err());
  // Exactly 4096 bytes is still within the limit, so no cut mark is added.
  EXPECT_EQ(small.error(), "Brindlow Cloud transcription failed with status 502 Bad Gateway: " + std::string(4096, 'z'))
      << "a body that fits is kept whole";
}

TEST(BrindlowCloudRequestParts, TheLanguagePartOnlyWhenOneIsChosen) {
  // All three values mean that no language was chosen. The form must then omit the part completely
  // instead of sending it empty or as "auto".
  for (const char* language : {"auto", "", "  "}) {
    settings::AppSettings s = settings::get_default_settings();
    s.selected_language = language;
    EXPECT_EQ(build_transcription_form("RIFF", s).body.find("name=\"language\""), std::string::npos) << language;
  }
}

TEST(BrindlowCloudRequestParts, SamplesBecomeClampedSixteenBitPcm) {
  const std::vector<float> samples = {0.0f, 1.0f, -1.0f, 2.0f, -3.0f, 0.5f, -0.5f};
  auto wav = samples_to_wav_bytes(samples);
  ASSERT_TRUE(wav.is_ok());
  // Seven samples of two bytes follow the 44-byte header.
  ASSERT_EQ(wav->size(), 44u + 14u);
  EXPECT_EQ(wav->substr(0, 4), "RIFF");
  EXPECT_EQ(wav->substr(8, 8), "WAVEfmt ");
  // Values are clamped to the range -1 to 1, multiplied by 32767 and cut towards zero: 2.0 becomes
  // 32767, and 0.5 gives 16383.5 and so 16383. The scale is the same on both sides, which is why
  // -1.0 gives -32767 and not -32768.
  const std::vector<std::int16_t> expected = {0, 32767, -32767, 32767, -32767, 16383, -16383};
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(sample_at(*wav, i), expected[i]) << i;
}

}  // namespace
}  // namespace brindlow::speech::cloud
