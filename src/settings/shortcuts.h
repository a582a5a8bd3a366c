#pragma once
// Keyboard shortcut bindings: which shortcut triggers which action.

#include <map>
#include <string>

#include "common/json/record.h"

namespace brindlow::catalogue {
struct NamedType;
}

namespace brindlow::settings {

// A plain value record. Shortcut texts are not validated here (the shortcut
// subsystem does that when registering them); the empty text means no
// shortcut. `id` is not compared with the map key it is stored under.
// JSON: {"id", "name", "description", "default_binding", "current_binding"}
// (all required strings), or an array of the five in that order.
struct ShortcutBinding {
  std::string id;
  std::string name;
  std::string description;
  std::string default_binding;
  std::string current_binding;

  static const json::Record<ShortcutBinding>& json_record();
  bool operator==(const ShortcutBinding&) const = default;
};

// Binding id to binding. Read from a JSON object ("a map"); a member named
// twice in text: the later wins. Nothing is added, removed or renamed while
// reading. Member order when written is the map's (sorted here), which
// nothing relies on.
using BindingsMap = std::map<std::string, ShortcutBinding>;

// The twelve bindings of the default settings, built fresh on every call,
// each with `current_binding` equal to `default_binding`.
BindingsMap default_bindings();

// Descriptions for the front-end catalogue.
const catalogue::NamedType& shortcut_binding_type();

}  // namespace brindlow::settings
