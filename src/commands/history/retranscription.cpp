/*
 * Produces new text for existing entries, either by running a recording through a speech model
 * again or by having a language model rewrite the transcript. Both ways read the entry first, do
 * the slow work on that copy, and write to the database only once there is text that is not blank,
 * so a failure before then leaves the row as it was. Re-transcription replaces the transcript; a
 * rewrite is stored beside it with its prompt and action key, and clearing removes those three
 * together.
 */
#include "commands/history/retranscription.h"

#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "dictation/post_process_actions.h"
#include "commands/history/entries.h"
#include "commands/request_model.h"
#include "common/debug_text.h"
#include "common/sqlite/connection.h"
#include "common/log.h"
#include "common/unicode.h"
#include "common/wav.h"
#include "settings/persistence.h"

namespace brindlow::commands::history {
namespace {

const logging::Logger HISTORY_LOG("brindlow_app_lib::managers::history");
const logging::Logger WAV_LOG("brindlow_app_lib::audio_toolkit::audio::utils");

// Turns 16-bit samples into floats by dividing by 32767: 32767 becomes exactly 1.0, 0 stays 0.0,
// and -32768 falls just below -1.0 at about -1.00003.
Result<std::vector<float>> read_recording_samples(const std::filesystem::path& path) {
  auto pcm = wav::read_pcm16_file(path);
  if (pcm.is_err()) return std::move(pcm).take_error();
  std::vector<float> samples;
  samples.reserve(pcm->samples.size());
  for (const std::int16_t s : pcm->samples) samples.push_back(static_cast<float>(s) / 32767.0f);
  WAV_LOG.debug("Loaded WAV file: {} ({} samples)", debug_quoted(path.string()), samples.size());
  return samples;
}

// The steps after the entry lookup, on the entry as it was read.
Result<std::string> rewrite_entry(const shell::AppHandle& app, const stores::HistoryManager& history,
                                  const stores::HistoryEntry& entry, const brindlow::settings::AppSettings& record,
                                  std::uint8_t action_key) {
  const std::int64_t id = entry.id;
  // A copy of the action. The first one with the key wins if the settings hold several.
  std::optional<brindlow::settings::PostProcessAction> action;
  for (const auto& candidate : record.post_process_actions) {
    if (candidate.key == action_key) {
      action = candidate;
      break;
    }
  }
  // Both checks come before the language model is called, so a wrong key or a blank transcript
  // costs no request. With both wrong, the missing action is the one reported.
  if (!action) return err("ACTION_NOT_FOUND");
  // The source is the transcript, never an earlier rewrite: applying a second action replaces the
  // first result and does not build on it.
  const std::string source(unicode::trim_white_space(entry.transcription_text));
  if (source.empty()) return err("EMPTY_HISTORY_ENTRY");

  const auto rewrite = dictation::process_action(app, record, source, action->prompt, action->model, action->provider_id);
  if (!rewrite) return err("NO_AI_MODEL_CONFIGURED");
  const std::string trimmed(unicode::trim_white_space(*rewrite));
  // A blank answer gets the same code as no answer, so callers cannot tell the two apart.
  // Returning here keeps an earlier rewrite in the row.
  if (trimmed.empty()) return err("NO_AI_MODEL_CONFIGURED");

  // Opened only after the rewrite, so no connection is held while the model answers.
  auto db = history.open_connection();
  if (db.is_err()) return std::move(db).take_error();
  // The prompt is stored with the key, so the row still shows what produced its text after the
  // action is edited or removed. One statement sets all three columns, so they cannot disagree.
  auto updated = db->execute(
      "UPDATE transcription_history SET post_processed_text = ?1, post_process_prompt = ?2, "
      "post_process_action_key = ?3 WHERE id = ?4",
      trimmed, action->prompt, action->key, id);
  if (updated.is_err()) return std::move(updated).take_error();
  HISTORY_LOG.debug("Updated post-processed text for entry {}", id);
  announce_history_updated(app);
  return trimmed;
}

}  // namespace

// Checks run from cheap to costly: the row, the file, its samples, and only then the model.
Result<std::string> reprocess_history_entry(const stores::HistoryManager& history,
                                            speech::TranscriptionManager& transcription, std::int64_t id,
                                            const std::string& model_id) {
  auto entry = history.get_entry_by_id(id);
  if (entry.is_err()) return std::move(entry).take_error();
  if (!*entry) return err("History entry not found");
  auto path = history.get_audio_file_path((*entry)->file_name);
  if (path.is_err()) return std::move(path).take_error();
  std::error_code ec;
  // This status follows links, so a link to a regular file is accepted. An error while looking,
  // such as a missing file, gives the same message as a wrong file type.
  const auto status = std::filesystem::status(*path, ec);
  // Only a regular file is read: opening a FIFO left in the folder would
  // hang the worker waiting for a writer.
  if (ec || !std::filesystem::is_regular_file(status)) return err("Audio file not found");
  auto samples = read_recording_samples(*path);
  if (samples.is_err()) return std::move(samples).take_error();

  // Declared only once the samples are in memory, so an unreadable recording never causes a model
  // load. The object stays in scope until the function returns, which covers the request and the
  // name look-up after it.
  RequestModel model(transcription, model_id);
  BRINDLOW_TRY(model.load());
  auto output = transcription.transcribe_detailed_request(std::move(samples).value(), std::nullopt);
  if (output.is_err()) return std::move(output).take_error();
  // Trimming serves this test only; the text is stored and returned with its white space. A blank
  // result stops here and the old transcript stays.
  if (unicode::trim_white_space(output->text).empty()) return err("No transcription produced");
  // Asks the manager for the name instead of storing model_id, and does so while the request's
  // model object is still in scope.
  const auto model_name = transcription.get_current_model_name();
  BRINDLOW_TRY(history.update_transcription_text(id, output->text, output->confidence_payload, model_name));
  // Moved out only now, because the update above still reads the text.
  return std::move(output->text);
}

// Reads the settings at the time of the call, after the entry was found, and passes that one
// record to the whole rewrite.
Result<std::string> apply_history_post_process_action(const shell::AppHandle& app,
                                                      const stores::HistoryManager& history, std::int64_t id,
                                                      std::uint8_t action_key) {
  auto entry = history.get_entry_by_id(id);
  if (entry.is_err()) return std::move(entry).take_error();
  if (!*entry) return err("HISTORY_ENTRY_NOT_FOUND");
  return rewrite_entry(app, history, **entry, brindlow::settings::get_settings(app), action_key);
}

// The same steps with a settings record supplied by the caller, so the result does not depend on
// the stored settings being read here.
Result<std::string> apply_history_post_process_action(const shell::AppHandle& app,
                                                      const stores::HistoryManager& history,
                                                      const brindlow::settings::AppSettings& record, std::int64_t id,
                                                      std::uint8_t action_key) {
  auto entry = history.get_entry_by_id(id);
  if (entry.is_err()) return std::move(entry).take_error();
  if (!*entry) return err("HISTORY_ENTRY_NOT_FOUND");
  return rewrite_entry(app, history, **entry, record, action_key);
}

Result<void> clear_history_post_process_action(const shell::AppHandle& app, const stores::HistoryManager& history,
                                               std::int64_t id) {
  auto db = history.open_connection();
  if (db.is_err()) return std::move(db).take_error();
  // The transcript is untouched, so the entry falls back to it. An id that matches no row is not
  // an error, and the event is sent in that case too.
  auto updated = db->execute(
      "UPDATE transcription_history SET post_processed_text = NULL, post_process_prompt = NULL, "
      "post_process_action_key = NULL WHERE id = ?1",
      id);
  if (updated.is_err()) return std::move(updated).take_error();
  HISTORY_LOG.debug("Cleared post-processed text for entry {}", id);
  announce_history_updated(app);
  return ok();
}

}  // namespace brindlow::commands::history
