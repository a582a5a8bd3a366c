/*
 * Loads the persisted glossary on a detached thread and answers queries on the shared term set
 * under one mutex. The thread reaches the state only through a weak pointer, locked briefly for
 * the load and for fetching the stop signal, then sleeps on that signal until the state's
 * destructor raises it.
 */
#include "text/vocabulary/session_glossary.h"

#include <algorithm>
#include <thread>

#include "common/json/codec.h"
#include "common/log.h"
#include "common/unicode.h"
#include "common/store_file.h"

namespace brindlow::text::vocabulary {
namespace {

const logging::Logger LOG("brindlow_app_lib::runtime::session_glossary");

void run_clipboard_watcher(const ClipboardWatcherDeps& deps) {
  std::vector<std::string> terms;
  if (deps.data_dir.empty()) {
    LOG.warn("[session_glossary] cannot resolve app data dir: {}", deps.data_dir_error);
  } else {
    terms = read_session_glossary(deps.data_dir / SESSION_GLOSSARY_FILE_NAME);
  }
  if (!terms.empty()) {
    if (auto state = deps.state.lock()) {
      const std::size_t distinct = state->add_terms(terms);
      LOG.debug("[session_glossary] loaded {} persisted terms from disk", distinct);
    }
  }
  LOG.debug("[session_glossary] clipboard watcher started ({}ms interval)", deps.interval.count());

  // The signal is shared, so it outlives the state, and the strong pointer ends with the if below;
  // held across the loop it would keep the state alive and the stop would never be requested.
  std::shared_ptr<StopSignal> stop;
  if (auto state = deps.state.lock()) stop = state->stop_signal();
  if (!stop) return;
  while (deps.clock->sleep_unless_stopped(deps.interval, *stop)) {
    if (deps.read_settings) deps.read_settings();
  }
}

}  // namespace

std::vector<std::string> SessionGlossaryState::terms() const {
  std::vector<std::string> out;
  {
    std::lock_guard lock(mutex_);
    out.assign(terms_.begin(), terms_.end());
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::size_t SessionGlossaryState::add_terms(const std::vector<std::string>& terms) {
  // Deduplicated before locking; terms already held still count, so {"a", "a", "b"} answers 2 even
  // when "a" was known.
  const std::unordered_set<std::string> distinct(terms.begin(), terms.end());
  std::lock_guard lock(mutex_);
  terms_.insert(distinct.begin(), distinct.end());
  return distinct.size();
}

bool SessionGlossaryState::auto_llm_should_trigger(std::string_view text) const {
  std::lock_guard lock(mutex_);
  if (terms_.size() < AUTO_LLM_MIN_GLOSSARY_TERMS) return false;
  const std::string lowered = unicode::to_lower_full(text);
  // A term matches inside a word as well: "api" occurs in "rapide".
  return std::any_of(terms_.begin(), terms_.end(), [&](const std::string& term) {
    return lowered.find(unicode::to_lower_full(term)) != std::string::npos;
  });
}

std::vector<std::string> read_session_glossary(const std::filesystem::path& file) {
  auto read = read_store_file(file);
  if (read.is_err() || !*read) return {};
  auto terms = json::from_text<std::vector<std::string>>(**read);
  if (terms.is_err()) return {};
  return std::move(terms).value();
}

void spawn_clipboard_watcher(ClipboardWatcherDeps deps) {
  if (!deps.clock) deps.clock = Clock::real();
  // The closure owns the dependencies, since the detached thread outlives this call.
  std::thread([deps = std::move(deps)] { run_clipboard_watcher(deps); }).detach();
}

}  // namespace brindlow::text::vocabulary
