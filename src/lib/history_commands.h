#pragma once
// The front-end commands of the transcription history: the entry commands,
// audio-file import and re-transcription and rewrite of entries. All are
// asynchronous and receive the shared HistoryManager ("history_manager");
// the import and re-transcription also need the TranscriptionManager.
//
// Model loads, transcription requests and the language-model rewrite wait
// on the engine or the network: those commands run on the runtime's
// blocking pool (when the runtime is registered), so short commands never
// wait behind them for a worker.

#include <vector>

#include "lib/invoke_handler.h"

namespace brindlow::lib {

// get_history_entries, get_history_entries_paginated,
// toggle_history_entry_saved, delete_history_entry, clear_all_history,
// read_recording_audio, update_recording_retention_period,
// update_history_entry_text, transcribe_audio_file,
// transcribe_audio_file_detailed, reprocess_history_entry,
// apply_history_post_process_action, clear_history_post_process_action.
std::vector<CommandEntry> history_commands();

}  // namespace brindlow::lib
