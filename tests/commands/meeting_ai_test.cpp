// Titles, summaries, action items and chapter titles of notes and meetings
// through the real post-processing runner against the language-model
// stand-in, which records what it receives; a real meetings database.
#include "commands/meeting_ai.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <thread>

#include "dictation/post_processing_fixture.h"
#include "security/secret_store.h"
#include "support/loopback_http_server.h"

namespace brindlow::commands {
namespace {

using stores::MeetingSegmentEntry;

class MeetingAiTest : public ::testing::Test, protected dictation::post_processing_tests::PostProcessingFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(secure->set_secret_value(security::post_process_api_key_account("custom"), "sk-test").is_ok());
    // The stored record keeps only the built-in providers; the stand-in is
    // handed in the way a tool would.
    context.settings = [this] {
      // The body runs when a request asks for settings, not here, so set_language and tweak still
      // take effect after SetUp.
      auto s = settings::get_settings(app);
      const auto snap = snapshot();
      s.post_process_providers = snap.post_process_providers;
      s.post_process_provider_id = snap.post_process_provider_id;
      s.post_process_models = snap.post_process_models;
      s.post_process_api_keys = snap.post_process_api_keys;
      s.selected_language = language_;
      // Applied last and in order, so that a test's change wins over the provider fields copied
      // above.
      for (const auto& change : tweaks_) change(s);
      return s;
    };
    auto m = stores::MeetingManager::create({paths.data_dir, clock});
    ASSERT_TRUE(m.is_ok()) << m.error();
    meetings = *m;
    // Opened on the same data directory as the meetings. The tests rely on this: notes and
    // meetings lie in one `meetings` table, so one trigger or renamed column affects both.
    auto n = stores::NoteManager::create({paths.data_dir, clock});
    ASSERT_TRUE(n.is_ok()) << n.error();
    notes = *n;
    context.app = app;
    context.meetings = meetings;
    context.notes = notes;
    context.clock = clock;
  }

  // Appends the lines as given, without adding line breaks, at 0, step_ms, 2 * step_ms and so on.
  // The default step stays far below the 90,000 ms gap that would split a chapter.
  std::int64_t meeting_with(const std::vector<std::string>& lines, std::int64_t step_ms = 1000) {
    auto made = meetings->create_meeting("Old title", "zoom");
    EXPECT_TRUE(made.is_ok());
    std::int64_t t = 0;
    for (const auto& line : lines) {
      EXPECT_TRUE(meetings->append_segment_with_speaker(made->id, line, t, "").is_ok());
      t += step_ms;
    }
    return made->id;
  }
  std::int64_t note_with(const std::string& content) {
    auto made = notes->create_note("Old note", content);
    EXPECT_TRUE(made.is_ok());
    return made->id;
  }
  // For ids that exist: the result is dereferenced without a check.
  stores::MeetingEntry meeting(std::int64_t id) { return *meetings->get_meeting_by_id(id); }
  // Finds the note by walking the whole listing and returns a copy.
  stores::NoteEntry note(std::int64_t id) {
    // The listing is kept in a local: a range-for over `*notes->get_notes()`
    // walks a list whose Result is already gone.
    auto listed = notes->get_notes();
    EXPECT_TRUE(listed.is_ok()) << listed.error();
    for (auto& n : *listed) {
      if (n.id == id) return n;
    }
    // ASSERT macros need a function returning void, so a missing note is recorded as a failure
    // here and an empty entry returned.
    ADD_FAILURE() << "no note " << id;
    return {};
  }
  // Reads the latest chat request, so at least one must have been sent. The instruction is message
  // 0 and the text of the record is message 1.
  std::string sent_system() const {
    return stand_in.chat_requests().back().body["messages"][0]["content"].get<std::string>();
  }
  std::string sent_user() const {
    return stand_in.chat_requests().back().body["messages"][1]["content"].get<std::string>();
  }
  void set_language(const std::string& language) { language_ = language; }
  // A change to the record the requests use, on top of the earlier ones.
  void tweak(std::function<void(settings::AppSettings&)> change) { tweaks_.push_back(std::move(change)); }

  std::shared_ptr<stores::MeetingManager> meetings;
  std::shared_ptr<stores::NoteManager> notes;
  AiContext context;
  std::string language_ = "en";
  // Kept for the whole test. A test with several stages clears it between them, or earlier changes
  // would pile up.
  std::vector<std::function<void(settings::AppSettings&)>> tweaks_;
};

TEST(MeetingAiText, LanguageChoiceTitleCleaningAndChapterLines) {
  const std::string english(instruction_for(AiTask::MeetingTitle, "en"));
  // The instruction text still ends in its `${output}` placeholder here; it is gone by the time a
  // request is sent, which the title test below checks.
  EXPECT_EQ(english,
            "Generate a very short and clear title for this meeting. Maximum 6 words. No quotes, no ending "
            "punctuation, return only the title. ${output}");
  // A prefix of "fr" is enough, so regional codes and "french" all choose French.
  for (const char* french : {"fr", "fr-CA", "french"}) {
    EXPECT_EQ(instruction_for(AiTask::NoteSummary, french),
              "Resume le texte suivant en points clairs et actionnables. Garde uniquement l'essentiel. N'ajoute "
              "aucune introduction. ${output}") << french;
  }
  // The prefix is compared with case, so "FR" is not French. Whatever does not match falls back to
  // English, including "auto" and an empty setting.
  for (const char* other : {"FR", "f", "auto", "en", ""}) {
    EXPECT_EQ(instruction_for(AiTask::MeetingActions, other).substr(0, 36), "Extract the concrete decisions, acti")
        << other;
  }

  // Outer white space goes first, then quotes of both kinds from both ends, however many there
  // are: "\"'Nested'\"" loses two layers and three lone quotes leave nothing. The limit of six
  // words stands only in the instruction, so a seven-word reply is kept whole.
  const std::pair<const char*, const char*> titles[] = {
      {"  \"Budget review\"\n", "Budget review"},
      {"'Q3 plan'", "Q3 plan"},
      {"\"'Nested'\"", "Nested"},
      {"\" spaced \"", " spaced "},  // no trim after the quotes go
      {"\"\"\"", ""},
      {"One two three four five six seven", "One two three four five six seven"},
  };
  for (const auto& [reply, cleaned] : titles) EXPECT_EQ(clean_title(reply), cleaned) << reply;

  // Takes one title per line: the list marker, the carriage return and blank lines are dropped.
  EXPECT_EQ(parse_chapter_titles("1. Kick-off\r\n2) Budget review\n\n- Next steps\n"),
            (std::vector<std::string>{"Kick-off", "Budget review", "Next steps"}));
  // Leading digits go even without a dot, so "2024 roadmap" loses its year. The two escaped bytes
  // are a non-ASCII digit, U+0663, and are stripped like "3". A star is not treated as a marker,
  // and a line with nothing left, such as "...", gives no title.
  EXPECT_EQ(parse_chapter_titles("2024 roadmap\n* Starred\n\"Quoted\"\n\xd9\xa3. Arabic three\n  \n...\n"),
            (std::vector<std::string>{"roadmap", "* Starred", "Quoted", "Arabic three"}));
}

TEST(MeetingAiText, ChaptersSplitOnGapSizeAndLength) {
  // Sets only the time and the text, which are all these cases vary.
  auto seg = [](std::int64_t t, std::string content) {
    MeetingSegmentEntry s;
    s.timestamp_ms = t;
    s.content = std::move(content);
    return s;
  };
  // Five short segments: the fifth starts a second chapter.
  auto five = chapters_for_titles({seg(0, "a\n"), seg(10, "b"), seg(20, " "), seg(30, "d"), seg(40, "e")});
  ASSERT_EQ(five.size(), 2u);
  // The blank third segment adds no text but still counts towards the four, otherwise "e" would
  // have joined this chapter.
  EXPECT_EQ(five[0].text, "a b d");
  EXPECT_EQ(five[1].text, "e");
  // 90,000 ms apart stays together; 90,001 splits.
  EXPECT_EQ(chapters_for_titles({seg(0, "x"), seg(90'000, "y")}).size(), 1u);
  EXPECT_EQ(chapters_for_titles({seg(0, "x"), seg(90'001, "y")}).size(), 2u);
  // Over 260 bytes closes the chapter after that segment.
  EXPECT_EQ(chapters_for_titles({seg(0, std::string(261, 'x')), seg(1, "y")}).size(), 2u);
  // Exactly 260 bytes does not close the chapter, so the next segment still joins it.
  EXPECT_EQ(chapters_for_titles({seg(0, std::string(260, 'x')), seg(1, "y")}).size(), 1u);
  // The title made without a model is the first six words of the chapter's text, taken across
  // segments: four from the first and two from the second.
  auto titled = chapters_for_titles({seg(0, "one two three four"), seg(1, "five six seven eight"), seg(2, "  ")});
  ASSERT_EQ(titled.size(), 1u);
  EXPECT_EQ(titled[0].title, "one two three four five six");
  // Blank segments still form a chapter, but there are no words to take a title from, so the fixed
  // one is used.
  EXPECT_EQ(chapters_for_titles({seg(0, " "), seg(1, "\n")})[0].title, "Chapitre");
  EXPECT_TRUE(chapters_for_titles({}).empty());
}

// Every member behind one signature; the chapter titles joined by '|'.
using MeetingAiMemberFn = std::function<Result<std::string>(const AiContext&, std::int64_t)>;
// One row per command, so that each failure can be provoked in all of them by the same loop.
struct MeetingAiMember {
  const char* name;
  MeetingAiMemberFn run;
  // Chooses which id the member gets: a meeting's when true, a note's when false.
  bool meeting;
  const char* failure;  // its own text when the runner gives nothing
  // False for the chapter titles alone, which must therefore succeed where a refused write makes
  // the others fail.
  bool writes;
};

std::vector<MeetingAiMember> meeting_ai_members() {
  // Chapter titles come back as a list, so they are joined into one string to fit the common
  // signature; an error is passed on unchanged.
  const auto chapters = [](const AiContext& c, std::int64_t id) -> Result<std::string> {
    auto titles = generate_meeting_chapter_titles(c, id);
    if (titles.is_err()) return std::move(titles).take_error();
    std::string joined;
    for (const auto& t : *titles) joined += (joined.empty() ? "" : "|") + t;
    return joined;
  };
  return {
      {"generate_meeting_title", generate_meeting_title, true, "Failed to generate title", true},
      {"summarize_meeting", summarize_meeting, true, "Failed to generate summary", true},
      {"extract_meeting_actions", extract_meeting_actions, true, "Failed to extract actions", true},
      {"generate_meeting_chapter_titles", chapters, true, "Failed to generate chapter titles", false},
      {"generate_note_title", generate_note_title, false, "Failed to generate title", true},
      {"summarize_note", summarize_note, false, "Failed to generate summary", true},
      {"extract_note_actions", extract_note_actions, false, "Failed to extract actions", true},
  };
}

// The stages follow the order of the checks: id, blank text, provider, model, service and write.
// Each stage is set up so that the earlier checks pass. The failing listing really comes first of
// all, but is tested last because it alters the table for good.
TEST_F(MeetingAiTest, EveryFailureOfEveryMemberInTheOrderTheChecksRun) {
  // This meeting has segments, but only of white space, so it is blank without being without
  // segments.
  const auto blank_meeting = meeting_with({" \n", "\n"});
  const auto full_meeting = meeting_with({"We agreed."});
  const auto blank_note = note_with("  \n ");
  const auto full_note = note_with("Buy milk");
  const auto members = meeting_ai_members();
  // Both full records as one string, so that comparing it with `before` shows a change in any
  // field that the JSON carries.
  const auto stored = [&] {
    return stores::to_json(meeting(full_meeting)).dump() + stores::to_json(note(full_note)).dump();
  };
  const std::string before = stored();
  struct Case {
    const char* why;
    std::int64_t meeting_id, note_id;
    // Per member kind; the chapter titles have no emptiness check.
    const char* meeting_expected;
    const char* chapters_expected;
    const char* note_expected;
  };
  // Runs every case through all seven members and picks the expected text by kind. The word "own"
  // stands for the member's own failure text, since that differs from one to the next.
  const auto run_cases = [&](const char* stage, std::initializer_list<Case> cases) {
    for (const auto& c : cases) {
      for (const auto& m : members) {
        // Wrapped in a string_view because == on two char pointers would compare addresses, not
        // text.
        const bool chapters = std::string_view(m.name) == "generate_meeting_chapter_titles";
        const char* expected = !m.meeting ? c.note_expected : chapters ? c.chapters_expected : c.meeting_expected;
        if (std::string_view(expected) == "own") expected = m.failure;
        auto result = m.run(context, m.meeting ? c.meeting_id : c.note_id);
        // On an unexpected success the message prints the value that came back, which helps to see
        // which check was passed over.
        ASSERT_TRUE(result.is_err()) << stage << ": " << m.name << ", " << c.why << " gave " << *result;
        EXPECT_EQ(result.error(), expected) << stage << ": " << m.name << ", " << c.why;
      }
    }
  };

  // No listed provider: the record checks come first, then the provider.
  for (const auto& providers : {std::string("listed, not active"), std::string("none listed")}) {
    tweaks_.clear();
    // Holds the loop variable by reference, which is fine because requests run within this round
    // and tweaks_ is cleared before any later one.
    tweak([&](settings::AppSettings& s) {
      s.post_process_provider_id = "gone";
      // In the other round the list keeps its providers, but none is called "gone". Both rounds
      // must end in the same errors.
      if (providers == "none listed") s.post_process_providers.clear();
    });
    // Notes and meetings share a table, so the other kind's id does exist there and must still be
    // reported as not found. For blank text the chapter titles already reach the provider check,
    // as they have no emptiness check.
    run_cases(providers.c_str(), {
        {"a missing id", 424242, 424242, "MEETING_NOT_FOUND", "MEETING_NOT_FOUND", "NOTE_NOT_FOUND"},
        {"the other kind's id", full_note, full_meeting, "MEETING_NOT_FOUND", "MEETING_NOT_FOUND", "NOTE_NOT_FOUND"},
        {"blank text", blank_meeting, blank_note, "MEETING_EMPTY", "NO_AI_PROVIDER_CONFIGURED", "NOTE_EMPTY"},
        {"text", full_meeting, full_note, "NO_AI_PROVIDER_CONFIGURED", "NO_AI_PROVIDER_CONFIGURED",
         "NO_AI_PROVIDER_CONFIGURED"},
    });
  }

  // An active provider byte for byte only: a near match is no provider.
  tweaks_.clear();
  tweak([](settings::AppSettings& s) { s.post_process_provider_id = "Custom"; });
  run_cases("case differs", {{"text", full_meeting, full_note, "NO_AI_PROVIDER_CONFIGURED",
                              "NO_AI_PROVIDER_CONFIGURED", "NO_AI_PROVIDER_CONFIGURED"}});

  // A listed provider without a model passes the check; the runner gives up.
  tweaks_.clear();
  // Only the model is missing, the provider is still listed. That gets past the provider check,
  // and the runner then gives nothing without sending a request, as the count below shows.
  tweak([](settings::AppSettings& s) { s.post_process_models.erase("custom"); });
  run_cases("no model", {{"text", full_meeting, full_note, "own", "own", "own"}});
  EXPECT_TRUE(stand_in.chat_requests().empty());

  // The service fails: each member's own text.
  tweaks_.clear();
  // One failure for each of the seven members. The count of 7 afterwards shows that each asked
  // exactly once and did not retry.
  for (int i = 0; i < 7; ++i) stand_in.queue_chat_raw(500, R"({"error":{"message":"down"}})");
  run_cases("service down", {{"text", full_meeting, full_note, "own", "own", "own"}});
  EXPECT_EQ(stand_in.chat_requests().size(), 7u);
  EXPECT_EQ(stored(), before);

  // A refused write: the store's text unchanged; the chapter titles write
  // nothing and still succeed.
  auto db = stores::NoteManager::open(meetings->db_path());
  ASSERT_TRUE(db.is_ok());
  // The trigger aborts every UPDATE on the table but leaves reads alone, so the commands get as
  // far as their write. As notes are stored there too, it covers both kinds.
  ASSERT_TRUE(db->execute_batch("CREATE TRIGGER refuse_ai_writes BEFORE UPDATE ON meetings BEGIN "
                                "SELECT RAISE(ABORT, 'writes refused'); END;").is_ok());
  for (const auto& m : members) {
    // A good reply for each member, so that the only thing left to fail is the write.
    stand_in.queue_chat_content("Reply");
    auto result = m.run(context, m.meeting ? full_meeting : full_note);
    if (m.writes) {
      ASSERT_TRUE(result.is_err()) << m.name;
      EXPECT_EQ(result.error(), "writes refused") << m.name;
    } else {
      ASSERT_TRUE(result.is_ok()) << m.name << ": " << result.error();
      // The full meeting has one segment and so one chapter, which makes the joined titles just
      // this one reply.
      EXPECT_EQ(*result, "Reply");
    }
  }
  EXPECT_EQ(stored(), before);

  // A listing that fails ends every member with the store's text, before
  // the id is looked at.
  ASSERT_TRUE(db->execute_batch("ALTER TABLE meetings RENAME COLUMN summary TO summary_before;").is_ok());
  // Taken before the listing fails, to show that no member asks the model once the store cannot be
  // read.
  const std::size_t requests = stand_in.chat_requests().size();
  // The missing id gives the column error rather than a not-found text, which proves that the
  // listing runs first.
  run_cases("listing fails", {{"a missing id", 424242, 424242, "no such column: summary", "no such column: summary",
                               "no such column: summary"},
                              {"text", full_meeting, full_note, "no such column: summary",
                               "no such column: summary", "no such column: summary"}});
  EXPECT_EQ(stand_in.chat_requests().size(), requests);
}

TEST_F(MeetingAiTest, TitlesAreCleanedStoredAndAQuoteOnlyReplyKeepsTheOldOne) {
  // The spaces at the start and the line feed at the end must be missing from what is sent, while
  // the line feed between the segments stays.
  const auto id = meeting_with({"  Budget talk.\n", "Next quarter.\n"});
  stand_in.queue_chat_content("\"Budget Review\"\n");
  auto title = generate_meeting_title(context, id);
  ASSERT_TRUE(title.is_ok()) << title.error();
  EXPECT_EQ(*title, "Budget Review");
  EXPECT_EQ(meeting(id).title, "Budget Review");
  EXPECT_EQ(sent_user(), "Budget talk.\nNext quarter.");
  EXPECT_NE(sent_system().find("Generate a very short and clear title for this meeting. Maximum 6 words."),
            std::string::npos);
  EXPECT_EQ(sent_system().find("${output}"), std::string::npos);

  // The reply is not empty, but nothing is left once its quotes are gone. That counts as a
  // failure, so the stored title is not overwritten with an empty one.
  stand_in.queue_chat_content("\"\"");
  auto quotes = generate_meeting_title(context, id);
  ASSERT_TRUE(quotes.is_err());
  EXPECT_EQ(quotes.error(), "Failed to generate title");
  EXPECT_EQ(meeting(id).title, "Budget Review");

  const auto note_id = note_with("Call the bank about the loan");
  // Changes the language between two requests; the second must use the French instruction without
  // a new context.
  set_language("fr-CA");
  stand_in.queue_chat_content("'Appel banque'");
  auto note_title = generate_note_title(context, note_id);
  ASSERT_TRUE(note_title.is_ok()) << note_title.error();
  EXPECT_EQ(*note_title, "Appel banque");
  EXPECT_NE(sent_system().find("Genere un titre tres court et clair pour cette note."), std::string::npos);
  EXPECT_EQ(note(note_id).title, "Appel banque");
  // Writing the title must leave the rest of the note alone.
  EXPECT_EQ(note(note_id).content, "Call the bank about the loan");
}

TEST_F(MeetingAiTest, SummaryAndActionsAreStoredTrimmedAndReturnedWholeWithoutTouchingEachOther) {
  const auto id = meeting_with({"We ship Friday."});
  // The chat client trims what the service sends, so white space reaches
  // the command only from behind the zero-width characters the runner
  // removes after it: a byte-order mark before the empty first line, a zero
  // width space after the last line feed.
  stand_in.queue_chat_content("\xEF\xBB\xBF\n- Ship Friday\n\xE2\x80\x8B");
  auto summary = summarize_meeting(context, id);
  ASSERT_TRUE(summary.is_ok()) << summary.error();
  // The caller gets the line feeds that were left around the text, while the stored summary
  // checked below has been trimmed.
  EXPECT_EQ(*summary, "\n- Ship Friday\n");
  stand_in.queue_chat_content("- No clear actions");
  auto actions = extract_meeting_actions(context, id);
  ASSERT_TRUE(actions.is_ok()) << actions.error();
  // Read only after both commands have run, so an action write that reset the summary would show
  // here.
  EXPECT_EQ(meeting(id).summary, "- Ship Friday");
  EXPECT_EQ(meeting(id).action_items, "- No clear actions");

  // A reply of spaces counts as no reply: the command fails and the summary from before stays.
  stand_in.queue_chat_content("   ");
  auto blank = summarize_meeting(context, id);
  ASSERT_TRUE(blank.is_err());
  EXPECT_EQ(blank.error(), "Failed to generate summary");
  EXPECT_EQ(meeting(id).summary, "- Ship Friday");

  const auto note_id = note_with("Pay rent, call mum");
  stand_in.queue_chat_content("- [ ] Pay rent\n");
  // Actions first and summary second, the reverse of the meeting above, so that overwriting is
  // ruled out in both directions.
  ASSERT_TRUE(extract_note_actions(context, note_id).is_ok());
  stand_in.queue_chat_content("Rent and a call.");
  ASSERT_TRUE(summarize_note(context, note_id).is_ok());
  EXPECT_EQ(note(note_id).action_items, "- [ ] Pay rent");
  EXPECT_EQ(note(note_id).summary, "Rent and a call.");
  // A failure after an earlier success must keep the stored actions, not clear them.
  stand_in.queue_chat_raw(500, R"({"error":{"message":"down"}})");
  auto down = extract_note_actions(context, note_id);
  ASSERT_TRUE(down.is_err());
  EXPECT_EQ(down.error(), "Failed to extract actions");
  EXPECT_EQ(note(note_id).action_items, "- [ ] Pay rent");
}

TEST_F(MeetingAiTest, ChapterTitlesAreFittedToTheChaptersAndNothingIsWritten) {
  // Nine segments, four per chapter: three chapters.
  const auto id = meeting_with({"Hello all.", "Agenda.", "Kick off.", "Welcome.", "Budget is tight.", "Cut travel.",
                                "Agreed.", "Moving on.", "Next steps are clear."});
  const auto before = stores::to_json(meeting(id));
  // Three kinds of list marker in one reply; they are stripped, and the titles go to the chapters
  // in order.
  stand_in.queue_chat_content("1. Kick-off\n2) Budget review\n- Next steps\n");
  auto three = generate_meeting_chapter_titles(context, id);
  ASSERT_TRUE(three.is_ok()) << three.error();
  EXPECT_EQ(*three, (std::vector<std::string>{"Kick-off", "Budget review", "Next steps"}));
  // The model sees one numbered line per chapter, its segments joined by spaces, so nine segments
  // arrive as lines of four, four and one.
  EXPECT_EQ(sent_user(),
            "1. Hello all. Agenda. Kick off. Welcome.\n2. Budget is tight. Cut travel. Agreed. Moving on.\n"
            "3. Next steps are clear.");
  EXPECT_NE(sent_system().find("For each chapter below, generate a very short and clear 2-5 word title."),
            std::string::npos);

  // The blank line does not use up a chapter, so this is two titles for three chapters. The third
  // gets its fallback, the first words of its own text.
  stand_in.queue_chat_content("Opening\n\nBudget\n");
  auto two = generate_meeting_chapter_titles(context, id);
  ASSERT_TRUE(two.is_ok());
  EXPECT_EQ(*two, (std::vector<std::string>{"Opening", "Budget", "Next steps are clear."}));
  // Two titles more than there are chapters; the extra ones are dropped.
  stand_in.queue_chat_content("A\nB\nC\nD\nE");
  auto five = generate_meeting_chapter_titles(context, id);
  ASSERT_TRUE(five.is_ok());
  EXPECT_EQ(*five, (std::vector<std::string>{"A", "B", "C"}));
  stand_in.queue_chat_raw(500, R"({"error":{"message":"down"}})");
  auto down = generate_meeting_chapter_titles(context, id);
  ASSERT_TRUE(down.is_err());
  EXPECT_EQ(down.error(), "Failed to generate chapter titles");
  // Compares the whole record after four requests, since this command must not store anything.
  EXPECT_EQ(stores::to_json(meeting(id)), before);

  const std::size_t requests = stand_in.chat_requests().size();
  // A meeting without segments has no chapters, and its empty list is returned before the provider
  // is looked at. With the provider "gone", the other order would end in
  // NO_AI_PROVIDER_CONFIGURED.
  const auto empty = meeting_with({});
  tweak([](settings::AppSettings& s) { s.post_process_provider_id = "gone"; });
  auto none = generate_meeting_chapter_titles(context, empty);
  ASSERT_TRUE(none.is_ok()) << none.error();
  EXPECT_TRUE(none->empty());
  EXPECT_EQ(stand_in.chat_requests().size(), requests);
}

// A chat service that holds its answer until the test lets it go.
TEST_F(MeetingAiTest, ASegmentDictatedWhileTheTitleIsMadeSurvivesTheTitleWrite) {
  testing::LoopbackHttpServer held;
  // `received` tells the test that the request has arrived; `release` tells the handler that it
  // may answer. Together they hold the command between its read and its write without any
  // sleeping.
  std::promise<void> received, release;
  auto released = release.get_future().share();
  held.handle("POST", "/v1/chat/completions", [&](const testing::RecordedRequest&) {
    // A promise can be set only once, so this handler is good for a single request.
    received.set_value();
    released.wait();
    return testing::ScriptedReply{
        200, R"({"id":"c1","object":"chat.completion","model":"stand-in-small","choices":[{"index":0,)"
             R"("message":{"role":"assistant","content":"Held title"},"finish_reason":"stop"}]})"};
  });
  tweak([&](settings::AppSettings& s) {
    for (auto& provider : s.post_process_providers) {
      if (provider.id == "custom") provider.base_url = held.url("/v1");
    }
  });
  const auto id = meeting_with({"First line.\n"});
  // A Result needs a starting value. The thread overwrites it, and it is read only after join, so
  // the two threads never use it at the same time.
  Result<std::string> title = err("not run");
  std::thread asker([&] { title = generate_meeting_title(context, id); });
  // By now the command has read the meeting and sent its text, so the segment added next is one
  // that it does not know of.
  received.get_future().wait();
  ASSERT_TRUE(meetings->append_segment_with_speaker(id, "Dictated meanwhile.\n", 5000, "").is_ok());
  release.set_value();
  asker.join();
  ASSERT_TRUE(title.is_ok()) << title.error();
  EXPECT_EQ(*title, "Held title");
  const auto after = meeting(id);
  EXPECT_EQ(after.title, "Held title");
  // Fails if the title is saved by writing back the whole record as first read, because the second
  // line would then be lost.
  EXPECT_EQ(after.transcript, "First line.\nDictated meanwhile.\n");
  EXPECT_EQ(after.segments.size(), 2u);
}

TEST_F(MeetingAiTest, ARecordDeletedDuringTheRequestIsNoError) {
  const auto id = note_with("Short lived");
  ASSERT_TRUE(notes->get_notes().is_ok());
  // The stand-in answers at once; the delete happens between read and write
  // only in effect: the write of an id no longer there changes nothing.
  testing::LoopbackHttpServer held;
  // The handler runs while the command waits for its answer, so the note is sure to be gone before
  // the title is written.
  held.handle("POST", "/v1/chat/completions", [&](const testing::RecordedRequest&) {
    auto db = stores::NoteManager::open(notes->db_path());
    // Notes lie in the `meetings` table. The delete uses a connection of its own to the same file.
    if (db.is_ok()) (void)db->execute("DELETE FROM meetings WHERE id = ?1", id);
    return testing::ScriptedReply{
        200, R"({"id":"c2","object":"chat.completion","model":"stand-in-small","choices":[{"index":0,)"
             R"("message":{"role":"assistant","content":"Gone"},"finish_reason":"stop"}]})"};
  });
  tweak([&](settings::AppSettings& s) {
    for (auto& provider : s.post_process_providers) {
      if (provider.id == "custom") provider.base_url = held.url("/v1");
    }
  });
  // The title is still returned, although there is no longer a row to store it in.
  auto title = generate_note_title(context, id);
  ASSERT_TRUE(title.is_ok()) << title.error();
  EXPECT_EQ(*title, "Gone");
  // The late write must not bring the deleted note back.
  EXPECT_TRUE(notes->get_notes()->empty());
}

}  // namespace
}  // namespace brindlow::commands
