#pragma once
// The declaration of one AI member over notes or meetings: it waits on a
// language model, so it runs on the blocking pool. Included by the two
// commands.cpp files that declare the members.

#include <cstdint>
#include <memory>
#include <string_view>
#include <type_traits>

#include "commands/meeting_ai.h"
#include "command_kit/command_declaration.h"

namespace brindlow::commands {

// `Store` is stores::NoteManager or stores::MeetingManager; `state_key`
// names it in the missing-state message; `body` is one of ai.h's members.
template <class Store, class F>
command_kit::CommandDeclaration ai_member(std::string_view name, const char* state_key, F body) {
  return command_kit::declare(
      {.name = name, .mode = command_kit::CommandMode::Async, .blocking_pool = true},
      [body](const shell::AppHandle& app, std::shared_ptr<Store> store, std::int64_t id) {
        AiContext context;
        context.app = app;
        if constexpr (std::is_same_v<Store, stores::NoteManager>) {
          context.notes = std::move(store);
        } else {
          context.meetings = std::move(store);
        }
        return body(context, id);
      },
      command_kit::app_handle(), command_kit::state<Store>(state_key), command_kit::arg<std::int64_t>("id"));
}

}  // namespace brindlow::commands
