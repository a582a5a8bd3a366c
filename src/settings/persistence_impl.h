#pragma once
// What the three files of the settings store share, and nothing else
// includes: the record (persistence.cpp: reading, checking against the file,
// normalising, migrating), the trust (persistence_trust.cpp: the digest
// check under SETTINGS_INTEGRITY_LOCK) and the writer (persistence_writer.cpp:
// the persist, the changes, what keeping() says and its retry thread). The
// interface, its locks and their order are in persistence.h.

#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <string>

#include "security/settings_digest.h"
#include "settings/persistence.h"

namespace brindlow::settings {

// Holds SETTINGS_INTEGRITY_LOCK; an exception that leaves the holder marks
// the lock broken before it is released, so no later check trusts a state
// the interrupted persist may have left half-done.
class SettingsStore::IntegrityHold {
 public:
  explicit IntegrityHold(SettingsStore& owner)
      : owner_(owner), lock_(owner.integrity_mutex_), exceptions_(std::uncaught_exceptions()) {}
  ~IntegrityHold() {
    if (std::uncaught_exceptions() > exceptions_) owner_.integrity_broken_ = true;
  }
  IntegrityHold(const IntegrityHold&) = delete;
  IntegrityHold& operator=(const IntegrityHold&) = delete;

  bool broken() const { return owner_.integrity_broken_; }

 private:
  SettingsStore& owner_;
  std::unique_lock<std::mutex> lock_;
  int exceptions_;
};

struct SettingsStore::Loaded {
  std::shared_ptr<os::JsonFileStore> store;  // null: the store could not be opened
  AppSettings settings;
  bool from_store = false;     // a trusted, readable stored record
  bool needs_persist = false;  // the defaults replace a missing, rejected or unreadable value
};

namespace persistence_detail {

using security::SETTINGS_INTEGRITY_ACCOUNT;
using security::SETTINGS_INTEGRITY_PREVIOUS_ACCOUNT;

// The first of a kind of message goes out at warning level, the repeats at
// debug: a store without a keyring refuses every save and cannot verify every
// read, and the user needs to hear it once per session, not every 2 s.
// Logged under the store's target.
void warn_once(std::atomic<bool>& said, const std::string& message);

}  // namespace persistence_detail

}  // namespace brindlow::settings
