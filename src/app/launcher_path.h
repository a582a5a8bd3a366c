#pragma once
// The executable a user or the login item should start: the launcher that
// started this process (app/program_launcher.h), else this executable.
#include <filesystem>
#include <string>

namespace brindlow::app {

// Reads the launcher's note from the environment and removes it, so that
// programs this process starts never take it for theirs. Called once by
// `main`, before any thread exists.
void take_launcher_from_environment();

// The launcher when the note named one that is an executable file in this
// executable's own folder; else this executable (empty when unknown).
std::filesystem::path user_facing_executable();
// The same choice for a given executable and note.
std::filesystem::path choose_user_facing_executable(const std::filesystem::path& self, const std::string& noted);

}  // namespace brindlow::app
