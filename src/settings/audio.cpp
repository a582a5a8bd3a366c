/*
 * Builds the JSON tables for the sound and typing enumerations and the voice snippet record, and
 * describes the same three types to the front-end catalogue. Each table or description is a
 * function-local static, built once on the first call and handed out by reference. The spellings
 * are written separately for JSON and for the catalogue, and nothing here compares them, so a new
 * value or field has to go into both.
 */
#include "settings/audio.h"

#include "common/catalogue/catalogue.h"

namespace brindlow::settings {

// The unnamed parameter only selects the overload by its type; its value is never read.
const json::EnumTable<SoundTheme>& json_enum_table(SoundTheme) {
  static const json::EnumTable<SoundTheme> TABLE({
      {"marimba", SoundTheme::Marimba},
      {"pop", SoundTheme::Pop},
      {"custom", SoundTheme::Custom},
  });
  return TABLE;
}

const json::EnumTable<TypingTool>& json_enum_table(TypingTool) {
  // The texts are independent of the enumerator names: renaming an enumerator leaves the JSON form
  // alone, changing a text does not.
  static const json::EnumTable<TypingTool> TABLE({
      {"auto", TypingTool::Auto},
      {"wtype", TypingTool::Wtype},
      {"kwtype", TypingTool::Kwtype},
      {"dotool", TypingTool::Dotool},
      {"ydotool", TypingTool::Ydotool},
      {"xdotool", TypingTool::Xdotool},
  });
  return TABLE;
}

const json::Record<VoiceSnippet>& VoiceSnippet::json_record() {
  // Row order fixes both the order of the written object and the positions of the array form.
  static const json::Record<VoiceSnippet> RECORD("VoiceSnippet", {
      json::required("id", &VoiceSnippet::id),
      json::required("trigger", &VoiceSnippet::trigger),
      json::required("expansion", &VoiceSnippet::expansion),
  });
  return RECORD;
}

const catalogue::NamedType& sound_theme_type() {
  static const catalogue::NamedType TYPE{
      "SoundTheme", "", {"src/settings/audio.h"}, [](catalogue::TypeRegistry& registry) {
        return catalogue::enum_definition("SoundTheme", {{"marimba"}, {"pop"}, {"custom"}});
      }};
  return TYPE;
}

const catalogue::NamedType& typing_tool_type() {
  static const catalogue::NamedType TYPE{
      "TypingTool", "", {"src/settings/audio.h"}, [](catalogue::TypeRegistry& registry) {
        return catalogue::enum_definition("TypingTool", {{"auto"}, {"wtype"}, {"kwtype"}, {"dotool"}, {"ydotool"}, {"xdotool"}});
      }};
  return TYPE;
}

const catalogue::NamedType& voice_snippet_type() {
  static const catalogue::NamedType TYPE{
      "VoiceSnippet", " A voice snippet: if the entire transcription matches `trigger` (case-insensitive,\n trimmed), it is replaced by `expansion` before being pasted.", {"src/settings/audio.h"}, [](catalogue::TypeRegistry& registry) {
        return catalogue::record_definition("VoiceSnippet", {
            {"id", catalogue::string_type()},
            {"trigger", catalogue::string_type()},
            {"expansion", catalogue::string_type()},
        });
      }};
  return TYPE;
}

}  // namespace brindlow::settings
