// The trust of the stored record: a value is believed only while its digest
// matches the one the secure store keeps, and the lock that guards that
// bookkeeping is broken for good by an exception that leaves a holder.
// Apart from the record and the writer so the rule that decides what is
// believed reads in one place.

#include "settings/persistence_impl.h"

#include "common/log.h"
#include "security/settings_digest.h"

namespace brindlow::settings {
namespace {

const logging::Logger LOG("brindlow_app_lib::settings::persistence");

using namespace persistence_detail;

}  // namespace

void persistence_detail::warn_once(std::atomic<bool>& said, const std::string& message) {
  LOG.log(said.exchange(true) ? logging::Level::Debug : logging::Level::Warn, message);
}

bool SettingsStore::integrity_lock_broken() const {
  std::lock_guard lock(integrity_mutex_);
  return integrity_broken_;
}

TrustVerdict SettingsStore::check_settings_value(const nlohmann::json& value) {
  return check_settings_value(value, false);
}

TrustVerdict SettingsStore::check_settings_value(const nlohmann::json& value, bool value_is_on_disk) {
  IntegrityHold hold(*this);
  if (hold.broken()) {
    warn_once(unverifiable_logged_, "Cannot verify settings integrity because the integrity lock is poisoned");
    // Our own failure says nothing against the file: it is not set aside.
    return TrustVerdict::Unverifiable;
  }
  const Result<std::string> digest = security::settings_payload_digest(value);
  // A value this process already checked against the secure store, or stored
  // there itself, is trusted without another round trip to it.
  if (digest && trusted_digest_ && *digest == *trusted_digest_) return TrustVerdict::Trusted;

  auto& secure = *context_.secure;
  const std::optional<std::string> kept = secure.get_secret_value(SETTINGS_INTEGRITY_ACCOUNT, digest_read());
  if (!kept) {
    if (secure.is_suppressed(SETTINGS_INTEGRITY_ACCOUNT)) {
      warn_once(unverifiable_logged_, "Cannot verify settings integrity because the secure store could not be read; "
                                      "keeping the stored settings untouched");
      return TrustVerdict::Unverifiable;
    }
    LOG.warn("Rejecting settings with no protected integrity digest");
    return TrustVerdict::Rejected;
  }
  kept_digest_ = kept;
  if (digest && *digest == *kept) {
    trusted_digest_ = digest.value();
    if (value_is_on_disk) kept_digest_on_disk_ = true;
    return TrustVerdict::Trusted;
  }
  if (digest) {
    const std::optional<std::string> previous =
        secure.get_secret_value(SETTINGS_INTEGRITY_PREVIOUS_ACCOUNT, digest_read());
    if (previous && *previous == *digest) {
      LOG.info("Settings match the integrity digest kept before the last save; keeping them");
      trusted_digest_ = digest.value();
      kept_digest_on_disk_ = false;
      return TrustVerdict::Trusted;
    }
    if (!previous && secure.is_suppressed(SETTINGS_INTEGRITY_PREVIOUS_ACCOUNT)) {
      warn_once(unverifiable_logged_, "Cannot verify settings integrity because the secure store could not be read; "
                                      "keeping the stored settings untouched");
      return TrustVerdict::Unverifiable;
    }
  }
  LOG.warn("Settings integrity check failed; restoring safe defaults");
  return TrustVerdict::Rejected;
}

}  // namespace brindlow::settings
