/*
 * Maps a media player to its fixed text, with a fallback.
 */
#include "os/system_audio.h"

namespace brindlow::os {

std::string_view media_player_name(MediaPlayer player) {
  switch (player) {
    case MediaPlayer::Playerctl: return "Playerctl";
  }
  return "Playerctl";
}

}  // namespace brindlow::os
