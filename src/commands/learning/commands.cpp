/*
 * Declares the commands for custom words, the replacement dictionary, corrections and voice
 * snippets, and joins them to the code that does the work. A handler receives its state and
 * arguments as parameters and ends in one of two places: dictionary and correction data live in
 * their own managers, while snippets, custom words and profile terms are lists in the settings
 * record. Edits of that record go through edit_settings or update_custom_words, which keep the
 * read and the write together, and are declared to run in call order. declarations() collects the
 * groups into one list.
 */
#include "commands/learning/commands.h"

#include <random>

#include "commands/learning/corrections.h"
#include "commands/learning/dictionary.h"
#include "commands/learning/snippets.h"
#include "common/log.h"
#include "commands/app_settings_hooks.h"
#include "command_kit/command_declaration.h"
#include "settings/settings_access.h"
#include "text/correction_limits.h"
#include "commands/settings_file.h"
#include "text/correction_tracker.h"
#include "text/replacement_dictionary.h"
#include "text/vocabulary/custom_words.h"
#include "text/vocabulary/vocabulary_store.h"
#include "settings/copies.h"
#include "settings/persistence.h"

namespace brindlow::commands::learning {

// `settings` alone would name commands::settings here.
namespace settings = ::brindlow::settings;

namespace {

const logging::Logger LOG("brindlow_app_lib::commands");

using command_kit::app_handle;
using command_kit::arg;
using command_kit::CommandMode;
using command_kit::declare;
using settings::SettingsAccess;
using command_kit::state;
using text::CorrectionTracker;
using text::DictionaryManager;
using settings::AppSettings;

using Dictionary = std::shared_ptr<DictionaryManager>;
using Tracker = std::shared_ptr<CorrectionTracker>;

// Shared parameter descriptions for the handlers below. The managers arrive as shared pointers
// taken by value, so a manager stays alive until the handler returns.
const auto DICTIONARY = state<DictionaryManager>("dictionary_manager");
const auto TRACKER = state<CorrectionTracker>("tracker");

// The answer of an edit that succeeded: whether the record has to be stored. Failure travels
// separately, as the error of the Result.
enum class Write { Yes, No };

// Reads the settings, lets `change` edit the record and stores it when
// `change` succeeds and asks for it. The settings transaction spans the read
// and the store, so a writer on another thread cannot slip its change in
// between and have it overwritten. Storing goes through the update path,
// which keeps a change in memory while the stored record cannot be verified
// instead of writing over it.
Result<void> edit_settings(const shell::AppHandle& app, const std::function<Result<Write>(AppSettings&)>& change) {
  if (auto store = app.try_state<settings::SettingsStore>()) {
    auto transaction = store->hold_transaction();
    // `change` works on a copy, so an edit that fails halfway leaves the stored settings as they
    // were.
    AppSettings record = store->get_settings();
    auto outcome = change(record);
    if (outcome.is_err()) return std::move(outcome).take_error();
    // The whole record is replaced, not just the edited list. That loses nothing of other writers
    // because `transaction` is held until this block is left.
    if (*outcome == Write::Yes) store->update_settings([&](AppSettings& current) { current = std::move(record); });
    return ok();
  }
  // Used when no SettingsStore is registered: the same edit through the access hooks, with an
  // error if these are missing too.
  auto access = app.try_state<SettingsAccess>();
  if (!access) return err(SETTINGS_STORE_MISSING_MESSAGE);
  AppSettings record = access->read();
  auto outcome = change(record);
  if (outcome.is_err()) return std::move(outcome).take_error();
  if (*outcome == Write::No) return ok();
  // `update` is optional and preferred when set; otherwise the edited record is handed to `write`.
  if (access->update) {
    access->update([&](AppSettings& current) { current = std::move(record); });
  } else {
    access->write(record);
  }
  return ok();
}

// For the getters, which answer on the main thread and only show the record.
Result<AppSettings> read_settings(const shell::AppHandle& app) {
  auto hooks = commands::app_settings_hooks(app, commands::SettingsRead::WithoutWaiting);
  if (hooks.is_err()) return std::move(hooks).take_error();
  return hooks->read();
}

// Edits one list of the record with a body that may fail.
Result<void> edit_snippets(const shell::AppHandle& app,
                           const std::function<Result<void>(settings::VoiceSnippets&)>& change) {
  // A failing body returns before Write::Yes, so nothing is stored. A body that succeeds is stored
  // even if it left the list unchanged.
  return edit_settings(app, [&](AppSettings& record) -> Result<Write> {
    BRINDLOW_TRY(change(record.voice_snippets));
    return Write::Yes;
  });
}

// Joins two 32-bit draws. The cast comes before the shift because shifting a 32-bit value by 32 is
// undefined; the low half is then zero, so the XOR just fills it in. Draws of 1 and 2 for the high
// and low half give 4,294,967,298.
std::uint64_t random_u64() {
  std::random_device device;
  return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

// Replaces the custom words with the list exactly as received; with
// adaptive vocabulary on, teaches the words that were not in the old list to
// the vocabulary store (in the scopes of the last dictation's application)
// and saves the store once. A missing vocabulary store only skips the
// learning.
Result<void> update_custom_words(const shell::AppHandle& app, SettingsAccess& settings,
                                 const std::vector<std::string>& words) {
  // Checked before anything is read or written, so a refused list changes neither the settings nor
  // the vocabulary.
  BRINDLOW_TRY(settings::check_custom_words(words));
  // Read, replace and write as one step, so that a concurrent settings
  // write cannot slip between the old list and the new one.
  std::vector<std::string> old_words;
  bool adaptive = false;
  // The old list and the adaptive flag are copied out inside the same update that replaces the
  // list. Read beforehand, they could belong to a record another writer has since changed, and the
  // wrong words would count as new.
  auto change = [&](settings::AppSettings& record) {
    old_words = record.custom_words;
    adaptive = record.adaptive_vocabulary_enabled;
    record.custom_words = words;
  };
  settings::update_through(settings, change);

  const std::vector<std::string> added = text::vocabulary::added_custom_words(old_words, words);
  // The list is stored by now, whatever follows. Going from {A, B} to {B, C} leaves C to be
  // taught; a call that merely removes words has nothing to teach and stops here.
  if (!adaptive || added.empty()) return ok();

  // Stays empty when no source is registered or no context is known; learning still goes ahead and
  // receives the empty value.
  std::optional<context::AppTranscriptionContext> context;
  if (auto source = app.try_state<context::LastTranscriptionContextSource>()) {
    context = source->last_transcription_context();
  }
  auto state = app.try_state<text::vocabulary::VocabularyStoreState>();
  if (!state) return ok();
  // One lock covers the learning and the save, and it is taken after the settings update has
  // finished, so this function does not hold both at once.
  auto access = state->lock();
  text::vocabulary::learn_custom_words(access.store(), added, context, access.now_ms());
  access.save();
  return ok();
}

// Every command below that edits the record writes it through the keyring:
// they take the ordered lane with the setters, and answer once it is stored.
void add_snippet_commands(std::vector<command_kit::CommandDeclaration>& c) {
  // Reads without joining the ordered lane, so it may answer before an edit that is still queued
  // has been stored.
  c.push_back(declare(
      {.name = "get_voice_snippets", .after = "get_weekly_report", .result = command_kit::plain_record_list<settings::voice_snippet_type>},
      [](const shell::AppHandle& app) -> Result<settings::VoiceSnippets> {
        auto record = read_settings(app);
        if (record.is_err()) return std::move(record).take_error();
        return std::move(record->voice_snippets);
      },
      app_handle()));
  // The new snippet is copied to `added` inside the edit, while the list is held, and returned
  // once the edit has succeeded. A failure in making or storing it therefore reaches the caller as
  // an error, not as a snippet missing from the settings.
  c.push_back(declare(
      {.name = "add_voice_snippet",
       .result = command_kit::fallible_record<settings::voice_snippet_type>,
       .in_call_order = true},
      [](const shell::AppHandle& app, std::string trigger, std::string expansion) -> Result<settings::VoiceSnippet> {
        settings::VoiceSnippet added;
        BRINDLOW_TRY(edit_snippets(app, [&](settings::VoiceSnippets& list) -> Result<void> {
          auto made = add_voice_snippet(list, trigger, expansion, random_u64());
          if (made.is_err()) return std::move(made).take_error();
          added = std::move(made).value();
          return ok();
        }));
        return added;
      },
      app_handle(), arg<std::string>("trigger"), arg<std::string>("expansion")));
  c.push_back(declare(
      {.name = "remove_voice_snippet", .in_call_order = true},
      [](const shell::AppHandle& app, std::string id) {
        return edit_snippets(app, [&](settings::VoiceSnippets& list) { return remove_voice_snippet(list, id); });
      },
      app_handle(), arg<std::string>("id")));
  // Trigger and expansion are both passed each time, so a caller that changes one of them has to
  // send the other along.
  c.push_back(declare(
      {.name = "update_voice_snippet", .in_call_order = true},
      [](const shell::AppHandle& app, std::string id, std::string trigger, std::string expansion) {
        return edit_snippets(app, [&](settings::VoiceSnippets& list) {
          return update_voice_snippet(list, id, trigger, expansion);
        });
      },
      app_handle(), arg<std::string>("id"), arg<std::string>("trigger"), arg<std::string>("expansion")));
  // Takes the complete workspace list in one call and leaves the merge with the stored list to the
  // function of the same name. The lambda names that function inside the namespace, not the
  // command.
  c.push_back(declare(
      {.name = "sync_workspace_voice_snippets", .in_call_order = true},
      [](const shell::AppHandle& app, settings::VoiceSnippets snippets) {
        return edit_snippets(app, [&](settings::VoiceSnippets& list) {
          return sync_workspace_voice_snippets(list, snippets);
        });
      },
      app_handle(), arg<settings::VoiceSnippets>("snippets", &settings::voice_snippet_type)));
}

// These commands act on the dictionary manager and leave the settings record alone, so they do not
// need the ordered lane. The exception is sync_workspace_custom_words at the end, which edits the
// record and joins it.
void add_dictionary_commands(std::vector<command_kit::CommandDeclaration>& c) {
  c.push_back(declare({.name = "get_dictionary",
                       .after = "transcribe_audio_to_meeting",
                       .result = command_kit::fallible_record_list<text::dictionary_entry_type>},
                      [](Dictionary dictionary) { return dictionary->entries(); }, DICTIONARY));
  // The minimum length of `from` is given by the caller of the manager, so this command is where
  // the limit for entries added by hand is chosen.
  c.push_back(declare(
      {.name = "add_dictionary_entry"},
      [](Dictionary dictionary, std::string from, std::string to) {
        return dictionary->add_with_min_chars(from, to, text::DICTIONARY_MIN_FROM_CHARS);
      },
      DICTIONARY, arg<std::string>("from"), arg<std::string>("to")));
  c.push_back(declare({.name = "remove_dictionary_entry"},
                      [](Dictionary dictionary, std::string from) { return dictionary->remove(from); }, DICTIONARY,
                      arg<std::string>("from")));
  c.push_back(declare({.name = "update_dictionary_entry"},
                      [](Dictionary dictionary, std::string from, std::string to) { return dictionary->update(from, to); },
                      DICTIONARY, arg<std::string>("from"), arg<std::string>("to")));
  c.push_back(declare({.name = "clear_dictionary"}, [](Dictionary dictionary) { return dictionary->clear(); },
                      DICTIONARY));
  // Exports the entries as they are at the moment of the call; `entries()` is read once and the
  // text is built from that result.
  c.push_back(declare(
      {.name = "export_dictionary"},
      [](Dictionary dictionary) -> Result<std::string> {
        return text::dictionary_entries_text(dictionary->entries());
      },
      DICTIONARY));
  // Thousands of entries are checked and compiled, and the file written:
  // off the main thread, and off the short-task pool a dictation needs.
  c.push_back(declare(
      {.name = "import_dictionary", .mode = CommandMode::Async, .blocking_pool = true},
      [](Dictionary dictionary, std::string json, bool replace) { return import_dictionary(*dictionary, json, replace); },
      DICTIONARY, arg<std::string>("json"), arg<bool>("replace")));
  c.push_back(declare(
      {.name = "sync_workspace_custom_words", .in_call_order = true},
      [](const shell::AppHandle& app, std::vector<std::string> words) -> Result<void> {
        // The incoming words are first reduced to those worth keeping, and the limits are then
        // checked against the reduced list. Both happen before the settings are held, so a refused
        // list does not block other writers.
        auto kept = workspace_custom_words(words);
        BRINDLOW_TRY(settings::check_custom_words(kept));
        return edit_settings(app, [&](AppSettings& record) -> Result<Write> {
          // Goes to a list of its own, apart from `custom_words`, so a workspace sync does not
          // overwrite the user's words. Moving `kept` is fine because edit_settings calls the body
          // once.
          record.workspace_custom_words = std::move(kept);
          return Write::Yes;
        });
      },
      app_handle(), arg<std::vector<std::string>>("words")));
}

// Every call carries the full list, so the one sent last has to be applied last. Without the
// ordered lane, two quick edits could finish in the opposite order and bring the older list back.
void add_custom_words_command(std::vector<command_kit::CommandDeclaration>& c) {
  // A settings write (a keyring round trip) and perhaps a vocabulary save.
  c.push_back(declare(
      {.name = "update_custom_words", .in_call_order = true},
      [](const shell::AppHandle& app, std::shared_ptr<SettingsAccess> settings, std::vector<std::string> words) {
        return update_custom_words(app, *settings, words);
      },
      app_handle(), state<SettingsAccess>("settings"), arg<std::vector<std::string>>("words")));
}

void add_correction_commands(std::vector<command_kit::CommandDeclaration>& c) {
  // Needs the tracker for the counts and the dictionary for the entry state; both are passed by
  // reference to one analysis, so the suggestions combine the two sources.
  c.push_back(declare(
      {.name = "analyze_correction",
       .result = command_kit::fallible_record_list<text::correction_suggestion_type>,
       .documentation = " Analyse the difference between an original transcription and a user correction.\n"
                        " Returns word-level substitution candidates enriched with dictionary state and counts.\n"
                        " Does NOT record the correction — call `record_correction` separately."},
      [](Tracker tracker, Dictionary dictionary, std::string original, std::string corrected) {
        return text::analyze_correction(*tracker, *dictionary, original, corrected);
      },
      TRACKER, DICTIONARY, arg<std::string>("original"), arg<std::string>("corrected")));
  // The flag is accepted for the page's sake; adding is the page's own call
  // of add_dictionary_entry.
  c.push_back(declare(
      {.name = "record_correction",
       .documentation = " Record a correction and optionally add it to the dictionary.\n"
                        "\n"
                        " - If `add_to_dict` is true, the entry is added immediately.\n"
                        " - If the running count reaches `AUTO_ADD_THRESHOLD`, the entry is added automatically.\n"
                        "\n"
                        " When the `to` value is a single proper-noun word, it is also added to\n"
                        " `custom_words` so the transcription model is aware of it in future sessions.\n"
                        "\n"
                        " Returns the new count for this correction pair."},
      [](Tracker tracker, std::string from, std::string to, bool) -> Result<std::uint32_t> {
        // The pair is checked first, so a refused one returns its error without touching the
        // running count.
        BRINDLOW_TRY(text::check_correction_pair(from, to));
        return tracker->record_correction(from, to);
      },
      TRACKER, arg<std::string>("from"), arg<std::string>("to"), arg<bool>("_add_to_dict")));
  c.push_back(declare(
      {.name = "get_learning_stats",
       .result = command_kit::fallible_record<text::learning_stats_type>,
       .documentation = " Return aggregated learning stats for the current user."},
      [](Tracker tracker, Dictionary dictionary) { return text::learning_stats(*tracker, *dictionary); }, TRACKER,
      DICTIONARY));
  // The profile is not stored as such: it is derived on each call from the settings record, so an
  // edit of the custom words shows at the next call.
  c.push_back(declare(
      {.name = "get_user_profile",
       .result = command_kit::fallible_record<user_profile_type>,
       .documentation = " Return the current user profile (learned terms + metadata)."},
      [](const shell::AppHandle& app) -> Result<UserProfile> {
        auto record = read_settings(app);
        if (record.is_err()) return std::move(record).take_error();
        return user_profile(*record);
      },
      app_handle()));
  c.push_back(declare(
      {.name = "sync_dictionary_to_profile",
       .documentation = " Scan every dictionary `to` value and promote single-word proper-looking\n"
                        " terms into `custom_words` so the model is aware of them during transcription.\n"
                        "\n"
                        " Safe to call multiple times — duplicates are skipped.\n"
                        " Returns the number of new terms added.",
       .in_call_order = true},
      [](const shell::AppHandle& app, Dictionary dictionary) -> Result<std::uint64_t> {
        // Read before the settings are held: the two locks never nest.
        const auto entries = dictionary->entries();
        // Set by the edit and read after it. Should the edit fail, the error is returned and the
        // number is dropped.
        std::uint64_t added = 0;
        BRINDLOW_TRY(edit_settings(app, [&](AppSettings& record) -> Result<Write> {
          added = promote_dictionary_targets(record.custom_words, entries);
          // Skips the store when nothing was promoted. If one of three targets is new, the first
          // run stores the record and returns 1; a second run finds none, returns 0 and saves the
          // keyring write.
          return added > 0 ? Write::Yes : Write::No;
        }));
        return added;
      },
      app_handle(), DICTIONARY));
  // Stores the record whether or not the term was found, so removing an unknown term succeeds as
  // well.
  c.push_back(declare(
      {.name = "remove_profile_term",
       .documentation = " Remove a term from the user's learned profile (custom_words).",
       .in_call_order = true},
      [](const shell::AppHandle& app, std::string term) {
        return edit_settings(app, [&](AppSettings& record) -> Result<Write> {
          remove_profile_term(record.custom_words, term);
          return Write::Yes;
        });
      },
      app_handle(), arg<std::string>("term")));
  // Clears two places in turn: the adaptive vocabulary, then the learned terms in the settings
  // record. A missing vocabulary is logged at debug level and does not stop the second step. An
  // error from the settings edit is returned after the vocabulary has been cleared, so the two
  // steps are not one unit.
  c.push_back(declare(
      {.name = "clear_adaptive_learning", .in_call_order = true},
      [](const shell::AppHandle& app) {
        if (auto vocabulary = app.try_state<AdaptiveVocabularyReset>()) {
          vocabulary->clear_adaptive_vocabulary();
        } else {
          LOG.debug("clear_adaptive_learning: no adaptive vocabulary is registered");
        }
        return edit_settings(app, [](AppSettings& record) -> Result<Write> {
          clear_learned_terms(record);
          return Write::Yes;
        });
      },
      app_handle()));
}

}  // namespace

// The groups append to one vector, so their order here is the order of the result. A new command
// belongs in one of these groups; a new group has to be called here or its commands are not
// declared.
std::vector<command_kit::CommandDeclaration> declarations() {
  std::vector<command_kit::CommandDeclaration> c;
  add_custom_words_command(c);
  add_dictionary_commands(c);
  add_correction_commands(c);
  add_snippet_commands(c);
  return c;
}

}  // namespace brindlow::commands::learning
