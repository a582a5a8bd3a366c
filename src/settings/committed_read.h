#pragma once
// A settings read for those that show the settings and never write back what
// they read (the window's page, the tray menu), on the main thread: it must
// not wait for a read in progress, which may be checking a changed file
// against a slow or locked keyring (a write never holds readers: they
// answer the record it is storing). Kept out of persistence.h so that its
// readers need no more.
#include <functional>
#include <memory>

#include "settings/app_settings.h"

namespace brindlow::settings {

class SettingsStore;

// SettingsStore::get_settings, except that while another thread holds the
// record's lock it answers at once the committed record (what the latest
// read or write answered). Before any record
// is committed it waits as get_settings does.
AppSettings read_settings_without_waiting(SettingsStore& store);

// A reader for those that only read: read_settings_without_waiting over
// `store`, or `fallback` where there is no store (settings kept in memory,
// where no write waits on a keyring).
std::function<AppSettings()> reader_without_waiting(std::shared_ptr<SettingsStore> store,
                                                    std::function<AppSettings()> fallback);

}  // namespace brindlow::settings
