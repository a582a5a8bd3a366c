#pragma once
// A secret store held in memory, for tests: it really stores, records every
// call, and answers with whatever status a test sets for an operation (on one
// account or on all of them) until the test clears it. A test may also hold
// an operation, as a keyring that answers late: its calls then wait until
// the test lets them go.
//
// Thread-safety: every member may be called from any thread.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "os/secret_store.h"

namespace brindlow::os {

class MemorySecretStore final : public SecretStore {
 public:
  enum class Op { Read, Write, Remove };
  struct Call {
    Op op;
    std::string account;
  };

  SecretReadOutcome read(std::string_view account) override;
  SecretStatus write(std::string_view account, std::string_view data) override;
  SecretStatus remove(std::string_view account) override;

  // Makes `op` answer `status` without touching the items; with no account,
  // for every account. An account-specific status wins over the general one.
  void fail(Op op, SecretStatus status, std::optional<std::string> account = std::nullopt);
  void clear_failures();

  // Makes every later call of `op` wait, before it does anything, until
  // `release(op)` or for `limit` at most (a test that went wrong still ends).
  void hold(Op op, std::chrono::milliseconds limit = std::chrono::seconds(60));
  void release(Op op);
  // Waits up to `limit` until at least `count` calls of `op` are waiting;
  // true when they are.
  bool wait_for_held_calls(Op op, std::size_t count, std::chrono::milliseconds limit);

  // Direct access to the items, not recorded as calls.
  void put(const std::string& account, const std::string& data);
  std::optional<std::string> stored(const std::string& account) const;
  std::size_t item_count() const;

  std::vector<Call> calls() const;
  std::size_t call_count(Op op, const std::string& account) const;
  void clear_calls();

 private:
  std::optional<SecretStatus> injected(Op op, const std::string& account) const;
  // Called with `lock` holding mutex_.
  void wait_while_held(Op op, std::unique_lock<std::mutex>& lock);

  mutable std::mutex mutex_;
  std::map<std::string, std::string> items_;
  std::map<std::pair<Op, std::optional<std::string>>, SecretStatus> failures_;
  std::vector<Call> calls_;
  std::condition_variable held_changed_;
  std::map<Op, bool> held_;
  std::chrono::milliseconds held_limit_{0};
  std::map<Op, std::size_t> waiting_;
};

}  // namespace brindlow::os
