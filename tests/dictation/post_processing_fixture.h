#pragma once
// A fake shell with a real settings store over an in-memory secret store (the
// account token and provider keys live there), and stand-in language-model
// services: a provider record named "custom" and the product's cloud.

#include <filesystem>
#include <memory>

#include "os/fake/memory_secret_store.h"
#include "security/secret_store.h"
#include "settings/persistence.h"
#include "shell/fake/fake_shell.h"
#include "support/fake_clock.h"
#include "support/llm_stand_in.h"
#include "support/temp_dir.h"
#include "support/settings_store_rig.h"

namespace brindlow::dictation::post_processing_tests {

class PostProcessingFixture {
 public:
  PostProcessingFixture() {
    std::filesystem::create_directories(paths.data_dir);
    store = std::make_shared<settings::SettingsStore>(testing::settings_store_context(paths, secure, clock));
    settings::install_settings_store(app, store);
  }

  // A snapshot as the pipeline hands it to the steps, pointing at the stand-ins.
  settings::AppSettings snapshot() const {
    settings::AppSettings s;
    settings::PostProcessProvider custom{"custom", "Custom", stand_in.base_url(), true, std::nullopt, false};
    settings::PostProcessProvider cloud{"brindlow-cloud", "Brindlow Cloud", cloud_stand_in.base_url(), false,
                                        std::nullopt, false};
    s.post_process_providers = {custom, cloud};
    s.post_process_provider_id = "custom";
    s.post_process_models = {{"custom", "stand-in-small"}, {"brindlow-cloud", "llama-3.1-8b-instant"}};
    s.post_process_api_keys = {{"custom", "sk-test"}, {"brindlow-cloud", ""}};
    s.post_process_prompts = {{"p1", "Clean", "Clean up: ${output}"}};
    s.post_process_selected_prompt_id = "p1";
    return s;
  }
  void sign_in(const std::string& token) { (void)secure->set_secret_value("auth.token", token); }

  testing::TempDir dir;
  AppPaths paths = AppPaths::under_root(dir.path());
  std::shared_ptr<testing::FakeClock> clock = std::make_shared<testing::FakeClock>();
  std::shared_ptr<os::MemorySecretStore> backend = std::make_shared<os::MemorySecretStore>();
  std::shared_ptr<security::SecureStore> secure = std::make_shared<security::SecureStore>(backend, clock);
  std::shared_ptr<shell::fake::FakeShell> fake_shell = std::make_shared<shell::fake::FakeShell>();
  shell::AppHandle app{fake_shell};
  std::shared_ptr<settings::SettingsStore> store;
  testing::LlmStandIn stand_in{testing::StandInCredential::Bearer, "sk-test"};
  testing::LlmStandIn cloud_stand_in{testing::StandInCredential::Bearer, "account-token"};
};

}  // namespace brindlow::dictation::post_processing_tests
