/*
 * Pins the exact text that the English clean-up pass gives back for recognised speech: fillers,
 * stutters, misheard phrases, spoken numbers, times, units and spacing. Tables pair an input with
 * its expected output and go through the whole pass, while the stutter step also gets a table of
 * its own. Some repairs depend on an environment variable shared by the whole process, so the
 * tests that compare both states set it themselves. The last test runs the pass from several
 * threads at once and then looks at the compile counts of the patterns they share.
 */
#include <gtest/gtest.h>

#include <barrier>
#include <cstdlib>
#include <thread>
#include <vector>

#include "text/parakeet_text/english.h"
#include "text/parakeet_text/patterns.h"

namespace brindlow::text::parakeet_text {
namespace {

// One input and the exact text it must become. A row with the same text on both sides guards
// speech that the rules must leave alone, so a pattern made wider by mistake fails there.
struct EnglishCase {
  const char* in;
  const char* out;
};

// Tests set and unset this variable in their own process. A value left behind would carry over
// into the tests that run after it, so whoever sets it has to unset it at the end.
constexpr const char* TARGETED_SWITCH = "BRINDLOW_ENABLE_TARGETED_ENGLISH_PARAKEET_REWRITES";

// The switch is cleared first because the shell that starts the tests may have set it. With it on,
// "10.2 n router" turns into "802.11n router", while this table expects "ten point two n" to stop
// at "10.2 n".
TEST(EnglishArtifacts, WholePass) {
  ::unsetenv(TARGETED_SWITCH);
  // Rows often stand next to a near neighbour that must not change, so keep both when editing a
  // rule. In "so w we start" the w goes because "we" begins with it; in "press m mute" the m stays
  // although "mute" begins with it. Number words join only when nothing parts them: "two two five"
  // gives 225, but "one, two, three, four" stays in words. Likewise "at nine thirty" becomes 9:30,
  // while "nine. Thirty people" is two sentences and no time.
  const EnglishCase cases[] = {
      // Stray letters.
      {"opening the file", "opening the file"},
      // A lone letter is noise only as the first sound of the word after it;
      // keys, names, grades, roads and spelled letters stay.
      {"so w we start", "so we start"},
      {"f for the record", "for the record"},
      {"f hello", "f hello"},
      {"so m then w now", "so m then w now"},
      {"Press m to mute.", "Press m to mute."},
      {"press m mute", "press m mute"},
      {"The F key is stuck.", "The F key is stuck."},
      {"Take the M 4 motorway.", "Take the M 4 motorway."},
      {"Take the M4 motorway.", "Take the M4 motorway."},
      {"He got a p in maths.", "He got a p in maths."},
      {"Spell it w w p.", "Spell it w w p."},
      {"o p q", "o p q"},
      {"if you", "if you"},
      // Misheard phrases, case-insensitive, at word boundaries.
      {"in one. And more", "in one. And more"},
      {"Numbers 1 1 1 2 and 06 06 06", "Numbers 1 1 1 2 and 06 06 06"},
      {"Background nose again", "background noise again"},
      {"small amount of mombian sound changes", "a small amount of ambient sound changes"},
      {"pronunch test, pronunciation", "pronunciation test, pronunciation"},
      // Fillers: the filler goes, the characters around it stay.
      {"um, so uh yes", "so yes"},
      {"uh um yes", "yes"},
      {"hmm. Okay", "Okay"},
      {"Um, I think so.", "I think so."},
      {"Well, um, I guess so.", "Well, I guess so."},
      {"Uh-huh, that's right.", "Uh-huh, that's right."},
      {"a 5 mm screw", "a 5 mm screw"},
      {"Ben will join the call.", "Ben will join the call."},
      {"My nan is visiting us.", "My nan is visiting us."},
      // Written addresses stay as they are: nothing downstream would write a
      // spoken form back.
      {"Send it to john.smith@example.com.", "Send it to john.smith@example.com."},
      {"Visit www.brindlow.com.", "Visit www.brindlow.com."},
      {"Write to john.smith@brindlow.com today", "Write to john.smith@brindlow.com today"},
      {"see brindlow.com/help", "see brindlow.com/help"},
      {"john.smith at brindlow.com", "john.smith at brindlow.com"},
      {"Mail anna.berg at brindlow.com or john.smith", "Mail anna.berg at brindlow.com or john.smith"},
      {"umbrella and hummus", "umbrella and hummus"},
      // Stutters and spaces.
      {"the the the cat", "the cat"},
      {"Yes, yes", "Yes, yes"},
      {"Really really?", "Really really?"},
      {"Really really really?", "Really really really?"},
      {"one one", "one one"},
      {"two two five", "225"},
      {"two oh oh five", "2005"},
      {"Hello , world !", "Hello, world!"},
      {"Line one\nLine two", "Line one Line two"},
      {"", ""},
      {" \t\n", ""},
      // Numbers, units and frequencies written as digits.
      {"meet at 10 :30", "meet at 10:30"},
      {"meet at 10 : 30", "meet at 10:30"},
      {"up 50 %", "up 50%"},
      {"2.4 ghz", "2.4GHz"},
      {"2.4 g h z", "2.4GHz"},
      {"5 G.H.Z band", "5GHz band"},
      {"two point four ghz", "2.4GHz"},
      {"five point oh ghz", "5.0GHz"},
      {"five point eight GHZ", "5.8GHz"},
      {"eight oh two point eleven ac", "802.11ac"},
      {"eight zero two dot one one g", "802.11g"},
      {"ten point two n", "10.2 n"},
      {"my pin is one two three four.", "my pin is 1234."},
      {"at three thirty pm", "at 3:30 pm"},
      {"march twenty first twenty twenty four", "March 21 2024"},
      {"three point one four", "3.14"},
      // Punctuation keeps words apart: no rule joins or drops a word across a
      // sentence mark or a comma, and what a consumed word carried stays.
      {"Oh, oh, oh, I almost forgot", "Oh, oh, oh, I almost forgot"},
      {"oh oh I almost forgot", "oh oh I almost forgot"},
      {"oh oh oh I almost forgot", "oh oh oh I almost forgot"},
      {"Oh, two oh oh five", "Oh, 2005"},
      {"call oh oh seven", "call 007"},
      {"It is what it is. Is that clear?", "It is what it is. Is that clear?"},
      {"It is what it is . Is that clear ?", "It is what it is. Is that clear?"},
      {"we met at nine. Thirty people showed up", "we met at nine. Thirty people showed up"},
      {"we met at nine . Thirty people showed up", "we met at nine. Thirty people showed up"},
      {"call at five; thirty minutes later", "call at five; 30 minutes later"},
      {"count them: one, two, three, four", "count them: one, two, three, four"},
      {"was it one? Two five four", "was it one? 254"},
      {"at nine thirty. See you", "at 9:30. See you"},
      {"three fifteen pm, don't", "3:15 pm, don't"},
      {"the code is (one two three)", "the code is (123)"},
      {"no. One two", "no. One two"},
      // The wireless repair: only 802.11 forms, and the space after stays.
      {"eight oh two point one one and more", "802.11 and more"},
      {"eight oh two point eleven n router", "802.11n router"},
      {"prices went up 10.2 a day", "prices went up 10.2 a day"},
      {"version 1.10.2b", "version 1.10.2b"},
      // Invalid UTF-8 never fails the pass.
      {"caf\xC3 background nose", "caf\uFFFD background noise"},
  };
  // EXPECT_EQ does not stop the loop, so one run reports each row that broke, and the printed
  // input tells which row it was.
  for (const auto& c : cases) EXPECT_EQ(normalize_parakeet_english_artifacts(c.in), c.out) << c.in;
}

// A phrase repair whose pattern is also ordinary grammatical English runs only
// behind the switch; one whose pattern holds a non-word or an impossible
// phrase always runs.
TEST(EnglishArtifacts, TargetedRewritesOnlyWhenSwitchedOn) {
  // The same input with its result for each state of the switch. Where off and on are equal,
  // either the repair does not depend on the switch or no rewrite applies, as with the plural in
  // "we met in small rooms".
  struct SwitchCase {
    const char* in;
    const char* off;
    const char* on;
  };
  // The on column records what a pattern literally does, also where that spoils a good sentence:
  // "add 10.2 g of flour" becomes "add 802.11g of flour". Such rows show why the pattern must not
  // run by default. When a repair moves to the other side of the switch, its off text has to
  // change with it.
  const SwitchCase cases[] = {
      {"my old place", "my old place", "my odd places"},
      {"I still catch the bus", "I still catch the bus", "I still catches the bus"},
      {"an answer engine", "an answer engine", "an entire ending"},
      {"the transcripts stay local", "the transcripts stay local", "the transcript stays local"},
      {"Chen King called", "Chen King called", "chunking called"},
      {"slow and unstable", "slow and unstable", "slow understandable"},
      {"I miss your room", "I miss your room", "I messy room"},
      {"we did it all in one.", "we did it all in one.", "we did it all in one continuous flow."},
      {"water drops on the microphone", "water drops on the microphone", "water drops once the microphone"},
      {"sit further the microphone", "sit further the microphone", "sit farther from the microphone"},
      {"No no so we send it", "No no so we send it", "no, sorry, send it"},
      {"and the check whether app works", "and the check whether app works", "and check whether the app works"},
      // The brand, the wireless misreading and the inserted small words: each
      // pattern is also a sentence someone says.
      {"open i said", "open i said", "OpenAI said"},
      {"Is the door open? Open I wonder", "Is the door open? Open I wonder", "Is the door open? OpenAI wonder"},
      {"the door was open i think", "the door was open i think", "the door was OpenAI think"},
      {"the 10.2g router", "the 10.2g router", "the 802.11g router"},
      {"10.2 n router", "10.2 n router", "802.11n router"},
      {"add 10.2 g of flour", "add 10.2 g of flour", "add 802.11g of flour"},
      {"send the report the client", "send the report the client", "send the report to the client"},
      {"forward it the product team today", "forward it the product team today",
       "forward it to the product team today"},
      {"say in the email that the client wants more", "say in the email that the client wants more",
       "say in the email that to the client wants more"},
      {"that more useful than before", "that more useful than before", "that is more useful than before"},
      {"I find it more useful than a map", "I find it more useful than a map",
       "I find it is more useful than a map"},
      {"nothing made this less likely than rain", "nothing made this less likely than rain",
       "nothing made this is less likely than rain"},
      {"talk in noisy room", "talk in noisy room", "talk in a noisy room"},
      {"light from empty space", "light from empty space", "light from a empty space"},
      {"we met in small rooms", "we met in small rooms", "we met in small rooms"},
      {"kids play in busy environment", "kids play in busy environment", "kids play in a busy environment"},
      {"from less ideal environment", "from less ideal environment", "from a less ideal environment"},
      // Always on.
      {"small amount of mombian sound changes", "a small amount of ambient sound changes",
       "a small amount of ambient sound changes"},
      {"pronunch", "pronunciation", "pronunciation"},
      {"background nose", "background noise", "background noise"},
      {"fast earth speech", "faster speech", "faster speech"},
  };
  // A value that is not recognised, such as "maybe", counts as off, the same as no variable at
  // all. The cast is needed because a bare nullptr and the string literals would give the list no
  // common type to deduce.
  for (const char* off : {static_cast<const char*>(nullptr), "0", "off", "maybe"}) {
    // setenv needs a real string, so the null entry unsets the variable instead. The last
    // argument, 1, overwrites the value of the round before; with 0 the first value would stay for
    // the whole loop.
    if (off) ::setenv(TARGETED_SWITCH, off, 1); else ::unsetenv(TARGETED_SWITCH);
    EXPECT_FALSE(targeted_english_rewrites_enabled()) << (off ? off : "unset");
    for (const auto& c : cases) EXPECT_EQ(normalize_parakeet_english_artifacts(c.in), c.off) << c.in;
  }
  // Read on every call: no restart needed.
  for (const char* on : {"1", " TRUE ", "on", "yes"}) {
    ::setenv(TARGETED_SWITCH, on, 1);
    // " TRUE " passes only if the value is trimmed and compared without regard to case.
    EXPECT_TRUE(targeted_english_rewrites_enabled()) << on;
    // These same inputs have just gone through with the switch off, so remembering the switch or a
    // result from an earlier call would fail here.
    for (const auto& c : cases) EXPECT_EQ(normalize_parakeet_english_artifacts(c.in), c.on) << c.in;
  }
  ::unsetenv(TARGETED_SWITCH);
}

// Runs the stutter step alone, so number words must come out as words. The whole pass has to turn
// "two two five" into 225, and a "two" dropped as a stutter would lose a digit of it.
TEST(EnglishArtifacts, StutterPassKeepsNumberWords) {
  // A pair is cut only for words that cannot properly stand twice: "to to" shrinks, "had had" does
  // not. A third repeat does not make a word a stutter either, so "Knock knock knock." stays
  // whole. A comma between the repeats goes with them, but a bracket on the first word is kept:
  // "(the) the cat" becomes "(the) cat". Digits, times and the spoken zeros "oh" and "o" stay
  // however often they repeat.
  const EnglishCase cases[] = {
      {"the the the cat", "the cat"},
      {"Yes, yes", "Yes, yes"},
      {"Yes, yes, yes", "Yes, yes, yes"},
      // The comma between a word and its repeat goes with the repeat.
      {"I, I think so", "I think so"},
      {"Lisp, Lisp, Lisp Machine", "Lisp, Lisp, Lisp Machine"},
      {"(the) the cat", "(the) cat"},
      // Only words that cannot stand twice are stutters as a pair.
      {"We went to to the shop", "We went to the shop"},
      {"I I think so", "I think so"},
      {"she had had enough", "she had had enough"},
      {"I know that that is true.", "I know that that is true."},
      {"What he did did not matter.", "What he did did not matter."},
      {"Knock knock.", "Knock knock."},
      {"Now now, calm down.", "Now now, calm down."},
      {"Knock knock knock.", "Knock knock knock."},
      {"I I I think so", "I think so"},
      {"the, the cat", "the cat"},
      {"two two five", "two two five"},
      {"two oh oh five", "two oh oh five"},
      {"room o o seven", "room o o seven"},
      {"Hello ... ... world", "Hello ... ... world"},
      {"go, ... go", "go, ... go"},
      {"Oh, oh, oh, I almost forgot", "Oh, oh, oh, I almost forgot"},
      {"oh oh seven", "oh oh seven"},
      {"It is what it is. Is that clear?", "It is what it is. Is that clear?"},
      {"Well well! well", "Well well! well"},
      {"yes (yes) no", "yes (yes) no"},
      {"thousand thousand", "thousand thousand"},
      {"code 1 1 1 2", "code 1 1 1 2"},
      {"call 06 06 06 12 34", "call 06 06 06 12 34"},
      {"at 10:30 10:30", "at 10:30 10:30"},
  };
  for (const auto& c : cases) EXPECT_EQ(remove_stuttered_words(c.in), c.out) << c.in;
}

// The patterns are shared between callers, so threads that meet on a pattern not yet compiled must
// end up with a single compilation and the same text.
TEST(EnglishArtifacts, ConcurrentFirstUseCompilesEachPatternOnce) {
  constexpr int THREADS = 8;
  // The count must equal the number of threads that wait on it. The main thread does not wait, so
  // it is not counted; with a higher count the workers would never be released and the joins below
  // would hang.
  std::barrier start(THREADS);
  // Sized before the threads start, so each one writes its own element without a lock and the
  // vector never reallocates under them.
  std::vector<std::string> results(THREADS);
  std::vector<std::thread> threads;
  for (int i = 0; i < THREADS; ++i) {
    // The index is captured by value because the loop goes on changing it while threads start. The
    // rest is captured by reference and outlives the threads, which are joined below.
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      // One sentence meets several kinds of rule: "um" goes, "nose" becomes "noise", "three
      // thirty" becomes 3:30, "the the" shrinks to one and the space before the full stop closes
      // up. The pass also reads the environment here, so nothing may call setenv while the threads
      // run.
      results[i] = normalize_parakeet_english_artifacts("um background nose at three thirty pm with the the cat .");
    });
  }
  // Joining makes the workers' writes visible to this thread, so the results and counters may be
  // read only after it.
  for (auto& t : threads) t.join();
  for (const auto& r : results) EXPECT_EQ(r, "background noise at 3:30 pm with the cat.");
  // The sentence does not match all of these patterns, yet each must be compiled by now: the pass
  // has to try a pattern on the text to learn that it does not match.
  for (const auto* p : {&F02_PATTERN, &BACKGROUND_NOSE_PATTERN, &PUNCT_SPACE_PATTERN,
                        &GHZ_WORD_58_PATTERN, &PRONUNCH_PATTERN}) {
    EXPECT_TRUE(p->is_compiled()) << p->pattern();
    // If each thread compiled for itself, the count could reach 8.
    EXPECT_EQ(p->compile_count(), 1) << p->pattern();
  }
}

}  // namespace
}  // namespace brindlow::text::parakeet_text
