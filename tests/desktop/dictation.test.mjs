// The dictation section: each control sends its setter and then shows what
// the core stored; shortcuts are recorded with either keyboard backend.
import { test, assert, fixture } from "./harness.mjs";
import { failure_text } from "../../desktop/lib/failures.js";

const MICROPHONES = [{ index: "default", name: "Default", is_default: true },
                     { index: "1", name: "Monitor of Null Output", is_default: false }];
const OUTPUTS = [{ index: "default", name: "Default", is_default: true },
                 { index: "0", name: "Null Output", is_default: false }];
const MODEL = fixture("models.json")[0];

function answer_section(page, settings = fixture("default_settings.json")) {
  page.reply("get_app_settings", settings);
  page.reply("get_available_microphones", MICROPHONES);
  page.reply("get_selected_microphone", "default");
  page.reply("get_available_output_devices", OUTPUTS);
  page.reply("get_selected_output_device", "default");
  page.reply("check_custom_sounds", { start: false, stop: false });
  page.reply("get_available_typing_tools", ["auto", "xdotool"]);
  page.reply("get_available_models", [{ ...MODEL, is_downloaded: true }]);
  page.reply("get_model_load_status", { is_loaded: true, current_model: MODEL.id });
}

// What the user does → the command and arguments the page sends. Each row
// names its control apart from what is done to it, so a test can read the
// control back afterwards.
const click = (c) => c.click();
const choose = (value) => (c) => c.selectOption(value);
const ACTIONS = [
  ["recording mode", (p) => p.get_by_label("Recording mode"), choose("push_to_talk"),
   "change_recording_mode", { mode: "push_to_talk" }],
  ["push-to-talk", (p) => p.get_by_label("Push-to-talk"), click, "change_ptt_setting", { enabled: true }],
  ["language", (p) => p.get_by_label("Language", { exact: true }), choose("fr"),
   "change_selected_language_setting", { language: "fr" }],
  ["microphone", (p) => p.get_by_label("Microphone", { exact: true }), choose("1"),
   "set_selected_microphone", { deviceName: "1" }],
  ["output device", (p) => p.get_by_label("Output device"), choose("0"),
   "set_selected_output_device", { deviceName: "0" }],
  ["test sound", (p) => p.get_by_role("button", { name: "Play a test sound" }), click,
   "play_test_sound", { soundType: "start" }],
  ["stop sound", (p) => p.get_by_role("button", { name: "Play the stop sound" }), click,
   "play_test_sound", { soundType: "stop" }],
  ["feedback sounds", (p) => p.get_by_label("Play a sound when a recording starts and stops"), click,
   "change_audio_feedback_setting", { enabled: true }],
  ["volume", (p) => p.get_by_label("Sound volume (%)"), async (c) => { await c.fill("40"); await c.press("Tab"); },
   "change_audio_feedback_volume_setting", { volume: 0.4 }],
  ["sound theme", (p) => p.get_by_label("Sounds", { exact: true }), choose("pop"),
   "change_sound_theme_setting", { theme: "pop" }],
  ["mute while recording", (p) => p.get_by_label("Mute the other sound while recording"), click,
   "change_mute_while_recording_setting", { enabled: true }],
  ["overlay position", (p) => p.get_by_label("Position on the screen"), choose("top"),
   "change_overlay_position_setting", { position: "top" }],
  ["paste method", (p) => p.get_by_label("How the text goes in"), choose("direct"),
   "change_paste_method_setting", { method: "direct" }],
  ["typing tool", (p) => p.get_by_label("Typing tool"), choose("xdotool"),
   "change_typing_tool_setting", { tool: "xdotool" }],
  ["clipboard", (p) => p.get_by_label("Clipboard"), choose("copy_to_clipboard"),
   "change_clipboard_handling_setting", { handling: "copy_to_clipboard" }],
  ["auto-submit", (p) => p.get_by_label("Press a key after the text (send a chat message)"), click,
   "change_auto_submit_setting", { enabled: true }],
  ["auto-submit key", (p) => p.get_by_label("Key pressed after the text"), choose("ctrl_enter"),
   "change_auto_submit_key_setting", { key: "ctrl_enter" }],
  ["trailing space", (p) => p.get_by_label("Add a space after the text"), click,
   "change_append_trailing_space_setting", { enabled: true }],
  ["model", (p) => p.get_by_label("Model", { exact: true }), choose(MODEL.id), "set_active_model", { modelId: MODEL.id }],
  ["unload timeout", (p) => p.get_by_label("Unload the model after"), choose("never"),
   "set_model_unload_timeout", { timeout: "never" }],
  ["unload now", (p) => p.get_by_role("button", { name: "Unload now" }), click, "unload_model_manually", {}],
  ["level test", (p) => p.get_by_role("button", { name: "Test the level" }), click, "start_microphone_level_test", {}],
  ["probe", (p) => p.get_by_role("button", { name: "Check access" }), click, "probe_microphone_access", {}],
  ["reset a shortcut", (p) => p.get_by_role("button", { name: "Reset the shortcut for Pause or resume" }), click,
   "reset_binding", { id: "pause" }],
];

for (const [what, control, act, command, args] of ACTIONS) {
  test(`dictation: ${what} sends ${command}`, async (page) => {
    answer_section(page);
    page.reply(command, command === "reset_binding"
      ? { success: true, binding: fixture("default_settings.json").bindings.pause, error: null }
      : command === "probe_microphone_access" ? true : null);
    await page.open();
    await act(control(page));
    await page.wait_for_call(command, args);
  });
}

// What a control shows: a box its tick, any other field its value.
const shown = (control) => control.evaluate((e) => (e.type === "checkbox" ? e.checked : e.value));

// Every setter's failure is shown with its message and the control goes
// back to the stored value.
for (const [what, control, act, command, args] of ACTIONS.filter(([, , , c]) => c.startsWith("change_") || c.startsWith("set_"))) {
  test(`dictation: a refused ${what} is shown and undone`, async (page) => {
    answer_section(page);
    page.refuse(command, `${what} refused by the core`);
    await page.open();
    const stored = await shown(control(page));
    await act(control(page));
    await page.wait_for_call(command, args);
    await page.expect_message(failure_text(command, `${what} refused by the core`));
    // The page puts the stored value back once the refusal is in; the wait
    // ends there, or times out and the check below says what is shown.
    const element = await control(page).elementHandle();
    await page.page.waitForFunction(([e, v]) => (e.type === "checkbox" ? e.checked : e.value) === v,
                                    [element, stored], { timeout: 10000 }).catch(() => {});
    const now = await shown(control(page));
    assert.equal(now, stored, `${what} still shows the refused value`);
  });
}

test("dictation: a select goes back to the stored value when its setter fails", async (page) => {
  answer_section(page);
  page.refuse("change_overlay_position_setting", "no");
  await page.open();
  const control = page.get_by_label("Position on the screen");
  await control.selectOption("top");
  await page.expect_message(failure_text("change_overlay_position_setting", "no"));
  await page.page.waitForFunction(() => !document.querySelector("select:disabled"));
  assert.equal(await control.inputValue(), "bottom");
});

test("dictation: a setter that changes two fields shows both as stored", async (page) => {
  const settings = fixture("default_settings.json");
  answer_section(page, settings);
  page.reply("change_recording_mode", null);
  await page.open();
  // The core stores push_to_talk along with the mode.
  await page.reply("get_app_settings", { ...settings, recording_mode: "push_to_talk", push_to_talk: true });
  await page.get_by_label("Recording mode").selectOption("push_to_talk");
  await page.wait_for_call("change_recording_mode", { mode: "push_to_talk" });
  await page.page.waitForFunction(() => document.querySelector("input[type=checkbox]:checked"));
  assert.equal(await page.get_by_label("Push-to-talk").isChecked(), true);
});

test("dictation: the section shows the stored values", async (page) => {
  const settings = { ...fixture("default_settings.json"), paste_method: "ctrl_shift_v", selected_language: "fr",
                     model_unload_timeout: "hour1", audio_feedback_volume: 0.25, sound_theme: "custom" };
  answer_section(page, settings);
  page.reply("get_selected_microphone", "1");
  page.reply("get_model_load_status", { is_loaded: true, current_model: MODEL.id });
  await page.open();
  assert.equal(await page.get_by_label("How the text goes in").inputValue(), "ctrl_shift_v");
  assert.equal(await page.get_by_label("Language", { exact: true }).inputValue(), "fr");
  assert.equal(await page.get_by_label("Unload the model after").inputValue(), "hour1");
  assert.equal(await page.get_by_label("Sound volume (%)").inputValue(), "25");
  assert.equal(await page.get_by_label("Microphone", { exact: true }).inputValue(), "1");
  await page.get_by_text(`Loaded: ${MODEL.name}`).waitFor();
  // Custom sounds chosen but not there: the page says what to do.
  await page.get_by_text("Your own sounds are missing").waitFor();
  // Shortcuts show their stored keys.
  const row = page.locator(".row.binding", { hasText: "Dictate" }).first();
  assert.equal(await row.locator("kbd").allInnerTexts().then((k) => k.join("+")), "Alt+Space");
});

test("dictation: the mic-level event moves the meter until the test stops", async (page) => {
  answer_section(page);
  page.reply("start_microphone_level_test", null);
  page.reply("stop_microphone_level_test", null);
  await page.open();
  await page.get_by_role("button", { name: "Test the level" }).click();
  await page.get_by_role("button", { name: "Stop the test" }).waitFor();
  await page.fire("mic-level", [0.1, 0.6, null, 0.3]);
  assert.equal(await page.locator("meter").evaluate((m) => m.value), 0.6);
  await page.get_by_role("button", { name: "Stop the test" }).click();
  await page.wait_for_call("stop_microphone_level_test");
  // Leaving the section while a test runs stops it too.
  await page.get_by_role("button", { name: "Test the level" }).click();
  await page.get_by_role("button", { name: "Stop the test" }).waitFor();
  await page.forget_calls();
  page.reply("has_any_models_or_downloads", true);
  await page.fire("navigate-to-section", "history");
  await page.wait_for_call("stop_microphone_level_test");
});

test("dictation: probe answers and list failures are shown in place", async (page) => {
  answer_section(page);
  page.reply("probe_microphone_access", false);
  page.refuse("get_available_output_devices", "sound server gone");
  await page.open();
  await page.expect_message(failure_text("get_available_output_devices", "sound server gone"));
  await page.get_by_role("button", { name: "Check access" }).click();
  await page.get_by_text("The microphone could not be opened").waitFor();
});

// Recording a shortcut: suspend, record, change, and the keys the core
// stored; the table covers both keyboard backends.
const RECORDINGS = [
  ["native backend", "native_keyboard", "ctrl_left+shift_left+d", async (page) => {
    await page.wait_for_call("start_native_keyboard_recording", { bindingId: "transcribe" });
    for (const [down, hotkey] of [[true, "ctrl_left"], [true, "ctrl_left+shift_left"], [true, "ctrl_left+shift_left+d"],
                                  [false, "ctrl_left+shift_left"]]) {
      await page.fire("native-keyboard-event", { modifiers: [], key: null, is_key_down: down, hotkey_string: hotkey });
    }
  }],
  ["page keys", "shell", "ctrl+option+k", async (page) => {
    await page.get_by_text("Press the new keys").waitFor();
    await page.keyboard().press("Control+Alt+KeyK");
  }],
];

for (const [what, implementation, combination, press] of RECORDINGS) {
  test(`dictation: a shortcut recorded through the ${what} is saved`, async (page) => {
    const settings = { ...fixture("default_settings.json"), keyboard_implementation: implementation };
    answer_section(page, settings);
    for (const name of ["suspend_binding", "resume_binding", "start_native_keyboard_recording", "stop_native_keyboard_recording"]) {
      page.reply(name, null);
    }
    await page.open();
    await page.get_by_role("button", { name: "Change the shortcut for Dictate", exact: true }).click();
    await page.wait_for_call("suspend_binding", { id: "transcribe" });
    await page.reply("change_binding", { success: true, error: null,
                                         binding: { ...settings.bindings.transcribe, current_binding: combination } });
    await press(page);
    await page.wait_for_call("change_binding", { id: "transcribe", binding: combination });
    const row = page.locator(".row.binding", { hasText: "Dictate" }).first();
    await row.locator("kbd", { hasText: /^D$|^K$/ }).waitFor();
    // A saved combination is registered by the change itself.
    assert.equal((await page.calls("resume_binding")).length, 0);
    if (implementation === "native_keyboard") await page.wait_for_call("stop_native_keyboard_recording");
    else assert.equal((await page.calls("start_native_keyboard_recording")).length, 0);
  });
}

test("dictation: a refused or cancelled recording puts the old shortcut back", async (page) => {
  const settings = { ...fixture("default_settings.json"), keyboard_implementation: "shell" };
  answer_section(page, settings);
  page.reply("suspend_binding", null);
  page.reply("resume_binding", null);
  // The core puts the old keys back itself and names them.
  page.reply("change_binding", { success: false, binding: settings.bindings.transcribe,
                                 error: "Couldn't register shortcut 'ctrl+k': held" });
  await page.open();
  const change = page.get_by_role("button", { name: "Change the shortcut for Dictate", exact: true });
  await change.click();
  await page.get_by_text("Press the new keys").waitFor();
  await page.keyboard().press("Control+KeyK");
  await page.expect_message("The shortcut could not be set: Couldn't register shortcut 'ctrl+k': held Alt+Space still works.");
  const row = page.locator(".row.binding", { hasText: "Dictate" }).first();
  await row.locator("kbd", { hasText: "Space" }).waitFor();
  assert.equal((await page.calls("resume_binding")).length, 0, "a second registration of the same keys");
  // Escape cancels: nothing is changed, the binding comes back.
  await page.forget_calls();
  await change.click();
  await page.get_by_text("Press the new keys").waitFor();
  await page.keyboard().press("Escape");
  await page.wait_for_call("resume_binding", { id: "transcribe" });
  assert.equal((await page.calls("change_binding")).length, 0);
  // Keyboard use: the Change button has the focus again.
  assert.equal(await change.evaluate((b) => b === document.activeElement), true);
});

// A window manager that holds the keys takes them while they are pressed:
// the page loses the focus mid-combination, and says who took them.
test("dictation: keys another program takes while they are recorded are named as the reason", async (page) => {
  const settings = { ...fixture("default_settings.json"), keyboard_implementation: "shell" };
  answer_section(page, settings);
  page.reply("suspend_binding", null);
  page.reply("resume_binding", null);
  await page.open();
  await page.get_by_role("button", { name: "Change the shortcut for Dictate", exact: true }).click();
  await page.get_by_text("Press the new keys").waitFor();
  await page.keyboard().down("Alt");
  await page.page.evaluate(() => window.dispatchEvent(new Event("blur")));
  await page.keyboard().up("Alt");
  await page.expect_message("Shortcut unchanged: another program (the desktop or its window manager) holds those keys");
  await page.wait_for_call("resume_binding", { id: "transcribe" });
  assert.equal((await page.calls("change_binding")).length, 0);
});

// Under a desktop that holds Alt+Space, Reset lands on the start-up's
// fallback; with every key taken, the row shows what is really registered.
test("dictation: Reset shows the keys the core really registered", async (page) => {
  const settings = fixture("default_settings.json");
  answer_section(page, settings);
  const dictate = (keys) => ({ ...settings.bindings.transcribe, current_binding: keys });
  page.queue("reset_binding", [
    { value: { success: true, binding: dictate("cmd+shift+space"), error: null } },
    { value: { success: false, binding: dictate("ctrl+k"),
               error: "Failed to register shortcut: Couldn't register shortcut 'option+space': taken" } },
    { value: { success: false, binding: null, error: "Failed to register shortcut: gone" } },
  ]);
  await page.open();
  const reset = page.get_by_role("button", { name: "Reset the shortcut for Dictate", exact: true });
  const row = page.locator(".row.binding", { hasText: "Dictate" }).first();
  await reset.click();
  await page.expect_message("The default keys are taken by another program; using Super+Shift+Space instead.");
  await row.locator("kbd", { hasText: "Super" }).waitFor();
  await reset.click();
  await page.expect_message("The shortcut could not be set: Failed to register shortcut: Couldn't register shortcut "
                            + "'option+space': taken Ctrl+K still works.");
  await row.locator("kbd", { hasText: /^K$/ }).waitFor();
  await reset.click();
  await page.expect_message("The shortcut could not be set: Failed to register shortcut: gone");
  await row.getByText("Not set").waitFor();
});

// Its keys are held only while rewriting is on: the row says so rather
// than offering keys that do nothing.
for (const [enabled, text] of [[false, "AI post-processing is off, so these keys do nothing"],
                               [true, "Turns your speech into text and has the AI rework it."]]) {
  test(`dictation: the post-processing shortcut row, rewriting ${enabled ? "on" : "off"}`, async (page) => {
    answer_section(page, { ...fixture("default_settings.json"), post_process_enabled: enabled });
    await page.open();
    await page.locator(".row.binding", { hasText: "Dictate with AI post-processing" }).getByText(text).waitFor();
  });
}

test("dictation: the section reads in French", async (page) => {
  answer_section(page, { ...fixture("default_settings.json"), app_language: "fr" });
  await page.open();
  await page.get_by_label("Mode d’enregistrement").waitFor();
  await page.get_by_role("button", { name: "Modifier le raccourci de Dicter", exact: true }).waitFor();
});

test("dictation: a model the core chose by itself is shown as the model", async (page) => {
  const settings = fixture("default_settings.json");
  answer_section(page, { ...settings, selected_model: "" });
  await page.open();
  const model = page.get_by_label("Model", { exact: true });
  assert.equal(await model.inputValue(), "");
  await page.reply("get_app_settings", { ...settings, selected_model: MODEL.id });
  await page.fire("settings-changed", { setting: "selected_model", value: MODEL.id });
  for (let i = 0; i < 200 && (await model.inputValue()) !== MODEL.id; ++i) await new Promise((r) => setTimeout(r, 25));
  assert.equal(await model.inputValue(), MODEL.id);
});

// A second start of the program opens this section: under Wayland it says
// what Get started says, with the command by its whole path.
test("dictation: a Wayland session is told how to bind the desktop's shortcut here too", async (page) => {
  answer_section(page);
  page.reply("is_wayland_session", true);
  page.reply("get_toggle_transcription_command", "'/home/ann/my builds/brindlow' --toggle-transcription");
  await page.open();
  const note = page.get_by_role("note");
  await note.getByText("This desktop runs a Wayland session").waitFor();
  assert.equal(await note.locator("code").textContent(), "'/home/ann/my builds/brindlow' --toggle-transcription");
});

test("dictation: a model that is not loaded offers no unloading", async (page) => {
  answer_section(page);
  page.reply("get_model_load_status", { is_loaded: false, current_model: null });
  await page.open();
  await page.get_by_text("Not loaded (it loads when you dictate).").waitFor();
  assert.equal(await page.get_by_role("button", { name: "Unload now" }).count(), 0);
});

test("dictation: leaving the section during a recording ends it and puts the shortcut back", async (page) => {
  answer_section(page);
  for (const name of ["suspend_binding", "resume_binding", "start_native_keyboard_recording", "stop_native_keyboard_recording"]) {
    page.reply(name, null);
  }
  await page.open();
  await page.get_by_role("button", { name: "Change the shortcut for Dictate", exact: true }).click();
  await page.wait_for_call("start_native_keyboard_recording", { bindingId: "transcribe" });
  await page.fire("navigate-to-section", "history");
  await page.wait_for_call("stop_native_keyboard_recording");
  await page.wait_for_call("resume_binding", { id: "transcribe" });
});

// Nothing reads the wake-word setting in this version: it is shown as
// unavailable, with why, and cannot be switched.
test("dictation: the wake word is shown unavailable, with why", async (page) => {
  answer_section(page, fixture("default_settings.json"));
  await page.open();
  const box = page.get_by_label("Start on a spoken word");
  assert.equal(await box.isDisabled(), true);
  assert.equal(await box.isChecked(), false);
  await page.locator(".row.unavailable", { has: box }).getByText("nothing listens for a spoken word").waitFor();
});

// A person who changes a setting and goes to another section and back
// before the change has answered sees what they chose once it is stored:
// the section drawn on their return still held the record from before it.
test("dictation: a choice still on its way when the section is drawn again is shown once stored", async (page) => {
  const settings = fixture("default_settings.json");
  answer_section(page, settings);
  page.hold("change_sound_theme_setting");
  await page.open();
  const before = await page.get_by_label("Sounds", { exact: true }).inputValue();
  assert.notEqual(before, "pop");
  await page.get_by_label("Sounds", { exact: true }).selectOption("pop");
  await page.wait_for_call("change_sound_theme_setting", { theme: "pop" });
  await page.fire("navigate-to-section", "history");
  await page.fire("navigate-to-section", "dictation");
  await page.get_by_label("Sounds", { exact: true }).waitFor();
  await page.reply("get_app_settings", { ...settings, sound_theme: "pop" });
  await page.release("change_sound_theme_setting", null);
  const shown = await page.get_by_label("Sounds", { exact: true }).elementHandle();
  await page.page.waitForFunction((e) => e.isConnected && e.value === "pop", shown, { timeout: 10000 }).catch(() => {});
  assert.equal(await page.get_by_label("Sounds", { exact: true }).inputValue(), "pop");
});

// Two changes in a row read the record twice; the first read, asked while
// the second change was being written, can answer last with the record
// from before it. The page keeps the newer answer.
test("dictation: a read of the settings answering after a newer one does not bring the old choice back", async (page) => {
  const settings = fixture("default_settings.json");
  answer_section(page, settings);
  page.reply("change_sound_theme_setting", null);
  page.reply("change_audio_feedback_setting", null);
  await page.open();
  const before = await page.get_by_label("Sounds", { exact: true }).inputValue();
  assert.notEqual(before, "pop");
  await page.hold("get_app_settings");
  await page.get_by_label("Sounds", { exact: true }).selectOption("pop");
  await page.page.waitForFunction(() => window.__stand_in.held_count("get_app_settings") === 1);
  await page.get_by_label("Play a sound when a recording starts and stops").click();
  await page.page.waitForFunction(() => window.__stand_in.held_count("get_app_settings") === 2);
  const newest = { ...settings, sound_theme: "pop", audio_feedback: !settings.audio_feedback };
  await page.release_newest("get_app_settings", newest);
  await page.release("get_app_settings", settings);
  await page.reply("get_app_settings", newest);
  await page.fire("navigate-to-section", "history");
  await page.fire("navigate-to-section", "dictation");
  await page.get_by_label("Sounds", { exact: true }).waitFor();
  assert.equal(await page.get_by_label("Sounds", { exact: true }).inputValue(), "pop");
  assert.equal(await page.get_by_label("Play a sound when a recording starts and stops").isChecked(),
               !settings.audio_feedback);
});

// The section waits for its devices, sounds and models before it draws its
// controls; a read of the record that answers meanwhile (the one after a
// change made just before leaving) must still be what they show.
test("dictation: a read answering while the section is being drawn again is what its controls show", async (page) => {
  const settings = fixture("default_settings.json");
  answer_section(page, settings);
  page.reply("change_sound_theme_setting", null);
  await page.open();
  assert.notEqual(await page.get_by_label("Sounds", { exact: true }).inputValue(), "pop");
  await page.hold("get_app_settings");
  await page.get_by_label("Sounds", { exact: true }).selectOption("pop");
  await page.page.waitForFunction(() => window.__stand_in.held_count("get_app_settings") === 1);
  await page.hold("check_custom_sounds");
  await page.fire("navigate-to-section", "history");
  await page.fire("navigate-to-section", "dictation");
  await page.page.waitForFunction(() => window.__stand_in.held_count("check_custom_sounds") === 1);
  await page.release("get_app_settings", { ...settings, sound_theme: "pop" });
  await page.release("check_custom_sounds", { start: false, stop: false });
  // The controls are put in the page all at once, when they are drawn.
  const shown = page.get_by_label("Sounds", { exact: true });
  await shown.waitFor();
  assert.equal(await shown.inputValue(), "pop");
});
