/*
 * Watches one folder and its direct subfolders through GIO and calls a handler once changes have
 * been quiet for a set time. Change events from the root and child monitors share one timer, which
 * each event restarts. When it fires, the child monitors are first matched to the folders now on
 * disk, then the handler runs. The timer runs on GLib's default main context, so that loop must be
 * running for the handler to be called.
 */
#include "shell/gtk/gtk_folder_watch.h"

#include <gio/gio.h>

#include <map>
#include <string>
#include <system_error>

#include "common/log.h"
#include "common/panic.h"

namespace brindlow::shell::gtk {

namespace {

const logging::Logger LOG("brindlow_app_lib::shell::gtk::folder_watch");

class GioFolderWatch : public FolderWatch {
 public:
  GioFolderWatch(std::filesystem::path root, std::chrono::milliseconds settle, std::function<void()> on_settled)
      : root_(std::move(root)), settle_(settle), on_settled_(std::move(on_settled)) {}

  // The timer and the monitors' signal handlers hold a raw pointer to this object, so all of them
  // must be gone before its memory is.
  ~GioFolderWatch() override {
    if (timer_) g_source_remove(timer_);
    for (auto& [name, monitor] : children_) drop(monitor);
    if (root_monitor_) drop(root_monitor_);
  }

  // Only a failure on the root is returned; a child that cannot be watched is logged and skipped.
  Result<void> start() {
    auto made = monitor(root_);
    if (made.is_err()) return std::move(made).take_error();
    root_monitor_ = *made;
    follow_children();
    return ok();
  }

 private:
  // The caller owns the returned monitor and must release it with `drop`.
  Result<GFileMonitor*> monitor(const std::filesystem::path& folder) {
    GFile* file = g_file_new_for_path(folder.c_str());
    GError* error = nullptr;
    GFileMonitor* made = g_file_monitor_directory(file, G_FILE_MONITOR_WATCH_MOVES, nullptr, &error);
    g_object_unref(file);
    if (!made) {
      std::string message = error ? error->message : "unknown error";
      if (error) g_error_free(error);
      return err("cannot watch " + folder.string() + ": " + message);
    }
    g_signal_connect(made, "changed", G_CALLBACK(on_changed), this);
    return made;
  }

  void drop(GFileMonitor* monitor) {
    g_signal_handlers_disconnect_by_data(monitor, this);
    g_file_monitor_cancel(monitor);
    g_object_unref(monitor);
  }

  // The folders inside the root as they are now: a new one is watched, a
  // gone one let go.
  void follow_children() {
    std::map<std::string, bool> present;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(root_, ec), end; !ec && it != end; it.increment(ec)) {
      // A separate error code, so an entry whose type cannot be read is passed over without ending
      // the scan. Symlinks to folders count as folders.
      std::error_code kind;
      if (it->is_directory(kind)) present[it->path().filename().string()] = true;
    }
    for (auto it = children_.begin(); it != children_.end();) {
      if (present.count(it->first)) {
        ++it;
        continue;
      }
      drop(it->second);
      it = children_.erase(it);
    }
    for (const auto& [name, unused] : present) {
      if (children_.count(name)) continue;
      auto made = monitor(root_ / name);
      if (made.is_ok()) {
        children_[name] = *made;
      } else {
        LOG.warn("[models-watch] {}", made.error());
      }
    }
  }

  static void on_changed(GFileMonitor*, GFile*, GFile*, GFileMonitorEvent event, gpointer data) {
    if (event == G_FILE_MONITOR_EVENT_ATTRIBUTE_CHANGED) return;
    auto* self = static_cast<GioFolderWatch*>(data);
    // A copy of a model is hundreds of events; one look once they stop.
    if (self->timer_) g_source_remove(self->timer_);
    self->timer_ = g_timeout_add(static_cast<guint>(self->settle_.count()), on_quiet, self);
  }

  static gboolean on_quiet(gpointer data) {
    auto* self = static_cast<GioFolderWatch*>(data);
    // Returning G_SOURCE_REMOVE ends this source, so its id is cleared first; otherwise a later
    // event or the destructor would remove an id that is no longer valid.
    self->timer_ = 0;
    self->follow_children();
    if (self->on_settled_ && !run_catching_panic(self->on_settled_)) LOG.error("[models-watch] the handler panicked");
    return G_SOURCE_REMOVE;
  }

  std::filesystem::path root_;
  std::chrono::milliseconds settle_;
  std::function<void()> on_settled_;
  GFileMonitor* root_monitor_ = nullptr;
  std::map<std::string, GFileMonitor*> children_;
  // Zero means no look is pending.
  guint timer_ = 0;
};

}  // namespace

Result<std::shared_ptr<FolderWatch>> watch_folder_and_children(const std::filesystem::path& root,
                                                               std::chrono::milliseconds settle,
                                                               std::function<void()> on_settled) {
  auto watch = std::make_shared<GioFolderWatch>(root, settle, std::move(on_settled));
  BRINDLOW_TRY(watch->start());
  return std::shared_ptr<FolderWatch>(std::move(watch));
}

}  // namespace brindlow::shell::gtk
