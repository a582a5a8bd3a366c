#include "settings/audio.h"

namespace brindlow::settings {

const json::EnumTable<SoundTheme>& json_enum_table(SoundTheme) {
  static const json::EnumTable<SoundTheme> TABLE({
      {"marimba", SoundTheme::Marimba},
      {"pop", SoundTheme::Pop},
      {"custom", SoundTheme::Custom},
  });
  return TABLE;
}

const json::EnumTable<TypingTool>& json_enum_table(TypingTool) {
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
  static const json::Record<VoiceSnippet> RECORD("VoiceSnippet", {
      json::required("id", &VoiceSnippet::id),
      json::required("trigger", &VoiceSnippet::trigger),
      json::required("expansion", &VoiceSnippet::expansion),
  });
  return RECORD;
}

}  // namespace brindlow::settings
