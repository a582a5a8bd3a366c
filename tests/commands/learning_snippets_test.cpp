// The voice-snippet list operations: validation, duplicates and order.
#include "commands/learning/snippets.h"

#include <gtest/gtest.h>

#include <functional>

namespace brindlow::commands::learning {
namespace {

using settings::VoiceSnippet;
using settings::VoiceSnippets;

// Repeats whole pieces, not bytes: 150 times "é" is 150 characters but 300 bytes in UTF-8, which
// is how the cases below tell the two counts apart.
std::string snippet_text_of(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(VoiceSnippetFields, ChecksInOrderAndCountsCharacters) {
  struct Case {
    std::string trigger;
    std::string expansion;
    std::optional<std::string> message;
  };
  // Both limits are inclusive, 200 and 10000. The row with 201 letters and an empty expansion
  // breaks two rules and must report the trigger, since that is checked first. The row with 150
  // times "é" would be refused if bytes were counted.
  const Case cases[] = {
      {"", "", "Trigger cannot be empty"},
      {snippet_text_of("a", 200), "x", std::nullopt},
      {snippet_text_of("a", 201), "", "Trigger too long (201 chars, max 200)"},
      {snippet_text_of("é", 150), "x", std::nullopt},
      {snippet_text_of("é", 201), "x", "Trigger too long (201 chars, max 200)"},
      {"hi", "", "Expansion cannot be empty"},
      {"hi", snippet_text_of("b", 10000), std::nullopt},
      {"hi", snippet_text_of("b", 10001), "Expansion too long (10001 chars, max 10000)"},
  };
  for (const Case& c : cases) EXPECT_EQ(validate_snippet_fields(c.trigger, c.expansion), c.message) << c.trigger;
}

TEST(VoiceSnippets, AddingTrimsMakesAUserIdAndRefusesDuplicateTriggers) {
  // The stored trigger ends in a space on purpose: "HELLO" is refused below only if stored
  // triggers are trimmed for the comparison too.
  VoiceSnippets list{{"workspace:sig", "hello ", "Hello there"}};
  // The last argument is the number the id is made from, written as 16 lower-case hex digits with
  // leading zeros, so 0xabc becomes "0000000000000abc".
  auto added = add_voice_snippet(list, "  my address ", "\t12 Main Street\n", 0xabcULL);
  ASSERT_TRUE(added.is_ok()) << added.error();
  EXPECT_EQ(*added, (VoiceSnippet{"snip_0000000000000abc", "my address", "12 Main Street"}));
  EXPECT_EQ(list.back(), *added);
  // The largest 64-bit value fills all 16 digits, so ids have one fixed length.
  EXPECT_EQ(user_snippet_id(~0ULL), "snip_ffffffffffffffff");

  const VoiceSnippets before = list;
  struct Refusal {
    const char* trigger;
    const char* expansion;
    const char* message;
  };
  // The message quotes the trigger trimmed but in the caller's case, hence 'MY ADDRESS' although
  // the list holds "my address".
  const Refusal refused[] = {
      {"HELLO", "x", "A snippet with trigger 'HELLO' already exists"},
      {" MY ADDRESS ", "x", "A snippet with trigger 'MY ADDRESS' already exists"},
      // Validation comes first and stops at the first failure.
      {"HELLO", "", "Expansion cannot be empty"},
      {"", "", "Trigger cannot be empty"},
  };
  for (const Refusal& r : refused) {
    auto outcome = add_voice_snippet(list, r.trigger, r.expansion, 1);
    ASSERT_TRUE(outcome.is_err()) << r.trigger;
    EXPECT_EQ(outcome.error(), r.message);
  }
  // Full lower-casing, not only ASCII.
  ASSERT_TRUE(add_voice_snippet(list, "Été", "summer", 2).is_ok());
  EXPECT_EQ(add_voice_snippet(list, "ÉTÉ", "x", 3).error(), "A snippet with trigger 'ÉTÉ' already exists");
  // Dropping the one accepted snippet must give back the earlier list, which proves that none of
  // the refused calls left anything behind.
  list.pop_back();
  EXPECT_EQ(list, before);
}

TEST(VoiceSnippets, UpdatingKeepsIdAndPlaceAndChecksDuplicatesFirst) {
  VoiceSnippets list{{"snip_1", "one", "1"}, {"snip_2", "two", "2"}};
  // The snippet's own trigger does not count as a duplicate, so "one" can become "ONE". Both texts
  // are stored trimmed.
  ASSERT_TRUE(update_voice_snippet(list, "snip_1", " ONE ", " uno ").is_ok());
  EXPECT_EQ(list, (VoiceSnippets{{"snip_1", "ONE", "uno"}, {"snip_2", "two", "2"}}));

  const VoiceSnippets before = list;
  // No snippet has the id snip_9, yet the duplicate is what gets reported: triggers are compared
  // before the id is looked up.
  EXPECT_EQ(update_voice_snippet(list, "snip_9", "Two", "x").error(), "A snippet with trigger 'Two' already exists");
  EXPECT_EQ(update_voice_snippet(list, "snip_9", "three", "x").error(), "Snippet not found: snip_9");
  // Ids are compared exactly and not trimmed; the second space in the message belongs to the id.
  EXPECT_EQ(update_voice_snippet(list, " snip_1", "three", "x").error(), "Snippet not found:  snip_1");
  EXPECT_EQ(update_voice_snippet(list, "snip_1", "three", " ").error(), "Expansion cannot be empty");
  EXPECT_EQ(list, before);
}

TEST(VoiceSnippets, RemovingNeedsAnExactId) {
  // Two snippets share the id "a", and removing that id takes both of them out.
  VoiceSnippets list{{"a", "one", "1"}, {"b", "two", "2"}, {"a", "three", "3"}};
  EXPECT_EQ(remove_voice_snippet(list, "A").error(), "Snippet not found: A");
  EXPECT_EQ(list.size(), 3u);
  ASSERT_TRUE(remove_voice_snippet(list, "a").is_ok());
  EXPECT_EQ(list, (VoiceSnippets{{"b", "two", "2"}}));
}

TEST(VoiceSnippets, AWorkspaceSyncReplacesOnlyWorkspaceSnippets) {
  const VoiceSnippets start{{"workspace:old", "old", "gone"}, {"snip_1", "hello", "mine"}, {"snip_2", "bye", "mine too"}};
  VoiceSnippets list = start;
  // Old workspace snippets go, user snippets keep their order, and the incoming ones follow
  // trimmed and in the order given, "workspace:b" before "workspace:a". The incoming trigger
  // "hello" is also a user's trigger and is still accepted, so duplicates are refused only within
  // the incoming list.
  ASSERT_TRUE(sync_workspace_voice_snippets(list, {{"workspace:b", " hello ", " theirs "}, {"workspace:a", "x", "y"}})
                  .is_ok());
  EXPECT_EQ(list, (VoiceSnippets{{"snip_1", "hello", "mine"},
                                 {"snip_2", "bye", "mine too"},
                                 {"workspace:b", "hello", "theirs"},
                                 {"workspace:a", "x", "y"}}));
  // An empty list is a valid sync and removes every workspace snippet.
  ASSERT_TRUE(sync_workspace_voice_snippets(list, {}).is_ok());
  EXPECT_EQ(list, (VoiceSnippets{{"snip_1", "hello", "mine"}, {"snip_2", "bye", "mine too"}}));

  struct Case {
    VoiceSnippets incoming;
    const char* message;
  };
  // The prefix must match exactly, so neither a capital nor a leading space passes. Duplicate ids
  // are compared as written, while triggers are trimmed and lower-cased first: "Sign" and " SIGN"
  // collide.
  const Case refused[] = {
      {{{"Workspace:a", "x", "y"}}, "Workspace-managed snippet ids must start with 'workspace:'"},
      {{{" workspace:a", "x", "y"}}, "Workspace-managed snippet ids must start with 'workspace:'"},
      {{{"workspace:a", "x", "y"}, {"workspace:a", "z", "y"}}, "Duplicate workspace snippet id 'workspace:a'"},
      {{{"workspace:a", "Sign", "y"}, {"workspace:b", " SIGN", "y"}}, "Duplicate workspace snippet trigger 'SIGN'"},
      {{{"workspace:a", "x", "y"}, {"workspace:b", "", "y"}}, "Trigger cannot be empty"},
  };
  for (const Case& c : refused) {
    // Starts from a list that still holds an old workspace snippet, so a sync that removed old
    // ones before checking the new ones would show up as a change.
    VoiceSnippets unchanged = start;
    auto outcome = sync_workspace_voice_snippets(unchanged, c.incoming);
    ASSERT_TRUE(outcome.is_err()) << c.message;
    EXPECT_EQ(outcome.error(), c.message);
    EXPECT_EQ(unchanged, start);
  }
}

TEST(VoiceSnippets, TheListStaysWithinItsCountAndByteBoundsButMayAlwaysShrink) {
  const std::string many = "Too many voice snippets (max 100)";
  const std::string large = "Voice snippets exceed the 32768 byte limit";
  // 100 snippets whose texts take nearly the whole byte bound: quotes take
  // two bytes each in the record.
  VoiceSnippets list;
  for (int i = 0; i < 100; ++i) {
    const std::string trigger = "t" + std::to_string(i);
    // 150 quotes become 300 bytes once escaped, so 100 expansions take 30000 of the 32768 bytes
    // and leave 2768 for everything else that is counted.
    const std::string expansion(150, '"');
    ASSERT_TRUE(add_voice_snippet(list, trigger, expansion, static_cast<std::uint64_t>(i)).is_ok()) << i;
  }
  // Both bounds are now nearly or exactly reached; each case below starts from a copy of this
  // list.
  const VoiceSnippets full = list;
  struct Case {
    const char* name;
    std::function<Result<void>(VoiceSnippets&)> change;
    std::string message;  // empty: accepted
  };
  // The count covers user and workspace snippets together, so one workspace snippet beside 100
  // others is too many. The longer expansion swaps 300 escaped bytes for 1000 and breaks the byte
  // bound at an unchanged count. The list of 101 repeats a single id, yet the count is what gets
  // reported, so the size is checked before duplicates.
  const Case cases[] = {
      {"one more",
       [](VoiceSnippets& l) -> Result<void> {
         auto added = add_voice_snippet(l, "t100", "x", 100);
         // Adding returns the new snippet, so its result is reduced to success or error to fit the
         // common signature.
         if (added.is_err()) return std::move(added).take_error();
         return ok();
       },
       many},
      {"a longer expansion",
       [](VoiceSnippets& l) { return update_voice_snippet(l, l[0].id, "t0", std::string(1000, 'x')); }, large},
      {"a shorter expansion", [](VoiceSnippets& l) { return update_voice_snippet(l, l[0].id, "t0", "x"); }, ""},
      {"a workspace snippet beside them",
       [](VoiceSnippets& l) { return sync_workspace_voice_snippets(l, {{"workspace:a", "w", "y"}}); }, many},
      {"a workspace list longer than the bound",
       [](VoiceSnippets& l) { return sync_workspace_voice_snippets(l, VoiceSnippets(101, {"workspace:a", "w", "y"})); },
       many},
      {"removing one", [](VoiceSnippets& l) { return remove_voice_snippet(l, l[0].id); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    list = full;
    auto outcome = c.change(list);
    if (c.message.empty()) {
      EXPECT_TRUE(outcome.is_ok()) << outcome.error();
    } else {
      ASSERT_TRUE(outcome.is_err());
      EXPECT_EQ(outcome.error(), c.message);
      // A change refused for size must leave the list as it was, not partly edited.
      EXPECT_EQ(list, full);
    }
  }

  // A list stored beyond the bounds earlier is still edited downwards.
  VoiceSnippets oversized(120, {"snip_x", "x", std::string(400, 'a')});
  // Distinct triggers keep the duplicate check out of the way, so only the size rules decide.
  for (std::size_t i = 0; i < oversized.size(); ++i) oversized[i].trigger = "o" + std::to_string(i);
  // The list is over both bounds, with 120 snippets and at least 48000 bytes, and stays so after
  // this edit; it passes because the list gets smaller.
  EXPECT_TRUE(update_voice_snippet(oversized, "snip_x", "o0", "short").is_ok());
  // Growing "short" to 900 bytes is refused, and with the byte message: an update leaves the count
  // of 120 alone, so the count bound does not come into play.
  EXPECT_EQ(update_voice_snippet(oversized, "snip_x", "o0", std::string(900, 'a')).error(), large);
}

}  // namespace
}  // namespace brindlow::commands::learning
