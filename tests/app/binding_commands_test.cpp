// The binding and keyboard-implementation rows as the running program serves
// them: after the setup step, through the dispatcher, answered as JSON.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/command_registry.h"
#include "app/setup_env.h"
#include "os/fake/fake_global_shortcuts.h"
#include "os/fake/fake_key_source.h"
#include "shell/fake/fake_shell.h"
#include "shortcuts/native_keyboard.h"
#include "support/temp_dir.h"

namespace brindlow::app {
namespace {

// Sends binding commands through the fake shell to a real dispatcher and compares the answers as
// text. The fixture checks a table of single answers; the second test builds the same parts anew
// for each keyboard backend and follows one shortcut through change, suspend and resume, looking
// into the backend after each step. The shell's handler uses the dispatcher, which holds a pointer
// to the runtime, so both tests detach the handler first, then shut down the runtime and end the
// app last.
class BindingRows : public ::testing::Test {
 protected:
  BindingRows() {
    // An ASSERT cannot be used in a constructor because it returns, so a failed setup is recorded
    // and the construction goes on.
    EXPECT_TRUE(setup_app(app, SetupFlags{}, env).is_ok());
    fake->set_command_handler([this](shell::CommandCall&& call) { return dispatcher.invoke_handler(std::move(call)); });
  }
  ~BindingRows() override {
    fake->set_command_handler(nullptr);
    runtime.shutdown();
    end_app(*fake);
  }

  // The three outcomes get distinct texts, so one string comparison also tells a missing answer
  // from a failed command.
  std::string answer(const std::string& name, nlohmann::json payload) {
    auto answered = fake->call_command(name, std::move(payload));
    if (!answered) return "<no answer>";
    return answered->ok ? answered->json_text : "error: " + answered->error;
  }

  // The declaration order matters: env needs dir, app needs fake, and the dispatcher needs app,
  // runtime and env. Destruction runs backwards, so the dispatcher goes before the runtime it
  // points to.
  testing::TempDir dir;
  SetupEnvironment env = test_setup_environment(dir.path());
  std::shared_ptr<shell::fake::FakeShell> fake = std::make_shared<shell::fake::FakeShell>();
  shell::AppHandle app{fake};
  AsyncRuntime runtime{AsyncRuntime::Options{1, 1}};
  command_kit::CommandDispatcher dispatcher{app, &runtime, registered_commands(env.paths)};
};

TEST_F(BindingRows, AreServedWithTheirAnswers) {
  // The rows keep two kinds of failure apart. A single space as the binding fails the command
  // itself, while the unknown id "nope" gives an ordinary answer with success false. Resetting
  // that same id answers success true with a null binding.
  const struct {
    const char* name;
    nlohmann::json payload;
    std::string answer;
  } cases[] = {
      {"get_keyboard_implementation", nlohmann::json::object(), R"("native_keyboard")"},
      {"change_binding", {{"id", "transcribe"}, {"binding", " "}}, "error: Binding cannot be empty"},
      {"change_binding", {{"id", "nope"}, {"binding", "ctrl+k"}},
       R"({"success":false,"binding":null,"error":"Binding with id 'nope' not found in defaults"})"},
      {"reset_binding", {{"id", "nope"}}, R"({"success":true,"binding":null,"error":null})"},
      {"suspend_binding", {{"id", "show_history"}}, "null"},
      {"resume_binding", {{"id", "show_history"}}, "null"},
      // No native backend runs in this test's set-up.
      {"start_native_keyboard_recording", {{"bindingId", "transcribe"}}, "error: NativeKeyboardState not initialized"},
      {"stop_native_keyboard_recording", nlohmann::json::object(), "error: NativeKeyboardState not initialized"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(answer(c.name, c.payload), c.answer);
  }
}


// The binding commands take the runtime's ordered lane; from there they must
// still move the registration in whichever backend serves: the change, the
// suspend and the resume, each answered once done.
TEST(BindingRowsOnTheLane, MoveTheRegistrationInTheServingBackend) {
  struct Case {
    const char* backend;
    settings::KeyboardImplementation implementation;
  };
  const Case cases[] = {{"the shell plug-in", settings::KeyboardImplementation::Shell},
                        {"the native backend", settings::KeyboardImplementation::NativeKeyboard}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.backend);
    const bool native = c.implementation == settings::KeyboardImplementation::NativeKeyboard;
    testing::TempDir dir;
    settings::AppSettings initial = settings::get_default_settings();
    // The choice of backend must be in the initial settings, since they are handed to the setup
    // below.
    initial.keyboard_implementation = c.implementation;
    SetupEnvironment env = test_setup_environment(dir.path(), initial);
    auto hotkeys = std::make_shared<os::FakeGlobalShortcuts>();
    auto source = std::make_shared<os::FakeKeySource>();
    // Both rounds get both fakes, so a key registered with the wrong backend can be seen.
    env.global_shortcuts = hotkeys;
    env.key_source_factory = [source] { return source; };
    auto fake = std::make_shared<shell::fake::FakeShell>();
    shell::AppHandle app{fake};
    ASSERT_TRUE(setup_app(app, SetupFlags{}, env).is_ok());
    AsyncRuntime runtime{AsyncRuntime::Options{1, 1}};
    // The deleter does nothing because the runtime is a local of this round; the managed pointer
    // is good only while that local lives.
    app.manage(std::shared_ptr<AsyncRuntime>(&runtime, [](AsyncRuntime*) {}));
    command_kit::CommandDispatcher dispatcher{app, &runtime, registered_commands(env.paths)};
    fake->set_command_handler([&](shell::CommandCall&& call) { return dispatcher.invoke_handler(std::move(call)); });
    auto answer = [&](const std::string& name, nlohmann::json payload) {
      auto answered = fake->call_command(name, std::move(payload), "main", std::chrono::seconds(10));
      // Spelling out std::string gives both returns the same deduced type; a bare literal would
      // not compile.
      if (!answered) return std::string("<no answer>");
      return answered->ok ? answered->json_text : "error: " + answered->error;
    };
    // What the serving backend holds for the dictation shortcut; "" when
    // it holds nothing for it.
    auto held = [&]() -> std::string {
      // The plug-in's list carries no binding ids, so its first key stands for the dictation
      // shortcut. The empty answer expected after the suspend therefore needs the whole list to be
      // empty.
      if (!native) {
        auto keys = hotkeys->registered();
        return keys.empty() ? "" : keys.front();
      }
      auto state = app.try_state<shortcuts::NativeKeyboardState>();
      // A text of its own keeps a backend that is not running from passing as one that holds
      // nothing.
      if (!state) return "<native backend not running>";
      for (const auto& binding : state->held().snapshot()) {
        if (binding.id == "transcribe") return binding.current_binding;
      }
      return "";
    };

    EXPECT_EQ(answer("initialize_shortcuts", nlohmann::json::object()), "null");
    // The starting combination is spelt differently by each backend, so the expected text depends
    // on the round.
    EXPECT_EQ(held(), native ? "option+space" : "alt+space");
    const auto changed = nlohmann::json::parse(answer("change_binding", {{"id", "transcribe"}, {"binding", "ctrl+k"}}),
                                               nullptr, false);
    EXPECT_EQ(changed.value("success", false), true) << changed.dump();
    EXPECT_EQ(held(), "ctrl+k");
    EXPECT_EQ(answer("suspend_binding", {{"id", "transcribe"}}), "null");
    EXPECT_EQ(held(), "");
    EXPECT_EQ(answer("resume_binding", {{"id", "transcribe"}}), "null");
    // Resuming brings back ctrl+k and not the starting combination, so the change outlived the
    // suspend.
    EXPECT_EQ(held(), "ctrl+k");
    if (native) {
      EXPECT_TRUE(hotkeys->registered().empty()) << "the plug-in took a key while the native backend serves";
      // Alt goes down first and its mask comes with the space, which forms the old option+space;
      // since ctrl+k replaced it, the key must pass through.
      source->press(os::us_key::ALT_L);
      EXPECT_FALSE(source->press(os::us_key::SPACE, os::ALT_MASK)) << "the old combination is still swallowed";
    }

    fake->set_command_handler(nullptr);
    runtime.shutdown();
    end_app(*fake);
  }
}

}  // namespace
}  // namespace brindlow::app
