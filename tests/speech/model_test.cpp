/*
 * Exercises how model ids are mapped, model folders are checked, download state is read from disk
 * and a selected model is picked. The manager's tests mostly write a catalogue and files first and
 * create the manager afterwards, because construction itself scans the disk, removes left-overs
 * and may rewrite the settings. A later change on disk reaches the model info through
 * update_download_status, while get_model_path looks at the disk again by itself. Many error texts
 * are compared word for word, so rewording a message means changing the expectation here too.
 */
#include "speech/model.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "speech/model_fixture.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace brindlow::speech {
namespace {

namespace fs = std::filesystem;
using model_fixtures::complete_parakeet_folder;
using model_fixtures::file_entry;
using model_fixtures::ModelFixture;
using model_fixtures::PARAKEET;
using model_fixtures::parakeet_entry;
using model_fixtures::sparse_file;

// Blanks and tabs around an id are trimmed whether or not the id is known, so "  other " gives
// "other". The match against the legacy ids is case-sensitive: the upper-case spelling comes back
// unchanged, and so does the v2 id, which is no alias. The catalogue id maps to itself, so mapping
// twice gives the same result as mapping once.
TEST(CanonicalModelId, MapsLegacyIdsAndTrims) {
  struct Case {
    std::string in, out;
  };
  const std::vector<Case> cases = {
      {"parakeet-tdt-0.6b-v3", PARAKEET},
      {"parakeet-tdt-0.6b-v3-int8", PARAKEET},
      {" parakeet-tdt-0.6b-v3-english\t", PARAKEET},
      {PARAKEET, PARAKEET},
      {"PARAKEET-TDT-0.6B-V3", "PARAKEET-TDT-0.6B-V3"},
      {"  other ", "other"},
      {"parakeet-tdt-0.6b-v2", "parakeet-tdt-0.6b-v2"},
  };
  for (const auto& c : cases) EXPECT_EQ(canonical_model_id(c.in), c.out) << c.in;
}

class FolderValidation : public ::testing::Test {
 protected:
  brindlow::testing::TempDir dir_;
  // Only the path is built here; each test has to create what should be there, and the first check
  // below relies on nothing existing yet.
  fs::path folder() const { return dir_ / "model"; }
  // Folds success and failure into one string, so that a test can state either outcome with the
  // same comparison.
  std::string check(const std::string& id = PARAKEET) {
    auto r = validate_directory_model_contents(id, folder());
    return r.is_ok() ? "<ok>" : r.error();
  }
};

TEST_F(FolderValidation, NamesTheFirstFaultInTableOrder) {
  const std::string dir = folder().string();
  EXPECT_EQ(check(), "model directory does not exist: " + dir);
  // A plain file at the folder's path gets the same message as no entry at all, and this check
  // comes before the id matters: "any-model" has no list of required files but fails as well.
  brindlow::testing::write_file(folder(), "a file, not a folder");
  EXPECT_EQ(check("any-model"), "model directory does not exist: " + dir);
  // The file has to go first, since a folder of the same name can't be created while it is there.
  fs::remove(folder());

  complete_parakeet_folder(folder());
  EXPECT_EQ(check(), "<ok>");

  // One byte under the minimum. The bound is inclusive: the same file with exactly 100,000,000
  // bytes passes further down, where the report moves on to vocab.txt.
  sparse_file(folder() / "encoder-model.int8.onnx", 99'999'999);
  EXPECT_EQ(check(), "file 'encoder-model.int8.onnx' is too small (99999999 bytes, expected at least 100000000 bytes)");
  // With both files gone only the encoder is named; vocab.txt is reported once the encoder is back
  // at full size.
  fs::remove(folder() / "encoder-model.int8.onnx");
  fs::remove(folder() / "vocab.txt");
  EXPECT_EQ(check(), "missing required file 'encoder-model.int8.onnx' in " + dir);
  sparse_file(folder() / "encoder-model.int8.onnx", 100'000'000);
  EXPECT_EQ(check(), "missing required file 'vocab.txt' in " + dir);

  // Links are followed: to a big enough file is fine, a dangling one is missing.
  sparse_file(dir_ / "elsewhere.txt", 10'000);
  fs::create_symlink(dir_ / "elsewhere.txt", folder() / "vocab.txt");
  EXPECT_EQ(check(), "<ok>");
  // Removing the target leaves the link in place, now pointing nowhere.
  fs::remove(dir_ / "elsewhere.txt");
  EXPECT_EQ(check(), "missing required file 'vocab.txt' in " + dir);
  // Removes the link itself, so the next line makes a real file under this name instead of writing
  // through the link.
  fs::remove(folder() / "vocab.txt");
  sparse_file(folder() / "vocab.txt", 10'000);

  fs::remove(folder() / "config.json");
  // A folder under a required name exists but is of the wrong kind, which gets a message of its
  // own rather than "missing".
  fs::create_directory(folder() / "config.json");
  EXPECT_EQ(check(), "required path 'config.json' is not a file in " + dir);
}

TEST_F(FolderValidation, OnlyTheParakeetIdsAreLookedInto) {
  // The folder has to exist, otherwise the existence check would answer for each id and the
  // content check would never be reached.
  fs::create_directories(folder());
  brindlow::testing::write_file(folder() / "extra.bin", "x");
  for (const char* id : {"parakeet-tdt-0.6b-v3-multilingual", "parakeet-tdt-0.6b-v3-english", "parakeet-tdt-0.6b-v3"}) {
    EXPECT_EQ(check(id), "missing required file 'encoder-model.int8.onnx' in " + folder().string()) << id;
  }
  // The id is compared as it is given. The int8 alias and the id with a leading blank pass
  // unchecked, although canonical_model_id maps both to an id whose contents are checked, so a
  // caller holding an alias must map it before validating.
  for (const char* id : {"parakeet-tdt-0.6b-v3-int8", " parakeet-tdt-0.6b-v3", "whisper-small", ""}) {
    EXPECT_EQ(check(id), "<ok>") << id;
  }
}

using ModelManagerTest = ModelFixture;

TEST_F(ModelManagerTest, BuiltinCatalogueLookupsByLegacyIdAndFileName) {
  // Has to exist before the manager is created, because the fallback message is logged during
  // construction. No catalogue is written in this test, which is what causes the fallback.
  brindlow::testing::LogCapture logs;
  auto manager = create_ok();
  ASSERT_TRUE(manager);
  EXPECT_TRUE(logs.contains("Falling back to bundled catalog."));
  EXPECT_TRUE(fs::is_directory(models_dir()));
  EXPECT_TRUE(fs::is_directory(paths().data_dir / "model-runtime-cache"));
  for (const char* key : {" parakeet-tdt-0.6b-v3-english ", "parakeet-tdt-0.6b-v3-int8", "parakeet-tdt-0.6b-v3",
                          PARAKEET}) {
    auto info = manager->get_model_info(key);
    ASSERT_TRUE(info) << key;
    EXPECT_EQ(info->id, PARAKEET);
    EXPECT_EQ(info->url, "https://assets.test/models/parakeet-v3-int8.tar.gz");
  }
  // Lookups trim and map legacy ids as above but keep the case-sensitive match, and an empty key
  // finds nothing.
  EXPECT_FALSE(manager->get_model_info("PARAKEET-TDT-0.6B-V3-ENGLISH"));
  EXPECT_FALSE(manager->get_model_info("PARAKEET-TDT-0.6B-V3-MULTILINGUAL"));
  EXPECT_FALSE(manager->get_model_info(""));
}

TEST_F(ModelManagerTest, WithoutABaseUrlTheBuildSettingIsUsed) {
  std::filesystem::create_directories(paths().data_dir);
  // The empty last field is the base URL; leaving it empty makes the manager take
  // default_model_asset_base_url() instead.
  auto manager = ModelManager::create({paths(), std::make_shared<model_fixtures::MemorySettings>(), ""});
  ASSERT_TRUE(manager.is_ok()) << manager.error();
  const std::string url = *(*manager)->get_model_info(PARAKEET)->url;
  EXPECT_EQ(url, std::string(default_model_asset_base_url()) + "/parakeet-v3-int8.tar.gz");
  // Pins the form of the build setting: it has to end in "/models" without a trailing slash, since
  // the file name is joined on with one.
  EXPECT_TRUE(url.ends_with("/models/parakeet-v3-int8.tar.gz")) << url;
}

TEST_F(ModelManagerTest, FindsAModelByItsFileName) {
  write_catalog({file_entry("alpha"), file_entry("beta")});
  auto manager = create_ok();
  ASSERT_TRUE(manager);
  // "beta.bin" is no id, so the key is trimmed and then matched against the file names.
  EXPECT_EQ(manager->get_model_info(" beta.bin ")->id, "beta");
  EXPECT_FALSE(manager->get_model_info("gamma.bin"));
}

TEST_F(ModelManagerTest, RecommendationComesFromTheMachineProfileOnly) {
  // The second entry carries a legacy id. It is in the catalogue but must not show up in the list
  // of available models, which therefore has three entries, not four.
  write_catalog({parakeet_entry(), parakeet_entry("parakeet-tdt-0.6b-v3"), file_entry("alpha"), file_entry("beta")});
  auto manager = create_ok();
  ASSERT_TRUE(manager);
  auto ids_recommended = [&] {
    std::vector<std::pair<std::string, bool>> out;
    for (const auto& m : manager->get_available_models()) out.emplace_back(m.id, m.is_recommended);
    return out;
  };
  using List = std::vector<std::pair<std::string, bool>>;
  EXPECT_EQ(ids_recommended(), (List{{"alpha", false}, {"beta", false}, {PARAKEET, false}}));
  // Without a machine profile the single lookup reports the model as recommended while the list
  // above says false, so the two calls can't be swapped for one another when this flag matters.
  EXPECT_TRUE(manager->get_model_info(PARAKEET)->is_recommended);

  // The third id is the active runtime model and doesn't count as a recommendation, so alpha stays
  // false while the first two turn true. The list follows the new settings without a refresh or a
  // new manager.
  settings_->write({"", MachineProfileModelIds{PARAKEET, "beta", "alpha"}});
  EXPECT_EQ(ids_recommended(), (List{{"alpha", false}, {"beta", true}, {PARAKEET, true}}));
  settings_->write({"", MachineProfileModelIds{"alpha", std::nullopt, std::nullopt}});
  EXPECT_EQ(ids_recommended(), (List{{"alpha", true}, {"beta", false}, {PARAKEET, false}}));
}

TEST_F(ModelManagerTest, DownloadStateFollowsTheDisk) {
  write_catalog({parakeet_entry(), file_entry("alpha")});
  // The folder name is not the model's id: the catalogue id ends in "-multilingual", its folder in
  // "-int8".
  const fs::path folder = models_dir() / "parakeet-tdt-0.6b-v3-int8";
  complete_parakeet_folder(folder);
  // Shrinks one file of an otherwise complete folder to a byte below its minimum, so the model
  // must not count as downloaded.
  sparse_file(folder / "encoder-model.int8.onnx", 99'999'999);
  brindlow::testing::write_file(models_dir() / "alpha.bin", "weights");
  auto manager = create_ok();
  ASSERT_TRUE(manager);
  EXPECT_FALSE(manager->get_model_info(PARAKEET)->is_downloaded);
  EXPECT_TRUE(manager->get_model_info("alpha")->is_downloaded);

  sparse_file(folder / "encoder-model.int8.onnx", 100'000'000);
  sparse_file(models_dir() / "alpha.bin.partial", 1234);
  // The key is the file name with its extension, not the model id.
  manager->set_downloading_state_for_filename("alpha.bin", true);
  EXPECT_TRUE(manager->get_model_info("alpha")->is_downloading);
  EXPECT_FALSE(manager->get_model_info(PARAKEET)->is_downloading);
  // The refresh rebuilds the state from disk: it drops the downloading flag set by hand, picks up
  // the 1234 bytes of the partial file and sees that the encoder is now large enough. A partial
  // file beside a complete one doesn't undo is_downloaded.
  manager->update_download_status();
  auto alpha = manager->get_model_info("alpha");
  EXPECT_TRUE(alpha->is_downloaded);
  EXPECT_FALSE(alpha->is_downloading);
  EXPECT_EQ(alpha->partial_size, 1234u);
  EXPECT_TRUE(manager->get_model_info(PARAKEET)->is_downloaded);
  EXPECT_EQ(manager->get_model_info(PARAKEET)->partial_size, 0u);
}

TEST_F(ModelManagerTest, LeftOverUnpackingFolderIsRemovedUnlessBeingUnpacked) {
  write_catalog({parakeet_entry()});
  const fs::path extracting = models_dir() / "parakeet-tdt-0.6b-v3-int8.extracting";
  // The nested file makes sure that the clean-up removes a folder with contents, not just an empty
  // one.
  brindlow::testing::write_file(extracting / "inner" / "file", "x");
  // A link at that name goes, not what it points to.
  brindlow::testing::TempDir outside;
  brindlow::testing::write_file(outside / "keep.txt", "keep");

  brindlow::testing::LogCapture logs;
  auto manager = create_ok();
  ASSERT_TRUE(manager);
  EXPECT_FALSE(fs::exists(extracting));
  EXPECT_TRUE(logs.contains("Cleaning up interrupted extraction for model: parakeet-tdt-0.6b-v3-multilingual"));

  fs::create_directory_symlink(outside.path(), extracting);
  manager->update_download_status();
  // symlink_status looks at the link itself. A plain exists follows it and would also be false if
  // the target had been deleted and the link left dangling.
  EXPECT_FALSE(fs::exists(fs::symlink_status(extracting)));
  EXPECT_TRUE(fs::exists(outside / "keep.txt"));

  fs::create_directories(extracting);
  {
    // The set is shared, so it is changed under its mutex, and the inner scope releases the lock
    // before the refresh, which has to consult the same set.
    std::lock_guard lock(manager->extracting_models()->mutex);
    // The set holds catalogue ids, not folder names; an entry for this model is what keeps its
    // folder through the refresh.
    manager->extracting_models()->ids.insert(PARAKEET);
  }
  manager->update_download_status();
  EXPECT_TRUE(fs::is_directory(extracting));
}

TEST_F(ModelManagerTest, InstalledPathNamesWhyAModelCannotBeLoaded) {
  write_catalog({parakeet_entry(), file_entry("alpha"), file_entry("beta")});
  const fs::path folder = models_dir() / "parakeet-tdt-0.6b-v3-int8";
  complete_parakeet_folder(folder);
  brindlow::testing::write_file(models_dir() / "alpha.bin", "weights");
  auto manager = create_ok();
  ASSERT_TRUE(manager);
  // Puts the path or the reason for refusal into one string, with a prefix that keeps a path from
  // being taken for an error.
  auto path_error = [&](const std::string& id) {
    auto r = manager->get_model_path(id);
    return r.is_ok() ? "<ok> " + r->string() : r.error();
  };

  EXPECT_EQ(path_error(" parakeet-tdt-0.6b-v3 "), "<ok> " + folder.string());
  EXPECT_EQ(path_error("alpha"), "<ok> " + (models_dir() / "alpha.bin").string());
  // An unknown id and a known model that isn't installed get different messages, and a running
  // download is reported even though alpha.bin is complete on disk.
  EXPECT_EQ(path_error("gamma"), "Model not found: gamma");
  EXPECT_EQ(path_error("beta"), "Model not available: beta");
  manager->set_downloading_state_for_filename("alpha.bin", true);
  EXPECT_EQ(path_error("alpha"), "Model is currently downloading: alpha");
  // Has to be reset, or the downloading message would hide the disk checks that follow.
  manager->set_downloading_state_for_filename("alpha.bin", false);

  // The state is from the last refresh; the path lookup checks the disk again.
  sparse_file(models_dir() / "alpha.bin.partial", 1234);
  // A partial file next to a complete model is enough to refuse the path, for single files and for
  // folders.
  sparse_file(models_dir() / "parakeet-tdt-0.6b-v3-int8.partial", 1234);
  EXPECT_EQ(path_error("alpha"), "Complete model file not found: alpha");
  EXPECT_EQ(path_error("parakeet-tdt-0.6b-v3-int8"), "Complete model directory not found: parakeet-tdt-0.6b-v3-int8");
  // The partial files go first so that the next refusals come from the missing file and the
  // incomplete folder alone.
  fs::remove(models_dir() / "alpha.bin.partial");
  fs::remove(models_dir() / "parakeet-tdt-0.6b-v3-int8.partial");
  fs::remove(models_dir() / "alpha.bin");
  EXPECT_EQ(path_error("alpha"), "Complete model file not found: alpha");

  // A legacy alias still gets the content check of the catalogue id.
  fs::remove(folder / "nemo128.onnx");
  EXPECT_EQ(path_error("parakeet-tdt-0.6b-v3-int8"),
            "Model directory is incomplete: missing required file 'nemo128.onnx' in " + folder.string());
  fs::remove_all(folder);
  // The message repeats the id as it was asked for: the alias earlier, the catalogue id here,
  // though both mean the same folder.
  EXPECT_EQ(path_error(PARAKEET), std::string("Complete model directory not found: ") + PARAKEET);
}

TEST_F(ModelManagerTest, ConstructionRewritesLegacyIdsOnce) {
  // All four ids need a change: three are legacy ids, one of them with a leading blank, and "alpha
  // " only needs trimming.
  ModelSettings initial{" parakeet-tdt-0.6b-v3-english",
                        MachineProfileModelIds{"parakeet-tdt-0.6b-v3", "parakeet-tdt-0.6b-v3-int8", "alpha "}};
  write_catalog({parakeet_entry(), file_entry("alpha")});
  ASSERT_TRUE(create_ok(initial));
  // One write covers all four changes, so the settings are never stored half rewritten.
  EXPECT_EQ(settings_->writes(), 1);
  auto s = settings_->read();
  // The selection stays although nothing is installed: being known to the catalogue is enough to
  // keep it.
  EXPECT_EQ(s.selected_model, PARAKEET);
  EXPECT_EQ(s.machine_profile->recommended_model_id, PARAKEET);
  EXPECT_EQ(s.machine_profile->secondary_model_id, PARAKEET);
  EXPECT_EQ(s.machine_profile->active_runtime_model_id, "alpha");

  // Feeding the rewritten settings back in must cause no write, so a normal start leaves them
  // untouched. The count starts again from zero for this run.
  ASSERT_TRUE(create_ok(s));
  EXPECT_EQ(settings_->writes(), 0);
}

TEST_F(ModelManagerTest, DanglingSelectionIsClearedThenAnInstalledModelIsChosen) {
  write_catalog({parakeet_entry(), parakeet_entry("parakeet-tdt-0.6b-v3"), file_entry("alpha"), file_entry("beta")});
  complete_parakeet_folder(models_dir() / "parakeet-tdt-0.6b-v3-int8");
  brindlow::testing::write_file(models_dir() / "beta.bin", "weights");

  struct Case {
    std::string name;
    ModelSettings initial;
    std::string selected;
    int writes;
  };
  using P = MachineProfileModelIds;
  // The write counts follow the steps taken. "gone" costs two, one to clear it and one to store
  // beta; an empty selection needs just the second. "beta.bin" is kept as it stands, not replaced
  // by the id. With "nope" and alpha, the unknown id is passed over, alpha is known but not
  // installed, and the scan then takes beta, which comes before the Parakeet model although both
  // are installed.
  const std::vector<Case> cases = {
      {"kept by file name", {"beta.bin", std::nullopt}, "beta.bin", 0},
      {"unknown, scan takes the first installed", {"gone", std::nullopt}, "beta", 2},
      {"recommended and installed", {"", P{PARAKEET, "beta", std::nullopt}}, PARAKEET, 1},
      {"first known recommendation not installed: scan", {"", P{"nope", "alpha", std::nullopt}}, "beta", 1},
      {"secondary used when the first is unknown", {"", P{"nope", PARAKEET, std::nullopt}}, PARAKEET, 1},
  };
  // Each case builds a new manager over the same files, so the results depend on its settings
  // alone.
  for (const auto& c : cases) {
    brindlow::testing::LogCapture logs;
    ASSERT_TRUE(create_ok(c.initial)) << c.name;
    EXPECT_EQ(settings_->read().selected_model, c.selected) << c.name;
    EXPECT_EQ(settings_->writes(), c.writes) << c.name;
    if (c.initial.selected_model == "gone") {
      EXPECT_TRUE(logs.contains("Selected model 'gone' not found in available models, clearing selection"));
      EXPECT_TRUE(logs.contains("Auto-selecting model: beta (Name beta)"));
      EXPECT_TRUE(logs.contains("Successfully auto-selected model: beta"));
    }
  }
}

TEST_F(ModelManagerTest, SelectionStaysEmptyWhenTheRecommendedModelIsNotInstalled) {
  write_catalog({parakeet_entry(), parakeet_entry("parakeet-tdt-0.6b-v3")});
  // Installed, but under the id the scan skips.
  ModelSettings initial{"", MachineProfileModelIds{PARAKEET, std::nullopt, std::nullopt}};
  complete_parakeet_folder(models_dir() / "parakeet-tdt-0.6b-v3-int8");
  // One missing file makes the whole folder count as not installed, so the recommendation can't be
  // taken.
  fs::remove(models_dir() / "parakeet-tdt-0.6b-v3-int8" / "config.json");
  ASSERT_TRUE(create_ok(initial));
  EXPECT_EQ(settings_->read().selected_model, "");
  // When there is nothing to choose, the empty selection isn't written back.
  EXPECT_EQ(settings_->writes(), 0);

  sparse_file(models_dir() / "parakeet-tdt-0.6b-v3-int8" / "config.json", 10);
  ASSERT_TRUE(create_ok(initial));
  EXPECT_EQ(settings_->read().selected_model, PARAKEET);
  EXPECT_EQ(settings_->writes(), 1);
}

TEST_F(ModelManagerTest, ConstructionFailures) {
  // Ids have to be unique within the catalogue; a repeated one fails construction instead of one
  // entry replacing the other.
  write_catalog({file_entry("alpha"), file_entry("alpha")});
  auto duplicate = create();
  ASSERT_TRUE(duplicate.is_err());
  EXPECT_EQ(duplicate.error(), "Duplicate model id found in catalog: alpha");
  // The folders made before the catalogue failed stay.
  EXPECT_TRUE(fs::is_directory(models_dir()));

  AppPaths no_home = paths();
  no_home.data_dir.clear();
  auto missing = ModelManager::create({no_home, std::make_shared<model_fixtures::MemorySettings>(), ""});
  ASSERT_TRUE(missing.is_err());
  // rfind with position 0 tests for a prefix, leaving the rest of the message open.
  EXPECT_EQ(missing.error().rfind("Failed to get app data dir: ", 0), 0u);

  brindlow::testing::TempDir other;
  brindlow::testing::write_file(other / "data", "a file where a folder belongs");
  AppPaths blocked = paths();
  // The data folder's path is a regular file, so no folder can be made below it, and the system's
  // error text comes through without a prefix.
  blocked.data_dir = other / "data";
  auto not_made = ModelManager::create({blocked, std::make_shared<model_fixtures::MemorySettings>(), ""});
  ASSERT_TRUE(not_made.is_err());
  EXPECT_EQ(not_made.error(), "Not a directory");
}

TEST_F(ModelManagerTest, LayoutHelpersStayInsideTheirFolders) {
  write_catalog({parakeet_entry(), file_entry("alpha")});
  auto manager = create_ok();
  ASSERT_TRUE(manager);
  auto dir_model = *manager->get_model_info(PARAKEET);
  auto file_model = *manager->get_model_info("alpha");
  EXPECT_EQ(manager->partial_path(dir_model), models_dir() / "parakeet-tdt-0.6b-v3-int8.partial");
  EXPECT_EQ(manager->extracting_path(dir_model), models_dir() / "parakeet-tdt-0.6b-v3-int8.extracting");
  // The sealed name depends on the kind of model: a folder gets ".vtbundle", a single file keeps
  // its extension and gets ".vtenc" after it.
  EXPECT_EQ(manager->sealed_artifact_path(dir_model), models_dir() / "parakeet-tdt-0.6b-v3-int8.vtbundle");
  EXPECT_EQ(manager->sealed_artifact_path(file_model), models_dir() / "alpha.bin.vtenc");
  // The cache sits in the folder that construction makes under the data directory and keeps the
  // plain file name.
  EXPECT_EQ(manager->runtime_cache_path(file_model), paths().data_dir / "model-runtime-cache" / "alpha.bin");
}

}  // namespace
}  // namespace brindlow::speech
