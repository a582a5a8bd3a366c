#pragma once
// The front-end commands of the settings record: the public view, the
// defaults, reset, export and import, and the settings pages' single-field
// setters (setters.h). Every answer that carries a record goes through
// brindlow::settings::respond_with_settings, so API keys never reach a page;
// the file bodies are in settings_file.h. Inside brindlow::commands this
// namespace hides brindlow::settings, so command bodies name the record's
// namespace in full (or through an alias in their .cpp).

#include <vector>

namespace brindlow::command_kit {
struct CommandDeclaration;
}

namespace brindlow::commands::settings {

std::vector<command_kit::CommandDeclaration> declarations();

}  // namespace brindlow::commands::settings
