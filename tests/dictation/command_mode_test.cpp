// Command mode over fakes: a keyboard whose copy shortcut puts a selection
// on an in-memory clipboard, a scripted recorder and recogniser, a stepped
// clock, and the language-model stand-in on loopback. Checks the silence
// rule, the copy shortcut, the events and messages of every ending, what is
// sent to the model and what is pasted, and that dictated text stays out of
// the log.
#include "dictation/command_mode.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "dictation/dictation_app.h"
#include "dictation/shortcut_actions.h"
#include "insertion/input.h"
#include "insertion/insertion_fixture.h"
#include "support/fake_clock.h"
#include "support/llm_stand_in.h"
#include "support/log_capture.h"

namespace brindlow::dictation::command_mode {
namespace {

using os::MemoryClipboard;

// A fake clock that lets the test act after every sleep, as the recorder's
// frames arrive while the silence check waits.
class CommandSteppedClock final : public Clock {
 public:
  SteadyTime now() const override { return inner_.now(); }
  SystemTime system_now() const override { return inner_.system_now(); }
  // Time moves first and the callback runs second, so the callback sees the time at which the
  // sleep ends. No real time passes, which lets an eight-second recording finish at once.
  void sleep_for(std::chrono::nanoseconds d) override {
    inner_.advance(d);
    if (after_sleep) after_sleep();
  }
  std::function<void()> after_sleep;

 private:
  testing::FakeClock inner_;
};

// The result is unsigned and cut to whole milliseconds; `from` must not be later than `to`, or the
// difference wraps to a huge number.
std::uint64_t ms_between(Clock::SteadyTime from, Clock::SteadyTime to) {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count());
}

// Speaks (reports speech frames) until `speech_until_ms` after the hook is
// installed, and records when the recording was stopped.
class ScriptedCommandRecorder final : public CommandRecorder {
 public:
  // Takes over the clock's one callback slot and keeps a reference to the clock. The clock must
  // therefore outlive the recorder, and a second recorder on the same clock would silence the
  // first.
  explicit ScriptedCommandRecorder(CommandSteppedClock& clock) : clock_(clock) {
    clock_.after_sleep = [this] {
      // Speech is reported at the end of a sleep, and the limit is inclusive: with 1000, a sleep
      // that ends at exactly 1,000 ms still counts as speech. Once the hook is cleared nothing
      // more is reported.
      if (hook_ && speech_until_ms && ms_between(installed_at_, clock_.now()) <= *speech_until_ms) hook_(false, 0.4f);
    };
  }
  bool try_start_recording(const std::string& binding_id) override {
    started_with.push_back(binding_id);
    return accept_start;
  }
  std::optional<std::vector<float>> stop_recording(const std::string& binding_id) override {
    stopped_with.push_back(binding_id);
    stopped_after_ms = ms_between(started_at_, clock_.now());
    // Sampled at the moment of the stop, so a hook that is removed only afterwards shows up as not
    // cleared.
    hook_cleared_at_stop = !hook_;
    return samples;
  }
  void set_vad_callback(audio::VadHook hook) override {
    // Both times are taken when a hook is installed and survive its removal. The stop comes after
    // the hook is cleared, and stopped_after_ms still has to count from the installation.
    if (hook) installed_at_ = started_at_ = clock_.now();
    hook_ = std::move(hook);
  }
  std::uint64_t adaptive_silence_threshold_ms() const override { return threshold_ms; }

  bool accept_start = true;
  // Null stands for a user who never speaks.
  std::optional<std::uint64_t> speech_until_ms = 1000;
  std::uint64_t threshold_ms = 0;
  // One second of audio at 16 kHz. Null means that the recorder has nothing to hand over, an empty
  // vector that it recorded nothing; the failure cases try both.
  std::optional<std::vector<float>> samples = std::vector<float>(16000, 0.1f);
  std::vector<std::string> started_with;
  std::vector<std::string> stopped_with;
  std::uint64_t stopped_after_ms = 0;
  bool hook_cleared_at_stop = false;

 private:
  CommandSteppedClock& clock_;
  audio::VadHook hook_;
  Clock::SteadyTime installed_at_{};
  Clock::SteadyTime started_at_{};
};

// The user's application: a copy shortcut puts the selection on the
// clipboard; every key goes to the recording keyboard.
class SelectionCopier final : public os::KeySynth {
 public:
  // The selection and the throw switch are shared with the rig, so a test can change them after
  // the keyboard has been handed to the app.
  SelectionCopier(std::unique_ptr<os::KeySynth> keys, std::shared_ptr<MemoryClipboard> clipboard,
                  std::shared_ptr<std::optional<std::string>> selection, std::shared_ptr<bool> throw_on_copy)
      : keys_(std::move(keys)), clipboard_(std::move(clipboard)), selection_(std::move(selection)),
        throw_on_copy_(std::move(throw_on_copy)) {}
  Result<void> key(os::NamedKey key, os::KeyDirection direction) override { return keys_->key(key, direction); }
  Result<void> at_position(os::KeyPosition key, os::KeyDirection direction) override {
    // Throws before the key is passed on, which stands for a copy task that dies instead of
    // returning an error.
    if (key == os::KeyPosition::C && *throw_on_copy_) throw std::runtime_error("key thread gone");
    auto sent = keys_->at_position(key, direction);
    // A click that was refused copies nothing, as in a real application. set_text acts as another
    // program's copy and does not appear among the clipboard's recorded writes, so those hold just
    // what command mode wrote itself.
    if (sent.is_ok() && key == os::KeyPosition::C && *selection_) clipboard_->set_text(**selection_);
    return sent;
  }
  Result<void> text(std::string_view utf8) override { return keys_->text(utf8); }

 private:
  std::unique_ptr<os::KeySynth> keys_;
  std::shared_ptr<MemoryClipboard> clipboard_;
  std::shared_ptr<std::optional<std::string>> selection_;
  std::shared_ptr<bool> throw_on_copy_;
};

// Everything a run touches, with defaults that lead to a successful run once an answer is queued.
// The clock is declared before the recorder because the recorder is built on it. Tests adjust the
// members first and then call run().
struct CommandRig {
  testing::LogCapture logs;
  testing::LlmStandIn llm;
  testing::InsertionFixture fx;
  std::shared_ptr<CommandSteppedClock> clock = std::make_shared<CommandSteppedClock>();
  std::shared_ptr<ScriptedCommandRecorder> recorder = std::make_shared<ScriptedCommandRecorder>(*clock);
  std::shared_ptr<std::optional<std::string>> selection =
      std::make_shared<std::optional<std::string>>("  the word \n");
  std::shared_ptr<bool> throw_on_copy = std::make_shared<bool>(false);
  std::function<Result<std::string>(std::vector<float>)> recognise = [](std::vector<float>) {
    return Result<std::string>(std::string(" make it upper case \n"));
  };
  std::vector<std::size_t> recognised_sizes;

  // Without input no simulator is registered with the app, so the run has to create the key
  // synthesis itself and can be made to fail there.
  explicit CommandRig(bool with_input = true) {
    fx.settings.paste_method = settings::PasteMethod::CtrlV;
    fx.settings.post_process_providers = {settings::PostProcessProvider{
        .id = "custom", .label = "Custom", .base_url = llm.base_url(), .models_endpoint = std::nullopt}};
    fx.settings.post_process_provider_id = "custom";
    fx.settings.post_process_models = {{"custom", "stand-in-small "}};
    fx.settings.post_process_api_keys = {{"custom", "sk-test"}};
    if (with_input) {
      // The first call fetches the factory, the second makes a keyboard; SelectionCopier then
      // wraps it, so the keys are still recorded by fx.keyboard.
      auto keys = fx.keyboard->factory()();
      fx.app.manage(std::make_shared<insertion::input::InputSimulatorState>(
          std::make_unique<SelectionCopier>(std::move(keys).value(), fx.clipboard, selection, throw_on_copy)));
    }
  }

  // The transcribe callback refers back to the rig, so the mode must not outlive it. The size is
  // noted before the recogniser is called and is therefore kept even if the recogniser throws.
  CommandMode mode() {
    CommandModeDeps deps;
    deps.clock = clock;
    deps.read_settings = fx.facilities->read_settings;
    deps.recorder = [recorder = recorder](const shell::AppHandle&) -> std::shared_ptr<CommandRecorder> {
      return recorder;
    };
    deps.transcribe = [this](const shell::AppHandle&, std::vector<float> samples) {
      recognised_sizes.push_back(samples.size());
      return recognise(std::move(samples));
    };
    return CommandMode(std::move(deps));
  }

  // Runs on the test thread, which is the fake shell's main thread: the
  // paste runs inline and no runtime is registered.
  void run() { mode().run(fx.app); }

  // "name" or "name:message" for every command-mode event, in order.
  std::vector<std::string> events() const {
    std::vector<std::string> out;
    for (const auto& e : fx.shell->emitted()) {
      // Other events of the shell are skipped, so the tests can compare the whole list exactly.
      if (e.name.rfind("command-mode-", 0) != 0) continue;
      std::string line = e.name.substr(std::string("command-mode-").size());
      if (e.name == "command-mode-error") line += ":" + e.payload["message"].get<std::string>();
      out.push_back(line);
    }
    return out;
  }
  std::vector<std::string> pasted_texts() const {
    std::vector<std::string> out;
    for (const auto& w : fx.clipboard->writes()) out.push_back(w);
    return out;
  }
};

// With a learnt 300 ms the limit after speech at 2,000 ms is 2,300, and the first check past it
// comes at 2,320. Without one the stop follows 1,200 ms after the speech. Speech up to 7,000 ms
// would lead to 8,200, beyond the 8,000 ms maximum, which wins. Speech confined to the first 500
// ms is treated as none at all.
TEST(CommandModeSilence, StopsAtTheFirstCheckPastTheThresholdOrAtTheLongestDuration) {
  struct Case {
    const char* what;
    std::optional<std::uint64_t> speech_until_ms;
    std::uint64_t threshold_ms;
    std::uint64_t expected_stop_ms;
  };
  const Case cases[] = {
      {"speech ends at 2,000 ms, no learnt threshold", 2000, 0, 3200},
      {"speech ends at 2,000 ms, learnt 300 ms", 2000, 300, 2320},
      {"speech only in the first 500 ms", 450, 0, 8000},
      {"no speech at all", std::nullopt, 0, 8000},
      {"speech until 7,000 ms: the longest duration wins", 7000, 0, 8000},
  };
  for (const auto& c : cases) {
    CommandSteppedClock clock;
    ScriptedCommandRecorder recorder(clock);
    recorder.speech_until_ms = c.speech_until_ms;
    recorder.threshold_ms = c.threshold_ms;
    // No recording is started here: the wait installs the hook itself, and the recorder measures
    // from that moment. The wait must also remove the hook before it returns, which the last check
    // confirms.
    wait_for_silence_or_max(recorder, clock, MAX_RECORDING_SECS);
    (void)recorder.stop_recording(BINDING_ID);
    EXPECT_EQ(recorder.stopped_after_ms, c.expected_stop_ms) << c.what;
    EXPECT_TRUE(recorder.hook_cleared_at_stop) << c.what;
  }
}

TEST(CommandModeCopy, TheModifierIsReleasedWhateverTheClickDid) {
  struct Case {
    const char* failing_line;
    const char* expected_error;
    std::vector<std::string> expected_keys;
  };
  // A modifier that was never pressed is not released, and the click is skipped too. After a
  // failed click the release still goes out, or Control would stay down for the user, and the
  // click's error is the one returned. A line that fails is not recorded, hence the missing
  // entries.
  const Case cases[] = {
      {"", "", {"press Control", "click position C", "release Control"}},
      {"press Control", "Failed to press copy modifier: denied", {}},
      {"click position C", "Failed to click C key: denied", {"press Control", "release Control"}},
      {"release Control", "Failed to release copy modifier: denied", {"press Control", "click position C"}},
  };
  for (const auto& c : cases) {
    auto clock = std::make_shared<testing::FakeClock>();
    auto keyboard = std::make_shared<os::FakeKeyboard>(clock);
    // An empty string means that no key is made to fail.
    if (*c.failing_line) keyboard->fail(c.failing_line, "denied");
    auto synth = keyboard->factory()();
    auto sent = send_copy_shortcut(*synth.value(), *clock);
    EXPECT_EQ(sent.is_ok() ? std::string() : sent.error(), c.expected_error) << c.failing_line;
    EXPECT_EQ(keyboard->lines(), c.expected_keys) << c.failing_line;
  }
  // The modifier is held 100 ms around the click.
  auto clock = std::make_shared<testing::FakeClock>();
  auto keyboard = std::make_shared<os::FakeKeyboard>(clock);
  ASSERT_TRUE(send_copy_shortcut(*keyboard->factory()().value(), *clock).is_ok());
  auto events = keyboard->events();
  ASSERT_EQ(events.size(), 3u);
  // The events are click and release, so this measures the hold after the click; the delay between
  // press and click is not checked.
  EXPECT_EQ(ms_between(events[1].at, events[2].at), 100u);
}

TEST(CommandModeRun, TheAnswerReplacesTheSelectionAndTheModelGetsTheFixedPrompt) {
  CommandRig rig;
  // The earlier text has to differ from the selection, because the run recognises a successful
  // copy by the change of the clipboard.
  rig.fx.clipboard->set_text("what the user had copied");
  rig.llm.queue_chat_content("  THE WORD\n");
  rig.run();

  EXPECT_EQ(rig.events(), (std::vector<std::string>{"started", "processing", "finished"}));
  auto started = rig.fx.shell->events_named("command-mode-started");
  ASSERT_EQ(started.size(), 1u);
  // Compared as dumped text, so an additional field in the payload would fail the test as well.
  EXPECT_EQ(started[0].payload.dump(), R"({"max_duration_secs":8})");
  EXPECT_EQ(rig.recorder->started_with, std::vector<std::string>{"command_mode"});
  EXPECT_EQ(rig.recorder->stopped_with, std::vector<std::string>{"command_mode"});
  EXPECT_EQ(rig.recognised_sizes, std::vector<std::size_t>{16000});

  auto requests = rig.llm.chat_requests();
  ASSERT_EQ(requests.size(), 1u) << (rig.llm.refusals().empty() ? "" : rig.llm.refusals()[0]);
  const auto& body = requests[0].body;
  EXPECT_EQ(body["model"], "stand-in-small ") << "the model goes out as the settings hold it";
  ASSERT_EQ(body["messages"].size(), 2u);
  EXPECT_EQ(body["messages"][0]["role"], "system");
  EXPECT_EQ(body["messages"][0]["content"],
            "Tu es un assistant d'édition de texte. L'utilisateur te fournit un texte sélectionné et une commande "
            "vocale. Applique la commande au texte et retourne UNIQUEMENT le texte résultant, sans explication, sans "
            "guillemets, sans balises markdown. Retourne seulement le texte transformé, rien d'autre.");
  // Selection and command both arrive trimmed: the rig supplies "  the word \n" and " make it
  // upper case \n".
  EXPECT_EQ(body["messages"][1]["content"], "Texte sélectionné :\nthe word\n\nCommande : make it upper case");

  // Copy first, then the paste of the trimmed answer over the selection.
  EXPECT_EQ(rig.fx.keyboard->lines(), (std::vector<std::string>{"press Control", "click position C", "release Control",
                                                                 "press Control", "click position V", "release Control"}));
  EXPECT_EQ(rig.pasted_texts(), std::vector<std::string>{"text:THE WORD"});
  EXPECT_TRUE(rig.logs.contains("Command mode: result pasted successfully"));
}

TEST(CommandModeRun, NeitherTheSelectionNorTheCommandReachesTheLog) {
  CommandRig rig;
  *rig.selection = "confidential selection";
  rig.recognise = [](std::vector<float>) { return Result<std::string>(std::string("secret instruction")); };
  rig.llm.queue_chat_content("private answer");
  rig.run();
  // The run has to reach its end first; one that stopped early would have logged little and passed
  // the search below without proving anything.
  ASSERT_EQ(rig.events(), (std::vector<std::string>{"started", "processing", "finished"}));
  // Guards against a vacuous pass: if the line about the command vanished from the log, the loop
  // would find nothing to object to. The line gives the length in place of the words, and "secret
  // instruction" has 6 + 1 + 11 = 18 characters.
  bool command_line_seen = false;
  for (const auto& r : rig.logs.records()) {
    for (const char* text : {"confidential", "secret instruction", "private answer"}) {
      EXPECT_EQ(r.message.find(text), std::string::npos) << r.message;
    }
    if (r.message.find("Command mode: transcribed command") != std::string::npos) {
      command_line_seen = true;
      EXPECT_EQ(r.level, logging::Level::Debug);
      EXPECT_NE(r.message.find("(18 chars)"), std::string::npos) << r.message;
    }
  }
  EXPECT_TRUE(command_line_seen);
}

TEST(CommandModeRun, FailuresBeforeTheRecordingSendOnlyTheError) {
  struct Case {
    const char* what;
    bool with_input;
    std::optional<std::string> previous_clipboard;
    std::optional<std::string> copied;
    bool recorder_accepts;
    const char* expected_error;
  };
  // An empty or blank clipboard after the copy asks the user to select something, while an
  // unchanged older text says the capture failed. A selection equal to the old clipboard cannot be
  // told from a copy that did nothing, so it ends with the same message.
  const Case cases[] = {
      {"key synthesis cannot be made", false, std::nullopt, "word", true, "Système d'entrée non initialisé."},
      {"nothing copied, clipboard empty", true, std::nullopt, std::nullopt, true,
       "Sélectionne du texte avant d'utiliser le Command Mode."},
      {"only blanks copied", true, std::nullopt, " \n\t", true,
       "Sélectionne du texte avant d'utiliser le Command Mode."},
      {"nothing copied, clipboard kept", true, "older clip", std::nullopt, true,
       "Impossible de capturer le texte sélectionné — sélectionne du texte puis réessaie."},
      {"the selection equals the clipboard", true, "same text", "same text", true,
       "Impossible de capturer le texte sélectionné — sélectionne du texte puis réessaie."},
      {"recorder busy", true, std::nullopt, "word", false,
       "Failed to start recording (a dictation may already be in progress)."},
  };
  for (const auto& c : cases) {
    CommandRig rig(c.with_input);
    if (!c.with_input) rig.fx.keyboard->refuse_creation("the display has no XTEST extension");
    if (c.previous_clipboard) rig.fx.clipboard->set_text(*c.previous_clipboard);
    *rig.selection = c.copied;
    rig.recorder->accept_start = c.recorder_accepts;
    rig.run();
    // The single error is the whole list: without a "started" event there must be no "finished"
    // either.
    EXPECT_EQ(rig.events(), std::vector<std::string>{std::string("error:") + c.expected_error}) << c.what;
    EXPECT_TRUE(rig.logs.contains(std::string("Command mode error: ") + c.expected_error)) << c.what;
    // Also holds for the busy recorder: a recording that command mode did not get belongs to
    // someone else and must not be stopped.
    EXPECT_TRUE(rig.recorder->stopped_with.empty()) << c.what;
    EXPECT_TRUE(rig.llm.chat_requests().empty()) << c.what;
    EXPECT_TRUE(rig.pasted_texts().empty()) << c.what;
  }
}

TEST(CommandModeRun, FailuresAfterTheRecordingAlsoFinish) {
  struct Case {
    const char* what;
    // Called on a fresh rig before the run, so each case changes one thing in an otherwise working
    // setup.
    std::function<void(CommandRig&)> arrange;
    std::vector<std::string> expected_events;
    std::string expected_log;
  };
  const std::vector<std::string> after_processing_prefix = {"started", "processing"};
  // Copies the common beginning and adds the error and the closing event. The two cases without
  // audio fail before "processing" and spell out their lists instead.
  auto with_error = [&](const std::string& message) {
    auto events = after_processing_prefix;
    events.push_back("error:" + message);
    events.push_back("finished");
    return events;
  };
  const Case cases[] = {
      {"no samples", [](CommandRig& r) { r.recorder->samples.reset(); },
       {"started", "error:No audio captured for the command.", "finished"}, ""},
      {"an empty recording", [](CommandRig& r) { r.recorder->samples = std::vector<float>{}; },
       {"started", "error:No audio captured for the command.", "finished"}, ""},
      {"the recogniser fails",
       [](CommandRig& r) { r.recognise = [](std::vector<float>) { return Result<std::string>(err("engine busy")); }; },
       with_error("Error transcribing the command."), "Command mode transcription error: engine busy"},
      {"the recogniser panics",
       [](CommandRig& r) {
         // An exception, unlike a returned error, reaches the user as no message at all: the
         // events end with "finished" and only the log tells what happened.
         r.recognise = [](std::vector<float>) -> Result<std::string> { throw std::runtime_error("decoder broke"); };
       },
       {"started", "processing", "finished"}, "Command mode transcription task panicked: "},
      {"nothing recognised",
       [](CommandRig& r) { r.recognise = [](std::vector<float>) { return Result<std::string>(std::string(" \n")); }; },
       with_error("Voice command not recognized. Please try again."), ""},
      {"the provider went away", [](CommandRig& r) { r.fx.settings.post_process_provider_id = "gone"; },
       with_error("No LLM provider configured."), ""},
      {"a blank model", [](CommandRig& r) { r.fx.settings.post_process_models = {{"custom", "  "}}; },
       with_error("No LLM model configured. Choose a model in Settings → Dictation."), ""},
      {"no model entry", [](CommandRig& r) { r.fx.settings.post_process_models.clear(); },
       with_error("No LLM model configured. Choose a model in Settings → Dictation."), ""},
      {"an answer of blanks", [](CommandRig& r) { r.llm.queue_chat_content(" \n "); },
       with_error("Le LLM n'a retourné aucun résultat."), ""},
      {"no answer", [](CommandRig& r) { r.llm.queue_chat_content(std::nullopt); },
       with_error("Le LLM n'a retourné aucun résultat."), ""},
      {"the paste cannot write the clipboard",
       [](CommandRig& r) {
         r.llm.queue_chat_content("ANSWER");
         // Only writing is made to fail, so the clipboard reads that detect the copied selection
         // still work and the run gets as far as the paste. The answer has to be queued for the
         // same reason.
         r.fx.clipboard->fail(MemoryClipboard::Op::WriteText, "clipboard locked");
       },
       with_error("Erreur lors du collage : Failed to write to clipboard: clipboard locked"),
       "Command mode paste failed: Failed to write to clipboard: clipboard locked"},
  };
  for (const auto& c : cases) {
    CommandRig rig;
    c.arrange(rig);
    rig.run();
    EXPECT_EQ(rig.events(), c.expected_events) << c.what;
    if (!c.expected_log.empty()) {
      EXPECT_TRUE(rig.logs.contains(c.expected_log)) << c.what;
    }
    // The paste case is the one that gets as far as a clipboard write, so nothing is claimed about
    // its writes.
    if (std::string(c.what) != "the paste cannot write the clipboard") {
      EXPECT_TRUE(rig.pasted_texts().empty()) << c.what;
    }
  }
}

TEST(CommandModeRun, AModelRefusalIsShownWithTheClientsMessage) {
  CommandRig rig;
  rig.llm.queue_chat_raw(503, R"({"error":{"message":"overloaded"}})");
  rig.run();
  auto events = rig.events();
  // Must stop the test on a mismatch, as the lines below index up to the fourth event.
  ASSERT_EQ(events.size(), 4u);
  // Searching backwards from position 0 is a prefix test. The rest of the message comes from the
  // client, so apart from the status code its wording is left open.
  EXPECT_EQ(events[2].rfind("error:Erreur LLM : ", 0), 0u) << events[2];
  EXPECT_NE(events[2].find("503"), std::string::npos) << events[2];
  EXPECT_EQ(events[3], "finished");
  EXPECT_TRUE(rig.logs.contains("Command mode LLM call failed: "));
  EXPECT_TRUE(rig.pasted_texts().empty());
}

TEST(CommandModeRun, ACopyThatFailsOrPanicsIsHandled) {
  {
    // A failed click is only a warning: the clipboard decides.
    CommandRig rig;
    // The refused click puts nothing on the clipboard, which starts empty here, so the run ends
    // with the request to select text. Control is released all the same.
    rig.fx.keyboard->fail("click position C", "no such key");
    rig.run();
    EXPECT_TRUE(rig.logs.contains("Command mode: Ctrl+C simulation failed: Failed to click C key: no such key"));
    EXPECT_EQ(rig.fx.keyboard->lines(), (std::vector<std::string>{"press Control", "release Control"}));
    EXPECT_EQ(rig.events(),
              std::vector<std::string>{"error:Sélectionne du texte avant d'utiliser le Command Mode."});
  }
  {
    CommandRig rig;
    *rig.throw_on_copy = true;
    rig.run();
    // The prefix alone is compared; what follows the colon depends on how the exception is
    // reported. Here the run ends at the copy, without asking the clipboard for a result.
    EXPECT_TRUE(rig.logs.contains("Command mode: spawn_blocking for Ctrl+C panicked: "));
    EXPECT_EQ(rig.events(), std::vector<std::string>{"error:Erreur lors de la copie du texte sélectionné."});
  }
}

TEST(CommandModeRun, TheClipboardIsPolledUntilTheCopyArrives) {
  CommandRig rig;
  rig.fx.clipboard->set_text("older clip");
  *rig.selection = std::nullopt;  // the application copies late
  int reads = 0;
  rig.fx.clipboard->on_operation([&](MemoryClipboard::Op op) {
    // The hook runs before the read takes its value, so the third read already returns the new
    // text. Read 1 is the earlier clipboard and read 2 the first, unsuccessful poll, which makes
    // read 3 attempt 2. The count rises for reads alone.
    if (op == MemoryClipboard::Op::ReadText && ++reads == 3) rig.fx.clipboard->set_text("late copy");
  });
  rig.run();
  // Read 1 is the clipboard before the copy; reads 2.. are the polls.
  EXPECT_TRUE(rig.logs.contains("Command mode: clipboard updated on attempt 2"));
  EXPECT_EQ(rig.events(), (std::vector<std::string>{"started", "processing", "finished"}));
  auto requests = rig.llm.chat_requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].body["messages"][1]["content"], "Texte sélectionné :\nlate copy\n\nCommande : make it upper case");
}

// The program's wiring: the "command_mode" binding reaches the runner that
// start-up registered.
TEST(CommandModeStart, TheBindingStartsTheRegisteredRunner) {
  struct Case {
    const char* provider_id;
    const char* expected_error;
  };
  const Case cases[] = {
      {"missing", "Command Mode nécessite un fournisseur LLM. Configure-le dans Paramètres → Dictée."},
      // Started: the fake keyboard copies nothing onto the clipboard.
      {"brindlow-cloud", "Impossible de capturer le texte sélectionné — sélectionne du texte puis réessaie."},
  };
  for (const auto& c : cases) {
    // No key synthesis yet: the run makes it, as the first paste would.
    DictationApp d([&](settings::AppSettings& s) { s.post_process_provider_id = c.provider_id; });
    // A clipboard that already holds text decides which message the second case ends with:
    // unchanged text reports a failed capture, an empty clipboard would ask for a selection.
    d.clipboard->set_text("clip");
    ActionMap actions;
    actions.find("command_mode")->start(d.app, "command_mode", "ctrl+alt+c");
    // The run goes on after start() returns, so the test waits for the error event, the last thing
    // either case is expected to send.
    ASSERT_TRUE(testing::wait_for([&] { return !d.fake->events_named("command-mode-error").empty(); }))
        << c.provider_id;
    auto errors = d.fake->events_named("command-mode-error");
    EXPECT_EQ(errors[0].payload["message"], c.expected_error) << c.provider_id;
    // The provider is checked before the copy, so a missing one leaves the keyboard untouched; the
    // other case gets through that check and sends the full shortcut.
    if (std::string(c.provider_id) == "missing") {
      EXPECT_TRUE(d.keyboard->lines().empty()) << "nothing is copied without a provider";
    } else {
      EXPECT_EQ(d.keyboard->lines(), (std::vector<std::string>{"press Control", "click position C", "release Control"}));
    }
  }
}

}  // namespace
}  // namespace brindlow::dictation::command_mode
