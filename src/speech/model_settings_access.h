#pragma once
// The model manager's slice of the settings record: the selected model and
// the machine profile's model ids. The adapter's own `update` runs the
// manager's change inside the settings' one update step, on the model fields
// as they are then, so a profile refresh or a selection stored since the
// manager's last read is not written over.
//
// Thread-safety: the adapter holds no state beyond the access it wraps; any
// thread.

#include <memory>

#include "settings/settings_access.h"
#include "speech/model.h"

namespace brindlow::speech {

std::shared_ptr<ModelSettingsStore> make_model_settings_store(settings::SettingsAccess access);

}  // namespace brindlow::speech
