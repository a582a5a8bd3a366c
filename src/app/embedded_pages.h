#pragma once
// The three web pages built into the program: the main window's
// "desktop/index.html", the recording overlay's "desktop/overlay/index.html" and
// the agent window's "desktop/agent/index.html".

#include <span>

#include "shell/assets.h"

namespace brindlow::app::assets {
// Generated at build time by the page folders (cmake/EmbedAssets.cmake).
std::span<const shell::EmbeddedAsset> desktop_assets();
std::span<const shell::EmbeddedAsset> overlay_assets();
std::span<const shell::EmbeddedAsset> agent_assets();
}  // namespace brindlow::app::assets

namespace brindlow::app {
shell::AssetTable embedded_pages();
}  // namespace brindlow::app
