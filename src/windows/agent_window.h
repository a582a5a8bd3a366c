#pragma once
// The agent answer: the "agent-response" event that carries a spoken
// question with its answer or error to the pages, and the floating window
// "agent_overlay" that shows it, centred on the monitor under the pointer.
//
// Threads: any thread; the window work runs on the shell's main thread.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shell/shell.h"

namespace brindlow::windows::agent_overlay {

inline constexpr const char* AGENT_LABEL = "agent_overlay";
inline constexpr const char* AGENT_PAGE = "src/agent/index.html";
inline constexpr double AGENT_WIDTH = 480;
inline constexpr double AGENT_HEIGHT = 300;

// Pending (both empty), answered (response set) or failed (error set).
struct AgentResponseEvent {
  std::string question;
  std::optional<std::string> response;
  std::optional<std::string> error;

  static AgentResponseEvent pending(std::string question);
  static AgentResponseEvent answered(std::string question, std::string response);
  static AgentResponseEvent failed(std::string question, std::string error);
};

// Keys in the order question, response, error; an absent text is null.
shell::Json to_json(const AgentResponseEvent& event);

// Broadcasts "agent-response"; failures are ignored.
void emit_agent_response(const shell::AppHandle& app, const AgentResponseEvent& event);

struct PhysicalPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const PhysicalPoint&) const = default;
};

// The outer position, in physical pixels, that centres the window on the
// monitor holding `pointer` (physical pixels), else on the first monitor;
// nothing with no monitor.
std::optional<PhysicalPoint> agent_window_position(const std::vector<shell::MonitorInfo>& monitors,
                                                   std::optional<shell::CursorPosition> pointer);

// Creates the window on first use, places, shows and focuses it.
void show_agent_overlay(const shell::AppHandle& app);

}  // namespace brindlow::windows::agent_overlay
