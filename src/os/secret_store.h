#pragma once
// SecretStore: the platform's store of small secrets, one item per account
// under one service name. This is the raw access layer; the suppression of
// repeated failures, the message texts and the account names live in
// security/secret_store.h, the only caller.
//
// Ownership: callers share one instance (std::shared_ptr).
// Thread-safety: implementations are safe to call from any thread; calls are
// not serialised against each other.
// Blocking: a call may block its thread on the platform (a D-Bus round trip);
// no implementation ever shows an unlock or access prompt: an item or keyring
// that would need one counts as a failure.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace brindlow::os {

enum class SecretStatusKind {
  Ok,
  NotFound,
  // The store itself cannot be reached or used (no service, no keyring,
  // read-only); a caller words this differently from other failures.
  Unavailable,
  // An account or service name the store refuses before any access (empty).
  InvalidAttribute,
  Failure,
};

struct SecretStatus {
  SecretStatusKind kind = SecretStatusKind::Ok;
  // The platform's description of the status; never contains the secret.
  // For InvalidAttribute: "Attribute <name> is invalid: <reason>".
  std::string text;

  bool ok() const { return kind == SecretStatusKind::Ok; }
  static SecretStatus success() { return {}; }
};

struct SecretReadOutcome {
  SecretStatus status;
  // The stored bytes, unchanged (not checked for UTF-8), when status is Ok.
  std::optional<std::string> data;
};

class SecretStore {
 public:
  virtual ~SecretStore() = default;

  // The first matching item that can be read without a prompt. NotFound when
  // no item exists for the account.
  virtual SecretReadOutcome read(std::string_view account) = 0;
  // Replaces the data of the item for the account, or adds one.
  virtual SecretStatus write(std::string_view account, std::string_view data) = 0;
  // Removes every item for the account; NotFound when there was none.
  virtual SecretStatus remove(std::string_view account) = 0;
};

// The store of this platform (the Secret Service over the session bus), for
// items under the given service name. Connecting is deferred to the first
// call, so this never fails; an unreachable service shows as Unavailable.
std::shared_ptr<SecretStore> make_system_secret_store(std::string service);

}  // namespace brindlow::os
