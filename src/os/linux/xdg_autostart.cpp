#include "os/linux/xdg_autostart.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include "common/os_error.h"
#include "common/store_file.h"

namespace brindlow::os {

namespace fs = std::filesystem;

namespace {


// Exec quoting first (the characters the Exec key reserves), then the
// escapes every string value of an entry takes; a "%" would be read as a
// field code.
std::string exec_argument(const std::string& arg) {
  bool needs_quotes = arg.empty();
  std::string quoted;
  for (char c : arg) {
    if (std::strchr(" \t\"'\\><~|&;$*?#()`=", c)) needs_quotes = true;
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted.push_back('\\');
    quoted.push_back(c);
  }
  std::string text = needs_quotes ? "\"" + quoted + "\"" : quoted;
  std::string escaped;
  for (char c : text) {
    if (c == '\\') {
      escaped += "\\\\";
    } else if (c == '%') {
      escaped += "%%";
    } else {
      escaped.push_back(c);
    }
  }
  return escaped;
}

}  // namespace

Result<std::string> autostart_entry_text(const fs::path& executable, const std::vector<std::string>& args) {
  std::vector<std::string> all{executable.string()};
  all.insert(all.end(), args.begin(), args.end());
  std::string exec;
  for (const auto& arg : all) {
    if (arg.find_first_of(std::string("\n\r\0", 3)) != std::string::npos) {
      return err("the login item cannot start a path or argument with a line break");
    }
    if (!exec.empty()) exec.push_back(' ');
    exec += exec_argument(arg);
  }
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Brindlow\n"
         "Comment=Start Brindlow in the status bar at login\n"
         "Exec=" + exec + "\n"
         "Terminal=false\n"
         "NoDisplay=true\n"
         "X-GNOME-Autostart-enabled=true\n";
}

XdgAutostart::XdgAutostart(fs::path autostart_dir, fs::path executable, std::vector<std::string> args)
    : dir_(std::move(autostart_dir)),
      entry_path_(dir_ / AUTOSTART_FILE_NAME),
      executable_(std::move(executable)),
      args_(std::move(args)) {}

Result<void> XdgAutostart::enable() const {
  if (dir_.empty()) return err("the autostart folder is not known");
  auto text = autostart_entry_text(executable_, args_);
  if (text.is_err()) return std::move(text).take_error();
  std::error_code ec;
  fs::create_directories(dir_, ec);
  if (ec) return err("Failed to create " + dir_.string() + ": " + os_error_text(ec.value()));
  // Whole or not at all, and on the disk before its name: a crash must not
  // leave an empty entry the session would fail to start.
  if (auto failure = replace_store_file_contents(entry_path_, *text)) {
    return err("Failed to write " + entry_path_.string() + ": " + os_error_text(failure->code));
  }
  return ok();
}

Result<void> XdgAutostart::disable() const {
  std::error_code ec;
  if (dir_.empty() || !fs::remove(entry_path_, ec)) {
    return err("Failed to remove " + entry_path_.string() + ": " + os_error_text(ec ? ec.value() : ENOENT));
  }
  return ok();
}

bool XdgAutostart::is_enabled() const {
  std::error_code ec;
  return !dir_.empty() && fs::is_regular_file(entry_path_, ec);
}

}  // namespace brindlow::os
