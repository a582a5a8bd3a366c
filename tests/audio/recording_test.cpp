/*
 * Drives an AudioRecordingManager through starts, stops, mode changes, unplugged microphones and
 * level tests, against a fake audio host, in-memory settings and a clock the test advances. A test
 * sets up a ManagerRig, calls make() and plays sample blocks into the host's latest stream; the
 * manager answers through return values and through callbacks that store what they receive in the
 * rig. Callbacks may run on another thread, so the rig's lists are read under its mutex, and late
 * effects are awaited by polling or by a snapshot queued behind the audio. Settings the manager
 * loads at creation must be in place before make().
 */
#include "audio/recording.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <thread>

#include "audio/recorder.h"
#include "os/fake/fake_audio_host.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace brindlow::audio {
namespace {

using audio::frame_rms;
using os::FakeAudioHost;
using os::FakeDevice;
using os::SampleFormat;

// Settings kept in memory. The mutex is public so that a test can look at the value and the write
// count under one lock while the manager may still be using the object.
class MemorySettings final : public AudioSettingsAccess {
 public:
  AudioSettings read() override {
    std::lock_guard lock(mutex);
    return value;
  }
  void write_speaking_rate_pauses(const std::vector<std::uint64_t>& pauses) override {
    std::lock_guard lock(mutex);
    // Replaces the whole stored list; the other settings stay as they are.
    value.speaking_rate_pauses = pauses;
    ++writes;
  }
  std::mutex mutex;
  AudioSettings value;
  // Tells "nothing was written" apart from "an empty list was written", which the value alone
  // cannot show.
  int writes = 0;
};

// Speech when loud; optionally failing on every frame.
class LoudnessDetector final : public audio::vad::VoiceActivityDetector {
 public:
  explicit LoudnessDetector(bool fail) : fail_(fail) {}
  Result<audio::vad::VadFrame> push_frame(std::span<const float> frame) override {
    // The error comes before the loudness test, so a failing detector gives no verdict on silence
    // either.
    if (fail_) return err("detector broke");
    // A constant block of 0.5 has an RMS of 0.5 and a sine of amplitude 0.5 about 0.35, so both
    // pass as speech; a block of zeros is noise.
    if (frame_rms(frame) > 0.05f) return audio::vad::VadFrame::speech(frame);
    return audio::vad::VadFrame::noise();
  }

 private:
  // Fixed when the detector is made: changing the rig's detector_fails later reaches only
  // detectors created after that.
  bool fail_;
};

// An input that is no output, with 16000 as its one rate. Tests count on samples coming back one
// for one: 16320 played are 16320 recorded.
FakeDevice mic(std::string name) { return FakeDevice{std::move(name), true, false, {{1, 16000, 16000, SampleFormat::F32}}}; }

// Polls about once a millisecond for up to ten seconds and returns false on timeout. The predicate
// runs with no lock held, so one that reads the rig's lists has to take the mutex itself.
template <class P>
bool eventually(P&& done) {
  // Real time, not the rig's FakeClock: the wait is for other threads to make progress, whatever
  // the test does with its own clock.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    // Looked at only after the predicate has failed, so a condition that comes true during the
    // last sleep still counts.
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Holds the manager, its fakes and what its callbacks reported. The callbacks capture this rig by
// address, so it has to stay where it is for as long as the manager lives.
struct ManagerRig {
  std::shared_ptr<FakeAudioHost> host = std::make_shared<FakeAudioHost>();
  std::shared_ptr<MemorySettings> settings = std::make_shared<MemorySettings>();
  std::shared_ptr<testing::FakeClock> clock = std::make_shared<testing::FakeClock>();
  // Read through a callback at the moment of asking, so a test may change it after make().
  std::atomic<bool> lid_closed{false};
  std::atomic<bool> detector_fails{false};
  std::optional<std::string> detector_error;  // under `mutex`
  // Counts attempts, not successes: a creation that ends in detector_error is included.
  std::atomic<int> detectors_made{0};
  std::mutex mutex;
  // Grows in step with audiences: both are pushed under one lock, so the same index in the two
  // lists belongs to the same report.
  std::vector<std::vector<float>> levels;
  std::vector<LevelAudience> audiences;
  std::vector<RuntimeErrorReport> reports;
  std::vector<std::string> state_changes;
  int unmutes = 0;
  // Declared last so that it is destroyed first: while the manager shuts down, the mutex and lists
  // its callbacks use still exist.
  std::unique_ptr<AudioRecordingManager> manager;

  ManagerRig() {
    host->add_device(mic("Built-in"));
    host->add_device(mic("USB"));
    // An output takes up a device id without appearing among the inputs, so inputs added later
    // have an id one above their place in the input list.
    host->add_device(FakeDevice{"Speakers", false, true});
    host->set_default_input(0);
  }

  // Builds the manager from the rig's present state. The rig keeps its own shared pointers to
  // host, settings and clock, which is how a test goes on steering them afterwards.
  AudioRecordingManager& make() {
    AudioManagerDeps deps;
    deps.host = host;
    deps.settings = settings;
    deps.clock = clock;
    deps.resource_dir = "/opt/brindlow/resources";
    deps.create_detector = [this](const std::string& path)
        -> Result<std::unique_ptr<audio::vad::VoiceActivityDetector>> {
      EXPECT_EQ(path, "/opt/brindlow/resources/models/silero_vad_v4.onnx");
      // Comes before the error check so that failed attempts show up in the count.
      ++detectors_made;
      // Takes the rig's mutex, so a test that starts a recording while holding it would block this
      // callback.
      std::lock_guard lock(mutex);
      if (detector_error) return err(*detector_error);
      return std::unique_ptr<audio::vad::VoiceActivityDetector>(
          std::make_unique<LoudnessDetector>(detector_fails.load()));
    };
    deps.lid_closed = [this] { return lid_closed.load(); };
    deps.emit_levels = [this](const std::vector<float>& l, LevelAudience audience) {
      std::lock_guard lock(mutex);
      levels.push_back(l);
      audiences.push_back(audience);
    };
    deps.emit_runtime_error = [this](const RuntimeErrorReport& r) {
      std::lock_guard lock(mutex);
      reports.push_back(r);
    };
    // This id and the model name below are fixed so that the unplug test can recognise them in the
    // runtime error report.
    deps.active_operation_id = [] { return std::optional<std::string>("op-7"); };
    deps.current_model = [] { return std::optional<std::string>("parakeet-v3"); };
    deps.unmute_output = [this] {
      std::lock_guard lock(mutex);
      ++unmutes;
    };
    deps.stream_state_changed = [this](std::string_view reason) {
      std::lock_guard lock(mutex);
      // Stores a string of its own, since a string_view does not keep the text it points to alive.
      state_changes.emplace_back(reason);
    };
    manager = std::make_unique<AudioRecordingManager>(std::move(deps));
    return *manager;
  }

  // try_start_recording does not wait for the worker; a snapshot behind the
  // start is answered only after it.
  bool start(const std::string& binding) {
    // A refused start returns here without asking for a snapshot, so false means either a refusal
    // or a failed snapshot.
    if (!manager->try_start_recording(binding)) return false;
    return manager->snapshot_recording().is_ok();
  }

  // Plays a 1000 Hz sine of amplitude 0.5, 16 samples to a period, so 512 samples hold 32 whole
  // periods. The level tests use it where the others play a constant.
  bool play_tone(std::size_t samples) {
    std::vector<float> block(samples);
    for (std::size_t i = 0; i < samples; ++i) block[i] = 0.5f * std::sin(2.0f * 3.14159265f * 1000.0f * i / 16000.0f);
    // Goes to the stream built most recently. A test that needs an earlier one after a reopen has
    // to keep its pointer.
    return host->last_stream()->play(block);
  }

  // The RMS of a constant block is the value's magnitude, so the value alone decides the
  // LoudnessDetector's verdict: 0.5 is speech, 0 is noise.
  bool play(std::size_t samples, float value) { return host->last_stream()->play(std::vector<float>(samples, value)); }

  // Tells whether the reason was ever reported. The history is not cleared, so a second report of
  // the same reason cannot be told from the first.
  bool state_changed(const std::string& reason) {
    std::lock_guard lock(mutex);
    return std::find(state_changes.begin(), state_changes.end(), reason) != state_changes.end();
  }
};

// With a name and an index both stored, a listed index must carry that name: "USB" at index 0 is
// an error although USB is at 1. Only an index off the list falls back to the name, as "USB" at 9
// does. With the lid closed, a lid microphone replaces the ordinary pair as a whole: "USB" at 1
// gives way to "Built-in" by name alone.
TEST(MicrophoneChoiceTest, ChoosesByLidIndexAndNameWithTheStoredTexts) {
  struct Case {
    const char* what;
    bool lid_closed;
    AudioSettings settings;
    std::optional<std::uint32_t> device;  // expected device id; nullopt with no error: the default
    std::string resolution_or_error;
    bool fails = false;
  };
  using S = std::optional<std::string>;
  // The lid arguments default to unset, so a case that leaves them out has no lid microphone
  // configured.
  auto with = [](S name, S index, S lid_name = {}, S lid_index = {}) {
    AudioSettings s;
    s.selected_microphone = name;
    s.selected_microphone_index = index;
    s.clamshell_microphone = lid_name;
    s.clamshell_microphone_index = lid_index;
    return s;
  };
  // Inputs listed: 0 "Built-in", 1 "USB", 2 "Twin", 3 "Twin" (the output device is not listed).
  const Case cases[] = {
      {"nothing configured", false, with({}, {}), std::nullopt, "default-device"},
      {"index and name agree", false, with("USB", "1"), 1u, "index:1"},
      {"index alone", false, with({}, "0"), 0u, "index:0"},
      {"name alone", false, with("USB", {}), 1u, "name:USB"},
      {"index moved", false, with("USB", "0"), std::nullopt,
       "Selected microphone 'Built-in' moved or changed; expected 'USB' at index '0'", true},
      {"index gone, name found", false, with("USB", "9"), 1u, "name-fallback:USB"},
      {"index gone, no name", false, with({}, "9"), std::nullopt, "Selected microphone index '9' is no longer available",
       true},
      {"name gone", false, with("Headset", {}), std::nullopt, "Selected microphone 'Headset' is no longer available",
       true},
      {"name twice", false, with("Twin", {}), std::nullopt,
       "Selected microphone 'Twin' is ambiguous (2 matching devices)", true},
      {"lid closed, no lid microphone", true, with("USB", "1"), 1u, "index:1"},
      {"lid closed, lid microphone by name", true, with("USB", "1", "Built-in"), 0u, "name:Built-in"},
      {"lid open ignores the lid microphone", false, with("USB", {}, "Built-in", "0"), 1u, "name:USB"},
  };
  for (const auto& c : cases) {
    // A new rig for each case, because the manager remembers the last resolution and the next case
    // must not see it.
    ManagerRig rig;
    rig.host->add_device(mic("Twin"));
    rig.host->add_device(mic("Twin"));
    auto& manager = rig.make();
    rig.lid_closed = c.lid_closed;
    auto chosen = manager.get_effective_microphone_device(c.settings);
    if (c.fails) {
      ASSERT_TRUE(chosen.is_err()) << c.what;
      EXPECT_EQ(chosen.error(), c.resolution_or_error) << c.what;
      // A failed choice leaves no resolution behind, so a caller cannot take an old one for the
      // current device.
      EXPECT_EQ(manager.device_resolution(), std::nullopt) << c.what;
      continue;
    }
    // GoogleTest evaluates the streamed text only when the assertion fails, so error() is not
    // asked of a successful result.
    ASSERT_TRUE(chosen.is_ok()) << c.what << ": " << chosen.error();
    EXPECT_EQ(manager.device_resolution(), c.resolution_or_error) << c.what;
    // A successful result may still be empty, which means the default device; that has to stay
    // distinct from a device that was picked.
    ASSERT_EQ(chosen->has_value(), c.device.has_value()) << c.what;
    if (c.device) {
      // Turns a place in the input list into a device id. Places 0 and 1 are unchanged; from 2 on,
      // the Speakers in between add one, so place 2 would be id 3.
      EXPECT_EQ((*chosen)->id, *c.device + (*c.device >= 2 ? 1 : 0)) << c.what;
    }
  }
}

// A host that cannot list devices gives an error carrying the host's text, not a silent fall back
// to the default. For the lid, a missing directory reads as open, so a machine without such a file
// uses the ordinary microphone.
TEST(MicrophoneChoiceTest, ListingFailureAndTheLidFile) {
  ManagerRig rig;
  auto& manager = rig.make();
  rig.host->set_enumeration_error("bus gone");
  AudioSettings s;
  s.selected_microphone = "USB";
  auto chosen = manager.get_effective_microphone_device(s);
  ASSERT_TRUE(chosen.is_err());
  EXPECT_EQ(chosen.error(), "Failed to list audio input devices: bus gone");

  testing::TempDir dir;
  EXPECT_FALSE(lid_closed_from_proc(dir.path() / "missing"));
  std::filesystem::create_directories(dir.path() / "LID0");
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before it is read.
  std::ofstream(dir.path() / "LID0" / "state") << "state:      open\n";
  EXPECT_FALSE(lid_closed_from_proc(dir.path()));
  // Opening for output truncates, so "closed" replaces the earlier line instead of following it.
  std::ofstream(dir.path() / "LID0" / "state") << "state:      closed\n";
  EXPECT_TRUE(lid_closed_from_proc(dir.path()));
}

// Pins the padding rule: nothing played gives an empty result, a short recording is filled up to
// 20000 samples, and a long enough one keeps its length. The limit lies between 15840 and 16320,
// which are 33 and 34 times 480. Four recordings share one manager to show that the on-demand
// stream, once open, is reused.
TEST(RecordingManagerTest, OnDemandOpensOnceAndPadsShortRecordings) {
  struct Case {
    std::size_t played;
    std::size_t returned;
  };
  const Case cases[] = {{0, 0}, {480, 20000}, {15840, 20000}, {16320, 16320}};
  ManagerRig rig;
  auto& manager = rig.make();
  EXPECT_EQ(manager.mode(), MicrophoneMode::OnDemand);
  EXPECT_FALSE(manager.is_stream_open());
  for (const auto& c : cases) {
    ASSERT_TRUE(rig.start("dictate"));
    EXPECT_TRUE(manager.is_recording());
    if (c.played) {
      ASSERT_TRUE(rig.play(c.played, 0.5f));
    }
    auto samples = manager.stop_recording("dictate");
    ASSERT_TRUE(samples.has_value());
    EXPECT_EQ(samples->size(), c.returned) << c.played;
    EXPECT_TRUE(manager.is_stream_open());
  }
  EXPECT_EQ(rig.host->streams_built(), 1u);
  EXPECT_EQ(manager.device_resolution(), "default-device");
}

// While "a" records, a start for "b" is refused and a stop for "b" returns nothing. Neither may
// clear the pause or the last error, because both belong to the running recording; the stop by "a"
// ends the pause with it.
TEST(RecordingManagerTest, ARefusedStartAndAForeignStopChangeNothing) {
  ManagerRig rig;
  auto& manager = rig.make();
  ASSERT_TRUE(manager.try_start_recording("a"));
  EXPECT_TRUE(manager.toggle_pause());
  // A stream error other than a lost device is noted but does not end the recording. It may arrive
  // late, hence the wait on the next line.
  rig.host->last_stream()->fail("glitch");
  ASSERT_TRUE(eventually([&] { return manager.last_audio_error().has_value(); }));

  EXPECT_FALSE(manager.try_start_recording("b"));
  EXPECT_FALSE(manager.stop_recording("b").has_value());
  EXPECT_TRUE(manager.is_paused());
  EXPECT_EQ(manager.last_audio_error(), "A backend-specific error has occurred: glitch");
  EXPECT_TRUE(manager.is_recording());

  auto samples = manager.stop_recording("a");
  EXPECT_TRUE(samples.has_value());
  EXPECT_FALSE(manager.is_paused());
  EXPECT_FALSE(manager.is_recording());
}

// Both failures are tried in both microphone modes, since a start has to open the stream itself
// whenever it finds none open. The same text must reach last_audio_error and the log.
TEST(RecordingManagerTest, StartFailuresSayWhy) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the setup lambdas capture nothing.
    void (*setup)(ManagerRig&);
    std::string error;
  };
  const Case cases[] = {
      {"device", [](ManagerRig& r) { r.settings->value.selected_microphone = "Headset"; },
       "Selected microphone 'Headset' is no longer available"},
      {"recorder", [](ManagerRig& r) { r.host->edit_device(0, [](FakeDevice& d) { d.start_fails = true; }); },
       "Failed to open recorder: failed to start stream: the fake device refused to start"},
  };
  for (bool always_on : {false, true}) {
    for (const auto& c : cases) {
      ManagerRig rig;
      rig.settings->value.always_on_microphone = always_on;
      c.setup(rig);
      auto& manager = rig.make();
      // Begins after make(), so the line it finds comes from the start and not from creating the
      // manager.
      testing::LogCapture logs;
      EXPECT_FALSE(manager.try_start_recording("a")) << c.what;
      EXPECT_EQ(manager.last_audio_error(), c.error) << c.what;
      EXPECT_TRUE(logs.contains("Failed to open microphone stream: " + c.error)) << c.what;
      EXPECT_FALSE(manager.is_recording());
      EXPECT_FALSE(manager.is_stream_open());
    }
  }
}

// The detector's model session costs memory between recordings, where an
// open stream only keeps its pre-roll: it is made as the first recording
// starts, kept for the next, and dropped on request unless a recording
// runs.
TEST(RecordingManagerTest, TheVoiceDetectorIsMadeByARecordingAndReleasedBetweenRecordings) {
  ManagerRig rig;
  auto& manager = rig.make();
  ASSERT_TRUE(manager.start_microphone_stream().is_ok());
  ASSERT_TRUE(rig.play(4800, 0.5f));  // the pre-roll, classified by nothing
  EXPECT_EQ(rig.detectors_made.load(), 0);
  manager.release_voice_detector();  // nothing made yet: nothing happens

  // Uses EXPECT because ASSERT returns without a value and would not compile in a lambda that
  // returns a size. A refused stop counts as 0 samples and so fails the caller's bound.
  auto record = [&](const std::string& binding) {
    EXPECT_TRUE(rig.start(binding));
    EXPECT_TRUE(rig.play(4800, 0.5f));
    auto samples = manager.stop_recording(binding);
    return samples ? samples->size() : 0u;
  };
  // 4800 samples make a short recording that comes back padded, so only a lower bound is checked.
  EXPECT_GE(record("a"), 4800u);
  EXPECT_EQ(rig.detectors_made.load(), 1);
  EXPECT_GE(record("a"), 4800u);
  EXPECT_EQ(rig.detectors_made.load(), 1);  // kept for the next recording

  testing::LogCapture logs;
  manager.release_voice_detector();
  EXPECT_TRUE(logs.contains("Voice detector released until the next recording"));
  EXPECT_GE(record("a"), 4800u);
  EXPECT_EQ(rig.detectors_made.load(), 2);

  // Asked while a recording runs, it keeps the detector that recording uses.
  ASSERT_TRUE(rig.start("a"));
  ASSERT_TRUE(rig.play(4800, 0.5f));
  ASSERT_TRUE(manager.snapshot_recording().is_ok());  // behind the frames above
  // Ignored while recording: the second 4800 samples still pass through the same detector, and the
  // count stays at 2 below.
  manager.release_voice_detector();
  ASSERT_TRUE(rig.play(4800, 0.5f));
  auto samples = manager.stop_recording("a");
  ASSERT_TRUE(samples);
  EXPECT_GE(samples->size(), 9600u);
  EXPECT_EQ(rig.detectors_made.load(), 2);
  std::lock_guard lock(rig.mutex);
  EXPECT_TRUE(rig.reports.empty());
}

// A detector that cannot be made must not cost the person what they said:
// the recording starts, keeps every frame (silence too), and the failure is
// reported once; the next recording tries to make it again.
TEST(RecordingManagerTest, ADetectorThatCannotBeMadeKeepsEveryFrameAndIsReportedOnce) {
  ManagerRig rig;
  {
    std::lock_guard lock(rig.mutex);
    rig.detector_error = "Failed to create VAD: no model";
  }
  auto& manager = rig.make();
  ASSERT_TRUE(rig.start("a"));
  ASSERT_TRUE(rig.play(9600, 0.5f));
  ASSERT_TRUE(rig.play(9600, 0.0f));
  auto samples = manager.stop_recording("a");
  ASSERT_TRUE(samples);
  ASSERT_EQ(samples->size(), 19200u);  // the silence too
  EXPECT_EQ(std::count(samples->begin(), samples->begin() + 9600, 0.5f), 9600);
  {
    // The scope ends before the next start on purpose: create_detector takes this mutex, and
    // holding it across rig.start would leave both sides waiting.
    std::lock_guard lock(rig.mutex);
    ASSERT_EQ(rig.reports.size(), 1u);
    EXPECT_EQ(rig.reports[0].code, "VAD_FAILED");
    EXPECT_EQ(rig.reports[0].stage, "vad");
    // The manager puts its own prefix before the text the factory returned, so both parts appear.
    EXPECT_EQ(rig.reports[0].message, "Failed to create SileroVad: Failed to create VAD: no model");
    rig.detector_error.reset();
  }
  EXPECT_EQ(rig.detectors_made.load(), 1);
  ASSERT_TRUE(rig.start("a"));
  ASSERT_TRUE(rig.play(4800, 0.0f));
  samples = manager.stop_recording("a");
  ASSERT_TRUE(samples);
  EXPECT_EQ(rig.detectors_made.load(), 2);
  std::lock_guard lock(rig.mutex);
  EXPECT_EQ(rig.reports.size(), 1u);
}

// The steps build on one another: no change, opening for always-on, refusals while recording,
// closing for on-demand, then a start that finds the always-on stream closed.
TEST(RecordingManagerTest, ModeChanges) {
  ManagerRig rig;
  auto& manager = rig.make();
  testing::LogCapture logs;
  ASSERT_TRUE(manager.update_mode(MicrophoneMode::OnDemand).is_ok());
  EXPECT_TRUE(logs.contains("[MODE] same mode or push_to_talk change, no stream action"));
  EXPECT_FALSE(manager.is_stream_open());

  ASSERT_TRUE(manager.update_mode(MicrophoneMode::AlwaysOn).is_ok());
  EXPECT_TRUE(logs.contains("[MODE] OnDemand->AlwaysOn: starting stream (already_open=false)"));
  EXPECT_TRUE(manager.is_stream_open());
  EXPECT_EQ(manager.mode(), MicrophoneMode::AlwaysOn);

  // A recording blocks changes of mode and of device alike, as either could replace the stream it
  // is reading from.
  ASSERT_TRUE(manager.try_start_recording("a"));
  auto refused = manager.update_mode(MicrophoneMode::OnDemand);
  ASSERT_TRUE(refused.is_err());
  EXPECT_EQ(refused.error(), "Cannot change microphone mode while a dictation session is active");
  auto device = manager.update_selected_device();
  ASSERT_TRUE(device.is_err());
  EXPECT_EQ(device.error(), "Cannot change microphone device while a dictation session is active");
  manager.stop_recording("a");

  ASSERT_TRUE(manager.update_mode(MicrophoneMode::OnDemand).is_ok());
  EXPECT_FALSE(manager.is_stream_open());
  EXPECT_TRUE(rig.host->last_stream()->dropped());

  // Always-on with the stream closed behind its back: a start opens it.
  ASSERT_TRUE(manager.update_mode(MicrophoneMode::AlwaysOn).is_ok());
  manager.stop_microphone_stream();
  ASSERT_TRUE(rig.start("a"));
  EXPECT_TRUE(manager.is_stream_open());
  ASSERT_TRUE(rig.play(480, 0.5f));
  // 480 samples are short, so they come back at the padded length, in always-on mode as on demand.
  EXPECT_EQ(manager.stop_recording("a")->size(), PADDED_RECORDING_SAMPLES);
}

// Two failures during a recording with different outcomes: after an unplug the captured samples
// are still returned, while a frame the detector fails on is left out. Both are reported with a
// code and a stage.
TEST(RecordingManagerTest, UnplugAndDetectorFailuresBecomeRuntimeErrors) {
  ManagerRig rig;
  rig.settings->value.selected_microphone = "USB";
  auto& manager = rig.make();
  ASSERT_TRUE(rig.start("a"));
  ASSERT_TRUE(rig.play(16320, 0.5f));
  rig.host->last_stream()->unplug();
  {
    // Read without waiting: the test relies on the report having been delivered by the time unplug
    // returns.
    std::lock_guard lock(rig.mutex);
    ASSERT_EQ(rig.reports.size(), 1u);
    const auto& r = rig.reports[0];
    EXPECT_EQ(r.code, "AUDIO_STREAM_LOST");
    EXPECT_EQ(r.stage, "capture");
    EXPECT_EQ(r.message, "The requested device is no longer available. For example, it has been unplugged.");
    EXPECT_EQ(r.operation_id, "op-7");
    EXPECT_EQ(r.model, "parakeet-v3");
    EXPECT_EQ(r.device, "USB");
  }
  EXPECT_EQ(manager.last_audio_error(),
            "The requested device is no longer available. For example, it has been unplugged.");
  auto samples = manager.stop_recording("a");
  ASSERT_TRUE(samples.has_value());
  EXPECT_EQ(samples->size(), 16320u);
  // Then it opens again on the microphone that is there.
  EXPECT_TRUE(eventually([&] { return manager.is_stream_open(); }));
  EXPECT_FALSE(manager.is_stream_lost());

  ManagerRig failing;
  failing.detector_fails = true;
  auto& m2 = failing.make();
  ASSERT_TRUE(failing.start("a"));
  ASSERT_TRUE(failing.play(480, 0.5f));
  // The stop still succeeds, but its only frame was lost to the error. An empty recording is not
  // padded.
  EXPECT_TRUE(m2.stop_recording("a")->empty());
  std::lock_guard lock(failing.mutex);
  ASSERT_EQ(failing.reports.size(), 1u);
  EXPECT_EQ(failing.reports[0].code, "VAD_FAILED");
  EXPECT_EQ(failing.reports[0].stage, "vad");
  EXPECT_EQ(failing.reports[0].message, "detector broke");
}

// The microphone goes away while idle and comes back: the lost stream stops
// counting as open, a start without any input device says so in the words
// the dictation maps to a missing microphone, and the device's return opens
// the stream again on it, so the next dictation records.
TEST(RecordingManagerTest, ALostMicrophoneIsOpenedAgainWhenItComesBack) {
  ManagerRig rig;
  auto& manager = rig.make();
  ASSERT_TRUE(rig.start("a"));
  ASSERT_TRUE(rig.play(16320, 0.5f));
  ASSERT_EQ(manager.stop_recording("a")->size(), 16320u);
  ASSERT_TRUE(manager.is_stream_open());

  // The device and the default are taken away before the unplug. The manager tries to reopen at
  // once, and would otherwise find a microphone.
  rig.host->edit_device(0, [](FakeDevice& d) { d.input = false; });
  rig.host->set_default_input(std::nullopt);
  auto lost = rig.host->last_stream();
  lost->unplug();
  // Checked without polling, since the lost stream must stop counting as open right away; the
  // state change is announced later, so that one is awaited.
  EXPECT_FALSE(manager.is_stream_open());
  ASSERT_TRUE(eventually([&] { return rig.state_changed("microphone-stream-lost"); }));
  // The watcher tried at once and found nothing to open.
  ASSERT_TRUE(eventually([&] { return lost->dropped(); }));
  EXPECT_FALSE(manager.try_start_recording("b"));
  EXPECT_EQ(manager.last_audio_error(), "Failed to open recorder: No input device found");
  EXPECT_FALSE(manager.is_recording());

  // Device and default are both back before the notification, because the notification is what
  // sets off the next attempt to open.
  rig.host->edit_device(0, [](FakeDevice& d) { d.input = true; });
  rig.host->set_default_input(0);
  rig.host->notify_input_devices_changed();
  ASSERT_TRUE(eventually([&] { return manager.is_stream_open(); }));
  EXPECT_TRUE(eventually([&] { return rig.state_changed("microphone-stream-reopened"); }));
  EXPECT_NE(rig.host->last_stream(), lost);
  ASSERT_TRUE(rig.start("c"));
  ASSERT_TRUE(rig.play(16320, 0.5f));
  EXPECT_EQ(manager.stop_recording("c")->size(), 16320u);
}

// Lost during a recording: the stop still answers what was recorded, and
// the next start opens a new stream on the device there is now.
TEST(RecordingManagerTest, ARecordingKeepsItsLostStreamAndTheNextStartOpensANewOne) {
  ManagerRig rig;
  auto& manager = rig.make();
  ASSERT_TRUE(rig.start("a"));
  ASSERT_TRUE(rig.play(16320, 0.5f));
  auto lost = rig.host->last_stream();
  // Moves the default to "USB" before the loss, so that the next stream has a working device to
  // open on.
  rig.host->set_default_input(1);
  lost->unplug();
  ASSERT_TRUE(eventually([&] { return rig.state_changed("microphone-stream-lost"); }));
  EXPECT_FALSE(lost->dropped()) << "the recording still holds it";
  EXPECT_EQ(manager.stop_recording("a")->size(), 16320u);

  ASSERT_TRUE(rig.start("b"));
  EXPECT_TRUE(eventually([&] { return lost->dropped(); }));
  EXPECT_NE(rig.host->last_stream(), lost);
  EXPECT_TRUE(manager.is_stream_open());
  ASSERT_TRUE(rig.play(16320, 0.5f));
  EXPECT_EQ(manager.stop_recording("b")->size(), 16320u);
}

// Pausing does not stop the reports: they keep coming, but as 16 zeros.
TEST(RecordingManagerTest, LevelsAreZeroedWhilePaused) {
  ManagerRig rig;
  auto& manager = rig.make();
  ASSERT_TRUE(rig.start("a"));
  ASSERT_TRUE(rig.play_tone(512));
  // Waits for the first report before pausing. Otherwise the worker might reach the first tone
  // only after the pause and zero that one too.
  ASSERT_TRUE(eventually([&] {
    std::lock_guard lock(rig.mutex);
    return rig.levels.size() == 1;
  }));
  manager.toggle_pause();
  ASSERT_TRUE(rig.play_tone(512));
  ASSERT_TRUE(eventually([&] {
    std::lock_guard lock(rig.mutex);
    return rig.levels.size() == 2;
  }));
  std::lock_guard lock(rig.mutex);
  EXPECT_NE(rig.levels[0], std::vector<float>(16, 0.0f));
  EXPECT_EQ(rig.levels[1], std::vector<float>(16, 0.0f));
}

// Levels cost the page that draws them a wake-up each: an open stream sends
// them only while a recording or the level test runs, for that audience.
TEST(RecordingManagerTest, LevelsFlowOnlyWhileARecordingOrTheLevelTestRuns) {
  ManagerRig rig;
  auto& manager = rig.make();
  // Takes the lock on each call, so it must not be called while the test holds the mutex; that is
  // why the final lock comes after the last count.
  auto level_count = [&] {
    std::lock_guard lock(rig.mutex);
    return rig.levels.size();
  };
  ASSERT_TRUE(manager.start_microphone_stream().is_ok());
  ASSERT_TRUE(rig.play_tone(512));
  // The worker has taken the tone once a snapshot behind it is answered.
  ASSERT_TRUE(manager.snapshot_recording().is_ok());
  EXPECT_EQ(level_count(), 0u) << "an idle open stream sent levels";

  ASSERT_TRUE(rig.start("a"));
  ASSERT_TRUE(rig.play_tone(512));
  ASSERT_TRUE(eventually([&] { return level_count() == 1; }));
  ASSERT_TRUE(manager.stop_recording("a").has_value());
  ASSERT_TRUE(rig.play_tone(512));
  ASSERT_TRUE(manager.snapshot_recording().is_ok());
  EXPECT_EQ(level_count(), 1u) << "levels went on after the recording";

  ASSERT_TRUE(manager.start_level_test().is_ok());
  ASSERT_TRUE(rig.play_tone(512));
  ASSERT_TRUE(eventually([&] { return level_count() == 2; }));
  manager.stop_level_test(/*keep_stream_open=*/true);
  EXPECT_TRUE(manager.is_stream_open()) << "the always-on stream stays open";
  ASSERT_TRUE(rig.play_tone(512));
  ASSERT_TRUE(manager.snapshot_recording().is_ok());
  EXPECT_EQ(level_count(), 2u) << "levels went on after the level test";
  std::lock_guard lock(rig.mutex);
  // One entry for each counted report, in order: the recording's first, then the level test's.
  EXPECT_EQ(rig.audiences, (std::vector<LevelAudience>{LevelAudience::Recording, LevelAudience::LevelTest}));
}

// The end of a level test must not cut off a dictation that began during it.
TEST(RecordingManagerTest, EndingTheLevelTestKeepsARecordingAndItsStream) {
  ManagerRig rig;
  auto& manager = rig.make();
  ASSERT_TRUE(manager.start_level_test().is_ok());
  ASSERT_TRUE(rig.start("a"));
  // Asks for the stream to be closed, but the running recording takes precedence. The same call
  // after the stop does close it.
  manager.stop_level_test(/*keep_stream_open=*/false);
  EXPECT_TRUE(manager.is_stream_open());
  EXPECT_TRUE(manager.is_recording());
  ASSERT_TRUE(rig.play(16000, 0.5f));
  auto kept = manager.stop_recording("a");
  ASSERT_TRUE(kept.has_value());
  EXPECT_GE(kept->size(), 16000u);
  manager.stop_level_test(/*keep_stream_open=*/false);
  EXPECT_FALSE(manager.is_stream_open()) << "with nothing recording, the on-demand stream closes";
}

TEST(RecordingManagerTest, ClosingUndoesTheOutputMuteOnce) {
  ManagerRig rig;
  auto& manager = rig.make();
  ASSERT_TRUE(manager.start_microphone_stream().is_ok());
  manager.set_did_mute(true);
  manager.stop_microphone_stream();
  // The first close unmutes and clears the flag, so this one finds nothing to undo and the count
  // stays at 1.
  manager.stop_microphone_stream();
  std::lock_guard lock(rig.mutex);
  EXPECT_EQ(rig.unmutes, 1);
}

TEST(RecordingManagerTest, MuteDecisionsRunOnlyWhileTheStreamIsOpenAndTheCloseUndoesThem) {
  ManagerRig rig;
  auto& manager = rig.make();
  int steps = 0;
  // Such a step receives the current flag and returns the new one; returning true records that the
  // output was muted.
  auto mute = [&](bool) {
    ++steps;
    return true;
  };
  manager.update_did_mute_if_open(mute);
  EXPECT_EQ(steps, 0) << "closed stream: no decision";
  ASSERT_TRUE(manager.start_microphone_stream().is_ok());
  manager.update_did_mute_if_open(mute);
  EXPECT_EQ(steps, 1);
  manager.stop_microphone_stream();
  // Starts as true so that the check below passes only if the step really ran and was handed
  // false. Unlike update_did_mute_if_open, this call runs it on a closed stream.
  bool seen = true;
  manager.update_did_mute([&](bool did_mute) {
    seen = did_mute;
    return did_mute;
  });
  EXPECT_FALSE(seen) << "the close cleared the flag after unmuting";
  std::lock_guard lock(rig.mutex);
  EXPECT_EQ(rig.unmutes, 1);
}

// The expected values fit 1.5 times the median, held between 300 and 3000: a median of 400 gives
// 600, 100 gives 150 and is raised to 300, 5000 gives 7500 and is cut to 3000. With ten pauses the
// upper middle one counts: 600 gives 900.
TEST(SpeakingRateTest, ThresholdFromPauses) {
  struct Case {
    std::deque<std::uint64_t> pauses;
    std::uint64_t threshold;
  };
  const Case cases[] = {
      {{200, 300, 400, 500, 600}, 600},
      {{100, 100, 100, 100, 100}, 300},
      {{1800, 1800, 1800, 1800, 1800}, 2700},
      {{5000, 5000, 5000, 5000, 5000}, 3000},
      {{1, 2, 3, 4, 5, 600, 700, 800, 900, 1000}, 900},
  };
  for (const auto& c : cases) EXPECT_EQ(adaptive_threshold_ms(c.pauses), c.threshold);
}

// Fewer than five pauses give a threshold of 0, and of a longer stored list the first ten are
// loaded. For 1 to 10 the upper middle value 6 gives 9, raised to 300.
TEST(SpeakingRateTest, PersistedPausesAreLoadedAtCreation) {
  struct Case {
    std::vector<std::uint64_t> stored;
    std::vector<std::uint64_t> loaded;
    std::uint64_t threshold;
  };
  const Case cases[] = {
      {{}, {}, 0},
      {{200, 300, 400, 500}, {200, 300, 400, 500}, 0},
      {{200, 300, 400, 500, 600}, {200, 300, 400, 500, 600}, 600},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 300},
  };
  for (const auto& c : cases) {
    ManagerRig rig;
    rig.settings->value.speaking_rate_pauses = c.stored;
    auto& manager = rig.make();
    EXPECT_EQ(manager.speaking_rate_pauses(), c.loaded);
    EXPECT_EQ(manager.adaptive_silence_threshold_ms(), c.threshold);
  }
}

// Both ends of the window from 80 to 1800 ms are included. A pause outside it is dropped, and a
// stop with nothing new to keep does not write the settings at all.
TEST(SpeakingRateTest, AcceptsPausesInsideTheWindowAndPersistsThemAtStop) {
  struct Case {
    std::uint64_t pause_ms;
    bool kept;
  };
  const Case cases[] = {{79, false}, {80, true}, {1800, true}, {1801, false}};
  for (const auto& c : cases) {
    ManagerRig rig;
    auto& manager = rig.make();
    ASSERT_TRUE(rig.start("a"));
    // The first frame counts as quiet (no loudness history yet) and starts
    // the silence clock; the second passes the speech test and ends it.
    ASSERT_TRUE(rig.play(480, 0.5f));
    // The clock may move only once the start of the silence has been stamped. Advanced earlier,
    // the stamp would already include the step and the pause would measure as 0.
    ASSERT_TRUE(eventually([&] { return manager.silence_started_at_ms().has_value(); }));
    rig.clock->advance(std::chrono::milliseconds(c.pause_ms));
    ASSERT_TRUE(rig.play(480, 0.5f));
    ASSERT_TRUE(eventually([&] { return !manager.silence_started_at_ms().has_value(); }));
    EXPECT_GT(manager.input_peak_energy(), 0.003f);
    manager.stop_recording("a");
    const auto expected = c.kept ? std::vector<std::uint64_t>{c.pause_ms} : std::vector<std::uint64_t>{};
    EXPECT_EQ(manager.speaking_rate_pauses(), expected) << c.pause_ms;
    std::lock_guard lock(rig.settings->mutex);
    EXPECT_EQ(rig.settings->value.speaking_rate_pauses, expected);
    EXPECT_EQ(rig.settings->writes, c.kept ? 1 : 0);
  }
}

// Two threads compete for the manager's locks from opposite sides. What the calls return depends
// on timing and is not checked; the test passes by getting through both joins, and a deadlock
// would hang it there.
TEST(RecordingManagerTest, ConcurrentStartsStopsAndReopensDoNotDeadlock) {
  ManagerRig rig;
  auto& manager = rig.make();
  std::thread dictation([&] {
    for (int i = 0; i < 40; ++i) {
      if (manager.try_start_recording("a")) manager.stop_recording("a");
    }
  });
  std::thread settings_ui([&] {
    for (int i = 0; i < 20; ++i) {
      (void)manager.update_selected_device();
      manager.stop_microphone_stream();
      (void)manager.toggle_pause();
    }
  });
  dictation.join();
  settings_ui.join();
  // Clears up whatever the last interleaving left behind, so that the final check has one possible
  // answer.
  manager.cancel_recording();
  EXPECT_FALSE(manager.is_recording());
}

}  // namespace
}  // namespace brindlow::audio
