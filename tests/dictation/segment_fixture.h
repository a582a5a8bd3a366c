#pragma once
// Note and meeting dictation without a recording: the two stores on a real
// "meetings.db" in a temp folder, a fake shell that records events, a fixed
// clock, both dictation targets and a fake process list.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "dictation/active_target.h"
#include "dictation/dictation_seams.h"
#include "stores/meetings.h"
#include "stores/notes.h"
#include "os/fake/fake_process_list.h"
#include "shell/fake/fake_shell.h"
#include "support/fake_clock.h"
#include "support/sqlite_cli.h"
#include "support/subprocess.h"
#include "support/temp_dir.h"

namespace brindlow::dictation {

// 2025-03-05 19:07:00.250 UTC: 14:07 in New York, before the clocks change.
inline constexpr std::int64_t SEGMENT_NOW_MS = 1'741'201'620'250;

struct SegmentRig {
  testing::TempDir dir;
  std::shared_ptr<shell::fake::FakeShell> fake = std::make_shared<shell::fake::FakeShell>();
  shell::AppHandle app{fake};
  std::shared_ptr<testing::FakeClock> clock = std::make_shared<testing::FakeClock>();
  std::shared_ptr<os::FakeProcessList> processes = std::make_shared<os::FakeProcessList>();
  std::shared_ptr<ActiveNoteId> note_target = std::make_shared<ActiveNoteId>();
  std::shared_ptr<ActiveMeetingId> meeting_target = std::make_shared<ActiveMeetingId>();
  std::shared_ptr<stores::NoteManager> notes;
  std::shared_ptr<stores::MeetingManager> meetings;

  SegmentRig() {
    clock->set_system_time(Clock::SystemTime{} + std::chrono::milliseconds(SEGMENT_NOW_MS));
    auto n = stores::NoteManager::create({dir.path(), clock});
    EXPECT_TRUE(n.is_ok()) << n.error();
    notes = n.value_or(nullptr);
    auto m = stores::MeetingManager::create({dir.path(), clock});
    EXPECT_TRUE(m.is_ok()) << m.error();
    meetings = m.value_or(nullptr);
    auto facilities = std::make_shared<DictationFacilities>();
    facilities->clock = clock;
    app.manage(facilities);
    app.manage(notes);
    app.manage(meetings);
    app.manage(note_target);
    app.manage(meeting_target);
    app.manage<os::ProcessList>(processes);
  }

  std::filesystem::path db() const { return dir / "meetings.db"; }
  std::string sql(const std::string& statement) const { return testing::sqlite_cli_out(db(), statement); }
  std::vector<std::string> event_names() const {
    std::vector<std::string> out;
    for (const auto& e : fake->emitted()) out.push_back(e.name);
    return out;
  }
  // The keys of each payload in the order an outside JSON reader sees them.
  std::string outside_key_order() const {
    nlohmann::ordered_json all = nlohmann::ordered_json::array();
    for (const auto& e : fake->emitted()) all.push_back(e.payload);
    auto r = testing::run_process(
        {"/usr/bin/python3", "-c",
         "import json,sys\n"
         "for p in json.loads(sys.argv[1], object_pairs_hook=lambda kv: kv):\n"
         "    print(','.join(k for k, _ in p))",
         all.dump()});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return r.out;
  }
};

}  // namespace brindlow::dictation
