// The history export over a real database: each layout byte for byte, and
// the JSON and CSV read back by Python's own json and csv modules.
#include "commands/history_export.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <limits>

#include "common/json/writer.h"
#include "history_rows.h"
#include "support/subprocess.h"
#include "support/temp_dir.h"

namespace brindlow::commands {
namespace {

using testing::HistoryRow;
using testing::HistoryRowsDb;

// On an error the EXPECT marks the test failed with the export's message and the helper still
// returns, handing back an empty string. That string is also a valid export of an empty history,
// so the EXPECT is what tells the two apart.
std::string export_of(const HistoryRowsDb& db, const std::string& format) {
  auto text = export_history_entries(db.manager(), format);
  EXPECT_TRUE(text.is_ok()) << text.error();
  return text.is_ok() ? *text : std::string();
}

// Runs a Python script on the export text; answers its standard output.
std::string python_on_export(const std::string& script, const std::string& exported) {
  // The folder object lives until the function returns, which is after the script has run and its
  // output has been collected.
  testing::TempDir dir;
  testing::write_file(dir / "export.txt", exported);
  // With -c, Python puts the script's own arguments from sys.argv[1] on, so the export path is
  // what each script opens as sys.argv[1].
  auto run = testing::run_process({"/usr/bin/python3", "-c", script, (dir / "export.txt").string()});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  return run.out;
}

// Layout names are matched exactly, with no trimming and no case folding. "CSV", " csv" and "csv "
// do not get the CSV header line; they fall to the plain text layout, as any unknown name does,
// and that layout writes nothing for an empty history.
TEST(HistoryExportFormat, EmptyHistoryAndTheChoiceOfLayout) {
  HistoryRowsDb db;
  struct Case {
    const char* format;
    const char* expected;
  };
  // With no rows the layouts still differ: JSON is an empty array, CSV keeps its header line and
  // Markdown its title.
  const Case cases[] = {
      {"json", "[]"},
      {"csv", "id,timestamp,model,transcription,post_processed\n"},
      {"md", "# Brindlow \u2014 Transcription History\n\n"},
      {"txt", ""},
      {"", ""},
      {"CSV", ""},
      {" csv", ""},
      {"csv ", ""},
      {"Json", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(export_of(db, c.format), c.expected);
  }
}

// escape_csv_cell does two things: it doubles every quote, and it puts an apostrophe before a cell
// that starts with =, +, - or @, so that a spreadsheet shows the text instead of evaluating it. It
// does not add the surrounding quotes; those come from the CSV layout.
TEST(HistoryExportCells, CsvCellEscaping) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Just the first character decides on the apostrophe: " =x", "a=b" and a leading tab pass
  // unchanged. Both rules can meet in one cell: ="x" becomes '=""x"".
  const Case cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"say \"hi\"", "say \"\"hi\"\""},
      {"\"quoted\"", "\"\"quoted\"\""},
      {"=SUM(A1)", "'=SUM(A1)"},
      {"-5", "'-5"},
      {"+33 6", "'+33 6"},
      {"@me", "'@me"},
      {"=\"x\"", "'=\"\"x\"\""},
      {"\tcmd", "\tcmd"},
      {" =x", " =x"},
      {"a=b", "a=b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(escape_csv_cell(c.in), c.out);
  }
}

// history_date_text prints UTC calendar time from year -262144 to year +262143 and falls back to
// the bare number of seconds outside that range, so no timestamp, not even the 64-bit extremes,
// makes it fail.
TEST(HistoryExportDates, UtcCalendarAndTheNumberBeyondIt) {
  struct Case {
    std::int64_t ts;
    const char* text;
  };
  // The cases sit in pairs on each edge. Second 253'402'300'799 is the last of year 9999, and one
  // more gives +10000 with an explicit plus sign. A time before 1970 must round down to its day:
  // -1 is 23:59:59 on 31 December 1969, not a negative time on 1 January.
  const Case cases[] = {
      {0, "1970-01-01 00:00:00"},
      {1'738'310'709, "2025-01-31 08:05:09"},
      {-1, "1969-12-31 23:59:59"},
      {951'782'400, "2000-02-29 00:00:00"},
      {253'402'300'799, "9999-12-31 23:59:59"},
      {253'402'300'800, "+10000-01-01 00:00:00"},
      {-62'167'219'200, "0000-01-01 00:00:00"},
      {-62'167'219'201, "-0001-12-31 23:59:59"},
      {8'210'298'412'799, "+262143-12-31 23:59:59"},
      {8'210'298'412'800, "8210298412800"},
      {-8'334'632'851'200, "-262144-01-01 00:00:00"},
      {-8'334'632'851'201, "-8334632851201"},
      {INT64_MAX, "9223372036854775807"},
      {INT64_MIN, "-9223372036854775808"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ts);
    EXPECT_EQ(history_date_text(c.ts), c.text);
  }
}

// Newest first: a row with a model and a rewrite, one without a model whose
// rewrite is empty, one with a model and no rewrite.
class HistoryExportRows : public ::testing::Test {
 protected:
  // Rows go in oldest first, so they get ids 1, 2 and 3 in time order, while the layouts list them
  // as 3, 2, 1. An export that kept insertion order would fail the byte comparisons.
  void SetUp() override {
    HistoryRow oldest;
    oldest.timestamp = 1'738'300'000;
    oldest.transcription_text = "brut";
    oldest.model_name = "whisper-small";
    db_.insert(oldest);
    HistoryRow middle;
    middle.timestamp = 1'738'310'000;
    middle.transcription_text = "sans mod\u00e8le";
    // An empty rewrite is stored as an empty string, unlike the oldest row, whose rewrite is NULL.
    // Markdown and plain text treat the two differently.
    middle.post_processed_text = "";
    db_.insert(middle);
    HistoryRow newest;
    newest.timestamp = 1'738'310'709;
    newest.transcription_text = "bonjour le monde";
    newest.post_processed_text = "Bonjour le monde.";
    newest.model_name = "parakeet";
    db_.insert(newest);
  }
  // GoogleTest builds a new fixture object for each test, so every test gets its own database and
  // the ids start again at 1.
  HistoryRowsDb db_;
};

// When a rewrite exists it becomes the body and the transcript moves to the Original line; without
// one the transcript is the body and there is no such line. The middle row's empty rewrite counts
// as existing, which leaves its body blank. Without a model the heading drops the dot separator as
// well as the name.
TEST_F(HistoryExportRows, MarkdownByteForByte) {
  EXPECT_EQ(export_of(db_, "md"),
            "# Brindlow \u2014 Transcription History\n\n"
            "## 2025-01-31 08:05:09 \u00b7 *parakeet*\n"
            "Bonjour le monde.\n\n*Original:* bonjour le monde\n\n---\n\n"
            "## 2025-01-31 07:53:20\n"
            "\n\n*Original:* sans mod\u00e8le\n\n---\n\n"
            "## 2025-01-31 05:06:40 \u00b7 *whisper-small*\n"
            "brut\n\n---\n\n");
}

// Each row gives the rewrite if there is one, otherwise the transcript. The middle row therefore
// ends after the bracket and a space: its empty rewrite is used as it is and does not fall back to
// the transcript.
TEST_F(HistoryExportRows, PlainTextByteForByte) {
  const std::string expected =
      "[2025-01-31 08:05:09] Bonjour le monde.\n"
      "[2025-01-31 07:53:20] \n"
      "[2025-01-31 05:06:40] brut\n";
  EXPECT_EQ(export_of(db_, "txt"), expected);
  // With rows present, a name in the wrong case visibly gives the plain text layout rather than an
  // error or an empty answer.
  EXPECT_EQ(export_of(db_, "MD"), expected);
}

// The header and the id stand bare and the other cells are quoted even when empty. A NULL and an
// empty string both come out as "", so the CSV cannot tell the middle row's empty rewrite from the
// oldest row's missing one.
TEST_F(HistoryExportRows, CsvByteForByte) {
  EXPECT_EQ(export_of(db_, "csv"),
            "id,timestamp,model,transcription,post_processed\n"
            "3,\"2025-01-31 08:05:09\",\"parakeet\",\"bonjour le monde\",\"Bonjour le monde.\"\n"
            "2,\"2025-01-31 07:53:20\",\"\",\"sans mod\u00e8le\",\"\"\n"
            "1,\"2025-01-31 05:06:40\",\"whisper-small\",\"brut\",\"\"\n");
}

// A real CSV reader undoes the quoting and the doubled quotes, but the apostrophe is part of the
// cell and stays. Text starting with =, +, - or @ therefore comes back one character longer than
// it was stored.
TEST(HistoryExportReaders, PythonCsvReaderGetsEveryStoredTextBack) {
  HistoryRowsDb db;
  struct Case {
    const char* stored;
    const char* read_back;
  };
  // Commas and line breaks need no change of their own because the quoted cell carries them, so
  // those cases come back exactly as stored.
  const Case cases[] = {
      {"il a dit \"oui\" puis \"\"non\"\"", "il a dit \"oui\" puis \"\"non\"\""},
      {"=SUM(A1:A9)", "'=SUM(A1:A9)"},
      {"-5 degr\u00e9s", "'-5 degr\u00e9s"},
      {"+33 6 12", "'+33 6 12"},
      {"@moi", "'@moi"},
      {"\tpas de pr\u00e9fixe", "\tpas de pr\u00e9fixe"},
      {"deux\nlignes\n", "deux\nlignes\n"},
      {"virgule, point; l'apostrophe", "virgule, point; l'apostrophe"},
  };
  // Timestamps rise by one second per row, which gives the newest-first order no ties to settle.
  std::int64_t ts = 1'700'000'000;
  for (const auto& c : cases) {
    HistoryRow row;
    row.timestamp = ts++;
    row.transcription_text = c.stored;
    // The added = makes each rewrite need the apostrophe, whatever the stored text starts with.
    // =SUM(A1:A9) is stored as ==SUM(A1:A9) and read back as '==SUM(A1:A9), with a single
    // apostrophe.
    row.post_processed_text = std::string("=") + c.stored;
    row.model_name = c.stored;
    db.insert(row);
  }
  // newline='' stops Python from translating line ends before the csv module sees them, which the
  // cell with line breaks depends on. json.dumps then escapes non-ASCII characters, so the output
  // does not depend on the console encoding.
  const std::string out = python_on_export(
      "import csv, json, sys\n"
      "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
      "    print(json.dumps(list(csv.reader(f))))\n",
      export_of(db, "csv"));
  const auto rows = nlohmann::json::parse(out);
  // One row more than the cases, for the header. It is an ASSERT because the loop below indexes
  // rows by position.
  ASSERT_EQ(rows.size(), std::size(cases) + 1);
  EXPECT_EQ(rows[0], nlohmann::json({"id", "timestamp", "model", "transcription", "post_processed"}));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Newest first, so the last case comes first.
    const auto& c = cases[std::size(cases) - 1 - i];
    const auto& row = rows[i + 1];
    SCOPED_TRACE(c.stored);
    ASSERT_EQ(row.size(), 5u);
    // The reader returns text for each cell, so the id is compared as a string. With eight cases,
    // i = 0 is the last one inserted: id 8 at 1'700'000'007.
    EXPECT_EQ(row[0], std::to_string(std::size(cases) - i));
    EXPECT_EQ(row[1], history_date_text(1'700'000'000 + static_cast<std::int64_t>(std::size(cases) - 1 - i)));
    EXPECT_EQ(row[2], c.read_back);
    EXPECT_EQ(row[3], c.read_back);
    EXPECT_EQ(row[4], std::string("'=") + c.stored);
  }
}

// Python parses the export and writes it again with a two-space indent and non-ASCII left alone.
// If that text equals the export, then indentation, escapes, numbers and key order are those of
// Python's own writer.
TEST(HistoryExportReaders, PythonJsonReadsTheRecordsInFieldOrderAndWritesTheSameText) {
  HistoryRowsDb db;
  HistoryRow plain;
  plain.timestamp = 1'700'000'000;
  plain.transcription_text = "tab\there \u0001 \"cit\u00e9\" \\ \u65e5\u672c \u2014 fin";
  db.insert(plain);
  HistoryRow scored;
  scored.timestamp = 1'700'000'100;
  scored.transcription_text = "salut toi";
  scored.post_processed_text = "Salut toi.";
  scored.model_name = "parakeet";
  scored.confidence_payload_json =
      R"({"engine":"parakeet","overall_confidence":0.9,"mapping_stable":true,)"
      R"("words":[{"text":"salut","confidence":0.9},{"text":"toi","confidence":1.0}]})";
  db.insert(scored);

  const std::string exported = export_of(db, "json");
  // The score must print as 0.9. Widening the 32-bit value to a double before printing would give
  // 0.8999999761581421.
  EXPECT_NE(exported.find("\"overall_confidence\": 0.9,"), std::string::npos) << exported;
  // The pairs hook turns each object into the list of its keys, so order[0] is the key order of
  // the first record as written in the file. The scored row is newer, hence data[0], and the plain
  // one is data[1].
  const std::string out = python_on_export(
      "import json, sys\n"
      "text = open(sys.argv[1], encoding='utf-8').read()\n"
      "order = json.loads(text, object_pairs_hook=lambda pairs: [k for k, _ in pairs])\n"
      "data = json.loads(text)\n"
      "print(json.dumps({'same': json.dumps(data, indent=2, ensure_ascii=False) == text,\n"
      "                  'keys': order[0], 'payload_keys': data[0]['confidence_payload'] and\n"
      "                  list(data[0]['confidence_payload'].keys()),\n"
      "                  'confidence': data[0]['confidence_payload']['overall_confidence'],\n"
      "                  'second_payload': data[1]['confidence_payload'],\n"
      "                  'text': data[1]['transcription_text']}))\n",
      exported);
  const auto result = nlohmann::json::parse(out);
  EXPECT_EQ(result["same"], true) << exported;
  EXPECT_EQ(result["keys"], nlohmann::json({"id", "file_name", "timestamp", "saved", "title", "transcription_text",
                                            "post_processed_text", "post_process_prompt", "post_process_action_key",
                                            "model_name", "confidence_payload"}));
  EXPECT_EQ(result["payload_keys"], nlohmann::json({"engine", "overall_confidence", "mapping_stable", "words"}));
  EXPECT_EQ(result["confidence"], 0.9);
  EXPECT_TRUE(result["second_payload"].is_null());
  EXPECT_EQ(result["text"], plain.transcription_text);
}

// One entry with every field set (escapes, a NaN, a tiny float), one with a
// payload only, one empty.
std::vector<stores::HistoryEntry> full_bare_and_empty_entries() {
  // The empty rewrite is set on purpose: it must come out as "" here and as null in the two
  // entries that leave it unset.
  stores::HistoryEntry full;
  full.id = 42;
  full.file_name = "brindlow-1700000000.wav";
  full.timestamp = -5;
  full.saved = true;
  full.title = "Titre \"cit\u00e9\"";
  full.transcription_text = "ligne\nsuivante\u0002";
  full.post_processed_text = "";
  full.post_process_prompt = "Rends-le poli";
  full.post_process_action_key = 255;
  full.model_name = "parakeet";
  // 0.1f, 1e-7f and 0.9f are not exact in binary, so their digits show whether the 32-bit width
  // was kept. NaN has no JSON number and needs a replacement.
  full.confidence_payload = speech::TranscriptionConfidencePayload{
      "whisper", 0.1f, false, {{"a", 1e-7f}, {"b", std::numeric_limits<float>::quiet_NaN()}, {"c", 0.9f}}};
  stores::HistoryEntry bare;
  bare.id = 1;
  bare.confidence_payload = speech::TranscriptionConfidencePayload{"parakeet", 0.9f, true, {}};
  return {full, bare, stores::HistoryEntry{}};
}

TEST(HistoryExportJson, EqualsTheRecordsFrontEndFormPrettyPrinted) {
  const std::vector<stores::HistoryEntry> entries = full_bare_and_empty_entries();

  // ordered_json keeps keys in the order they were added, where plain nlohmann::json would sort
  // them and change the text.
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (const auto& entry : entries) array.push_back(stores::to_json(entry));
  EXPECT_EQ(export_history_text(entries, HistoryExportLayout::Json), json::pretty_text(array));
}

// The exported file and the page's form, to the byte: floats in their
// shortest 32-bit text, a NaN as null, escapes, an empty payload word list.
TEST(HistoryExportJson, KeepsItsBytes) {
  const std::vector<stores::HistoryEntry> entries = full_bare_and_empty_entries();
  const stores::HistoryEntry& full = entries[0];

  EXPECT_EQ(export_history_text(entries, HistoryExportLayout::Json), R"([
  {
    "id": 42,
    "file_name": "brindlow-1700000000.wav",
    "timestamp": -5,
    "saved": true,
    "title": "Titre \"cité\"",
    "transcription_text": "ligne\nsuivante\u0002",
    "post_processed_text": "",
    "post_process_prompt": "Rends-le poli",
    "post_process_action_key": 255,
    "model_name": "parakeet",
    "confidence_payload": {
      "engine": "whisper",
      "overall_confidence": 0.1,
      "mapping_stable": false,
      "words": [
        {
          "text": "a",
          "confidence": 1e-7
        },
        {
          "text": "b",
          "confidence": null
        },
        {
          "text": "c",
          "confidence": 0.9
        }
      ]
    }
  },
  {
    "id": 1,
    "file_name": "",
    "timestamp": 0,
    "saved": false,
    "title": "",
    "transcription_text": "",
    "post_processed_text": null,
    "post_process_prompt": null,
    "post_process_action_key": null,
    "model_name": null,
    "confidence_payload": {
      "engine": "parakeet",
      "overall_confidence": 0.9,
      "mapping_stable": true,
      "words": []
    }
  },
  {
    "id": 0,
    "file_name": "",
    "timestamp": 0,
    "saved": false,
    "title": "",
    "transcription_text": "",
    "post_processed_text": null,
    "post_process_prompt": null,
    "post_process_action_key": null,
    "model_name": null,
    "confidence_payload": null
  }
])");
  // The compact form goes through nlohmann's own dump, which writes the exponent with two digits:
  // 1e-07 here against 1e-7 in the exported file.
  EXPECT_EQ(stores::to_json(full).dump(),
            R"({"id":42,"file_name":"brindlow-1700000000.wav","timestamp":-5,"saved":true,"title":"Titre \"cité\"",)"
            R"("transcription_text":"ligne\nsuivante\u0002","post_processed_text":"","post_process_prompt":"Rends-le poli",)"
            R"("post_process_action_key":255,"model_name":"parakeet","confidence_payload":{"engine":"whisper",)"
            R"("overall_confidence":0.1,"mapping_stable":false,"words":[{"text":"a","confidence":1e-07},)"
            R"({"text":"b","confidence":null},{"text":"c","confidence":0.9}]}})");
}

TEST(HistoryExportFailure, UnreadableDatabaseGivesItsMessage) {
  HistoryRowsDb db;
  testing::sqlite_cli_out(db.db_path(), "DROP TABLE transcription_history;");
  // The table was dropped from outside the manager, so the export's query fails. The caller must
  // get SQLite's message and not a CSV with just its header, which would look like an empty
  // history.
  auto text = export_history_entries(db.manager(), "csv");
  ASSERT_TRUE(text.is_err());
  EXPECT_NE(text.error().find("no such table"), std::string::npos) << text.error();
}

}  // namespace
}  // namespace brindlow::commands
