/*
 * Stores a dictated text as a segment of the active meeting and derives a new meeting's label from
 * the running processes. The handler trims the text, looks up the store and the active id, then
 * works under that id's lock: it tries the meeting already set, and creates one when none is set
 * or the store no longer has it. Events go out after the database writes they report.
 */
#include "dictation/meeting.h"

#include "dictation/active_target.h"
#include "dictation/dictation_seams.h"
#include "dictation/note.h"
#include "common/log.h"
#include "common/sqlite/connection.h"
#include "common/unicode.h"
#include "stores/meetings.h"
#include "observability/runtime_observability.h"

namespace brindlow::dictation {

namespace {

const logging::Logger LOG("brindlow_app_lib::actions::meeting");

struct MeetingRule {
  const char* needle;
  const char* also;  // a second text the name must contain, or nullptr
  const char* label;
};

// Needles are compared with lower-cased names, so they must be lower case themselves. Because of
// its second text, the "meet" rule takes "google meet" but not "meeting helper".
constexpr MeetingRule MEETING_RULES[] = {
    {"zoom", nullptr, "Zoom"},          {"teams", nullptr, "Microsoft Teams"}, {"webex", nullptr, "Webex"},
    {"facetime", nullptr, "FaceTime"},  {"meet", "google", "Google Meet"},      {"slack", nullptr, "Slack"},
    {"discord", nullptr, "Discord"},    {"skype", nullptr, "Skype"},
};

}  // namespace

std::optional<std::string> detect_meeting_app(const os::ProcessList& processes) {
  for (const std::string& raw : processes.process_names()) {
    const std::string name = unicode::to_lower_full(unicode::to_valid_utf8(raw));
    // The process order decides before the rule order: for the names "slack", "zoom" the answer is
    // Slack, though the Zoom rule stands first.
    for (const MeetingRule& rule : MEETING_RULES) {
      if (name.find(rule.needle) == std::string::npos) continue;
      if (rule.also && name.find(rule.also) == std::string::npos) continue;
      return std::string(rule.label);
    }
  }
  return std::nullopt;
}

std::optional<std::string> detect_meeting_app(const shell::AppHandle& app) {
  auto processes = app.try_state<os::ProcessList>();
  if (!processes) return std::nullopt;
  return detect_meeting_app(*processes);
}

Result<void> handle_meeting_segment(const shell::AppHandle& app, const std::string& text) {
  const std::string trimmed(unicode::trim_white_space(text));
  if (trimmed.empty()) return ok();
  auto meetings = app.try_state<stores::MeetingManager>();
  if (!meetings) {
    LOG.warn("meeting: MeetingManager not found in app state");
    return err("MeetingManager not found in app state");
  }
  auto target = app.try_state<ActiveMeetingId>();
  if (!target) {
    LOG.warn("meeting: dictation target not registered");
    return err("meeting dictation target not registered");
  }
  auto clock = dictation_clock(app);
  const std::string appended = trimmed + "\n";

  // The event goes out after the store has taken the segment, and the result is handed back so
  // that the caller can tell a vanished meeting from another failure.
  auto append = [&](std::int64_t id) {
    const std::int64_t timestamp_ms = stores::unix_millis(*clock);
    auto segment = meetings->append_segment_with_speaker(id, appended, timestamp_ms, "");
    if (segment.is_ok()) {
      LOG.debug("meeting: appended segment to meeting #{}", id);
      observability::emit_quietly(app, "meeting-segment-added",
                            shell::Json{{"id", id}, {"segment_id", segment->id}, {"text", appended},
                                        {"timestamp_ms", segment->timestamp_ms}});
    }
    return segment;
  };

  return target->with([&](std::optional<std::int64_t>& active) -> Result<void> {
    if (active) {
      auto segment = append(*active);
      if (segment.is_ok()) return ok();
      // Only the no-row message means a vanished meeting; another error ends the run with the id
      // still set, so the next dictation tries the same meeting again.
      if (segment.error() != sqlite::NO_ROWS_MESSAGE) {
        LOG.warn("meeting: failed to append segment: {}", segment.error());
        return std::move(segment).take_error();
      }
      // The store refuses a segment for an id that is no meeting (deleted,
      // or a note's); the words go to a new meeting instead of nowhere.
      LOG.info("meeting: meeting #{} is gone; starting a new meeting", *active);
      active.reset();
    }
    const std::string label = detect_meeting_app(app).value_or("Meeting");
    const std::string title = label + " \u2014 " + local_title_time(clock->system_now());
    auto created = meetings->create_meeting(title, label);
    if (created.is_err()) {
      LOG.warn("meeting: failed to create meeting: {}", created.error());
      return std::move(created).take_error();
    }
    LOG.debug("meeting: created meeting #{} ({})", created->id, label);
    // Set before the append: if that fails, the next dictation finds this meeting instead of
    // creating a second one.
    active = created->id;
    observability::emit_quietly(app, "meeting-created", stores::to_json(*created));
    auto segment = append(created->id);
    if (segment.is_err()) {
      LOG.warn("meeting: failed to append segment: {}", segment.error());
      return std::move(segment).take_error();
    }
    return ok();
  });
}

}  // namespace brindlow::dictation
