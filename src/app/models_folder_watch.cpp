/*
 * Re-reads model states from the disk and tells the pages only when the result differs. The start
 * function ties this refresh to a folder watch that waits for SETTLE, and hands the watch to the
 * app's managed state. The refresh takes a map of flags on either side of the re-read and compares
 * the two. Both functions need a registered ModelManager and return quietly without one.
 */
#include "app/models_folder_watch.h"

#include <map>
#include <memory>
#include <string>

#include "common/log.h"
#include "speech/model.h"
#include "shell/gtk/gtk_folder_watch.h"

namespace brindlow::app {

namespace {

const logging::Logger LOG("brindlow_app_lib::models_watch");

// Long enough that a copy of five files is one change, short enough that a
// person looking at the page sees it follow.
constexpr std::chrono::milliseconds SETTLE{700};

struct ModelsFolderWatch {
  std::shared_ptr<shell::gtk::FolderWatch> watch;
};

std::map<std::string, bool> installed(const speech::ModelManager& models) {
  std::map<std::string, bool> out;
  for (const auto& model : models.get_available_models()) out[model.id] = model.is_downloaded;
  return out;
}

}  // namespace

bool refresh_models_after_folder_change(const shell::AppHandle& app) {
  auto models = app.try_state<speech::ModelManager>();
  if (!models) return false;
  const auto listed = models->get_available_models();
  for (const auto& model : listed) {
    // One running download skips the whole refresh, other models included.
    if (model.is_downloading) return false;
  }
  // Must be taken before the re-read, or both maps would show the new state and compare equal.
  const auto before = installed(*models);
  models->update_download_status();
  const auto after = installed(*models);
  if (after == before) return false;
  for (const auto& [id, complete] : after) {
    auto was = before.find(id);
    // An id absent from the earlier map counts as changed: {a: false} becoming {a: true, b: false}
    // logs both a and b.
    if (was == before.end() || was->second != complete) {
      LOG.info("[models-watch] model {} is {} on disk", id, complete ? "complete" : "no longer complete");
    }
  }
  (void)app.emit(MODELS_CHANGED_EVENT, nullptr);
  return true;
}

void start_models_folder_watch(const shell::AppHandle& app) {
  auto models = app.try_state<speech::ModelManager>();
  if (!models) return;
  const auto folder = models->models_dir();
  auto watch = shell::gtk::watch_folder_and_children(folder, SETTLE, [app] { refresh_models_after_folder_change(app); });
  if (watch.is_err()) {
    LOG.warn("[models-watch] models put in place by hand are seen only after a restart: {}", watch.error());
    return;
  }
  LOG.debug("[models-watch] watching {}", folder.string());
  app.manage(std::make_shared<ModelsFolderWatch>(ModelsFolderWatch{std::move(watch).value()}));
}

}  // namespace brindlow::app
