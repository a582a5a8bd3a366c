// The page side of the shell: each window's bridge (the injected script
// with its key, the messages it sends, the answers and events it gets), the
// view that shows the page, and the scripts tests run in it.
#include "shell/gtk/gtk_shell_impl.h"

#include <webkit2/webkit2.h>

#include <random>

#include "common/log.h"
#include "common/panic.h"
#include "common/unicode.h"
#include "shell/bridge.h"

namespace brindlow::shell::gtk {

namespace {

const logging::Logger LOG("brindlow_app_lib::shell::gtk::gtk_shell");

constexpr const char* BRIDGE_HANDLER = "brindlow";

// The page side of the bridge. The key lives only in this closure, so a
// frame or script from elsewhere cannot forge a call even if it reaches the
// message channel. It never passes through anything a page script can
// change: the built-ins it meets are taken here, before any script of the
// page runs, and it is written after the JSON of the message rather than
// set on an object (a setter or getter on Object.prototype would see it).
constexpr const char* BRIDGE_SCRIPT_TEMPLATE = R"JS((function () {
  const key = "@KEY@";
  const maxBytes = @MAX_BYTES@;
  const stringify = JSON.stringify;
  const apply = Reflect.apply;
  const create = Object.create;
  const slice = String.prototype.slice;
  const encode = TextEncoder.prototype.encode;
  const encoder = new TextEncoder();
  const channel = window.webkit.messageHandlers.brindlow;
  const post = channel.postMessage;
  const keyMember = ',"key":"' + key + '"}';
  const pending = new Map();
  const listeners = new Map();
  let next = 1;
  // The core reads no message beyond its bound and so could not answer it:
  // such a call is refused here with the core's own words. `body` is the
  // message's JSON before the key; a text of n UTF-16 units is at most 3n
  // bytes of UTF-8, so only a long one is counted.
  const oversized = (body) => {
    const extra = keyMember.length - 1;
    if (body.length * 3 + extra <= maxBytes) return null;
    const bytes = apply(encode, encoder, [body]).length + extra;
    return bytes > maxBytes ? "@OVERSIZED@".replace("@N@", String(bytes)) : null;
  };
  const send = (body) => apply(post, channel, [apply(slice, body, [0, -1]) + keyMember]);
  const api = {
    invoke(name, args) {
      return new Promise((resolve, reject) => {
        const id = next++;
        const message = create(null);
        message.kind = "invoke";
        message.id = id;
        message.name = name;
        // The arguments go inside the message, so the core reads it once.
        // A value JSON cannot hold throws here and rejects the promise
        // before anything is pending.
        if (args instanceof Uint8Array) {
          message.bytes = Array.from(args);
        } else {
          message.args = args === undefined ? {} : args;
        }
        const body = stringify(message);
        const refused = oversized(body);
        if (refused) {
          reject("invalid command call: " + refused);
          return;
        }
        pending.set(id, { resolve, reject });
        send(body);
      });
    },
    listen(event, callback) {
      if (!listeners.has(event)) listeners.set(event, []);
      listeners.get(event).push(callback);
      return () => {
        const list = listeners.get(event) || [];
        const at = list.indexOf(callback);
        if (at >= 0) list.splice(at, 1);
      };
    },
    emit(event, payload) {
      const message = create(null);
      message.kind = "emit";
      message.event = event;
      message.payload = payload === undefined ? null : payload;
      const body = stringify(message);
      const refused = oversized(body);
      if (refused) {
        console.error("event " + event + " not sent: " + refused);
        return;
      }
      send(body);
    },
    __settle(id, ok, value) {
      const call = pending.get(id);
      if (!call) return;
      pending.delete(id);
      if (ok) call.resolve(value); else call.reject(value);
    },
    __event(event, payload) {
      for (const callback of (listeners.get(event) || []).slice()) {
        try { callback({ event, payload }); } catch (e) { console.error(e); }
      }
    },
  };
  Object.freeze(api);
  Object.defineProperty(window, "brindlow", { value: api, writable: false, configurable: false });
})();)JS";

std::string random_key() {
  std::random_device device;
  std::string key;
  static constexpr char HEX[] = "0123456789abcdef";
  for (int i = 0; i < 32; ++i) key.push_back(HEX[device() & 0xf]);
  return key;
}

}  // namespace

namespace {

// The core's calls into a page (an event, a command's answer) each run one
// of these functions, the call's values handed in as texts (JSON where
// they are values). A script of its own per call (fifty level vectors a second while
// recording) was a new program for the page's engine to compile and keep
// each time, and the web process went on growing with every dictation; a
// function's text that never changes is compiled once and found again.
constexpr const char* EVENT_FUNCTION_BODY = "window.brindlow && window.brindlow.__event(event, JSON.parse(payload));";
constexpr const char* SETTLE_FUNCTION_BODY = "window.brindlow && window.brindlow.__settle(...JSON.parse(call));";

// A text argument must be UTF-8; what is not arrives repaired.
GVariant* text_argument(const std::string& value) {
  return g_variant_new_string(unicode::is_valid_utf8(value) ? value.c_str() : unicode::to_valid_utf8(value).c_str());
}

GVariant* arguments_of(std::initializer_list<std::pair<const char*, GVariant*>> values) {
  GVariantDict dict;
  g_variant_dict_init(&dict, nullptr);
  for (const auto& [name, value] : values) g_variant_dict_insert_value(&dict, name, value);
  return g_variant_ref_sink(g_variant_dict_end(&dict));
}

void call_in_page(WebKitWebView* view, const char* body, GVariant* arguments) {
  webkit_web_view_call_async_javascript_function(view, body, -1, arguments, nullptr, nullptr, nullptr, nullptr,
                                                 nullptr);
}

}  // namespace

void GtkShell::Impl::deliver_event(const std::string& label_filter, bool to_all, const std::string& event,
                                   const std::string& payload) {
  GVariant* arguments = nullptr;
  for (auto& [label, entry] : windows) {
    if (!to_all && label != label_filter) continue;
    const char* uri = webkit_web_view_get_uri(entry->view);
    // A page that is not ours never hears the core.
    if (!uri || !starts_with(uri, our_prefix())) continue;
    if (!arguments) arguments = arguments_of({{"event", text_argument(event)}, {"payload", text_argument(payload)}});
    call_in_page(entry->view, EVENT_FUNCTION_BODY, arguments);
  }
  if (arguments) g_variant_unref(arguments);
}

void GtkShell::Impl::on_bridge_message(WindowEntry& entry, const std::string& text) {
  const char* uri_text = webkit_web_view_get_uri(entry.view);
  std::string uri = uri_text ? uri_text : "";
  auto parsed = parse_page_message(text);
  if (!parsed) {
    // Without the message there is no id to answer and no key to trust.
    LOG.warn("[shell] undecodable bridge message in window {}: {}", entry.label, parsed.error());
    return;
  }
  const Json& message = parsed->envelope;
  bool admitted_window = false;
  for (const auto& label : config.command_windows) admitted_window = admitted_window || label == entry.label;
  if (!starts_with(uri, our_prefix()) || !admitted_window || !message.is_object() ||
      !message.contains("key") || message["key"] != entry.key) {
    LOG.warn("[shell] refused a bridge message from {} in window {}", uri, entry.label);
    return;
  }
  const std::string kind = message.value("kind", "");
  if (kind == "emit") {
    if (parsed->refusal) {
      LOG.warn("[shell] refused an event from window {}: {}", entry.label, *parsed->refusal);
      return;
    }
    FrontendEvent event{message.value("event", ""), message.value("payload", Json()), entry.label};
    std::vector<EventListener> matching;
    {
      std::lock_guard lock(mutex);
      for (const auto& [id, listener] : listeners) {
        if (listener.first == event.name) matching.push_back(listener.second);
      }
    }
    for (const auto& listener : matching) {
      if (!run_catching_panic([&] { listener(event); })) LOG.error("[shell] a listener of {} panicked", event.name);
    }
    return;
  }
  auto id = invoke_id(message);
  if (kind != "invoke" || !id) {
    LOG.warn("[shell] bridge message without a call id in window {}", entry.label);
    return;
  }
  std::weak_ptr<Impl> weak = weak_from_this();
  CommandReply reply([weak, label = entry.label, key = entry.key, id = *id](CommandAnswer answer) {
    auto impl = weak.lock();
    if (!impl) return;
    (void)impl->post([impl, label, key, call = settle_call_text(id, answer)] {
      WindowEntry* target = impl->find(label);
      // The same label may name a new window by now: its page never asked.
      if (!target || target->key != key) return;
      GVariant* arguments = arguments_of({{"call", text_argument(call)}});
      call_in_page(target->view, SETTLE_FUNCTION_BODY, arguments);
      g_variant_unref(arguments);
    });
  });
  CommandHandler handler;
  {
    std::lock_guard lock(mutex);
    handler = command_handler;
  }
  serve_invoke(std::move(parsed).value(), entry.label, std::move(reply), handler);
}

namespace {

void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  auto* entry = static_cast<WindowEntry*>(data);
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) {
    LOG.warn("[shell] refused a bridge message that is not text in window {}", entry->label);
    return;
  }
  gchar* text = jsc_value_to_string(value);
  std::string message(text ? text : "");
  g_free(text);
  // A page can send anything; a message of the wrong shape must not take
  // the loop down with it.
  try {
    entry->impl->on_bridge_message(*entry, message);
  } catch (const std::exception& e) {
    LOG.warn("[shell] malformed bridge message in window {}: {}", entry->label, e.what());
  }
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* entry = static_cast<WindowEntry*>(data);
  if (event != WEBKIT_LOAD_STARTED && event != WEBKIT_LOAD_FINISHED) return;
  const auto& handler = entry->impl->config.on_page_load;
  if (!handler || entry->impl->tearing_down) return;
  const char* uri = webkit_web_view_get_uri(view);
  PageLoadEvent page{entry->label, uri ? uri : "",
                     event == WEBKIT_LOAD_STARTED ? PageLoadStage::Started : PageLoadStage::Finished};
  run_catching_panic([&] { handler(entry->impl->app(), page); });
}

}  // namespace

WebKitUserContentManager* new_bridge_content(WindowEntry& entry) {
  entry.key = random_key();
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler(content, BRIDGE_HANDLER);
  g_signal_connect(content, "script-message-received::brindlow", G_CALLBACK(on_script_message), &entry);
  std::string script = BRIDGE_SCRIPT_TEMPLATE;
  script.replace(script.find("@KEY@"), 5, entry.key);
  script.replace(script.find("@MAX_BYTES@"), 11, std::to_string(MAX_PAGE_MESSAGE_BYTES));
  // The core's text with a mark for the count; it holds no quote or
  // backslash, so it stands in a JavaScript string as it is.
  std::string oversized = oversized_page_message_text(0);
  oversized.replace(oversized.find(" 0 bytes") + 1, 1, "@N@");
  script.replace(script.find("@OVERSIZED@"), 11, oversized);
  const std::string allowed = our_prefix() + "*";
  const gchar* allow_list[] = {allowed.c_str(), nullptr};
  WebKitUserScript* bridge = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
  webkit_user_content_manager_add_script(content, bridge);
  webkit_user_script_unref(bridge);
  return content;
}

WebKitWebView* new_page_view(GtkShell::Impl& impl, WebKitUserContentManager* content, WebKitWebView* related) {
  // The pages are a few boxes and a level meter: drawn on the processor
  // they cost nothing a person sees, where the engine's GL compositing held
  // about 75 MiB in the web process at rest and 55 MiB more once the
  // overlay first showed. The settings go in with the view: a view whose
  // drawing mode changed after it was made never got its page loaded in a
  // process it shared.
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  // Every window's page runs in one web process: a view of its own costs
  // a whole process (about 150 MiB for the overlay's few elements), a view
  // related to one already open about 3 MiB. The related view lends only
  // its process and context; the key, the bridge and the settings stay the
  // new view's own.
  auto* view = related ? WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related,
                                                      "user-content-manager", content, "settings", settings, nullptr))
                       : WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", impl.context,
                                                      "user-content-manager", content, "settings", settings, nullptr));
  g_object_unref(settings);
  return view;
}

void report_page_loads(WindowEntry& entry) {
  g_signal_connect(entry.view, "load-changed", G_CALLBACK(on_load_changed), &entry);
}

namespace {

// The event's payload as JSON text; one that cannot be written as JSON
// (bad UTF-8 in a text, or in the event's name) is refused here rather than
// sent broken.
Result<std::string> event_payload_text(const std::string& event, const Json& payload) {
  try {
    (void)Json(event).dump();
    return payload.dump();
  } catch (const std::exception& e) {
    return err(e.what());
  }
}

}  // namespace

Result<void> GtkShell::emit(const std::string& event, const Json& payload) {
  auto built = event_payload_text(event, payload);
  if (built.is_err()) return std::move(built).take_error();
  std::weak_ptr<Impl> weak = impl_;
  return impl_->post([weak, text = std::move(built).value(), event, payload] {
    auto impl = weak.lock();
    if (!impl) return;
    impl->deliver_event("", true, event, text);
    // An application-wide emit reaches the core's own listeners as well.
    std::vector<EventListener> matching;
    {
      std::lock_guard lock(impl->mutex);
      for (const auto& [id, listener] : impl->listeners) {
        if (listener.first == event) matching.push_back(listener.second);
      }
    }
    FrontendEvent core_event{event, payload, ""};
    for (const auto& listener : matching) {
      if (!run_catching_panic([&] { listener(core_event); })) LOG.error("[shell] a listener of {} panicked", event);
    }
  });
}

Result<void> GtkShell::emit_to(const std::string& label, const std::string& event, const Json& payload) {
  auto built = event_payload_text(event, payload);
  if (built.is_err()) return std::move(built).take_error();
  std::weak_ptr<Impl> weak = impl_;
  return impl_->post([weak, label, event, text = std::move(built).value()] {
    if (auto impl = weak.lock()) impl->deliver_event(label, false, event, text);
  });
}

Result<void> GtkShell::load_html(const std::string& label, const std::string& html, const std::string& base_uri) {
  if (!is_main_thread()) return err("pages are loaded on the main thread");
  WindowEntry* entry = impl_->find(label);
  if (!entry) return err("window not found");
  entry->allow_foreign_once = true;
  webkit_web_view_load_html(entry->view, html.c_str(), base_uri.c_str());
  return ok();
}

std::optional<std::string> GtkShell::page_title(const std::string& label) {
  if (!is_main_thread()) return std::nullopt;
  WindowEntry* entry = impl_->find(label);
  if (!entry) return std::nullopt;
  const char* title = webkit_web_view_get_title(entry->view);
  if (!title) return std::nullopt;
  return std::string(title);
}

void GtkShell::evaluate_text(const std::string& label, const std::string& script,
                             std::function<void(std::optional<std::string>)> done) {
  WindowEntry* entry = is_main_thread() ? impl_->find(label) : nullptr;
  if (!entry) {
    done(std::nullopt);
    return;
  }
  using Done = std::function<void(std::optional<std::string>)>;
  auto* heap = new Done(std::move(done));
  webkit_web_view_evaluate_javascript(
      entry->view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Done> callback(static_cast<Done*>(data));
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
        std::optional<std::string> text;
        if (value) {
          if (char* chars = jsc_value_to_string(value)) {
            text = chars;
            g_free(chars);
          }
          g_object_unref(value);
        }
        if (error) g_error_free(error);
        (*callback)(std::move(text));
      },
      heap);
}

}  // namespace brindlow::shell::gtk
