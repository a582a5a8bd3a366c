#pragma once
// How a command body reaches the settings record without knowing which
// store backs it: a fresh read, and a read-change-write done as one step so
// that a concurrent writer's change to other fields is never lost.

#include <functional>

#include "settings/app_settings.h"

namespace brindlow::commands {

struct SettingsHooks {
  std::function<brindlow::settings::AppSettings()> read;
  std::function<void(const std::function<void(brindlow::settings::AppSettings&)>&)> update;
};

}  // namespace brindlow::commands
