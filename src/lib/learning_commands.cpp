/*
 * Lets the front end edit the user's vocabulary, which is kept in three places: the settings
 * record, the replacement dictionary and the correction tracker. Commands on the settings take a
 * copy of the record, change it through a callback and store it as a whole; commands on the other
 * two call the shared object directly. A registered settings store is preferred for reading and
 * for writing, with SettingsAccess as the substitute. Custom words are the meeting point:
 * dictionary targets can be promoted into them, and profile terms are removed from the same list.
 */
#include "lib/learning_commands.h"

#include <random>

#include "commands/corrections.h"
#include "commands/dictionary.h"
#include "commands/snippets.h"
#include "common/logging/log.h"
#include "lib/settings_access.h"
#include "commands/settings/settings_file.h"
#include "processing/correction_tracker.h"
#include "processing/replacement_dictionary.h"
#include "settings/copies.h"
#include "settings/persistence.h"

namespace brindlow::lib {
namespace {

const logging::Logger LOG("brindlow_app_lib::commands");

using processing::CorrectionTracker;
using processing::DictionaryManager;
using settings::AppSettings;

// A change callback's answer on success: whether the edited copy is worth storing. A failure is
// reported through the Result around it.
enum class Write { Yes, No };

// Reads the settings, lets `change` edit the record and stores it when
// `change` succeeds and asks for it. The settings transaction spans the read
// and the store, so a writer on another thread cannot slip its change in
// between and have it overwritten. Storing goes through the update path,
// which keeps a change in memory while the stored record cannot be verified
// instead of writing over it.
Result<void> edit_settings(const shell::AppHandle& app, const std::function<Result<Write>(AppSettings&)>& change) {
  if (auto store = app.try_state<settings::SettingsStore>()) {
    // Held until the end of this block, so it still covers update_settings below.
    auto transaction = store->hold_transaction();
    // The callback works on a copy, so an error after a partial edit leaves the stored settings as
    // they were.
    AppSettings record = store->get_settings();
    auto outcome = change(record);
    if (outcome.is_err()) return std::move(outcome).take_error();
    // The whole record is replaced, including fields the callback left alone; that is only right
    // because the copy was taken under the same transaction.
    if (*outcome == Write::Yes) store->update_settings([&](AppSettings& current) { current = std::move(record); });
    return ok();
  }
  auto access = app.try_state<SettingsAccess>();
  if (!access) return err(commands::settings_record::SETTINGS_STORE_MISSING_MESSAGE);
  AppSettings record = access->read();
  auto outcome = change(record);
  if (outcome.is_err()) return std::move(outcome).take_error();
  if (*outcome == Write::No) return ok();
  // `update` is optional in SettingsAccess. Without it the edited record is passed to `write`.
  if (access->update) {
    access->update([&](AppSettings& current) { current = std::move(record); });
  } else {
    access->write(record);
  }
  return ok();
}

// Looks in the same order as edit_settings, so a read goes to the place that an edit would have
// stored to.
Result<AppSettings> read_settings(const shell::AppHandle& app) {
  if (auto store = app.try_state<settings::SettingsStore>()) return store->get_settings();
  if (auto access = app.try_state<SettingsAccess>()) return access->read();
  return err(commands::settings_record::SETTINGS_STORE_MISSING_MESSAGE);
}

// Edits one list of the record with a body that may fail.
Result<void> edit_snippets(const shell::AppHandle& app,
                           const std::function<Result<void>(settings::VoiceSnippets&)>& change) {
  return edit_settings(app, [&](AppSettings& record) -> Result<Write> {
    // An error returns from the lambda here, before Write::Yes, so a refused snippet edit stores
    // nothing.
    BRINDLOW_TRY(change(record.voice_snippets));
    return Write::Yes;
  });
}

std::uint64_t random_u64() {
  std::random_device device;
  // std::random_device yields 32-bit numbers here, so two are joined: 1 for the high half and 2
  // for the low half give 0x0000000100000002. The cast must come before the shift, because
  // shifting a 32-bit value by 32 is undefined.
  return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

void add_snippet_commands(std::vector<CommandEntry>& out) {
  out.push_back(command(
      "get_voice_snippets", CommandMode::Sync,
      [](const shell::AppHandle& app) -> Result<settings::VoiceSnippets> {
        auto record = read_settings(app);
        if (record.is_err()) return std::move(record).take_error();
        // `record` is a private copy, so moving the list out of it does not touch the settings.
        return std::move(record->voice_snippets);
      },
      app_handle()));
  out.push_back(command(
      "add_voice_snippet", CommandMode::Sync,
      [](const shell::AppHandle& app, std::string trigger, std::string expansion) -> Result<settings::VoiceSnippet> {
        // Filled inside the edit and returned only if the edit succeeded as a whole; otherwise the
        // error leaves through BRINDLOW_TRY and the new snippet is not reported.
        settings::VoiceSnippet added;
        BRINDLOW_TRY(edit_snippets(app, [&](settings::VoiceSnippets& list) -> Result<void> {
          auto made = commands::add_voice_snippet(list, trigger, expansion, random_u64());
          if (made.is_err()) return std::move(made).take_error();
          added = std::move(made).value();
          return ok();
        }));
        return added;
      },
      app_handle(), arg<std::string>("trigger"), arg<std::string>("expansion")));
  out.push_back(command(
      "update_voice_snippet", CommandMode::Sync,
      [](const shell::AppHandle& app, std::string id, std::string trigger, std::string expansion) {
        // The id and texts are captured by reference, which works because edit_snippets runs its
        // callback before it returns.
        return edit_snippets(app, [&](settings::VoiceSnippets& list) {
          return commands::update_voice_snippet(list, id, trigger, expansion);
        });
      },
      app_handle(), arg<std::string>("id"), arg<std::string>("trigger"), arg<std::string>("expansion")));
  out.push_back(command(
      "remove_voice_snippet", CommandMode::Sync,
      [](const shell::AppHandle& app, std::string id) {
        return edit_snippets(app, [&](settings::VoiceSnippets& list) { return commands::remove_voice_snippet(list, id); });
      },
      app_handle(), arg<std::string>("id")));
  out.push_back(command(
      "sync_workspace_voice_snippets", CommandMode::Sync,
      [](const shell::AppHandle& app, settings::VoiceSnippets snippets) {
        return edit_snippets(app, [&](settings::VoiceSnippets& list) {
          return commands::sync_workspace_voice_snippets(list, snippets);
        });
      },
      app_handle(), arg<settings::VoiceSnippets>("snippets")));
}

// Apart from the workspace word sync at the end, these commands work on the shared dictionary and
// do not take the settings.
void add_dictionary_commands(std::vector<CommandEntry>& out) {
  constexpr const char* KEY = "dictionary_manager";
  out.push_back(command(
      "get_dictionary", CommandMode::Sync,
      [](std::shared_ptr<DictionaryManager> dictionary) { return dictionary->entries(); }, state<DictionaryManager>(KEY)));
  out.push_back(command(
      "add_dictionary_entry", CommandMode::Sync,
      [](std::shared_ptr<DictionaryManager> dictionary, std::string from, std::string to) {
        return dictionary->add_with_min_chars(from, to, processing::DICTIONARY_MIN_FROM_CHARS);
      },
      state<DictionaryManager>(KEY), arg<std::string>("from"), arg<std::string>("to")));
  out.push_back(command(
      "remove_dictionary_entry", CommandMode::Sync,
      [](std::shared_ptr<DictionaryManager> dictionary, std::string from) { return dictionary->remove(from); },
      state<DictionaryManager>(KEY), arg<std::string>("from")));
  out.push_back(command(
      "update_dictionary_entry", CommandMode::Sync,
      [](std::shared_ptr<DictionaryManager> dictionary, std::string from, std::string to) {
        return dictionary->update(from, to);
      },
      state<DictionaryManager>(KEY), arg<std::string>("from"), arg<std::string>("to")));
  out.push_back(command(
      "clear_dictionary", CommandMode::Sync,
      [](std::shared_ptr<DictionaryManager> dictionary) { return dictionary->clear(); }, state<DictionaryManager>(KEY)));
  out.push_back(command(
      "export_dictionary", CommandMode::Sync,
      [](std::shared_ptr<DictionaryManager> dictionary) { return commands::export_dictionary(*dictionary); },
      state<DictionaryManager>(KEY)));
  // Thousands of entries are checked and compiled, and the file written:
  // off the main thread, and off the short-task pool a dictation needs.
  out.push_back(on_blocking_pool(command(
      "import_dictionary", CommandMode::Async,
      [](std::shared_ptr<DictionaryManager> dictionary, std::string json, bool replace) {
        return commands::import_dictionary(*dictionary, json, replace);
      },
      state<DictionaryManager>(KEY), arg<std::string>("json"), arg<bool>("replace"))));
  out.push_back(command(
      "sync_workspace_custom_words", CommandMode::Sync,
      [](const shell::AppHandle& app, std::vector<std::string> words) -> Result<void> {
        // The list is prepared and checked before the settings are opened, so a refused list never
        // takes the transaction.
        auto kept = commands::workspace_custom_words(words);
        BRINDLOW_TRY(settings::check_custom_words(kept));
        return edit_settings(app, [&](AppSettings& record) -> Result<Write> {
          // Replaces the workspace's list as a whole and leaves the user's custom_words alone.
          // `kept` can be moved from because edit_settings calls the callback at most once.
          record.workspace_custom_words = std::move(kept);
          return Write::Yes;
        });
      },
      app_handle(), arg<std::vector<std::string>>("words")));
}

// Ties the tracker, the dictionary and the settings together. The first commands read or feed the
// tracker; the later ones show, extend or shorten the profile kept in the settings.
void add_correction_commands(std::vector<CommandEntry>& out) {
  constexpr const char* TRACKER = "tracker";
  constexpr const char* DICTIONARY = "dictionary_manager";
  out.push_back(command(
      "analyze_correction", CommandMode::Sync,
      [](std::shared_ptr<CorrectionTracker> tracker, std::shared_ptr<DictionaryManager> dictionary, std::string original,
         std::string corrected) { return processing::analyze_correction(*tracker, *dictionary, original, corrected); },
      state<CorrectionTracker>(TRACKER), state<DictionaryManager>(DICTIONARY), arg<std::string>("original"),
      arg<std::string>("corrected")));
  // `addToDict` is accepted for the page's sake; adding is the page's own
  // call of add_dictionary_entry.
  out.push_back(command(
      "record_correction", CommandMode::Sync,
      [](std::shared_ptr<CorrectionTracker> tracker, std::string from, std::string to, bool) {
        return tracker->record_correction(from, to);
      },
      state<CorrectionTracker>(TRACKER), arg<std::string>("from"), arg<std::string>("to"), arg<bool>("addToDict")));
  out.push_back(command(
      "get_learning_stats", CommandMode::Sync,
      [](std::shared_ptr<CorrectionTracker> tracker, std::shared_ptr<DictionaryManager> dictionary) {
        return processing::learning_stats(*tracker, *dictionary);
      },
      state<CorrectionTracker>(TRACKER), state<DictionaryManager>(DICTIONARY)));
  out.push_back(command(
      "get_user_profile", CommandMode::Sync,
      [](const shell::AppHandle& app) -> Result<commands::UserProfile> {
        auto record = read_settings(app);
        if (record.is_err()) return std::move(record).take_error();
        return commands::user_profile(*record);
      },
      app_handle()));
  out.push_back(command(
      "sync_dictionary_to_profile", CommandMode::Sync,
      [](const shell::AppHandle& app, std::shared_ptr<DictionaryManager> dictionary) -> Result<std::uint64_t> {
        // Read before the settings are held: the two locks never nest.
        const auto entries = dictionary->entries();
        // Lives outside the callback so that the count survives it; edit_settings itself returns
        // no value.
        std::uint64_t added = 0;
        BRINDLOW_TRY(edit_settings(app, [&](AppSettings& record) -> Result<Write> {
          added = commands::promote_dictionary_targets(record.custom_words, entries);
          // Nothing new means nothing to store: with a count of 0 the record is dropped and the
          // command answers 0, with 2 it is stored and the answer is 2.
          return added > 0 ? Write::Yes : Write::No;
        }));
        return added;
      },
      app_handle(), state<DictionaryManager>(DICTIONARY)));
  out.push_back(command(
      "remove_profile_term", CommandMode::Sync,
      [](const shell::AppHandle& app, std::string term) {
        return edit_settings(app, [&](AppSettings& record) -> Result<Write> {
          // Edits only the user's own list, not workspace_custom_words. The record is stored
          // whatever the call found, so an unknown term is not an error here.
          commands::remove_profile_term(record.custom_words, term);
          return Write::Yes;
        });
      },
      app_handle(), arg<std::string>("term")));
  out.push_back(command(
      "clear_adaptive_learning", CommandMode::Sync,
      [](const shell::AppHandle& app) {
        // The adaptive vocabulary is optional: without one a debug line is written and the learned
        // terms in the settings are still cleared.
        if (auto vocabulary = app.try_state<commands::AdaptiveVocabularyReset>()) {
          vocabulary->clear_adaptive_vocabulary();
        } else {
          LOG.debug("clear_adaptive_learning: no adaptive vocabulary is registered");
        }
        return edit_settings(app, [](AppSettings& record) -> Result<Write> {
          commands::clear_learned_terms(record);
          return Write::Yes;
        });
      },
      app_handle()));
}

}  // namespace

std::vector<CommandEntry> learning_commands() {
  std::vector<CommandEntry> out;
  // Each helper appends to the same list, so the commands keep this order.
  add_snippet_commands(out);
  add_dictionary_commands(out);
  add_correction_commands(out);
  return out;
}

}  // namespace brindlow::lib
