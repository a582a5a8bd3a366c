#pragma once
// Whole-file reads and replacements for the application's small store files
// (settings, dictionary, correction counts, voice profile, vocabulary).
//
// A replacement is written to "<name>.tmp-XXXXXX" beside the target (created
// 0600: the stores hold the user's own words), flushed, renamed over the
// target, and the folder is flushed, so a crash or a full disk leaves the old
// file or the new one, never half of one. A file that its owner cannot read
// is moved aside as "<name>.corrupt-<ms since the epoch>" (with "-<n>" added
// when that name is taken) rather than written over by the next save.
//
// Thread-safety: no state; callers serialise writes to one path themselves.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/clock.h"
#include "common/result.h"

namespace brindlow {

// The whole file; nothing when it does not exist. Any other failure ("Failed
// to read '<file>': <why>", "not a regular file" among the reasons) is an
// error, so nothing is ever written over a file that could not be read. The
// file is opened without blocking: a FIFO in its place cannot hang start-up.
Result<std::optional<std::string>> read_store_file(const std::filesystem::path& file);

enum class StoreWriteStep { CreateTemporary, Write, Replace };
struct StoreWriteFailure {
  StoreWriteStep step;
  std::string reason;  // the system's text ("No space left on device")
  int code = 0;        // its errno
};

// Replaces the file's content with `text`; the failure, if any. The target
// is unchanged on failure and no temporary file is left.
std::optional<StoreWriteFailure> replace_store_file_contents(const std::filesystem::path& file, std::string_view text);

// The same with the reason alone as the error, for owners that word every
// step's failure the same way.
Result<void> replace_store_file(const std::filesystem::path& file, std::string_view text);

// The same with the step in the error: "Failed to create a temporary file
// beside '<file>': <why>", "Failed to write '<file>': <why>", "Failed to
// replace '<file>': <why>".
Result<void> write_store_file(const std::filesystem::path& file, std::string_view text);

// Why a file is set aside, which names the copy: "<name>.corrupt-<ms>" for
// a file that cannot be read, "<name>.untrusted-<ms>" for one whose content
// may not be believed.
enum class AsideReason { Corrupt, Untrusted };

// Renames `file` to a free aside name, never replacing an earlier copy.
// Answers 0 and sets `aside`, or answers the errno of the failure (ENOENT
// when there is no file).
int move_store_file_aside(const std::filesystem::path& file, const Clock& clock, std::filesystem::path& aside,
                          AsideReason reason = AsideReason::Corrupt);

// Writes `text` to a free aside name beside `file`, created 0600; the name.
Result<std::filesystem::path> write_store_aside_copy(const std::filesystem::path& file, const Clock& clock,
                                                     std::string_view text, AsideReason reason = AsideReason::Corrupt);

// Creates `folder` and any missing parent, each new one 0700 (folders that
// exist keep their mode); the error of the first failure.
std::error_code create_private_folders(const std::filesystem::path& folder);

// Removes "<name>.tmp-XXXXXX" files that a process killed mid-save left.
void remove_stale_temporary_files(const std::filesystem::path& file);

// Moves an unreadable store aside and logs a warning naming `why` and the
// new name (the owner then starts empty). False when the move failed (also
// logged): the owner should then not save over the file either.
bool set_aside_unreadable_store(const std::filesystem::path& file, const Clock& clock, std::string_view why);

// A store file this process set aside, and why ("does not parse (…)").
struct SetAsideStore {
  std::filesystem::path original;
  std::filesystem::path aside;
  std::string why;
};

// The page's words for it: "The file '<original>' <why>. It was kept as
// '<aside>' and a new one was started."
std::string set_aside_store_notice(const SetAsideStore& moved);

// Every set-aside store file is recorded here, so that the person hears of
// it once, whichever store it was and however early it happened. The
// listener hears each one recorded before it was installed, then each later
// one, on the recording thread; installing another replaces it.
void note_store_set_aside(SetAsideStore moved);
void on_store_set_aside(std::function<void(const SetAsideStore&)> listener);

// One store file as its owner sees it, from the start of a session to each
// save: every JSON store that keeps the user's words goes through it, so a
// killed save, an unreadable file or a corrupt one is handled the same way
// everywhere. Thread-safety: as the functions above; `load` runs once,
// before the owner is shared.
class StoreFile {
 public:
  explicit StoreFile(std::filesystem::path file) : file_(std::move(file)) {}

  // Removes the temporary files of saves that did not finish, reads the
  // file and hands its text to `parse`, whose error says why the text is not
  // the store's. No file: `parse` is not called. A file that cannot be read
  // or parsed is moved aside (set_aside_unreadable_store) and the owner
  // starts empty; when even the move fails, later saves are refused so the
  // file is never written over. True when `parse` took the text.
  bool load(const Clock& clock, const std::function<Result<void>(std::string_view)>& parse);

  // replace_store_file, or "'<file>' could not be read or moved aside; it is
  // kept as it is" after a failed load.
  Result<void> replace(std::string_view text) const;

  const std::filesystem::path& path() const { return file_; }
  bool writable() const { return writable_; }

 private:
  std::filesystem::path file_;
  bool writable_ = true;
};

}  // namespace brindlow
