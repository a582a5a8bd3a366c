/*
 * Ties the interface enumerations to the texts that stand for them in JSON, and lists the same
 * texts for the front-end catalogue. Every enumeration has a pair of functions, one for each
 * purpose, and the texts are typed out in both, so adding or renaming a value means editing the
 * pair along with the enum. The tables are local statics, built on first use and shared by later
 * callers.
 */
#include "settings/ui.h"

#include "common/catalogue/catalogue.h"

namespace brindlow::settings {

// The parameter has no name because its value is not used: its type alone selects the overload, so
// any OverlayPosition value yields the same table.
const json::EnumTable<OverlayPosition>& json_enum_table(OverlayPosition) {
  static const json::EnumTable<OverlayPosition> TABLE({
      {"none", OverlayPosition::None},
      {"top", OverlayPosition::Top},
      {"bottom", OverlayPosition::Bottom},
  });
  return TABLE;
}

const json::EnumTable<PasteMethod>& json_enum_table(PasteMethod) {
  // Each row pairs a text with its enumerator explicitly, so reordering the enum does not change
  // what a text means. Renaming a text does: files holding the old one would no longer find a row.
  static const json::EnumTable<PasteMethod> TABLE({
      {"ctrl_v", PasteMethod::CtrlV},
      {"direct", PasteMethod::Direct},
      {"none", PasteMethod::None},
      {"shift_insert", PasteMethod::ShiftInsert},
      {"ctrl_shift_v", PasteMethod::CtrlShiftV},
      {"external_script", PasteMethod::ExternalScript},
  });
  return TABLE;
}

const json::EnumTable<ClipboardHandling>& json_enum_table(ClipboardHandling) {
  static const json::EnumTable<ClipboardHandling> TABLE({
      {"dont_modify", ClipboardHandling::DontModify},
      {"copy_to_clipboard", ClipboardHandling::CopyToClipboard},
  });
  return TABLE;
}

const json::EnumTable<AutoSubmitKey>& json_enum_table(AutoSubmitKey) {
  static const json::EnumTable<AutoSubmitKey> TABLE({
      {"enter", AutoSubmitKey::Enter},
      {"ctrl_enter", AutoSubmitKey::CtrlEnter},
      {"cmd_enter", AutoSubmitKey::CmdEnter},
  });
  return TABLE;
}

const json::EnumTable<KeyboardImplementation>& json_enum_table(KeyboardImplementation) {
  // The texts are independent of the C++ names, so an enumerator can be renamed without touching
  // stored settings.
  static const json::EnumTable<KeyboardImplementation> TABLE({
      {"shell", KeyboardImplementation::Shell},
      {"native_keyboard", KeyboardImplementation::NativeKeyboard},
  });
  return TABLE;
}

const catalogue::NamedType& overlay_position_type() {
  static const catalogue::NamedType TYPE{
      "OverlayPosition", "", {"src/settings/ui.h"}, [](catalogue::TypeRegistry& registry) {
        // "none" also occurs among the paste methods; the two do not clash, since each enumeration
        // has its own table and its own catalogue entry.
        return catalogue::enum_definition("OverlayPosition", {{"none"}, {"top"}, {"bottom"}});
      }};
  return TYPE;
}

const catalogue::NamedType& paste_method_type() {
  static const catalogue::NamedType TYPE{
      "PasteMethod", "", {"src/settings/ui.h"}, [](catalogue::TypeRegistry& registry) {
        // Lists the texts in the same order as the JSON table, which makes a missing one easy to
        // spot when comparing them.
        return catalogue::enum_definition("PasteMethod", {{"ctrl_v"}, {"direct"}, {"none"}, {"shift_insert"}, {"ctrl_shift_v"}, {"external_script"}});
      }};
  return TYPE;
}

const catalogue::NamedType& clipboard_handling_type() {
  static const catalogue::NamedType TYPE{
      "ClipboardHandling", "", {"src/settings/ui.h"}, [](catalogue::TypeRegistry& registry) {
        return catalogue::enum_definition("ClipboardHandling", {{"dont_modify"}, {"copy_to_clipboard"}});
      }};
  return TYPE;
}

const catalogue::NamedType& auto_submit_key_type() {
  static const catalogue::NamedType TYPE{
      "AutoSubmitKey", "", {"src/settings/ui.h"}, [](catalogue::TypeRegistry& registry) {
        return catalogue::enum_definition("AutoSubmitKey", {{"enter"}, {"ctrl_enter"}, {"cmd_enter"}});
      }};
  return TYPE;
}

const catalogue::NamedType& keyboard_implementation_type() {
  static const catalogue::NamedType TYPE{
      "KeyboardImplementation", "", {"src/settings/ui.h"}, [](catalogue::TypeRegistry& registry) {
        // These are the JSON texts, not the enumerator names: the front end has to send
        // "native_keyboard", as the table has no row for "NativeKeyboard".
        return catalogue::enum_definition("KeyboardImplementation", {{"shell"}, {"native_keyboard"}});
      }};
  return TYPE;
}

}  // namespace brindlow::settings
