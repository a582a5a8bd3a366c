/*
 * Gives callers one set of functions for reaching the settings, backed either by a record in
 * memory or by the settings store, and runs postponed writes on a background thread. The functions
 * share ownership of what they work on, so copies of an access see the same settings. Postponed
 * writes go through a queue guarded by one mutex: callers add to it, a single thread takes from
 * it, and destruction drains it.
 */
#include "settings/settings_access.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "settings/persistence.h"

namespace brindlow::settings {

settings::AppSettings update_through(const SettingsAccess& access,
                                     const std::function<void(settings::AppSettings&)>& change) {
  if (access.update) return access.update(change);
  settings::AppSettings record = access.read();
  // `change` works on a private copy, so if it throws, `write` is not reached and the stored
  // settings stay as they were.
  change(record);
  access.write(record);
  return record;
}

SettingsAccess in_memory_settings_access(settings::AppSettings initial) {
  struct Cell {
    std::mutex mutex;
    settings::AppSettings record;
  };
  // Each lambda holds this pointer, so the record lives as long as any of them does.
  auto cell = std::make_shared<Cell>();
  cell->record = std::move(initial);
  SettingsAccess access;
  access.read = [cell] {
    std::lock_guard lock(cell->mutex);
    return cell->record;
  };
  // Copies the function just assigned, so it has to come after `read` is set; earlier it would
  // copy an empty one.
  access.load_fast = access.read;
  access.write = [cell](const settings::AppSettings& record) {
    std::lock_guard lock(cell->mutex);
    cell->record = record;
  };
  access.update = [cell](const std::function<void(settings::AppSettings&)>& change) {
    std::lock_guard lock(cell->mutex);
    // Runs under the lock and on the record itself: `change` must not call back into this access,
    // since the mutex is not recursive, and edits made before an exception remain.
    change(cell->record);
    return cell->record;
  };
  return access;
}

struct LaterWrites::State {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::function<void()>> waiting;  // guarded by mutex
  bool stopping = false;                      // guarded by mutex
  std::thread writer;                         // started under mutex

  void write_waiting() {
    std::unique_lock lock(mutex);
    for (;;) {
      wake.wait(lock, [&] { return !waiting.empty() || stopping; });
      if (waiting.empty()) return;  // stopping with nothing left to write
      auto write = std::move(waiting.front());
      waiting.pop_front();
      // The lock is released while writing so that post and replace need not wait for a slow
      // write. The job has already left the queue, so replace cannot drop it. An exception from it
      // would leave the thread function and end the process.
      lock.unlock();
      write();
      lock.lock();
    }
  }

  // Called with `mutex` held.
  void start_locked() {
    // The writer stays joinable until destruction, so at most one is ever started. A new one
    // blocks on the mutex until the caller lets go, then finds the job without needing the
    // wake-up.
    if (!writer.joinable()) writer = std::thread([this] { write_waiting(); });
    wake.notify_one();
  }
};

LaterWrites::LaterWrites() : state_(std::make_unique<State>()) {}

LaterWrites::~LaterWrites() {
  {
    // The flag is set under the mutex so the writer cannot miss it between testing its condition
    // and going to sleep. The lock has to be gone before the join, because the writer needs it to
    // finish.
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
  }
  state_->wake.notify_one();
  if (state_->writer.joinable()) state_->writer.join();
}

void LaterWrites::post(std::function<void()> write) {
  std::lock_guard lock(state_->mutex);
  state_->waiting.push_back(std::move(write));
  state_->start_locked();
}

void LaterWrites::replace(std::function<void()> write) {
  std::lock_guard lock(state_->mutex);
  state_->waiting.clear();
  state_->waiting.push_back(std::move(write));
  state_->start_locked();
}

SettingsAccess store_settings_access(std::shared_ptr<settings::SettingsStore> store) {
  SettingsAccess access;
  access.load_fast = [store] {
    // Comes before the fast read so that this load already leaves the profile to the background
    // refresh.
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
