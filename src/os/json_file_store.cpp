/*
 * Loads a JSON object from a file into memory, serves gets and sets from there, and writes it back
 * whole on save. Two counters tie memory to disk: every change raises generation_, and
 * disk_generation_ remembers which generation the file holds. Their equality decides whether
 * set_aside may move the file itself or must write out the values in memory. The registry hands
 * the same store to everyone who asks for the same file name.
 */
#include "os/json_file_store.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include "common/log.h"
#include "common/os_error.h"
#include "common/store_file.h"

namespace brindlow::os {
namespace fs = std::filesystem;

namespace {

const logging::Logger LOG("brindlow_app_lib::os::json_file_store");


// Whether arrays and objects nest deeper than `limit`, counted on the text
// before parsing so that no deep value is ever built, copied or written.
bool nested_deeper_than(std::string_view text, int limit) {
  // Brackets inside strings are skipped, and an escaped quote does not end a string. With a limit
  // of 2, [[1],[2]] passes because its depth peaks at 2, while [[[ is refused at the third
  // bracket.
  int depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (const char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    switch (c) {
      case '"': in_string = true; break;
      case '[':
      case '{':
        if (++depth > limit) return true;
        break;
      case ']':
      case '}': --depth; break;
      default: break;
    }
  }
  return false;
}

}  // namespace

Result<std::shared_ptr<JsonFileStore>> JsonFileStore::open(const fs::path& file, const Clock& clock) {
  if (const std::error_code ec = create_private_folders(file.parent_path())) {
    return err("Failed to create the folder of '" + file.string() + "': " + ec.message());
  }
  std::shared_ptr<JsonFileStore> store(new JsonFileStore(file));
  remove_stale_temporary_files(file);

  auto read = read_store_file(file);
  if (read.is_err()) return std::move(read).take_error();
  // The read succeeded but found no file, so the store starts empty with both generations at 0 and
  // counts as matching the disk.
  if (!*read) return store;

  const std::string& text = **read;
  std::string why;
  if (nested_deeper_than(text, MAX_STORE_DEPTH)) {
    why = "nests deeper than " + std::to_string(MAX_STORE_DEPTH) + " levels";
  } else {
    // The false argument turns exceptions off; a syntax error yields a discarded value instead,
    // which is tested next.
    nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
    if (!parsed.is_discarded() && parsed.is_object()) {
      store->values_ = std::move(parsed);
      return store;
    }
    why = parsed.is_discarded() ? "is not valid JSON" : "does not hold a JSON object";
  }
  // Keep what was there for the user to recover; start empty.
  fs::path aside;
  if (const int e = move_store_file_aside(file, clock, aside); e != 0) {
    return err("Failed to move the unreadable '" + file.string() + "' aside: " + os_error_message(e));
  }
  LOG.warn("The store file '{}' {}; moved it aside to '{}' and started empty", file.string(), why, aside.string());
  note_store_set_aside({file, aside, why});
  return store;
}

std::optional<nlohmann::json> JsonFileStore::get(const std::string& key) const {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  // Hands out a copy, so changing it does not change the store. A key set to JSON null answers a
  // null value, not nullopt.
  return *it;
}

bool JsonFileStore::empty() const {
  std::lock_guard lock(mutex_);
  return values_.empty();
}

void JsonFileStore::set(const std::string& key, nlohmann::json value) {
  std::lock_guard lock(mutex_);
  values_[key] = std::move(value);
  // Counts even when the new value equals the old one, so any set makes holds_disk_content false
  // until a later save.
  ++generation_;
}

bool JsonFileStore::holds_disk_content() const {
  std::lock_guard lock(mutex_);
  return generation_ == disk_generation_;
}

Result<fs::path> JsonFileStore::set_aside(const Clock& clock, AsideReason reason) {
  std::lock_guard lock(mutex_);
  const auto failed = [&](const std::string& why) { return err("Failed to set '" + path_.string() + "' aside: " + why); };
  fs::path aside;
  bool moved_file = false;
  // Only a file that matches memory may be moved. ENOENT is tolerated because a new store matches
  // the disk without having a file; its values then go through the copy below.
  if (generation_ == disk_generation_) {
    const int e = move_store_file_aside(path_, clock, aside, reason);
    if (e != 0 && e != ENOENT) return failed(os_error_message(e));
    moved_file = e == 0;
  }
  if (!moved_file) {
    auto copy = write_store_aside_copy(path_, clock, values_.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n", reason);
    if (copy.is_err()) return failed(copy.error());
    aside = *copy;
  }
  // Reached only after the move or the copy succeeded, so a failure leaves the values untouched.
  values_ = nlohmann::json::object();
  // After a move, generations 4 and 4 become 5 and 5. After a copy, 6 in memory and 4 on disk
  // become 7 and 4, so the emptied store still counts as differing from the file.
  ++generation_;
  // With the file moved, the disk holds no store, as the memory now.
  if (moved_file) disk_generation_ = generation_;
  return aside;
}

Result<void> JsonFileStore::save() {
  std::string text;
  std::uint64_t generation = 0;
  {
    std::lock_guard lock(mutex_);
    // The replace handler puts U+FFFD in place of invalid UTF-8, where the default handler would
    // throw.
    text = values_.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    generation = generation_;
  }
  text += '\n';
  BRINDLOW_TRY(write_store_file(path_, text));
  std::lock_guard lock(mutex_);
  // Records the generation captured with the text, not the current one. If a set raises it from 5
  // to 6 during the unlocked write, 5 is stored here and the store rightly counts as unsaved.
  disk_generation_ = generation;
  return ok();
}

JsonStoreRegistry::JsonStoreRegistry(fs::path folder, std::shared_ptr<Clock> clock)
    : folder_(std::move(folder)), clock_(std::move(clock)) {}

Result<std::shared_ptr<JsonFileStore>> JsonStoreRegistry::open(const std::string& file_name) {
  // Held while the file is opened, so two threads asking for the same name cannot end up with
  // separate stores.
  std::lock_guard lock(mutex_);
  if (auto it = stores_.find(file_name); it != stores_.end()) return it->second;
  auto opened = JsonFileStore::open(folder_ / file_name, *clock_);
  if (opened.is_err()) return opened;
  stores_[file_name] = *opened;
  return opened;
}

Result<std::shared_ptr<JsonFileStore>> JsonStoreRegistry::reopen(const std::string& file_name) {
  std::lock_guard lock(mutex_);
  auto opened = JsonFileStore::open(folder_ / file_name, *clock_);
  if (opened.is_err()) return opened;
  // Replaces only the registry's entry. Whoever already holds the old store keeps it, with its own
  // values, and sees nothing of the fresh one.
  stores_[file_name] = *opened;
  return opened;
}

}  // namespace brindlow::os
