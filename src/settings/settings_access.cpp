#include "settings/settings_access.h"

#include <mutex>

#include "settings/persistence.h"

namespace brindlow::settings {

settings::AppSettings update_through(const SettingsAccess& access,
                                     const std::function<void(settings::AppSettings&)>& change) {
  if (access.update) return access.update(change);
  settings::AppSettings record = access.read();
  change(record);
  access.write(record);
  return record;
}

SettingsAccess in_memory_settings_access(settings::AppSettings initial) {
  struct Cell {
    std::mutex mutex;
    settings::AppSettings record;
  };
  auto cell = std::make_shared<Cell>();
  cell->record = std::move(initial);
  SettingsAccess access;
  access.read = [cell] {
    std::lock_guard lock(cell->mutex);
    return cell->record;
  };
  access.load_fast = access.read;
  access.write = [cell](const settings::AppSettings& record) {
    std::lock_guard lock(cell->mutex);
    cell->record = record;
  };
  access.update = [cell](const std::function<void(settings::AppSettings&)>& change) {
    std::lock_guard lock(cell->mutex);
    change(cell->record);
    return cell->record;
  };
  return access;
}

SettingsAccess store_settings_access(std::shared_ptr<settings::SettingsStore> store) {
  SettingsAccess access;
  access.load_fast = [store] {
    store->leave_profile_to_background_refresh();
    return store->get_settings_fast();
  };
  access.read = [store] { return store->get_settings(); };
  access.write = [store](const settings::AppSettings& record) { store->write_settings(record); };
  access.update = [store](const std::function<void(settings::AppSettings&)>& change) {
    return store->update_settings(change);
  };
  return access;
}

}  // namespace brindlow::settings
