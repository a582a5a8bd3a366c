/*
 * Turns the settings record into the forms that leave the store: masked for the front end,
 * stripped of keys for export, or reduced to its shape for support. The copying functions take the
 * record by value, so the caller's own record stays as it was. The shape comes from writing the
 * record as text, parsing that into a JSON tree and walking the tree side by side with its type
 * description. The remaining checks measure a text as JSON will hold it and refuse what is too
 * long.
 */
#include "settings/copies.h"

#include "common/catalogue/catalogue.h"
#include "common/json/codec.h"
#include "common/json/writer.h"
#include "common/unicode.h"
#include "security/secret_store.h"
#include "settings/persistence.h"

namespace brindlow::settings {
namespace {

void mask(TextMap& keys) {
  for (auto& [id, key] : keys) {
    if (!unicode::trim_white_space(key).empty()) key = security::CONFIGURED_PLACEHOLDER;
  }
}

void blank(TextMap& keys) {
  for (auto& [id, key] : keys) key.clear();
}

using catalogue::TypeDescription;
using catalogue::TypeKind;

// `type` with references and nullables looked through; nullptr when the
// description says nothing more.
const TypeDescription* look_through(const TypeDescription* type, const catalogue::TypeRegistry& registry) {
  // Each turn peels one layer, so a nullable reference to another nullable ends at the innermost
  // type. A name the registry does not hold gives nullptr, which the walk below treats as an
  // undescribed value.
  while (type) {
    if (type->kind == TypeKind::Reference && type->reference) {
      const auto* entry = registry.find(type->reference->name);
      type = entry ? &entry->definition : nullptr;
    } else if (type->kind == TypeKind::Nullable && !type->parts.empty()) {
      type = &type->parts[0];
    } else {
      return type;
    }
  }
  return nullptr;
}

// Every text of `value` that is not one of a closed set of names (an
// enumeration's variant) becomes its length in characters; the keys of
// objects, numbers, switches and nulls stay. A value the description does
// not cover is treated as free text throughout.
void texts_as_lengths(nlohmann::ordered_json& value, const TypeDescription* described, const catalogue::TypeRegistry& registry) {
  const TypeDescription* type = look_through(described, registry);
  const TypeKind kind = type ? type->kind : TypeKind::Any;
  if (value.is_string()) {
    if (kind == TypeKind::Enum || kind == TypeKind::Literal) return;
    // Counts characters, not bytes: "né" becomes 2 although it takes three bytes in UTF-8. The
    // count is finished before the assignment replaces the string it was read from.
    value = unicode::scalar_count(value.get_ref<const std::string&>());
  } else if (value.is_array()) {
    for (std::size_t i = 0; i < value.size(); ++i) {
      const TypeDescription* element = nullptr;
      if (kind == TypeKind::List && !type->parts.empty()) element = &type->parts[0];
      // Tuple parts are matched by position. An element beyond the described parts keeps a null
      // description, so its texts are reduced too.
      if (kind == TypeKind::Tuple && i < type->parts.size()) element = &type->parts[i];
      texts_as_lengths(value[i], element, registry);
    }
  } else if (value.is_object()) {
    for (auto member = value.begin(); member != value.end(); ++member) {
      const TypeDescription* field = nullptr;
      if (kind == TypeKind::Map && type->parts.size() == 2) field = &type->parts[1];
      if (kind == TypeKind::Struct && type->struct_definition) {
        for (const auto& named : type->struct_definition->fields.named) {
          // A member without a matching field leaves `field` null, so an incomplete description
          // hides more text rather than letting it through.
          if (named.name == member.key() && named.field.type) field = &*named.field.type;
        }
      }
      texts_as_lengths(member.value(), field, registry);
    }
  }
}

}  // namespace

AppSettings public_view(AppSettings settings) {
  mask(settings.post_process_api_keys);
  mask(settings.cloud_transcription_api_keys);
  return settings;
}

AppSettings export_copy(AppSettings settings) {
  settings.external_script_path.reset();
  blank(settings.post_process_api_keys);
  blank(settings.cloud_transcription_api_keys);
  return settings;
}

Result<std::string> settings_to_pretty_json(const AppSettings& settings) { return json::to_pretty(settings); }

Result<std::string> settings_shape_pretty_json(const AppSettings& settings) {
  nlohmann::ordered_json value;
  try {
    // Parsing the exported text gives the walk the same members as an export file, and the ordered
    // tree keeps their order. The parser throws on bad input, which is turned into an error result
    // here.
    value = nlohmann::ordered_json::parse(json::to_pretty(settings));
  } catch (const std::exception& e) {
    return err(e.what());
  }
  catalogue::TypeRegistry registry;
  // The description refers to named types by name, so the walk must be given this same registry to
  // find their definitions.
  const TypeDescription described = catalogue::describe_reference(registry, app_settings_type());
  texts_as_lengths(value, &described, registry);
  return json::pretty_text(value);
}

Result<AppSettings> settings_from_file_text(std::string_view text) { return json::from_text<AppSettings>(text); }

void respond_with_settings(shell::CommandReply& reply, const Result<AppSettings>& result) {
  if (!result) {
    reply.reject(result.error());
    return;
  }
  // Masking happens on a copy at the moment of writing, so `result` still holds the real keys
  // afterwards.
  reply.resolve(json::to_compact(public_view(*result)));
}

AppSettings get_public_settings(SettingsStore& store) { return public_view(store.get_settings()); }

namespace {

// The bytes a text takes between the quotes of its JSON string, as the
// record's writer escapes it.
std::size_t written_string_bytes(std::string_view value) {
  std::size_t n = 0;
  for (const char ch : value) {
    // Without the cast, a platform with signed char would see UTF-8 bytes from 0x80 up as negative
    // and count them as control characters.
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\' || c == '\b' || c == '\t' || c == '\n' || c == '\f' || c == '\r') {
      n += 2;
    } else if (c < 0x20) {
      n += 6;
    } else {
      ++n;
    }
  }
  return n;
}

}  // namespace

Result<void> check_stored_text(std::string_view what, std::string_view text, std::size_t max_bytes) {
  if (written_string_bytes(text) <= max_bytes) return ok();
  return err(std::string(what) + " exceeds the " + std::to_string(max_bytes) + " byte limit");
}

std::size_t written_text_bytes(std::string_view text) { return written_string_bytes(text); }

Result<void> check_custom_words(const std::vector<std::string>& words) {
  if (words.size() > CUSTOM_WORDS_MAX_COUNT) {
    return err("Too many custom words (" + std::to_string(words.size()) + ", max " +
               std::to_string(CUSTOM_WORDS_MAX_COUNT) + ")");
  }
  for (const std::string& word : words) {
    // The limit applies to the escaped size: 33 quotation marks are 33 bytes in memory but 66 in
    // the record, so they are refused at 64.
    if (written_string_bytes(word) <= CUSTOM_WORD_MAX_BYTES) continue;
    // Enough of the word to find it in the list, never the whole of a text
    // that may be megabytes long.
    const std::string valid = unicode::to_valid_utf8(word);
    std::size_t end = 0;
    // `next_scalar` moves `end` past one whole character, so the cut never splits a UTF-8
    // sequence; a shorter word ends the loop early.
    for (std::size_t n = 0; n < 24 && end < valid.size(); ++n) unicode::next_scalar(valid, end);
    return check_stored_text("Custom word '" + valid.substr(0, end) + "\xE2\x80\xA6'", word, CUSTOM_WORD_MAX_BYTES);
  }
  return ok();
}

}  // namespace brindlow::settings
