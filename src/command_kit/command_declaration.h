#pragma once
// One front-end command, declared once beside its body: its name, mode,
// window rule, payload arguments, result and documentation, and the body
// with the parameters it is handed. The dispatcher's row, its registration
// and its catalogue description are all read from the declaration.
//
//   declare({.name = "set_note_pinned"},
//           [](Notes n, std::int64_t id, bool pinned) { return n->set_pinned(id, pinned); },
//           state<NoteManager>("notes"), arg<std::int64_t>("id"), arg<bool>("pinned"));
//
// An argument is named as the body's parameter is (snake_case, a leading
// underscore kept); it travels under the camelCase key. What the catalogue
// says it takes and answers follows from the C++ types: text, booleans,
// integers, floats, vectors and optionals of them describe themselves, a
// Named argument gives its record or enumeration to `arg`, and a body that
// answers a JSON value or a record names its result in the head.
//
// Only the feature files that declare commands and the composition that
// collects them include this header: the templates stay out of the rest.

#include <functional>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/app_paths.h"
#include "common/catalogue/catalogue.h"
#include "common/catalogue/commands.h"
#include "command_kit/invoke_handler.h"

namespace brindlow::command_kit {

using ResultDescriber = catalogue::ResultDescription (*)(catalogue::TypeRegistry& registry);

// Nothing, or an error: what a body answering Result<void> says.
catalogue::ResultDescription fallible_unit(catalogue::TypeRegistry& registry);

// What precedes the body in a declaration.
struct CommandHead {
  std::string_view name;
  // The command this one follows in the front end's catalogue. Left empty,
  // the command comes right after the one declared before it (the features
  // are gathered in a fixed order, see app/command_registry.cpp): only a
  // declaration that starts a new run of the catalogue names one.
  std::string_view after = {};
  CommandMode mode = CommandMode::Sync;
  WindowRule window = WindowRule::AnyWindow;
  // Only for a body whose answer's C++ type cannot say what it writes (a
  // JSON value, a record, prewritten text); otherwise it is derived.
  ResultDescriber result = nullptr;
  // The doc comment's lines, each keeping the blank after the marker.
  std::string_view documentation = {};
  // A body that waits on files, the network or a model runs on the
  // runtime's blocking pool, decoding included.
  bool blocking_pool = false;
  // A change that waits on the keyring or a device runs on the runtime's
  // ordered lane, one at a time in call order.
  bool in_call_order = false;
};

// What the catalogue lists for one payload argument.
struct DeclaredArgument {
  const char* name;
  catalogue::TypeDescription (*describe)(catalogue::TypeRegistry& registry,
                                         const catalogue::NamedType& (*named)());
  const catalogue::NamedType& (*named)();
};

struct CommandDeclaration {
  std::string_view name;
  std::string_view after;  // as in CommandHead
  CommandMode mode = CommandMode::Sync;
  WindowRule window = WindowRule::AnyWindow;
  std::string_view documentation;
  std::vector<PayloadArg> args;             // as the dispatcher reads them
  std::vector<DeclaredArgument> arguments;  // as the catalogue lists them
  ResultDescriber result = nullptr;
  // The dispatcher's entry; `paths` reaches the bodies that answer folders.
  std::function<CommandEntry(const AppPaths& paths)> entry;

  // The catalogue's description, registering the named types it uses.
  catalogue::CommandDescription describe(catalogue::TypeRegistry& registry) const;
};

namespace declaration_detail {

using catalogue::PrimitiveKind;
using catalogue::TypeDescription;

template <class T>
struct Describe {
  static constexpr bool KNOWN = false;
};
template <PrimitiveKind K>
struct DescribePrimitive {
  static constexpr bool KNOWN = true;
  static TypeDescription type(catalogue::TypeRegistry&) { return catalogue::primitive(K); }
};
template <>
struct Describe<std::string> {
  static constexpr bool KNOWN = true;
  static TypeDescription type(catalogue::TypeRegistry&) { return catalogue::string_type(); }
};
template <>
struct Describe<bool> : DescribePrimitive<PrimitiveKind::Bool> {};
template <>
struct Describe<std::int64_t> : DescribePrimitive<PrimitiveKind::I64> {};
template <>
struct Describe<std::int32_t> : DescribePrimitive<PrimitiveKind::I32> {};
// Sizes and counts: the front end reads them as usize.
template <>
struct Describe<std::uint64_t> : DescribePrimitive<PrimitiveKind::Usize> {};
template <>
struct Describe<std::uint32_t> : DescribePrimitive<PrimitiveKind::U32> {};
template <>
struct Describe<std::uint8_t> : DescribePrimitive<PrimitiveKind::U8> {};
template <>
struct Describe<float> : DescribePrimitive<PrimitiveKind::F32> {};
template <>
struct Describe<double> : DescribePrimitive<PrimitiveKind::F64> {};
template <class T>
struct Describe<std::vector<T>> {
  static constexpr bool KNOWN = Describe<T>::KNOWN;
  static TypeDescription type(catalogue::TypeRegistry& r) { return catalogue::list_of(Describe<T>::type(r)); }
};
template <class T>
struct Describe<std::optional<T>> {
  static constexpr bool KNOWN = Describe<T>::KNOWN;
  static TypeDescription type(catalogue::TypeRegistry& r) { return catalogue::nullable(Describe<T>::type(r)); }
};

template <class T>
struct IsList : std::false_type {};
template <class T>
struct IsList<std::vector<T>> : std::true_type {};

template <class T>
TypeDescription describe_argument(catalogue::TypeRegistry& registry, const catalogue::NamedType& (*named)()) {
  using Inner = typename detail::Unwrapped<T>::Type;
  if constexpr (Describe<Inner>::KNOWN) {
    return Describe<T>::type(registry);
  } else {
    if (!named) throw std::logic_error("an argument of a record or enumeration type names its catalogue type");
    TypeDescription reference = catalogue::describe_reference(registry, named());
    // A list of records names the record it holds.
    if constexpr (IsList<Inner>::value) reference = catalogue::list_of(std::move(reference));
    if constexpr (IsOptional<T>::value) return catalogue::nullable(std::move(reference));
    return reference;
  }
}

template <class P>
void add_argument(std::vector<DeclaredArgument>&, const P&) {}
template <class T>
void add_argument(std::vector<DeclaredArgument>& out, const Arg<T>& a) {
  out.push_back(DeclaredArgument{a.name, &describe_argument<T>, a.named});
}

// The catalogue's result for a body answering R; null when R cannot say.
template <class R>
constexpr ResultDescriber derived_result() {
  if constexpr (std::is_void_v<R>) {
    return [](catalogue::TypeRegistry&) { return catalogue::no_result(); };
  } else if constexpr (std::is_same_v<R, Result<void>>) {
    return fallible_unit;
  } else if constexpr (detail::IsResult<R>::value) {
    using T = std::decay_t<decltype(std::declval<R&>().value())>;
    if constexpr (Describe<T>::KNOWN) {
      return [](catalogue::TypeRegistry& r) { return catalogue::fallible(Describe<T>::type(r)); };
    } else {
      return nullptr;
    }
  } else if constexpr (Describe<R>::KNOWN) {
    return [](catalogue::TypeRegistry& r) { return catalogue::plain(Describe<R>::type(r)); };
  } else {
    return nullptr;
  }
}

// The head's result or the derived one: exactly one of them must say it.
ResultDescriber settled_result(std::string_view name, ResultDescriber from_head, ResultDescriber derived);

// The declaration's head, rows and catalogue arguments; `derived` is the
// result the body's type says, null when it cannot.
template <class... Params>
CommandDeclaration declaration_from(const CommandHead& head, ResultDescriber derived, const Params&... params) {
  CommandDeclaration d;
  d.name = head.name;
  d.after = head.after;
  d.mode = head.mode;
  d.window = head.window;
  d.documentation = head.documentation;
  CommandEntry shape;
  describe_params(shape, params...);
  d.args = std::move(shape.args);
  (add_argument(d.arguments, params), ...);
  d.result = settled_result(head.name, head.result, derived);
  return d;
}

template <class Body, class... Params>
CommandDeclaration declaration_of(const CommandHead& head, const Params&... params) {
  using R = std::decay_t<std::invoke_result_t<Body&, typename Params::Value...>>;
  return declaration_from(head, derived_result<R>(), params...);
}

// The application's folders, handed to the body as a parameter; the entry
// is given them when the composition registers it.
struct AppPathsParam {
  using Value = AppPaths;
  AppPaths paths;
  Result<AppPaths> supply(const Invocation&) const { return paths; }
  void describe(CommandEntry&) const {}
};

template <class P>
const P& with_paths(const P& param, const AppPaths&) {
  return param;
}
inline AppPathsParam with_paths(const AppPathsParam&, const AppPaths& paths) { return AppPathsParam{paths}; }

// The entry moved to the lane the head says it runs on.
CommandEntry on_its_lane(const CommandHead& head, CommandEntry entry);

}  // namespace declaration_detail

// The application's folders (data, logs, recordings, ...) as the body's
// parameter.
inline declaration_detail::AppPathsParam app_paths() { return {}; }

template <class Body, class... Params>
CommandDeclaration declare(const CommandHead& head, Body body, Params... params) {
  CommandDeclaration d = declaration_detail::declaration_of<Body>(head, params...);
  d.entry = [head, body = std::move(body), params...](const AppPaths& paths) {
    return declaration_detail::on_its_lane(
        head, command(std::string(head.name), head.mode, body, declaration_detail::with_paths(params, paths)...));
  };
  return d;
}

// The older form of a body that reads the folders: `make(paths)` answers the
// body. New declarations hand the body app_paths() instead.
template <class Make, class... Params>
CommandDeclaration declare_with_paths(const CommandHead& head, Make make, Params... params) {
  using Body = std::invoke_result_t<Make&, const AppPaths&>;
  CommandDeclaration d = declaration_detail::declaration_of<Body>(head, params...);
  d.entry = [head, make = std::move(make), params...](const AppPaths& paths) {
    return declaration_detail::on_its_lane(head, command(std::string(head.name), head.mode, make(paths), params...));
  };
  return d;
}

// For a command whose run is written by hand (an answer no body value
// gives, or a body that goes elsewhere to wait): `make(paths)` builds its
// entry, the head names its result, and `params` are the parameters the run
// reads, in its order, for the row and the catalogue.
template <class Make, class... Params>
CommandDeclaration declare_entry(const CommandHead& head, Make make, Params... params) {
  CommandDeclaration d = declaration_detail::declaration_from(head, nullptr, params...);
  d.entry = [head, make = std::move(make)](const AppPaths& paths) {
    return declaration_detail::on_its_lane(head, make(paths));
  };
  return d;
}

// Results a head names: a record, or a list of records, or an error.
template <const catalogue::NamedType& (*TYPE)()>
catalogue::ResultDescription fallible_record(catalogue::TypeRegistry& registry) {
  return catalogue::fallible(catalogue::describe_reference(registry, TYPE()));
}
template <const catalogue::NamedType& (*TYPE)()>
catalogue::ResultDescription fallible_record_list(catalogue::TypeRegistry& registry) {
  return catalogue::fallible(catalogue::list_of(catalogue::describe_reference(registry, TYPE())));
}

template <const catalogue::NamedType& (*TYPE)()>
catalogue::ResultDescription plain_record_list(catalogue::TypeRegistry& registry) {
  return catalogue::plain(catalogue::list_of(catalogue::describe_reference(registry, TYPE())));
}
template <const catalogue::NamedType& (*TYPE)()>
catalogue::ResultDescription fallible_nullable_record(catalogue::TypeRegistry& registry) {
  return catalogue::fallible(catalogue::nullable(catalogue::describe_reference(registry, TYPE())));
}

// The answers of bodies over records written by their `to_json`, keys in
// declaration order.
template <class Entry>
Result<nlohmann::ordered_json> record_answer(Result<Entry> entry) {
  if (entry.is_err()) return std::move(entry).take_error();
  return to_json(*entry);
}
template <class Entry>
Result<nlohmann::ordered_json> record_list_answer(Result<std::vector<Entry>> entries) {
  if (entries.is_err()) return std::move(entries).take_error();
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const Entry& entry : *entries) out.push_back(to_json(entry));
  return out;
}

// The dispatcher's entries of `declarations`, in their order.
std::vector<CommandEntry> entries_of(const std::vector<CommandDeclaration>& declarations, const AppPaths& paths);

}  // namespace brindlow::command_kit
