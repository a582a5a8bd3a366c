#pragma once
// Work on an entry already in the history: transcribe its recording again
// with a model the user picks, rewrite its transcript with one of the
// user's post-processing actions (stored beside the transcript, which stays
// as it was), or remove that rewrite again. Each change is announced with
// "history-updated"; a failed emit is logged and never fails a command.
//
// Threads: run on a runtime worker; re-transcription loads models and runs
// the request on the calling thread, so give it the blocking pool. No lock
// is held from one step to the next: the entry may change meanwhile, and a
// dictation started during a re-transcription sees whichever model is
// loaded at that moment.

#include <cstdint>
#include <string>

#include "common/result.h"
#include "stores/history.h"
#include "speech/transcription.h"
#include "settings/app_settings.h"
#include "shell/shell.h"

namespace brindlow::commands::history {

// Loads `model_id`, transcribes the entry's recording (16-bit samples
// divided by 32,767, rate and channels as stored) and stores the new
// transcript, confidence payload and model name; the rewrite columns stay.
// Returns the transcript as the request produced it. The model that was
// current before comes back on every exit after the load, so a failure
// never leaves later dictations on a model the user did not choose.
// Errors: "History entry not found", the recording name's errors, "Audio
// file not found", the WAV reader's, the load's and the request's text, "No
// transcription produced" (a blank transcript would wipe the entry's text,
// so it is refused and the entry kept), the database's text.
Result<std::string> reprocess_history_entry(const stores::HistoryManager& history,
                                            speech::TranscriptionManager& transcription, std::int64_t id,
                                            const std::string& model_id);

// Errors, whole: "HISTORY_ENTRY_NOT_FOUND", "ACTION_NOT_FOUND",
// "EMPTY_HISTORY_ENTRY", "NO_AI_MODEL_CONFIGURED"; else the database's text.
// Returns the stored (trimmed) rewrite. Reads the settings record at the
// start (after the entry lookup) and works on that copy.
Result<std::string> apply_history_post_process_action(const shell::AppHandle& app,
                                                      const stores::HistoryManager& history, std::int64_t id,
                                                      std::uint8_t action_key);

// The same with the settings record given: the action list, the providers,
// the models and the keys all come from `record`. The stored settings
// keep only the built-in provider at its build-time address, so this is the
// way to run a rewrite against another service (a loopback stand-in).
Result<std::string> apply_history_post_process_action(const shell::AppHandle& app,
                                                      const stores::HistoryManager& history,
                                                      const brindlow::settings::AppSettings& record, std::int64_t id,
                                                      std::uint8_t action_key);

// Sets the three rewrite columns to NULL; an unknown id succeeds.
Result<void> clear_history_post_process_action(const shell::AppHandle& app, const stores::HistoryManager& history,
                                               std::int64_t id);

}  // namespace brindlow::commands::history
