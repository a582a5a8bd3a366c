// The shell's own page side of the bridge and the content policy every page
// is served with: a script in the page never reaches the bridge's key, and
// nothing written inline in a page runs.
import { test, assert, ORIGIN, SHELL_BRIDGE_KEY, shell_content_policy } from "./harness.mjs";

async function serve(page, files) {
  for (const [name, [type, body]] of Object.entries(files)) {
    await page.page.route(`${ORIGIN}/${name}`, (route) => route.fulfill({
      status: 200, headers: { "Content-Type": type, "Content-Security-Policy": shell_content_policy() }, body }));
  }
}

test("a page script that watches the prototypes and the built-ins never sees the bridge's key", async (page) => {
  await serve(page, { "probe.html": ["text/html", "<!doctype html><title>probe</title>"] });
  await page.page.goto(`${ORIGIN}/probe.html`);
  const found = await page.page.evaluate(async (key) => {
    const stringify = JSON.stringify;
    const call = Reflect.apply;
    const seen = [];
    const names = ["key", "kind", "id", "name", "args", "bytes", "event", "payload", "toJSON", "text", "refused"];
    for (const name of names) {
      Object.defineProperty(Object.prototype, name, {
        configurable: true,
        get() { seen.push(this); return undefined; },
        set(value) { seen.push(this, value); },
      });
    }
    const replaced = [
      [JSON, "stringify"], [Reflect, "apply"], [String.prototype, "slice"], [String.prototype, "replace"],
      [TextEncoder.prototype, "encode"], [Map.prototype, "set"], [Array, "from"],
    ].map(([owner, name]) => {
      const original = owner[name];
      owner[name] = function (...args) { seen.push(this, ...args); return call(original, this, args); };
      return () => { owner[name] = original; };
    });
    const post = window.webkit.messageHandlers.brindlow.postMessage;
    window.brindlow.invoke("get_app_settings", { a: 1 });
    window.brindlow.invoke("upload", new Uint8Array([1, 2]));
    // Long enough that the bridge counts its bytes before sending.
    window.brindlow.invoke("import_dictionary", { text: "x".repeat(6_000_000) });
    window.brindlow.emit("desktop-ui-ready", { b: 2 });
    for (const restore of replaced) restore();
    for (const name of names) delete Object.prototype[name];
    const leaks = seen.filter((value) => {
      if (typeof value === "string") return value.includes(key);
      try { return value !== null && typeof value === "object" && stringify(value).includes(key); } catch { return false; }
    });
    return { leaks: leaks.length, watched: seen.length, posted: window.__posted.map((text) => JSON.parse(text)),
             channel_kept: window.webkit.messageHandlers.brindlow.postMessage === post };
  }, SHELL_BRIDGE_KEY);
  assert.ok(found.watched > 0, "the watch saw nothing: the test no longer probes the bridge");
  assert.equal(found.leaks, 0, "the key reached a page script");
  assert.ok(found.channel_kept);
  assert.deepEqual(found.posted.map((m) => [m.kind, m.name || m.event, m.key]), [
    ["invoke", "get_app_settings", SHELL_BRIDGE_KEY], ["invoke", "upload", SHELL_BRIDGE_KEY],
    ["invoke", "import_dictionary", SHELL_BRIDGE_KEY], ["emit", "desktop-ui-ready", SHELL_BRIDGE_KEY]]);
  assert.deepEqual(found.posted[0].args, { a: 1 });
  assert.deepEqual(found.posted[1].bytes, [1, 2]);
  assert.deepEqual(found.posted[3].payload, { b: 2 });
}, { bridge: "shell" });

test("under the shell's content policy an inline script or handler does not run, a script file does", async (page) => {
  await serve(page, {
    "inline.html": ["text/html", `<!doctype html><html><head><title>inline</title>
<script src="probe.js"></script>
<script>window.__ran.push("inline script");</script>
</head><body>
<img src="data:image/gif;base64,R0lGODlhAQABAAAAACwAAAAAAQABAAACAkQBADs=" onload="window.__ran.push('onload')">
<img src="missing.png" onerror="window.__ran.push('onerror')">
<button id="button" onclick="window.__ran.push('onclick')">press</button>
<a id="link" href="javascript:window.__ran.push('javascript link')">follow</a>
</body></html>`],
    "probe.js": ["text/javascript", "window.__ran = ['script file'];"],
  });
  await page.page.goto(`${ORIGIN}/inline.html`);
  await page.locator("#button").click();
  await page.locator("#link").click();
  await page.page.waitForFunction(() => document.readyState === "complete");
  assert.deepEqual(await page.page.evaluate(() => window.__ran), ["script file"]);
  // The browser says what it refused; nothing else may be reported.
  const refused = page.page_errors.splice(0);
  assert.ok(refused.length >= 1, "no refusal reported");
  for (const text of refused) {
    assert.ok(/Content Security Policy|missing\.png|404/.test(text), text);
  }
}, { bridge: "shell" });
