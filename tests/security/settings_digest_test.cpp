/*
 * Checks that settings are digested in a form that does not depend on how they were written down.
 * A JSON value goes to canonical_json_text, which sorts the keys at each level, drops white space
 * and fixes the form of numbers and escapes, and settings_payload_digest gives the SHA-256 of that
 * text in hex. The last test saves settings through a JsonFileStore and has a Python process work
 * out the same digest from the file alone, so it needs /usr/bin/python3.
 */
#include <gtest/gtest.h>

#include "os/json_file_store.h"
#include "security/settings_digest.h"
#include "security/sha256.h"
#include "support/fake_clock.h"
#include "support/subprocess.h"
#include "support/temp_dir.h"

namespace brindlow::security {
namespace {

using nlohmann::json;

TEST(SettingsDigest, CanonicalText) {
  struct Case { json value; std::string text; };
  const Case cases[] = {
      {json::parse(R"({"b":1,"a":{"d":[3,{"z":null,"y":true}],"c":false},"ab":"x"})"),
       R"({"a":{"c":false,"d":[3,{"y":true,"z":null}]},"ab":"x","b":1})"},
      {json::parse(R"({"s":"q\"b\\ \b\t\n\f\r \u0001 / \u007f é"})"),
       "{\"s\":\"q\\\"b\\\\ \\b\\t\\n\\f\\r \\u0001 / \x7f \xC3\xA9\"}"},
      {json::array({1.0, 0.18, 0.0, -2, 1e-6, 1.5e16, 1e-5, static_cast<double>(0.8f), 123456789012345.0}),
       "[1.0,0.18,0.0,-2,1e-6,1.5e+16,0.00001,0.800000011920929,123456789012345.0]"},
  };
  for (const auto& c : cases) {
    auto text = canonical_json_text(c.value);
    ASSERT_TRUE(text.is_ok()) << text.error();
    EXPECT_EQ(*text, c.text);
  }
  // C3 opens a two-byte UTF-8 sequence, but 28 is no continuation byte, so the string cannot be
  // written as text. rfind with position 0 is a starts-with test, which leaves the rest of the
  // message open.
  EXPECT_EQ(canonical_json_text(json(std::string("\xC3\x28", 2))).error().rfind("Failed to canonicalize settings: ", 0), 0u);

  // 128 levels are written; a crafted value far deeper fails without
  // exhausting the stack.
  auto nested = [](int levels) {
    // nested(1) is [] and nested(3) is [[[]]], so the argument is the number of arrays.
    json value = json::array();
    for (int i = 1; i < levels; ++i) value = json::array({std::move(value)});
    return value;
  };
  EXPECT_TRUE(canonical_json_text(nested(128)).is_ok());
  EXPECT_EQ(settings_payload_digest(json{{"a", nested(200'000)}}).error(),
            "Failed to canonicalize settings: nested deeper than 128 levels");
}

TEST(SettingsDigest, IsTheSha256OfTheCanonicalTextAndIgnoresLayout) {
  const auto a = settings_payload_digest(json::parse("{ \"b\" : [1, 2],\n  \"a\": \"x\" }"));
  const auto b = settings_payload_digest(json::parse(R"({"a":"x","b":[1,2]})"));
  ASSERT_TRUE(a.is_ok());
  EXPECT_EQ(*a, *b);
  EXPECT_EQ(*a, sha256_hex(R"({"a":"x","b":[1,2]})"));
  EXPECT_EQ(a->size(), 64u);
  EXPECT_NE(*a, *settings_payload_digest(json::parse(R"({"a":"y","b":[1,2]})")));
}

TEST(SettingsDigest, AnOutsideCheckerReproducesTheDigestOfAStoreFile) {
  testing::TempDir dir;
  testing::FakeClock clock;
  auto store = os::JsonFileStore::open(dir / "settings_store.json", clock);
  ASSERT_TRUE(store.is_ok());
  const json settings = {{"settings_version", 3},
                         {"audio_feedback_volume", static_cast<double>(0.8f)},
                         {"word_correction_threshold", 0.18},
                         {"selected_language", "fr"},
                         {"custom_words", {"café", "naïve \"quoted\""}},
                         {"post_process_api_keys", {{"brindlow-cloud", ""}}},
                         {"external_script_path", nullptr},
                         {"bindings", {{"transcribe", {{"id", "transcribe"}, {"current_binding", "option+space"}}}}}};
  (*store)->set("settings", settings);
  ASSERT_TRUE((*store)->save().is_ok());

  // sort_keys, the bare separators and ensure_ascii=False make Python write sorted keys, no white
  // space and é as UTF-8 bytes; without any one of them the hashed bytes would differ.
  const std::string script =
      "import hashlib, json, sys\n"
      "value = json.load(open(sys.argv[1], encoding='utf-8'))['settings']\n"
      "text = json.dumps(value, sort_keys=True, separators=(',', ':'), ensure_ascii=False)\n"
      "print(hashlib.sha256(text.encode('utf-8')).hexdigest())\n";
  auto r = testing::run_process({"/usr/bin/python3", "-c", script, (dir / "settings_store.json").string()});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // Python's print ends the line, hence the added newline.
  EXPECT_EQ(r.out, *settings_payload_digest(settings) + "\n");
}

}  // namespace
}  // namespace brindlow::security
