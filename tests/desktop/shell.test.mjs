// The page's frame: start-up, the section list, the message area and the
// events every section shares.
import { test, assert } from "./harness.mjs";

test("a first run opens on the onboarding, a later one on dictation", async (page) => {
  page.reply("has_any_models_or_downloads", false);
  await page.open();
  assert.equal(await page.locator("nav [aria-current=page]").innerText(), "Get started");
});

test("a later run opens on dictation and says ready once", async (page) => {
  await page.open();
  assert.equal(await page.locator("nav [aria-current=page]").innerText(), "Dictation");
  const ready = await page.page.evaluate(() => window.__emitted.filter((m) => m.event === "desktop-ui-ready").length);
  assert.equal(ready, 1);
});

test("navigate-to-section shows the section it names and ignores others", async (page) => {
  await page.open();
  await page.fire("navigate-to-section", "history");
  await page.locator("h2", { hasText: "History" }).waitFor();
  await page.fire("navigate-to-section", "no-such-section");
  assert.equal(await page.locator("h2").innerText(), "History");
});

test("runtime errors and failed pastes reach the message area", async (page) => {
  await page.open();
  await page.fire("runtime-error", { code: "TRANSCRIPTION_FAILED", stage: "transcription", message: "requires sign-in" });
  await page.expect_message("requires sign-in");
  await page.fire("paste-failed", { reason: "no focused field", copied_to_clipboard: true });
  await page.expect_message("It is on the clipboard");
  // Errors stay until dismissed, from the keyboard too.
  await page.locator("#messages li", { hasText: "requires sign-in" }).getByRole("button").focus();
  await page.keyboard().press("Enter");
  assert.equal((await page.messages()).filter((m) => m.includes("requires sign-in")).length, 0);
});

test("a settings read that fails is shown with its message", async (page) => {
  page.refuse("get_app_settings", "settings store unavailable");
  await page.open();
  await page.expect_message("get_app_settings failed: settings store unavailable");
});

test("the interface follows app_language", async (page) => {
  const settings = (await import("./harness.mjs")).fixture("default_settings.json");
  page.reply("get_app_settings", { ...settings, app_language: "fr" });
  await page.open();
  assert.equal(await page.page.evaluate(() => document.documentElement.lang), "fr");
  assert.equal(await page.locator("nav [aria-current=page]").innerText(), "Dictée");
});
