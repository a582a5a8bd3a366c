// The fake shell is what every manager test stands on, so its recording and
// its thread rules must be right.
#include "shell/fake/fake_shell.h"

#include <gtest/gtest.h>

#include <thread>

namespace brindlow::shell {
namespace {

using fake::EmittedEvent;
using fake::FakeShell;

struct Counter {
  int value = 0;
};

TEST(FakeShell, RecordsEventsInOrderWithTheirTargets) {
  auto shell = std::make_shared<FakeShell>();
  AppHandle app(shell);
  ASSERT_TRUE(app.emit("settings-changed", Json{{"setting", "x"}}).is_ok());
  ASSERT_TRUE(app.emit_to("recording_overlay", "mic-level", Json::array({0.5})).is_ok());
  // The failure is used up by one emit: "lost" gets the error, and "after" succeeds again.
  shell->fail_next_emit("window gone");
  EXPECT_EQ(app.emit("lost", nullptr).error(), "window gone");
  ASSERT_TRUE(app.emit("after", nullptr).is_ok());

  // A target of nullopt marks a plain emit, while emit_to stores its label. The failed "lost" must
  // leave no entry, so four calls give three records.
  std::vector<EmittedEvent> expected{
      {std::nullopt, "settings-changed", Json{{"setting", "x"}}},
      {"recording_overlay", "mic-level", Json::array({0.5})},
      {std::nullopt, "after", nullptr},
  };
  EXPECT_EQ(shell->emitted(), expected);
  EXPECT_EQ(shell->events_named("mic-level").size(), 1u);
}

TEST(FakeShell, StateIsOnePerTypeAndTheFirstStays) {
  AppHandle app(std::make_shared<FakeShell>());
  EXPECT_EQ(app.try_state<Counter>(), nullptr);
  auto first = std::make_shared<Counter>();
  first->value = 1;
  EXPECT_TRUE(app.manage(first));
  // The refused Counter holds the default 0, so reading 1 below shows that the first instance was
  // kept and not overwritten.
  EXPECT_FALSE(app.manage(std::make_shared<Counter>()));
  ASSERT_NE(app.try_state<Counter>(), nullptr);
  EXPECT_EQ(app.try_state<Counter>()->value, 1);
}

TEST(FakeShell, MainThreadTasksQueueFromOtherThreadsAndRunInOrder) {
  auto shell = std::make_shared<FakeShell>();
  AppHandle app(shell);
  std::vector<int> order;
  // The tasks capture order by reference and run only after the join, on this thread, so the
  // vector needs no lock.
  std::thread worker([&] {
    ASSERT_TRUE(app.run_on_main_thread([&] { order.push_back(1); }).is_ok());
    ASSERT_TRUE(app.run_on_main_thread([&] {
      order.push_back(2);
      // Posted from the main thread: runs at once, inside this task.
      ASSERT_TRUE(app.run_on_main_thread([&] { order.push_back(3); }).is_ok());
    }).is_ok());
  });
  worker.join();
  EXPECT_TRUE(order.empty());
  // The count is of queued tasks: the two posted by the worker. The third ran inside the second
  // and never entered the queue, though its 3 still lands in order.
  EXPECT_EQ(shell->run_pending_main_tasks(), 2u);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));

  // Once the loop has ended, a post is refused with an error, even from this thread.
  shell->end_loop();
  EXPECT_TRUE(app.run_on_main_thread([] {}).is_err());
}

TEST(FakeShell, WindowsByLabelRecordWhatWasAsked) {
  auto shell = std::make_shared<FakeShell>();
  WindowOptions options;
  options.label = "main";
  options.page = "desktop/index.html";
  options.visible = false;
  ASSERT_TRUE(shell->create_window(options).is_ok());
  EXPECT_TRUE(shell->create_window(options).is_err()) << "a label names one window";

  auto window = shell->get_window("main");
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(*window->is_visible());
  ASSERT_TRUE(window->show().is_ok());
  // The failure is armed for one operation by name, so the set_size that follows is unaffected.
  shell->fake_window("main")->fail_next("set_focus", "no focus");
  EXPECT_EQ(window->set_focus().error(), "no focus");
  ASSERT_TRUE(window->set_size(1348, 875).is_ok());
  ASSERT_TRUE(window->close().is_ok());
  // The shell forgets a closed window, but the pointer held here keeps the object alive, so its
  // refusal can still be checked.
  EXPECT_EQ(shell->get_window("main"), nullptr);
  EXPECT_TRUE(window->show().is_err()) << "a closed window refuses work";
  EXPECT_EQ(shell->fake_window("main"), nullptr);
  // This list is a history: "main" stays after the close, and the refused duplicate added no
  // second entry.
  EXPECT_EQ(shell->created_labels(), std::vector<std::string>{"main"});
}

TEST(FakeShell, FrontendEventsReachTheirListenersOnly) {
  auto shell = std::make_shared<FakeShell>();
  std::vector<std::string> seen;
  ListenerId id = shell->listen("desktop-ui-ready", [&](const FrontendEvent& event) {
    seen.push_back(event.window_label + ":" + event.payload.dump());
  });
  shell->listen("other", [&](const FrontendEvent&) { seen.push_back("other"); });
  // With no window given, the event comes from "main", and a null payload dumps as "null", hence
  // "main:null". The delivery after unlisten adds nothing.
  shell->deliver_frontend_event("desktop-ui-ready", nullptr);
  shell->unlisten(id);
  shell->deliver_frontend_event("desktop-ui-ready", nullptr);
  EXPECT_EQ(seen, std::vector<std::string>{"main:null"});
}

TEST(FakeShell, CommandCallsGoToTheHandlerAndUnknownNamesAreAnsweredByTheShell) {
  auto shell = std::make_shared<FakeShell>();
  shell->set_command_handler([](CommandCall&& call) {
    // Returning false before the move leaves the call intact for the shell to answer as not found.
    // It also returns before window_label is dereferenced.
    if (call.name != "ping") return false;
    CommandCall owned = std::move(call);
    // Dumping a JSON string adds the quotes, so the expected text includes them.
    owned.reply.resolve(Json(*owned.window_label).dump());
    return true;
  });
  auto answer = shell->call_command("ping", nlohmann::json::object(), "recording_overlay");
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->ok);
  EXPECT_EQ(answer->json_text, R"("recording_overlay")");
  auto unknown = shell->call_command("pong", nlohmann::json::object());
  ASSERT_TRUE(unknown);
  EXPECT_FALSE(unknown->ok);
  EXPECT_EQ(unknown->error, "Command pong not found");
}

}  // namespace
}  // namespace brindlow::shell
