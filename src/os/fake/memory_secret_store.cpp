/*
 * Each store operation takes the mutex, waits out a hold on its kind, records the call, lets an
 * injected status answer, and only then touches the items. The test's controls change that same
 * state under the same mutex. One condition variable serves both directions: a held call announces
 * its arrival on it, and a release wakes held calls through it.
 */
#include "os/fake/memory_secret_store.h"

#include <algorithm>

namespace brindlow::os {

// The entry for this account is looked up before the one stored under nullopt. With Read failing
// as A in general and as B for "x", reading "x" answers B and reading "y" answers A.
std::optional<SecretStatus> MemorySecretStore::injected(Op op, const std::string& account) const {
  if (auto it = failures_.find({op, account}); it != failures_.end()) return it->second;
  if (auto it = failures_.find({op, std::nullopt}); it != failures_.end()) return it->second;
  return std::nullopt;
}

// Waiting gives up the mutex, so the test can still call release or inspect the store meanwhile.
// When held_limit_ runs out the call goes ahead although the operation is still held.
void MemorySecretStore::wait_while_held(Op op, std::unique_lock<std::mutex>& lock) {
  if (!held_[op]) return;
  ++waiting_[op];
  held_changed_.notify_all();
  held_changed_.wait_for(lock, held_limit_, [&] { return !held_[op]; });
  --waiting_[op];
}

void MemorySecretStore::hold(Op op, std::chrono::milliseconds limit) {
  std::lock_guard lock(mutex_);
  held_[op] = true;
  // The limit is shared by all operations, so the latest hold sets it for calls of any kind that
  // start waiting afterwards.
  held_limit_ = limit;
}

void MemorySecretStore::release(Op op) {
  {
    std::lock_guard lock(mutex_);
    held_[op] = false;
  }
  held_changed_.notify_all();
}

bool MemorySecretStore::wait_for_held_calls(Op op, std::size_t count, std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  // Counts calls waiting now, not those that have passed; a count of 0 is met at once.
  return held_changed_.wait_for(lock, limit, [&] { return waiting_[op] >= count; });
}

SecretReadOutcome MemorySecretStore::read(std::string_view account_view) {
  std::unique_lock lock(mutex_);
  wait_while_held(Op::Read, lock);
  const std::string account(account_view);
  // Recorded after the wait and before any failure, so a call still held is absent from calls_
  // while one that fails is present.
  calls_.push_back({Op::Read, account});
  if (auto status = injected(Op::Read, account)) return {*status, std::nullopt};
  auto it = items_.find(account);
  if (it == items_.end()) return {{SecretStatusKind::NotFound, "The item could not be found"}, std::nullopt};
  return {SecretStatus::success(), it->second};
}

SecretStatus MemorySecretStore::write(std::string_view account_view, std::string_view data) {
  std::unique_lock lock(mutex_);
  wait_while_held(Op::Write, lock);
  const std::string account(account_view);
  calls_.push_back({Op::Write, account});
  if (auto status = injected(Op::Write, account)) return *status;
  // An injected status has already been answered by here, so it wins over this check.
  if (account.empty()) return {SecretStatusKind::InvalidAttribute, "Attribute account is invalid: must not be empty"};
  items_[account] = std::string(data);
  return SecretStatus::success();
}

SecretStatus MemorySecretStore::remove(std::string_view account_view) {
  std::unique_lock lock(mutex_);
  wait_while_held(Op::Remove, lock);
  const std::string account(account_view);
  calls_.push_back({Op::Remove, account});
  if (auto status = injected(Op::Remove, account)) return *status;
  if (items_.erase(account) == 0) return {SecretStatusKind::NotFound, "The item could not be found"};
  return SecretStatus::success();
}

void MemorySecretStore::fail(Op op, SecretStatus status, std::optional<std::string> account) {
  std::lock_guard lock(mutex_);
  failures_[{op, std::move(account)}] = std::move(status);
}

void MemorySecretStore::clear_failures() {
  std::lock_guard lock(mutex_);
  failures_.clear();
}

void MemorySecretStore::put(const std::string& account, const std::string& data) {
  std::lock_guard lock(mutex_);
  items_[account] = data;
}

std::optional<std::string> MemorySecretStore::stored(const std::string& account) const {
  std::lock_guard lock(mutex_);
  auto it = items_.find(account);
  if (it == items_.end()) return std::nullopt;
  return it->second;
}

std::size_t MemorySecretStore::item_count() const {
  std::lock_guard lock(mutex_);
  return items_.size();
}

std::vector<MemorySecretStore::Call> MemorySecretStore::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::size_t MemorySecretStore::call_count(Op op, const std::string& account) const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(std::count_if(calls_.begin(), calls_.end(), [&](const Call& c) {
    return c.op == op && c.account == account;
  }));
}

void MemorySecretStore::clear_calls() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

}  // namespace brindlow::os
