#pragma once
// The Secret Service (session D-Bus) as the platform secret store. Items carry
// the attributes "service" and "account"; lookups match those two only, so an
// item stored by any other client with the same attributes is found too.
// Never unlocks: locked items and a locked default keyring are failures, not
// prompts.
//
// Thread-safety: any thread; every call runs its own private main context.

#include <memory>
#include <mutex>
#include <string>

#include "os/secret_store.h"

namespace brindlow::os {

class LibsecretSecretStore final : public SecretStore {
 public:
  explicit LibsecretSecretStore(std::string service);
  ~LibsecretSecretStore() override;
  LibsecretSecretStore(const LibsecretSecretStore&) = delete;
  LibsecretSecretStore& operator=(const LibsecretSecretStore&) = delete;

  SecretReadOutcome read(std::string_view account) override;
  SecretStatus write(std::string_view account, std::string_view data) override;
  SecretStatus remove(std::string_view account) override;

 private:
  struct Connection;
  // Connects on first use, again after a failed attempt, and again after a
  // call over the connection failed (the daemon may have restarted).
  // `reused`: the connection was made by an earlier call.
  std::shared_ptr<Connection> connection(SecretStatus& status, bool& reused);
  // Forgets `failed` if it is still the current connection.
  void drop(const std::shared_ptr<Connection>& failed);
  // Whether `used` is no longer the current connection.
  bool dropped(const std::shared_ptr<Connection>& used);
  template <class Outcome, class Once>
  Outcome with_connection(Once once, Outcome (*unreachable)(const SecretStatus&));
  SecretReadOutcome read_once(const std::shared_ptr<Connection>& conn, std::string_view account);
  SecretStatus write_once(const std::shared_ptr<Connection>& conn, std::string_view account, std::string_view data);
  SecretStatus remove_once(const std::shared_ptr<Connection>& conn, std::string_view account);

  std::string service_;
  std::mutex mutex_;
  std::shared_ptr<Connection> connection_;
};

}  // namespace brindlow::os
