#include "lib/vocabulary_commands.h"

#include "runtime/custom_words.h"
#include "settings/copies.h"
#include "runtime/vocabulary_store.h"

namespace brindlow::lib {

Result<void> update_custom_words(const shell::AppHandle& app, SettingsAccess& settings,
                                 const std::vector<std::string>& words) {
  BRINDLOW_TRY(settings::check_custom_words(words));
  // Read, replace and write as one step, so that a concurrent settings
  // write cannot slip between the old list and the new one.
  std::vector<std::string> old_words;
  bool adaptive = false;
  auto change = [&](settings::AppSettings& record) {
    old_words = record.custom_words;
    adaptive = record.adaptive_vocabulary_enabled;
    record.custom_words = words;
  };
  update_through(settings, change);

  const std::vector<std::string> added = runtime::added_custom_words(old_words, words);
  if (!adaptive || added.empty()) return ok();

  std::optional<runtime::AppTranscriptionContext> context;
  if (auto source = app.try_state<runtime::LastTranscriptionContextSource>()) {
    context = source->last_transcription_context();
  }
  auto state = app.try_state<runtime::VocabularyStoreState>();
  if (!state) return ok();
  auto access = state->lock();
  runtime::learn_custom_words(access.store(), added, context, access.now_ms());
  access.save();
  return ok();
}

std::vector<CommandEntry> vocabulary_commands() {
  std::vector<CommandEntry> commands;
  // A settings write (a keyring round trip) and perhaps a vocabulary save.
  commands.push_back(in_call_order(command(
      "update_custom_words", CommandMode::Sync,
      [](const shell::AppHandle& app, std::shared_ptr<SettingsAccess> settings, std::vector<std::string> words) {
        return update_custom_words(app, *settings, words);
      },
      app_handle(), state<SettingsAccess>("settings"), arg<std::vector<std::string>>("words"))));
  return commands;
}

}  // namespace brindlow::lib
