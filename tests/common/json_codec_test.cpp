/*
 * Checks a JSON codec that reads C++ types along two paths: from text, where errors end in a line
 * and column, and from an already parsed nlohmann value, where they carry no position. Two helpers
 * reduce a read to its error message or "<ok>", so many tests are tables of inputs and expected
 * messages. Types join in through a Codec specialization, a json_record() field table or a
 * json_enum_table() overload, and the same tables drive reading and writing. The writer tests
 * cover compact, pretty, canonical and ordered output, and end with a Python process that parses
 * the result again.
 */
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/json/json.h"
#include "support/subprocess.h"
#include "support/temp_dir.h"

namespace brindlow::json {
namespace {
// Declared ahead because the Codec specialization has to stand outside the unnamed namespace and
// before the first use that would instantiate the general template. An incomplete type is enough
// there, since read() takes it by reference.
struct AnyValue;
}
template <>
struct Codec<AnyValue> {
  // Skipping still walks the syntax of the value, so malformed text comes back as an error
  // although nothing is stored.
  static Result<void> read(Reader& r, AnyValue&) { return r.skip_value(); }
};
namespace {

// Any well-formed value, checked and dropped.
struct AnyValue {};

using StringMap = std::map<std::string, std::string>;

// Folds both outcomes into one string, so that a table row can expect success by naming "<ok>";
// the value that was read is dropped.
template <class T>
std::string text_error(std::string_view text) {
  auto r = from_text<T>(text);
  return r.is_err() ? r.error() : "<ok>";
}

// The text passes through nlohmann's parser first, which throws on malformed input, so callers
// must hand in well-formed JSON. That parser also folds a repeated key into one member before the
// codec sees it.
template <class T>
std::string value_error(std::string_view text) {
  auto r = from_value<T>(nlohmann::json::parse(text));
  return r.is_err() ? r.error() : "<ok>";
}

// --------------------------------------------------------------- syntax

TEST(JsonTextReader, SyntaxErrorsNameTheFaultAndItsPosition) {
  struct Case {
    std::string text;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"  \n ", "EOF while parsing a value at line 2 column 1"},
      {"[1,2", "EOF while parsing a list at line 1 column 4"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"1 2", "trailing characters at line 1 column 3"},
      {"{\"a\":\"x\"}\n\n  x", "trailing characters at line 3 column 3"},
      {"tru", "EOF while parsing a value at line 1 column 3"},
      {"nul1", "expected ident at line 1 column 4"},
      {"[01]", "invalid number at line 1 column 3"},
      {"[1.]", "invalid number at line 1 column 4"},
      {"[1e400]", "number out of range at line 1 column 6"},
      {"[\"a\\q\"]", "invalid escape at line 1 column 5"},
      {"[\"a\tb\"]", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 4"},
      {"[\"a\xff\"]", "invalid unicode code point at line 1 column 4"},
      {"[\"abc", "EOF while parsing a string at line 1 column 5"},
      {"[x]", "expected value at line 1 column 2"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text_error<AnyValue>(c.text), c.message) << c.text;
  }
}

TEST(JsonTextReader, ObjectSyntaxErrors) {
  using Map = std::map<std::string, std::uint32_t>;
  EXPECT_EQ(text_error<Map>("{\"a\":1,}"), "trailing comma at line 1 column 8");
  // The missing colon is noticed at the byte found in its place, here the digit at byte 6, after
  // the space has been skipped.
  EXPECT_EQ(text_error<Map>("{\"a\" 1}"), "expected `:` at line 1 column 6");
  EXPECT_EQ(text_error<Map>("{1:1}"), "key must be a string at line 1 column 2");
  EXPECT_EQ(text_error<Map>("{\"a\":1 \"b\":2}"), "expected `,` or `}` at line 1 column 8");
  EXPECT_EQ(text_error<Map>("{\"a\":1"), "EOF while parsing an object at line 1 column 6");
  // A key given twice in a plain map: the later value wins.
  auto twice = from_text<Map>("{\"a\":1,\"a\":2}");
  // An ASSERT, because the next line dereferences the result and may do so only after a successful
  // read.
  ASSERT_TRUE(twice.is_ok()) << twice.error();
  EXPECT_EQ(twice->at("a"), 2u);
}

TEST(JsonTextReader, NestingIsLimitedTo128Levels) {
  // A record without fields, so "x" is an unknown member and its value is skipped. The test thus
  // shows that the depth limit also holds for values nobody stores.
  struct Skipped {
    static const Record<Skipped>& json_record() {
      static const Record<Skipped> R("Skipped", {});
      return R;
    }
  };
  // The object itself is one level, so depth - 1 brackets are added inside it: nested(128) is one
  // object around 127 arrays.
  auto nested = [](int depth) {
    return "{\"x\":" + std::string(static_cast<std::size_t>(depth - 1), '[') +
           std::string(static_cast<std::size_t>(depth - 1), ']') + "}";
  };
  EXPECT_EQ(text_error<Skipped>(nested(128)), "<ok>");
  // The prefix {"x": takes 5 bytes and 128 opening brackets follow, so column 133 is the bracket
  // that opens level 129.
  EXPECT_EQ(text_error<Skipped>(nested(129)), "recursion limit exceeded at line 1 column 133");
}

TEST(JsonTextReader, StringsDecodeEscapesAndKeepUtf8) {
  auto r = from_text<std::string>(R"("a\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00é")");
  ASSERT_TRUE(r.is_ok()) << r.error();
  EXPECT_EQ(*r, "a\"\\/\b\f\n\r\t\xc3\xa9\xf0\x9f\x98\x80\xc3\xa9");
  // A high surrogate needs a second escape after it, so the fault shows at the closing quote, byte
  // 8. A low surrogate on its own is refused as soon as its fourth digit is read, at byte 7.
  EXPECT_EQ(text_error<std::string>(R"("\ud83d")"), "unexpected end of hex escape at line 1 column 8");
  EXPECT_EQ(text_error<std::string>(R"("\ude00")"), "lone leading surrogate in hex escape at line 1 column 7");
}

// ----------------------------------------------------------- primitives

TEST(JsonCodec, PrimitiveTypeRulesInBothModes) {
  struct Case {
    std::string text;
    std::string message;  // text mode adds the position
  };
  // The parsed path must match the message exactly. The text path is compared by its beginning
  // only, because the position at its end differs from row to row.
  auto check_u32 = [](const Case& c) {
    EXPECT_EQ(value_error<std::uint32_t>(c.text), c.message) << c.text;
    EXPECT_EQ(text_error<std::uint32_t>(c.text).substr(0, c.message.size()), c.message) << c.text;
  };
  // An integer that does not fit is an invalid value, while a number written with a fraction or
  // exponent is an invalid type. So 1e2 is refused and shown as `100.0`, although it equals a
  // whole number.
  for (const auto& c : std::vector<Case>{
           {"-1", "invalid value: integer `-1`, expected u32"},
           {"4294967296", "invalid value: integer `4294967296`, expected u32"},
           {"60.5", "invalid type: floating point `60.5`, expected u32"},
           {"1e2", "invalid type: floating point `100.0`, expected u32"},
           {"\"3\"", "invalid type: string \"3\", expected u32"},
           {"null", "invalid type: null, expected u32"},
           {"true", "invalid type: boolean `true`, expected u32"},
           {"[1]", "invalid type: sequence, expected u32"},
           {"{}", "invalid type: map, expected u32"},
       }) {
    check_u32(c);
  }
  // The string is quoted and escaped again in the message, and the column is the closing quote,
  // byte 6 of the text.
  EXPECT_EQ(text_error<std::uint32_t>("\"a\\\"b\""),
            "invalid type: string \"a\\\"b\", expected u32 at line 1 column 6");
  // One past each end of the range: u8 stops at 255 and i8 at -128. The next line takes the
  // largest u64, which must still pass.
  EXPECT_EQ(value_error<std::uint8_t>("256"), "invalid value: integer `256`, expected u8");
  EXPECT_EQ(value_error<std::int8_t>("-129"), "invalid value: integer `-129`, expected i8");
  EXPECT_EQ(value_error<std::uint64_t>("18446744073709551615"), "<ok>");
  // Beyond 64 bits the text is a float, as any reader of JSON numbers sees it.
  EXPECT_EQ(text_error<std::uint64_t>("18446744073709551616"),
            "invalid type: floating point `1.8446744073709552e+19`, expected u64 at line 1 column 20");
  EXPECT_EQ(value_error<bool>("null"), "invalid type: null, expected a boolean");
  EXPECT_EQ(text_error<bool>("1"), "invalid type: integer `1`, expected a boolean at line 1 column 1");
  EXPECT_EQ(value_error<std::string>("7"), "invalid type: integer `7`, expected a string");
  EXPECT_EQ(value_error<float>("\"x\""), "invalid type: string \"x\", expected f32");
  // Null does not stand for an empty list; a field that may be null has to be a std::optional.
  EXPECT_EQ(value_error<std::vector<std::string>>("null"), "invalid type: null, expected a sequence");
  EXPECT_EQ(value_error<StringMap>("[]"), "invalid type: sequence, expected a map");
  EXPECT_EQ(value_error<StringMap>("{\"a\":1}"),
            "invalid type: integer `1`, expected a string");

  // Beyond the range of the field's width a number is a value error, never
  // an infinity that would be stored as null.
  for (const auto& c : std::vector<Case>{
           {"1e39", "invalid value: floating point `1e+39`, expected f32"},
           {"-3.5e38", "invalid value: floating point `-3.5e+38`, expected f32"},
       }) {
    EXPECT_EQ(value_error<float>(c.text), c.message) << c.text;
    // The error is placed at the last byte of the number, so the column equals the length of the
    // text.
    EXPECT_EQ(text_error<float>(c.text), c.message + " at line 1 column " + std::to_string(c.text.size())) << c.text;
  }
  // A value built elsewhere may hold what no JSON text can: it is named in
  // words, not laid out as digits ("n.an", "i.nf").
  for (const auto& [value, message] : std::vector<std::pair<nlohmann::json, std::string>>{
           {std::nan(""), "invalid value: floating point `NaN`, expected f32"},
           {INFINITY, "invalid value: floating point `inf`, expected f32"},
           {-INFINITY, "invalid value: floating point `-inf`, expected f32"},
       }) {
    auto r = from_value<float>(value);
    EXPECT_EQ(r.is_err() ? r.error() : "<ok>", message);
  }
  {
    // For an integer field infinity is a wrong type, as any float is; for the double below it is
    // the right type with an invalid value.
    auto r = from_value<std::uint32_t>(nlohmann::json(INFINITY));
    EXPECT_EQ(r.is_err() ? r.error() : "<ok>", "invalid type: floating point `inf`, expected u32");
    auto d = from_value<double>(nlohmann::json(-INFINITY));
    EXPECT_EQ(d.is_err() ? d.error() : "<ok>", "invalid value: floating point `-inf`, expected f64");
  }
  EXPECT_EQ(format_f32(std::numeric_limits<float>::quiet_NaN()), "NaN");
  // Just inside the range of a float, whose maximum is about 3.4028e38. The next line shows that
  // 1e39, refused as a float above, is an ordinary double.
  EXPECT_EQ(*from_text<float>("3.4e38"), 3.4e38f);
  EXPECT_EQ(*from_text<double>("1e39"), 1e39);

  // A number written without a fraction is accepted for a floating point field, on the parsed path
  // as well.
  EXPECT_EQ(*from_text<float>("1"), 1.0f);
  EXPECT_EQ(*from_text<float>("0.1"), 0.1f);
  EXPECT_EQ(*from_value<double>(nlohmann::json::parse("-3")), -3.0);
  EXPECT_EQ(*from_text<std::optional<std::string>>("null"), std::nullopt);
  EXPECT_EQ(*from_text<std::optional<std::string>>("\"x\""), std::optional<std::string>("x"));
  EXPECT_EQ(text_error<std::optional<std::string>>("1"),
            "invalid type: integer `1`, expected a string at line 1 column 1");
}

// --------------------------------------------------------------- records

int g_default_calls = 0;
// Counts its calls, so that a test can tell whether the default was made afresh and only when it
// was needed.
std::vector<std::string> default_tags() {
  ++g_default_calls;
  return {"fresh"};
}

// The initial values of delay_ms and volume differ from the defaults in the table below (0 against
// 60, 0.0 against 1.0), so a result of 60 or 1.0 proves that the table supplied it.
struct Sample {
  std::string id;
  bool flag = false;
  std::optional<std::string> note;
  std::uint64_t delay_ms = 0;
  std::vector<std::string> tags;
  float volume = 0.0f;

  // The order of the rows is part of the format: it sets the positions in the array form and the
  // order in which fields are written. Moving a row changes both.
  static const Record<Sample>& json_record() {
    static const Record<Sample> R("Sample", {
        required("id", &Sample::id),
        required("flag", &Sample::flag),
        optional("note", &Sample::note),
        defaulted("delay_ms", &Sample::delay_ms, 60u),
        defaulted("tags", &Sample::tags, default_tags),
        defaulted("volume", &Sample::volume, 1.0f),
    });
    return R;
  }
  bool operator==(const Sample&) const = default;
};

// A record whose fields partly live in a member record, flat in its JSON.
struct Wrapped {
  Sample inner;
  std::uint32_t own = 0;

  static const Record<Wrapped>& json_record() {
    // The rows for inner may stand between the record's own, and the order here decides the
    // layout. Sample's flag, tags and volume have no row, so they are neither read nor written
    // through Wrapped.
    static const Record<Wrapped> R("Wrapped", {
        required_in("id", &Wrapped::inner, &Sample::id),
        required("own", &Wrapped::own),
        optional_in("note", &Wrapped::inner, &Sample::note),
        defaulted_in("delay_ms", &Wrapped::inner, &Sample::delay_ms, 60u),
    });
    return R;
  }
};

TEST(JsonRecord, MembersOfAMemberRecordReadAndWriteAsTheirOwnFields) {
  auto read = from_text<Wrapped>(R"({"own":3,"id":"a"})");
  ASSERT_TRUE(read.is_ok()) << read.error();
  EXPECT_EQ(read->inner.id, "a");
  EXPECT_EQ(read->own, 3u);
  EXPECT_EQ(read->inner.note, std::nullopt);
  EXPECT_EQ(read->inner.delay_ms, 60u);
  read->inner.note = "n";
  EXPECT_EQ(to_compact(*read), R"({"id":"a","own":3,"note":"n","delay_ms":60})");
  // Position follows the table of Wrapped, so the second element is own, not the flag of Sample.
  // The fourth field is left out and takes its default of 60.
  auto positional = from_text<Wrapped>(R"(["b",4,null])");
  ASSERT_TRUE(positional.is_ok()) << positional.error();
  EXPECT_EQ(positional->inner.id, "b");
  EXPECT_EQ(positional->inner.delay_ms, 60u);
  // An absent field is known only once the object closes, so the column is that of the closing
  // brace, byte 9.
  EXPECT_EQ(from_text<Wrapped>(R"({"own":3})").error(), "missing field `id` at line 1 column 9");
}

TEST(JsonRecord, ObjectFormFillsAbsentFieldsAndSkipsUnknownMembers) {
  // The counter is global and other tests read Sample too, so it is set to zero here to keep the
  // count independent of test order.
  g_default_calls = 0;
  // "Id" differs from "id" in case alone and counts as unknown; were it matched, its integer would
  // fail as a string. The nested "other" must be skipped whole for the later "id" to be found.
  const std::string text = R"({"Id":1,"flag":true,"other":{"deep":[1,{"x":null}]},"id":"a"})";
  for (bool as_text : {true, false}) {
    auto r = as_text ? from_text<Sample>(text) : from_value<Sample>(nlohmann::json::parse(text));
    ASSERT_TRUE(r.is_ok()) << r.error();
    EXPECT_EQ(*r, (Sample{"a", true, std::nullopt, 60, {"fresh"}, 1.0f}));
  }
  EXPECT_EQ(g_default_calls, 2);  // once per read, only for the absent field

  // An empty list is a given value, so the default must not replace it and the counter stays at 2.
  auto given = from_text<Sample>(R"({"id":"a","flag":false,"tags":[],"note":"n"})");
  ASSERT_TRUE(given.is_ok());
  EXPECT_EQ(g_default_calls, 2);
  EXPECT_TRUE(given->tags.empty());
  EXPECT_EQ(given->note, "n");
}

TEST(JsonRecord, ObjectFormErrors) {
  struct Case {
    std::string text;
    std::string text_message;
    std::string value_message;
  };
  // In the duplicate row the text path fails at the colon after the second "id", byte 27. The
  // parsed path gets one "id" from nlohmann and succeeds, hence its "<ok>".
  const std::vector<Case> cases = {
      {"{}", "missing field `id` at line 1 column 2", "missing field `id`"},
      {R"({"id":"a"})", "missing field `flag` at line 1 column 10", "missing field `flag`"},
      {R"({"flag":true,"id":"a","id":"b"})", "duplicate field `id` at line 1 column 27", "<ok>"},
      {R"({"id":"a","flag":null})", "invalid type: null, expected a boolean at line 1 column 21",
       "invalid type: null, expected a boolean"},
      {R"({"id":"a","flag":true,"delay_ms":-1})",
       "invalid value: integer `-1`, expected u64 at line 1 column 35",
       "invalid value: integer `-1`, expected u64"},
      {"\"x\"", "invalid type: string \"x\", expected struct Sample at line 1 column 3",
       "invalid type: string \"x\", expected struct Sample"},
      {"null", "invalid type: null, expected struct Sample at line 1 column 4",
       "invalid type: null, expected struct Sample"},
      // Text reports the first bad member in document order, a parsed
      // value the first in byte order of the names.
      {R"({"id":1,"flag":2})", "invalid type: integer `1`, expected a string at line 1 column 7",
       "invalid type: integer `2`, expected a boolean"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text_error<Sample>(c.text), c.text_message) << c.text;
    EXPECT_EQ(value_error<Sample>(c.text), c.value_message) << c.text;
  }
}

TEST(JsonRecord, ArrayFormByPosition) {
  struct Case {
    std::string text;
    std::string text_message;
    std::string value_message;
  };
  // Only the defaulted fields at the end may be left out, so the shortest valid array has three
  // elements: id, flag and note. A seventh element is found differently on the two paths: the text
  // reader meets it at byte 25 where it expected the end, while a parsed array already knows its
  // length of 7.
  const std::vector<Case> cases = {
      {"[]", "invalid length 0, expected struct Sample with 6 elements at line 1 column 2",
       "invalid length 0, expected struct Sample with 6 elements"},
      {R"(["a"])", "invalid length 1, expected struct Sample with 6 elements at line 1 column 5",
       "invalid length 1, expected struct Sample with 6 elements"},
      // An optional field is positional in the array form.
      {R"(["a",true])", "invalid length 2, expected struct Sample with 6 elements at line 1 column 10",
       "invalid length 2, expected struct Sample with 6 elements"},
      {R"(["a",true,null])", "<ok>", "<ok>"},
      {R"(["a",true,null,5,[],0.5])", "<ok>", "<ok>"},
      {R"(["a",true,null,5,[],0.5,7])", "trailing characters at line 1 column 25",
       "invalid length 7, expected fewer elements in array"},
      {R"(["a",true,null,5,[],0.5,])", "trailing comma at line 1 column 25", "<ok>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text_error<Sample>(c.text), c.text_message) << c.text;
    // The row with the trailing comma is not valid JSON, and value_error would throw in nlohmann's
    // parser. accept() only tests the syntax, so that row is left out of the parsed path, while
    // rows that expect an error there run in any case.
    if (c.value_message != "<ok>" || nlohmann::json::accept(c.text)) {
      EXPECT_EQ(value_error<Sample>(c.text), c.value_message) << c.text;
    }
  }
  auto short_form = from_text<Sample>(R"(["a",true,"n"])");
  ASSERT_TRUE(short_form.is_ok());
  EXPECT_EQ(*short_form, (Sample{"a", true, "n", 60, {"fresh"}, 1.0f}));
}

TEST(JsonRecord, WritesEveryFieldInDeclarationOrder) {
  Sample s{"a", true, std::nullopt, 60, {"x", "y"}, 0.8f};
  EXPECT_EQ(to_compact(s), R"({"id":"a","flag":true,"note":null,"delay_ms":60,"tags":["x","y"],"volume":0.8})");
  EXPECT_EQ(to_pretty(s),
            "{\n  \"id\": \"a\",\n  \"flag\": true,\n  \"note\": null,\n  \"delay_ms\": 60,\n"
            "  \"tags\": [\n    \"x\",\n    \"y\"\n  ],\n  \"volume\": 0.8\n}");
  s.tags.clear();
  // An empty list stays on one line in the pretty form instead of opening an indented block.
  EXPECT_NE(to_pretty(s).find("\"tags\": [],\n"), std::string::npos);
  // The stored value widens the 32-bit float and sorts the names.
  EXPECT_EQ(canonical_text(to_value(s)),
            R"({"delay_ms":60,"flag":true,"id":"a","note":null,"tags":[],"volume":0.800000011920929})");
  // Widening a float to double is exact, so narrowing it again yields the same 0.8f and the
  // records compare equal.
  auto back = from_value<Sample>(to_value(s));
  ASSERT_TRUE(back.is_ok());
  EXPECT_EQ(*back, s);
  // The front-end value keeps the declaration order and the float's own
  // shortest text; a NaN is null there too.
  EXPECT_EQ(to_ordered_value(s).dump(), R"({"id":"a","flag":true,"note":null,"delay_ms":60,"tags":[],"volume":0.8})");
  s.volume = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(to_ordered_value(s)["volume"].is_null());
}

// ---------------------------------------------------------- enumerations

enum class Mode : std::uint8_t { Toggle, PushToTalk, AlwaysOn };
// The argument is unnamed because its type alone matters: it selects the overload for this
// enumeration.
const EnumTable<Mode>& json_enum_table(Mode) {
  // An ALIAS row is accepted when reading but not used for writing, so "hold" reads as PushToTalk,
  // which is written as "push_to_talk". Error messages list the names in the order of the rows,
  // aliases included.
  static const EnumTable<Mode> T({
      {"toggle", Mode::Toggle},
      {"hold", Mode::PushToTalk, ALIAS},
      {"push_to_talk", Mode::PushToTalk},
      {"always_on", Mode::AlwaysOn},
  });
  return T;
}

enum class Pair : std::uint8_t { Local, Cloud };
const EnumTable<Pair>& json_enum_table(Pair) {
  // Two names are enough to reach the other wording of the error, "expected A or B" in place of
  // "expected one of".
  static const EnumTable<Pair> T({{"local", Pair::Local}, {"groq_cloud", Pair::Cloud}});
  return T;
}

TEST(JsonEnumeration, ReadsTheStringAndTheSingleMemberObject) {
  // The object form holds the name as its single key with null as the value; aliases and extra
  // spaces are accepted there as well.
  for (const char* text : {R"("push_to_talk")", R"({"push_to_talk":null})", R"( { "hold" : null } )"}) {
    auto t = from_text<Mode>(text);
    ASSERT_TRUE(t.is_ok()) << text << ": " << t.error();
    EXPECT_EQ(*t, Mode::PushToTalk);
    auto v = from_value<Mode>(nlohmann::json::parse(text));
    ASSERT_TRUE(v.is_ok()) << v.error();
    EXPECT_EQ(*v, Mode::PushToTalk);
  }
  EXPECT_EQ(to_compact(Mode::PushToTalk), "\"push_to_talk\"");
  EXPECT_EQ(display_name(Mode::PushToTalk), "PushToTalk");
  EXPECT_EQ(enum_from_text<Mode>("hold"), Mode::PushToTalk);
  // The lookup is exact in case, and an unknown name gives an empty optional instead of an error
  // text.
  EXPECT_EQ(enum_from_text<Mode>("Toggle"), std::nullopt);
}

TEST(JsonEnumeration, ErrorsInBothModes) {
  struct Case {
    std::string text;
    std::string text_message;
    std::string value_message;
  };
  const std::string all = "expected one of `toggle`, `hold`, `push_to_talk`, `always_on`";
  // The text reader decides while it goes: an unknown name fails at its closing quote, and a
  // second member fails at the comma, byte 15. A parsed value is judged as a whole, so it can name
  // the type it found or ask for a single key.
  const std::vector<Case> cases = {
      {R"("Toggle")", "unknown variant `Toggle`, " + all + " at line 1 column 8",
       "unknown variant `Toggle`, " + all},
      {R"(" toggle")", "unknown variant ` toggle`, " + all + " at line 1 column 9",
       "unknown variant ` toggle`, " + all},
      {R"({"bogus":null})", "unknown variant `bogus`, " + all + " at line 1 column 8",
       "unknown variant `bogus`, " + all},
      {R"({"toggle":true})", "invalid type: boolean `true`, expected unit at line 1 column 14",
       "invalid type: boolean `true`, expected unit"},
      {"{}", "expected value at line 1 column 2", "invalid value: map, expected map with a single key"},
      {R"({"toggle":null,"always_on":null})", "expected value at line 1 column 15",
       "invalid value: map, expected map with a single key"},
      {"3", "expected value at line 1 column 1", "invalid type: integer `3`, expected string or map"},
      {"null", "expected value at line 1 column 1", "invalid type: null, expected string or map"},
      {"[]", "expected value at line 1 column 1", "invalid type: sequence, expected string or map"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text_error<Mode>(c.text), c.text_message) << c.text;
    EXPECT_EQ(value_error<Mode>(c.text), c.value_message) << c.text;
  }
  EXPECT_EQ(value_error<Pair>(R"("x")"), "unknown variant `x`, expected `local` or `groq_cloud`");
}

// --------------------------------------------------------------- writers

TEST(JsonWriter, FloatsInShortestFormOfTheirOwnWidth) {
  struct Case {
    double value;
    std::string text;
  };
  // The rows sit on both sides of the switch to exponents: 1e-5 is still written out and 1e-6 is
  // not, 9999999999999998.0 is and 1.5e16 is not. Whole numbers keep ".0" so they read back as
  // floats, and the last row shows the digits a float gains when printed as a double.
  for (const auto& c : std::vector<Case>{{1.0, "1.0"},
                                         {0.0, "0.0"},
                                         {-0.0, "-0.0"},
                                         {0.18, "0.18"},
                                         {-2.5, "-2.5"},
                                         {123456.0, "123456.0"},
                                         {1e-5, "0.00001"},
                                         {1e-6, "1e-6"},
                                         {1.5e16, "1.5e+16"},
                                         {9999999999999998.0, "9999999999999998.0"},
                                         {static_cast<double>(0.8f), "0.800000011920929"}}) {
    EXPECT_EQ(format_f64(c.value), c.text) << c.text;
  }
  EXPECT_EQ(format_f32(0.8f), "0.8");
  EXPECT_EQ(format_f32(0.1f), "0.1");
  EXPECT_EQ(format_f32(16777216.0f), "16777216.0");
  // JSON has no notation for NaN or infinity, so the writer puts null in their place and the list
  // keeps its length.
  EXPECT_EQ(to_compact(std::vector<double>{std::nan(""), INFINITY, 1.0}), "[null,null,1.0]");
  EXPECT_EQ(to_compact(std::vector<float>{-INFINITY}), "[null]");
  EXPECT_TRUE(to_value(std::numeric_limits<float>::quiet_NaN()).is_null());
}

TEST(JsonWriter, StringEscapes) {
  EXPECT_EQ(to_compact(std::string("q\"b\\s/\b\t\n\f\r\x1b\x7f\xc3\xa9")),
            "\"q\\\"b\\\\s/\\b\\t\\n\\f\\r\\u001b\x7f\xc3\xa9\"");
}

TEST(JsonWriter, CanonicalTextSortsEveryObjectByBytes) {
  // ordered_json keeps the order of the input, so the sorting must come from canonical_text
  // itself. Bytes decide: "B" (0x42) precedes "a" (0x61), and "é" (0xC3 0xA9) comes last. Objects
  // inside arrays are sorted too.
  auto value = nlohmann::ordered_json::parse(
      R"({"b":1,"a":{"z":[{"y":2,"x":1}],"ab":true,"a":null},"\u00e9":"","B":-3})");
  EXPECT_EQ(canonical_text(value), R"({"B":-3,"a":{"a":null,"ab":true,"z":[{"x":1,"y":2}]},"b":1,"é":""})");
  EXPECT_EQ(canonical_text(nlohmann::json::parse(value.dump())), canonical_text(value));
  EXPECT_EQ(pretty_text(nlohmann::json::parse("{\"a\":{},\"b\":[]}")), "{\n  \"a\": {},\n  \"b\": []\n}");
}

// A second, independent JSON implementation checks what our writers produce.
TEST(JsonWriter, PythonReadsOurTextAndPrettyPrintsItIdentically) {
  struct Inner {
    std::string name;
    std::vector<std::uint64_t> pauses;
    std::map<std::string, std::string> keys;
    static const Record<Inner>& json_record() {
      static const Record<Inner> R("Inner", {
          required("name", &Inner::name),
          required("pauses", &Inner::pauses),
          required("keys", &Inner::keys),
      });
      return R;
    }
  };
  // The members cover what two writers could treat differently: a float and a double, null,
  // escapes, text beyond ASCII, nested records, maps and a negative number.
  struct Outer {
    float volume = 0.8f;
    double threshold = 0.18;
    std::optional<std::string> none;
    std::string text = "tab\t quote\" back\\ esc\x1b é ↔ 😀 /";
    std::vector<Inner> items;
    std::map<std::string, Inner> by_id;
    std::int64_t negative = -42;
    static const Record<Outer>& json_record() {
      static const Record<Outer> R("Outer", {
          required("volume", &Outer::volume),
          required("threshold", &Outer::threshold),
          optional("none", &Outer::none),
          required("text", &Outer::text),
          required("items", &Outer::items),
          required("by_id", &Outer::by_id),
          required("negative", &Outer::negative),
      });
      return R;
    }
  };
  Outer o;
  // The second item has an empty list and an empty map, so the comparison also covers how these
  // are laid out in the pretty form.
  o.items = {Inner{"one", {120, 340}, {{"groq", ""}}}, Inner{"two", {}, {}}};
  o.by_id["x"] = Inner{"three", {1}, {{"k", "v"}}};

  testing::TempDir dir;
  const std::string compact_path = dir.path() / "compact.json";
  const std::string pretty_path = dir.path() / "pretty.json";
  testing::write_file(compact_path, to_compact(o));
  testing::write_file(pretty_path, to_pretty(o));
  // Python keeps the order of members, so dumping what it loaded must give back both texts byte
  // for byte. This works for numbers that both sides print alike, such as 0.8 and 0.18; Python
  // writes 1e-06 where format_f64 gives 1e-6, so such a value would fail here.
  const std::string script =
      "import json, sys\n"
      "c = open(sys.argv[1], encoding='utf-8').read()\n"
      "p = open(sys.argv[2], encoding='utf-8').read()\n"
      "assert json.loads(c) == json.loads(p), 'compact and pretty differ'\n"
      "again = json.dumps(json.loads(p), indent=2, ensure_ascii=False)\n"
      "assert again == p, repr(again) + ' != ' + repr(p)\n"
      "assert json.dumps(json.loads(c), separators=(',', ':'), ensure_ascii=False) == c\n"
      "print('same')\n";
  // With -c the script sees the two paths as sys.argv[1] and sys.argv[2]. A failed assert ends
  // Python with a nonzero code and its message on the error stream, which is printed below.
  auto result = testing::run_process({"/usr/bin/python3", "-c", script, compact_path, pretty_path});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, "same\n");
}

}  // namespace
}  // namespace brindlow::json
