// Dictation into meetings over a real database: segments and transcript,
// the meeting program in the new meeting's name, a target that is gone, a
// failed write, the events with their key order, and the program rules.
#include "dictation/meeting.h"

#include <gtest/gtest.h>

#include "dictation/note.h"
#include "dictation/segment_fixture.h"
#include "os/linux/proc_process_list.h"
#include "support/named_sleeper.h"
#include "support/wait.h"

namespace brindlow::dictation {
namespace {

// Expected time part of a title. The value is built with local_title_time itself, so the
// expectation holds in whatever zone the test machine uses.
std::string title_time_now() {
  return local_title_time(Clock::SystemTime{} + std::chrono::milliseconds(SEGMENT_NOW_MS));
}

TEST(MeetingDictation, EachDictationIsOneSegmentOfOneNewMeeting) {
  SegmentRig rig;
  // The text is trimmed and then ended with one newline: " a " is stored as "a\n", and "b\n" does
  // not gain a second newline.
  ASSERT_TRUE(handle_meeting_segment(rig.app, " a ").is_ok());
  // The later clock gives the second segment its own timestamp, while the meeting's title keeps
  // the time of the first dictation.
  rig.clock->advance(std::chrono::milliseconds(700));
  ASSERT_TRUE(handle_meeting_segment(rig.app, "b\n").is_ok());

  // The helper prints columns joined by bars and ends each row with a newline. The transcript
  // "a\nb\n" therefore breaks the expected row in two places before "|meeting\n".
  EXPECT_EQ(rig.sql("SELECT title, app_name, transcript, kind FROM meetings"),
            "Meeting \u2014 " + title_time_now() + "|Meeting|a\nb\n|meeting\n");
  // Drops the newline that ends the printed row, so the bare id can be put into the expected
  // strings below.
  const std::string id = rig.sql("SELECT id FROM meetings").substr(0, rig.sql("SELECT id FROM meetings").size() - 1);
  const std::string t0 = std::to_string(SEGMENT_NOW_MS);
  const std::string t1 = std::to_string(SEGMENT_NOW_MS + 700);
  // Both rows must name the same meeting. The speaker column prints as nothing, which leaves the
  // bar directly before the row's end.
  EXPECT_EQ(rig.sql("SELECT meeting_id, timestamp_ms, content, speaker FROM meeting_segments ORDER BY id"),
            id + "|" + t0 + "|a\n|\n" + id + "|" + t1 + "|b\n|\n");
  EXPECT_EQ(rig.event_names(),
            (std::vector<std::string>{"meeting-created", "meeting-segment-added", "meeting-segment-added"}));
  // The created event shows the meeting as it was before its first segment: no segments and an
  // empty transcript, although the row is already filled when the test reads the events.
  const auto events = rig.fake->emitted();
  EXPECT_EQ(events[0].payload["segments"].dump(), "[]");
  EXPECT_EQ(events[0].payload["transcript"], "");
  const std::string second_segment = rig.sql("SELECT MAX(id) FROM meeting_segments");
  EXPECT_EQ(events[2].payload.dump(), R"({"id":)" + id + R"(,"segment_id":)" +
                                          second_segment.substr(0, second_segment.size() - 1) +
                                          R"(,"text":"b\n","timestamp_ms":)" + t1 + "}");
  // Key order is checked apart from the dump above. The keys id, segment_id, text, timestamp_ms
  // are also in alphabetical order, so the dump could not tell a kept order from a sorted one.
  EXPECT_EQ(rig.outside_key_order(),
            "id,title,app_name,transcript,category,is_pinned,is_archived,summary,action_items,segments,created_at,"
            "updated_at\nid,segment_id,text,timestamp_ms\nid,segment_id,text,timestamp_ms\n");
  // The program check belongs to creating a meeting, not to every segment.
  EXPECT_EQ(rig.processes->calls(), 1);
}

TEST(MeetingDictation, ARunningMeetingProgramNamesTheMeeting) {
  SegmentRig rig;
  // "bash" matches no rule and is passed over. "zoom.us" stands before "Discord", so Zoom wins and
  // supplies both the title's first word and app_name.
  rig.processes->set_names({"bash", "zoom.us", "Discord"});
  ASSERT_TRUE(handle_meeting_segment(rig.app, "hello").is_ok());
  EXPECT_EQ(rig.sql("SELECT title, app_name FROM meetings"), "Zoom \u2014 " + title_time_now() + "|Zoom\n");
}

TEST(MeetingDictation, BlankTextChangesNothing) {
  SegmentRig rig;
  EXPECT_TRUE(handle_meeting_segment(rig.app, " \n ").is_ok());
  EXPECT_EQ(rig.sql("SELECT COUNT(*) FROM meetings"), "0\n");
  EXPECT_TRUE(rig.fake->emitted().empty());
  // No look at the process list shows that blank text returns before any work on a new meeting
  // begins.
  EXPECT_EQ(rig.processes->calls(), 0);
}

TEST(MeetingDictation, ATargetThatIsNoMeetingGivesANewMeetingAndKeepsTheText) {
  struct Case {
    const char* name;
    const char* kind;
    bool delete_it;
  };
  // Two ways for a stored target to be unusable: its row is gone, or the row exists but is of
  // another kind.
  for (const Case& c : {Case{"deleted meeting", "meeting", true}, Case{"note id", "note", false}}) {
    SegmentRig rig;
    rig.sql(std::string("INSERT INTO meetings (title, created_at, updated_at, kind) VALUES ('old', 0, 0, '") +
            c.kind + "')");
    // The id has to be read before the delete, since no row is left to read it from afterwards.
    const std::int64_t stale = std::stoll(rig.sql("SELECT MAX(id) FROM meetings"));
    if (c.delete_it) rig.sql("DELETE FROM meetings");
    rig.meeting_target->set(stale);
    ASSERT_TRUE(handle_meeting_segment(rig.app, "kept").is_ok()) << c.name;
    // Excluding the stale id leaves just the new meeting. Of the two newlines, the first belongs
    // to the transcript and the second ends the printed row.
    EXPECT_EQ(rig.sql("SELECT transcript FROM meetings WHERE id <> " + std::to_string(stale)), "kept\n\n") << c.name;
    EXPECT_EQ(rig.sql("SELECT COUNT(*) FROM meeting_segments WHERE meeting_id = " + std::to_string(stale)), "0\n")
        << c.name;
    ASSERT_TRUE(rig.meeting_target->get()) << c.name;
    // The new meeting must not get the deleted row's id, even though the table was empty when it
    // was created. The target must also have moved, so that the next dictation goes to the new
    // meeting.
    EXPECT_NE(*rig.meeting_target->get(), stale) << c.name;
    EXPECT_EQ(rig.event_names(), (std::vector<std::string>{"meeting-created", "meeting-segment-added"})) << c.name;
  }
}

TEST(MeetingDictation, AFailedWriteIsAnError) {
  SegmentRig rig;
  // Made through the manager and not by dictation, so that the target is a valid meeting before
  // the failure.
  auto made = rig.meetings->create_meeting("Busy", "Zoom");
  ASSERT_TRUE(made.is_ok()) << made.error();
  rig.meeting_target->set(made->id);
  // The meetings table stays, so the target can still be found and it is the write of the segment
  // that fails.
  rig.sql("DROP TABLE meeting_segments");
  auto stored = handle_meeting_segment(rig.app, "lost?");
  ASSERT_TRUE(stored.is_err());
  EXPECT_NE(stored.error().find("meeting_segments"), std::string::npos) << stored.error();
  // Both writes or neither: the transcript did not take the text either.
  EXPECT_EQ(rig.sql("SELECT transcript FROM meetings"), "\n");
  // A failed write is not treated like a missing target: the meeting stays selected, and no
  // replacement is created.
  EXPECT_EQ(rig.meeting_target->get(), std::optional<std::int64_t>(made->id));
  EXPECT_TRUE(rig.fake->emitted().empty());
}

TEST(MeetingProgram, RulesByNameThenByListOrder) {
  struct Case {
    std::vector<std::string> names;
    std::optional<std::string> found;
  };
  // Matching ignores case and looks inside longer names, so "CiscoWebexStart" gives Webex, but
  // "meet" alone is too little for Google Meet. When one name fits two rules, rule order decides:
  // "teamszoom" gives Zoom. With several names, the first matching name decides: "teams" before
  // "zoom" gives Microsoft Teams. Bytes that are not valid UTF-8 do not stop a match.
  const Case cases[] = {
      {{}, std::nullopt},
      {{"bash", "sleep"}, std::nullopt},
      {{"zoom.us"}, "Zoom"},
      {{"teams-for-linux"}, "Microsoft Teams"},
      {{"CiscoWebexStart"}, "Webex"},
      {{"FaceTime"}, "FaceTime"},
      {{"Google Meet"}, "Google Meet"},
      {{"meet"}, std::nullopt},
      {{"google-chrome"}, std::nullopt},
      {{"slack"}, "Slack"},
      {{"Discord"}, "Discord"},
      {{"skypeforlinux"}, "Skype"},
      {{"teamszoom"}, "Zoom"},
      {{"teams", "zoom"}, "Microsoft Teams"},
      {{"\xff\xfeZOOM"}, "Zoom"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(detect_meeting_app(os::FakeProcessList(c.names)), c.found) << ::testing::PrintToString(c.names);
  }
  // With no process list registered on the handle, the answer is no program, not a failure.
  shell::AppHandle bare{std::make_shared<shell::fake::FakeShell>()};
  EXPECT_EQ(detect_meeting_app(bare), std::nullopt);
}

TEST(MeetingProgram, RealRunningProgramsAreFoundInPidOrder) {
  testing::TempDir dir;
  testing::NamedSleeper zoom(dir.path(), "zoom.us");
  testing::NamedSleeper teams(dir.path(), "teams-for-linux");
  // Pids usually grow, but may wrap around between the two starts.
  const std::string expected = zoom.pid() < teams.pid() ? "Zoom" : "Microsoft Teams";
  // The real /proc entries of these two only: the same names started by a
  // test running beside this one (or a real meeting program) would answer too.
  const std::filesystem::path proc = dir.path() / "proc";
  std::filesystem::create_directories(proc);
  for (const pid_t pid : {zoom.pid(), teams.pid()}) {
    // Each link is named by its pid, so the folder has the layout of /proc while its entries still
    // lead to the live kernel data.
    std::filesystem::create_directory_symlink("/proc/" + std::to_string(pid), proc / std::to_string(pid));
  }
  os::ProcProcessList processes(proc);
  // Polls because a process that has just been started can still show its parent's name until it
  // has executed its own program.
  EXPECT_TRUE(testing::wait_for([&] { return detect_meeting_app(processes) == expected; }))
      << detect_meeting_app(processes).value_or("none");
}

}  // namespace
}  // namespace brindlow::dictation
