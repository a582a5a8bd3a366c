// The meeting import over a real meetings database, the model hub stand-in
// on loopback and WAV files made by sox and Python's wave: speaker
// assignment, timestamps and titles with a scripted recogniser and
// diariser, the model's provision (first use, reuse, a damaged copy, bad
// answers, a stall, two imports at once), and one import end to end through
// the stand-in speech models and the stand-in diariser.
#include "commands/meetings/import.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "commands/file_transcription.h"
#include "common/unicode.h"
#include "history_commands_fixture.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"
#include "support/model_hub_stand_in.h"
#include "support/subprocess.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace brindlow::commands::meetings {
namespace {

namespace fs = std::filesystem;
using speech::DecodedSegment;
using speech::TranscriptionOutput;

// 09:05:00 UTC on 14 December 2026.
constexpr std::int64_t IMPORT_NOW_S = 1'797'239'100;

// Writes a 16 kHz mono 16-bit sine wave, so the sample count is the length times 16000. A failed
// ASSERT_EQ returns from this helper alone, records the failure and lets the caller carry on.
void sox_tone_wav(const fs::path& path, double seconds) {
  auto made = testing::run_process({"/usr/bin/sox", "-V1", "-n", "-r", "16000", "-c", "1", "-b", "16", path.string(),
                                    "synth", std::to_string(seconds), "sine", "440"});
  ASSERT_EQ(made.exit_code, 0) << made.err;
}

// Writes one second of silence: 16000 frames of two zero bytes each at 16 kHz. The path goes in as
// argv[1] rather than into the script text, so its characters need no Python quoting.
void python_silence_wav(const fs::path& path) {
  auto made = testing::run_process(
      {"/usr/bin/python3", "-c",
       "import sys, wave\nw = wave.open(sys.argv[1], 'wb')\nw.setnchannels(1)\nw.setsampwidth(2)\n"
       "w.setframerate(16000)\nw.writeframes(b'\\x00\\x00' * 16000)\nw.close()\n",
       path.string()});
  ASSERT_EQ(made.exit_code, 0) << made.err;
}

// Sets the text and the two times in seconds from the start of the audio; the other fields of the
// segment keep their defaults.
DecodedSegment timed(std::string text, float start, float end) {
  DecodedSegment segment;
  segment.text = std::move(text);
  segment.start_seconds = start;
  segment.end_seconds = end;
  return segment;
}

// The fixture's clock, counting the reads of its steady time; each read is
// counted before it is taken.
class ReadCountingClock final : public Clock {
 public:
  explicit ReadCountingClock(std::shared_ptr<Clock> inner) : inner_(std::move(inner)) {}
  // Counting before the inner read matters to the stall test: a read that is counted after the
  // test has moved the clock is sure to return the new time. Counting afterwards would let a read
  // of the old time appear as a new one.
  SteadyTime now() const override {
    ++reads_;
    return inner_->now();
  }
  // Wall-clock reads go through uncounted, so reads() grows with steady-time reads alone.
  SystemTime system_now() const override { return inner_->system_now(); }
  void sleep_for(std::chrono::nanoseconds d) override { inner_->sleep_for(d); }
  std::size_t reads() const { return reads_.load(); }

 private:
  std::shared_ptr<Clock> inner_;
  // Mutable because now() is const, atomic because the importing thread counts while the test
  // thread polls.
  mutable std::atomic<std::size_t> reads_{0};
};

// A fresh directory, database and hub for each test. Imports within one test share them, so a
// model stored by the first is there for the next, and the counters add up over the whole test.
class MeetingImportTest : public ::testing::Test {
 protected:
  // Runs after the member initialisers, so dir, data_dir and wav are ready. Fixing the system time
  // makes titles and created_at predictable, and the six-second tone ends where the last scripted
  // span ends.
  MeetingImportTest() {
    clock->set_system_time(Clock::SystemTime{} + std::chrono::seconds(IMPORT_NOW_S));
    fs::create_directories(data_dir);
    auto made = stores::MeetingManager::create({data_dir, clock});
    EXPECT_TRUE(made.is_ok()) << made.error();
    meetings = *made;
    sox_tone_wav(wav, 6.0);
  }

  // Builds a context by value, so a test can change its copy without touching later ones. The
  // callbacks hold this and read script and spans when they are called: a change to either after
  // context() still takes effect, and a context must not outlive the fixture.
  MeetingImportContext context() {
    MeetingImportContext c;
    c.meetings = meetings;
    c.transcribe = [this](std::vector<float> samples) -> Result<TranscriptionOutput> {
      ++transcriptions;
      seen_samples = samples.size();
      return script;
    };
    c.diarize = [this](const fs::path& model, std::vector<float> samples) -> Result<std::vector<SpeakerSpan>> {
      ++diarisations;
      diarised_model = model;
      return spans;
    };
    c.data_dir = data_dir;
    c.model_source.url = hub.model_url();
    c.model_source.sha256 = hub.model_sha256();
    c.model_source.clock = clock;
    c.runtime = runtime;
    c.clock = clock;
    return c;
  }

  fs::path model_path() const { return data_dir / "diar_sortformer_4spk_v2.onnx"; }
  fs::path download_path() const { return data_dir / "diar_sortformer_4spk_v2.onnx.download"; }
  std::size_t meeting_count() const {
    auto all = meetings->get_meetings();
    // A failed query gives 999, a count no test expects, so it cannot pass for an empty database
    // where 0 is wanted.
    return all.is_ok() ? all->size() : 999;
  }

  testing::TempDir dir;
  fs::path data_dir = dir.path() / "data";
  fs::path wav = dir.path() / "Interview.wav";
  std::shared_ptr<testing::FakeClock> clock = std::make_shared<testing::FakeClock>();
  std::shared_ptr<stores::MeetingManager> meetings;
  std::shared_ptr<AsyncRuntime> runtime = std::make_shared<AsyncRuntime>(AsyncRuntime::Options{2, 3});
  testing::ModelHubStandIn hub;
  // The segment list is optional: tests reset it, empty it or replace it to reach the different
  // ways of storing text. By default "Hello." lies wholly in the first span and "How are you?"
  // mostly in the second.
  TranscriptionOutput script{"Hello. How are you?", {}, {}, {}, std::vector<DecodedSegment>{
      timed("Hello.", 0.0f, 2.0f), timed("How are you?", 2.0f, 5.0f)}};
  std::vector<SpeakerSpan> spans{{0, 0.0f, 2.5f}, {1, 2.5f, 6.0f}};
  // Atomic because the test with two imports at once can run the callbacks on different threads.
  std::atomic<int> transcriptions{0};
  std::atomic<int> diarisations{0};
  std::size_t seen_samples = 0;
  fs::path diarised_model;
};

// Speaker numbers count from 0 and labels from 1, so speaker 3 is "Speaker 4". A segment with no
// overlap at all gets an empty label.
TEST(MeetingImportSpeakers, TheLongestOverlapWinsAndATieGoesToTheLaterSpan) {
  const std::vector<SpeakerSpan> two{{0, 0.0f, 2.5f}, {1, 2.5f, 6.0f}};
  // The speaker numbers are out of order on purpose of the cases below: from 0 to 4 s a rule that
  // took the last span would answer "Speaker 1", while the longest overlap, 2 s, answers "Speaker
  // 4".
  const std::vector<SpeakerSpan> tie{{2, 0.0f, 1.0f}, {3, 1.0f, 3.0f}, {0, 3.0f, 4.0f}};
  struct Case {
    float start, end;
    const std::vector<SpeakerSpan>* spans;
    const char* label;
  };
  // The cases ending at 0 s or starting at 6 s touch a span's edge with zero overlap. That must
  // not win a label, even though equal overlaps go to the later span.
  const Case cases[] = {
      {0.0f, 2.0f, &two, "Speaker 1"},
      {2.0f, 5.0f, &two, "Speaker 2"},  // 0.5 s of speaker 0, 2.5 s of speaker 1
      {0.5f, 1.5f, &tie, "Speaker 4"},  // 0.5 s each: the later span
      {0.0f, 4.0f, &tie, "Speaker 4"},  // 1, 2, 1: the best stays with the 2
      {6.0f, 7.0f, &two, ""},           // touches the last span only
      {-2.0f, 0.0f, &two, ""},
      {8.0f, 9.0f, &two, ""},
      {1.0f, 2.0f, nullptr, ""},
  };
  const std::vector<SpeakerSpan> none;
  for (const auto& c : cases) {
    // A null pointer in the table stands for an empty span list, where no label is possible.
    EXPECT_EQ(speaker_label(c.start, c.end, c.spans ? *c.spans : none), c.label) << c.start << "-" << c.end;
  }
}

// The title joins the file's stem to a day, month and time in UTC, so the result does not depend
// on the time zone of the machine running the test.
TEST(MeetingImportTitle, StemAndUtcTimeOrImportForAStemThatIsNotText) {
  const auto at = [](std::int64_t s) { return Clock::SystemTime{} + std::chrono::seconds(s); };
  EXPECT_EQ(import_title("/x/Interview.wav", at(IMPORT_NOW_S)), "Interview \u2014 14 Dec 09:05");
  // 16:04 UTC on 3 March 2026.
  EXPECT_EQ(import_title("/x/Board meeting.wav", at(1'772'553'840)), "Board meeting \u2014 03 Mar 16:04");
  // Only the last extension goes, which keeps the ".2" in the stem. Zero seconds is the epoch,
  // midnight on 1 January.
  EXPECT_EQ(import_title("/x/take.2.wav", at(0)), "take.2 \u2014 01 Jan 00:00");
  // The bytes 0xff and 0xfe cannot occur in UTF-8, so the stem is no valid text and the fixed word
  // takes its place.
  EXPECT_EQ(import_title("/x/\xff\xfe.wav", at(IMPORT_NOW_S)), "Import \u2014 14 Dec 09:05");
}

// Four segments go in and three come out: the blank one is dropped, and the others are trimmed and
// end in a newline. The transcript is those stored contents joined in order.
TEST_F(MeetingImportTest, FirstImportFetchesTheModelAndStoresLabelledAbsoluteSegments) {
  testing::LogCapture logs;
  script.segments = std::vector<DecodedSegment>{timed("  Hello. ", 0.0f, 2.0f), timed(" \n ", 2.0f, 2.1f),
                                                timed("How are you?", 2.0f, 5.0f), timed("Later", 12.3456f, 13.0f)};
  // The spaces around the path must be trimmed before the file is opened; the title below shows
  // none of them.
  auto meeting = transcribe_audio_to_meeting(context(), "  " + wav.string() + " ");
  ASSERT_TRUE(meeting.is_ok()) << meeting.error();

  EXPECT_EQ(meeting->title, "Interview \u2014 14 Dec 09:05");
  EXPECT_EQ(meeting->app_name, "import");
  EXPECT_EQ(meeting->transcript, "Hello.\nHow are you?\nLater\n");
  ASSERT_EQ(meeting->segments.size(), 3u);
  const std::int64_t t = meeting->created_at;
  // The clock is set in seconds but created_at is in milliseconds, and each segment's timestamp is
  // this value plus its own offset.
  EXPECT_EQ(t, IMPORT_NOW_S * 1000);
  EXPECT_EQ(meeting->segments[0].content, "Hello.\n");
  EXPECT_EQ(meeting->segments[0].speaker, "Speaker 1");
  EXPECT_EQ(meeting->segments[0].timestamp_ms, t);
  EXPECT_EQ(meeting->segments[1].speaker, "Speaker 2");
  EXPECT_EQ(meeting->segments[1].timestamp_ms, t + 2000);
  // This segment starts at about 12.35 s, long after the last span ends at 6 s. It is stored all
  // the same, without a speaker.
  EXPECT_EQ(meeting->segments[2].speaker, "");
  // 12.3456 s is 12345.6 ms and must round to 12346; cutting off the fraction would give 12345.
  EXPECT_EQ(meeting->segments[2].timestamp_ms, t + 12346);
  auto stored = meetings->get_meeting_by_id(meeting->id);
  ASSERT_TRUE(stored.is_ok());
  // The returned entry must equal the one read back from the database, so a caller can use it
  // without a second query.
  EXPECT_EQ(stores::to_json(*stored), stores::to_json(*meeting));

  // The whole decoded file reached both workers; the model came from the hub
  // through the download name and is the one the diariser was given.
  EXPECT_EQ(seen_samples, 6u * 16000u);
  EXPECT_EQ(hub.download_count(), 1u);
  EXPECT_EQ(diarised_model, model_path());
  EXPECT_EQ(testing::read_file(model_path()), hub.model_bytes());
  EXPECT_FALSE(fs::exists(download_path()));
  EXPECT_TRUE(logs.contains("[diarization] Downloading Sortformer model to \"" + model_path().string() + "\""));
  EXPECT_TRUE(logs.contains("[diarization] Sortformer model saved (0 MB)"));
  EXPECT_TRUE(logs.contains("[diarization] Found 2 speaker segments"));

  // The second import finds the stored model, whose digest matches, and so the download count
  // stays at 1. The same recording imported twice gives two meetings.
  auto second = transcribe_audio_to_meeting(context(), wav.string());
  ASSERT_TRUE(second.is_ok()) << second.error();
  EXPECT_EQ(hub.download_count(), 1u);
  EXPECT_EQ(meeting_count(), 2u);
}

// Tells three inputs apart: no list and an empty list both fall back to the whole text, while a
// list whose entries are all blank gives a meeting with no segments.
TEST_F(MeetingImportTest, NoSegmentListStoresTheWholeTextButBlankSegmentsStoreNothing) {
  script.text = " Whole text ";
  script.segments.reset();
  auto whole = transcribe_audio_to_meeting(context(), wav.string());
  ASSERT_TRUE(whole.is_ok()) << whole.error();
  ASSERT_EQ(whole->segments.size(), 1u);
  // The fallback stores the text as it came, with its spaces and without an added newline. It sits
  // at the meeting's start and has no speaker, though the scripted spans are still there.
  EXPECT_EQ(whole->segments[0].content, " Whole text ");
  EXPECT_EQ(whole->segments[0].timestamp_ms, whole->created_at);
  EXPECT_EQ(whole->segments[0].speaker, "");

  script.segments = std::vector<DecodedSegment>{};
  auto empty_list = transcribe_audio_to_meeting(context(), wav.string());
  ASSERT_TRUE(empty_list.is_ok()) << empty_list.error();
  EXPECT_EQ(empty_list->segments.size(), 1u);

  // The list has entries, so the fallback does not apply even though each of them trims to
  // nothing. The meeting is still created, with an empty transcript.
  script.segments = std::vector<DecodedSegment>{timed(" ", 0.0f, 1.0f), timed("\t", 1.0f, 2.0f)};
  auto blanks = transcribe_audio_to_meeting(context(), wav.string());
  ASSERT_TRUE(blanks.is_ok()) << blanks.error();
  EXPECT_TRUE(blanks->segments.empty());
  EXPECT_EQ(blanks->transcript, "");
}

TEST_F(MeetingImportTest, ARefusedSegmentLeavesTheNewMeetingWithTheSegmentsBeforeIt) {
  script.segments = std::vector<DecodedSegment>{timed("Kept?", 0.0f, 1.0f), timed("Refused", 1.0f, 2.0f),
                                                timed("After", 2.0f, 3.0f)};
  // Opens a second connection to the same database file, so that the trigger also acts on the
  // inserts the import makes through its own manager.
  auto db = stores::NoteManager::open(meetings->db_path());
  ASSERT_TRUE(db.is_ok());
  // The trigger compares with the stored form, the trimmed text plus a newline, which is char(10).
  // Without that part it would match nothing and the import would succeed. ABORT undoes just the
  // failing insert, and its message becomes the import's error.
  ASSERT_TRUE(db->execute_batch("CREATE TRIGGER refuse_import_segment BEFORE INSERT ON meeting_segments WHEN "
                                "NEW.content = 'Refused' || char(10) BEGIN SELECT RAISE(ABORT, 'segment refused'); "
                                "END;").is_ok());
  auto refused = transcribe_audio_to_meeting(context(), wav.string());
  ASSERT_TRUE(refused.is_err());
  EXPECT_EQ(refused.error(), "segment refused");
  auto all = meetings->get_meetings();
  ASSERT_TRUE(all.is_ok()) << all.error();
  // Earlier inserts are not rolled back: the meeting and "Kept?" stay, the refused row is missing,
  // and "After" is not stored since the import stops at the first error.
  ASSERT_EQ(all->size(), 1u);
  ASSERT_EQ(all->front().segments.size(), 1u);
  EXPECT_EQ(all->front().segments.front().content, "Kept?\n");
  EXPECT_EQ(all->front().transcript, "Kept?\n");
}

// Each import here fails before a meeting row is written, so the count at the end is 0. An error
// returned by a callback passes through unchanged, while a thrown exception is turned into an
// error with a prefix naming the task.
TEST_F(MeetingImportTest, FailuresBeforeTheMeetingLeaveNoMeetingAndFetchNothing) {
  const fs::path silence = dir.path() / "quiet.wav";
  python_silence_wav(silence);
  // The scripted segments still hold words here, so it is the blank text alone that ends the
  // import, before the diariser runs.
  script.text = " \n ";
  auto quiet = transcribe_audio_to_meeting(context(), silence.string());
  ASSERT_TRUE(quiet.is_err());
  EXPECT_EQ(quiet.error(), "No transcription produced from this audio file");
  EXPECT_EQ(diarisations, 0);

  script.text = "Hello";
  // The file name is the right one but has no directory. It is refused as a relative path instead
  // of being looked up in the working directory.
  auto relative = transcribe_audio_to_meeting(context(), "Interview.wav");
  ASSERT_TRUE(relative.is_err());
  EXPECT_EQ(relative.error(), "Audio file path must be absolute");

  auto no_dir = context();
  no_dir.data_dir.clear();
  auto unresolved = transcribe_audio_to_meeting(no_dir, wav.string());
  ASSERT_TRUE(unresolved.is_err());
  EXPECT_EQ(unresolved.error().rfind("Cannot resolve app data dir: ", 0), 0u);

  auto failing = context();
  failing.transcribe = [](std::vector<float>) -> Result<TranscriptionOutput> { return err("Model not loaded"); };
  auto refused = transcribe_audio_to_meeting(failing, wav.string());
  ASSERT_TRUE(refused.is_err());
  EXPECT_EQ(refused.error(), "Model not loaded");

  // The exception must not escape the import: it comes back as an error that keeps the original
  // message after the prefix.
  failing.transcribe = [](std::vector<float>) -> Result<TranscriptionOutput> { throw std::runtime_error("engine"); };
  auto crashed = transcribe_audio_to_meeting(failing, wav.string());
  ASSERT_TRUE(crashed.is_err());
  EXPECT_EQ(crashed.error().rfind("Transcription task cancelled: ", 0), 0u) << crashed.error();
  EXPECT_NE(crashed.error().find("engine"), std::string::npos);

  auto diariser_fails = context();
  diariser_fails.diarize = [](const fs::path&, std::vector<float>) -> Result<std::vector<SpeakerSpan>> {
    return err("Diarization failed: ONNX Runtime error: scripted");
  };
  auto undiarised = transcribe_audio_to_meeting(diariser_fails, wav.string());
  ASSERT_TRUE(undiarised.is_err());
  EXPECT_EQ(undiarised.error(), "Diarization failed: ONNX Runtime error: scripted");
  // This run also gets as far as the diariser, but it reuses the model fetched by the run before
  // it, which is why the download count below is 1 and not 2.
  diariser_fails.diarize = [](const fs::path&, std::vector<float>) -> Result<std::vector<SpeakerSpan>> {
    throw std::runtime_error("diariser");
  };
  auto diariser_crash = transcribe_audio_to_meeting(diariser_fails, wav.string());
  ASSERT_TRUE(diariser_crash.is_err());
  EXPECT_EQ(diariser_crash.error().rfind("Diarization task cancelled: ", 0), 0u) << diariser_crash.error();

  EXPECT_EQ(meeting_count(), 0u);
  EXPECT_EQ(hub.download_count(), 1u);  // only the run that reached the diariser
}

// The digest setting is checked before the stored file is. In the other order these bytes would
// fail verification and be replaced by a download that could not be verified either.
TEST_F(MeetingImportTest, PlaceholderDigestRefusesBeforeTouchingTheStoredFile) {
  testing::write_file(model_path(), "whatever is there");
  auto placeholder = context();
  placeholder.model_source.sha256 = std::string(speech::PLACEHOLDER_SHA256);
  auto refused = transcribe_audio_to_meeting(placeholder, wav.string());
  ASSERT_TRUE(refused.is_err());
  EXPECT_EQ(refused.error(),
            "Diarization model digest is not configured in this build (BRINDLOW_SORTFORMER_MODEL_SHA256)");
  EXPECT_EQ(testing::read_file(model_path()), "whatever is there");
  EXPECT_EQ(hub.download_count(), 0u);
  EXPECT_EQ(meeting_count(), 0u);
}

TEST_F(MeetingImportTest, AStoredModelWithOneChangedByteIsFetchedAgain) {
  std::string damaged = hub.model_bytes();
  // Flips one bit in the middle. The length stays the same, so a check of the file's size would
  // miss the damage and only the digest shows it.
  damaged[damaged.size() / 2] ^= 0x01;
  testing::write_file(model_path(), damaged);
  testing::LogCapture logs;
  auto meeting = transcribe_audio_to_meeting(context(), wav.string());
  ASSERT_TRUE(meeting.is_ok()) << meeting.error();
  // The text stops after "got " because the digest of the damaged bytes is not worked out here. A
  // failed check is logged and repaired by a new download; it does not fail the import.
  EXPECT_TRUE(logs.contains("[diarization] Existing Sortformer model failed verification, redownloading: "
                            "Diarization model SHA-256 mismatch: expected " + hub.model_sha256() + ", got "));
  EXPECT_EQ(hub.download_count(), 1u);
  EXPECT_EQ(testing::read_file(model_path()), hub.model_bytes());
}

TEST_F(MeetingImportTest, BadHubAnswersFailTheImportAndLeaveNoModelFile) {
  // One extra byte is enough to change the digest. The bytes arrive in full, are refused, and
  // remain under neither the download name nor the model's name.
  hub.serve_bytes(hub.model_bytes() + "x");
  auto wrong = transcribe_audio_to_meeting(context(), wav.string());
  ASSERT_TRUE(wrong.is_err());
  EXPECT_EQ(wrong.error().rfind("Diarization model SHA-256 mismatch: expected " + hub.model_sha256() + ", got ", 0),
            0u) << wrong.error();
  EXPECT_FALSE(fs::exists(model_path()));
  EXPECT_FALSE(fs::exists(download_path()));

  hub.respond_status(404);
  auto missing = transcribe_audio_to_meeting(context(), wav.string());
  ASSERT_TRUE(missing.is_err());
  EXPECT_EQ(missing.error(), "Diarization model download failed: HTTP 404 Not Found");

  auto plain = context();
  // Plain http to a named host is refused with the address in the message, and the hub's count
  // does not change.
  plain.model_source.url = "http://models.example.org/diar_sortformer_4spk_v2.onnx";
  auto refused = transcribe_audio_to_meeting(plain, wav.string());
  ASSERT_TRUE(refused.is_err());
  EXPECT_EQ(refused.error(), "Failed to download diarization model: the download address must use https: " +
                                 plain.model_source.url);

  auto closed = context();
  // Nothing is expected to listen on this loopback port. Only the start of the error is compared,
  // as the rest depends on how the connection fails.
  closed.model_source.url = "http://127.0.0.1:9/diar_sortformer_4spk_v2.onnx";
  auto unreachable = transcribe_audio_to_meeting(closed, wav.string());
  ASSERT_TRUE(unreachable.is_err());
  EXPECT_EQ(unreachable.error().rfind("Failed to download diarization model: ", 0), 0u) << unreachable.error();

  // The two are the answer with the wrong bytes and the 404, which counts as a download too.
  // Neither of the last two imports reaches the hub.
  EXPECT_EQ(hub.download_count(), 2u);
  EXPECT_EQ(meeting_count(), 0u);
  EXPECT_FALSE(fs::exists(model_path()));
}

// Runs the import on its own thread while the test moves a fake clock past the 60 s limit, first
// to 59 s and then to 61 s, so no real minute goes by.
TEST_F(MeetingImportTest, AHubThatStopsSendingIsAbandonedAfterTheStallLimit) {
  hub.stall_after(hub.model_bytes().size() / 2);
  // The download reads the time on each pass of the transfer (after taking
  // in what arrived) and for each piece that arrives: a read begun after a
  // move of the clock, and the one after it, prove that a pass that saw the
  // new time has given its verdict.
  auto counted = std::make_shared<ReadCountingClock>(clock);
  auto ctx = context();
  // Only the download's clock is wrapped. The context's own clock stays the plain one, so reads
  // made through it do not add to the count that the waits below depend on.
  ctx.model_source.clock = counted;
  Result<stores::MeetingEntry> outcome = err("not run");
  // Set after outcome is written. The test polls this flag while the thread runs and reads outcome
  // itself only after the join.
  std::atomic<bool> finished{false};
  std::thread importer([&] {
    outcome = transcribe_audio_to_meeting(ctx, wav.string());
    finished = true;
  });
  ASSERT_TRUE(hub.wait_for_stall(std::chrono::seconds(20)));
  // The bytes sent before the stall may still be on their way, and their
  // arrival reads the time: three reads after the stall put one pass of
  // the transfer, which takes in whatever has come, before the clock moves.
  const std::size_t at_stall = counted->reads();
  ASSERT_TRUE(testing::wait_for([&] { return counted->reads() >= at_stall + 3; }));
  // Time only moves when the test moves it: 59 s of silence is still waited out.
  clock->advance(std::chrono::seconds(59));
  const std::size_t after_59 = counted->reads();
  // Two reads counted after the move: the first saw 59 s, and the second shows that the first led
  // to no abandonment. The check of finished ends the wait early if the import gave up, so the
  // next line reports it.
  EXPECT_TRUE(testing::wait_for([&] { return counted->reads() >= after_59 + 2 || finished; }));
  EXPECT_FALSE(finished) << "abandoned before the stall limit";
  // The silence is now 59 + 2 = 61 s, past the limit, so the importer ends by itself and the join
  // returns.
  clock->advance(std::chrono::seconds(2));
  importer.join();
  // Comes after the join, so that no further bytes from the hub can arrive while the importer is
  // deciding that the transfer has stalled.
  hub.release_stall();
  ASSERT_TRUE(outcome.is_err());
  EXPECT_EQ(outcome.error(), "Failed to download diarization model: no data received for 60 s");
  EXPECT_FALSE(fs::exists(model_path()));
  EXPECT_EQ(meeting_count(), 0u);
}

// Both imports start without a stored model, yet the hub must see one request: whichever comes
// second has to use the file the first one fetched. Sharing stops there, and each import stores
// its own meeting.
TEST_F(MeetingImportTest, TwoImportsAtOnceShareOneDownload) {
  hub.serve_model(std::chrono::milliseconds(20));
  // Each thread writes its own result, and both are read only after the joins, so they need no
  // lock.
  Result<stores::MeetingEntry> first = err("not run"), second = err("not run");
  std::thread a([&] { first = transcribe_audio_to_meeting(context(), wav.string()); });
  std::thread b([&] { second = transcribe_audio_to_meeting(context(), wav.string()); });
  a.join();
  b.join();
  ASSERT_TRUE(first.is_ok()) << first.error();
  ASSERT_TRUE(second.is_ok()) << second.error();
  EXPECT_EQ(hub.download_count(), 1u);
  EXPECT_EQ(testing::read_file(model_path()), hub.model_bytes());
  EXPECT_EQ(meeting_count(), 2u);
}

// ---- the model file's digest checks and names

using speech::default_sortformer_model_sha256;
using speech::default_sortformer_model_url;
using speech::PLACEHOLDER_SHA256;
using speech::sortformer_download_path;
using speech::sortformer_model_path;
using speech::verify_sortformer_model_bytes;
using speech::verify_sortformer_model_file;
// SHA-256 of "abc".
constexpr const char* ABC_SHA256 = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

// The digest is compared as text with the lower-case hex of the data, so an expected digest
// written in capitals is refused even when the data is right.
TEST(DiarizationModelCheck, DigestsCompareAsLowerCaseHexText) {
  EXPECT_TRUE(verify_sortformer_model_bytes("abc", ABC_SHA256).is_ok());
  auto other = verify_sortformer_model_bytes("abd", ABC_SHA256);
  ASSERT_TRUE(other.is_err());
  EXPECT_EQ(other.error(), std::string("Diarization model SHA-256 mismatch: expected ") + ABC_SHA256 +
                               ", got a52d159f262b2c6ddb724a61840befc36eb30c88877a4030b65cbe86298449c9");
  // Upper-case digits are a different text.
  std::string upper = ABC_SHA256;
  // toupper is defined only for EOF and values that fit an unsigned char, hence the inner cast.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_TRUE(verify_sortformer_model_bytes("abc", upper).is_err());
  // The build's own digest is the placeholder here, which nothing matches.
  EXPECT_EQ(default_sortformer_model_sha256(), PLACEHOLDER_SHA256);
  // With one argument the check falls back on the build's own digest.
  EXPECT_TRUE(verify_sortformer_model_bytes("").is_err());
}

// The file check must agree with the check on bytes in memory: "abc" passes against the same
// digest.
TEST(DiarizationModelCheck, FilesAreReadWholeAndAMissingOneNamesTheCause) {
  testing::TempDir dir;
  const fs::path file = dir.path() / "model.onnx";
  testing::write_file(file, "abc");
  EXPECT_TRUE(verify_sortformer_model_file(file, ABC_SHA256).is_ok());
  // Overwrites the file with 3 MiB (3 << 20 is 3,145,728 bytes), so the check also runs on a file
  // much larger than the three bytes above.
  testing::write_file(file, std::string(3 << 20, 'z'));
  EXPECT_TRUE(verify_sortformer_model_file(file, ABC_SHA256).is_err());
  // A file that cannot be read gives an error with the system's reason, distinct from a digest
  // mismatch.
  auto missing = verify_sortformer_model_file(dir.path() / "absent.onnx", ABC_SHA256);
  ASSERT_TRUE(missing.is_err());
  EXPECT_EQ(missing.error(), "Failed to read diarization model for verification: No such file or directory");
}

// The suffix is added after ".onnx" and does not replace it, and the directory stays the same, so
// an unfinished download cannot be taken for the model.
TEST(DiarizationModelCheck, TheDownloadNameSitsBesideTheModel) {
  const fs::path model = sortformer_model_path("/data/app");
  EXPECT_EQ(model, fs::path("/data/app/diar_sortformer_4spk_v2.onnx"));
  EXPECT_EQ(sortformer_download_path(model), fs::path("/data/app/diar_sortformer_4spk_v2.onnx.download"));
  EXPECT_EQ(default_sortformer_model_url().rfind("https://", 0), 0u);
}

// The real TranscriptionManager over the stand-in speech models and the
// real diariser over the stand-in model the hub serves.
class MeetingImportEndToEnd : public history::testing_support::HistoryCommandsFixture {};

// Transcribes the same samples twice, once directly and once through a WAV file and the import,
// and compares the two. The direct result supplies the expected words and times, so none are
// written out here.
TEST_F(MeetingImportEndToEnd, StandInModelsTurnAWaveFileIntoAMeeting) {
  make_transcription();
  using speech::parakeet::testing::score_audio;
  namespace tok = speech::parakeet::testing;
  auto audio = score_audio({{tok::HELLO, 1}, {tok::COMMA, 1}, {tok::WORLD, 1}, {}, {}, {}});
  // Scaled before both uses, so the direct run and the file hold the same values.
  for (float& s : audio) s *= 0.05f;
  auto direct = transcription->transcribe_detailed_request(audio, std::nullopt);
  ASSERT_TRUE(direct.is_ok()) << direct.error();
  // Without this check an empty list would leave the loop below with nothing to compare.
  ASSERT_TRUE(direct->segments && !direct->segments->empty());

  // sox writes the scores as a 32-bit float WAV, the format they need.
  const fs::path raw = dir.path() / "scores.f32";
  // The samples are copied in the machine's own byte order, and the rate, channel count and
  // encoding have to be given to sox because raw data carries no header.
  std::string bytes(reinterpret_cast<const char*>(audio.data()), audio.size() * sizeof(float));
  testing::write_file(raw, bytes);
  const fs::path take = dir.path() / "Standup.wav";
  auto sox = testing::run_process({"/usr/bin/sox", "-V1", "-t", "raw", "-r", "16000", "-c", "1", "-e",
                                   "floating-point", "-b", "32", raw.string(), "-e", "floating-point", "-b", "32",
                                   take.string()});
  ASSERT_EQ(sox.exit_code, 0) << sox.err;

  auto made = stores::MeetingManager::create({paths.data_dir, clock});
  ASSERT_TRUE(made.is_ok()) << made.error();
  testing::ModelHubStandIn hub;
  // Unlike the fixture's context, this one leaves diarize unset, so the import uses its built-in
  // diariser on the model from the hub.
  MeetingImportContext context;
  context.meetings = *made;
  context.transcribe = [t = transcription](std::vector<float> samples) {
    return t->transcribe_detailed_request(std::move(samples), std::nullopt);
  };
  context.data_dir = paths.data_dir;
  context.model_source.url = hub.model_url();
  context.model_source.sha256 = hub.model_sha256();
  context.runtime = std::make_shared<AsyncRuntime>(AsyncRuntime::Options{2, 2});
  context.clock = clock;

  auto meeting = transcribe_audio_to_meeting(context, take.string());
  ASSERT_TRUE(meeting.is_ok()) << meeting.error();
  EXPECT_EQ(meeting->app_name, "import");
  // Only the stem and the dash are compared, so the test does not depend on the time this
  // fixture's clock shows.
  EXPECT_EQ(meeting->title.rfind("Standup \u2014 ", 0), 0u) << meeting->title;
  std::string expected_transcript;
  std::size_t stored = 0;
  for (const auto& segment : *direct->segments) {
    const std::string text(unicode::trim_white_space(segment.text));
    // Blank segments are skipped without advancing stored, as the import drops them too; otherwise
    // the rows after one would be compared with the wrong segment.
    if (text.empty()) continue;
    expected_transcript += text + "\n";
    ASSERT_LT(stored, meeting->segments.size());
    const auto& row = meeting->segments[stored++];
    EXPECT_EQ(row.timestamp_ms, meeting->created_at + commands::seconds_to_ms(segment.start_seconds));
    // Which speaker is found is left open: a row has either no label or one that begins with
    // "Speaker ".
    EXPECT_TRUE(row.speaker.empty() || row.speaker.rfind("Speaker ", 0) == 0) << row.speaker;
  }
  // The loop proves that each expected row exists; this proves that the import stored no others.
  EXPECT_EQ(stored, meeting->segments.size());
  EXPECT_EQ(meeting->transcript, expected_transcript);
  EXPECT_EQ(hub.download_count(), 1u);
}

}  // namespace
}  // namespace brindlow::commands::meetings
