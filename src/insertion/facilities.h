#pragma once
// What text insertion works with, registered once as shared state at
// start-up (`InsertionFacilities`): the clipboard, the key synthesis
// factory, the clock every wait goes through, the settings reader, the
// authorised external script opener, and the process-wide state of
// insertion (input creation lock and attempt counter, the pending clipboard
// restore, the paste lane). Tests register one built over fakes.
//
// Lock order: the input-simulator state's mutex, then the restore
// tracker's; the paste lane's and the creation lock are taken alone.
//
// Thread-safety: the facilities are shared read-only after registration;
// the members with state lock themselves.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "common/clock.h"
#include "common/result.h"
#include "os/caret_text.h"
#include "os/clipboard.h"
#include "os/focused_window.h"
#include "os/key_synth.h"
#include "insertion/paste_target.h"
#include "security/external_script.h"
#include "settings/app_settings.h"
#include "shell/shell.h"

namespace brindlow::insertion {

// What the clipboard held before a paste wrote it.
struct SavedClipboardContent {
  enum class Kind : std::uint8_t { Text, Image, Unavailable };
  Kind kind = Kind::Unavailable;
  std::string text;         // Text
  os::ClipboardImage image;  // Image
  bool operator==(const SavedClipboardContent&) const = default;
};

// "text", "image", "unavailable".
std::string_view saved_kind_name(const SavedClipboardContent& saved);

// The restore a paste has scheduled and not yet carried out. A paste that
// starts while an earlier restore is pending and finds the clipboard still
// holding that paste's text takes over the earlier saved content, so the
// user's own clipboard comes back after the last paste, not the text of the
// one before.
class ClipboardRestoreTracker {
 public:
  // The saved content a new paste keeps for its restore: the pending
  // restore's when the clipboard still holds that restore's text, else
  // `read_now`. The pending restore stays pending until `begin` replaces it,
  // so a paste that fails before scheduling its own leaves it in place.
  SavedClipboardContent take_over(const SavedClipboardContent& read_now);
  // Records the restore of the paste that just wrote `expected`; returns its
  // ticket.
  std::uint64_t begin(SavedClipboardContent saved, std::string expected);
  // Drops every pending restore (a paste that keeps its text on the
  // clipboard).
  void cancel_pending();
  // Whether `ticket` is still the pending restore; when true, it stops
  // being pending.
  bool claim(std::uint64_t ticket);

 private:
  std::mutex mutex_;
  std::uint64_t next_ticket_ = 1;
  std::optional<std::uint64_t> pending_ticket_;
  SavedClipboardContent pending_saved_;
  std::string pending_expected_;
};

// The clipboard's content read ahead of a paste: a dictation's press has it
// read while the person speaks, so that the paste does not wait for the
// clipboard's owner (another program, a round trip or two) before it
// writes its text. A paste takes it only while the clipboard's content
// generation stands where it stood before the read, and reads again
// otherwise: whatever was copied meanwhile is what gets put back.
class ClipboardReadAhead {
 public:
  // A read begins; false while another is under way. Drops an earlier
  // read's content.
  bool begin();
  // The read's outcome (nullopt: it failed), and the generation that stood
  // before it.
  void finish(std::uint64_t generation, std::optional<SavedClipboardContent> content);
  // The content read ahead while the clipboard still stands at the
  // generation it was read at, after waiting at most `limit` for a read
  // under way; nullopt otherwise. Nothing is left for a later paste.
  std::optional<SavedClipboardContent> take_current(os::Clipboard& clipboard, std::chrono::milliseconds limit);

 private:
  std::mutex mutex_;
  std::condition_variable finished_;
  bool reading_ = false;
  std::uint64_t generation_ = 0;
  std::optional<SavedClipboardContent> content_;
};

// What stands before the caret of the focused window, read while the stop
// recognises the recording: the accessibility service asks the field's
// program over half a dozen round trips, which the paste would otherwise
// wait for. A paste takes it only for the window that has the focus at the
// paste and only while it is fresh; otherwise it reads again.
class CaretReadAhead {
 public:
  // A read older than this is not taken: the field may have changed since.
  static constexpr std::chrono::seconds FRESH_FOR{30};

  // A read begins; false while another is under way. Drops an earlier
  // read's outcome.
  bool begin();
  // The read's outcome: the window that had the focus and what its field
  // said (nullopt: nothing), at `read_at`.
  void finish(std::optional<os::FocusedWindow> window, std::optional<std::string> before_caret,
              Clock::SteadyTime read_at);
  // What was read for `window` when it is fresh at `now`, after waiting at
  // most `limit` for a read under way; the outer nullopt when there is
  // none to take. Nothing is left for a later paste, also when `window` is
  // nullopt (no focus: nothing is waited for).
  std::optional<std::optional<std::string>> take_for(const std::optional<os::FocusedWindow>& window,
                                                     Clock::SteadyTime now, std::chrono::milliseconds limit);

 private:
  std::mutex mutex_;
  std::condition_variable finished_;
  bool reading_ = false;
  std::optional<os::FocusedWindow> window_;
  std::optional<std::string> before_caret_;
  Clock::SteadyTime read_at_{};
};

// Runs paste jobs one after another, off the main thread, so two pastes
// never interleave their keys and clipboard writes, and the main loop stays
// free to answer the target's request for the pasted text. `spawn` starts
// the thread that drains the lane (a detached thread when empty); the
// thread holds the lane through `keep`, so it may outlive everyone else.
class PasteLane {
 public:
  void run(std::function<void()> job, std::shared_ptr<void> keep,
           const std::function<void(std::function<void()>)>& spawn);

 private:
  void drain();

  std::mutex mutex_;
  bool busy_ = false;
  std::deque<std::function<void()>> waiting_;
};

struct InsertionFacilities {
  std::shared_ptr<os::Clipboard> clipboard;
  os::KeySynthFactory key_synth_factory;
  std::shared_ptr<Clock> clock = Clock::real();
  std::function<settings::AppSettings()> read_settings;
  // The path check and authorisation of the configured script, answering
  // the file held open; its errors are paste errors unchanged.
  std::function<Result<security::ExternalScript>(std::string_view path)> open_external_script;
  // A script still running after this long is killed.
  std::chrono::milliseconds external_script_time_limit{std::chrono::seconds(30)};
  // Starts a clipboard restore; by default on a detached thread of its own.
  // Tests take the task and run it when they choose.
  std::function<void(std::function<void()>)> spawn_restore;
  // Starts the thread of the paste lane; by default a detached thread.
  // Tests may run the task in place.
  std::function<void(std::function<void()>)> spawn_paste;
  // Captured output beyond this many bytes per stream is dropped before it
  // reaches a log line or an error.
  std::size_t external_script_output_cap_bytes = 4096;

  // The window the text goes into; null: not known (terminals then get
  // the chosen keys, and no separator is put between two dictations).
  std::shared_ptr<os::FocusedWindowSource> focused_windows;
  // What stands before the caret where the field tells; null: never known
  // (the text is then joined to the last insertion into the same window).
  std::shared_ptr<os::CaretTextSource> caret_text;
  // In a Wayland session synthetic keys reach only X11 programs: the text
  // is left on the clipboard and the paste reported as failed.
  bool wayland_session = false;

  std::mutex input_init_mutex;
  std::atomic<std::uint64_t> input_init_attempts{0};
  ClipboardRestoreTracker restores;
  ClipboardReadAhead read_ahead;
  CaretReadAhead caret_ahead;
  PasteLane pastes;
  InsertionJoin joins;
};

// The registered facilities, or an error naming what is missing.
Result<std::shared_ptr<InsertionFacilities>> insertion_facilities(const shell::AppHandle& app);

}  // namespace brindlow::insertion
