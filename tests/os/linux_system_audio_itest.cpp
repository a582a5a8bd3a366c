// The Linux strategy over the PulseAudio server of scripts/test-env: the
// mute it sets is the default sink's, as pactl reports it, and a muted sink
// or one at volume 0 reads as silent.
#include "os/system_audio.h"

#include <gtest/gtest.h>

#include <gio/gio.h>

#include <algorithm>
#include <optional>
#include <atomic>
#include <condition_variable>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <unistd.h>

#include "support/subprocess.h"

namespace brindlow::os {
namespace {

using testing::run_process;

// A media player on the session bus speaking the MPRIS player interface,
// served from a thread of its own, as a desktop player would be.
class FakeMprisPlayer {
 public:
  // Returns once serve() has finished its setup, or after 5 seconds at the latest. serve() sets
  // ready_ even when the bus or the name could not be had, so a test must check owned() before it
  // relies on the player.
  FakeMprisPlayer(std::string instance, std::string status) : instance_(std::move(instance)), status_(std::move(status)) {
    thread_ = std::thread([this] { serve(); });
    std::unique_lock lock(mutex_);
    ready_cv_.wait_for(lock, std::chrono::seconds(5), [this] { return ready_; });
  }
  ~FakeMprisPlayer() {
    // Quitting the loop lets serve() go on to its cleanup, on its own thread. The join has to
    // finish before the members are destroyed, because serve() and the D-Bus callbacks use them
    // through this.
    if (loop_) g_main_loop_quit(loop_);
    thread_.join();
  }
  bool owned() {
    std::lock_guard lock(mutex_);
    return owned_;
  }
  std::string status() {
    std::lock_guard lock(mutex_);
    return status_;
  }
  // Matches the whole method name, so a "PlayPause" call does not count as a "Pause".
  int calls(const std::string& method) {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count(methods_.begin(), methods_.end(), method));
  }

 private:
  // Every property is read-only, which is why the handler table in serve() has no setter. Both
  // interfaces share that one table.
  static constexpr const char* XML =
      "<node><interface name='org.mpris.MediaPlayer2.Player'>"
      "<method name='Play'/><method name='Pause'/><method name='PlayPause'/><method name='Stop'/>"
      "<property name='PlaybackStatus' type='s' access='read'/>"
      "<property name='CanControl' type='b' access='read'/>"
      "<property name='CanPlay' type='b' access='read'/>"
      "<property name='CanPause' type='b' access='read'/>"
      "</interface><interface name='org.mpris.MediaPlayer2'>"
      "<property name='Identity' type='s' access='read'/>"
      "</interface></node>";

  void serve() {
    GMainContext* context = g_main_context_new();
    // GDBus delivers the calls for an object to the context that was the thread's default when the
    // object was registered. The push therefore has to come before the registration below, or
    // on_call and on_get would not run on this thread's loop.
    g_main_context_push_thread_default(context);
    loop_ = g_main_loop_new(context, FALSE);
    GError* error = nullptr;
    // A connection of its own: two players in one process must not share
    // one object path.
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    // The message-bus flag makes GDBus send the Hello greeting that a bus demands before other
    // calls. When there is no address, bus stays null and the rest of the setup is passed over.
    GDBusConnection* bus =
        address ? g_dbus_connection_new_for_address_sync(
                      address,
                      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                      nullptr, nullptr, &error)
                : nullptr;
    g_free(address);
    GDBusNodeInfo* node = bus ? g_dbus_node_info_new_for_xml(XML, &error) : nullptr;
    if (node) {
      static const GDBusInterfaceVTable VTABLE = {&FakeMprisPlayer::on_call, &FakeMprisPlayer::on_get, nullptr, {}};
      // The interface array ends with a null pointer. The objects are registered before the name
      // is requested, so a client that sees the name finds the player behind it.
      for (int i = 0; node->interfaces[i]; ++i)
        g_dbus_connection_register_object(bus, "/org/mpris/MediaPlayer2", node->interfaces[i], &VTABLE, this, nullptr,
                                          nullptr);
      bus_ = bus;
      GVariant* reply = g_dbus_connection_call_sync(
          bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
          g_variant_new("(su)", ("org.mpris.MediaPlayer2." + instance_).c_str(), 4u), G_VARIANT_TYPE("(u)"),
          G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
      if (reply) {
        guint32 code = 0;
        g_variant_get(reply, "(u)", &code);
        g_variant_unref(reply);
        std::lock_guard lock(mutex_);
        // The bus answers 1 when the caller has become the primary owner of the name. Any other
        // answer, or no reply at all, leaves owned_ false.
        owned_ = code == 1;
      }
    }
    if (error) g_error_free(error);
    {
      // Reached on success and on failure alike, so a constructor whose player could not be set up
      // need not sit out its 5 seconds.
      std::lock_guard lock(mutex_);
      ready_ = true;
    }
    ready_cv_.notify_all();
    // Blocks here and handles calls until the destructor quits the loop. Calls that arrive before
    // this line wait in the context.
    g_main_loop_run(loop_);
    if (node) g_dbus_node_info_unref(node);
    if (bus) {
      // Closing the connection makes the bus release the player's name, as when a real player
      // quits. The loop has ended by now, so no callback is running.
      g_dbus_connection_close_sync(bus, nullptr, nullptr);
      g_object_unref(bus);
    }
    g_main_loop_unref(loop_);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
  }

  // Records the call, moves status_ as a player would, announces the new status and then replies.
  // For example, PlayPause turns "Playing" into "Paused", and any other status into "Playing".
  static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant*,
                      GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<FakeMprisPlayer*>(data);
    std::string status;
    {
      std::lock_guard lock(self->mutex_);
      self->methods_.push_back(method);
      const std::string m = method;
      if (m == "Play") self->status_ = "Playing";
      if (m == "Pause") self->status_ = "Paused";
      if (m == "Stop") self->status_ = "Stopped";
      if (m == "PlayPause") self->status_ = self->status_ == "Playing" ? "Paused" : "Playing";
      // The copy lets the signal below be built and sent without holding the mutex.
      status = self->status_;
    }
    GVariantBuilder changed;
    g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&changed, "{sv}", "PlaybackStatus", g_variant_new_string(status.c_str()));
    // The signal goes out before the reply on the same connection, so a caller that watches
    // properties is sent the change ahead of its answer. The null in the last place stands for an
    // empty list of invalidated properties.
    g_dbus_connection_emit_signal(self->bus_, nullptr, "/org/mpris/MediaPlayer2", "org.freedesktop.DBus.Properties",
                                  "PropertiesChanged",
                                  g_variant_new("(sa{sv}as)", "org.mpris.MediaPlayer2.Player", &changed, nullptr),
                                  nullptr);
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }

  static GVariant* on_get(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property, GError**,
                          gpointer data) {
    auto* self = static_cast<FakeMprisPlayer*>(data);
    const std::string p = property;
    if (p == "PlaybackStatus") {
      std::lock_guard lock(self->mutex_);
      return g_variant_new_string(self->status_.c_str());
    }
    if (p == "Identity") return g_variant_new_string(self->instance_.c_str());
    // Of the declared properties only CanControl, CanPlay and CanPause get this far, and all of
    // them are true.
    return g_variant_new_boolean(TRUE);
  }

  std::string instance_;
  // Guards ready_, owned_, status_ and methods_, which the test's thread and the serving thread
  // both use.
  std::mutex mutex_;
  std::condition_variable ready_cv_;
  bool ready_ = false;
  bool owned_ = false;
  std::string status_;
  std::vector<std::string> methods_;
  GMainLoop* loop_ = nullptr;
  GDBusConnection* bus_ = nullptr;
  // Started in the constructor's body, when all other members already exist, since serve() uses
  // them at once.
  std::thread thread_;
};

// A non-zero exit is recorded as a failure, but the test goes on with whatever was printed: the
// fatal ASSERT macros cannot be used in a function that returns a value.
std::string pactl(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"/usr/bin/pactl"};
  argv.insert(argv.end(), args.begin(), args.end());
  auto result = run_process(argv);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  return result.out;
}

class LinuxSystemAudio : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("BRINDLOW_TEST_PULSE")) GTEST_SKIP() << "needs the PulseAudio server of scripts/test-env";
    auto made = make_linux_system_audio();
    ASSERT_TRUE(made.is_ok()) << made.error();
    audio = std::move(made).value();
    // Read before the next line changes it, so that TearDown can put the mute back.
    saved_mute_ = pactl({"get-sink-mute", "@DEFAULT_SINK@"});
    pactl({"set-sink-mute", "@DEFAULT_SINK@", "0"});
    pactl({"set-sink-volume", "@DEFAULT_SINK@", "50%"});
  }
  void TearDown() override {
    // TearDown also runs after a skip or a failed SetUp. audio is null then, and SetUp has not
    // touched the sink.
    if (!audio) return;
    pactl({"set-sink-volume", "@DEFAULT_SINK@", "100%"});
    // The saved text is pactl's answer: "Mute: yes" gives "1", and anything else gives "0".
    pactl({"set-sink-mute", "@DEFAULT_SINK@", saved_mute_.find("yes") != std::string::npos ? "1" : "0"});
  }
  // A failed query is recorded as a test failure and gives nullopt, which equals no Kind, so the
  // caller's comparison fails as well.
  std::optional<OutputState::Kind> kind() {
    auto state = audio->query_output();
    EXPECT_TRUE(state.is_ok()) << state.error();
    if (!state.is_ok()) return std::nullopt;
    return state->kind;
  }
  std::shared_ptr<SystemAudio> audio;
  std::string saved_mute_;
};

TEST_F(LinuxSystemAudio, MuteAndUnmuteChangeTheDefaultSink) {
  EXPECT_EQ(kind(), OutputState::Kind::Audible);
  audio->set_output_muted(true);
  // pactl asks the server, so a mute that was only remembered inside the audio object would not
  // pass.
  EXPECT_EQ(pactl({"get-sink-mute", "@DEFAULT_SINK@"}), "Mute: yes\n");
  EXPECT_EQ(kind(), OutputState::Kind::Silent);
  audio->set_output_muted(false);
  EXPECT_EQ(pactl({"get-sink-mute", "@DEFAULT_SINK@"}), "Mute: no\n");
  EXPECT_EQ(kind(), OutputState::Kind::Audible);
}

TEST_F(LinuxSystemAudio, VolumeZeroReadsAsSilent) {
  pactl({"set-sink-volume", "@DEFAULT_SINK@", "0%"});
  EXPECT_EQ(kind(), OutputState::Kind::Silent);
  // With 0% silent and 1% audible, only a volume of zero may count as silence, not a merely quiet
  // one.
  pactl({"set-sink-volume", "@DEFAULT_SINK@", "1%"});
  EXPECT_EQ(kind(), OutputState::Kind::Audible);
}

TEST_F(LinuxSystemAudio, PausesPlayingPlayersAndResumesOnlyThose) {
  if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "needs the session bus of scripts/test-env";
  // The process id keeps the bus names of test processes running side by side apart.
  const std::string playing_name = "brindlowplaying" + std::to_string(::getpid());
  const std::string paused_name = "brindlowpaused" + std::to_string(::getpid());
  FakeMprisPlayer playing(playing_name, "Playing");
  FakeMprisPlayer paused_by_user(paused_name, "Paused");
  ASSERT_TRUE(playing.owned() && paused_by_user.owned());

  auto paused = audio->pause_playing();
  // The expected name is the instance alone, without the "org.mpris.MediaPlayer2." prefix. The
  // comparison covers the whole list, so the player that was already paused must not be in it.
  EXPECT_EQ(paused, (std::vector<PausedPlayer>{{MediaPlayer::Playerctl, playing_name}}));
  EXPECT_EQ(playing.status(), "Paused");
  audio->resume(paused);
  EXPECT_EQ(playing.status(), "Playing");
  EXPECT_EQ(paused_by_user.status(), "Paused");
  // The status alone would not show a Play followed by a Pause, which ends in "Paused" again. The
  // call counts prove that this player was left alone.
  EXPECT_EQ(paused_by_user.calls("Play"), 0);
  EXPECT_EQ(paused_by_user.calls("Pause"), 0);
}

TEST_F(LinuxSystemAudio, APlayerThatQuitIsNotResumed) {
  if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "needs the session bus of scripts/test-env";
  std::vector<PausedPlayer> paused;
  {
    // The inner scope destroys the player, which closes its connection and joins its thread, so
    // its name is off the bus before resume is called.
    FakeMprisPlayer player("brindlowquitting" + std::to_string(::getpid()), "Playing");
    ASSERT_TRUE(player.owned());
    paused = audio->pause_playing();
    ASSERT_EQ(paused.size(), 1u);
  }
  audio->resume(paused);  // nothing to reach; must not fail or hang
}

}  // namespace
}  // namespace brindlow::os
