/*
 * Tracks which application each dictation belongs to and maps those records to and from JSON. A
 * context is stored under its binding, where a user override may replace its category; separately,
 * the last transcription's context is kept and feeds the recent list. The snapshot's methods take
 * no lock, so shared use has to go through ActiveAppContextState::with. Key names and enum texts
 * are listed both in the JSON tables and in the catalogue descriptions, so a change to one needs
 * the same change in the other.
 */
#include "context/app_context.h"

#include "common/catalogue/catalogue.h"

#include <algorithm>

#include "common/unicode.h"
#include "observability/runtime_observability.h"

namespace brindlow::context {

namespace {

using Ctx = AppTranscriptionContext;

// Reading only: the writer leaves `code_language` out when it is absent,
// which a field table cannot say.
const json::Record<Ctx>& context_reading_record() {
  // Built on the first call and kept until exit, so the returned reference stays valid; C++ makes
  // that first initialisation thread-safe. The tables below work the same way.
  static const json::Record<Ctx> RECORD("AppTranscriptionContext", {
      json::optional("process_name", &Ctx::process_name),
      json::optional("window_title", &Ctx::window_title),
      json::required("category", &Ctx::category),
      json::defaulted("code_language", &Ctx::code_language),
      json::required("detected_at_ms", &Ctx::detected_at_ms),
  });
  return RECORD;
}

}  // namespace

// The unnamed parameter only selects the overload by its type; its value is ignored.
const json::EnumTable<AppContextCategory>& json_enum_table(AppContextCategory) {
  using C = AppContextCategory;
  static const json::EnumTable<C> TABLE({
      {"code", C::Code},
      {"email", C::Email},
      {"chat", C::Chat},
      {"document", C::Document},
      {"notes", C::Notes},
      {"browser", C::Browser},
      {"unknown", C::Unknown},
  });
  return TABLE;
}

const json::EnumTable<CodeLanguage>& json_enum_table(CodeLanguage) {
  using L = CodeLanguage;
  // The texts are spelled out by hand and do not follow from the enumerator names by one simple
  // rule: JavaScript has an underscore as "java_script", while Cpp is plain "cpp".
  static const json::EnumTable<L> TABLE({
      {"rust", L::Rust},
      {"python", L::Python},
      {"java_script", L::JavaScript},
      {"type_script", L::TypeScript},
      {"go", L::Go},
      {"java", L::Java},
      {"c_sharp", L::CSharp},
      {"cpp", L::Cpp},
      {"html", L::Html},
      {"css", L::Css},
      {"shell", L::Shell},
      {"json", L::Json},
      {"toml", L::Toml},
      {"yaml", L::Yaml},
      {"markdown", L::Markdown},
  });
  return TABLE;
}

std::string_view app_context_category_text(AppContextCategory category) {
  return json::display_name(category);
}

const json::Record<AppContextOverride>& AppContextOverride::json_record() {
  static const json::Record<AppContextOverride> RECORD("AppContextOverride", {
      json::required("process_name", &AppContextOverride::process_name),
      json::required("category", &AppContextOverride::category),
  });
  return RECORD;
}

// Carries no code language: set_last_transcription_context copies the other four fields of a
// context and leaves that one behind.
const json::Record<RecentAppEntry>& RecentAppEntry::json_record() {
  static const json::Record<RecentAppEntry> RECORD("RecentAppEntry", {
      json::required("process_name", &RecentAppEntry::process_name),
      json::optional("window_title", &RecentAppEntry::window_title),
      json::required("category", &RecentAppEntry::category),
      json::required("detected_at_ms", &RecentAppEntry::detected_at_ms),
  });
  return RECORD;
}

// Sets only the time; the member defaults supply the absent names, the Unknown category and the
// absent language.
AppTranscriptionContext empty_app_context(const Clock& clock) {
  AppTranscriptionContext context;
  context.detected_at_ms = observability::unix_millis(clock.system_now());
  return context;
}

// Setting and removing an override both go through this key, so " Code.EXE " and "code.exe" reach
// the same entry. Letters outside A to Z keep their case, and a name of white space alone becomes
// the empty key.
std::string app_context_override_key(std::string_view process_name) {
  return unicode::ascii_lower(unicode::trim_white_space(process_name));
}

// The override is applied once, when the context is stored. Changing or removing an override later
// does not touch contexts already held here; they keep their category until they are set again.
void ActiveAppContextSnapshot::set_active_context(const std::string& binding_id, AppTranscriptionContext context) {
  // The presence test must come first, since the lookup dereferences the name. With no overrides,
  // the lower-casing is skipped.
  if (context.process_name && !overrides.empty()) {
    // Looked up untrimmed: a context's name comes from the system as it is,
    // while the override key was typed by the user.
    auto found = overrides.find(unicode::ascii_lower(*context.process_name));
    // With "code.exe" overridden to Document, a context for "Code.exe" detected as Code is stored
    // as Document. Without a match the detected category stands.
    if (found != overrides.end()) context.category = found->second;
  }
  active_contexts.insert_or_assign(binding_id, std::move(context));
}

std::optional<AppTranscriptionContext> ActiveAppContextSnapshot::active_context_for_binding(
    const std::string& binding_id) const {
  auto found = active_contexts.find(binding_id);
  if (found == active_contexts.end()) return std::nullopt;
  // Returns a copy, so the caller may keep it after the state's mutex is released or the binding
  // is cleared.
  return found->second;
}

void ActiveAppContextSnapshot::clear_active_context(const std::string& binding_id) {
  // Erasing a binding that has no context does nothing, so clearing twice is harmless.
  active_contexts.erase(binding_id);
}

// The category is taken as given: overrides are not consulted here, unlike in set_active_context.
void ActiveAppContextSnapshot::set_last_transcription_context(AppTranscriptionContext context) {
  // A context without a name, or with an empty one, leaves the recent list alone but still becomes
  // the last context below.
  if (context.process_name && !context.process_name->empty()) {
    const std::string& name = *context.process_name;
    // The older entry goes before the new one is added, which keeps names unique: b, seen again in
    // [a, b, c], gives [b, a, c]. The comparison is exact, so "Code.exe" and "code.exe" hold
    // separate entries.
    std::erase_if(recent_apps, [&](const RecentAppEntry& entry) { return entry.process_name == name; });
    recent_apps.push_front(RecentAppEntry{name, context.window_title, context.category, context.detected_at_ms});
    while (recent_apps.size() > MAX_RECENT_APPS) recent_apps.pop_back();
  }
  // The move has to come last, because name above refers into context.
  last_transcription_context = std::move(context);
}

void ActiveAppContextSnapshot::set_override(std::string_view process_name, AppContextCategory category) {
  overrides.insert_or_assign(app_context_override_key(process_name), category);
}

void ActiveAppContextSnapshot::remove_override(std::string_view process_name) {
  // Removing a name that has no override does nothing.
  overrides.erase(app_context_override_key(process_name));
}

// The order is that of the hash map and therefore unspecified; a caller that needs a stable list
// must sort it. Names come back as normalised keys, not as the user typed them.
std::vector<AppContextOverride> ActiveAppContextSnapshot::list_overrides() const {
  std::vector<AppContextOverride> out;
  out.reserve(overrides.size());
  for (const auto& [key, category] : overrides) out.push_back(AppContextOverride{key, category});
  return out;
}

const catalogue::NamedType& app_context_category_type() {
  static const catalogue::NamedType TYPE{
      "AppContextCategory", "", {"src/context/app_context_category.h"}, [](catalogue::TypeRegistry& registry) {
        // Nothing in the code ties this list to json_enum_table, so a new category needs an entry
        // in both.
        return catalogue::enum_definition("AppContextCategory", {{"code", " Code editors, IDEs, terminals"}, {"email", " Email clients and webmail"}, {"chat", " Chat / messaging apps"}, {"document", " Traditional document editors (Word, LibreOffice)"}, {"notes", " Notes and PKM apps (Notion, Obsidian, Logseq…)"}, {"browser", " Web browsers (category refined further via window title)"}, {"unknown", " App not recognised — neutral behaviour"}});
      }};
  return TYPE;
}

const catalogue::NamedType& code_language_type() {
  static const catalogue::NamedType TYPE{
      "CodeLanguage", "", {"src/context/app_context_category.h"}, [](catalogue::TypeRegistry& registry) {
        return catalogue::enum_definition("CodeLanguage", {{"rust"}, {"python"}, {"java_script"}, {"type_script"}, {"go"}, {"java"}, {"c_sharp"}, {"cpp"}, {"html"}, {"css"}, {"shell"}, {"json"}, {"toml"}, {"yaml"}, {"markdown"}});
      }};
  return TYPE;
}

const catalogue::NamedType& app_transcription_context_type() {
  static const catalogue::NamedType TYPE{
      "AppTranscriptionContext", "", {"src/context/app_context.h"}, [](catalogue::TypeRegistry& registry) {
        // The trailing true is given to code_language alone, which is also the one key the writer
        // can leave out.
        return catalogue::record_definition("AppTranscriptionContext", {
            {"process_name", catalogue::nullable(catalogue::string_type()), " Stable process identifier: `.exe` filename on Windows (e.g. `\"code.exe\"`)."},
            {"window_title", catalogue::nullable(catalogue::string_type()), " Window title at capture time."},
            {"category", catalogue::describe_reference(registry, app_context_category_type())},
            {"code_language", catalogue::nullable(catalogue::describe_reference(registry, code_language_type())), " Detected coding language (only set when category == Code).", true},
            {"detected_at_ms", catalogue::primitive(catalogue::PrimitiveKind::U64)},
        });
      }};
  return TYPE;
}

const catalogue::NamedType& recent_app_entry_type() {
  static const catalogue::NamedType TYPE{
      "RecentAppEntry", " Entry in the \"recently detected apps\" list (last N dictation sessions).",
      {"src/context/app_context.h"},
      [](catalogue::TypeRegistry& registry) {
        return catalogue::record_definition("RecentAppEntry", {
            {"process_name", catalogue::string_type()},
            {"window_title", catalogue::nullable(catalogue::string_type())},
            {"category", catalogue::describe_reference(registry, app_context_category_type())},
            {"detected_at_ms", catalogue::primitive(catalogue::PrimitiveKind::U64)},
        });
      }};
  return TYPE;
}

const catalogue::NamedType& app_context_override_type() {
  static const catalogue::NamedType TYPE{
      "AppContextOverride", " User-defined category override for a specific process.", {"src/context/app_context.h"},
      [](catalogue::TypeRegistry& registry) {
        return catalogue::record_definition("AppContextOverride", {
            {"process_name", catalogue::string_type(),
             " Same key format as `AppTranscriptionContext::process_name`."},
            {"category", catalogue::describe_reference(registry, app_context_category_type())},
        });
      }};
  return TYPE;
}

}  // namespace brindlow::context

namespace brindlow::json {

Result<void> Codec<context::AppTranscriptionContext>::read(Reader& r, context::AppTranscriptionContext& out) {
  return context::context_reading_record().read(r, out);
}

// Emits the keys in a fixed order by hand. An empty context stamped 1000 becomes
// {"process_name":null,"window_title":null,"category":"unknown","detected_at_ms":1000}.
void Codec<context::AppTranscriptionContext>::write(Sink& s, const context::AppTranscriptionContext& value) {
  s.begin_object();
  s.key("process_name");
  json::write(s, value.process_name);
  s.key("window_title");
  json::write(s, value.window_title);
  s.key("category");
  json::write(s, value.category);
  // The key is written only together with a value, so the dereference is valid and no null
  // language appears in the output.
  if (value.code_language) {
    s.key("code_language");
    json::write(s, *value.code_language);
  }
  s.key("detected_at_ms");
  json::write(s, value.detected_at_ms);
  s.end_object();
}

}  // namespace brindlow::json
