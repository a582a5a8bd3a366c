// The page's frame: start-up, the section list, the message area and the
// events every section shares.
import { test, assert, fixture } from "./harness.mjs";
import { failure_text } from "../../desktop/lib/failures.js";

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

// The core tells a failed paste twice (its runtime error and "paste-failed"):
// the person reads it once. Where leaving the text on the clipboard is what
// the desktop allows (a Wayland session), a notice says so and goes.
test("a failed paste shows one message, and an expected one a notice that goes", async (page) => {
  await page.open();
  const reason = "Failed to paste transcription: The focused window did not take the text.";
  await page.fire("runtime-error", { code: "PASTE_FAILED", stage: "paste", message: reason });
  await page.fire("paste-failed", { reason, copied_to_clipboard: true, expected: false });
  await page.expect_message("It is on the clipboard");
  assert.equal((await page.messages()).length, 1, JSON.stringify(await page.messages()));
  assert.equal(await page.locator("#messages li.error").count(), 1);
  await page.locator("#messages li button").click();
  // The pointer left resting on the dismissed message would be over the
  // notice that takes its place, and a notice under the pointer is held.
  await page.page.mouse.move(0, 0);

  await page.page.clock.install();
  const wayland = "Failed to paste transcription: On a Wayland desktop Brindlow cannot paste into other programs.";
  await page.fire("runtime-error", { code: "PASTE_FAILED", stage: "paste", message: wayland });
  await page.fire("paste-failed", { reason: wayland, copied_to_clipboard: true, expected: true });
  await page.expect_message("The text is on the clipboard: paste it with Ctrl+V");
  assert.equal(await page.locator("#messages li.error").count(), 0);
  assert.equal(await page.locator("#messages li.notice").count(), 1);
  await page.page.clock.runFor(60000);
  assert.equal((await page.messages()).length, 0);
  // Where nothing reached the clipboard either, it stays an error.
  await page.fire("paste-failed", { reason: wayland, copied_to_clipboard: false, expected: true });
  assert.equal(await page.locator("#messages li.error").count(), 1);
});

// The error stays until it stops being true: a model put in place by hand,
// downloaded or loaded takes it along; one still missing keeps it.
for (const [what, arrive] of [
  ["completed on disk", (page) => page.fire("models-changed", null)],
  ["downloaded", (page) => page.fire("model-download-complete", "parakeet-tdt-0.6b-v3-multilingual")],
  ["loaded", (page) => page.fire("model-state-changed", { event_type: "loading_completed", model_id: "m", model_name: "M", error: null })],
]) {
  test(`"No speech model is installed" goes once a model is ${what}`, async (page) => {
    page.reply("get_available_models", [{ ...fixture("models.json")[0], is_downloaded: false }]);
    await page.open();
    const missing = "No speech model is installed: see Get started";
    await page.fire("runtime-error", { code: "MODEL_NOT_INSTALLED", stage: "model", message: missing });
    await page.expect_message(missing);
    await page.fire("models-changed", null);
    await page.fire("model-state-changed", { event_type: "loading_failed", model_id: "m", model_name: "M", error: "x" });
    await new Promise((r) => setTimeout(r, 200));
    await page.expect_message(missing);
    await page.reply("get_available_models", [{ ...fixture("models.json")[0], is_downloaded: true }]);
    await arrive(page);
    await page.page.waitForFunction(() => document.querySelectorAll("#messages li").length === 0, null, { timeout: 10000 });
  });
}

test("a rewrite asked for that did not run is told as a notice, with why", async (page) => {
  await page.open();
  await page.fire("post-process-skipped", { reason: "off" });
  await page.expect_message("rewriting is off (AI outputs): its text went in as spoken");
  await page.fire("post-process-skipped", { reason: "unavailable" });
  await page.expect_message("could not run (see AI outputs");
  assert.equal(await page.locator("#messages li.notice").count(), 2);
  assert.equal(await page.locator("#messages li.error").count(), 0);
});

test("a settings read that fails is shown with its message", async (page) => {
  page.refuse("get_app_settings", "settings store unavailable");
  await page.open();
  await page.expect_message(failure_text("get_app_settings", "settings store unavailable"));
});

test("the interface follows app_language", async (page) => {
  const settings = (await import("./harness.mjs")).fixture("default_settings.json");
  page.reply("get_app_settings", { ...settings, app_language: "fr" });
  await page.open();
  assert.equal(await page.page.evaluate(() => document.documentElement.lang), "fr");
  assert.equal(await page.locator("nav [aria-current=page]").innerText(), "Dictée");
});

// A person reads what could not be done and why; the command's name and a
// bare code are the log's business. Written out here, not computed, so a
// change of wording shows.
test("a failed command is told in a person's words, never by its name or code", async (page) => {
  await page.open();
  const cases = [
    ["apply_history_post_process_action", "NO_AI_MODEL_CONFIGURED",
     "The rewrite could not run: no language model is set up. Choose a service and a model under AI outputs."],
    ["transcribe_audio_file", "Audio import '/tmp/a.wav' must be a WAV file",
     "The file could not be transcribed: Audio import '/tmp/a.wav' must be a WAV file"],
    ["download_model", "This build has no model server",
     "The model could not be downloaded: This build has no model server"],
    ["change_autostart_setting", "settings store unavailable", "The change could not be saved: settings store unavailable"],
    ["get_history_stats", "", "Something this page shows could not be read: no reason was given."],
    ["open_log_dir", "no handler", "The folder could not be opened: no handler"],
    ["some_new_command", "SOME_UNKNOWN_CODE", "That did not work: SOME_UNKNOWN_CODE"],
  ];
  for (const [command, core_text, shown] of cases) {
    assert.equal(failure_text(command, core_text, "en"), shown, command);
    assert.doesNotMatch(shown, new RegExp(`${command}|failed:`));
  }
  assert.equal(failure_text("apply_history_post_process_action", "NO_AI_MODEL_CONFIGURED", "fr"),
               "La réécriture n’a pas pu se faire : aucun modèle de langage n’est défini. Choisissez un service et un modèle dans Sorties IA.");
  // And on the page: a read that fails on start.
  page.refuse("get_history_stats", "database is locked");
  await page.fire("navigate-to-section", "history");
  await page.expect_message("Something this page shows could not be read: database is locked");
  assert.equal((await page.messages()).filter((m) => m.includes("get_history_stats")).length, 0);
});

test("Ctrl+Q quits from anywhere in the window, but not while keys are being recorded", async (page) => {
  await page.open();
  const quits = () => page.page.evaluate(() => window.__emitted.filter((m) => m.event === "quit-requested").length);
  await page.keyboard().press("Control+q");
  await page.page.waitForFunction(() => window.__emitted.some((m) => m.event === "quit-requested"));
  // From inside a text field too: the field does not take the key.
  await page.fire("navigate-to-section", "settings");
  const field = page.get_by_label("What went wrong");
  await field.fill("abc");
  await field.press("Control+q");
  await page.page.waitForFunction(() => window.__emitted.filter((m) => m.event === "quit-requested").length === 2);
  assert.equal(await field.inputValue(), "abc");
  // A shortcut being recorded takes the keys for itself.
  await page.page.evaluate(() => document.body.append(Object.assign(document.createElement("div"), { className: "row binding recording" })));
  await page.keyboard().press("Control+q");
  assert.equal(await quits(), 2);
});

test("a new message does not move the controls under the pointer", async (page) => {
  await page.open();
  await page.fire("navigate-to-section", "settings");
  const control = page.get_by_label("Interface language");
  const before = await control.boundingBox();
  for (let i = 0; i < 3; ++i) await page.fire("runtime-error", { message: `failure ${i}` });
  await page.expect_message("failure 2");
  const after = await control.boundingBox();
  assert.deepEqual(after, before);
});

// Information goes by itself, an error stays until closed or until what it
// says stops being true, and the same message shown twice is one message.
test("messages: notices go by themselves, errors stay, a microphone that came back takes its message along", async (page) => {
  await page.page.clock.install();
  for (const name of ["suspend_binding", "resume_binding", "start_native_keyboard_recording", "stop_native_keyboard_recording"]) {
    page.reply(name, null);
  }
  await page.open();
  await page.fire("runtime-error", { code: "TRANSCRIPTION_FAILED", stage: "transcription", message: "requires sign-in" });
  await page.fire("runtime-error", { code: "AUDIO_STREAM_LOST", stage: "capture", message: "The microphone went away" });
  await page.fire("runtime-error", { code: "AUDIO_STREAM_LOST", stage: "capture", message: "The microphone went away" });
  const change = page.get_by_role("button", { name: "Change the shortcut for Dictate", exact: true });
  await change.click();
  await page.get_by_text("Press the new keys").waitFor();
  await page.keyboard().press("Escape");
  await page.expect_message("Shortcut unchanged.");
  assert.deepEqual((await page.messages()).map((m) => m.replace(/\s*×$/, "")),
                   ["requires sign-in", "The microphone went away", "Shortcut unchanged."]);
  // A status that still lacks the microphone keeps its message.
  await page.fire("startup-warmup-changed", { phase: "failed", reason: "microphone_error", microphone_ready: false });
  await page.page.clock.runFor(60000);
  assert.deepEqual((await page.messages()).map((m) => m.replace(/\s*×$/, "")),
                   ["requires sign-in", "The microphone went away"]);
  await page.fire("startup-warmup-changed", { phase: "ready", reason: "ready", microphone_ready: true });
  assert.deepEqual((await page.messages()).map((m) => m.replace(/\s*×$/, "")), ["requires sign-in"]);
});

// The core withdraws a code when what it said stops being true (the keyring
// unlocked, the folder writable again): that code's messages go, the others
// stay, and a withdrawal of something never said changes nothing.
test("messages: a withdrawn code takes its messages along and no other", async (page) => {
  await page.open();
  await page.fire("runtime-error", { code: "SETTINGS_NOT_VERIFIED", stage: "system", message: "keyring is locked" });
  await page.fire("runtime-error", { code: "SETTINGS_HELD_IN_MEMORY", stage: "system", message: "held in memory" });
  await page.fire("runtime-error", { code: "TRANSCRIPTION_FAILED", stage: "transcription", message: "requires sign-in" });
  const shown = async () => (await page.messages()).map((m) => m.replace(/\s*×$/, ""));
  await page.fire("runtime-error-withdrawn", { code: "NEVER_SAID" });
  await page.fire("runtime-error-withdrawn", {});
  assert.deepEqual(await shown(), ["keyring is locked", "held in memory", "requires sign-in"]);
  await page.fire("runtime-error-withdrawn", { code: "SETTINGS_NOT_VERIFIED" });
  assert.deepEqual(await shown(), ["held in memory", "requires sign-in"]);
  await page.fire("runtime-error-withdrawn", { code: "SETTINGS_HELD_IN_MEMORY" });
  assert.deepEqual(await shown(), ["requires sign-in"]);
  // Said again after it was withdrawn, it is shown again.
  await page.fire("runtime-error", { code: "SETTINGS_NOT_VERIFIED", stage: "system", message: "keyring is locked" });
  assert.deepEqual(await shown(), ["requires sign-in", "keyring is locked"]);
});

test("messages: a long message wraps inside its box", async (page) => {
  await page.open();
  const long = `/home/user/${"averylongfoldernamewithoutanybreak".repeat(14)}/recording.wav could not be read`;
  await page.fire("runtime-error", { code: "IMPORT_FAILED", message: long });
  await page.expect_message("could not be read");
  const fits = await page.page.evaluate(() => {
    const list = document.getElementById("messages");
    const item = list.querySelector("li");
    const text = item.querySelector("span");
    const box = item.getBoundingClientRect();
    const close = item.querySelector("button").getBoundingClientRect();
    return { overflow: item.scrollWidth <= item.clientWidth && list.scrollWidth <= list.clientWidth,
             inside: text.getBoundingClientRect().right <= close.left && close.right <= box.right,
             on_screen: box.right <= window.innerWidth };
  });
  assert.deepEqual(fits, { overflow: true, inside: true, on_screen: true });
});

// Where no status-bar icon is shown, closing the window quits: the page says
// so once, until the person has read it, and not where an icon is shown.
const CLOSE_NOTE = "#messages li[data-note=close-quits]";
const close_note_count = (page) => page.locator(CLOSE_NOTE).count();

for (const [at_start, events, shown] of [
  [false, [], false],
  [true, [], true],
  [true, [false], false],
  [false, [true], true],
  [true, [false, true], true],
  [true, ["not an answer"], true],
]) {
  test(`closing quits: ${at_start} at start then ${JSON.stringify(events)} ${shown ? "shows" : "hides"} the note`, async (page) => {
    page.reply("get_main_window_close_quits", at_start);
    await page.open();
    for (const payload of events) await page.fire("main-window-close-quits-changed", payload);
    assert.equal(await close_note_count(page), shown ? 1 : 0);
  });
}

test("closing quits: a core that cannot say, or a note already read, shows nothing", async (page) => {
  page.refuse("get_main_window_close_quits", "unknown command");
  await page.open();
  assert.equal(await close_note_count(page), 0);
  assert.deepEqual(await page.messages(), [], "a question the page asks for itself is not the person's failure");
  await page.reply("get_app_settings", { ...fixture("default_settings.json"), close_quits_note_seen: true });
  await page.fire("settings-changed", null);
  await page.fire("main-window-close-quits-changed", true);
  await page.wait_for_call("get_app_settings");
  assert.equal(await close_note_count(page), 0);
});

test("closing quits: the note stays across sections until read, and once read it is kept and gone", async (page) => {
  page.reply("get_main_window_close_quits", true);
  page.reply("change_close_quits_note_seen_setting", null);
  await page.open();
  const note = page.locator(CLOSE_NOTE);
  await note.getByText("Closing this window quits Brindlow").waitFor();
  await page.locator("nav button[data-section=history]").click();
  await page.locator("h2", { hasText: "History" }).waitFor();
  assert.equal(await close_note_count(page), 1);

  await page.reply("get_app_settings", { ...fixture("default_settings.json"), close_quits_note_seen: true });
  await note.getByRole("button", { name: "Got it" }).click();
  await page.wait_for_call("change_close_quits_note_seen_setting", { enabled: true });
  await note.waitFor({ state: "detached" });
  // A host that goes again later brings no second note.
  await page.fire("main-window-close-quits-changed", false);
  await page.fire("main-window-close-quits-changed", true);
  assert.equal(await close_note_count(page), 0);
});

test("closing quits: a refused write keeps the note and says why", async (page) => {
  page.reply("get_main_window_close_quits", true);
  page.refuse("change_close_quits_note_seen_setting", "the keyring is locked");
  await page.open();
  await page.locator(CLOSE_NOTE).getByRole("button").click();
  await page.expect_message("the keyring is locked");
  assert.equal(await close_note_count(page), 1);
});

test("closing quits: the note speaks the page's language", async (page) => {
  page.reply("get_app_settings", { ...fixture("default_settings.json"), app_language: "fr" });
  page.reply("get_main_window_close_quits", true);
  await page.open();
  const note = page.locator(CLOSE_NOTE);
  await note.getByText("Fermer cette fenêtre quitte Brindlow").waitFor();
  assert.equal(await note.getByRole("button").innerText(), "Compris");
});
