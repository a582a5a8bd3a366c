#pragma once
// The login item on a Linux desktop: an XDG autostart entry
// ("brindlow.desktop" in the user's autostart folder) that starts this
// executable with the configured arguments ("--start-hidden").
//
// Thread-safety: the file operations are not serialised here; start-up and
// the settings command each make one call at a time.

#include <filesystem>
#include <string>
#include <vector>

#include "common/result.h"
#include "os/autostart.h"

namespace brindlow::os {

inline constexpr const char* AUTOSTART_FILE_NAME = "brindlow.desktop";

// The entry's text. Arguments are quoted as the desktop-entry Exec key
// requires, so a path with spaces, quotes or dollars stays one argument.
// Errors: an argument with a line break or a NUL, which no entry can hold.
Result<std::string> autostart_entry_text(const std::filesystem::path& executable,
                                         const std::vector<std::string>& args);

class XdgAutostart final : public Autostart {
 public:
  // `autostart_dir`: $XDG_CONFIG_HOME/autostart.
  XdgAutostart(std::filesystem::path autostart_dir, std::filesystem::path executable, std::vector<std::string> args);

  const std::filesystem::path& entry_path() const { return entry_path_; }
  // Writes the entry (temp file, then rename). Errors name the file.
  Result<void> enable() const override;
  // Removes it; a missing entry fails with "... (os error 2)".
  Result<void> disable() const override;
  bool is_enabled() const override;

 private:
  std::filesystem::path dir_;
  std::filesystem::path entry_path_;
  std::filesystem::path executable_;
  std::vector<std::string> args_;
};

}  // namespace brindlow::os
