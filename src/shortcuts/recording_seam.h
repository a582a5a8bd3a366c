#pragma once
// The shortcuts that exist only while a dictation records (cancel, pause
// and the post-processing action keys), and the cancel confirmation of the
// shortcut handler, as the dictation sees them. Declared here, below the
// dictation, so the shortcuts implement it without knowing the dictation.

namespace brindlow::settings {
struct AppSettings;
}

namespace brindlow::shortcuts {

class RecordingShortcuts {
 public:
  virtual ~RecordingShortcuts() = default;
  virtual void reset_cancel_confirmation() = 0;
  // Registers "cancel" and "pause" when bound and one binding per
  // post-processing action; a binding that cannot be registered is logged by
  // the implementation and the others still go in.
  virtual void register_recording_shortcuts(const settings::AppSettings& settings) = 0;
  virtual void unregister_recording_shortcuts() = 0;
};

}  // namespace brindlow::shortcuts
