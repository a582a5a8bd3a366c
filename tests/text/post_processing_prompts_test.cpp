/*
 * Holds the prompt texts and the order in which they are put together. The stored blocks are
 * checked by byte and line counts, while the composers are compared with strings built from those
 * same blocks, so a block that changes length fails the table and most composition checks follow
 * the new text. Two layouts appear: the ordinary one opens with the base prompt and puts the task
 * after it, the conservative one opens with the task.
 */
#include "text/post_processing_prompts.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace brindlow::text::post_processing {
namespace {

using context::AppContextCategory;

// Adds one for the last line, which has no line feed: "a\nb" gives 2. A closing line feed would
// count as an extra empty line.
std::size_t block_line_count(std::string_view block) {
  return static_cast<std::size_t>(std::count(block.begin(), block.end(), '\n')) + 1;
}

TEST(PromptBlocks, ByteLengthsAndLineCounts) {
  struct Case {
    const char* name;
    std::string_view block;
    // Counts UTF-8 bytes, not characters, so an em dash adds three.
    std::size_t bytes;
    std::size_t lines;  // counted by line feeds + 1
  };
  const Case cases[] = {
      {"standard", STANDARD_POST_PROCESS_PROMPT, 937, 15},
      {"fidelity", FIDELITY_FIRST_RULES, 1462, 12},
      {"conservative", CONSERVATIVE_EDITOR_PROMPT, 588, 11},  // two leading line feeds, 9 lines
      {"conservative action", CONSERVATIVE_ACTION_EDITOR_PROMPT, 691, 12},
      {"action processor", ACTION_PROCESSOR_PROMPT, 655, 13},
      {"action constraints", ACTION_CONSTRAINTS, 765, 8},  // one leading line feed, 7 lines
      {"email rules", EMAIL_RULES, 602, 6},
      {"crm rules", CRM_NOTE_RULES, 314, 4},
      {"summary rules", SUMMARY_RULES, 284, 4},
      {"email fallback", EMAIL_AUTO_FALLBACK_PROMPT, 790, 17},
      {"voice to code", VOICE_TO_CODE_SYSTEM_PROMPT, 741, 9},
      {"default task", DEFAULT_TASK, 22, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.block.size(), c.bytes) << c.name;
    EXPECT_EQ(block_line_count(c.block), c.lines) << c.name;
    EXPECT_NE(c.block.back(), '\n') << c.name;
  }
  // These line feeds are the blank line between the task and the prompt; the conservative composer
  // adds no separator of its own there.
  EXPECT_EQ(CONSERVATIVE_EDITOR_PROMPT.substr(0, 2), "\n\n");
  // The action variant starts with the whole conservative prompt, so an edit there changes both;
  // only the last 103 of its 691 bytes are its own.
  EXPECT_EQ(CONSERVATIVE_ACTION_EDITOR_PROMPT.substr(0, CONSERVATIVE_EDITOR_PROMPT.size()),
            CONSERVATIVE_EDITOR_PROMPT);
  EXPECT_EQ(ACTION_CONSTRAINTS.substr(0, 13), "\nCONSTRAINTS:");
}

TEST(PromptBlocks, ContextHintsAndLanguageNames) {
  EXPECT_EQ(app_context_hint(AppContextCategory::Chat),
            "Context: chat message \xE2\x80\x94 casual tone, light punctuation, conversational style.");
  EXPECT_EQ(app_context_hint(AppContextCategory::Email).size(), 154u);
  for (auto none : {AppContextCategory::Code, AppContextCategory::Browser, AppContextCategory::Unknown})
    EXPECT_TRUE(app_context_hint(none).empty());
  // Codes match exactly, case and region included: "FR" and "fr-CA" get the fallback, which is
  // worded to fit inside a sentence.
  const std::pair<const char*, const char*> names[] = {
      {"fr", "French"},
      {"zh-Hans", "Chinese (Simplified)"},
      {"zh-Hant", "Chinese (Traditional)"},
      {"uk", "Ukrainian"},
      {"FR", "the language used by the speaker"},
      {"zh-hans", "the language used by the speaker"},
      {"fr-CA", "the language used by the speaker"},
      {"auto", "the language used by the speaker"},
      {"", "the language used by the speaker"},
  };
  for (const auto& [code, name] : names) EXPECT_EQ(language_code_to_name(code), name) << code;
  EXPECT_EQ(language_correction_hint("French"),
            "CRITICAL: The user speaks French. Some words or phrases in the input may be in the wrong language "
            "(e.g. English instead of French). Translate those portions back to French before doing anything "
            "else.");
  EXPECT_EQ(post_process_mode_name(PostProcessMode::SkipForCodeContext), "SkipForCodeContext");
}

TEST(PromptText, PlaceholderAndInvisibleCharacters) {
  // Trimming has to follow the removal of the placeholder, or the space after the colon would
  // remain.
  EXPECT_EQ(build_system_prompt("  Fix this: ${output}  "), "Fix this:");
  EXPECT_EQ(build_system_prompt("${output}"), "");
  // Both placeholders go, but inner spaces are not collapsed, so the two around the first one
  // stay.
  EXPECT_EQ(build_system_prompt("a ${output} b ${output}"), "a  b");
  // Ordinary spaces at the ends are kept. The literals are split because a hex escape takes in
  // every hex digit after it, and "b" or "c" would be read as part of the byte.
  EXPECT_EQ(strip_invisible_chars(" a\xE2\x80\x8B" "b\xE2\x80\x8C\xE2\x80\x8D\xEF\xBB\xBF" "c "), " abc ");
  // Word joiner and soft hyphen stay.
  EXPECT_EQ(strip_invisible_chars("a\xE2\x81\xA0" "b\xC2\xAD"), "a\xE2\x81\xA0" "b\xC2\xAD");
}

TEST(ComposeSystemPrompt, DropsBlankPartsAndAddsTheTask) {
  EXPECT_EQ(compose_system_prompt("  base ", "   ", {" ", "\n\t", " one "}), "base\n\none");
  // An empty base is not dropped like a blank part: the separator before the task block still
  // comes first.
  EXPECT_EQ(compose_system_prompt("", " do it ", {}), "\n\nTASK INSTRUCTION:\ndo it");
  EXPECT_EQ(compose_system_prompt("b", "t", {"x", "y"}), "b\n\nx\n\ny\n\nTASK INSTRUCTION:\nt");
}

TEST(ComposeSystemPrompt, StandardFormForOrdinaryAndConservativeModels) {
  const std::string hint = language_correction_hint("French");
  const std::string chat(app_context_hint(AppContextCategory::Chat));
  const std::string ordinary =
      compose_standard_system_prompt_for_model(" Clean up ", {FIDELITY_FIRST_RULES, hint, chat}, "gpt-4o-mini");
  EXPECT_EQ(ordinary, std::string(STANDARD_POST_PROCESS_PROMPT) + "\n\n" + std::string(FIDELITY_FIRST_RULES) +
                          "\n\n" + hint + "\n\n" + chat + "\n\nTASK INSTRUCTION:\nClean up");
  // An empty task adds no task block for an ordinary model...
  EXPECT_EQ(compose_standard_system_prompt_for_model("", {FIDELITY_FIRST_RULES}, "m"),
            std::string(STANDARD_POST_PROCESS_PROMPT) + "\n\n" + std::string(FIDELITY_FIRST_RULES));
  // ...and the default task for the conservative one, which also wins when padded.
  const std::string conservative = compose_standard_system_prompt_for_model("", {}, "  llama-3.3-70b-versatile ");
  EXPECT_EQ(conservative, "TASK:\nReturn the text as-is." + std::string(CONSERVATIVE_EDITOR_PROMPT));
  // 6 bytes of "TASK:\n", 22 of the default task, 2 line feeds and "You" make 33.
  EXPECT_EQ(conservative.substr(0, 33), "TASK:\nReturn the text as-is.\n\nYou");
  EXPECT_EQ(compose_standard_system_prompt_for_model("t", {FIDELITY_FIRST_RULES}, "llama-3.3-70b-versatile"),
            "TASK:\nt" + std::string(CONSERVATIVE_EDITOR_PROMPT) + "\n\n" + std::string(FIDELITY_FIRST_RULES));
  // The model name is trimmed but not case-folded, so this one gets the ordinary layout; a
  // conservative result would open with "TASK:".
  EXPECT_EQ(compose_standard_system_prompt_for_model("t", {}, "LLAMA-3.3-70B-VERSATILE").substr(0, 20),
            STANDARD_POST_PROCESS_PROMPT.substr(0, 20));
  EXPECT_EQ(build_standard_post_process_system_prompt("Fix ${output}"),
            std::string(STANDARD_POST_PROCESS_PROMPT) + "\n\n" + std::string(FIDELITY_FIRST_RULES) +
                "\n\nTASK INSTRUCTION:\nFix");
}

TEST(ActionSystemPrompt, RuleBlocksByKeyword) {
  const std::string head = std::string(ACTION_PROCESSOR_PROMPT) + "\n\n" + std::string(FIDELITY_FIRST_RULES);
  // Without an instruction, or with a blank one, the default task is used and ACTION_CONSTRAINTS
  // is left out.
  EXPECT_EQ(build_action_system_prompt(std::nullopt), head + "\n\nTASK INSTRUCTION:\nReturn the text as-is.");
  EXPECT_EQ(build_action_system_prompt(std::string("  ")), head + "\n\nTASK INSTRUCTION:\nReturn the text as-is.");
  EXPECT_EQ(build_action_system_prompt(std::string(" Translate ")),
            head + "\n\nTASK INSTRUCTION:\nTranslate" + std::string(ACTION_CONSTRAINTS));

  const std::string email(EMAIL_RULES), crm(CRM_NOTE_RULES), summary(SUMMARY_RULES);
  struct Case {
    const char* instruction;
    std::vector<std::string> blocks;
  };
  // Blocks come in a fixed order, email, CRM, summary, even where the instruction names the
  // summary first. Keywords ignore ASCII case, as "Email" and "Resume" show, but the capital
  // accented letters of the fourth row do not match their small forms.
  const Case cases[] = {
      {"Write a summary of stats for the CRM as an Email", {email, crm, summary}},
      {"Send on WhatsApp", {crm}},
      {"Summarise it", {}},
      {"R\xC3\x89SUM\xC3\x89", {}},
      {"un r\xC3\xA9sum\xC3\xA9", {summary}},
      {"Resume", {summary}},
      {"take a note", {crm}},
  };
  for (const Case& c : cases) {
    std::string expected = head;
    for (const auto& block : c.blocks) expected += "\n\n" + block;
    // The instruction keeps its own capitals in the task, whatever case the keyword search used.
    expected += "\n\nTASK INSTRUCTION:\n" + std::string(c.instruction) + std::string(ACTION_CONSTRAINTS);
    EXPECT_EQ(build_action_system_prompt(std::string(c.instruction)), expected) << c.instruction;
  }
  // Here the task leads and ACTION_CONSTRAINTS does not follow it, unlike in the ordinary action
  // prompt.
  EXPECT_EQ(build_conservative_action_system_prompt(std::string(" Shorten ")),
            "TASK:\nShorten" + std::string(CONSERVATIVE_ACTION_EDITOR_PROMPT));
  EXPECT_EQ(build_conservative_action_system_prompt(std::nullopt),
            "TASK:\nReturn the text as-is." + std::string(CONSERVATIVE_ACTION_EDITOR_PROMPT));
}

}  // namespace
}  // namespace brindlow::text::post_processing
