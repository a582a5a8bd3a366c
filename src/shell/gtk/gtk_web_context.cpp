// The shell's web context and what it lets the pages reach: the asset
// scheme our pages come from, and navigation, kept on our pages with the
// links a person follows handed to the desktop.
#include "shell/gtk/gtk_shell_impl.h"

#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdlib>

#include "common/log.h"

namespace brindlow::shell::gtk {

namespace {

const logging::Logger LOG("brindlow_app_lib::shell::gtk::gtk_shell");

// How often a page's process looks at its own memory footprint (the web
// engine's default is 30 s).
constexpr double PAGE_MEMORY_POLL_SECONDS = 300.0;

// What the page processes read from the environment they inherit, set by
// this process before any of them starts.
struct PageProcessOption {
  const char* name;
  const char* value;
  // Whether this process set it (not the person).
  std::atomic<bool> set{false};
};

PageProcessOption PAGE_PROCESS_OPTIONS[] = {
    // The pages are forms, lists of twenty and a level meter: no script of
    // theirs runs long enough to gain from the engine's optimising
    // compilers. But the meter's fifty calls a second had them compile its
    // handler anew now and then over the first twenty or thirty dictations,
    // and each time the web process kept up to a mebibyte more; without
    // them it holds 4 MiB less at rest, gains no more after the first
    // dictations, and the desktop page loads as fast.
    {"JSC_useDFGJIT", "false"},
    // Nor its baseline compiler: the code it made and the data it keeps
    // beside it held some 2.4 MiB of the web process's private memory after
    // twenty dictations, for scripts the interpreter runs as fast as a
    // person can tell.
    {"JSC_useJIT", "false"},
    // The page process's C heap (its drawing library's buffers among what
    // it holds) hands a freed top back once it passes the allocator's
    // default 128 KiB. Left to itself, the allocator raises that bound to
    // twice the largest block it ever mapped and freed, and after the first
    // dictations (the overlay shown, the meter drawn) the web process kept
    // some 3 MiB of free heap for good, handed back by a trim in the same
    // run.
    {"GLIBC_TUNABLES", "glibc.malloc.trim_threshold=131072"},
};

// Pages are ours and tiny: no frames, no plug-ins, nothing fetched from
// elsewhere. Inline script and style stay allowed since the pages use them.
constexpr const char* CONTENT_SECURITY_POLICY =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data:; frame-src 'none'; object-src 'none'; base-uri 'none'; form-action 'none'";

void serve_asset(WebKitURISchemeRequest* request, gpointer data) {
  auto* impl = static_cast<GtkShell::Impl*>(data);
  const char* uri_text = webkit_uri_scheme_request_get_uri(request);
  std::string uri = uri_text ? uri_text : "";
  Result<std::string> bytes = err("asset not found");
  const EmbeddedAsset* asset = nullptr;
  if (starts_with(uri, our_prefix())) {
    std::string path = uri.substr(our_prefix().size());
    asset = impl->config.assets.find(path);
    if (asset) bytes = impl->config.assets.read(path);
  }
  if (!asset || bytes.is_err()) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found: %s", uri.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  std::string body = std::move(bytes).value();
  GBytes* gbytes = g_bytes_new(body.data(), body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(gbytes);
  g_bytes_unref(gbytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(body.size()));
  g_object_unref(stream);
  webkit_uri_scheme_response_set_content_type(response, asset->mime_type);
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Security-Policy", CONTENT_SECURITY_POLICY);
  soup_message_headers_append(headers, "Content-Type", asset->mime_type);
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

bool opens_externally(const std::string& uri) {
  return starts_with(uri, "http://") || starts_with(uri, "https://") || starts_with(uri, "mailto:");
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  auto* entry = static_cast<WindowEntry*>(data);
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
  const char* uri_text = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  std::string uri = uri_text ? uri_text : "";
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    if (starts_with(uri, our_prefix())) {
      webkit_policy_decision_use(decision);
      return TRUE;
    }
    if (entry->allow_foreign_once) {
      entry->allow_foreign_once = false;
      webkit_policy_decision_use(decision);
      return TRUE;
    }
  }
  webkit_policy_decision_ignore(decision);
  if (opens_externally(uri) && webkit_navigation_action_is_user_gesture(action)) {
    const auto& open = entry->impl->config.open_external;
    if (open) open(uri);
  } else {
    LOG.warn("[shell] refused navigation of window {} to {}", entry->label, uri);
  }
  return TRUE;
}

}  // namespace

std::string our_prefix() { return std::string(ASSET_ORIGIN) + "/"; }

WebKitWebContext* new_web_context(GtkShell::Impl& impl) {
  // A context of its own per shell, so the scheme handler belongs to it.
  // Each page's process measures its own memory every poll interval by
  // walking its whole memory map, which costs more than everything else an
  // idle page does; the pages are small and local, so a slower look at
  // their footprint is enough.
  WebKitMemoryPressureSettings* memory = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_poll_interval(memory, PAGE_MEMORY_POLL_SECONDS);
  // The pages are our own and keep nothing between runs, so their website
  // data lives in memory only: a data manager on disk wrote salts, caches
  // and an HSTS store under the person's data and cache folders, outside the
  // application's own.
  WebKitWebsiteDataManager* website_data = webkit_website_data_manager_new_ephemeral();
  WebKitWebContext* context = WEBKIT_WEB_CONTEXT(g_object_new(
      WEBKIT_TYPE_WEB_CONTEXT, "memory-pressure-settings", memory, "website-data-manager", website_data, nullptr));
  g_object_unref(website_data);
  webkit_memory_pressure_settings_free(memory);
  webkit_web_context_register_uri_scheme(context, ASSET_SCHEME, serve_asset, &impl, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, ASSET_SCHEME);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, ASSET_SCHEME);
  return context;
}

void keep_navigation_on_our_pages(WindowEntry& entry) {
  g_signal_connect(entry.view, "decide-policy", G_CALLBACK(on_decide_policy), &entry);
}

void prepare_page_engine_environment() {
  for (PageProcessOption& option : PAGE_PROCESS_OPTIONS) {
    if (std::getenv(option.name)) continue;
    option.set = ::setenv(option.name, option.value, 0) == 0;
  }
}

char** environment_for_programs_opened() {
  char** environment = g_get_environ();
  for (const PageProcessOption& option : PAGE_PROCESS_OPTIONS) {
    if (option.set) environment = g_environ_unsetenv(environment, option.name);
  }
  return environment;
}

void default_open_external(const std::string& uri) {
  // A browser built on the same engine would read the option too.
  GAppLaunchContext* context = g_app_launch_context_new();
  for (const PageProcessOption& option : PAGE_PROCESS_OPTIONS) {
    if (option.set) g_app_launch_context_unsetenv(context, option.name);
  }
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), context, &error)) {
    LOG.warn("[shell] could not open {}: {}", uri, error ? error->message : "unknown error");
    if (error) g_error_free(error);
  }
  g_object_unref(context);
}

}  // namespace brindlow::shell::gtk
