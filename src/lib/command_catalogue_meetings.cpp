// Meetings, the replacement dictionary and learning from corrections.
#include "commands/learning/corrections.h"
#include "lib/command_catalogue_rows.h"
#include "managers/meetings.h"
#include "processing/correction_tracker.h"
#include "processing/replacement_dictionary.h"

namespace brindlow::lib::catalogue_rows {

// Appends the rows that describe the replacement dictionary, correction and learning commands to
// the list held by the builder. Each call records only a name, a mode, the arguments and a result,
// so no command runs here. Named types go through `b.ref`, which registers them on first
// reference, so the order of these calls also decides which type of this block is met first.
// Results are all wrapped in `fallible`, and `unit_type()` marks those that report success without
// a value.
void describe_meeting_and_learning_commands(CatalogueBuilder& b) {
  b.sync_command("get_dictionary", {}, fallible(list_of(b.ref(processing::dictionary_entry_type()))));
  b.sync_command("add_dictionary_entry", {{"from", text()}, {"to", text()}}, fallible(unit_type()));
  b.sync_command("remove_dictionary_entry", {{"from", text()}}, fallible(unit_type()));
  b.sync_command("update_dictionary_entry", {{"from", text()}, {"to", text()}}, fallible(unit_type()));
  b.sync_command("clear_dictionary", {}, fallible(unit_type()));
  b.sync_command("export_dictionary", {}, fallible(text()));
  // The one asynchronous row of this block. Both arguments are described without `nullable`, so
  // `replace` has to be given as true or false.
  b.async_command("import_dictionary", {{"json", text()}, {"replace", primitive(K::Bool)}}, fallible(unit_type()));
  b.sync_command("sync_workspace_custom_words", {{"words", list_of(text())}}, fallible(unit_type()));
  // The adjacent literals join into one string, so each line needs its own `\n` and leading space.
  // Being literals they outlive the catalogue, which matters because the builder takes the text as
  // a `string_view`.
  b.sync_command("analyze_correction", {{"original", text()}, {"corrected", text()}},
                 fallible(list_of(b.ref(processing::correction_suggestion_type()))),
                 " Analyse the difference between an original transcription and a user correction.\n"
                 " Returns word-level substitution candidates enriched with dictionary state and counts.\n"
                 " Does NOT record the correction — call `record_correction` separately.");
  b.sync_command("record_correction", {{"from", text()}, {"to", text()}, {"_add_to_dict", primitive(K::Bool)}},
                 fallible(primitive(K::U32)),
                 " Record a correction and optionally add it to the dictionary.\n"
                 "\n"
                 " - If `add_to_dict` is true, the entry is added immediately.\n"
                 " - If the running count reaches `AUTO_ADD_THRESHOLD`, the entry is added automatically.\n"
                 "\n"
                 " When the `to` value is a single proper-noun word, it is also added to\n"
                 " `custom_words` so the transcription model is aware of it in future sessions.\n"
                 "\n"
                 " Returns the new count for this correction pair.");
  b.sync_command("get_learning_stats", {}, fallible(b.ref(processing::learning_stats_type())),
                 " Return aggregated learning stats for the current user.");
  b.sync_command("get_user_profile", {}, fallible(b.ref(commands::user_profile_type())),
                 " Return the current user profile (learned terms + metadata).");
  b.sync_command("sync_dictionary_to_profile", {}, fallible(primitive(K::Usize)),
                 " Scan every dictionary `to` value and promote single-word proper-looking\n"
                 " terms into `custom_words` so the model is aware of them during transcription.\n"
                 "\n"
                 " Safe to call multiple times — duplicates are skipped.\n"
                 " Returns the number of new terms added.");
  b.sync_command("remove_profile_term", {{"term", text()}}, fallible(unit_type()),
                 " Remove a term from the user's learned profile (custom_words).");
  // Without a last argument the documentation defaults to an empty view, as for the dictionary
  // rows above.
  b.sync_command("clear_adaptive_learning", {}, fallible(unit_type()));
}

}  // namespace brindlow::lib::catalogue_rows
