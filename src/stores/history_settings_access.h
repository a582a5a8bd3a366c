#pragma once
// The history's slice of the settings record: whether recordings are kept
// and for how long. Pure; any thread.

#include "settings/app_settings.h"
#include "stores/history.h"

namespace brindlow::stores {

HistorySettings history_settings_of(const settings::AppSettings& record);

}  // namespace brindlow::stores
