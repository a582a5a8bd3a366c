#pragma once
// The kind of application a dictation is typed into, and the coding
// language of a code editor. The post-processing rules switch on the
// category (no punctuation repair in code, no final mark in chat, the
// salutation and closing layout in e-mail). JSON forms live in
// context/app_context.h, so this header stays cheap to include.

#include <cstdint>
#include <string_view>

namespace brindlow::catalogue {
struct NamedType;
}

namespace brindlow::context {

// Declaration order is part of the contract: Code, Email, Chat, Document,
// Notes, Browser, Unknown.
enum class AppContextCategory : std::uint8_t { Code, Email, Chat, Document, Notes, Browser, Unknown };

// Declaration order is part of the contract (the JSON texts of app_context.h
// follow it).
enum class CodeLanguage : std::uint8_t {
  Rust,
  Python,
  JavaScript,
  TypeScript,
  Go,
  Java,
  CSharp,
  Cpp,
  Html,
  Css,
  Shell,
  Json,
  Toml,
  Yaml,
  Markdown,
};

// The value's name as logs and derived keys print it: "Code", "Email", ...
std::string_view app_context_category_text(AppContextCategory category);

// Descriptions for the front-end catalogue.
const catalogue::NamedType& app_context_category_type();
const catalogue::NamedType& code_language_type();

}  // namespace brindlow::context
