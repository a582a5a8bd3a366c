// The macOS strategy of SystemAudio: AppleScript texts run by "osascript".
// The texts are kept byte for byte as the scripting host reads them; their
// indentation is part of what is sent.

#include "os/system_audio.h"

#include <charconv>
#include <cstdint>
#include <utility>

namespace brindlow::os {

namespace {

constexpr const char* OSASCRIPT = "osascript";

std::string_view trim(std::string_view text) {
  constexpr std::string_view SPACE = " \t\n\r\f\v";
  auto first = text.find_first_not_of(SPACE);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(SPACE) - first + 1);
}

bool is_integer_zero(std::string_view text) {
  std::int32_t value = 0;
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  if (begin != end && *begin == '+') ++begin;  // a leading plus parses as a signed decimal
  auto [ptr, ec] = std::from_chars(begin, end, value);
  return ec == std::errc() && ptr == end && begin != end && value == 0;
}

class OsascriptSystemAudio final : public SystemAudio {
 public:
  explicit OsascriptSystemAudio(std::shared_ptr<CommandRunner> runner) : runner_(std::move(runner)) {}

  Result<OutputState> query_output() override {
    auto output = run(std::string(VOLUME_QUERY_SCRIPT));
    if (output.is_err()) return err(output.error());
    return parse_volume_output(*output);
  }

  void set_output_muted(bool muted) override { (void)run(mute_script(muted)); }
  std::vector<std::string> unmute_command(const std::string&) override {
    return {"/usr/bin/osascript", "-e", mute_script(false)};
  }

  std::vector<PausedPlayer> pause_playing() override {
    std::vector<PausedPlayer> paused;
    for (auto [player, application] : {std::pair{MediaPlayer::Spotify, "Spotify"},
                                       std::pair{MediaPlayer::AppleMusic, "Music"}}) {
      auto output = run(pause_script(application));
      if (output.is_ok() && trim(*output) == "yes") paused.push_back({player, {}});
    }
    return paused;
  }

  void resume(const std::vector<PausedPlayer>& players) override {
    for (const auto& paused : players) {
      if (paused.player == MediaPlayer::Spotify) (void)run(play_script("Spotify"));
      if (paused.player == MediaPlayer::AppleMusic) (void)run(play_script("Music"));
    }
  }

 private:
  Result<std::string> run(std::string script) { return runner_->run(OSASCRIPT, {"-e", std::move(script)}); }

  std::shared_ptr<CommandRunner> runner_;
};

}  // namespace

std::string_view media_player_name(MediaPlayer player) {
  switch (player) {
    case MediaPlayer::Spotify: return "Spotify";
    case MediaPlayer::AppleMusic: return "AppleMusic";
    case MediaPlayer::Playerctl: return "Playerctl";
    case MediaPlayer::SystemMediaKey: return "SystemMediaKey";
  }
  return "Spotify";
}

std::string pause_script(std::string_view application) {
  return "tell application \"" + std::string(application) +
         "\"\n"
         "                if it is running then\n"
         "                    if player state is playing then\n"
         "                        pause\n"
         "                        return \"yes\"\n"
         "                    end if\n"
         "                end if\n"
         "                return \"no\"\n"
         "            end tell";
}

std::string play_script(std::string_view application) {
  return "tell application \"" + std::string(application) +
         "\"\n"
         "                if it is running then play\n"
         "            end tell";
}

std::string mute_script(bool muted) { return std::string("set volume output muted ") + (muted ? "true" : "false"); }

OutputState parse_volume_output(std::string_view output) {
  std::string_view trimmed = trim(output);
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    auto comma = trimmed.find(',', start);
    parts.push_back(trimmed.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  if (parts.size() != 2) return {OutputState::Kind::Unexpected, std::string(trimmed)};
  bool silent = trim(parts[0]) == "true" || is_integer_zero(trim(parts[1]));
  return {silent ? OutputState::Kind::Silent : OutputState::Kind::Audible, {}};
}

std::shared_ptr<SystemAudio> make_osascript_system_audio(std::shared_ptr<CommandRunner> runner) {
  return std::make_shared<OsascriptSystemAudio>(std::move(runner));
}

}  // namespace brindlow::os
