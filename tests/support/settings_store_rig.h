#pragma once
// A settings store as the application builds one, over a test's own folders
// and clock: the JSON store registry, the secure store and the context the
// settings store takes. Header only, so the test support library links no
// product module beyond the common one; a test program using it links the
// settings module already.
//
//   auto store = std::make_shared<settings::SettingsStore>(
//       testing::settings_store_context(paths, backend, clock));
//
// The context holds no machine facts, version "1.0.0" and no speech-model id
// rewrite; a test that needs one sets that member of the answer.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/app_paths.h"
#include "common/clock.h"
#include "os/json_file_store.h"
#include "os/secret_store.h"
#include "os/system_info.h"
#include "security/secret_store.h"
#include "settings/persistence.h"

namespace brindlow::testing {

// The store file goes to `store_dir`, or to `paths.data_dir` when none is given.
inline settings::SettingsStoreContext settings_store_context(const AppPaths& paths,
                                                             std::shared_ptr<security::SecureStore> secure,
                                                             std::shared_ptr<Clock> clock,
                                                             const std::filesystem::path& store_dir = {}) {
  return settings::SettingsStoreContext{
      std::make_shared<os::JsonStoreRegistry>(store_dir.empty() ? paths.data_dir : store_dir, clock),
      std::move(secure),
      paths,
      nullptr,
      clock,
      "1.0.0",
      nullptr};
}

// Over a secret backend: a secure store of its own, with nothing cached, as
// a new process of the application has.
inline settings::SettingsStoreContext settings_store_context(const AppPaths& paths,
                                                             std::shared_ptr<os::SecretStore> backend,
                                                             std::shared_ptr<Clock> clock,
                                                             const std::filesystem::path& store_dir = {}) {
  auto secure = std::make_shared<security::SecureStore>(std::move(backend), clock);
  return settings_store_context(paths, std::move(secure), std::move(clock), store_dir);
}

// The facts of one machine, fixed, for the machine profile a store measures.
class FixedSystemInfo final : public os::SystemInfo {
 public:
  FixedSystemInfo(std::string processor_brand, std::uint64_t total_memory_bytes, std::int64_t processors_online)
      : brand_(std::move(processor_brand)), memory_(total_memory_bytes), processors_(processors_online) {}
  std::vector<std::string> processor_brands() const override { return {brand_}; }
  std::uint64_t total_memory_bytes() const override { return memory_; }
  std::optional<std::int64_t> processors_online() const override { return processors_; }

 private:
  std::string brand_;
  std::uint64_t memory_;
  std::int64_t processors_;
};

}  // namespace brindlow::testing
