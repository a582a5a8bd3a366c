// The settings and support section: the application's own switches, the
// folders, the settings file, diagnostics, the support package and voice
// feedback, against answers shaped as the core's.
import { test, assert, fixture } from "./harness.mjs";
import { failure_text } from "../../desktop/lib/failures.js";

const DATA = "/home/user/.local/share/com.brindlow.desktop";
const LOADS = {
  get_app_dir_path: DATA,
  get_log_dir_path: `${DATA}/logs`,
  get_runtime_diagnostics: fixture("runtime_diagnostics.json"),
  summarize_voice_feedback_command: fixture("voice_feedback_summary.json"),
  list_voice_feedback_command: fixture("voice_feedback_entries.json"),
};

async function open_settings(page, { settings = {}, refuse = {} } = {}) {
  page.reply("get_app_settings", { ...fixture("default_settings.json"), ...settings });
  for (const [name, value] of Object.entries(LOADS)) {
    if (name in refuse) page.refuse(name, refuse[name]);
    else page.reply(name, value);
  }
  await page.open();
  await page.fire("navigate-to-section", "settings");
  await settled(page);
}

// Nothing loading and no control busy ("Check now" stays disabled while
// update checks are off).
async function settled(page) {
  await page.locator("h3", { hasText: "Voice feedback" }).waitFor();
  await page.page.waitForFunction(() => !document.querySelector("#section p.muted[role=status]") &&
    ![...document.querySelectorAll("#section button:disabled, #section select:disabled, #section input:disabled")]
      .some((control) => control.textContent !== "Check now"));
}

const group = (page, title) => page.locator("section.group", { has: page.locator("h3", { hasText: title }) });

test("the section shows the folders, the diagnostics and the feedback the core answers", async (page) => {
  await open_settings(page);
  const folders = await group(page, "Folders").innerText();
  for (const path of [DATA, `${DATA}/logs`, `${DATA}/recordings`, `${DATA}/models`]) assert.ok(folders.includes(path), path);
  const diagnostics = await group(page, "Runtime diagnostics").innerText();
  assert.match(diagnostics, /Version\s*0\.7\.36/);
  assert.match(diagnostics, /Model\s*Parakeet V3/);
  assert.match(diagnostics, /TRANSCRIPTION_FAILED\s*requires sign-in/);
  assert.match(diagnostics, /PASTE_FAILED\s*no focused field/);
  const feedback = await group(page, "Voice feedback").innerText();
  assert.match(feedback, /1 feedback entries/);
  assert.match(feedback, /deploy to Kubernetes\s*deploy to cube ernest\s*names/);
  // Export paths start in the data folder, where the core accepts them.
  assert.equal(await page.get_by_label("Settings file path").inputValue(), `${DATA}/brindlow-settings.json`);
  assert.equal(await page.get_by_label("Support package path").inputValue(), `${DATA}/brindlow-support.zip`);
  // Update checks are off: the check cannot be asked for.
  assert.equal(await page.get_by_role("button", { name: "Check now" }).isDisabled(), true);
  assert.deepEqual(await page.unanswered(), []);
});

test("each action sends its command with its arguments", async (page) => {
  for (const name of ["change_autostart_setting", "change_start_hidden_setting", "change_show_tray_icon_setting",
                      "change_update_checks_setting", "trigger_update_check", "set_log_level", "open_app_data_dir",
                      "open_log_dir", "open_recordings_folder", "export_settings", "import_settings",
                      "export_runtime_diagnostics", "export_support_package"]) {
    page.reply(name, null);
  }
  page.reply("change_keyboard_implementation_setting", { success: true, reset_bindings: [] });
  page.reply("reset_all_settings", fixture("default_settings.json"));
  page.reply("submit_voice_feedback_command", fixture("voice_feedback_entries.json")[0]);
  await open_settings(page, { settings: { update_checks_enabled: true } });
  const confirm = () => page.get_by_role("button", { name: "Confirm" }).click();
  const settings_file = `${DATA}/brindlow-settings.json`;
  const table = [
    ["start at log-in", () => page.get_by_label("Start when I log in").click(), "change_autostart_setting", { enabled: true }],
    ["start hidden", () => page.get_by_label("Start hidden").click(), "change_start_hidden_setting", { enabled: true }],
    ["hide the tray icon", () => page.get_by_label("Show the tray icon").click(), "change_show_tray_icon_setting", { enabled: false }],
    ["check for updates now", () => page.get_by_role("button", { name: "Check now" }).click(), "trigger_update_check", {}],
    ["switch update checks off", () => page.get_by_label("Check for updates").click(), "change_update_checks_setting", { enabled: false }],
    ["change the shortcut handling", () => page.get_by_label("Shortcut handling").selectOption("shell"),
     "change_keyboard_implementation_setting", { implementation: "shell" }],
    ["change the log level", () => page.get_by_label("Log level").selectOption("debug"), "set_log_level", { level: "debug" }],
    ["open the data folder", () => page.get_by_role("button", { name: "Open the App data folder" }).click(), "open_app_data_dir", {}],
    ["open the log folder", () => page.get_by_role("button", { name: "Open the Logs folder" }).click(), "open_log_dir", {}],
    ["open the recordings", () => page.get_by_role("button", { name: "Open the Recordings folder" }).click(), "open_recordings_folder", {}],
    ["export the settings", () => page.get_by_role("button", { name: "Export settings" }).click(), "export_settings", { path: settings_file }],
    ["import settings", async () => {
      await page.get_by_label("Settings file path").fill(" /home/user/Documents/mine.json ");
      await page.get_by_role("button", { name: "Import settings" }).click();
      await confirm();
    }, "import_settings", { path: "/home/user/Documents/mine.json" }],
    ["reset every setting", async () => {
      await page.get_by_role("button", { name: "Reset all settings" }).click();
      await confirm();
    }, "reset_all_settings", {}],
    ["refresh the diagnostics", () => group(page, "Runtime diagnostics").getByRole("button", { name: "Refresh" }).click(),
     "get_runtime_diagnostics", {}],
    ["export the diagnostics", () => page.get_by_role("button", { name: "Export diagnostics" }).click(),
     "export_runtime_diagnostics", { path: `${DATA}/runtime-diagnostics.json` }],
    ["make the support package", async () => {
      await page.get_by_label("What went wrong").fill("The first dictation failed.");
      await page.get_by_role("button", { name: "Make the support package" }).click();
    }, "export_support_package", { path: `${DATA}/brindlow-support.zip`, supportReport: "The first dictation failed." }],
    ["send voice feedback", async () => {
      await page.get_by_label("What I said").fill("deploy to Kubernetes");
      await page.get_by_label("What was written").fill("deploy to cube ernest");
      await page.get_by_label("Tags (separated by commas)").fill("names, , cloud ");
      await page.get_by_label("Keep a reference to the recording").check();
      await page.get_by_role("button", { name: "Save the feedback" }).click();
    }, "submit_voice_feedback_command", { input: {
      expected_text: "deploy to Kubernetes", actual_text: "deploy to cube ernest", notes: null,
      selected_language: "en", tags: ["names", "cloud"], keep_audio_reference: true,
    } }],
  ];
  for (const [what, act, command, args] of table) {
    await page.forget_calls();
    await act();
    await page.wait_for_call(command, args).catch((error) => { throw new Error(`${what}: ${error.message}`); });
    await settled(page);
  }
  await page.get_by_text(`Support package written to ${DATA}/brindlow-support.zip.`).waitFor();
  await page.expect_message(`Settings exported to ${settings_file}.`);
  await page.expect_message("Every setting is back to its default.");
  await page.expect_message("Feedback saved.");
  // The feedback form is empty again only once the core kept it.
  assert.equal(await page.get_by_label("What I said").inputValue(), "");
  assert.deepEqual(await page.unanswered(), []);
});

test("every refusal is shown with its message and nothing claims success", async (page) => {
  await open_settings(page, { settings: { update_checks_enabled: true } });
  const refusals = [
    ["change_autostart_setting", "settings store unavailable", () => page.get_by_label("Start when I log in").click(),
     async () => assert.equal(await page.get_by_label("Start when I log in").isChecked(), false)],
    ["change_start_hidden_setting", "settings store unavailable", () => page.get_by_label("Start hidden").click()],
    ["change_show_tray_icon_setting", "no tray on this desktop", () => page.get_by_label("Show the tray icon").click(),
     async () => assert.equal(await page.get_by_label("Show the tray icon").isChecked(), true)],
    ["change_update_checks_setting", "settings store unavailable", () => page.get_by_label("Check for updates").click()],
    ["trigger_update_check", "no main window", () => page.get_by_role("button", { name: "Check now" }).click()],
    ["change_app_language_setting", "App language is too long", () => page.get_by_label("Interface language").selectOption("fr"),
     async () => assert.equal(await page.get_by_label("Interface language").inputValue(), "en")],
    ["set_log_level", "invalid value for `level`", () => page.get_by_label("Log level").selectOption("trace"),
     async () => assert.equal(await page.get_by_label("Log level").inputValue(), "info")],
    ["open_log_dir", "Failed to open log directory: no handler for inode/directory",
     () => page.get_by_role("button", { name: "Open the Logs folder" }).click()],
    ["open_app_data_dir", "Failed to open app data directory: no handler for inode/directory",
     () => page.get_by_role("button", { name: "Open the App data folder" }).click()],
    ["open_recordings_folder", "Failed to open recordings folder: no handler for inode/directory",
     () => page.get_by_role("button", { name: "Open the Recordings folder" }).click()],
    ["export_settings", "Path for settings export must stay inside app data, config, Downloads, Documents, or Desktop", async () => {
      await page.get_by_label("Settings file path").fill("/tmp/out.json");
      await page.get_by_role("button", { name: "Export settings" }).click();
    }],
    ["import_settings", "Invalid settings file: missing field `bindings`", async () => {
      await page.get_by_role("button", { name: "Import settings" }).click();
      await page.get_by_role("button", { name: "Confirm" }).click();
    }],
    ["export_runtime_diagnostics", "Path for diagnostics export must point to a .json file", async () => {
      await page.get_by_label("Diagnostics file path").fill(`${DATA}/d.txt`);
      await page.get_by_role("button", { name: "Export diagnostics" }).click();
    }],
    ["export_support_package", "Path for support package export must point to a .zip file", async () => {
      await page.get_by_label("What went wrong").fill("It failed.");
      await page.get_by_role("button", { name: "Make the support package" }).click();
    }, async () => {
      assert.equal(await page.get_by_text("Support package written").count(), 0);
      assert.equal(await page.get_by_label("What went wrong").inputValue(), "It failed.");
    }],
    ["submit_voice_feedback_command", "Failed to write voice feedback: disk full", async () => {
      await page.get_by_label("What I said").fill("a");
      await page.get_by_label("What was written").fill("b");
      await page.get_by_role("button", { name: "Save the feedback" }).click();
    }, async () => assert.equal(await page.get_by_label("What I said").inputValue(), "a")],
    ["get_runtime_diagnostics", "observability state missing",
     () => group(page, "Runtime diagnostics").getByRole("button", { name: "Refresh" }).click(),
     () => page.get_by_text("Not available: observability state missing").waitFor()],
  ];
  for (const [command, message, act, check] of refusals) {
    await page.refuse(command, message);
    await act();
    await page.expect_message(failure_text(command, `${message}`));
    await settled(page).catch((error) => { throw new Error(`${command}: ${error.message}`); });
    if (check) await check();
  }
  // No success notice among them (the failures say "could not be saved" and the like).
  assert.equal((await page.messages()).filter((m) => /exported to|imported from|written to|^Feedback saved/i.test(m)).length, 0);
});

test("a reading the core refuses says so in place", async (page) => {
  const refuse = Object.fromEntries(Object.keys(LOADS).map((name) => [name, `${name} broke`]));
  await open_settings(page, { refuse });
  for (const name of Object.keys(LOADS)) await page.expect_message(failure_text(name, `${name} broke`));
  for (const title of ["Folders", "Runtime diagnostics", "Voice feedback"]) {
    await group(page, title).locator("p.error", { hasText: "Not available:" }).waitFor();
  }
  // Without the diagnostics the update answer still says what it can.
  await page.fire("check-for-updates", null);
  await page.get_by_text("This build has no update feed, so it cannot look for a newer version.", { exact: true }).waitFor();
});

test("events: an update check, a switch changed elsewhere", async (page) => {
  await open_settings(page, { settings: { update_checks_enabled: true } });
  // From the tray's "check for updates", the frame shows this section.
  await page.fire("navigate-to-section", "history");
  await page.locator("h2", { hasText: "History" }).waitFor();
  await page.fire("check-for-updates", null);
  await page.get_by_text("This build has no update feed, so it cannot look for a newer version. Version in use: 0.7.36.").waitFor();
  // A plain visit does not say it.
  await page.fire("navigate-to-section", "history");
  await page.fire("navigate-to-section", "settings");
  await settled(page);
  assert.equal(await page.get_by_text("This build has no update feed").count(), 0);
  await page.reply("get_app_settings", { ...fixture("default_settings.json"), update_checks_enabled: true, start_hidden: true });
  await page.fire("settings-changed", { setting: "start_hidden", value: true });
  await page.page.waitForFunction(() => [...document.querySelectorAll("#section input[type=checkbox]")]
    .some((box) => box.labels[0] && box.labels[0].textContent === "Start hidden" && box.checked));
});

test("a keyboard switch names the shortcuts it reset", async (page) => {
  page.reply("change_keyboard_implementation_setting", fixture("keyboard_switch.json"));
  await open_settings(page);
  await page.queue("get_app_settings", [{ value: { ...fixture("default_settings.json"), keyboard_implementation: "shell" } }]);
  await page.get_by_label("Shortcut handling").selectOption("shell");
  await page.get_by_text("Reset to their defaults by the switch: Transcribe (option+space), Pause / Resume (f6)").waitFor();
  // A failed switch shows what the core stored afterwards (it may have fallen back).
  await page.refuse("change_keyboard_implementation_setting", "Failed to initialize native keyboard backend: no input device. The keyboard implementation was reverted to the shell's global-shortcut plug-in.");
  await page.get_by_label("Shortcut handling").selectOption("native_keyboard");
  await page.expect_message("Failed to initialize native keyboard backend");
  await page.page.waitForFunction(() => document.querySelector("#section select:not(:disabled)"));
  await page.page.waitForFunction(() => [...document.querySelectorAll("#section select")]
    .some((s) => s.labels[0] && s.labels[0].textContent === "Shortcut handling" && s.value === "shell"));
});

test("choosing French shows the page in French", async (page) => {
  page.reply("change_app_language_setting", null);
  await open_settings(page);
  await page.reply("get_app_settings", { ...fixture("default_settings.json"), app_language: "fr" });
  await page.get_by_label("Interface language").selectOption("fr");
  await page.wait_for_call("change_app_language_setting", { language: "fr" });
  await page.locator("h2", { hasText: "Réglages et assistance" }).waitFor();
  await page.get_by_label("Langue de l’interface").waitFor();
  assert.equal(await page.get_by_label("Langue de l’interface").inputValue(), "fr");
  assert.equal(await page.locator("nav [aria-current=page]").innerText(), "Réglages et assistance");
});

test("a reset is asked for and can be taken back from the keyboard", async (page) => {
  page.reply("reset_all_settings", fixture("default_settings.json"));
  await open_settings(page, { settings: { log_level: "debug", autostart_enabled: true } });
  await page.get_by_role("button", { name: "Reset all settings" }).focus();
  await page.keyboard().press("Enter");
  // The question waits on its safe answer.
  assert.equal(await page.page.evaluate(() => document.activeElement.textContent), "Cancel");
  await page.keyboard().press("Enter");
  assert.equal(await page.page.evaluate(() => document.activeElement.textContent), "Reset all settings");
  assert.equal((await page.calls("reset_all_settings")).length, 0);
  await page.reply("get_app_settings", fixture("default_settings.json"));
  await page.keyboard().press("Enter");
  await page.keyboard().press("Shift+Tab");
  await page.keyboard().press("Enter");
  await page.wait_for_call("reset_all_settings", {});
  await page.expect_message("Every setting is back to its default.");
  // The controls show the record the core stored.
  await page.page.waitForFunction(() => [...document.querySelectorAll("#section select")]
    .some((s) => s.labels[0] && s.labels[0].textContent === "Log level" && s.value === "info"));
  assert.equal(await page.get_by_label("Start when I log in").isChecked(), false);
});

test("the support package shows it is being made until the core answers", async (page) => {
  await open_settings(page);
  await page.hold("export_support_package");
  await page.get_by_role("button", { name: "Make the support package" }).click();
  await page.get_by_text("Making the support package…").waitFor();
  assert.equal(await page.get_by_role("button", { name: "Make the support package" }).isDisabled(), true);
  await page.release("export_support_package", null);
  await page.get_by_text(`Support package written to ${DATA}/brindlow-support.zip.`).waitFor();
  assert.equal(await page.get_by_role("button", { name: "Make the support package" }).isDisabled(), false);
  // A second one that fails leaves no claim of the first behind.
  await page.hold("export_support_package");
  await page.get_by_role("button", { name: "Make the support package" }).click();
  await page.get_by_text("Making the support package…").waitFor();
  await page.release_with_error("export_support_package", "Failed to create support package '/x.zip': Permission denied");
  await page.expect_message(failure_text("export_support_package", "Failed to create support package"));
  assert.equal(await page.get_by_text("Support package written").count(), 0);
});

// Where no tray is shown the window was the only way in and out: Quit is
// here, and tells the core, which quits as the tray's Quit does.
test("Quit asks the core to quit", async (page) => {
  await open_settings(page);
  const quit = group(page, "Start-up and tray").getByRole("button", { name: "Quit Brindlow" });
  await quit.click();
  await page.wait_for_emit("quit-requested");
  await group(page, "Start-up and tray").getByText("Ctrl+Q does the same").waitFor();
});
