/*
 * Pins how catalogue JSON becomes a map of ModelInfo keyed by id, and what is reported when it
 * cannot. entry() makes a valid entry, catalog() wraps entries into a document, and parse_error()
 * reduces a parse to one string, so a test can change one member and compare the message. Further
 * tests cover the written forms of ModelInfo and read_catalog_json(), which picks the resource
 * file or the embedded copy. Reading and parsing are separate steps. The columns in the expected
 * messages depend on the exact compact text these helpers produce.
 */
#include "speech/model_catalog.h"
#include "settings/builtin_post_process.h"
#include "support/build_paths.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace brindlow::speech {
namespace {

using nlohmann::ordered_json;

// Parsing only joins this base with asset paths and fetches nothing, so a host under the reserved
// .test domain will do.
constexpr std::string_view BASE = "https://assets.test/models";

// A valid entry with the optional `is_custom` and `supported_languages_ref` left out. ordered_json
// keeps insertion order, so the order and length of these members fix the columns expected in
// FailuresCarryTheirMessages; adding or renaming one here shifts them.
ordered_json entry(const std::string& id) {
  return ordered_json{
      {"id", id},
      {"name", "Name " + id},
      {"description", "Description"},
      {"filename", id + ".bin"},
      {"asset_path", id + ".bin"},
      {"size_mb", 10},
      {"is_directory", false},
      {"engine_type", "Parakeet"},
      {"accuracy_score", 0.5},
      {"speed_score", 0.5},
      {"supports_translation", false},
      {"is_recommended", false},
      {"supported_languages", {"en"}},
  };
}

// The default set "main" is what entries name through `supported_languages_ref`. A null `sets` is
// written as an empty object, so the member is present either way.
std::string catalog(std::vector<ordered_json> models, ordered_json sets = {{"main", {"en", "fr"}}}) {
  ordered_json doc;
  doc["version"] = 1;
  doc["language_sets"] = sets.is_null() ? ordered_json::object() : sets;
  doc["models"] = models;
  return doc.dump();
}

// Success gives "<ok>" instead of an empty string, so a document that parses against expectation
// shows up plainly in the failed comparison.
std::string parse_error(std::string_view text) {
  auto r = parse_catalog(text, BASE);
  return r.is_err() ? r.error() : "<ok>";
}

TEST(ModelCatalog, BuiltinCatalogueYieldsTheParakeetEntry) {
  auto models = parse_catalog(BUILTIN_MODEL_CATALOG_JSON, "https://cloud.test/models");
  // The streamed error() is evaluated only if the assertion fails, so it is not asked of a
  // successful result.
  ASSERT_TRUE(models.is_ok()) << models.error();
  ASSERT_EQ(models->size(), 1u);
  const ModelInfo& m = models->at("parakeet-tdt-0.6b-v3-multilingual");
  EXPECT_EQ(m.name, "Brindlow Native");
  // Only a build with a cloud service may call it the default.
  EXPECT_EQ(m.description.find("Cloud") != std::string::npos, !settings::cloud_host_is_placeholder()) << m.description;
  EXPECT_NE(m.description.find("Parakeet V3"), std::string::npos) << m.description;
  // The file name and the asset path differ: the first names the folder in the models directory,
  // the second the archive that the URL points to.
  EXPECT_EQ(m.filename, "parakeet-tdt-0.6b-v3-int8");
  EXPECT_EQ(m.url, "https://cloud.test/models/parakeet-v3-int8.tar.gz");
  EXPECT_EQ(m.expected_etag, std::nullopt);
  ASSERT_TRUE(m.expected_sha256.has_value());
  // Only the length is pinned, 64 hex digits for 32 bytes, so a new archive digest in the
  // catalogue does not break this test.
  EXPECT_EQ(m.expected_sha256->size(), 64u);
  EXPECT_EQ(m.size_mb, 478u);
  EXPECT_TRUE(m.is_directory);
  EXPECT_FALSE(m.is_downloaded);
  EXPECT_FALSE(m.is_downloading);
  EXPECT_EQ(m.partial_size, 0u);
  EXPECT_FLOAT_EQ(m.accuracy_score, 0.89f);
  EXPECT_FLOAT_EQ(m.speed_score, 0.97f);
  EXPECT_FALSE(m.supports_translation);
  EXPECT_TRUE(m.is_recommended);
  EXPECT_FALSE(m.is_custom);
  const std::vector<std::string> languages = {"bg", "hr", "cs", "da", "nl", "en", "et", "fi", "fr",
                                              "de", "el", "hu", "it", "lv", "lt", "mt", "pl", "pt",
                                              "ro", "sk", "sl", "es", "sv", "ru", "uk"};
  EXPECT_EQ(m.supported_languages, languages);
}

TEST(ModelCatalog, ModelInfoIsWrittenWithItsMembersInOrderAndNullOptionals) {
  // The flags, the engine type and the two optionals are left untouched, so both expected texts
  // below also pin their defaults.
  ModelInfo m;
  m.id = "m";
  m.name = "M";
  m.description = "d";
  m.filename = "m.bin";
  m.url = "https://x/m.bin";
  m.size_mb = 3;
  m.partial_size = 12;
  m.accuracy_score = 0.89f;
  m.speed_score = 1.0f;
  m.supported_languages = {"en", "fr"};
  // Scores must be written as the shortest text that reads back as the same float: 0.89f widened
  // to double would print as 0.8899999856..., and a whole score keeps its fraction as 1.0. Unset
  // optionals are written as null and not dropped.
  EXPECT_EQ(json::to_compact(m),
            R"({"id":"m","name":"M","description":"d","filename":"m.bin","url":"https://x/m.bin",)"
            R"("expected_etag":null,"expected_sha256":null,"size_mb":3,"is_downloaded":false,)"
            R"("is_downloading":false,"partial_size":12,"is_directory":false,"engine_type":"Parakeet",)"
            R"("accuracy_score":0.89,"speed_score":1.0,"supports_translation":false,"is_recommended":false,)"
            R"("supported_languages":["en","fr"],"is_custom":false})");
  // The debug form shows optionals as Some(...) or None and leaves the engine type unquoted,
  // unlike the JSON form above.
  EXPECT_EQ(m.debug_text(),
            "ModelInfo { id: \"m\", name: \"M\", description: \"d\", filename: \"m.bin\", "
            "url: Some(\"https://x/m.bin\"), expected_etag: None, expected_sha256: None, size_mb: 3, "
            "is_downloaded: false, is_downloading: false, partial_size: 12, is_directory: false, "
            "engine_type: Parakeet, accuracy_score: 0.89, speed_score: 1.0, supports_translation: false, "
            "is_recommended: false, supported_languages: [\"en\", \"fr\"], is_custom: false }");
}

TEST(ModelCatalog, TheBuiltinCopyIsTheShippedResourceFile) {
  // The build embeds the file, so a program without it falls back on the
  // very same catalogue, digest included.
  auto text = testing::read_file(std::filesystem::path(BRINDLOW_RESOURCE_DIR) / "model_catalog.json");
  EXPECT_EQ(text, BUILTIN_MODEL_CATALOG_JSON);
}

TEST(ModelCatalog, FailuresCarryTheirMessages) {
  // Applies one change to a valid entry "a" and wraps it alone in a document, so that the change
  // is the sole cause of the failure.
  auto with = [](auto change) {
    ordered_json e = entry("a");
    change(e);
    return catalog({e});
  };
  struct Case {
    std::string name;
    std::string text;
    std::string message;
  };
  // Carried by failures to read the JSON into its expected shape, which also give a position.
  // Failures of the catalogue's own rules come without prefix or position and name the model
  // instead.
  const std::string prefix = "Failed to parse model catalog JSON: ";
  // For a value of the wrong type the column is where that value ends. In "size as text" the
  // document up to the entry takes 60 characters, the members before `size_mb` 94 more, and
  // `"size_mb":"10"` another 14, which gives 168. A duplicate member is reported one past its
  // second name, and a sequence in place of a map at its opening bracket.
  const std::vector<Case> cases = {
      {"syntax", "{\"version\": 1,\n  \"models\": [", prefix + "EOF while parsing a list at line 2 column 13"},
      {"missing models", R"({"version":1,"language_sets":{}})", prefix + "missing field `models` at line 1 column 32"},
      {"document of wrong kind", "7", prefix + "invalid type: integer `7`, expected struct RawModelCatalog at line 1 column 1"},
      {"sets not a map", R"({"version":1,"language_sets":[],"models":[]})",
       prefix + "invalid type: sequence, expected a map at line 1 column 30"},
      {"negative version", R"({"version":-1,"language_sets":{},"models":[]})",
       prefix + "invalid value: integer `-1`, expected u32 at line 1 column 13"},
      {"duplicate document member", R"({"version":1,"version":1,"language_sets":{},"models":[]})",
       prefix + "duplicate field `version` at line 1 column 23"},
      {"duplicate entry member",
       R"({"version":1,"language_sets":{},"models":[{"id":"a","id":"b"}]})",
       prefix + "duplicate field `id` at line 1 column 57"},
      {"entry of wrong kind", R"({"version":1,"language_sets":{},"models":["a"]})",
       prefix + "invalid type: string \"a\", expected struct RawModelCatalogEntry at line 1 column 45"},
      {"other engine", with([](ordered_json& e) { e["engine_type"] = "Whisper"; }),
       prefix + "unknown variant `Whisper`, expected `Parakeet` at line 1 column 211"},
      {"size as text", with([](ordered_json& e) { e["size_mb"] = "10"; }),
       prefix + "invalid type: string \"10\", expected u64 at line 1 column 168"},
      {"null flag", with([](ordered_json& e) { e["is_custom"] = nullptr; }),
       prefix + "invalid type: null, expected a boolean at line 1 column 349"},
      // Entries must read, but their rules are not applied to another version.
      {"version 2", [&] {
         std::string t = with([](ordered_json& e) { e.erase("asset_path"); });
         // The text `"version":1` is 11 characters long. The entry has also lost its asset path,
         // so the message shows that the version is judged before the entry rules.
         return t.replace(t.find("\"version\":1"), 11, "\"version\":2");
       }(),
       "Unsupported model catalog version: 2"},
      {"both language members", with([](ordered_json& e) { e["supported_languages_ref"] = "main"; }),
       "Model 'a' must define either supported_languages or supported_languages_ref, not both"},
      {"unknown set", with([](ordered_json& e) {
         // The inline list has to go first, or the entry would fail for defining both members
         // before the set name is looked up.
         e.erase("supported_languages");
         e["supported_languages_ref"] = "other";
       }),
       "Unknown language set 'other' for model 'a'"},
      {"no asset path", with([](ordered_json& e) { e.erase("asset_path"); }), "Model 'a' is missing an asset_path"},
      {"null asset path", with([](ordered_json& e) { e["asset_path"] = nullptr; }),
       "Model 'a' is missing an asset_path"},
      {"duplicate id", catalog({entry("a"), entry("b"), entry("a")}), "Duplicate model id found in catalog: a"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_error(c.text), c.message) << c.name;
  }
}

TEST(ModelCatalog, EveryRequiredMemberIsRequiredAndIsCustomIsNot) {
  // `asset_path` is not in this list: its absence passes the reading step and is caught by a later
  // rule with its own message, since custom entries may do without it.
  for (const char* name : {"id", "name", "description", "filename", "size_mb", "is_directory", "engine_type",
                           "accuracy_score", "speed_score", "supports_translation", "is_recommended"}) {
    ordered_json e = entry("a");
    e.erase(name);
    std::string error = parse_error(catalog({e}));
    // rfind with position 0 is a test for a prefix. The column is left out because it changes with
    // the length of the member removed.
    EXPECT_EQ(error.rfind("Failed to parse model catalog JSON: missing field `" + std::string(name) + "` at line 1", 0),
              0u)
        << error;
  }
  auto models = parse_catalog(catalog({entry("a")}), BASE);
  ASSERT_TRUE(models.is_ok()) << models.error();
  EXPECT_FALSE(models->at("a").is_custom);
}

// Entries are judged in document order, and an entry's own rules come before the check for a
// repeated id. The second "a" here is both a duplicate and without an asset path, and the asset
// path is what gets reported.
TEST(ModelCatalog, FirstFailingEntryWinsOverALaterDuplicate) {
  ordered_json bad = entry("a");
  bad.erase("asset_path");
  EXPECT_EQ(parse_error(catalog({entry("a"), bad})), "Model 'a' is missing an asset_path");
  ordered_json other_bad = entry("b");
  // "b" still has its inline list, so the conflict between the two members is reported and the
  // unknown set "nope" is not. The duplicate "a" behind it is not reached.
  other_bad["supported_languages_ref"] = "nope";
  EXPECT_EQ(parse_error(catalog({entry("a"), other_bad, entry("a")})),
            "Model 'b' must define either supported_languages or supported_languages_ref, not both");
}

TEST(ModelCatalog, RefusesFileNamesThatAreNotOnePathComponent) {
  struct Case {
    std::string filename;
    std::string shown;
  };
  // The name with a NUL needs the explicit length 3, because a std::string built from the bare
  // literal would end after "a". Messages show names quoted and escaped, so the empty name and the
  // NUL stay visible.
  const std::vector<Case> cases = {
      {"", "\"\""}, {".", "\".\""}, {"..", "\"..\""}, {"../evil", "\"../evil\""},
      {"a/b", "\"a/b\""}, {"/abs", "\"/abs\""}, {std::string("a\0b", 3), "\"a\\0b\""},
  };
  for (const auto& c : cases) {
    ordered_json e = entry("a");
    e["filename"] = c.filename;
    EXPECT_EQ(parse_error(catalog({e})), "Model 'a' has an unsafe filename: " + c.shown) << c.shown;
  }
  // Just the exact names "." and ".." are special. Dots elsewhere, even three alone, make an
  // ordinary file name.
  for (const char* fine : {"...", "a..b", ".hidden", "model.tar.gz"}) {
    ordered_json e = entry("a");
    e["filename"] = fine;
    EXPECT_EQ(parse_error(catalog({e})), "<ok>") << fine;
  }
}

TEST(ModelCatalog, BuildsUrlsAndLanguagesAsWritten) {
  ordered_json slashes = entry("slashes");
  slashes["asset_path"] = "///dir/x.bin";
  ordered_json plain = entry("plain");
  plain["asset_path"] = "dir/x.bin";
  ordered_json empty_path = entry("empty");
  // An empty asset path is not a missing one: it is accepted and yields the base followed by a
  // slash.
  empty_path["asset_path"] = "";
  ordered_json custom = entry("custom");
  // A custom entry may lack an asset path, and its url is then unset. With neither language member
  // it gets an empty list.
  custom.erase("asset_path");
  custom["is_custom"] = true;
  custom.erase("supported_languages");
  ordered_json by_ref = entry("by-ref");
  by_ref.erase("supported_languages");
  by_ref["supported_languages_ref"] = "main";
  // Members the parser does not know are skipped, in an entry here and at document level with
  // "extra" below.
  by_ref["unknown_member"] = {{"nested", 1}};
  ordered_json null_langs = entry("null-langs");
  // Null counts as absent for both members, so this is neither the "not both" conflict nor a type
  // error.
  null_langs["supported_languages"] = nullptr;
  null_langs["supported_languages_ref"] = nullptr;
  ordered_json cased = entry("cased");
  // Codes are kept byte for byte, with no trimming and no change of case.
  cased["supported_languages"] = {"FR", " en"};

  // A set named twice keeps its later list.
  std::string text = catalog({slashes, plain, empty_path, custom, by_ref, null_langs, cased});
  // The searched text is 17 characters long, so this lands just inside the object and ahead of the
  // original "main". The later list, "en" and "fr", must win over "xx". The insertion works on
  // text because a JSON object in memory cannot hold the same key twice.
  text.insert(text.find("\"language_sets\":{") + 17, R"("main":["xx"],)");
  text.insert(1, R"("extra":[1,2],)");

  auto models = parse_catalog(text, "https://h/models/");
  ASSERT_TRUE(models.is_ok()) << models.error();
  EXPECT_EQ(models->at("slashes").url, "https://h/models//dir/x.bin");
  EXPECT_EQ(models->at("plain").url, models->at("slashes").url);
  EXPECT_EQ(models->at("empty").url, "https://h/models//");
  EXPECT_EQ(models->at("custom").url, std::nullopt);
  EXPECT_TRUE(models->at("custom").is_custom);
  EXPECT_TRUE(models->at("custom").supported_languages.empty());
  EXPECT_EQ(models->at("by-ref").supported_languages, (std::vector<std::string>{"en", "fr"}));
  EXPECT_TRUE(models->at("null-langs").supported_languages.empty());
  EXPECT_EQ(models->at("cased").supported_languages, (std::vector<std::string>{"FR", " en"}));
}

TEST(ModelCatalog, ReadsTheResourceFileOrFallsBackToTheBuiltinCopy) {
  testing::TempDir dir;
  // The "res" folder does not exist yet, so the first block meets a missing file. The blocks after
  // it change that same path step by step and depend on their order.
  AppPaths paths = AppPaths::under_root(dir.path(), dir / "res");

  {
    testing::LogCapture logs;
    auto text = read_catalog_json(paths);
    ASSERT_TRUE(text.is_ok());
    EXPECT_EQ(*text, BUILTIN_MODEL_CATALOG_JSON);
    const std::string expected = "Failed to read model catalog at " + (dir / "res" / "model_catalog.json").string() +
                                 ": No such file or directory. Falling back to bundled catalog.";
    auto records = logs.records();
    // Exactly one record is demanded before records[0] is touched, which also rules out a second
    // warning for the same fallback.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, expected);
    EXPECT_EQ(records[0].level, logging::Level::Warn);
    EXPECT_EQ(records[0].target, "brindlow_app_lib::managers::model_catalog");
  }
  {
    // This text lacks the required members of a catalogue and is returned all the same: the reader
    // hands over what it finds and leaves judging it to parse_catalog.
    testing::write_file(dir / "res" / "model_catalog.json", "{\"version\": 1}");
    auto text = read_catalog_json(paths);
    ASSERT_TRUE(text.is_ok());
    EXPECT_EQ(*text, "{\"version\": 1}");
  }
  {
    // The byte 0xFF cannot occur in UTF-8, so the file opens and reads but is turned down as text.
    testing::write_file(dir / "res" / "model_catalog.json", "{\"v\": \"\xff\"}");
    testing::LogCapture logs;
    auto text = read_catalog_json(paths);
    ASSERT_TRUE(text.is_ok());
    EXPECT_EQ(*text, BUILTIN_MODEL_CATALOG_JSON);
    EXPECT_TRUE(logs.contains("stream did not contain valid UTF-8. Falling back to bundled catalog."));
  }
  {
    // The file has to be removed first, since a directory cannot be created where a file of that
    // name stands.
    std::filesystem::remove(dir / "res" / "model_catalog.json");
    std::filesystem::create_directories(dir / "res" / "model_catalog.json");
    testing::LogCapture logs;
    auto text = read_catalog_json(paths);
    ASSERT_TRUE(text.is_ok());
    EXPECT_EQ(*text, BUILTIN_MODEL_CATALOG_JSON);
    EXPECT_TRUE(logs.contains("Is a directory. Falling back to bundled catalog."));
  }

  AppPaths unknown = paths;
  // An unknown resource folder is an error, whereas an unreadable file in a known folder falls
  // back to the embedded copy.
  unknown.resource_dir.clear();
  auto text = read_catalog_json(unknown);
  ASSERT_TRUE(text.is_err());
  EXPECT_EQ(text.error(), "Failed to resolve model catalog resource: the resource folder is not known");
}

}  // namespace
}  // namespace brindlow::speech
