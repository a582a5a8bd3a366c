#pragma once
// Sound and typing enumerations, and the voice snippets that replace a whole
// dictation by a longer text.

#include <cstdint>
#include <string>
#include <vector>

#include "common/json/enumeration.h"
#include "common/json/record.h"

namespace brindlow::catalogue {
struct NamedType;
}

namespace brindlow::settings {

enum class SoundTheme : std::uint8_t { Marimba, Pop, Custom };
const json::EnumTable<SoundTheme>& json_enum_table(SoundTheme);

// Names an external typing program; stored and shown, never acted upon.
enum class TypingTool : std::uint8_t { Auto, Wtype, Kwtype, Dotool, Ydotool, Xdotool };
const json::EnumTable<TypingTool>& json_enum_table(TypingTool);

// One replacement: a dictation that matches `trigger` becomes `expansion`.
// The record checks nothing about its texts; ids are opaque here.
// JSON: {"id", "trigger", "expansion"} (all required strings), or an array
// of the three in that order; written as the object, in that order.
struct VoiceSnippet {
  std::string id;
  std::string trigger;
  std::string expansion;

  static const json::Record<VoiceSnippet>& json_record();
  bool operator==(const VoiceSnippet&) const = default;
};

using VoiceSnippets = std::vector<VoiceSnippet>;

// Descriptions for the front-end catalogue.
const catalogue::NamedType& sound_theme_type();
const catalogue::NamedType& typing_tool_type();
const catalogue::NamedType& voice_snippet_type();

}  // namespace brindlow::settings
