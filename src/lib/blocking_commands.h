#pragma once
// Commands whose bodies wait on the network, a model or a child process run
// on the runtime's blocking pool: on the short-task pool such a wait holds
// a worker that the stop of a dictation and every other command need.
#include "lib/invoke_handler.h"

namespace brindlow::lib {

// The same command with its call moved onto the blocking pool before
// anything is decoded. Without a registered runtime it runs where it
// arrived.
CommandEntry on_blocking_pool(CommandEntry entry);

}  // namespace brindlow::lib
