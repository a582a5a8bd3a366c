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
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/app_paths.h"
#include "common/clock.h"
#include "common/json/codec.h"
#include "common/json/writer.h"
#include "security/secret_store.h"
#include "security/settings_digest.h"
#include "settings/app_settings.h"
#include "settings/defaults.h"
#include "os/secret_store.h"
#include "settings/persistence.h"
#include "support/background_program.h"
#include "support/build_paths.h"
#include "support/first_dictation_standin.h"
#include "scratch.h"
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

// What is missing of scripts/test-env for a run of the program; empty when
// nothing is.
inline std::string missing_test_environment() {
  for (const char* variable : {"BRINDLOW_TEST_DISPLAY", "BRINDLOW_TEST_PULSE", "BRINDLOW_TEST_KEYRING"}) {
    if (!std::getenv(variable)) return "needs the display, sound server and keyring of scripts/test-env";
  }
  for (const char* tool : {"/usr/bin/espeak-ng", "/usr/bin/sox", "/usr/bin/paplay", "/usr/bin/xdotool"}) {
    if (!std::filesystem::exists(tool)) return std::string(tool) + " is not installed";
  }
  return "";
}

// A person's home of the benchmark's own, in a scratch folder: the local
// model chosen (the settings saved with their digest in the keyring) and
// the stand-in installed as a finished download. This process's HOME and
// XDG folders point there too, so the keyring and the paths it reads are
// the program's. When it goes, the digest leaves the keyring (which
// outlives the run) and the folder is removed, unless keep_folder() was
// called (a failed run keeps the program's output).
class DictationHome {
 public:
  using Environment = std::map<std::string, std::optional<std::string>>;

  explicit DictationHome(const char* tag) : dir_(make_scratch_dir(tag)) {
    why_not_ = missing_test_environment();
    if (!why_not_.empty()) return;
    std::filesystem::create_directories(dir_ / "home");
    env_ = {{"HOME", (dir_ / "home").string()}, {"XDG_DATA_HOME", std::nullopt}, {"XDG_CONFIG_HOME", std::nullopt}};
    for (const auto& [key, value] : env_) {
      if (value) ::setenv(key.c_str(), value->c_str(), 1);
      else ::unsetenv(key.c_str());
    }
    paths_ = AppPaths::from_environment();
    secure_ = std::make_shared<security::SecureStore>(os::make_system_secret_store(security::SECURE_STORE_SERVICE),
                                                      Clock::real());
    brindlow::testing::install_first_dictation_model(paths_->data_dir / "models", "parakeet-tdt-0.6b-v3-int8");
    if (!save_local_model_settings(*paths_, *secure_)) why_not_ = "could not save the settings";
  }
  DictationHome(const DictationHome&) = delete;
  DictationHome& operator=(const DictationHome&) = delete;
  ~DictationHome() {
    if (secure_) {
      (void)secure_->delete_secret_value(security::SETTINGS_INTEGRITY_ACCOUNT);
      (void)secure_->delete_secret_value(security::SETTINGS_INTEGRITY_PREVIOUS_ACCOUNT);
    }
    if (!keep_) std::filesystem::remove_all(dir_);
  }

  // Empty when the home is ready; else why not.
  const std::string& why_not() const { return why_not_; }
  const std::filesystem::path& dir() const { return dir_; }
  const AppPaths& paths() const { return *paths_; }
  // What the program is started with on top of this process's variables.
  const Environment& env() const { return env_; }
  void keep_folder() { keep_ = true; }

 private:
  std::filesystem::path dir_;
  std::string why_not_;
  Environment env_;
  std::optional<AppPaths> paths_;
  std::shared_ptr<security::SecureStore> secure_;
  bool keep_ = false;
};

// How one dictation ended, as the program's log tells it.
enum class DictationEnd { NotStarted, Pasted, Empty, NoEnd };

// The built program started in `home` (or the launcher another build's copy
// of it names in the variable `other_program`, kept from before a change),
// with a field in a window of another program that has the focus, where its
// text goes. Ready once its log holds each of `ready_lines`.
class DictatingProgram {
 public:
  DictatingProgram(const DictationHome& home, const std::string& target_title, const std::vector<std::string>& args,
                   const char* other_program, const std::vector<std::string>& ready_lines)
      : log_(home.paths().log_dir / "brindlow.log") {
    target_ = std::make_unique<Child>(std::vector<std::string>{"/usr/bin/python3", "-c", TARGET_FIELD_SCRIPT, target_title},
                                      Environment{}, home.dir() / "target.out");
    auto found = brindlow::testing::run_process({"/usr/bin/xdotool", "search", "--sync", "--name", target_title});
    target_window_ = found.out.substr(0, found.out.find('\n'));
    std::vector<std::string> argv{std::getenv(other_program) ? std::getenv(other_program) : BRINDLOW_EXECUTABLE};
    argv.insert(argv.end(), args.begin(), args.end());
    program_ = std::make_unique<Child>(argv, home.env(), home.dir() / "program.out");
    if (found.exit_code != 0) {
      why_not_ = "the field did not open";
      return;
    }
    for (const std::string& line : ready_lines) {
      if (!log_.wait_for_count(line, 1, std::chrono::seconds(60))) {
        why_not_ = "the program did not start (no \"" + line + "\"); its output is in " +
                   (home.dir() / "program.out").string();
        return;
      }
    }
    focus_target();
  }

  // Empty when the program and the field are up; else why not.
  const std::string& why_not() const { return why_not_; }
  pid_t pid() const { return program_->pid(); }
  ProgramLog& log() { return log_; }
  void focus_target() {
    (void)brindlow::testing::run_process({"/usr/bin/xdotool", "windowfocus", "--sync", target_window_});
  }

  // A press (SIGUSR2), `speech` played into the test environment's
  // microphone once the recording started, a press again; then the wait,
  // at most `limit`, for its text in the field or its empty result.
  // `while_recording` runs between the playing and the second press.
  DictationEnd dictate(const std::filesystem::path& speech, std::chrono::seconds limit,
                       const std::function<void()>& while_recording = {}) {
    const std::size_t started = count_of(log_.text(), STARTED);
    const std::size_t pasted = count_of(log_.text(), PASTED);
    const std::size_t empty = count_of(log_.text(), EMPTY);
    ::kill(pid(), SIGUSR2);
    if (!log_.wait_for_count(STARTED, started + 1, std::chrono::seconds(20))) return DictationEnd::NotStarted;
    (void)brindlow::testing::run_process({"/usr/bin/paplay", "-d", "vsink", speech.string()});
    if (while_recording) while_recording();
    ::kill(pid(), SIGUSR2);
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      const std::string& text = log_.text();
      if (count_of(text, PASTED) > pasted) return DictationEnd::Pasted;
      if (count_of(text, EMPTY) > empty) return DictationEnd::Empty;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return DictationEnd::NoEnd;
  }

 private:
  using Environment = DictationHome::Environment;
  static constexpr const char* STARTED = "Recording started in";
  static constexpr const char* PASTED = "detail=pasted";
  static constexpr const char* EMPTY = "Empty transcription result";

  // Made before the program starts, so no line of it is missed.
  ProgramLog log_;
  std::unique_ptr<Child> target_;
  std::string target_window_;
  std::unique_ptr<Child> program_;
  std::string why_not_;
};

}  // namespace brindlow::bench
