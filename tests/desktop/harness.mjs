// Drives the desktop page in headless Chromium against a recording stand-in
// for the core's bridge (`window.brindlow`). The page is served from the
// source folder under the content policy the application's shell sends,
// and nothing it asks for may leave: any other request fails the test.
//
//   import { test, expect } from "./harness.mjs";
//   test("a change sends its command", async (page) => {
//     page.reply("change_sound_enabled_setting", null);
//     await page.open();
//     await page.locator("label", { hasText: "Feedback sounds" }).click();
//     await page.wait_for_call("change_sound_enabled_setting", { enabled: false });
//   });

import { readFileSync, existsSync } from "node:fs";
import { fileURLToPath } from "node:url";
import path from "node:path";
import assert from "node:assert/strict";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, "../..");
const desktop = path.join(root, "desktop");
export const ORIGIN = "http://brindlow.test";
export const CHROMIUM = process.env.BRINDLOW_CHROMIUM || "/usr/bin/chromium";

// One definition of the policy: the shell's own source.
export function shell_content_policy() {
  const source = readFileSync(path.join(root, "src/shell/gtk/gtk_web_context.cpp"), "utf8");
  const match = source.match(/CONTENT_SECURITY_POLICY\s*=\s*((?:\s*"[^"]*")+)\s*;/);
  if (!match) throw new Error("content policy not found in the shell's source");
  return [...match[1].matchAll(/"([^"]*)"/g)].map((m) => m[1]).join("");
}

// The shell's own page side of the bridge, from its source, with a test
// key: what every page of the application runs before its own scripts.
export const SHELL_BRIDGE_KEY = "0123456789abcdef0123456789abcdef";
export function shell_bridge_script() {
  const source = readFileSync(path.join(root, "src/shell/gtk/gtk_page_bridge.cpp"), "utf8");
  const match = source.match(/BRIDGE_SCRIPT_TEMPLATE = R"JS\(([\s\S]*?)\)JS";/);
  if (!match) throw new Error("bridge script not found in the shell's source");
  return match[1].replace("@KEY@", SHELL_BRIDGE_KEY).replace("@MAX_BYTES@", String(16 << 20))
    .replace("@OVERSIZED@", "the message is @N@ bytes");
}

// The web view's message channel as the shell's script finds it; what is
// posted is kept for the test.
function install_message_channel() {
  window.__posted = [];
  window.webkit = { messageHandlers: { brindlow: { postMessage(text) { window.__posted.push(text); } } } };
}

export function fixture(name) {
  return JSON.parse(readFileSync(path.join(here, "fixtures", name), "utf8"));
}

// The commands the core serves and the argument keys each one reads, from
// the contract file the core's golden test holds byte for byte: the page
// may send nothing else, so a misspelt name or key fails its test here
// rather than in the running application.
export function contract_commands() {
  const text = readFileSync(path.join(root, "tests/app/data/command_contract.txt"), "utf8");
  const lines = text.split("\n");
  const start = lines.indexOf("# table rows");
  if (start < 0) throw new Error("no table rows in the command contract");
  const commands = {};
  for (const line of lines.slice(start + 1)) {
    if (line.startsWith("#")) break;
    if (!line.trim()) continue;
    const [name, ...rest] = line.split(" ");
    commands[name] = [...rest.join(" ").matchAll(/(?:^|\s)([A-Za-z_][A-Za-z0-9_]*):/g)].map((m) => m[1]);
  }
  return commands;
}
const CONTRACT = contract_commands();

function check_known(name) {
  if (!Object.hasOwn(CONTRACT, name)) throw new Error(`the test sets up ${name}, which the core does not serve`);
}

const MIME = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".svg": "image/svg+xml",
               ".png": "image/png", ".json": "application/json" };

// The stand-in, installed before any script of the page runs. Answers come
// from a table the test fills; a command the table lacks is refused with a
// message naming it and recorded, so a test sees every call it did not
// expect. A name or argument key the contract lacks is refused as the core
// would not answer it, and fails the test.
function install_stand_in(contract) {
  const replies = new Map();
  const listeners = new Map();
  const held = new Map();
  window.__calls = [];
  window.__emitted = [];
  window.__unanswered = [];
  window.__unknown = [];
  const unknown_to_core = (name, args) => {
    if (!Object.prototype.hasOwnProperty.call(contract, name)) return `${name}: no such command`;
    const keys = args && typeof args === "object" ? Object.keys(args) : [];
    const extra = keys.filter((key) => !contract[name].includes(key));
    return extra.length ? `${name}: no argument ${extra.join(", ")}` : null;
  };
  const answer = (name, args) => {
    const unknown = unknown_to_core(name, args);
    if (unknown) {
      window.__unknown.push(unknown);
      return Promise.reject(`unknown to the core: ${unknown}`);
    }
    if (held.has(name)) return new Promise((resolve, reject) => held.get(name).push({ resolve, reject, args }));
    if (!replies.has(name)) {
      window.__unanswered.push(name);
      return Promise.reject(`no answer for ${name} in this test`);
    }
    const reply = replies.get(name);
    const one = Array.isArray(reply.queue) && reply.queue.length ? reply.queue.shift() : reply;
    if (one.error !== undefined) return Promise.reject(one.error);
    return Promise.resolve(structuredClone(one.value));
  };
  window.__stand_in = {
    reply(name, value) { replies.set(name, { value }); },
    refuse(name, error) { replies.set(name, { error }); },
    queue(name, answers) { replies.set(name, { queue: answers.slice(), ...answers[answers.length - 1] }); },
    hold(name) { held.set(name, []); },
    release(name, value, error) {
      const calls = held.get(name) || [];
      held.delete(name);
      for (const call of calls) error === undefined ? call.resolve(value) : call.reject(error);
    },
    // Answers the newest held call alone; the older ones stay held.
    release_newest(name, value) {
      const calls = held.get(name) || [];
      if (calls.length) calls.pop().resolve(value);
    },
    held_count(name) { return (held.get(name) || []).length; },
    fire(event, payload) {
      for (const callback of (listeners.get(event) || []).slice()) callback({ event, payload });
    },
    listening(event) { return (listeners.get(event) || []).length; },
  };
  const api = {
    invoke(name, args) {
      window.__calls.push({ name, args: args === undefined ? {} : JSON.parse(JSON.stringify(args)) });
      return answer(name, args);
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
    emit(event, payload) { window.__emitted.push({ event, payload: payload === undefined ? null : payload }); },
  };
  Object.freeze(api);
  Object.defineProperty(window, "brindlow", { value: api, writable: false, configurable: false });
}

// Answers most pages need on every start; a test overrides any of them.
// The page opens on the dictation section, so its reads are answered too:
// a test of another section sees only its own section's calls unanswered.
export function default_replies() {
  const model = fixture("models.json")[0];
  return {
    get_app_settings: fixture("default_settings.json"),
    has_any_models_or_downloads: true,
    get_available_microphones: [{ index: "default", name: "Default", is_default: true }],
    get_selected_microphone: "default",
    get_available_output_devices: [{ index: "default", name: "Default", is_default: true }],
    get_selected_output_device: "default",
    check_custom_sounds: { start: false, stop: false },
    get_available_typing_tools: ["auto"],
    get_available_models: [{ ...model, is_downloaded: true }],
    get_model_load_status: { is_loaded: true, current_model: model.id },
    is_wayland_session: false,
    get_main_window_close_quits: false,
  };
}

class PageUnderTest {
  constructor(page) {
    this.page = page;
    this.escaped = [];
    this.page_errors = [];
    this.pending = [];
    for (const [name, value] of Object.entries(default_replies())) this.reply(name, value);
    page.on("pageerror", (error) => this.page_errors.push(String(error)));
    page.on("console", (message) => {
      if (message.type() === "error") this.page_errors.push(message.text());
    });
  }

  // Set-ups made before open() apply from the page's first script on.
  _stand_in(method, ...args) {
    check_known(args[0]);
    const run = (page) => page.evaluate(([m, a]) => window.__stand_in[m](...a), [method, args]);
    if (this.opened) return run(this.page);
    this.pending.push([method, args]);
    return Promise.resolve();
  }
  reply(name, value) { return this._stand_in("reply", name, value); }
  refuse(name, error) { return this._stand_in("refuse", name, error); }
  // Answers in turn, the last one for every later call.
  queue(name, answers) { return this._stand_in("queue", name, answers); }
  hold(name) { return this._stand_in("hold", name); }
  release(name, value) { return this._stand_in("release", name, value); }
  release_with_error(name, error) { return this._stand_in("release", name, undefined, error); }
  release_newest(name, value) { return this._stand_in("release_newest", name, value); }
  held_count(name) { return this._stand_in("held_count", name); }

  async open() {
    const pending = this.pending;
    await this.page.addInitScript(([setups]) => {
      for (const [method, args] of setups) window.__stand_in[method](...args);
    }, [pending]);
    this.opened = true;
    await this.page.goto(`${ORIGIN}/index.html`);
    await this.wait_for_emit("desktop-ui-ready");
  }

  async fire(event, payload) {
    await this.page.evaluate(([e, p]) => window.__stand_in.fire(e, p), [event, payload === undefined ? null : payload]);
  }
  calls(name) {
    return this.page.evaluate((n) => window.__calls.filter((c) => !n || c.name === n), name);
  }
  unanswered() { return this.page.evaluate(() => window.__unanswered.slice()); }
  // The calls the core would not know (name or argument key), as text.
  unknown_to_core() { return this.page.evaluate(() => (window.__unknown || []).slice()); }
  async forget_calls() { await this.page.evaluate(() => { window.__calls.length = 0; }); }

  // Waits until the page has sent `name` (with these arguments, when given)
  // and answers the matching call.
  async wait_for_call(name, args) {
    const handle = await this.page.waitForFunction(([n, a]) => {
      const same = (x, y) => JSON.stringify(x) === JSON.stringify(y);
      return window.__calls.find((c) => c.name === n && (a === undefined || same(c.args, a))) || null;
    }, [name, args], { timeout: 10000 }).catch(async () => {
      const sent = await this.calls();
      throw new Error(`the page never sent ${name} ${args === undefined ? "" : JSON.stringify(args)}; it sent:\n` +
                      sent.map((c) => `  ${c.name} ${JSON.stringify(c.args)}`).join("\n"));
    });
    return handle.jsonValue();
  }
  async wait_for_emit(event) {
    await this.page.waitForFunction((e) => window.__emitted.some((m) => m.event === e), event, { timeout: 10000 });
  }
  // The page's message area (errors and notices), as text.
  async messages() {
    return this.page.locator("#messages li").allInnerTexts();
  }
  async expect_message(text) {
    await this.page.locator("#messages li", { hasText: text }).first().waitFor({ timeout: 10000 }).catch(async () => {
      throw new Error(`no message "${text}"; messages: ${JSON.stringify(await this.messages())}`);
    });
  }
  locator(...args) { return this.page.locator(...args); }
  get_by_label(...args) { return this.page.getByLabel(...args); }
  get_by_role(...args) { return this.page.getByRole(...args); }
  get_by_text(...args) { return this.page.getByText(...args); }
  keyboard() { return this.page.keyboard; }
  screenshot(file) { return this.page.screenshot({ path: file, fullPage: true }); }
}

const registered = [];
// `options.bridge`: "stand-in" (the recording stand-in, the default) or
// "shell" (the shell's own bridge script over a recording message channel).
export function test(name, body, options = {}) { registered.push({ name, body, bridge: options.bridge || "stand-in" }); }
export { assert };

async function route(page_under_test, context) {
  const policy = shell_content_policy();
  await context.route("**/*", async (request_route) => {
    const url = new URL(request_route.request().url());
    if (url.origin !== ORIGIN) {
      page_under_test.escaped.push(url.href);
      return request_route.abort("blockedbyclient");
    }
    const file = path.join(desktop, path.normalize(decodeURIComponent(url.pathname)));
    if (!file.startsWith(desktop + path.sep) || !existsSync(file)) return request_route.fulfill({ status: 404, body: "not found" });
    return request_route.fulfill({
      status: 200,
      headers: { "Content-Type": MIME[path.extname(file)] || "application/octet-stream", "Content-Security-Policy": policy },
      body: readFileSync(file),
    });
  });
}

// Runs the tests registered by the files named, one fresh page each; exits
// non-zero when one fails, 77 (skipped) when the browser is missing.
export async function run(files) {
  let chromium;
  try {
    ({ chromium } = await import("playwright-core"));
  } catch {
    console.log("SKIP: playwright-core is not installed (scripts/bootstrap installs it)");
    process.exit(77);
  }
  if (!existsSync(CHROMIUM)) {
    console.log(`SKIP: no browser at ${CHROMIUM} (scripts/bootstrap installs Debian's chromium)`);
    process.exit(77);
  }
  for (const file of files) await import(path.resolve(file));
  const only = process.env.BRINDLOW_PAGE_TEST_FILTER;
  const TEST_LIMIT_MS = 120000;
  const browser = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: ["--no-sandbox"] });
  let failed = 0;
  for (const { name, body, bridge } of registered) {
    if (only && !name.includes(only)) continue;
    const context = await browser.newContext({ locale: "en-US", viewport: { width: 1100, height: 760 } });
    const page = await context.newPage();
    const under_test = new PageUnderTest(page);
    if (bridge === "shell") {
      await page.addInitScript(install_message_channel);
      await page.addInitScript(shell_bridge_script());
    } else {
      await page.addInitScript(install_stand_in, CONTRACT);
    }
    await route(under_test, context);
    // Every wait of a test is bounded; this bounds the steps that are not
    // (a page that never finishes loading), so a stuck test fails by name.
    let watchdog;
    const stuck = new Promise((_, reject) => {
      watchdog = setTimeout(() => reject(new Error(`no end after ${TEST_LIMIT_MS / 1000} s`)), TEST_LIMIT_MS);
    });
    try {
      await Promise.race([body(under_test), stuck]);
      assert.deepEqual(under_test.escaped, [], "requests left the page");
      assert.deepEqual(await under_test.unknown_to_core(), [], "the page sent what the core does not serve");
      assert.deepEqual(under_test.page_errors, [], "the page reported errors");
      console.log(`ok - ${name}`);
    } catch (error) {
      failed += 1;
      console.log(`not ok - ${name}\n  ${String(error && error.stack || error).replace(/\n/g, "\n  ")}`);
      if (process.env.BRINDLOW_PAGE_TEST_SHOTS) await page.screenshot({ path: path.join(process.env.BRINDLOW_PAGE_TEST_SHOTS, name.replace(/\W+/g, "_") + ".png") }).catch(() => {});
    } finally {
      clearTimeout(watchdog);
      await context.close();
    }
  }
  await browser.close();
  console.log(failed ? `${failed} failed` : "all passed");
  process.exit(failed ? 1 : 0);
}
