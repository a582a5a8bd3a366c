#include <gio/gio.h>

#include "os/path_opener.h"

namespace brindlow::os {
namespace {

struct GErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
struct GFree {
  void operator()(gchar* text) const { g_free(text); }
};

class GioPathOpener final : public PathOpener {
 public:
  Result<void> open_path(const std::string& path) override {
    GError* raw = nullptr;
    // A relative path would be resolved against whatever folder the
    // process happens to run in; the callers only hand in absolute ones.
    std::unique_ptr<gchar, GFree> uri(g_filename_to_uri(path.c_str(), nullptr, &raw));
    std::unique_ptr<GError, GErrorFree> error(raw);
    if (!uri) return err(error ? std::string(error->message) : "the path cannot be written as a URI");
    raw = nullptr;
    const gboolean launched = g_app_info_launch_default_for_uri(uri.get(), nullptr, &raw);
    error.reset(raw);
    if (!launched) return err(error ? std::string(error->message) : "no application could be launched");
    return ok();
  }
};

}  // namespace

std::shared_ptr<PathOpener> make_gio_path_opener() { return std::make_shared<GioPathOpener>(); }

}  // namespace brindlow::os
