#include "app/embedded_pages.h"

namespace brindlow::lib {

shell::AssetTable embedded_pages() {
  shell::AssetTable table;
  table.add(assets::desktop_assets());
  table.add(assets::overlay_assets());
  table.add(assets::agent_assets());
  return table;
}

}  // namespace brindlow::lib
