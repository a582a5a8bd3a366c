#pragma once
// The front-end commands of the settings record: the public view, the
// defaults, reset, export and import, and the settings pages' single-field
// setters (setters.h). Every answer that carries a record goes through
// settings::respond_with_settings, so API keys never reach a page; the file
// bodies are in settings_file.h. (Namespace settings_record, so it never
// hides brindlow::settings.)

#include <vector>

namespace brindlow::command_kit {
struct CommandDeclaration;
}

namespace brindlow::commands::settings_record {

std::vector<command_kit::CommandDeclaration> declarations();

}  // namespace brindlow::commands::settings_record
