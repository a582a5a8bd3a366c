#include "settings/ui.h"

namespace brindlow::settings {

const json::EnumTable<OverlayPosition>& json_enum_table(OverlayPosition) {
  static const json::EnumTable<OverlayPosition> TABLE({
      {"none", OverlayPosition::None},
      {"top", OverlayPosition::Top},
      {"bottom", OverlayPosition::Bottom},
  });
  return TABLE;
}

const json::EnumTable<PasteMethod>& json_enum_table(PasteMethod) {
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
  static const json::EnumTable<KeyboardImplementation> TABLE({
      {"shell", KeyboardImplementation::Shell},
      {"native_keyboard", KeyboardImplementation::NativeKeyboard},
  });
  return TABLE;
}

}  // namespace brindlow::settings
