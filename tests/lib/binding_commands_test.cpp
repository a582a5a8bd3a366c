// The binding and keyboard-implementation rows as the running program serves
// them: after the setup step, through the dispatcher, answered as JSON.
#include <gtest/gtest.h>

#include "lib/command_registry.h"
#include "lib/setup_env.h"
#include "shell/fake/fake_shell.h"
#include "support/temp_dir.h"

namespace brindlow::lib {
namespace {

// Each test gets its own temporary directory, fake shell and dispatcher. A call goes from answer()
// into the fake shell, through the handler set in the constructor to the dispatcher, and comes
// back as text.
class BindingRows : public ::testing::Test {
 protected:
  BindingRows() {
    // gtest's ASSERT macros cannot be used in a constructor, so a failed setup is recorded and the
    // test body still runs.
    EXPECT_TRUE(setup_app(app, SetupFlags{}, env).is_ok());
    fake->set_command_handler([this](shell::CommandCall&& call) { return dispatcher.invoke_handler(std::move(call)); });
  }
  ~BindingRows() override {
    // The handler captures this, so it is removed before the runtime stops and the members it uses
    // are destroyed.
    fake->set_command_handler(nullptr);
    runtime.shutdown();
    end_app(*fake);
  }

  // Folds the three outcomes into one string, so a table row can expect a missing answer, JSON
  // text or a command error alike.
  std::string answer(const std::string& name, nlohmann::json payload) {
    auto answered = fake->call_command(name, std::move(payload));
    if (!answered) return "<no answer>";
    return answered->ok ? answered->json_text : "error: " + answered->error;
  }

  testing::TempDir dir;
  SetupEnvironment env = test_setup_environment(dir.path());
  std::shared_ptr<shell::fake::FakeShell> fake = std::make_shared<shell::fake::FakeShell>();
  shell::AppHandle app{fake};
  AsyncRuntime runtime{AsyncRuntime::Options{1, 1}};
  // Takes the runtime's address and env's paths, so it must be declared after both.
  CommandDispatcher dispatcher{app, &runtime, registered_commands(env.paths)};
};

TEST_F(BindingRows, AreServedWithTheirAnswers) {
  // Rows run in order on one fixture. A blank binding fails the command itself, whereas an unknown
  // id is answered as JSON: success false for a change, success true with a null binding for a
  // reset.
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

}  // namespace
}  // namespace brindlow::lib
