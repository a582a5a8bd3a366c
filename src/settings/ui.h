#pragma once
// Enumerations of the overlay, text insertion and shortcut back end.
// PasteMethod, ClipboardHandling, AutoSubmitKey and KeyboardImplementation
// have display names for log lines (json::display_name: "CtrlV").

#include <cstdint>

#include "common/json/enumeration.h"

namespace brindlow::catalogue {
struct NamedType;
}

namespace brindlow::settings {

enum class OverlayPosition : std::uint8_t { None, Top, Bottom };
const json::EnumTable<OverlayPosition>& json_enum_table(OverlayPosition);

enum class PasteMethod : std::uint8_t { CtrlV, Direct, None, ShiftInsert, CtrlShiftV, ExternalScript };
const json::EnumTable<PasteMethod>& json_enum_table(PasteMethod);

enum class ClipboardHandling : std::uint8_t { DontModify, CopyToClipboard };
const json::EnumTable<ClipboardHandling>& json_enum_table(ClipboardHandling);

enum class AutoSubmitKey : std::uint8_t { Enter, CtrlEnter, CmdEnter };
const json::EnumTable<AutoSubmitKey>& json_enum_table(AutoSubmitKey);

// Shell: the shell's global-shortcut plug-in ("shell"); NativeKeyboard: the
// native keyboard back end ("native_keyboard").
enum class KeyboardImplementation : std::uint8_t { Shell, NativeKeyboard };
const json::EnumTable<KeyboardImplementation>& json_enum_table(KeyboardImplementation);

// Descriptions for the front-end catalogue.
const catalogue::NamedType& overlay_position_type();
const catalogue::NamedType& paste_method_type();
const catalogue::NamedType& clipboard_handling_type();
const catalogue::NamedType& auto_submit_key_type();
const catalogue::NamedType& keyboard_implementation_type();

}  // namespace brindlow::settings
