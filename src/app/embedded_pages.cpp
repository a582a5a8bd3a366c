/*
 * Merges the generated assets of the three pages into one table, built anew on each call.
 */
#include "app/embedded_pages.h"

namespace brindlow::app {

shell::AssetTable embedded_pages() {
  shell::AssetTable table;
  table.add(app::assets::desktop_assets());
  table.add(app::assets::overlay_assets());
  table.add(app::assets::agent_assets());
  return table;
}

}  // namespace brindlow::app
