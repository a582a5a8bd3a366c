/*
 * Turns a stored meeting or note into a question for the language model and the reply into a
 * title, a summary, action items or chapter titles. Six of the public calls only choose a row of
 * values for run_member, which finds the record, checks the settings, asks, cleans the reply and
 * writes it back. The chapter titles take a path of their own, since they send a numbered list,
 * get several lines back and store nothing. Both paths refuse unusable input before the request,
 * so a missing record or provider never costs a wait on the model.
 */
#include "commands/meeting_ai.h"

#include <array>
#include <optional>

#include "dictation/post_process_actions.h"
#include "commands/meeting_chapters.h"
#include "common/enum_table.h"
#include "common/unicode.h"
#include "settings/persistence.h"

namespace brindlow::commands {
namespace {

// Both texts are views of string literals, which live as long as the program, so instruction_for
// can hand one out without copying it.
struct Instructions {
  AiTask value;
  std::string_view english;
  std::string_view french;
};

// One row per AiTask. The French texts stay without accents.
constexpr auto INSTRUCTIONS = std::to_array<Instructions>({
    {AiTask::MeetingTitle,
     "Generate a very short and clear title for this meeting. Maximum 6 words. No quotes, no ending punctuation, "
     "return only the title. ${output}",
     "Genere un titre tres court et clair pour cette reunion. Maximum 6 mots. Pas de guillemets, pas de ponctuation "
     "finale, retourne uniquement le titre. ${output}"},
    {AiTask::MeetingSummary,
     "Summarize this meeting into essential bullets with decisions, action items, and key information. No "
     "introduction. ${output}",
     "Resume cette reunion en points essentiels avec decisions, actions et informations importantes. Pas "
     "d'introduction. ${output}"},
    {AiTask::MeetingActions,
     "Extract the concrete decisions, action items, and follow-ups from this meeting. Return only a concise markdown "
     "checklist with one line per action. If no action is clear, return '- No clear actions'. ${output}",
     "Extrait les decisions, actions et suivis concrets de cette reunion. Retourne uniquement une checklist markdown "
     "concise avec une ligne par action. Si aucune action n'est claire, retourne '- Aucune action claire'. ${output}"},
    {AiTask::MeetingChapterTitles,
     "For each chapter below, generate a very short and clear 2-5 word title. Return exactly one line per chapter, in "
     "the same order, without numbering, bullets, or ending punctuation. ${output}",
     "Pour chaque chapitre ci-dessous, genere un titre tres court et clair de 2 a 5 mots. Retourne exactement une "
     "ligne par chapitre, dans le meme ordre, sans numerotation, sans puces, sans ponctuation finale. ${output}"},
    {AiTask::NoteTitle,
     "Generate a very short and clear title for this note. Maximum 6 words. No quotes, no ending punctuation, return "
     "only the title. ${output}",
     "Genere un titre tres court et clair pour cette note. Maximum 6 mots. Pas de guillemets, pas de ponctuation "
     "finale, retourne uniquement le titre. ${output}"},
    {AiTask::NoteSummary,
     "Summarize the following text into clear, actionable bullet points. Keep only the essential information. Do not "
     "add any introduction. ${output}",
     "Resume le texte suivant en points clairs et actionnables. Garde uniquement l'essentiel. N'ajoute aucune "
     "introduction. ${output}"},
    {AiTask::NoteActions,
     "Extract only the actions, tasks, or follow-ups implied by the following text. Return a concise markdown "
     "checklist with one line per action. If there are no clear actions, return '- No clear actions'. ${output}",
     "Extrait uniquement les actions, taches ou suivis implicites du texte suivant. Retourne une checklist concise en "
     "markdown avec une ligne par action. Si aucune action n'existe, retourne '- Aucune action claire'. ${output}"},
});
// NoteActions is named here as the last enumerator. A task added behind it has to take its place
// in this check as well as get a row above.
static_assert(is_complete_table(INSTRUCTIONS, AiTask::NoteActions));

// Removes the whole run of `c` at each end and leaves those inside the text. The result is a view
// into the caller's characters and must not outlive them. The emptiness tests come first because
// front() and back() of an empty view are undefined; a text made of `c` alone ends up empty.
std::string_view strip_char(std::string_view text, char c) {
  while (!text.empty() && text.front() == c) text.remove_prefix(1);
  while (!text.empty() && text.back() == c) text.remove_suffix(1);
  return text;
}

// The order matters for nested quotes: "'Plan'" comes out as Plan, but '"Plan"' keeps its double
// quotes, because the single ones still cover them during the first pass. An apostrophe that ends
// a title is removed too.
std::string_view strip_quotes(std::string_view text) { return strip_char(strip_char(text, '"'), '\''); }

// The record a member works on, found by listing every record of its kind.
struct Record {
  // Only the fields the requests need are kept, so that notes and meetings can share one path in
  // run_member.
  std::int64_t id = 0;
  std::string text;  // a meeting's transcript, a note's content
  // Left empty for a note; of the requests, only the one for chapter titles reads it.
  std::vector<stores::MeetingSegmentEntry> segments;
};

// Goes through the full listing, so the cost grows with the number of meetings and not with the
// size of the one wanted. The loop variable is a non-const reference so that the transcript and
// segments can be moved out of the listing, which is dropped on return.
Result<Record> find_meeting(const AiContext& context, std::int64_t id) {
  auto all = context.meetings->get_meetings();
  if (all.is_err()) return std::move(all).take_error();
  for (auto& meeting : *all) {
    if (meeting.id == id) return Record{meeting.id, std::move(meeting.transcript), std::move(meeting.segments)};
  }
  return err("MEETING_NOT_FOUND");
}

Result<Record> find_note(const AiContext& context, std::int64_t id) {
  auto all = context.notes->get_notes();
  if (all.is_err()) return std::move(all).take_error();
  for (auto& note : *all) {
    if (note.id == id) return Record{note.id, std::move(note.content), {}};
  }
  return err("NOTE_NOT_FOUND");
}

// Checks only that the selected id is among the listed providers. Whether that provider has a
// usable model or answers at all shows later, as an absent reply from process_action.
Result<void> require_provider(const brindlow::settings::AppSettings& settings) {
  for (const auto& provider : settings.post_process_providers) {
    if (provider.id == settings.post_process_provider_id) return ok();
  }
  return err("NO_AI_PROVIDER_CONFIGURED");
}

enum class Kind { Meeting, Note };
enum class Cleaning { Title, Trim };
// Decides the write as well as the return value: a title is returned as stored, the other two as
// the model sent them.
enum class Target { Title, Summary, ActionItems };

// What sets one call apart from the next. `failure` serves two cases: no reply at all, and a reply
// of which nothing is left after cleaning.
struct Member {
  AiTask task;
  Kind kind;
  Cleaning cleaning;
  Target target;
  const char* failure;
};

// Read, check, ask, clean, store: every member but the chapter titles.
Result<std::string> run_member(const AiContext& context, const Member& member, std::int64_t id) {
  auto record = member.kind == Kind::Meeting ? find_meeting(context, id) : find_note(context, id);
  if (record.is_err()) return std::move(record).take_error();
  // Trimmed before the test, so a transcript of blanks and line breaks counts as empty and never
  // reaches the model. The request carries this trimmed copy as well.
  const std::string text(unicode::trim_white_space(record->text));
  if (text.empty()) return err(member.kind == Kind::Meeting ? "MEETING_EMPTY" : "NOTE_EMPTY");

  // One snapshot serves the provider check, the choice of language and the request, so a settings
  // change in between cannot mix two configurations.
  const auto settings = context.settings ? context.settings() : brindlow::settings::get_settings(context.app);
  BRINDLOW_TRY(require_provider(settings));
  const auto instruction = instruction_for(member.task, settings.selected_language);
  auto reply = dictation::process_action(context.app, settings, text, instruction, std::nullopt, std::nullopt);
  if (!reply) return err(member.failure);

  // A title loses its outer quotes, while a summary or checklist may properly begin or end with
  // one and is only trimmed.
  const std::string cleaned =
      member.cleaning == Cleaning::Title ? clean_title(*reply) : std::string(unicode::trim_white_space(*reply));
  // Stops a reply such as "" from replacing a stored title, or one of mere white space from
  // replacing a summary. Nothing has been written up to here, so the record stays as it was.
  if (cleaned.empty()) return err(member.failure);

  if (member.target == Target::Title) {
    BRINDLOW_TRY(member.kind == Kind::Meeting ? stores::update_meeting_title(*context.meetings, id, cleaned,
                                                                              *context.clock)
                                              : stores::update_note_title(*context.notes, id, cleaned,
                                                                            *context.clock));
    return cleaned;
  }
  // The conditional yields one of the two variables itself, not a copy, so the assignment fills
  // exactly one optional. The other stays absent, and a swapped target would overwrite the wrong
  // field.
  std::optional<std::string> summary, action_items;
  (member.target == Target::Summary ? summary : action_items) = cleaned;
  BRINDLOW_TRY(member.kind == Kind::Meeting ? context.meetings->set_ai_fields(id, summary, action_items)
                                            : context.notes->set_ai_fields(id, summary, action_items));
  // The caller receives the reply with its outer white space while the store holds the trimmed
  // text: for a reply "- Ship it" followed by a line break, only the returned string has the
  // break.
  return std::move(*reply);
}

}  // namespace

std::string_view instruction_for(AiTask task, std::string_view selected_language) {
  const auto& pair = row_of(INSTRUCTIONS, task);
  // substr from position 0 cannot throw and cuts to what is there, so "" and "f" simply compare
  // unequal and select English.
  return selected_language.substr(0, 2) == "fr" ? pair.french : pair.english;
}

// Nothing is trimmed after the quotes are gone, so blanks between the quotes and the words stay in
// the title.
std::string clean_title(std::string_view reply) { return std::string(strip_quotes(unicode::trim_white_space(reply))); }

std::vector<std::string> parse_chapter_titles(std::string_view reply) {
  // The loop below decodes the text scalar by scalar, so malformed bytes are converted first. The
  // views taken later point into this string, and `out` copies them before it goes away.
  const std::string valid = unicode::is_valid_utf8(reply) ? std::string(reply) : unicode::to_valid_utf8(reply);
  std::vector<std::string> out;
  std::string_view rest = valid;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    // A last line without a line break leaves `rest` empty, which ends the loop.
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = unicode::trim_white_space(line);
    // Numbering and bullets the model added despite being asked not to:
    // "1. ", "2) ", "- ". A title that starts with a number loses it too.
    std::size_t pos = 0;
    // `pos` moves only past an accepted character and so rests on the first one to keep. "1.
    // Budget" stops at the blank with pos 2, and trimming the rest gives "Budget". That blank ends
    // the run for good: "- 1. Budget" becomes "1. Budget".
    while (pos < line.size()) {
      std::size_t next = pos;
      const char32_t c = unicode::next_scalar(line, next);
      if (!(unicode::is_numeric(c) || c == U'.' || c == U')' || c == U'-')) break;
      pos = next;
    }
    line = strip_quotes(unicode::trim_white_space(line.substr(pos)));
    if (!line.empty()) out.emplace_back(line);
  }
  return out;
}

std::vector<ChapterText> chapters_for_titles(const std::vector<stores::MeetingSegmentEntry>& segments) {
  std::vector<ChapterText> chapters;
  for (auto& chapter : commands::build_meeting_chapters(segments)) {
    chapters.push_back(ChapterText{std::move(chapter.title), std::move(chapter.text)});
  }
  return chapters;
}

Result<std::string> generate_meeting_title(const AiContext& context, std::int64_t id) {
  return run_member(context, {AiTask::MeetingTitle, Kind::Meeting, Cleaning::Title, Target::Title,
                              "Failed to generate title"}, id);
}

Result<std::string> summarize_meeting(const AiContext& context, std::int64_t id) {
  return run_member(context, {AiTask::MeetingSummary, Kind::Meeting, Cleaning::Trim, Target::Summary,
                              "Failed to generate summary"}, id);
}

Result<std::string> extract_meeting_actions(const AiContext& context, std::int64_t id) {
  return run_member(context, {AiTask::MeetingActions, Kind::Meeting, Cleaning::Trim, Target::ActionItems,
                              "Failed to extract actions"}, id);
}

Result<std::string> generate_note_title(const AiContext& context, std::int64_t id) {
  return run_member(context, {AiTask::NoteTitle, Kind::Note, Cleaning::Title, Target::Title,
                              "Failed to generate title"}, id);
}

Result<std::string> summarize_note(const AiContext& context, std::int64_t id) {
  return run_member(context, {AiTask::NoteSummary, Kind::Note, Cleaning::Trim, Target::Summary,
                              "Failed to generate summary"}, id);
}

Result<std::string> extract_note_actions(const AiContext& context, std::int64_t id) {
  return run_member(context, {AiTask::NoteActions, Kind::Note, Cleaning::Trim, Target::ActionItems,
                              "Failed to extract actions"}, id);
}

// Depends on the segments alone: the transcript is not looked at, so "MEETING_EMPTY" cannot come
// from here.
Result<std::vector<std::string>> generate_meeting_chapter_titles(const AiContext& context, std::int64_t id) {
  auto record = find_meeting(context, id);
  if (record.is_err()) return std::move(record).take_error();
  const auto chapters = chapters_for_titles(record->segments);
  // Returns before the settings are read, so a meeting without segments gets its empty list even
  // when no provider is configured.
  if (chapters.empty()) return std::vector<std::string>{};

  const auto settings = context.settings ? context.settings() : brindlow::settings::get_settings(context.app);
  BRINDLOW_TRY(require_provider(settings));
  const auto instruction = instruction_for(AiTask::MeetingChapterTitles, settings.selected_language);
  // One numbered line per chapter, counted from 1, as in "1. first text", then "2. second text".
  // The instruction asks for the same order back, and position is all that ties a title to its
  // chapter.
  std::string request;
  for (std::size_t i = 0; i < chapters.size(); ++i) {
    if (i) request += '\n';
    request += std::to_string(i + 1) + ". " + chapters[i].text;
  }
  auto reply = dictation::process_action(context.app, settings, request, instruction, std::nullopt, std::nullopt);
  if (!reply) return err("Failed to generate chapter titles");

  auto titles = parse_chapter_titles(*reply);
  // Brings the reply to one title per chapter. Five lines for three chapters are cut to three; two
  // lines for three chapters keep both, and the third place gets chapters[2].title, made of the
  // chapter's own first words.
  titles.resize(std::min(titles.size(), chapters.size()));
  for (std::size_t i = titles.size(); i < chapters.size(); ++i) titles.push_back(chapters[i].title);
  return titles;
}

}  // namespace brindlow::commands
