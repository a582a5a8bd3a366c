// The history section: the paginated list that follows "history-updated",
// each entry's actions, the export, the totals, the file import and the
// recordings' retention.
import { test, assert, fixture } from "./harness.mjs";
import { failure_text } from "../../desktop/lib/failures.js";

const ENTRIES = fixture("history_entries.json");
const MODELS = fixture("available_models.json");
const STATS = fixture("history_stats.json");

// A 16 kHz mono 16-bit WAV of `samples` samples, as the byte values
// read_recording_audio answers.
function wav_bytes(samples) {
  const data = samples * 2;
  const buffer = Buffer.alloc(44 + data);
  buffer.write("RIFF", 0);
  buffer.writeUInt32LE(36 + data, 4);
  buffer.write("WAVEfmt ", 8);
  buffer.writeUInt32LE(16, 16);
  buffer.writeUInt16LE(1, 20);
  buffer.writeUInt16LE(1, 22);
  buffer.writeUInt32LE(16000, 24);
  buffer.writeUInt32LE(32000, 28);
  buffer.writeUInt16LE(2, 32);
  buffer.writeUInt16LE(16, 34);
  buffer.write("data", 36);
  buffer.writeUInt32LE(data, 40);
  for (let i = 0; i < samples; i += 1) buffer.writeInt16LE(Math.round(8000 * Math.sin(i / 8)), 44 + i * 2);
  return [...buffer];
}

function entry(id, changes = {}) {
  return { ...ENTRIES[0], id, file_name: `brindlow-${id}.wav`, timestamp: 1765843200 - id * 60,
           title: `Dictation ${id}`, transcription_text: `Text of ${id}`, ...changes };
}

async function open_history(page, { entries = ENTRIES } = {}) {
  page.reply("get_history_entries_paginated", entries);
  page.reply("get_history_stats", STATS);
  await page.open();
  await page.fire("navigate-to-section", "history");
  await page.locator("li.entry").first().waitFor();
}

const item = (page, id) => page.locator(`li.entry[data-id="${id}"]`);
const reads = async (page) => (await page.calls("get_history_entries_paginated")).length;

test("the list asks one more than a page and pages older and newer", async (page) => {
  const first = Array.from({ length: 21 }, (_, i) => entry(100 - i));
  const second = Array.from({ length: 5 }, (_, i) => entry(79 - i));
  page.queue("get_history_entries_paginated", [{ value: first }, { value: second }, { value: first }]);
  page.reply("get_history_stats", STATS);
  await page.open();
  await page.fire("navigate-to-section", "history");
  await page.wait_for_call("get_history_entries_paginated", { limit: 21, offset: 0 });
  await item(page, 100).waitFor();
  assert.equal(await page.locator("li.entry").count(), 20, "the extra entry only tells an older page exists");
  assert.equal(await item(page, 80).count(), 0);
  assert.equal(await page.get_by_role("button", { name: "Newer" }).isDisabled(), true);
  await page.get_by_role("button", { name: "Older" }).click();
  await page.wait_for_call("get_history_entries_paginated", { limit: 21, offset: 20 });
  await item(page, 79).waitFor();
  assert.equal(await page.locator("li.entry").count(), 5);
  assert.equal(await page.get_by_role("button", { name: "Older" }).isDisabled(), true);
  await page.get_by_text("Page 2").waitFor();
  // From the keyboard the focus stays in the pager, on the way back when
  // the way on ended.
  assert.equal(await page.page.evaluate(() => document.activeElement.textContent), "Newer");
  await page.keyboard().press("Enter");
  await item(page, 100).waitFor();
  assert.equal(await page.page.evaluate(() => document.activeElement.textContent), "Older");
});

test("a page emptied by deletions steps back to the one before", async (page) => {
  const first = Array.from({ length: 21 }, (_, i) => entry(100 - i));
  page.queue("get_history_entries_paginated", [{ value: first }, { value: [entry(80)] }, { value: [] }, { value: first }]);
  page.reply("get_history_stats", STATS);
  await page.open();
  await page.fire("navigate-to-section", "history");
  await page.get_by_role("button", { name: "Older" }).click();
  await item(page, 80).waitFor();
  await page.fire("history-updated", null);
  await item(page, 100).waitFor();
  const offsets = (await page.calls("get_history_entries_paginated")).map((c) => c.args.offset);
  assert.deepEqual(offsets, [0, 20, 20, 0]);
});

test("an entry shows its text, its rewrite, its state and only the actions it allows", async (page) => {
  await open_history(page);
  const dictation = item(page, 42);
  await dictation.getByText("Send the report to Dana before noon.").waitFor();
  await dictation.getByText("Model: parakeet-tdt-0.6b-v3-multilingual").waitFor();
  assert.equal(await dictation.getByRole("button", { name: "Keep" }).getAttribute("aria-pressed"), "false");
  const rewritten = item(page, 41);
  await rewritten.getByText("Rewritten by “Correct”").waitFor();
  await rewritten.getByText("The meeting moves to Thursday.").waitFor();
  await rewritten.getByText("Kept").waitFor();
  assert.equal(await rewritten.getByRole("button", { name: "Stop keeping" }).getAttribute("aria-pressed"), "true");
  // An imported file has no recording to play or transcribe again.
  const imported = item(page, 40);
  // Its title in the page's language, whatever language the core stored.
  await imported.getByText("File: interview.wav").waitFor();
  assert.equal(await imported.getByText("Fichier").count(), 0);
  assert.equal(await imported.locator("[data-key='40:play']").count(), 0);
  assert.equal(await imported.getByRole("button", { name: "Transcribe again…" }).count(), 0);
  assert.equal(await dictation.getByRole("button", { name: /Play the recording of/ }).count(), 1);
});

// A dictation made with no model (or whose transcription failed) keeps its
// recording and no text: it says so and offers the transcription.
test("a recording kept without its text is labelled not transcribed yet, with the action", async (page) => {
  page.reply("get_available_models", [{ ...fixture("models.json")[0], is_downloaded: true }]);
  page.reply("reprocess_history_entry", null);
  await open_history(page, { entries: [entry(50, { transcription_text: "" }), ...ENTRIES] });
  const kept = item(page, 50);
  await kept.getByText("Not transcribed yet").waitFor();
  await kept.getByRole("button", { name: "Transcribe…" }).click();
  await kept.getByRole("button", { name: "Transcribe again", exact: true }).click();
  await page.wait_for_call("reprocess_history_entry", { id: 50, modelId: fixture("models.json")[0].id });
  // One with text keeps the usual wording.
  assert.equal(await item(page, 42).getByText("Not transcribed yet").count(), 0);
  await item(page, 42).getByRole("button", { name: "Transcribe again…" }).waitFor();
});

test("the totals show what the core counted", async (page) => {
  await open_history(page);
  const value = (key) => page.locator(`dd[data-stat="${key}"]`).innerText();
  assert.equal(await value("total_entries"), "1,234");
  assert.equal(await value("total_words"), "56,789");
  assert.equal(await value("entries_today"), "3");
  assert.equal(await value("entries_this_week"), "17");
  assert.equal(await value("most_used_model"), "parakeet-tdt-0.6b-v3-multilingual");
});

// What each user action sends. `done` is what the page says once the
// command answered; the error table below checks that it is never said when
// the command fails, and that every failure is shown.
const ACTIONS = [
  { what: "keep an entry", command: "toggle_history_entry_saved", args: { id: 42 }, rereads: true,
    act: (page) => item(page, 42).getByRole("button", { name: "Keep" }).click() },
  { what: "stop keeping an entry", command: "toggle_history_entry_saved", args: { id: 41 }, rereads: true,
    act: (page) => item(page, 41).getByRole("button", { name: "Stop keeping" }).click() },
  { what: "delete after the confirmation", command: "delete_history_entry", args: { id: 40 }, rereads: true,
    done: "The dictation was deleted.",
    act: async (page) => {
      await item(page, 40).getByRole("button", { name: "Delete" }).click();
      await item(page, 40).getByText("Delete this dictation and its recording?").waitFor();
      await item(page, 40).getByRole("button", { name: "Delete" }).click();
    } },
  { what: "edit a transcript", command: "update_history_entry_text", args: { id: 42, newText: "Send the report to Dana at noon." },
    rereads: true, done: "The transcript was changed.",
    act: async (page) => {
      await item(page, 42).getByRole("button", { name: "Edit" }).click();
      await item(page, 42).getByLabel("Transcript").fill("Send the report to Dana at noon.");
      await item(page, 42).getByRole("button", { name: "Save" }).click();
    } },
  { what: "transcribe again with a chosen model", command: "reprocess_history_entry",
    args: { id: 42, modelId: "parakeet-tdt-0.6b-v2-english" }, answer: "Send the report to Dana before noon.",
    rereads: true, done: "The dictation was transcribed again.",
    act: async (page) => {
      await item(page, 42).getByRole("button", { name: "Transcribe again…" }).click();
      const models = item(page, 42).getByLabel("Model");
      assert.deepEqual(await models.locator("option").allInnerTexts(), ["Parakeet V3", "Parakeet V2"], "only downloaded models");
      await models.selectOption("parakeet-tdt-0.6b-v2-english");
      await item(page, 42).getByRole("button", { name: "Transcribe again", exact: true }).click();
    } },
  { what: "apply a post-processing action", command: "apply_history_post_process_action", args: { id: 42, actionKey: 2 },
    answer: "CRM note …", rereads: true, done: "The rewrite is ready.",
    act: async (page) => {
      await item(page, 42).getByRole("button", { name: "Rewrite…" }).click();
      await item(page, 42).getByLabel("Action").selectOption("2");
      await item(page, 42).getByRole("button", { name: "Apply" }).click();
    } },
  { what: "remove a rewrite", command: "clear_history_post_process_action", args: { id: 41 }, rereads: true,
    act: (page) => item(page, 41).getByRole("button", { name: "Remove the rewrite" }).click() },
  { what: "play a recording", command: "read_recording_audio", args: { fileName: "brindlow-1765843200.wav" },
    answer: wav_bytes(16000),
    act: (page) => item(page, 42).getByRole("button", { name: /Play the recording of/ }).click() },
  { what: "export as CSV", command: "export_history_entries", args: { format: "csv" },
    answer: "id,date,text\n42,2025-12-16 00:00:00,Send the report\n",
    act: async (page) => {
      await page.get_by_label("Format").selectOption("csv");
      await page.get_by_role("button", { name: "Export the history" }).click();
    },
    shown: async (page) => assert.match(await page.get_by_label("Exported history").inputValue(), /^id,date,text/) },
  { what: "transcribe an audio file", command: "transcribe_audio_file", args: { path: "/home/me/talk.wav" },
    answer: "Welcome everyone.", rereads: true,
    act: async (page) => {
      await page.get_by_label("WAV file").fill("/home/me/talk.wav");
      await page.get_by_role("button", { name: "Transcribe the file" }).click();
    },
    shown: (page) => page.get_by_text("Welcome everyone.").waitFor() },
  { what: "choose the retention period", command: "update_recording_retention_period", args: { period: "days3" },
    act: (page) => page.get_by_label("Remove unkept dictations after").selectOption("days3") },
  { what: "keep recordings", command: "change_save_audio_recordings_setting", args: { enabled: true },
    act: (page) => page.get_by_label("Keep the recording of each dictation").click() },
];

test("each action sends its command with its arguments", async (page) => {
  await open_history(page);
  page.reply("get_available_models", MODELS);
  for (const row of ACTIONS) {
    page.reply(row.command, row.answer ?? null);
    await page.forget_calls();
    await row.act(page);
    await page.wait_for_call(row.command, row.args).catch((error) => { throw new Error(`${row.what}: ${error.message}`); });
    if (row.rereads) await page.wait_for_call("get_history_entries_paginated");
    if (row.done) await page.expect_message(row.done);
    if (row.shown) await row.shown(page);
  }
  assert.deepEqual(await page.unanswered(), []);
});

test("each action's failure is shown with its message and claims nothing", async (page) => {
  await open_history(page);
  page.reply("get_available_models", MODELS);
  for (const row of ACTIONS) {
    page.refuse(row.command, `${row.what} went wrong`);
    await row.act(page);
    await page.expect_message(failure_text(row.command, `${row.what} went wrong`));
    if (row.done) assert.equal((await page.messages()).filter((m) => m.includes(row.done)).length, 0, row.what);
  }
  // A refused setting is put back, so the page never shows what was refused.
  assert.equal(await page.get_by_label("Remove unkept dictations after").inputValue(), "weeks2");
  assert.equal(await page.get_by_label("Keep the recording of each dictation").isChecked(), false);
});

test("the list, the totals and the model list show their failures in place too", async (page) => {
  page.refuse("get_history_entries_paginated", "database is locked");
  page.refuse("get_history_stats", "no such table: transcription_history");
  page.refuse("get_available_models", "model folder unreadable");
  await page.open();
  await page.fire("navigate-to-section", "history");
  await page.expect_message(failure_text("get_history_entries_paginated", "database is locked"));
  await page.get_by_text("The history could not be read: database is locked").waitFor();
  await page.get_by_text("The totals could not be read: no such table: transcription_history").waitFor();
  page.reply("get_history_entries_paginated", ENTRIES);
  await page.get_by_role("button", { name: "Try again" }).click();
  await item(page, 42).getByRole("button", { name: "Transcribe again…" }).click();
  await page.expect_message(failure_text("get_available_models", "model folder unreadable"));
});

test("a rewrite refused with a bare code says what the code means", async (page) => {
  await open_history(page);
  page.refuse("apply_history_post_process_action", "NO_AI_MODEL_CONFIGURED");
  await item(page, 42).getByRole("button", { name: "Rewrite…" }).click();
  await item(page, 42).getByRole("button", { name: "Apply" }).click();
  await page.expect_message("The rewrite could not run: no language model is set up. Choose a service and a model under AI outputs.");
  // The form stays for another try.
  await item(page, 42).getByLabel("Action").waitFor();
});

test("history-updated reads the same page and the totals again", async (page) => {
  await open_history(page);
  const before = await reads(page);
  page.reply("get_history_entries_paginated", [entry(43, { transcription_text: "A new dictation." }), ...ENTRIES]);
  page.reply("get_history_stats", { ...STATS, total_entries: 1235 });
  await page.fire("history-updated", null);
  await item(page, 43).getByText("A new dictation.").waitFor();
  await page.locator('dd[data-stat="total_entries"]', { hasText: "1,235" }).waitFor();
  assert.equal(await reads(page), before + 1);
});

test("an edit in progress survives a new read of the list", async (page) => {
  await open_history(page);
  await item(page, 42).getByRole("button", { name: "Edit" }).click();
  await item(page, 42).getByLabel("Transcript").fill("half typed");
  await page.fire("history-updated", null);
  await page.wait_for_call("get_history_entries_paginated");
  await page.page.waitForFunction(() => window.__calls.filter((c) => c.name === "get_history_entries_paginated").length >= 2);
  assert.equal(await item(page, 42).getByLabel("Transcript").inputValue(), "half typed");
  // The typing goes on where it was.
  await page.keyboard().type(" and finished");
  assert.equal(await item(page, 42).getByLabel("Transcript").inputValue(), "half typed and finished");
});

test("a long command shows it runs and says nothing until it answered", async (page) => {
  await open_history(page);
  page.reply("get_available_models", MODELS);
  page.hold("reprocess_history_entry");
  await item(page, 42).getByRole("button", { name: "Transcribe again…" }).click();
  const go = item(page, 42).getByRole("button", { name: "Transcribe again", exact: true });
  await go.click();
  await item(page, 42).getByText("Transcribing again…").waitFor();
  assert.equal(await go.isDisabled(), true);
  assert.equal((await page.messages()).length, 0);
  await page.release("reprocess_history_entry", "new words");
  await page.expect_message("The dictation was transcribed again.");

  page.hold("transcribe_audio_file");
  await page.get_by_label("WAV file").fill("/tmp/a.wav");
  await page.get_by_role("button", { name: "Transcribe the file" }).click();
  await page.get_by_text("Transcribing /tmp/a.wav…").waitFor();
  assert.equal(await page.get_by_role("button", { name: "Transcribe the file" }).isDisabled(), true);
  await page.release_with_error("transcribe_audio_file", "Audio import '/tmp/a.wav' must be a WAV file");
  await page.expect_message(failure_text("transcribe_audio_file", "Audio import '/tmp/a.wav' must be a WAV file"));
  assert.equal(await page.get_by_text("Transcript of the file:").count(), 0);
  assert.equal(await page.get_by_role("button", { name: "Transcribe the file" }).isDisabled(), false);
});

test("a recording plays through the Web Audio API and ends; bytes that are no audio are reported", async (page) => {
  await open_history(page);
  page.reply("read_recording_audio", wav_bytes(1600));
  const play = item(page, 42).locator("[data-key='42:play']");
  // Every text the button takes, however short the playing.
  await play.evaluate((button) => {
    window.__shown = [];
    new MutationObserver(() => window.__shown.push(button.textContent))
      .observe(button, { childList: true, characterData: true, subtree: true });
  });
  await play.click();
  await page.page.waitForFunction(() => window.__shown.join(",") === "Stop,Play");
  await play.filter({ hasText: "Play" }).waitFor();
  page.reply("read_recording_audio", [1, 2, 3, 4]);
  await play.click();
  await page.expect_message("The recording could not be played:");
  await play.filter({ hasText: "Play" }).waitFor();
});

test("copy puts the entry's text on the clipboard, the rewrite when there is one", async (page) => {
  await open_history(page);
  // What the browser copied, seen from its copy event.
  await page.page.evaluate(() => {
    window.__copied = [];
    document.addEventListener("copy", () => window.__copied.push(String(document.getSelection())));
  });
  const copied = () => page.page.evaluate(() => window.__copied);
  await item(page, 42).getByRole("button", { name: "Copy" }).click();
  await page.expect_message("Copied to the clipboard.");
  await item(page, 41).getByRole("button", { name: "Copy" }).click();
  await page.page.waitForFunction(() => window.__copied.length === 2);
  assert.deepEqual(await copied(), ["Send the report to Dana before noon.", "The meeting moves to Thursday."]);
  // A web view that copies nothing is said so, not taken for a copy.
  await page.page.evaluate(() => {
    if (navigator.clipboard) navigator.clipboard.writeText = () => Promise.reject(new Error("Write permission denied."));
    document.execCommand = () => false;
  });
  await item(page, 40).getByRole("button", { name: "Copy" }).click();
  await page.expect_message("The text could not be copied:");
});

test("from the keyboard: a delete is asked first and Escape keeps the entry; Escape closes an edit", async (page) => {
  await open_history(page);
  const keys = page.keyboard();
  await item(page, 42).getByRole("button", { name: "Delete" }).focus();
  await keys.press("Enter");
  await item(page, 42).getByText("Delete this dictation and its recording?").waitFor();
  // The focus lands on the safe answer.
  assert.equal(await page.page.evaluate(() => document.activeElement.textContent), "Cancel");
  await keys.press("Escape");
  await item(page, 42).getByRole("button", { name: "Delete" }).waitFor();
  assert.equal(await page.page.evaluate(() => document.activeElement.textContent), "Delete");

  await item(page, 42).getByRole("button", { name: "Edit" }).focus();
  await keys.press("Enter");
  await keys.type(" Thanks.");
  await keys.press("Escape");
  assert.equal(await item(page, 42).getByLabel("Transcript").count(), 0);

  // Keep from the keyboard; the focus stays on the button after the new read.
  page.reply("toggle_history_entry_saved", null);
  page.reply("get_history_entries_paginated", [{ ...ENTRIES[0], saved: true }, ...ENTRIES.slice(1)]);
  await item(page, 42).getByRole("button", { name: "Keep" }).focus();
  await keys.press("Space");
  await item(page, 42).getByRole("button", { name: "Stop keeping" }).waitFor();
  assert.equal(await page.page.evaluate(() => document.activeElement.dataset.key), "42:keep");
  assert.equal((await page.calls("delete_history_entry")).length + (await page.calls("update_history_entry_text")).length, 0);
});

test("the section reads in French", async (page) => {
  page.reply("get_app_settings", { ...fixture("default_settings.json"), app_language: "fr" });
  await open_history(page);
  await page.locator("h2", { hasText: "Historique" }).waitFor();
  await item(page, 42).getByRole("button", { name: "Conserver" }).waitFor();
  await page.get_by_text("Supprimer les dictées non conservées après").waitFor();
});

// The rule stages' repairs are the dictation's own text: only a language
// model (a prompt) or an action rewrites it. Copy and Edit work on the text
// shown, and an edit keeps the model the dictation was heard with.
test("only a model or an action's output is a rewrite, and Copy and Edit take the shown text", async (page) => {
  const base = ENTRIES[0];
  const rules_only = { ...base, id: 50, transcription_text: "um send it to dana", post_processed_text: "Send it to Dana." };
  const by_action = { ...base, id: 51, post_processed_text: "Dear Dana,", post_process_prompt: null, post_process_action_key: 1 };
  const by_prompt = { ...base, id: 52, post_processed_text: "Hello.", post_process_prompt: "Fix it.\n\n${output}" };
  page.reply("update_history_entry_text", null);
  await open_history(page, { entries: [rules_only, by_action, by_prompt] });
  const rules = item(page, 50);
  await rules.getByText("Send it to Dana.").waitFor();
  assert.equal(await rules.getByText(/^Rewritten/).count(), 0);
  assert.equal(await rules.getByRole("button", { name: "Remove the rewrite" }).count(), 0);
  assert.equal(await rules.getByText("um send it to dana").count(), 0);
  for (const id of [51, 52]) {
    await item(page, id).getByText(/^Rewritten/).waitFor();
    await item(page, id).getByRole("button", { name: "Remove the rewrite" }).waitFor();
  }
  await page.page.evaluate(() => {
    window.__copied = [];
    document.addEventListener("copy", () => window.__copied.push(String(document.getSelection())));
  });
  await rules.getByRole("button", { name: "Copy" }).click();
  await page.page.waitForFunction(() => window.__copied.length === 1);
  assert.deepEqual(await page.page.evaluate(() => window.__copied), ["Send it to Dana."]);

  // The edit starts from the shown text; the core's answer is read again.
  await rules.getByRole("button", { name: "Edit" }).click();
  assert.equal(await rules.getByLabel("Transcript").inputValue(), "Send it to Dana.");
  await page.reply("get_history_entries_paginated", [{ ...rules_only, post_processed_text: "Send it to Dana now." }, by_action, by_prompt]);
  await rules.getByLabel("Transcript").fill("Send it to Dana now.");
  await rules.getByRole("button", { name: "Save" }).click();
  await page.wait_for_call("update_history_entry_text", { id: 50, newText: "Send it to Dana now." });
  await rules.getByText("Send it to Dana now.").waitFor();
  await rules.getByText(`Model: ${base.model_name}`).waitFor();
});

// A read that brings the entries back unchanged keeps their buttons: a
// press that straddled the read used to land on a button already replaced.
test("a read that changes nothing keeps the entries' very buttons", async (page) => {
  await open_history(page);
  await page.page.evaluate(() => { window.__play = document.querySelector("[data-key='42:play']"); });
  // Entry 41 changes, so the read is seen to have landed; 42 does not.
  await page.reply("get_history_entries_paginated", ENTRIES.map((e) => (e.id === 41 ? { ...e, saved: false } : e)));
  await page.fire("history-updated", null);
  await item(page, 41).getByRole("button", { name: "Keep", exact: true }).waitFor();
  assert.equal(await page.page.evaluate(() => document.querySelector("[data-key='42:play']") === window.__play), true);
});

test("a recording chosen in the file chooser is imported; a cancelled choice imports nothing", async (page) => {
  await open_history(page);
  page.reply("choose_audio_file", null);
  await page.get_by_role("button", { name: "Choose a recording…" }).click();
  await page.wait_for_call("choose_audio_file", { title: "Choose a recording to transcribe", filterName: "WAV recordings" });
  await page.get_by_role("button", { name: "Choose a recording…" }).and(page.page.locator(":enabled")).waitFor();
  assert.equal(await page.get_by_label("WAV file").inputValue(), "");
  assert.deepEqual((await page.calls()).filter((c) => c.name === "transcribe_audio_file"), []);

  page.reply("choose_audio_file", "/home/me/Recordings/talk one.wav");
  page.reply("transcribe_audio_file", "Welcome everyone.");
  await page.forget_calls();
  await page.get_by_role("button", { name: "Choose a recording…" }).click();
  await page.wait_for_call("transcribe_audio_file", { path: "/home/me/Recordings/talk one.wav" });
  await page.get_by_text("Welcome everyone.").waitFor();
  // The path stays in the field for a second try or an edit.
  assert.equal(await page.get_by_label("WAV file").inputValue(), "/home/me/Recordings/talk one.wav");
});

// A dictation the core could not write yet (a full or read-only disk) comes
// with a negative id: it is shown as not saved yet and can be copied, but
// offers nothing that would change a stored entry; once it is saved it comes
// back under its row's id with every action.
test("a dictation not saved yet is shown as such, with only Copy", async (page) => {
  const held = entry(-1, { file_name: "", transcription_text: "Held words", post_processed_text: "Held rewrite" });
  page.queue("get_history_entries_paginated", [{ value: [held, entry(7)] }, { value: [entry(8), entry(7)] }]);
  page.reply("get_history_stats", STATS);
  await page.open();
  await page.fire("navigate-to-section", "history");
  await item(page, -1).waitFor();
  assert.match(await item(page, -1).innerText(), /Not saved yet/);
  const buttons = async (id) => (await item(page, id).getByRole("button").allInnerTexts()).map((b) => b.trim());
  assert.deepEqual(await buttons(-1), ["Copy"]);
  assert.ok((await buttons(7)).includes("Delete"), "a stored entry keeps its actions");
  assert.doesNotMatch(await item(page, 7).innerText(), /Not saved yet/);
  await page.fire("history-updated", null);
  await item(page, 8).waitFor();
  assert.equal(await item(page, -1).count(), 0);
  assert.ok((await buttons(8)).includes("Delete"));
});
