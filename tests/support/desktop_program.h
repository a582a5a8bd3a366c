#pragma once
// The set-up of the tests that run the built program on scripts/test-env's
// display, sound server and keyring: a data folder of the run's own, the
// settings record saved as the store saves it (its digest in the keyring,
// removed again at the end), the program's environment, and its log and
// output for a failure's message.
//
// Header only: it needs the settings and security libraries, which only
// the program tests link.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "common/app_paths.h"
#include "common/clock.h"
#include "common/json/codec.h"
#include "common/json/writer.h"
#include "os/secret_store.h"
#include "security/secret_store.h"
#include "security/settings_digest.h"
#include "settings/app_settings.h"
#include "settings/defaults.h"
#include "settings/persistence.h"
#include "support/private_x_server.h"
#include "support/temp_dir.h"

namespace brindlow::testing {

class DesktopProgramTest : public ::testing::Test {
 protected:
  // Skips the test unless scripts/test-env's display, sound server and
  // keyring are there and each of `tools` is installed.
  void require_desktop(std::initializer_list<const char*> tools) {
    if (!std::getenv("BRINDLOW_TEST_DISPLAY")) GTEST_SKIP() << "needs the X display of scripts/test-env";
    if (!std::getenv("BRINDLOW_TEST_PULSE")) GTEST_SKIP() << "needs the sound server of scripts/test-env";
    if (!std::getenv("BRINDLOW_TEST_KEYRING")) GTEST_SKIP() << "needs the Secret Service of scripts/test-env";
    for (const char* tool : tools) {
      if (!std::filesystem::exists(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    // A display of the test's own: on the shared one, a search for the
    // program's window finds the windows of programs other tests run beside
    // it, and fails when one of those goes while it is being read.
    display.emplace("1280x800x24");
    if (!display->ok()) GTEST_SKIP() << "Xvfb could not start a display of the test's own";
    secure = std::make_shared<security::SecureStore>(os::make_system_secret_store(security::SECURE_STORE_SERVICE),
                                                     Clock::real());
    std::filesystem::create_directories(paths.home_dir);
  }

  void TearDown() override {
    // The keyring outlives the test: leave no digest for the next program.
    if (!secure) return;
    (void)secure->delete_secret_value(security::SETTINGS_INTEGRITY_ACCOUNT);
    (void)secure->delete_secret_value(security::SETTINGS_INTEGRITY_PREVIOUS_ACCOUNT);
  }

  // `s` saved as the store saves it, with its digest in the keyring.
  void save_settings(const settings::AppSettings& s) {
    const nlohmann::json value = json::to_value(s);
    std::filesystem::create_directories(paths.data_dir);
    const std::filesystem::path file = paths.data_dir / settings::SETTINGS_STORE_FILE;
    write_file(file, json::pretty_text(nlohmann::json{{settings::SETTINGS_STORE_KEY, value}}) + "\n");
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::replace);
    auto digest = security::settings_payload_digest(value);
    ASSERT_TRUE(digest.is_ok()) << digest.error();
    auto stored = secure->set_secret_value(security::SETTINGS_INTEGRITY_ACCOUNT, *digest);
    ASSERT_TRUE(stored.is_ok()) << stored.error();
    (void)secure->delete_secret_value(security::SETTINGS_INTEGRITY_PREVIOUS_ACCOUNT);
  }

  // The stored settings record as the file holds it now; null while it is
  // being replaced or unreadable.
  nlohmann::json stored() const {
    auto parsed = nlohmann::json::parse(read_file(paths.data_dir / settings::SETTINGS_STORE_FILE), nullptr, false);
    if (parsed.is_discarded() || !parsed.contains(settings::SETTINGS_STORE_KEY)) return nullptr;
    return parsed[settings::SETTINGS_STORE_KEY];
  }
  // One stored value; null when the record or the key is not there.
  nlohmann::json stored_value(const char* key) const {
    const nlohmann::json record = stored();
    if (!record.is_object() || !record.contains(key)) return nullptr;
    return record[key];
  }
  std::string stored_text(const char* key) const {
    const nlohmann::json value = stored_value(key);
    return value.is_string() ? value.get<std::string>() : "";
  }

  // The program's environment: HOME and the data and configuration folders
  // in the run's folder.
  std::map<std::string, std::optional<std::string>> program_env() const {
    return {{"HOME", paths.home_dir.string()},
            {"XDG_DATA_HOME", (dir.path() / "data").string()},
            {"XDG_CONFIG_HOME", (dir.path() / "config").string()}};
  }
  std::filesystem::path program_output() const { return dir / "program.out"; }

  std::string log_text() const {
    std::error_code ec;
    if (!std::filesystem::exists(paths.log_dir / "brindlow.log", ec)) return "";
    return read_file(paths.log_dir / "brindlow.log");
  }
  bool log_has(const std::string& line) const { return log_text().find(line) != std::string::npos; }
  // With the crash record, when there is one: where the fault happened.
  std::string diagnostics() const {
    std::string text = "\n--- program output ---\n" + read_file(program_output()) + "\n--- log ---\n" + log_text();
    const std::string crash = read_file(paths.log_dir / "startup-crash.log");
    if (!crash.empty()) text += "\n--- crash record ---\n" + crash;
    return text;
  }

  TempDir dir;
  AppPaths paths = AppPaths::under_root(dir.path());
  std::shared_ptr<security::SecureStore> secure;
  // This process's DISPLAY while the test runs, so the program and the
  // tools the test starts all use it.
  std::optional<OwnDisplay> display;
};

}  // namespace brindlow::testing
