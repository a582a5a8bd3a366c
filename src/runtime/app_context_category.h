#pragma once
// The kind of application a dictation is typed into. The post-processing
// rules switch on it (no punctuation repair in code, no final mark in chat,
// the salutation and closing layout in e-mail).

#include <cstdint>

namespace brindlow::runtime {

// Declaration order is part of the contract: Code, Email, Chat, Document,
// Notes, Browser, Unknown.
enum class AppContextCategory : std::uint8_t { Code, Email, Chat, Document, Notes, Browser, Unknown };

}  // namespace brindlow::runtime
