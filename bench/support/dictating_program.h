#pragma once
// The built program dictating as a person does, for benchmarks of the whole
// application: a settings record that chose the local model (its digest in
// the keyring), the pilot-tone stand-in model installed as a finished
// download, speech made with espeak-ng over the pilot, a text field in a
// window of another program, and the program's own log read as it grows.
// Needs the display, sound server, bus and keyring of scripts/test-env.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/app_paths.h"
#include "common/json/codec.h"
#include "common/json/writer.h"
#include "security/secret_store.h"
#include "security/settings_digest.h"
#include "settings/app_settings.h"
#include "settings/defaults.h"
#include "settings/persistence.h"
#include "support/background_program.h"
#include "support/first_dictation_standin.h"
#include "support/subprocess.h"

namespace brindlow::bench {

// A GTK window holding one text entry: the focused field of another
// application, where the dictations' text goes. Arguments: the window's
// title and, optionally, a file that gets a line "<monotonic seconds>
// <length>" at every change of the entry (the system's monotonic clock,
// the one std::chrono::steady_clock reads), so that the moment the text
// arrived is known in the benchmark's own time.
constexpr const char* TARGET_FIELD_SCRIPT = R"PY(
import sys, time, gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gtk
window = Gtk.Window(title=sys.argv[1])
entry = Gtk.Entry()
stamps = open(sys.argv[2], "a", buffering=1) if len(sys.argv) > 2 else None
def changed(e):
    if stamps:
        stamps.write("%.6f %d\n" % (time.monotonic(), len(e.get_text())))
entry.connect("changed", changed)
window.add(entry)
window.connect("destroy", Gtk.main_quit)
window.show_all()
Gtk.main()
)PY";

// A process of a benchmark's, its output in a file, ended with SIGTERM
// (then killed, 10 s on) when this goes.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::map<std::string, std::optional<std::string>>& env,
        const std::filesystem::path& output)
      : program_(argv, env, output) {}
  ~Child() { (void)program_.stop(SIGTERM, std::chrono::seconds(10)); }
  pid_t pid() const { return program_.pid(); }

 private:
  brindlow::testing::BackgroundProgram program_;
};

inline std::size_t count_of(const std::string& text, const std::string& line) {
  std::size_t n = 0;
  for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + line.size())) ++n;
  return n;
}

// The program's log, everything it has written so far. Past its size limit
// (some 40 dictations with the debug lines) the program deletes the file and
// begins it anew: the file held open here keeps what was written to it
// before that, so a count goes on across the restart and no line written
// between two looks is lost.
class ProgramLog {
 public:
  explicit ProgramLog(std::filesystem::path path) : path_(std::move(path)) {}
  ProgramLog(const ProgramLog&) = delete;
  ProgramLog& operator=(const ProgramLog&) = delete;
  ~ProgramLog() {
    if (fd_ >= 0) ::close(fd_);
  }

  const std::string& text() {
    read_to_end();
    struct stat now {};
    if (::stat(path_.c_str(), &now) == 0 && (fd_ < 0 || now.st_ino != inode_)) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
      inode_ = now.st_ino;
      read_to_end();
    }
    return text_;
  }

  // Whether the log holds `line` at least `times` times within `limit`.
  bool wait_for_count(const std::string& line, std::size_t times, std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      if (count_of(text(), line) >= times) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

 private:
  void read_to_end() {
    if (fd_ < 0) return;
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;) text_.append(buffer, static_cast<std::size_t>(n));
  }

  std::filesystem::path path_;
  int fd_ = -1;
  ino_t inode_ = 0;
  std::string text_;
};

// `words` spoken by espeak-ng at half the pilot's loudness over the
// stand-in's pilot, both cut to `seconds` (0: the whole pilot), so that the
// voice-activity model keeps the pilot's frames (the pilot alone is not
// speech to it); nullopt when a tool failed.
inline std::optional<std::filesystem::path> spoken_pilot(const std::filesystem::path& dir, const std::string& words,
                                                         double seconds = 0) {
  const std::filesystem::path voice = dir / "voice.wav";
  const std::filesystem::path voice16 = dir / "voice16.wav";
  const std::filesystem::path pilot = dir / "pilot.wav";
  const std::filesystem::path mixed = dir / "spoken.wav";
  const double pilot_seconds = static_cast<double>(brindlow::testing::first_dictation_pilot_samples().size()) / 16000.0;
  const double length = seconds > 0 ? seconds : pilot_seconds;
  const std::vector<std::vector<std::string>> steps{
      {"/usr/bin/espeak-ng", "-w", voice.string(), words},
      // Padded with silence to the length, then cut to it.
      {"/usr/bin/sox", "-V1", voice.string(), "-r", "16000", "-c", "1", "-b", "16", voice16.string(), "pad", "0",
       std::to_string(length), "trim", "0", std::to_string(length)},
      {"/usr/bin/sox", "-V1", brindlow::testing::first_dictation_pilot_wav().string(), pilot.string(), "trim", "0",
       std::to_string(length)},
      {"/usr/bin/sox", "-V1", "-m", "-v", "1", pilot.string(), "-v", "0.5", voice16.string(), mixed.string()},
  };
  for (const auto& step : steps) {
    if (brindlow::testing::run_process(step).exit_code != 0) return std::nullopt;
  }
  return mixed;
}

// The record of a user who chose the local model, written as the store
// writes it, with its digest in the keyring.
inline bool save_local_model_settings(const AppPaths& paths, security::SecureStore& secure) {
  settings::AppSettings s = settings::get_default_settings();
  s.transcription_engine_mode = settings::TranscriptionEngineMode::Local;
  s.selected_model = "parakeet-tdt-0.6b-v3-multilingual";
  s.save_audio_recordings = true;
  const nlohmann::json value = json::to_value(s);
  std::filesystem::create_directories(paths.data_dir);
  std::ofstream(paths.data_dir / settings::SETTINGS_STORE_FILE)
      << json::pretty_text(nlohmann::json{{settings::SETTINGS_STORE_KEY, value}}) + "\n";
  std::filesystem::permissions(paths.data_dir / settings::SETTINGS_STORE_FILE,
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::replace);
  auto digest = security::settings_payload_digest(value);
  if (digest.is_err()) return false;
  (void)secure.delete_secret_value(security::SETTINGS_INTEGRITY_PREVIOUS_ACCOUNT);
  return secure.set_secret_value(security::SETTINGS_INTEGRITY_ACCOUNT, *digest).is_ok();
}

}  // namespace brindlow::bench
