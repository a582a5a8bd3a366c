/*
 * Inserts a text into the focused application and afterwards puts the person's own clipboard
 * content back. paste reads the settings once and hands over to paste_now, which adapts the text,
 * finds the target window and then pastes through the clipboard, types, runs a script or merely
 * copies. The two read-ahead functions fetch the clipboard content and the text before the caret
 * on threads of their own, so that a later paste need not wait for them. Pastes, read-aheads and
 * restores meet in the shared InsertionFacilities, which each background task keeps alive through
 * its own shared pointer.
 */
#include "insertion/clipboard.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <system_error>
#include <thread>

#include "common/debug_text.h"
#include "common/log.h"
#include "common/os_error.h"
#include "common/panic.h"
#include "common/unicode.h"
#include "os/platform_texts.h"
#include "insertion/app_context.h"
#include "context/app_context.h"
#include "security/external_script.h"
#include "insertion/input.h"
#include "insertion/paste_target.h"
#include "insertion/smart_paste.h"

namespace brindlow::insertion {

// Only the category leaves the callback, by value, so nothing refers to the snapshot once `with`
// has returned.
AppContextCategory last_transcription_category(const shell::AppHandle& app) {
  auto state = app.try_state<context::ActiveAppContextState>();
  if (!state) return AppContextCategory::Unknown;
  return state->with([](const context::ActiveAppContextSnapshot& snapshot) {
    return snapshot.last_transcription_context ? snapshot.last_transcription_context->category
                                               : AppContextCategory::Unknown;
  });
}

}  // namespace brindlow::insertion

namespace brindlow::insertion::clipboard {

namespace {

const logging::Logger LOG("brindlow_app_lib::platform::clipboard");

using settings::AppSettings;
using settings::PasteMethod;

// The wait between the inserted text and the submit key, so that the
// application has taken the paste in before Return arrives.
constexpr auto AUTO_SUBMIT_WAIT = std::chrono::milliseconds(50);
// How long the submit key and the restore wait for the target to fetch the
// pasted text. A target that never reads (no text field has the focus)
// costs this once per paste, on the paste's own thread.
constexpr auto TARGET_READ_WAIT = std::chrono::milliseconds(1000);
// How long the save before a paste waits for the clipboard's owner. A
// program that holds the selection and never answers costs this once, and
// its content is then not put back: the text goes in regardless.
constexpr auto SAVE_READ_WAIT = std::chrono::milliseconds(1000);

// How long a paste waits for the caret's read begun at the stop before it
// asks the field itself.
constexpr auto CARET_AHEAD_WAIT = std::chrono::milliseconds(1000);

// The wait before the keys and the restore delay both use this capped value; the log lines at the
// start of a paste show the setting as it stands.
std::uint64_t clamped_delay_ms(const AppSettings& s) { return std::min(s.paste_delay_ms, MAX_PASTE_DELAY_MS); }

std::string method_name(PasteMethod method) { return json::display_name(method); }
const char* bool_text(bool value) { return value ? "true" : "false"; }

// Returns the registered input state or creates it on first need, then looks it up again, because
// initialization reports success without handing the state over. The caller still has to lock it
// before sending keys.
Result<std::shared_ptr<input::InputSimulatorState>> acquire_input(const shell::AppHandle& app) {
  if (auto state = app.try_state<input::InputSimulatorState>()) return state;
  LOG.info("[PASTE] InputSimulatorState is not registered yet; creating it on demand");
  if (auto created = commands::initialize_input_simulator(app); created.is_err()) {
    LOG.warn("{}", created.error());
    return err(std::string(os::platform_texts::paste_needs_input_prefix()) + created.error());
  }
  auto state = app.try_state<input::InputSimulatorState>();
  if (!state) {
    LOG.warn("[PASTE] InputSimulatorState still missing after initialization");
    return err("Input system was not registered after initialization");
  }
  return state;
}

// A start later than now gives 0; cast to unsigned, the negative difference would become a huge
// number.
std::uint64_t elapsed_ms(const Clock& clock, Clock::SteadyTime since) {
  auto d = clock.now() - since;
  if (d.count() < 0) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

std::string_view keys_name(PasteKeys keys) {
  switch (keys) {
    case PasteKeys::ModifierV: return "Ctrl+V";
    case PasteKeys::ModifierShiftV: return "Ctrl+Shift+V";
    case PasteKeys::ShiftInsert: return "Shift+Insert";
  }
  return "?";
}

// The order is the point here: save the old content, write the text, wait, press the keys, wait
// until the target has read, and only then schedule the restore. Success means the target did
// fetch the text. From the write onwards, an error returns without scheduling a restore.
Result<void> paste_via_clipboard(const std::string& text, const AppSettings& s, AppContextCategory category,
                                 const std::optional<os::FocusedWindow>& target, const shell::AppHandle& app,
                                 InsertionFacilities& f, PasteTiming& timing) {
  LOG.info("[PASTE] paste_via_clipboard: method={} text_len={} delay={}ms", method_name(s.paste_method), text.size(),
           s.paste_delay_ms);
  auto& clip = *f.clipboard;
  // Content read ahead saves the wait for the clipboard's owner, but it counts only if it is still
  // current; otherwise the clipboard is read now, which can take up to SAVE_READ_WAIT.
  std::optional<SavedClipboardContent> ahead = f.read_ahead.take_current(clip, SAVE_READ_WAIT);
  if (ahead) LOG.info("[PASTE] the clipboard content read ahead is still current");
  SavedClipboardContent read_now = ahead ? std::move(*ahead) : save_clipboard_content(clip);
  // Covers a second paste before the first one's restore. If the person had copied A and the first
  // paste's text T is still on the clipboard, the read gives T but the content to put back is A.
  // Without this step T would be saved as the person's own and A lost.
  SavedClipboardContent saved = f.restores.take_over(read_now);
  if (!(saved == read_now)) {
    LOG.info("[PASTE] clipboard still holds the previous paste's text; keeping the content saved before it");
  }
  timing.clipboard_saved = f.clock->now();
  LOG.info("[PASTE] saved clipboard content kind={}, writing new text to clipboard", saved_kind_name(saved));

  // Other methods are turned away before anything is written, so the clipboard stays as it was.
  switch (s.paste_method) {
    case PasteMethod::CtrlV:
    case PasteMethod::CtrlShiftV:
    case PasteMethod::ShiftInsert: break;
    default: return err("Invalid paste method for clipboard paste");
  }
  // The keys can differ from the setting: Ctrl+V becomes Shift+Insert when the target is a
  // terminal. The choice comes before the write because it decides which selections must hold the
  // text.
  const PasteKeys keys = paste_keys_for(s.paste_method, target);
  if (keys == PasteKeys::ShiftInsert) {
    // Shift+Insert pastes the primary selection in X terminals and the
    // clipboard in other programs: both hold the text.
    if (auto w = clip.write_text_and_primary(text); w.is_err()) return err("Failed to write to clipboard: " + w.error());
  } else if (category == AppContextCategory::Email) {
    // The plain text goes along with the HTML for targets that do not take HTML. A paste with
    // Shift+Insert took the branch above and carries no HTML, and for Ctrl+Shift+V paste_now
    // leaves the category Unknown.
    if (auto w = clip.write_html(email_html_document(text), text); w.is_err()) {
      return err("Failed to write HTML to clipboard: " + w.error());
    }
  } else if (auto w = clip.write_text(text); w.is_err()) {
    return err("Failed to write to clipboard: " + w.error());
  }

  timing.clipboard_written = f.clock->now();
  const std::uint64_t paste_delay_ms = clamped_delay_ms(s);
  LOG.info("[PASTE] text written to clipboard, sleeping {}ms before sending key combo", paste_delay_ms);
  // The two delay times are set only when there is a wait; with a delay of 0 they keep the values
  // they came with.
  if (paste_delay_ms > 0) {
    timing.delay_started = f.clock->now();
    f.clock->sleep_for(std::chrono::milliseconds(paste_delay_ms));
    timing.delay_ended = f.clock->now();
  }

  LOG.info("[PASTE] sending paste key combo ({})", method_name(s.paste_method));
  if (target && s.paste_method == PasteMethod::CtrlV && keys == PasteKeys::ShiftInsert) {
    LOG.info("[PASTE] the focused window is a terminal ({}); pasting with Shift+Insert", target->window_class);
  }
  // Fetched only after the text is on the clipboard, so if no input is available the person can
  // still paste by hand.
  auto state = acquire_input(app);
  if (state.is_err()) return err(state.error());
  Result<void> combo = ok();
  Clock::SteadyTime keys_in{};
  {
    // The lock ends with this block. Held any longer, it would keep other users of the input state
    // out during the wait for the target, which can last a second.
    auto locked = state.value()->lock();
    LOG.info("[PASTE] sending {}", keys_name(keys));
    switch (keys) {
      case PasteKeys::ModifierV: combo = input::send_paste_ctrl_v(locked.synth, *f.clock, &keys_in); break;
      case PasteKeys::ModifierShiftV: combo = input::send_paste_ctrl_shift_v(locked.synth, *f.clock, &keys_in); break;
      case PasteKeys::ShiftInsert: combo = input::send_paste_shift_insert(locked.synth, *f.clock, &keys_in); break;
    }
  }
  // A failed combination leaves the text on the clipboard for a manual
  // paste: nothing is restored.
  BRINDLOW_TRY(combo);
  // The moment comes from the key sending itself, not from the end of the call.
  timing.text_arrived = keys_in;
  LOG.info("[PASTE] key combo sent successfully");
  // The target asks for the text only now, answered by the main loop; the
  // submit key and the restore must not overtake that answer. A target that
  // never asks did not get the text: it stays on the clipboard for the
  // person to paste, and no restore takes it away.
  if (!clip.wait_until_read(TARGET_READ_WAIT)) {
    LOG.warn("[PASTE] the focused application did not read the clipboard within {}ms; leaving the text there",
             TARGET_READ_WAIT.count());
    // A restore still pending from an earlier paste would take this text off the clipboard, so it
    // is called off as well.
    f.restores.cancel_pending();
    return err(std::string(os::platform_texts::paste_not_taken()));
  }

  if (s.clipboard_handling == settings::ClipboardHandling::CopyToClipboard) {
    // The user asked for the text to stay on the clipboard; a restore would
    // take it away again.
    f.restores.cancel_pending();
    LOG.info("[PASTE] clipboard_handling=CopyToClipboard keeps the pasted text; no clipboard restore");
    return ok();
  }
  // Even with a paste delay of 0 the restore waits at least MIN_RESTORE_DELAY_MS.
  const std::uint64_t delay = std::max<std::uint64_t>(paste_delay_ms, MIN_RESTORE_DELAY_MS);
  LOG.info("[PASTE] scheduling clipboard restore in {}ms", delay);
  // The pasted text goes along as the expected content: the restore acts only if the clipboard
  // still holds it.
  schedule_clipboard_restore(app, std::move(saved), text, delay);
  return ok();
}

// Types the text as key input without touching the clipboard. The lock is held until the whole
// text is sent, so no other holder's keys can land in the middle.
Result<void> paste_direct(const std::string& text, const shell::AppHandle& app) {
  auto state = acquire_input(app);
  if (state.is_err()) return err(state.error());
  auto locked = state.value()->lock();
  if (auto typed = locked.synth.text(text); typed.is_err()) {
    return err("Failed to send text directly: " + typed.error());
  }
  return ok();
}

// A script may print any bytes, so they are made valid UTF-8 before they enter a message. The
// trimmed view is copied within the same expression, while the text it points into still exists.
std::string trimmed_output(const std::string& raw) {
  return std::string(unicode::trim_white_space(unicode::to_valid_utf8(raw)));
}

// Runs the chosen script with the text as its argument. Each condition that fails has its own
// message, and the script starts only after all of them hold. The time limit and the output cap
// come from the facilities.
Result<void> paste_via_external_script(const std::string& text, const AppSettings& s, InsertionFacilities& f) {
  if (!s.external_script_path || s.external_script_path->empty()) return err("External script path is not configured");
  if (!f.open_external_script) return err("External script must be selected again before it can run");
  auto opened = f.open_external_script(*s.external_script_path);
  if (opened.is_err()) return err(opened.error());
  const security::ExternalScript& script = opened.value();
  const std::string path = script.canonical_path();
  if (path.empty() || path[0] != '/') return err("External script path must be absolute");

  char resolved[PATH_MAX];
  if (!::realpath(path.c_str(), resolved)) {
    // errno is copied first, since building the message may change it.
    const int e = errno;
    return err("Failed to resolve external script path '" + path + "': " + os_error_message(e));
  }
  // The status is read from the descriptor that will run, not from the path,
  // which could name another file by now.
  struct stat st {};
  if (::fstat(script.fd(), &st) != 0) {
    const int e = errno;
    return err("Failed to read external script metadata '" + path + "': " + os_error_message(e));
  }
  if (!S_ISREG(st.st_mode)) return err("External script path must point to a file");
  // One execute bit is enough, be it the owner's, the group's or the others'.
  if ((st.st_mode & 0111) == 0) return err("External script must be executable");

  LOG.info("Pasting via external script: {}", path);
  auto ran = security::run_external_script_bounded(script, {text}, f.external_script_time_limit,
                                         f.external_script_output_cap_bytes);
  if (ran.is_err()) return err(ran.error());
  const security::ScriptRun& run = ran.value();
  // Asked before the exit code, so a stopped script is reported as too slow rather than as failed.
  if (run.timed_out) {
    return err("External script '" + path + "' did not finish within " +
               std::to_string(f.external_script_time_limit.count()) + "ms and was stopped. stderr: " +
               trimmed_output(run.err) + ", stdout: " + trimmed_output(run.out));
  }
  // The exit code is optional, and a missing one does not equal 0: a script that ended without a
  // code counts as failed.
  if (run.exit_code == 0) return ok();
  return err("External script '" + path + "' failed with exit code " + debug_option(run.exit_code) +
             ". stderr: " + trimmed_output(run.err) + ", stdout: " + trimmed_output(run.out));
}

// Prepares the text in a fixed order: adaptation to the application, separator in front, trailing
// space. Then it inserts the text, presses the submit key and makes the lasting copy. An error on
// the way returns at once and skips the steps after it.
Result<void> paste_now(std::string text, const AppSettings& s, const shell::AppHandle& app, InsertionFacilities& f,
                       Clock::SteadyTime started, PasteTiming& timing) {
  const PasteMethod method = s.paste_method;
  // Ctrl+Shift+V and None pass the text on without adapting it to the application; typing and the
  // external script do adapt it.
  const bool consults_category = method != PasteMethod::None && method != PasteMethod::CtrlShiftV;
  const AppContextCategory category = consults_category ? last_transcription_category(app) : AppContextCategory::Unknown;

  const auto smart_started = f.clock->now();
  if (consults_category) text = smart_paste::adjust_for_category(text, category);
  const std::uint64_t smart_paste_ms = elapsed_ms(*f.clock, smart_started);

  const bool presses_keys = method == PasteMethod::CtrlV || method == PasteMethod::ShiftInsert ||
                            method == PasteMethod::CtrlShiftV || method == PasteMethod::Direct;
  if (presses_keys && f.wayland_session) {
    // The keys would reach X11 programs only, and a Wayland program would
    // just not get the text: the failure path leaves it on the clipboard.
    return err(std::string(os::platform_texts::paste_unavailable_in_session()));
  }
  // Looked up once and used for the choice of keys, the separator and the record of joins, so all
  // three speak of the same window. It stays empty for None and the external script.
  std::optional<os::FocusedWindow> target;
  if (presses_keys && f.focused_windows) target = f.focused_windows->focused_window();
  // Two dictations into one field read as one text: a sentence the field
  // already ends needs a space before this one, an empty field none.
  if (presses_keys) {
    std::optional<std::string> before_caret;
    // Taken by every paste with keys, so none after this one finds it.
    auto ahead = f.caret_ahead.take_for(target, f.clock->now(), CARET_AHEAD_WAIT);
    // Two levels of optional: the outer one says that a usable read-ahead exists, the inner one
    // whether it found any text. A read-ahead that found none is accepted as the answer, and the
    // field is not asked a second time.
    if (ahead) {
      before_caret = std::move(*ahead);
    } else if (target && f.caret_text) {
      before_caret = f.caret_text->text_before_caret();
    }
    const std::string separator = f.joins.separator_before(text, target, before_caret);
    if (!separator.empty()) {
      LOG.info("[PASTE] {} ends a sentence; adding a space",
               before_caret ? "the text before the caret" : "the last dictation into this window");
    }
    // If the field ends in "Bonjour." and the new text is "Je viens", the separator makes it " Je
    // viens". An empty separator changes nothing.
    text.insert(0, separator);
  }

  if (presses_keys) timing.target_known = f.clock->now();
  // Added before the insertion, so joins remembers the text as it went in and can tell that it
  // ends in a space.
  if (s.append_trailing_space) text.push_back(' ');

  switch (method) {
    case PasteMethod::CtrlV:
    case PasteMethod::ShiftInsert:
    case PasteMethod::CtrlShiftV:
      // After a failure the window's record is dropped. Otherwise the next dictation would be
      // spaced against a text that did not arrive.
      if (auto pasted = paste_via_clipboard(text, s, category, target, app, f, timing); pasted.is_err()) {
        f.joins.forget(target);
        return pasted;
      }
      f.joins.remember(text, target);
      break;
    case PasteMethod::Direct:
      if (auto typed = paste_direct(text, app); typed.is_err()) {
        f.joins.forget(target);
        return typed;
      }
      timing.text_arrived = f.clock->now();
      f.joins.remember(text, target);
      break;
    // Nothing happens here; the copy near the end of the function is this method's whole effect.
    case PasteMethod::None:
      LOG.info("[PASTE] PasteMethod::None \u2014 no text will be inserted, only clipboard will be updated");
      break;
    case PasteMethod::ExternalScript:
      BRINDLOW_TRY(paste_via_external_script(text, s, f));
      timing.text_arrived = f.clock->now();
      break;
  }

  if (method != PasteMethod::None && s.auto_submit) {
    LOG.info("[PASTE] auto_submit enabled, sending return key ({})", json::display_name(s.auto_submit_key));
    // The submit key goes out only after a successful insertion. If it fails, an error comes back
    // although the text is already in the field.
    f.clock->sleep_for(AUTO_SUBMIT_WAIT);
    auto state = acquire_input(app);
    if (state.is_err()) return err(state.error());
    auto locked = state.value()->lock();
    BRINDLOW_TRY(input::send_submit_key(locked.synth, s.auto_submit_key));
  }

  // For typing, the script and None, this is the first time the text reaches the clipboard. After
  // a paste through the clipboard it is written again as plain text, replacing the HTML form an
  // email got. It comes after the submit key, when the target has already read its paste.
  if (method == PasteMethod::None || s.clipboard_handling == settings::ClipboardHandling::CopyToClipboard) {
    if (auto w = f.clipboard->write_text(text); w.is_err()) return err("Failed to copy to clipboard: " + w.error());
    if (method == PasteMethod::None) timing.text_arrived = f.clock->now();
    LOG.info("[PASTE] text also copied to clipboard (clipboard_handling={})", json::display_name(s.clipboard_handling));
  }

  LOG.info("[PASTE] paste() completed successfully total_ms={} smart_paste_ms={}", elapsed_ms(*f.clock, started),
           smart_paste_ms);
  return ok();
}

}  // namespace

namespace {

// What the clipboard holds, for putting back; nullopt when it could not be
// read (logged).
std::optional<SavedClipboardContent> read_for_restore(os::Clipboard& clipboard) {
  SavedClipboardContent saved;
  auto read = clipboard.read_content(SAVE_READ_WAIT);
  if (read.is_err()) {
    LOG.warn("[PASTE] the clipboard could not be read before the paste ({}); its content will not be put back",
             read.error());
    // An empty optional means that the read failed, which an empty clipboard does not; the
    // read-ahead passes the difference on to the paste.
    return std::nullopt;
  }
  switch (read->kind) {
    case os::ClipboardContent::Kind::Text:
      saved.kind = SavedClipboardContent::Kind::Text;
      saved.text = std::move(read->text);
      break;
    case os::ClipboardContent::Kind::Image:
      saved.kind = SavedClipboardContent::Kind::Image;
      saved.image = std::move(read->image);
      break;
    // The read worked and found nothing, so the default content is returned rather than nullopt.
    case os::ClipboardContent::Kind::Nothing: break;
  }
  return saved;
}

bool pastes_through_clipboard(PasteMethod method) {
  return method == PasteMethod::CtrlV || method == PasteMethod::CtrlShiftV || method == PasteMethod::ShiftInsert;
}

// Typing counts here as well: it leaves the clipboard alone but needs the text before the caret
// for its separator.
bool presses_keys(PasteMethod method) { return pastes_through_clipboard(method) || method == PasteMethod::Direct; }

}  // namespace

// A failed read becomes default content, so the paste goes on and merely has nothing to put back.
SavedClipboardContent save_clipboard_content(os::Clipboard& clipboard) {
  return read_for_restore(clipboard).value_or(SavedClipboardContent{});
}

// Starts reading the clipboard in the background for a paste to come. Failing to start is no
// error: the paste then reads the clipboard itself.
void read_clipboard_ahead(const shell::AppHandle& app) {
  auto found = insertion_facilities(app);
  if (found.is_err()) return;
  std::shared_ptr<InsertionFacilities> f = found.value();
  const AppSettings s = f->read_settings ? f->read_settings() : AppSettings{};
  if (!f->clipboard || !pastes_through_clipboard(s.paste_method)) return;
  // Asked before the read: a change while it runs moves the count past it.
  const std::optional<std::uint64_t> generation = f->clipboard->content_generation();
  // begin is asked last, and only when the generation is known, because a read once begun must be
  // finished: by the task or, if no thread starts, by the handler below.
  if (!generation || !f->read_ahead.begin()) return;
  // The task takes its own copies of the shared pointer and of the number, since this function
  // returns long before a slow read ends. The outer generation stays usable for the handler.
  auto task = [f, generation = *generation] {
    // Ended whatever happens in the read, as the caret's read is.
    std::optional<SavedClipboardContent> read;
    if (!run_catching_panic([&] { read = read_for_restore(*f->clipboard); })) read.reset();
    f->read_ahead.finish(generation, std::move(read));
  };
  // The thread constructor throws system_error when the system grants no thread. Without the
  // finish call the read would count as under way for good.
  try {
    std::thread(std::move(task)).detach();
  } catch (const std::system_error& e) {
    f->read_ahead.finish(*generation, std::nullopt);
    LOG.warn("[PASTE] the clipboard is not read ahead: no thread for it ({})", e.what());
  }
}

// Reads the focused window and the text before its caret in the background. It does nothing in a
// Wayland session, where paste_now refuses to press keys, nor for methods that press none.
void read_caret_ahead(const shell::AppHandle& app) {
  auto found = insertion_facilities(app);
  if (found.is_err()) return;
  std::shared_ptr<InsertionFacilities> f = found.value();
  if (!f->focused_windows || !f->caret_text || f->wayland_session) return;
  const AppSettings s = f->read_settings ? f->read_settings() : AppSettings{};
  if (!presses_keys(s.paste_method) || !f->caret_ahead.begin()) return;
  auto task = [f] {
    std::optional<os::FocusedWindow> window;
    std::optional<std::string> before_caret;
    // The read ends whatever happens in it: one left under way would hold
    // every later paste for the wait and leave the next stop nothing to read.
    if (!run_catching_panic([&] {
          // The window is read first and stored with the text, so a paste can tell whether the
          // text belongs to its own target.
          window = f->focused_windows->focused_window();
          if (window) before_caret = f->caret_text->text_before_caret();
        })) {
      // Without a window the result cannot pass for an answer about the target, even if the
      // failure came after the window was found.
      window.reset();
    }
    // The time of the end goes along, and a paste passes its own time to take_for, so the two can
    // be compared.
    f->caret_ahead.finish(std::move(window), std::move(before_caret), f->clock->now());
  };
  try {
    std::thread(std::move(task)).detach();
  } catch (const std::system_error& e) {
    f->caret_ahead.finish(std::nullopt, std::nullopt, f->clock->now());
    LOG.warn("[PASTE] the caret's text is not read ahead: no thread for it ({})", e.what());
  }
}

// Puts the saved content back after a delay, unless a later paste has taken over or the clipboard
// has changed by then. Problems are only logged, because the paste itself has already succeeded.
void schedule_clipboard_restore(const shell::AppHandle& app, SavedClipboardContent saved, std::string expected,
                                std::uint64_t delay_ms) {
  auto found = insertion_facilities(app);
  if (found.is_err()) {
    LOG.warn("[PASTE] failed to restore clipboard content: {}", found.error());
    return;
  }
  std::shared_ptr<InsertionFacilities> f = found.value();
  // Registered before the task starts, so a paste that follows at once already finds this restore
  // and can take it over. It must also precede the moves into the task, which leave both values
  // empty.
  const std::uint64_t ticket = f->restores.begin(saved, expected);
  auto task = [f, saved = std::move(saved), expected = std::move(expected), delay_ms, ticket] {
    f->clock->sleep_for(std::chrono::milliseconds(delay_ms));
    // Claimed after the wait, not before: only then is it known whether a later paste has taken
    // over or cancelled this restore.
    if (!f->restores.claim(ticket)) {
      LOG.info("[PASTE] a later paste took over the clipboard restore; skipping restore");
      return;
    }
    auto now = f->clipboard->read_text();
    // If "Bonjour" was pasted and the person has since copied something else, the texts differ and
    // the newer copy stays. A clipboard that cannot be read is left alone too.
    if (now.is_err() || now.value() != expected) {
      LOG.info("[PASTE] clipboard changed after paste; skipping restore");
      return;
    }
    Result<void> written = ok();
    switch (saved.kind) {
      case SavedClipboardContent::Kind::Text: written = f->clipboard->write_text(saved.text); break;
      case SavedClipboardContent::Kind::Image: written = f->clipboard->write_image(saved.image); break;
      case SavedClipboardContent::Kind::Unavailable:
        LOG.info("[PASTE] original clipboard content unavailable; skipping restore");
        return;
    }
    if (written.is_err()) LOG.warn("[PASTE] failed to restore clipboard content: {}", written.error());
  };
  // When the facilities supply a way to run the restore, it replaces the thread below.
  if (f->spawn_restore) {
    f->spawn_restore(std::move(task));
    return;
  }
  try {
    // An exception leaving a thread's function would end the whole program, so the task runs
    // inside the catching wrapper.
    std::thread([task = std::move(task)] { run_catching_panic(task); }).detach();
  } catch (const std::system_error& e) {
    // Without a thread the pasted text simply stays on the clipboard.
    LOG.warn("[PASTE] failed to restore clipboard content: no thread for the restore ({})", e.what());
  }
}

// Escapes in one pass over the bytes, so the ampersand of an inserted entity is not escaped again.
// UTF-8 sequences pass through whole, as none of their bytes equals one of the four characters
// handled here. Quotes stay as they are, because the text stands between tags and not inside an
// attribute. A line feed becomes a line break, since HTML would show it as a space.
std::string email_html_fragment(std::string_view text) {
  std::string out = "<span>";
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\n': out += "<br>"; break;
      default: out.push_back(c);
    }
  }
  out += "</span>";
  return out;
}

// Declares the character set, so that accented letters are not read in some other encoding.
std::string email_html_document(std::string_view text) {
  return "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"></head><body>" +
         email_html_fragment(text) + "</body></html>";
}

// Runs one whole paste on the calling thread, including its waits, and returns before the
// clipboard is restored. The settings are read once, so a change during the paste does not affect
// it.
Result<void> paste(std::string text, const shell::AppHandle& app, PasteTiming* timing) {
  auto found = insertion_facilities(app);
  if (found.is_err()) return err(found.error());
  std::shared_ptr<InsertionFacilities> f = found.value();
  const auto started = f->clock->now();
  AppSettings s = f->read_settings ? f->read_settings() : AppSettings{};
  LOG.info("[PASTE] paste() called: method={}, delay={}ms, text_len={}, trailing_space={}, auto_submit={}",
           method_name(s.paste_method), s.paste_delay_ms, text.size(), bool_text(s.append_trailing_space),
           bool_text(s.auto_submit));

  // Stands in when the caller wants no times, so the code below can fill them in without checking
  // for null.
  PasteTiming ignored;
  return paste_now(std::move(text), s, app, *f, started, timing ? *timing : ignored);
}

}  // namespace brindlow::insertion::clipboard
