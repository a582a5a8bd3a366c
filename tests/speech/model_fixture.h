#pragma once
// An application data folder in a temp dir with a catalogue of our choosing,
// a settings store held in memory, and helpers that lay out model folders.

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "speech/model.h"
#include "support/temp_dir.h"

namespace brindlow::speech::model_fixtures {

// The built-in speech model's id, which the catalogue, the selection and the
// legacy-id mapping all answer with.
inline constexpr const char* PARAKEET = "parakeet-tdt-0.6b-v3-multilingual";

class MemorySettings final : public ModelSettingsStore {
 public:
  explicit MemorySettings(ModelSettings initial = {}) : current_(std::move(initial)) {}
  ModelSettings read() const override {
    std::lock_guard lock(mutex_);
    return current_;
  }
  void write(const ModelSettings& settings) override {
    std::lock_guard lock(mutex_);
    current_ = settings;
    ++writes_;
  }
  int writes() const {
    std::lock_guard lock(mutex_);
    return writes_;
  }

 private:
  mutable std::mutex mutex_;
  ModelSettings current_;
  int writes_ = 0;
};

inline nlohmann::ordered_json file_entry(const std::string& id, double accuracy = 0.5,
                                         std::vector<std::string> languages = {"en"}) {
  return {
      {"id", id},
      {"name", "Name " + id},
      {"description", "d"},
      {"filename", id + ".bin"},
      {"asset_path", id + ".bin"},
      {"size_mb", 1},
      {"is_directory", false},
      {"engine_type", "Parakeet"},
      {"accuracy_score", accuracy},
      {"speed_score", 0.5},
      {"supports_translation", false},
      {"is_recommended", true},
      {"supported_languages", languages},
  };
}

// The built-in Parakeet entry, which lives in a folder.
inline nlohmann::ordered_json parakeet_entry(const std::string& id = "parakeet-tdt-0.6b-v3-multilingual") {
  auto e = file_entry(id, 0.89, {"en", "fr", "uk"});
  e["filename"] = "parakeet-tdt-0.6b-v3-int8";
  e["is_directory"] = true;
  e["asset_path"] = "parakeet-v3-int8.tar.gz";
  return e;
}

// Creates `path` as a sparse file of `size` bytes.
inline void sparse_file(const std::filesystem::path& path, std::uintmax_t size) {
  brindlow::testing::write_file(path, "");
  std::filesystem::resize_file(path, size);
}

// The five files of a complete Parakeet V3 folder, each at its minimum size.
inline void complete_parakeet_folder(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir);
  for (const auto& f : REQUIRED_PARAKEET_V3_FILES) sparse_file(dir / std::string(f.name), f.minimum_bytes);
}

class ModelFixture : public ::testing::Test {
 protected:
  AppPaths paths() const { return AppPaths::under_root(root_.path(), root_ / "res"); }
  std::filesystem::path models_dir() const { return paths().data_dir / "models"; }

  void write_catalog(const std::vector<nlohmann::ordered_json>& models) {
    nlohmann::ordered_json doc{{"version", 1}, {"language_sets", nlohmann::ordered_json::object()}, {"models", models}};
    brindlow::testing::write_file(root_ / "res" / "model_catalog.json", doc.dump(2));
  }

  Result<std::shared_ptr<ModelManager>> create(ModelSettings initial = {}) {
    settings_ = std::make_shared<MemorySettings>(std::move(initial));
    std::filesystem::create_directories(paths().data_dir);
    return ModelManager::create({paths(), settings_, "https://assets.test/models"});
  }

  std::shared_ptr<ModelManager> create_ok(ModelSettings initial = {}) {
    auto manager = create(std::move(initial));
    EXPECT_TRUE(manager.is_ok()) << manager.error();
    return manager.is_ok() ? *manager : nullptr;
  }

  brindlow::testing::TempDir root_;
  std::shared_ptr<MemorySettings> settings_;
};

}  // namespace brindlow::speech::model_fixtures
