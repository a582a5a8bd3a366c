// The values a setting starts with, held against files written from an
// earlier build: the record a fresh install gets, the values an older file
// without a key is read with, and a record as constructed. Where those
// values are written may move; what they are must not.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/json/json.h"
#include "settings/app_settings.h"
#include "settings/builtin_post_process.h"
#include "settings/defaults.h"
#include "support/build_paths.h"
#include "support/temp_dir.h"

namespace brindlow::settings {
namespace {

// The two values that follow the build's cloud host travel as tokens in the
// fixtures, so the files hold for a build with any host.
constexpr std::string_view CLOUD_HOST_TOKEN = "${cloud_host}";
constexpr std::string_view ENGINE_TOKEN = "${engine_for_build}";

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

std::string engine_line(std::string_view value) {
  return "\"transcription_engine_mode\": \"" + std::string(value) + "\"";
}

enum class BuildValues { Tokenised, Literal };

// The record's JSON form with the build's values put back as tokens.
std::string written_form(const AppSettings& record, BuildValues build) {
  std::string text = json::to_pretty(record);
  if (build == BuildValues::Literal) return text;
  replace_all(text, "https://" + std::string(cloud_api_host()) + "/", "https://" + std::string(CLOUD_HOST_TOKEN) + "/");
  const std::string engine = cloud_host_is_placeholder() ? "local" : "groq_cloud";
  const std::string line = engine_line(engine);
  EXPECT_NE(text.find(line), std::string::npos) << "the engine this build starts with";
  replace_all(text, line, engine_line(ENGINE_TOKEN));
  return text;
}

AppSettings absent_values() {
  auto read = json::from_text<AppSettings>(R"({"bindings":{},"push_to_talk":false,"audio_feedback":false})");
  EXPECT_TRUE(read.is_ok()) << read.error();
  return read.is_ok() ? *read : AppSettings{};
}

struct Case {
  const char* fixture;
  AppSettings (*record)();
  BuildValues build;
};

const Case CASES[] = {
    {"default_record.json", [] { return get_default_settings(); }, BuildValues::Tokenised},
    {"absent_values.json", absent_values, BuildValues::Tokenised},
    {"constructed_record.json", [] { return AppSettings{}; }, BuildValues::Literal},
};

TEST(DefaultValues, EveryFieldAsAnEarlierBuildWroteIt) {
  for (const Case& c : CASES) {
    const std::string expected_text =
        testing::read_file(std::filesystem::path(BRINDLOW_SOURCE_DIR) / "tests/settings/data" / c.fixture);
    const std::string got_text = written_form(c.record(), c.build);

    // Field by field first, so a moved value names itself.
    const auto expected = nlohmann::ordered_json::parse(expected_text);
    const auto got = nlohmann::ordered_json::parse(got_text);
    std::vector<std::string> expected_keys;
    std::vector<std::string> got_keys;
    for (const auto& [key, value] : expected.items()) expected_keys.push_back(key);
    for (const auto& [key, value] : got.items()) got_keys.push_back(key);
    ASSERT_EQ(got_keys, expected_keys) << c.fixture;
    ASSERT_EQ(got_keys.size(), AppSettings::json_record().fields().size()) << c.fixture;
    for (const auto& key : expected_keys) EXPECT_EQ(got.at(key), expected.at(key)) << c.fixture << ": " << key;

    // Then the bytes, which also hold the number forms (1.0, 0.18).
    EXPECT_EQ(got_text, expected_text) << c.fixture;

    // And the fixture read back is the record itself, compared as values.
    std::string literal = expected_text;
    if (c.build == BuildValues::Tokenised) {
      replace_all(literal, CLOUD_HOST_TOKEN, cloud_api_host());
      replace_all(literal, engine_line(ENGINE_TOKEN),
                  engine_line(cloud_host_is_placeholder() ? "local" : "groq_cloud"));
    }
    auto back = json::from_text<AppSettings>(literal);
    ASSERT_TRUE(back.is_ok()) << c.fixture << ": " << back.error();
    EXPECT_TRUE(*back == c.record()) << c.fixture;
  }
}

// The page's tests answer get_app_settings with a record kept beside them;
// it must be the one a fresh install gets, or the page is tested against
// defaults the core no longer has. It is written for a build without a
// cloud host, whatever this build's is.
TEST(DefaultValues, ThePageTestsAnswerTheDefaultRecord) {
  std::string text = written_form(get_default_settings(), BuildValues::Tokenised);
  replace_all(text, CLOUD_HOST_TOKEN, "cloud.brindlow.invalid");
  replace_all(text, engine_line(ENGINE_TOKEN), engine_line("local"));
  const auto record = nlohmann::json::parse(text);
  const auto page = nlohmann::json::parse(testing::read_file(std::filesystem::path(BRINDLOW_SOURCE_DIR) /
                                                             "tests/desktop/fixtures/default_settings.json"));
  for (const auto& [key, value] : record.items()) {
    ASSERT_TRUE(page.contains(key)) << "the page's record lacks " << key;
    EXPECT_EQ(page.at(key), value) << key;
  }
  for (const auto& [key, value] : page.items()) EXPECT_TRUE(record.contains(key)) << "the core has no " << key;
}

}  // namespace
}  // namespace brindlow::settings
