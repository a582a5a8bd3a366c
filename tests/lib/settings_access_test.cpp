// The adapters the managers read and write the settings through: each
// touches only its own fields of the record.
#include "lib/settings_access.h"

#include <gtest/gtest.h>

#include "settings/defaults.h"

namespace brindlow::lib {
namespace {

// Both adapters are made over one shared `access`, so a write through either is checked by reading
// the whole record back. The microphone and the old model are set first because a write that
// rebuilt the record from its own fields would lose them.
TEST(SettingsAccessAdapters, WritesChangeOnlyTheManagersOwnFields) {
  settings::AppSettings initial = settings::get_default_settings();
  initial.selected_microphone = "USB";
  initial.selected_model = "old";
  SettingsAccess access = in_memory_settings_access(initial);

  make_audio_settings_access(access)->write_speaking_rate_pauses({120, 340});
  EXPECT_EQ(access.read().speaking_rate_pauses, (std::vector<std::uint64_t>{120, 340}));
  EXPECT_EQ(access.read().selected_microphone, std::optional<std::string>("USB"));
  EXPECT_EQ(make_audio_settings_access(access)->read().selected_microphone, std::optional<std::string>("USB"));

  auto models = make_model_settings_store(access);
  managers::ModelSettings wanted;
  wanted.selected_model = "new";
  // Only the recommended id is given, while the record still has no profile to hold it.
  wanted.machine_profile = managers::MachineProfileModelIds{"rec", std::nullopt, std::nullopt};
  models->write(wanted);
  EXPECT_EQ(access.read().selected_model, "new");
  EXPECT_FALSE(access.read().adaptive_machine_profile.has_value()) << "no profile is made up from model ids";
  EXPECT_EQ(access.read().speaking_rate_pauses, (std::vector<std::uint64_t>{120, 340}));

  // The same `wanted` is written again, now onto a record whose profile holds only a CPU brand.
  // The id "rec" must be merged into that profile: replacing the profile would clear `cpu_brand`,
  // and skipping it would leave the recommendation unset.
  settings::AppSettings with_profile = access.read();
  with_profile.adaptive_machine_profile = settings::AdaptiveMachineProfile{};
  with_profile.adaptive_machine_profile->cpu_brand = "cpu";
  access.write(with_profile);
  models->write(wanted);
  ASSERT_TRUE(access.read().adaptive_machine_profile.has_value());
  EXPECT_EQ(access.read().adaptive_machine_profile->recommended_model_id, "rec");
  EXPECT_EQ(access.read().adaptive_machine_profile->cpu_brand, "cpu");
  EXPECT_EQ(models->read().machine_profile->recommended_model_id, "rec");
}

}  // namespace
}  // namespace brindlow::lib
