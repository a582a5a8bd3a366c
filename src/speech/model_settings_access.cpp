#include "speech/model_settings_access.h"

#include <functional>
#include <utility>

namespace brindlow::speech {

namespace {

ModelSettings model_settings_of(const settings::AppSettings& record) {
  ModelSettings out;
  out.selected_model = record.selected_model;
  if (record.adaptive_machine_profile) {
    const auto& profile = *record.adaptive_machine_profile;
    out.machine_profile = MachineProfileModelIds{profile.recommended_model_id, profile.secondary_model_id,
                                                           profile.active_runtime_model_id};
  }
  return out;
}

void store_model_settings(const ModelSettings& model, settings::AppSettings& record) {
  record.selected_model = model.selected_model;
  // A profile the record does not hold is not invented from the model ids.
  if (model.machine_profile && record.adaptive_machine_profile) {
    auto& profile = *record.adaptive_machine_profile;
    profile.recommended_model_id = model.machine_profile->recommended_model_id;
    profile.secondary_model_id = model.machine_profile->secondary_model_id;
    profile.active_runtime_model_id = model.machine_profile->active_runtime_model_id;
  }
}

// The changes nobody waits for (update_later) go to a writer thread of this
// adapter, in the order given; destruction waits for what is waiting.
class ModelSettingsAdapter final : public ModelSettingsStore {
 public:
  explicit ModelSettingsAdapter(settings::SettingsAccess access) : access_(std::move(access)) {}

  ModelSettings read() const override { return model_settings_of(access_.read()); }
  void write(const ModelSettings& model) override {
    settings::update_through(access_, [&](settings::AppSettings& record) { store_model_settings(model, record); });
  }
  // The change sees the record's fields as they are inside the store's
  // transaction, so a profile refresh or a selection stored since the
  // caller last read is changed, not replaced.
  void update(const std::function<void(ModelSettings&)>& change) override {
    settings::update_through(access_, [&](settings::AppSettings& record) {
      ModelSettings model = model_settings_of(record);
      change(model);
      store_model_settings(model, record);
    });
  }
  void update_later(std::function<void(ModelSettings&)> change) override {
    writes_.post([this, change = std::move(change)] {
      // A change the record already holds costs no turn behind other
      // writers: it is read first, without the settings transaction.
      const ModelSettings now = read();
      ModelSettings changed = now;
      change(changed);
      if (changed != now) update(change);
    });
  }

 private:
  settings::SettingsAccess access_;
  settings::LaterWrites writes_;  // last: its writes use access_
};

}  // namespace

std::shared_ptr<ModelSettingsStore> make_model_settings_store(settings::SettingsAccess access) {
  return std::make_shared<ModelSettingsAdapter>(std::move(access));
}

}  // namespace brindlow::speech
