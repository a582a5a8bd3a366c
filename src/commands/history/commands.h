#pragma once
// The front-end commands of the transcription history: the entries, their
// recordings, audio-file import, re-transcription and rewrite. All are
// asynchronous and receive the shared HistoryManager ("history_manager");
// the import and re-transcription also need the TranscriptionManager.
//
// Model loads, transcription requests and the language-model rewrite wait
// on the engine or the network: those commands run on the runtime's
// blocking pool (when the runtime is registered), so short commands never
// wait behind them for a worker.

#include <vector>

namespace brindlow::command_kit {
struct CommandDeclaration;
}

namespace brindlow::commands::history {

std::vector<command_kit::CommandDeclaration> declarations();

}  // namespace brindlow::commands::history
