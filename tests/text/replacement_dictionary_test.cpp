// The replacement dictionary over real files in a temporary folder.
#include "text/replacement_dictionary.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "common/unicode.h"
#include "support/temp_dir.h"

namespace brindlow::text {
namespace {

namespace fs = std::filesystem;

// The dictionary stage's own function over the current snapshot.
std::string apply_user_dictionary(const DictionaryManager& dictionary, std::string_view text) {
  // compiled_entries() is asked anew on each call, so a test sees its latest change without
  // building anything itself. The returned pointer lives until the end of the full expression,
  // which keeps the entries readable for the whole replacement.
  return dictionary::apply_compiled_dictionary(text, *dictionary.compiled_entries());
}

// Builds a store in the given folder and fills it through the ordinary additions, so the pairs are
// trimmed, checked and saved like any others, in list order. Tests declare the folder before the
// store; locals are destroyed in reverse order, so the store goes first.
std::shared_ptr<DictionaryManager> dictionary_with(const testing::TempDir& dir,
                                                   std::initializer_list<std::pair<const char*, const char*>> pairs) {
  auto dictionary = DictionaryManager::create(dir.path());
  for (const auto& [from, to] : pairs) {
    auto added = dictionary->add_with_min_chars(from, to, DICTIONARY_MIN_FROM_CHARS);
    // EXPECT is needed here because the ASSERT macros return without a value and cannot be used in
    // a function that returns one. The streamed part is evaluated only on failure, so error() is
    // not called on a result that is ok.
    EXPECT_TRUE(added.is_ok()) << from << ": " << added.error();
  }
  return dictionary;
}

TEST(ReplacementDictionary, AddingChecksEachRuleInOrderAndChangesNothingOnRefusal) {
  testing::TempDir dir;
  auto dictionary = dictionary_with(dir, {{"foo", "bar"}});
  struct Case {
    const char* from;
    const char* to;
    const char* message;
  };
  // The pair with both sides blank gets the message about the first field, so that one is checked
  // first. Lengths are taken after trimming and in characters: " a " counts as 1, and "é" is two
  // bytes but still 1, below the minimum of 2. Messages quote the trimmed text in the spelling
  // that was given, so " FOO " is reported as 'FOO' although the stored entry is "foo".
  const Case cases[] = {
      {"", "", "Le champ 'Brindlow entend' ne peut pas être vide"},
      {" \t", "x", "Le champ 'Brindlow entend' ne peut pas être vide"},
      {"ab", "   ", "Le champ 'Remplacer par' ne peut pas être vide"},
      {" a ", "x", "'a' est trop court (minimum 2 caractères)"},
      {"é", "x", "'é' est trop court (minimum 2 caractères)"},
      {"Foo", "x", "'Foo' est déjà dans le dictionnaire"},
      {" FOO ", "x", "'FOO' est déjà dans le dictionnaire"},
  };
  for (const Case& c : cases) {
    auto added = dictionary->add_with_min_chars(c.from, c.to, DICTIONARY_MIN_FROM_CHARS);
    ASSERT_TRUE(added.is_err()) << c.from;
    EXPECT_EQ(added.error(), c.message);
  }
  // Both views are checked because the entry list and the compiled snapshot are separate; a
  // refused addition must leave neither with an extra entry.
  EXPECT_EQ(dictionary->entries(), (std::vector<DictionaryEntry>{{"foo", "bar"}}));
  EXPECT_EQ(dictionary->compiled_entries()->size(), 1u);
}

TEST(ReplacementDictionary, StoresTrimmedTextsInTheFileFormat) {
  testing::TempDir dir;
  auto dictionary = dictionary_with(dir, {{"  cube ernest ", " Kubernetes "}, {"ok", "okay"}});
  EXPECT_EQ(dictionary->entries(), (std::vector<DictionaryEntry>{{"cube ernest", "Kubernetes"}, {"ok", "okay"}}));
  // The exact text is compared: two-space indents, "from" before "to", entries in the order they
  // were added and no line break at the end. A change to the writer that still gives valid JSON
  // fails here.
  EXPECT_EQ(testing::read_file(dir / DICTIONARY_FILE),
            "[\n  {\n    \"from\": \"cube ernest\",\n    \"to\": \"Kubernetes\"\n  },\n"
            "  {\n    \"from\": \"ok\",\n    \"to\": \"okay\"\n  }\n]");
  // Only the store itself is left beside it: the temporary file was renamed.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

  // Clearing writes an empty array rather than deleting the file, and it also empties the
  // snapshot, so text is no longer changed by entries that are gone.
  ASSERT_TRUE(dictionary->clear().is_ok());
  EXPECT_EQ(testing::read_file(dir / DICTIONARY_FILE), "[]");
  EXPECT_TRUE(dictionary->compiled_entries()->empty());
  // The next start reads back what was written.
  ASSERT_TRUE(dictionary->add_with_min_chars("teh", "the", 2).is_ok());
  // A second store on the same folder has nothing in common with the first but the file, so this
  // shows what was really saved and not what the first one holds in memory.
  EXPECT_EQ(DictionaryManager::create(dir.path())->entries(), (std::vector<DictionaryEntry>{{"teh", "the"}}));
}

TEST(ReplacementDictionary, TheSnapshotReplacesWholeTermsWithoutRegardToCase) {
  testing::TempDir dir;
  struct Case {
    const char* from;
    const char* to;
    const char* text;
    const char* expected;
  };
  // A match needs a boundary on both sides. Letters and the underscore belong to a word, so
  // "foobar" and "foo_x" stay; the hyphen does not, so "foo-y" becomes "bar-y". Terms and
  // replacements are plain text, not patterns: "a.b" does not match "axb", "c++" keeps its signs,
  // and "$1" is put in as written instead of standing for a group. Inside a sentence the
  // replacement is used as stored, so "FOO" gives "bar" and not "BAR".
  const Case cases[] = {
      // The first term opens the text with a capital, which it keeps.
      {"foo", "bar", "Foo, foobar foo_x foo-y FOO.", "Bar, foobar foo_x bar-y bar."},
      {"foo", "bar", "so Foo, foobar foo_x foo-y FOO.", "so bar, foobar foo_x bar-y bar."},
      // The blank after a replaced term may open the next match: every
      // repeat is replaced, not every second one.
      {"foo", "bar", "foo foo", "bar bar"},
      {"foo", "bar", "foo foo foo", "bar bar bar"},
      {"foo", "$1", "a foo b", "a $1 b"},
      {"c++", "C++", "use c++ or cxx", "use C++ or cxx"},
      {"a.b", "A.B", "a.b axb", "A.B axb"},
      {"été", "summer", "ÉTÉ, été", "Summer, summer"},
      // Characters that only case folding relates to the term (the long s,
      // the Kelvin sign) still match: the stage's pre-check folds as the
      // patterns do.
      {"sk", "x", "\u017F\u212A and SK", "x and x"},
      {"straße", "road", "STRAßE", "Road"},
      {"ab", "x", "no match here", "no match here"},
      // A replacement that opens a sentence keeps its capital.
      {"sleepy", "drowsy", "Sleepy travelers. Sleepy? I am Sleepy", "Drowsy travelers. Drowsy? I am drowsy"},
  };
  for (const Case& c : cases) {
    // A new folder for each row keeps the terms apart. In a shared one, "foo" would be refused as
    // a duplicate from the second row on, and earlier entries would also act on later texts.
    testing::TempDir one;
    auto dictionary = dictionary_with(one, {{c.from, c.to}});
    EXPECT_EQ(apply_user_dictionary(*dictionary, c.text), c.expected) << c.text;
  }
  // Entries apply in order, each on the result of the one before.
  auto chained = dictionary_with(dir, {{"teh", "the"}, {"the cat", "the dog"}});
  // "teh cat" first becomes "the cat", which only then matches the second entry. With the two
  // entries the other way round the result would stay "the cat", so their order is part of the
  // data.
  EXPECT_EQ(apply_user_dictionary(*chained, "teh cat"), "the dog");
}

TEST(ReplacementDictionary, UpdateAndRemoveFindEntriesWithoutRegardToCase) {
  testing::TempDir dir;
  // A file written by hand can hold what additions refuse: both stay.
  testing::write_file(dir / DICTIONARY_FILE,
                      R"([{"from":"foo","to":"one"},{"from":"FOO","to":"two"},{"from":"x","to":"y"},)"
                      R"({"from":"  ","to":"blank"},{"from":"keep","to":"kept","note":"ignored"}])");
  auto dictionary = DictionaryManager::create(dir.path());
  // Loading is more lenient than adding: the second "FOO" and the one-letter "x" stay, and the
  // unknown "note" member is ignored. Only the entry whose term is blank is dropped, since it has
  // nothing to match.
  EXPECT_EQ(dictionary->entries(),
            (std::vector<DictionaryEntry>{{"foo", "one"}, {"FOO", "two"}, {"x", "y"}, {"keep", "kept"}}));

  // An update may leave the replacement blank, which an addition refuses. It is trimmed to an
  // empty text, so the term is deleted wherever it occurs. The entry keeps its stored spelling
  // "keep" even though it was looked up as "KEEP".
  ASSERT_TRUE(dictionary->update("KEEP", "   ").is_ok());
  EXPECT_EQ(dictionary->entries().back(), (DictionaryEntry{"keep", ""}));
  // Only the term itself goes. The blanks on both sides stay, which leaves two in a row between
  // "we" and "it".
  EXPECT_EQ(apply_user_dictionary(*dictionary, "we keep it"), "we  it");

  // One call removes both "foo" and "FOO", because each equals "Foo" without regard to case.
  // Stopping at the first match would leave the other one active.
  ASSERT_TRUE(dictionary->remove("Foo").is_ok());
  EXPECT_EQ(dictionary->entries(), (std::vector<DictionaryEntry>{{"x", "y"}, {"keep", ""}}));

  const std::string before = testing::read_file(dir / DICTIONARY_FILE);
  // Both calls run while the list is built, before the first check. Each finds nothing and must
  // report that as an error instead of succeeding silently.
  for (auto outcome : {dictionary->remove(" foo"), dictionary->update("nope", "x")}) {
    ASSERT_TRUE(outcome.is_err());
    EXPECT_TRUE(outcome.error().ends_with("' not found in dictionary")) << outcome.error();
  }
  // The term is quoted as it was given, with its leading blank, unlike the addition messages,
  // which show it trimmed.
  EXPECT_EQ(dictionary->remove(" foo").error(), "' foo' not found in dictionary");
  EXPECT_EQ(testing::read_file(dir / DICTIONARY_FILE), before);
}

TEST(ReplacementDictionary, AnUnreadableFileIsSetAsideAndSurvivesTheNextChange) {
  // Each text breaks one requirement: some content, valid JSON, an array at the top, both members
  // present, no member twice, text values, valid UTF-8 and nothing after the array. A single bad
  // entry makes the whole file unreadable, so no part of it is loaded.
  const char* files[] = {
      "",
      "not json",
      R"({"from":"a","to":"b"})",
      R"([{"from":"foo"}])",
      R"([{"from":"foo","to":"bar","from":"baz"}])",
      R"([{"from":"foo","to":3}])",
      "[{\"from\":\"foo\",\"to\":\"\xff\"}]",
      R"([{"from":"foo","to":"bar"}] trailing)",
  };
  for (const char* text : files) {
    testing::TempDir dir;
    testing::write_file(dir / DICTIONARY_FILE, text);
    auto dictionary = DictionaryManager::create(dir.path());
    EXPECT_TRUE(dictionary->entries().empty()) << text;
    // This change writes a new file under the usual name. Had the unreadable one still been there,
    // it would be overwritten and its content lost, so the copy has to be made before the first
    // save.
    ASSERT_TRUE(dictionary->add_with_min_chars("api", "API", 2).is_ok());
    const auto copies = testing::set_aside_copies(dir / DICTIONARY_FILE);
    ASSERT_EQ(copies.size(), 1u) << text;
    // The copy is compared with the original text in full, so it must be kept as it was, the
    // invalid byte included, for someone to repair by hand.
    EXPECT_EQ(testing::read_file(copies[0]), text);
  }
}

TEST(ReplacementDictionary, AFailedSaveIsTheErrorButTheChangeHolds) {
  testing::TempDir dir;
  auto dictionary = DictionaryManager::create(dir.path());
  // A folder in the file's place cannot be replaced by a file. Made after the
  // load (which entries() waits for), which would set an unreadable file
  // aside and heal the store.
  EXPECT_TRUE(dictionary->entries().empty());
  fs::create_directories(dir / DICTIONARY_FILE);
  auto added = dictionary->add_with_min_chars("teh", "the", 2);
  ASSERT_TRUE(added.is_err());
  EXPECT_TRUE(added.error().starts_with("Failed to write dictionary: ")) << added.error();
  // The entry is in memory and in use although the call returned an error. Adding the same term
  // again would therefore meet the duplicate rule; the error tells only that the file does not
  // hold the change.
  EXPECT_EQ(dictionary->entries(), (std::vector<DictionaryEntry>{{"teh", "the"}}));
  EXPECT_EQ(apply_user_dictionary(*dictionary, "teh end"), "the end");
  // No temporary file is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(ReplacementDictionary, ASnapshotInUseIsNotChangedByLaterEdits) {
  testing::TempDir dir;
  auto dictionary = dictionary_with(dir, {{"foo", "bar"}});
  // Taken before the edits and kept across them, as a text being processed on another thread would
  // keep it.
  auto held = dictionary->compiled_entries();
  ASSERT_TRUE(dictionary->add_with_min_chars("baz", "qux", 2).is_ok());
  ASSERT_TRUE(dictionary->update("foo", "other").is_ok());
  // One entry with the old replacement: neither the addition nor the update reached the held
  // snapshot. An edit has to publish a new list and leave the old one alone, or a reader could see
  // it change half way through.
  ASSERT_EQ(held->size(), 1u);
  EXPECT_EQ((*held)[0].to, "bar");
  EXPECT_EQ(dictionary->compiled_entries()->size(), 2u);
  EXPECT_EQ(apply_user_dictionary(*dictionary, "foo baz"), "other qux");
}

TEST(ReplacementDictionary, AddingManyChecksLikeOneAddAndPublishesThemTogether) {
  // One import and all it should leave behind. The existing dictionary in each case is the single
  // entry "keep", so the effect of the replace flag shows in whether that entry survives.
  struct Case {
    bool replace;
    std::vector<DictionaryEntry> incoming;
    std::vector<DictionaryEntry> kept;
    std::vector<std::string> skipped;  // "from: message"
  };
  // In the first case two of the seven entries are accepted. " foo " is trimmed and added, which
  // makes "FOO" a duplicate within the same import, and the remaining four are refused by the
  // rules for single additions, in input order. In the last case the only entry is too short, yet
  // the import still replaces: "keep" is gone and the dictionary ends up empty.
  const Case cases[] = {
      {false,
       {{" foo ", "bar"}, {"FOO", "x"}, {"a", "b"}, {"keep", "k"}, {"ok", "  "}, {"", ""}, {"été", "summer"}},
       {{"keep", "kept"}, {"foo", "bar"}, {"été", "summer"}},
       {"FOO: 'FOO' est déjà dans le dictionnaire", "a: 'a' est trop court (minimum 2 caractères)",
        "keep: 'keep' est déjà dans le dictionnaire", "ok: Le champ 'Remplacer par' ne peut pas être vide",
        ": Le champ 'Brindlow entend' ne peut pas être vide"}},
      // Replacing: the earlier entries no longer count as duplicates.
      {true, {{"KEEP", "new"}, {"Été", "x"}, {"ÉTÉ", "y"}}, {{"KEEP", "new"}, {"Été", "x"}},
       {"ÉTÉ: 'ÉTÉ' est déjà dans le dictionnaire"}},
      {true, {{"x", "y"}}, {}, {"x: 'x' est trop court (minimum 2 caractères)"}},
  };
  for (const Case& c : cases) {
    testing::TempDir dir;
    auto dictionary = dictionary_with(dir, {{"keep", "kept"}});
    auto held = dictionary->compiled_entries();
    auto outcome = dictionary->add_all(c.incoming, c.replace, DICTIONARY_MIN_FROM_CHARS);
    // Skipped entries do not make the import fail. The result is ok and carries the list of what
    // was left out and why; an error is kept for an import refused as a whole or not saved.
    ASSERT_TRUE(outcome.is_ok()) << outcome.error();
    std::vector<std::string> skipped;
    for (const auto& entry : *outcome) skipped.push_back(entry.from + ": " + entry.message);
    EXPECT_EQ(skipped, c.skipped);
    EXPECT_EQ(dictionary->entries(), c.kept);
    // Read back by a new store, so the accepted entries must be in the file as well as in memory.
    EXPECT_EQ(DictionaryManager::create(dir.path())->entries(), c.kept);
    EXPECT_EQ(dictionary->compiled_entries()->size(), c.kept.size());
    EXPECT_EQ(held->size(), 1u);
  }
}

TEST(ReplacementDictionary, AFailedImportSaveKeepsTheEntriesInMemory) {
  testing::TempDir dir;
  auto dictionary = DictionaryManager::create(dir.path());
  EXPECT_TRUE(dictionary->entries().empty());
  fs::create_directories(dir / DICTIONARY_FILE);  // after the load, as above
  auto outcome = dictionary->add_all({{"teh", "the"}, {"adn", "and"}}, false, DICTIONARY_MIN_FROM_CHARS);
  ASSERT_TRUE(outcome.is_err());
  EXPECT_TRUE(outcome.error().starts_with("Failed to write dictionary: ")) << outcome.error();
  // Both corrections work although the save failed, so a failed import is kept in memory as a
  // whole, just like a single addition.
  EXPECT_EQ(apply_user_dictionary(*dictionary, "teh cat adn dog"), "the cat and dog");
}

TEST(ReplacementDictionary, StartUpRemovesTheTemporaryFilesOfKilledSaves) {
  testing::TempDir dir;
  testing::write_file(dir / DICTIONARY_FILE, R"([{"from":"teh","to":"the"}])");
  testing::write_file(dir / "dictionary.json.tmp-a1B2c3", "[{\"from\":\"secret\"");
  // Only the save's own pattern is removed.
  testing::write_file(dir / "dictionary.json.tmp-notes", "mine");
  auto dictionary = DictionaryManager::create(dir.path());
  // entries() waits for the load, so the folder is examined only after it has ended. The terms
  // come from the proper file; the cut-off text in the temporary one is not merged in.
  EXPECT_EQ(dictionary->entries(), (std::vector<DictionaryEntry>{{"teh", "the"}}));
  EXPECT_FALSE(fs::exists(dir / "dictionary.json.tmp-a1B2c3"));
  EXPECT_TRUE(fs::exists(dir / "dictionary.json.tmp-notes"));
}

TEST(ReplacementDictionary, WithoutADataFolderTheWorkingFolderHoldsTheFile) {
  // An empty folder path falls back to ".", giving a relative path that depends on where the
  // program was started. Only the path is asked for, and nothing is added.
  EXPECT_EQ(DictionaryManager::create({})->path(), fs::path(".") / "dictionary.json");
}


// Makes entries that pass the addition rules and cannot collide: for i = 7 the term is "term7" and
// the replacement "T7". The number makes each term distinct, and another prefix gives a set with
// no term in common with the first.
std::vector<DictionaryEntry> numbered_entries(std::size_t count, const std::string& prefix = "term") {
  std::vector<DictionaryEntry> out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) out.push_back({prefix + std::to_string(i), "T" + std::to_string(i)});
  return out;
}

// The file is read on a thread of the store's own; whatever is asked first,
// from whichever thread, sees the whole file.
TEST(ReplacementDictionary, WhatIsAskedRightAfterTheStartSeesTheWholeFile) {
  // Large enough that the read is likely still running when the first question arrives. The checks
  // use the last term, "term19999", because a list read only in part would be missing its end.
  constexpr std::size_t COUNT = 20000;
  testing::TempDir dir;
  testing::write_file(dir / DICTIONARY_FILE, dictionary_entries_text(numbered_entries(COUNT)));
  const std::string last = "term" + std::to_string(COUNT - 1);
  struct Case {
    const char* what;
    std::function<void(DictionaryManager&)> check;
  };
  // Each row gets a new store, so its call is the first one made. The file is shared between the
  // rows, though, so their order matters: "update" saves a new replacement for the last term, and
  // "remove" then still finds that term by its name.
  const Case cases[] = {
      {"snapshot",
       [&](DictionaryManager& d) {
         EXPECT_EQ(d.compiled_entries()->size(), COUNT);
         EXPECT_EQ(apply_user_dictionary(d, "Say " + last + " now"), "Say T" + std::to_string(COUNT - 1) + " now");
       }},
      {"entries", [&](DictionaryManager& d) { EXPECT_EQ(d.entries().size(), COUNT); }},
      {"add", [&](DictionaryManager& d) { EXPECT_EQ(d.add_with_min_chars(last, "x", 2).error(),
                                                    "'" + last + "' est déjà dans le dictionnaire"); }},
      {"add all",
       [&](DictionaryManager& d) {
         // "term0" is already in the file, so it is skipped and the count stays the same. An
         // import that did not wait for the read would accept it and could then save a list of one
         // entry over the whole file.
         ASSERT_EQ(d.add_all({{"term0", "x"}}, false, 2)->size(), 1u);
         EXPECT_EQ(d.entries().size(), COUNT);
       }},
      {"update", [&](DictionaryManager& d) { EXPECT_TRUE(d.update(last, "new").is_ok()); }},
      {"remove",
       [&](DictionaryManager& d) {
         ASSERT_TRUE(d.remove(last).is_ok());
         EXPECT_EQ(parse_dictionary_entries(testing::read_file(dir / DICTIONARY_FILE))->size(), COUNT - 1);
         // The removal left 19999 entries on disk, and the threads below expect 20000, so the full
         // file is put back. This store still holds the shorter list, but it makes no further
         // change and is dropped after this row.
         testing::write_file(dir / DICTIONARY_FILE, dictionary_entries_text(numbered_entries(COUNT)));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto dictionary = DictionaryManager::create(dir.path());
    c.check(*dictionary);
  }
  // Several first users at once.
  auto dictionary = DictionaryManager::create(dir.path());
  std::vector<std::thread> users;
  // Sized before the threads start, so each one writes to its own element and no lock is needed;
  // growing the vector meanwhile would move the elements under them.
  std::vector<std::size_t> seen(4);
  for (std::size_t i = 0; i < seen.size(); ++i) {
    // i is captured by value because the loop goes on changing it while the threads run. Even
    // numbers ask for the snapshot and odd ones for the entries, so both ways in are waiting at
    // the same time.
    users.emplace_back([&, i] { seen[i] = i % 2 ? dictionary->entries().size() : dictionary->compiled_entries()->size(); });
  }
  // Joining first makes the results visible to this thread and keeps the captured locals alive
  // until the last one is done.
  for (auto& user : users) user.join();
  EXPECT_EQ(seen, std::vector<std::size_t>(4, COUNT));
  // A store dropped before its read ends waits for it.
  for (int i = 0; i < 3; ++i) DictionaryManager::create(dir.path()).reset();
}

TEST(ReplacementDictionary, AdditionsAndImportsStopAtTheBoundAndChangeNothingBeyondIt) {
  testing::TempDir dir;
  auto dictionary = DictionaryManager::create(dir.path());
  // One below the bound, so the next addition fills the last place and is still accepted. Adding
  // the entries one by one would save the file for each of them.
  ASSERT_TRUE(dictionary->add_all(numbered_entries(MAX_DICTIONARY_ENTRIES - 1), true, 2).is_ok());
  ASSERT_TRUE(dictionary->add_with_min_chars("last one", "fits", 2).is_ok());
  const std::string file = testing::read_file(dir / DICTIONARY_FILE);

  EXPECT_EQ(dictionary->add_with_min_chars("one more", "x", 2).error(),
            "Le dictionnaire est plein (100000 entrées au maximum)");
  // A duplicate is still refused as one, full or not.
  EXPECT_EQ(dictionary->add_with_min_chars("term7", "x", 2).error(), "'term7' est déjà dans le dictionnaire");
  // 100000 + 1 = 100001: only "other" is counted, since "term1" is a duplicate. The import is
  // refused as a whole, so "other" is not added either.
  EXPECT_EQ(dictionary->add_all({{"other", "x"}, {"term1", "dup"}}, false, 2).error(),
            "Import refusé : 100001 entrées, le dictionnaire en accepte 100000 au maximum");
  // Entries that are skipped do not count: only duplicates come in here.
  auto only_duplicates = dictionary->add_all({{"term1", "dup"}, {"x", "short"}}, false, 2);
  ASSERT_TRUE(only_duplicates.is_ok());
  EXPECT_EQ(only_duplicates->size(), 2u);
  // When replacing, the present entries do not count and the incoming ones are measured alone:
  // 100001 is one too many. The refusal must come before the old list is dropped, which the next
  // checks confirm.
  EXPECT_EQ(dictionary->add_all(numbered_entries(MAX_DICTIONARY_ENTRIES + 1, "new"), true, 2).error(),
            "Import refusé : 100001 entrées, le dictionnaire en accepte 100000 au maximum");
  EXPECT_EQ(dictionary->entries().size(), MAX_DICTIONARY_ENTRIES);
  EXPECT_EQ(dictionary->entries().back(), (DictionaryEntry{"last one", "fits"}));
  EXPECT_EQ(testing::read_file(dir / DICTIONARY_FILE), file);

  // Replacing makes room; a file beyond the bound (written by hand) is read whole.
  ASSERT_TRUE(dictionary->add_all(numbered_entries(10, "new"), true, 2).is_ok());
  EXPECT_EQ(dictionary->entries().size(), 10u);
  testing::write_file(dir / DICTIONARY_FILE, dictionary_entries_text(numbered_entries(MAX_DICTIONARY_ENTRIES + 5)));
  // The bound applies to additions and imports, not to loading, so all 100005 entries are kept
  // instead of being cut off at the end.
  EXPECT_EQ(DictionaryManager::create(dir.path())->entries().size(), MAX_DICTIONARY_ENTRIES + 5);
}

// A term longer than a phrase (a pasted paragraph) is refused where it is
// given, by its length and without repeating it; one at the bound, of the
// characters whose case rules cost the engine most, still compiles and
// matches. An import holding one changes nothing: skipped, it would read as
// imported while it could never match.
TEST(ReplacementDictionary, ATermTooLongToMatchIsRefusedAtAdditionAndAtImport) {
  testing::TempDir dir;
  auto dictionary = dictionary_with(dir, {{"foo", "bar"}});
  const std::string file = testing::read_file(dir / DICTIONARY_FILE);
  std::string paragraph;
  while (unicode::scalar_count(paragraph) < MAX_DICTIONARY_TERM_CHARS + 1) paragraph += "ǅ";
  // The message gives the length and the limit but not the term, which could be pages long.
  const std::string too_long_message = "Le terme compte " + std::to_string(MAX_DICTIONARY_TERM_CHARS + 1) +
                                       " caractères : le dictionnaire en accepte " +
                                       std::to_string(MAX_DICTIONARY_TERM_CHARS) + " au maximum";
  EXPECT_EQ(dictionary->add_with_min_chars(paragraph, "x", 2).error(), too_long_message);
  // The blanks around the term are trimmed before it is counted, so the length reported is the
  // same as above and not two more. Entries are numbered from 1, hence 2 for the second one, and
  // "fine" is not added although it would pass on its own.
  EXPECT_EQ(dictionary->add_all({{"fine", "ok"}, {" " + paragraph + " ", "x"}}, false, 2).error(),
            "Import refusé : l'entrée n° 2 — " + too_long_message);
  EXPECT_EQ(dictionary->entries(), (std::vector<DictionaryEntry>{{"foo", "bar"}}));
  EXPECT_EQ(testing::read_file(dir / DICTIONARY_FILE), file);

  std::string at_bound;
  // Each step adds one character, whatever its size in bytes, so the term is exactly at the limit,
  // which is counted in characters and is inclusive.
  for (std::size_t i = 0; i < MAX_DICTIONARY_TERM_CHARS; ++i) at_bound += i % 3 == 0 ? "ß" : i % 3 == 1 ? "ǅ" : "K";
  ASSERT_TRUE(dictionary->add_with_min_chars(at_bound, "short", 2).is_ok());
  EXPECT_EQ(apply_user_dictionary(*dictionary, "before " + at_bound + " after"), "before short after");
}

}  // namespace
}  // namespace brindlow::text
