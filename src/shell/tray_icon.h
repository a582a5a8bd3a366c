#pragma once
// The status-bar icon as the core sees it: a picture file, a menu given as
// plain data, visibility. Menu clicks arrive with the item's id on the main
// thread.
//
// Threads: every TrayIcon operation must run on the main thread (use the
// shell's `run_on_main_thread` from elsewhere).

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"

namespace brindlow::shell {

struct TrayMenuEntry {
  enum class Kind { Item, Separator };
  Kind kind = Kind::Item;
  std::string id;
  std::string text;
  bool enabled = true;
  // Key equivalent shown beside the item: modifiers ("Ctrl", "Shift",
  // "Alt") and the key joined by '+', as in "Ctrl+,".
  std::optional<std::string> accelerator;
  bool operator==(const TrayMenuEntry&) const = default;
};

struct TrayMenu {
  std::vector<TrayMenuEntry> entries;
  bool operator==(const TrayMenu&) const = default;
};

struct TrayIconOptions {
  // Bus-visible identity of the icon; empty lets the shell choose.
  std::string id;
  std::filesystem::path icon;
  // Called on the main thread with the clicked item's id.
  std::function<void(const std::string& item_id)> on_menu_event;
};

class TrayIcon {
 public:
  virtual ~TrayIcon() = default;
  virtual Result<void> set_menu(const TrayMenu& menu) = 0;
  virtual Result<void> set_icon(const std::filesystem::path& icon) = 0;
  // Whether the desktop recolours the picture to match its bar.
  virtual Result<void> set_icon_as_template(bool is_template) = 0;
  virtual Result<void> set_visible(bool visible) = 0;
  // The words shown on hover; empty: the application's name alone.
  virtual Result<void> set_tooltip(const std::string& text) {
    (void)text;
    return ok();
  }
};

}  // namespace brindlow::shell
