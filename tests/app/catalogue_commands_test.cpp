// The command catalogue against the dispatcher that really serves the
// commands: each description is a claim about a registration (its name, its
// mode, the keys it reads and what each key accepts), checked here through
// the registration's own decoders without running any body; and a claim
// about what it answers, checked by calling a sample of every kind of
// command through the dispatcher after the setup step.

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/catalogue/catalogue.h"
#include "common/catalogue/commands.h"
#include "app/command_catalogue.h"
#include "app/command_registry.h"
#include "app/setup_env.h"
#include "stores/history.h"
#include "shell/fake/fake_shell.h"
#include "support/catalogue_oracle.h"
#include "support/command_contract.h"
#include "support/temp_dir.h"

namespace brindlow::app {
namespace {

using catalogue::CommandDescription;
using catalogue::PrimitiveKind;
using catalogue::ResultForm;
using catalogue::TypeDescription;
using catalogue::TypeKind;
using catalogue::TypeRegistry;
using Ordered = nlohmann::ordered_json;

// Builds the catalogue on first use and hands out the same object afterwards. References and
// pointers into its command list therefore stay usable for the whole run, which described() and
// the position arithmetic in the order test depend on.
const CommandCatalogue& built() {
  static const CommandCatalogue CATALOGUE = build_command_catalogue();
  return CATALOGUE;
}

// Searches the list in order and returns the entry itself, not a copy. An unknown name throws, so
// a misspelled or removed command fails the calling test with that name in the message.
const CommandDescription& described(std::string_view name) {
  for (const auto& command : built().commands) {
    if (command.name == name) return command;
  }
  throw std::out_of_range(std::string(name));
}

// Values the argument's decoder must refuse: null unless the type is
// nullable, and one value of another kind.
std::vector<command_kit::Json> refused_values(const TypeRegistry& registry, const TypeDescription& type) {
  // Builds a short list of probes from the described type. A plain U8 gives null and 256; a
  // nullable U8 gives 256 alone, because null is then a proper value. The switch looks at the
  // unwrapped type, so a nullable argument is still probed with a wrong value.
  std::vector<command_kit::Json> out;
  const TypeDescription* inner = &type;
  if (type.kind == TypeKind::Nullable) {
    inner = &type.parts.at(0);
  } else {
    out.push_back(nullptr);
  }
  switch (inner->kind) {
    case TypeKind::Primitive:
      switch (inner->primitive) {
        case PrimitiveKind::String: out.push_back(42); break;
        // A number one past the u8 maximum of 255, not text, so that a decoder reading a wider
        // integer is noticed as well as one reading another kind.
        case PrimitiveKind::U8: out.push_back(256); break;
        case PrimitiveKind::Bool: out.push_back("true"); break;
        // The remaining primitives are numeric probes in disguise: the digit is quoted, so a
        // decoder that converts text to numbers would be reported.
        default: out.push_back("1"); break;
      }
      break;
    case TypeKind::List: out.push_back("not a list"); break;
    case TypeKind::Reference: {
      // A reference holds a name, so the registry has to say whether it leads to an enumeration or
      // something else. A name the registry does not know falls into the second branch and is
      // probed with a number.
      const auto* entry = registry.find(inner->reference->name);
      if (entry && entry->definition.kind == TypeKind::Enum) {
        // Enumerations travel as text, so the probe is text too: a decoder that takes a string
        // without looking it up would let this through, while a number would not reveal that.
        out.push_back("no_such_variant");
      } else {
        out.push_back(42);
      }
      break;
    }
    // Kinds without a case of their own are probed with an array of three numbers.
    default: out.push_back(command_kit::Json::array({1, 2, 3})); break;
  }
  return out;
}

// Where the descriptions and the registrations disagree, one line each.
std::vector<std::string> disagreements(const std::vector<CommandDescription>& commands, const TypeRegistry& registry,
                                       const std::vector<command_kit::CommandEntry>& served) {
  // Compares in both directions: the main loop takes each description to its registration, and the
  // last loop looks for registrations without a description. Differences are collected as text
  // instead of asserted, so that one run lists them together and the planted-fault test can expect
  // a non-empty list.
  std::vector<std::string> out;
  std::map<std::string, const command_kit::CommandEntry*, std::less<>> by_name;
  // The map holds pointers into served, which must therefore outlive it. If two registrations
  // shared a name, emplace would keep the first.
  for (const auto& entry : served) by_name.emplace(entry.name, &entry);
  std::set<std::string, std::less<>> described_names;
  for (const auto& command : commands) {
    const std::string name(command.name);
    described_names.insert(name);
    auto found = by_name.find(name);
    if (found == by_name.end()) {
      out.push_back(name + ": described but not served");
      continue;
    }
    const command_kit::CommandEntry& entry = *found->second;
    // A differing mode is noted without leaving the loop, since the arguments can still be
    // compared.
    if (command.asynchronous != (entry.mode == command_kit::CommandMode::Async)) out.push_back(name + ": another mode");
    // The loop below indexes arguments, args and decoders with one counter, so the three lengths
    // have to agree first. On a mismatch the command is reported once and skipped, because pairing
    // by position would mean nothing and could run past an end.
    if (entry.args.size() != command.arguments.size() || entry.decoders.size() != entry.args.size()) {
      out.push_back(name + ": " + std::to_string(command.arguments.size()) + " arguments described, " +
                    std::to_string(entry.args.size()) + " read");
      continue;
    }
    for (std::size_t i = 0; i < entry.args.size(); ++i) {
      const auto& argument = command.arguments[i];
      const std::string where = name + " `" + std::string(argument.name) + "`: ";
      // Descriptions hold the declared parameter name while the registration holds the JSON key,
      // so the name is converted before comparing: provider_id has to be read under "providerId".
      const std::string key = catalogue::camel_case_key(argument.name);
      if (entry.args[i].key != key) {
        out.push_back(where + "read under \"" + std::string(entry.args[i].key) + "\", described as \"" + key + "\"");
      }
      // A key may be left out exactly when its described type is nullable; either one without the
      // other is a disagreement.
      if (entry.args[i].optional != (argument.type.kind == TypeKind::Nullable)) {
        out.push_back(where + "nullable in one and not the other");
      }
      // A value generated from the description must be accepted. It goes through text because the
      // generator keeps key order in its own JSON type and the decoder takes another.
      const Ordered generated = testing::generate_document(registry, argument.type);
      // A decoder returns a refusal message or nothing, so a present value here means the document
      // was turned down.
      if (auto refusal = entry.decoders[i](command_kit::Json::parse(generated.dump()))) {
        out.push_back(where + "refuses " + generated.dump() + ": " + *refusal);
      }
      // The opposite probe: here an absent refusal is the problem, as the decoder accepted
      // something the description rules out.
      for (const command_kit::Json& wrong : refused_values(registry, argument.type)) {
        if (!entry.decoders[i](wrong)) out.push_back(where + "accepts " + wrong.dump());
      }
    }
  }
  // Catches a command that was registered without being added to the catalogue, which the loop
  // over descriptions cannot see.
  for (const auto& entry : served) {
    if (!described_names.contains(entry.name)) out.push_back(entry.name + ": served but not described");
  }
  return out;
}

// The directory lives only for this call, while the returned entries live on. Use them for names,
// modes, keys and decoders; a body that needs files under that root belongs in the fixture further
// down, which keeps its directory.
std::vector<command_kit::CommandEntry> served_commands() {
  testing::TempDir dir;
  return registered_commands(AppPaths::under_root(dir.path()));
}

TEST(CommandCatalogue, EveryDescriptionAgreesWithTheRegistrationServingIt) {
  const auto problems = disagreements(built().commands, built().types, served_commands());
  std::string listed;
  // The problems are joined so that a failure prints the whole list instead of just its length.
  for (const auto& p : problems) listed += p + "\n";
  EXPECT_TRUE(problems.empty()) << listed;
}

// Guards the check itself: if disagreements() stopped noticing a kind of fault, the test above
// would pass for the wrong reason. Each fault is planted in a copy, so the shared catalogue stays
// as built.
TEST(CommandCatalogue, TheCheckCatchesAPlantedWrongKeyModeAndWidth) {
  const auto served = served_commands();
  // If the name matches no command, nothing is changed and the result stays empty, so a renamed
  // command makes the expectation fail instead of passing unnoticed.
  auto planted = [&](std::string_view name, auto&& change) {
    std::vector<CommandDescription> commands = built().commands;
    for (auto& command : commands) {
      if (command.name == name) change(command);
    }
    return disagreements(commands, built().types, served);
  };
  // The changed name becomes the key "bindingText", which differs from the key the registration
  // reads.
  EXPECT_FALSE(planted("change_binding", [](CommandDescription& c) { c.arguments[1].name = "binding_text"; }).empty())
      << "a wrong key";
  EXPECT_FALSE(planted("get_history_entries", [](CommandDescription& c) { c.asynchronous = false; }).empty())
      << "a wrong mode";
  // Key, count and nullability still agree, so the fault has to surface in the decoder probes. The
  // wrong values for a U16 are null and quoted text, so it is the generated U16 value that must
  // lie beyond what the narrower decoder takes.
  EXPECT_FALSE(planted("delete_post_process_action", [](CommandDescription& c) {
                 c.arguments[0].type = catalogue::primitive(PrimitiveKind::U16);
               }).empty())
      << "a wider integer than the decoder reads";
  // Two signs appear: the registration marks the key optional while the type is not nullable, and
  // null joins the refused values although the decoder takes it.
  EXPECT_FALSE(planted("change_external_script_path_setting", [](CommandDescription& c) {
                 c.arguments[0].type = catalogue::string_type();
               }).empty())
      << "a nullable argument described as plain";
  // Dropping the last description must give exactly one line. Comparing the whole vector also
  // shows that the untouched commands raise no false alarm.
  std::vector<CommandDescription> missing = built().commands;
  missing.pop_back();
  EXPECT_EQ(disagreements(missing, built().types, served),
            std::vector<std::string>{"change_close_quits_note_seen_setting: served but not described"});
}

TEST(CommandCatalogue, EntriesStandInCatalogueOrderWithTheirModes) {
  const auto& commands = built().commands;
  const auto& contract = testing::command_contract();
  // Fatal on a mismatch, because the later checks on names and order assume a complete list.
  ASSERT_EQ(commands.size(), contract.rows.size());
  std::size_t asynchronous = 0;
  std::set<std::string_view> names;
  for (const auto& command : commands) {
    asynchronous += command.asynchronous ? 1 : 0;
    names.insert(command.name);
    EXPECT_FALSE(command.deprecation) << command.name;
    // The three parts of a result must fit together: a fallible form carries a text error, other
    // forms carry no error, and a value is present unless the form is NoResult.
    if (command.result.form == ResultForm::FallibleResult) {
      EXPECT_EQ(command.result.error, catalogue::string_type()) << command.name;
    } else {
      EXPECT_FALSE(command.result.error) << command.name;
    }
    EXPECT_EQ(command.result.value.has_value(), command.result.form != ResultForm::NoResult) << command.name;
    for (const auto& argument : command.arguments) {
      // These parameters are filled in by the program and not read from the payload. Describing
      // one would make callers believe they have to send it.
      for (std::string_view injected : {"app", "_app", "app_handle", "window", "audio_manager", "model_manager",
                                        "transcription_manager", "history_manager", "note_manager", "meeting_manager",
                                        "dictionary"}) {
        EXPECT_NE(argument.name, injected) << command.name << " describes a parameter the shell supplies";
      }
    }
  }
  // The list length already equals the row count, so a set of that size proves that no name occurs
  // twice.
  EXPECT_EQ(names.size(), contract.rows.size()) << "names are unique";
  EXPECT_EQ(asynchronous, contract.asynchronous);
  EXPECT_EQ(commands.front().name, "change_binding");
  EXPECT_EQ(commands.back().name, "change_close_quits_note_seen_setting");
  // The dictionary block keeps its own order, update before clear.
  auto position = [&](std::string_view name) { return &described(name) - commands.data(); };
  // A position is the distance from the start of the list to the entry described() returns, which
  // works because that entry is an element of this same list. Adjacent commands differ by one.
  EXPECT_EQ(position("clear_dictionary"), position("update_dictionary_entry") + 1);
  EXPECT_EQ(position("toggle_transcription_binding") + 1, position("get_history_entries"));
}

TEST(CommandCatalogue, RegistersEveryNamedTypeItsCommandsUse) {
  TypeRegistry registry;
  // Exporting fills the empty registry as a side effect, so the counts below cover just what the
  // commands themselves bring in.
  const auto commands = export_commands(registry);
  const auto& contract = testing::command_contract();
  EXPECT_EQ(commands.size(), contract.rows.size());
  EXPECT_EQ(registry.size(), contract.named_types.types);
  const auto counts = testing::count_types(registry);
  // A placeholder is a key whose definition was not filled in; one left over would mean a
  // reference leading nowhere.
  EXPECT_EQ(counts.placeholders, 0u);
  EXPECT_EQ(counts.records, contract.named_types.records);
  EXPECT_EQ(counts.fields, contract.named_types.fields);
  EXPECT_EQ(counts.enumerations, contract.named_types.enumerations);
  EXPECT_EQ(counts.variants, contract.named_types.variants);
  std::vector<std::string_view> first;
  for (const auto& [key, entry] : registry.entries()) {
    if (first.size() < 4) first.push_back(key.name);
  }
  // Pins the start of the registry's iteration order, which is alphabetical for these four names.
  EXPECT_EQ(first, (std::vector<std::string_view>{"AdaptiveMachineProfile", "AppContextCategory",
                                                    "AppContextOverride", "AppSettings"}));
}

TEST(CommandCatalogue, ResultFormsArgumentsAndSharedTypesAreDescribedAsDeclared) {
  EXPECT_EQ(described("cancel_operation").result, catalogue::no_result());
  EXPECT_EQ(described("toggle_pause").result, catalogue::plain(catalogue::primitive(PrimitiveKind::Bool)));
  EXPECT_EQ(described("trigger_update_check").result, catalogue::fallible(catalogue::unit_type()));
  EXPECT_TRUE(described("get_app_settings").arguments.empty());
  // The description keeps the leading underscore of the declared name, and it is the key
  // conversion that drops it: "_add_to_dict" becomes "addToDict".
  EXPECT_EQ(described("change_adaptive_vocabulary_enabled_setting").arguments.at(0).name, "_enabled");
  EXPECT_EQ(catalogue::camel_case_key("_add_to_dict"), "addToDict");
  EXPECT_EQ(catalogue::camel_case_key("provider_id"), "providerId");
  EXPECT_EQ(described("change_audio_feedback_volume_setting").arguments.at(0).type,
            catalogue::primitive(PrimitiveKind::F32));
  EXPECT_EQ(described("change_word_correction_threshold_setting").arguments.at(0).type,
            catalogue::primitive(PrimitiveKind::F64));

  // One registry entry for AudioDevice, referenced by both device lists.
  const auto& microphones = *described("get_available_microphones").result.value;
  // Equal descriptions alone would also hold for two separate but identical entries, so the
  // registry is searched as well and must hold the name once.
  const auto& outputs = *described("get_available_output_devices").result.value;
  EXPECT_EQ(microphones, outputs);
  ASSERT_EQ(microphones.kind, TypeKind::List);
  EXPECT_EQ(microphones.parts.at(0).reference->name, "AudioDevice");
  std::size_t audio_devices = 0;
  for (const auto& [key, entry] : built().types.entries()) audio_devices += key.name == "AudioDevice" ? 1 : 0;
  EXPECT_EQ(audio_devices, 1u);

  // A page of the history answers the same plain list as the whole of it.
  EXPECT_EQ(described("get_history_entries_paginated").result, described("get_history_entries").result);
  EXPECT_EQ(described("get_history_entries").result.value->kind, TypeKind::List);
  EXPECT_EQ(described("record_correction").result.value, catalogue::primitive(PrimitiveKind::U32));
  EXPECT_EQ(described("sync_dictionary_to_profile").result.value, catalogue::primitive(PrimitiveKind::Usize));
  EXPECT_EQ(described("set_active_note").arguments.at(0).type,
            catalogue::nullable(catalogue::primitive(PrimitiveKind::I64)));
}

TEST(CommandCatalogue, DocumentationIsTheCommentTextLineForLine) {
  for (const auto& command : built().commands) {
    std::string_view doc = command.documentation;
    // A trailing line feed would show up as an extra empty line, so the text has to end with its
    // last character.
    EXPECT_FALSE(!doc.empty() && doc.back() == '\n') << command.name << " ends with a line feed";
    std::size_t start = 0;
    // Walks the text line by line. For " a\n\n b" the lines start at 0, 3 and 4, and the search
    // from 4 finds no further line feed and stops. An empty text is left out by the second
    // condition.
    while (start <= doc.size() && !doc.empty()) {
      std::size_t end = doc.find('\n', start);
      std::string_view line = doc.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
      // The blank that follows the comment marker is part of the text, so a non-empty line starts
      // with it, while an empty line holds nothing at all.
      EXPECT_TRUE(line.empty() || line.front() == ' ') << command.name << ": \"" << line << "\"";
      if (end == std::string_view::npos) break;
      start = end + 1;
    }
  }
  // A command without a comment has empty text, which the loop above lets pass.
  EXPECT_EQ(described("change_binding").documentation, "");
  EXPECT_EQ(described("record_correction").documentation,
            " Record a correction and optionally add it to the dictionary.\n"
            "\n"
            " - If `add_to_dict` is true, the entry is added immediately.\n"
            " - If the running count reaches `AUTO_ADD_THRESHOLD`, the entry is added automatically.\n"
            "\n"
            " When the `to` value is a single proper-noun word, it is also added to\n"
            " `custom_words` so the transcription model is aware of it in future sessions.\n"
            "\n"
            " Returns the new count for this correction pair.");
  EXPECT_EQ(described("set_app_context_override").documentation,
            " Force a specific category for a given process name.\n"
            " `process_name` is the `.exe` filename (e.g. `\"notion.exe\"`).");
  // The dash is spelled as its three UTF-8 bytes. The blank after the last escape matters: a hex
  // escape runs on through any hex digits that follow it.
  EXPECT_EQ(described("setup_llama_server").documentation,
            " Full setup: download binary + model (if needed) then start the server.\n"
            " Emits `llm-setup-progress` events so the frontend can show a progress bar.\n"
            " Idempotent \xE2\x80\x94 safe to call on every \"Activer\" click.");
  EXPECT_EQ(described("probe_microphone_access").documentation,
            " Probe whether the microphone is actually usable by opening the default input\n"
            " device through the same capture path the recorder uses. Enumerating devices is\n"
            " not enough \xE2\x80\x94 on Windows it succeeds even when \"microphone access\" is denied,\n"
            " so we must briefly open a stream to know if capture will really work.\n"
            " Returns `true` only when the stream opens; `false` on any failure.");
}

// The answers of the running program, read against the descriptions.
class DescribedAnswers : public ::testing::Test {
 protected:
  // Setup runs before the handler is installed, so no command reaches the dispatcher before the
  // app state exists. GoogleTest's fatal assertions cannot be used in a constructor; a failed
  // setup is recorded and the test body still runs.
  DescribedAnswers() {
    EXPECT_TRUE(setup_app(app, SetupFlags{}, env).is_ok());
    fake->set_command_handler([this](shell::CommandCall&& call) { return dispatcher.invoke_handler(std::move(call)); });
  }
  // The handler captures this fixture, so it is detached first, then the runtime is shut down
  // while the dispatcher and its stores still exist, and the app is ended last. Leaving the
  // shutdown to member destruction would let the dispatcher go first.
  ~DescribedAnswers() override {
    fake->set_command_handler(nullptr);
    runtime.shutdown();
    end_app(*fake);
  }

  // Where the answer of `name` departs from its description; a refused
  // call is a departure too, since each sample is a call that succeeds.
  std::vector<std::string> departures(const std::string& name, const command_kit::Json& payload,
                                      const catalogue::ResultDescription& result) {
    // Sends the call as if from the main page and waits up to thirty seconds, enough for an
    // asynchronous body on the runtime's threads. No answer and a refusal return early, since
    // neither has a value to compare.
    auto answer = fake->call_command(name, payload, "main", std::chrono::seconds(30));
    if (!answer) return {name + ": no answer"};
    if (!answer->ok) return {name + ": refused: " + answer->error};
    const Ordered value = Ordered::parse(answer->json_text);
    // A command described as answering nothing must answer JSON null; its result has no value to
    // check against, so this has to come before the dereference below.
    if (result.form == ResultForm::NoResult) {
      if (value.is_null()) return {};
      return {name + ": answers " + answer->json_text + " where it is described as answering nothing"};
    }
    std::vector<std::string> out;
    // References are resolved in the shared catalogue's registry, so a description built elsewhere
    // has to refer to types that exist there under the same key.
    for (const auto& e : testing::conformance_errors(built().types, *result.value, value)) out.push_back(name + " " + e);
    return out;
  }

  // Members are built in this order and destroyed in reverse: env takes its paths from dir, app
  // wraps fake, and the dispatcher uses app, runtime and env. Moving one above what it needs would
  // use an unbuilt object.
  testing::TempDir dir;
  SetupEnvironment env = test_setup_environment(dir.path());
  std::shared_ptr<shell::fake::FakeShell> fake = std::make_shared<shell::fake::FakeShell>();
  shell::AppHandle app{fake};
  AsyncRuntime runtime{AsyncRuntime::Options{2, 2}};
  command_kit::CommandDispatcher dispatcher{app, &runtime, registered_commands(env.paths)};
};

TEST_F(DescribedAnswers, ASampleOfEachKindAnswersWhatItsDescriptionSays) {
  // Synchronous and asynchronous; nothing, plain values and fallible ones;
  // primitives, text, unit, records, enumerations, lists of records and
  // nullable values. The note is created first so the list holds one.
  const std::vector<std::pair<std::string, command_kit::Json>> samples = {
      {"create_note", {{"title", "T"}, {"content", "C"}}},
      {"get_notes", command_kit::Json::object()},
      {"set_active_note", {{"id", nullptr}}},
      {"close_note", command_kit::Json::object()},
      {"cancel_operation", command_kit::Json::object()},
      {"is_recording", command_kit::Json::object()},
      {"check_apple_intelligence_available", command_kit::Json::object()},
      {"get_available_typing_tools", command_kit::Json::object()},
      {"get_app_dir_path", command_kit::Json::object()},
      {"get_default_settings", command_kit::Json::object()},
      {"get_startup_warmup_status", command_kit::Json::object()},
      {"get_keyboard_implementation", command_kit::Json::object()},
      {"get_microphone_mode", command_kit::Json::object()},
      {"get_available_microphones", command_kit::Json::object()},
      {"get_selected_microphone", command_kit::Json::object()},
      {"get_dictionary", command_kit::Json::object()},
      {"clear_dictionary", command_kit::Json::object()},
      {"get_learning_stats", command_kit::Json::object()},
      {"get_user_profile", command_kit::Json::object()},
      {"get_voice_snippets", command_kit::Json::object()},
      {"get_meetings", command_kit::Json::object()},
      {"list_app_context_overrides", command_kit::Json::object()},
      {"get_history_entries", command_kit::Json::object()},
      {"get_history_entries_paginated", {{"limit", 10}, {"offset", 0}}},
      {"get_history_stats", command_kit::Json::object()},
      {"export_history_entries", {{"format", "csv"}}},
      {"has_any_models_available", command_kit::Json::object()},
      {"get_current_model", command_kit::Json::object()},
  };
  // Collects distinct pairs of mode and result form. Samples sharing a pair count once, so the
  // size tells how varied the samples are, not how many there are.
  std::set<std::pair<bool, ResultForm>> kinds;
  std::string listed;
  for (const auto& [name, payload] : samples) {
    const CommandDescription& description = described(name);
    kinds.insert({description.asynchronous, description.result.form});
    // The samples run in list order against one app, so earlier calls shape later answers.
    // Departures are gathered so that a failure does not hide those after it.
    for (const auto& d : departures(name, payload, description.result)) listed += d + "\n";
  }
  EXPECT_TRUE(listed.empty()) << listed;
  // Every pairing the catalogue uses but one: the only asynchronous command
  // answering nothing plays a sound, through a player the launch starts.
  EXPECT_EQ(kinds.size(), 4u) << "samples of the sync and async result forms";
}

TEST_F(DescribedAnswers, TheCheckCatchesAnAnswerOfAnotherShape) {
  // A page described as a tuple of the list and a flag, as it once was.
  catalogue::TypeRegistry types = built().types;
  // The element type comes from the same history entry description the real command uses, so the
  // wrapping tuple is the one planted difference.
  const auto as_tuple = catalogue::fallible(catalogue::tuple_of(
      {catalogue::list_of(catalogue::describe_reference(types, stores::history_entry_type())),
       catalogue::primitive(PrimitiveKind::Bool)}));
  EXPECT_FALSE(departures("get_history_entries_paginated", {{"limit", 10}, {"offset", 0}}, as_tuple).empty());
  // The same boolean answer is held against two wrong descriptions: text, which fails the shape
  // check, and nothing, which fails because the answer is not null.
  EXPECT_FALSE(departures("is_recording", command_kit::Json::object(), catalogue::plain(catalogue::string_type())).empty());
  EXPECT_FALSE(departures("is_recording", command_kit::Json::object(), catalogue::no_result()).empty());
}

}  // namespace
}  // namespace brindlow::app
