// The workspace section: the dictionary, snippets, custom words, learning,
// app context and the weekly report, against answers shaped as the core's.
import { test, assert, fixture } from "./harness.mjs";
import { failure_text } from "../../desktop/lib/failures.js";

const LOADS = {
  get_dictionary: "dictionary.json",
  get_voice_snippets: "voice_snippets.json",
  get_user_profile: "user_profile.json",
  get_learning_stats: "learning_stats.json",
  get_runtime_diagnostics: "runtime_diagnostics.json",
  list_app_context_overrides: "app_context_overrides.json",
  get_recent_apps: "recent_apps.json",
  get_weekly_report: "weekly_report.json",
};

async function open_workspace(page, { refuse = {}, settings = null, replies = {} } = {}) {
  if (settings) page.reply("get_app_settings", { ...fixture("default_settings.json"), ...settings });
  for (const [name, file] of Object.entries(LOADS)) {
    if (name in refuse) page.refuse(name, refuse[name]);
    else page.reply(name, name in replies ? replies[name] : fixture(file));
  }
  await page.open();
  await page.fire("navigate-to-section", "workspace");
  await page.locator("h2", { hasText: "Workspace" }).waitFor();
  await page.get_by_text("Weekly report").waitFor();
  // Every list has had its answer.
  await page.page.waitForFunction(() => !document.querySelector("#section [role=status]"));
}

const group = (page, title) => page.locator("section.group", { has: page.locator("h3", { hasText: title }) });
const row_of = (page, text) => page.locator("tr", { hasText: text });

test("the workspace shows what the core answers", async (page) => {
  await open_workspace(page);
  const dictionary = group(page, "Replacement dictionary");
  await row_of(page, "cube ernest").first().getByText("Kubernetes").waitFor();
  assert.match(await dictionary.innerText(), /2 entries/);
  // A snippet the workspace supplies cannot be changed here.
  const workspace_snippet = row_of(page, "team signature");
  assert.equal(await workspace_snippet.getByRole("button").count(), 0);
  await workspace_snippet.getByText("From your workspace").waitFor();
  assert.equal(await row_of(page, "my address").getByRole("button").count(), 2);
  const words = await group(page, "Custom words").innerText();
  assert.match(words, /Kubernetes/);
  assert.match(words, /Brindlow/);
  const learning = await group(page, "Learning").innerText();
  assert.match(learning, /Corrections recorded\s*7/);
  assert.match(learning, /post gress\s*PostgreSQL\s*4/);
  assert.match(learning, /Dictations measured\s*12/);
  assert.match(learning, /Words per minute\s*142/);
  const context = group(page, "App context");
  assert.equal(await context.getByLabel("Category for obsidian").inputValue(), "notes");
  assert.match(await context.innerText(), /thunderbird\s*Email/);
  const weekly = await group(page, "Weekly report").innerText();
  assert.match(weekly, /Dictations this week\s*14/);
  assert.match(weekly, /Busiest hours\s*10h – 12h/);
  assert.match(weekly, /\+40% sessions compared with last week\./);
  assert.match(weekly, /You dictate most on Friday between 10:00 and 12:00\./);
  assert.deepEqual(await page.unanswered(), []);
});

// The core words its highlights in French whatever the page's language;
// the page words every kind itself.
const WEEKLY_HIGHLIGHTS = (() => {
  const report = { ...fixture("weekly_report.json"), words_this_week: 1200, avg_words_per_session: 12,
                   corrections_total: 3, daily_sessions: [0, 0, 0, 0, 0, 0, 0],
    insights: [
      { kind: "decline", message: "-25% de sessions de moins que la semaine dernière.", value: -25 },
      { kind: "milestone", message: "Première semaine d'utilisation — bienvenue !", value: null },
      { kind: "milestone", message: "1200 mots dictés cette semaine. Tu économises du temps chaque jour.", value: 1200 },
      { kind: "peak_time", message: "Ton heure de pointe : 8h – 10h.", value: 8 },
      { kind: "habit", message: "Dictées courtes cette semaine : 12 mots en moyenne.", value: 12 },
      { kind: "learning", message: "3 correction(s) enregistrée(s) cette semaine.", value: 3 },
    ] };
  return { report, cases: [
    ["en", ["-25% fewer sessions than last week.", "Your first week with Brindlow — welcome!",
            "1,200 words dictated this week: time saved every day.", "Your busiest hours: 8:00 – 10:00.",
            "Short dictations this week: 12 words on average.", "3 correction(s) saved this week."]],
    ["fr", ["-25 % de sessions de moins que la semaine dernière.", "Première semaine avec Brindlow — bienvenue !",
            "1\u202f200 mots dictés cette semaine : du temps gagné chaque jour.", "Vos heures les plus chargées : 8 h – 10 h.",
            "Dictées courtes cette semaine : 12 mots en moyenne.", "3 correction(s) enregistrée(s) cette semaine."]],
  ] };
})();

for (const [lang, expected] of WEEKLY_HIGHLIGHTS.cases) {
  test(`workspace: the weekly highlights read in the page's language (${lang})`, async (page) => {
    page.reply("get_app_settings", { ...fixture("default_settings.json"), app_language: lang });
    for (const [name, file] of Object.entries(LOADS)) page.reply(name, fixture(file));
    page.reply("get_weekly_report", WEEKLY_HIGHLIGHTS.report);
    await page.open();
    await page.fire("navigate-to-section", "workspace");
    await page.page.waitForFunction((count) => document.querySelectorAll("li[data-kind]").length === count,
                                    expected.length);
    assert.deepEqual(await page.locator("li[data-kind]").allInnerTexts(), expected);
  });
}

test("each action sends its command with its arguments", async (page) => {
  for (const name of ["add_dictionary_entry", "update_dictionary_entry", "remove_dictionary_entry", "clear_dictionary",
                      "add_voice_snippet", "update_voice_snippet", "remove_voice_snippet", "update_custom_words",
                      "remove_profile_term", "clear_adaptive_learning", "set_app_context_override",
                      "remove_app_context_override", "set_app_context_enabled",
                      "change_adaptive_vocabulary_enabled_setting", "change_adaptive_voice_profile_enabled_setting"]) {
    page.reply(name, null);
  }
  page.reply("export_dictionary", JSON.stringify(fixture("dictionary.json"), null, 2));
  page.reply("import_dictionary", null);
  page.reply("sync_dictionary_to_profile", 1);
  await open_workspace(page);
  const list = '[{"from": "jay son", "to": "JSON"}]';
  const confirm = () => page.get_by_role("button", { name: "Confirm" }).click();
  const table = [
    ["add a dictionary entry", async () => {
      await page.get_by_label("New entry: heard").fill("jay son");
      await page.get_by_label("New entry: written as").fill("JSON");
      await group(page, "Replacement dictionary").getByRole("button", { name: "Add", exact: true }).click();
    }, "add_dictionary_entry", { from: "jay son", to: "JSON" }],
    ["edit an entry", async () => {
      await row_of(page, "cube ernest").getByRole("button", { name: "Edit" }).click();
      await page.get_by_label("Written as, for “cube ernest”").fill("K8s");
      await row_of(page, "cube ernest").getByRole("button", { name: "Save" }).click();
    }, "update_dictionary_entry", { from: "cube ernest", to: "K8s" }],
    ["delete an entry", () => page.get_by_role("button", { name: "Delete post gress" }).click(),
     "remove_dictionary_entry", { from: "post gress" }],
    ["clear the dictionary", async () => {
      await page.get_by_role("button", { name: "Delete every entry" }).click();
      await confirm();
    }, "clear_dictionary", {}],
    ["export the dictionary", () => page.get_by_role("button", { name: "Export" }).click(), "export_dictionary", {}],
    ["import into the dictionary", async () => {
      await page.get_by_label("Dictionary to import (JSON)").fill(list);
      await group(page, "Replacement dictionary").getByRole("button", { name: "Import", exact: true }).click();
    }, "import_dictionary", { json: list, replace: false }],
    ["import in place of the dictionary", async () => {
      await page.get_by_label("Dictionary to import (JSON)").fill(list);
      await page.get_by_label("Replace the current dictionary").check();
      await group(page, "Replacement dictionary").getByRole("button", { name: "Import", exact: true }).click();
      await confirm();
    }, "import_dictionary", { json: list, replace: true }, "Imported: the dictionary now holds 2 entries"],
    ["add a snippet", async () => {
      await page.get_by_label("New snippet: trigger").fill("my phone");
      await page.get_by_label("New snippet: expansion").fill("+44 20 0000 0000");
      await group(page, "Voice snippets").getByRole("button", { name: "Add", exact: true }).click();
    }, "add_voice_snippet", { trigger: "my phone", expansion: "+44 20 0000 0000" }],
    ["edit a snippet", async () => {
      await page.get_by_role("button", { name: "Edit my address" }).click();
      await page.get_by_label("Expansion of “my address”").fill("1 New Road");
      await page.locator("tr", { has: page.get_by_label("Expansion of “my address”") }).getByRole("button", { name: "Save" }).click();
    }, "update_voice_snippet", { id: "snip_00c0ffee12345678", trigger: "my address", expansion: "1 New Road" }],
    ["delete a snippet", () => page.get_by_role("button", { name: "Delete my address" }).click(),
     "remove_voice_snippet", { id: "snip_00c0ffee12345678" }],
    ["add a custom word", async () => {
      await page.get_by_label("New word").fill(" Acme ");
      await group(page, "Custom words").getByRole("button", { name: "Add", exact: true }).click();
    }, "update_custom_words", { words: ["Kubernetes", "Brindlow", "Acme"] }],
    ["remove a custom word", () => page.get_by_role("button", { name: "Delete Brindlow" }).click(),
     "remove_profile_term", { term: "Brindlow" }],
    ["take the dictionary's names", () => page.get_by_role("button", { name: "Add the dictionary’s names" }).click(),
     "sync_dictionary_to_profile", {}],
    ["forget what was learned", async () => {
      await page.get_by_role("button", { name: "Forget what was learned" }).click();
      await confirm();
    }, "clear_adaptive_learning", {}],
    ["switch app context off", () => page.get_by_label("Adapt the writing to the application in front").uncheck(),
     "set_app_context_enabled", { enabled: false }],
    ["change an override", () => page.get_by_label("Category for obsidian").selectOption("document"),
     "set_app_context_override", { processName: "obsidian", category: "document" }],
    ["remove an override", () => page.get_by_role("button", { name: "Delete obsidian" }).click(),
     "remove_app_context_override", { processName: "obsidian" }],
    ["add an override", async () => {
      await page.get_by_label("Program (process name)").fill("code");
      await page.get_by_label("Category for it").selectOption("code");
      await group(page, "App context").getByRole("button", { name: "Add", exact: true }).click();
    }, "set_app_context_override", { processName: "code", category: "code" }],
    ["refresh the weekly report", () => group(page, "Weekly report").getByRole("button", { name: "Refresh" }).click(),
     "get_weekly_report", {}],
  ];
  // A notice goes by itself after a few seconds, so each is looked for
  // right after its own action rather than once the whole table ran.
  for (const [what, act, command, args, notice] of table) {
    await page.forget_calls();
    await act();
    await page.wait_for_call(command, args).catch((error) => { throw new Error(`${what}: ${error.message}`); });
    if (notice) await page.expect_message(notice).catch((error) => { throw new Error(`${what}: ${error.message}`); });
    // The page settles (lists read again) before the next row.
    await page.page.waitForFunction(() => !document.querySelector("#section button:disabled, #section [role=status]"));
  }
  await page.get_by_label("Exported dictionary").waitFor();
  assert.match(await page.get_by_label("Exported dictionary").inputValue(), /"from": "cube ernest"/);
  assert.deepEqual(await page.unanswered(), []);
});

test("every refusal is shown with its message and the typed text stays", async (page) => {
  await open_workspace(page);
  const table = [
    ["add_dictionary_entry", "'a' est trop court (minimum 2 caractères)", async () => {
      await page.get_by_label("New entry: heard").fill("a");
      await page.get_by_label("New entry: written as").fill("A");
      await group(page, "Replacement dictionary").getByRole("button", { name: "Add", exact: true }).click();
    }, () => page.get_by_label("New entry: heard")],
    ["update_dictionary_entry", "'cube ernest' not found in dictionary", async () => {
      await row_of(page, "cube ernest").getByRole("button", { name: "Edit" }).click();
      await page.get_by_label("Written as, for “cube ernest”").fill("K8s");
      await row_of(page, "cube ernest").getByRole("button", { name: "Save" }).click();
    }],
    ["remove_dictionary_entry", "Failed to write dictionary: disk full",
     () => page.get_by_role("button", { name: "Delete post gress" }).click()],
    ["clear_dictionary", "Failed to write dictionary: disk full", async () => {
      await page.get_by_role("button", { name: "Delete every entry" }).click();
      await page.get_by_role("button", { name: "Confirm" }).click();
    }],
    ["export_dictionary", "Serialization error: bad text", () => page.get_by_role("button", { name: "Export" }).click()],
    ["import_dictionary", "JSON invalide : expected value at line 1 column 1", async () => {
      await page.get_by_label("Dictionary to import (JSON)").fill("not json");
      await group(page, "Replacement dictionary").getByRole("button", { name: "Import", exact: true }).click();
    }, () => page.get_by_label("Dictionary to import (JSON)")],
    ["add_voice_snippet", "A snippet with trigger 'My Address' already exists", async () => {
      await page.get_by_label("New snippet: trigger").fill("My Address");
      await page.get_by_label("New snippet: expansion").fill("elsewhere");
      await group(page, "Voice snippets").getByRole("button", { name: "Add", exact: true }).click();
    }, () => page.get_by_label("New snippet: expansion")],
    ["update_voice_snippet", "Expansion cannot be empty", async () => {
      await page.get_by_role("button", { name: "Edit my address" }).click();
      await page.get_by_label("Expansion of “my address”").fill(" ");
      await page.locator("tr", { has: page.get_by_label("Expansion of “my address”") }).getByRole("button", { name: "Save" }).click();
    }],
    ["remove_voice_snippet", "Snippet not found: snip_00c0ffee12345678", async () => {
      // The refused edit above is still open; leaving it shows the snippet again.
      await page.locator("tr", { has: page.get_by_label("Expansion of “my address”") }).getByRole("button", { name: "Cancel" }).click();
      await page.get_by_role("button", { name: "Delete my address" }).click();
    }],
    ["update_custom_words", "settings store unavailable", async () => {
      await page.get_by_label("New word").fill("Acme");
      await group(page, "Custom words").getByRole("button", { name: "Add", exact: true }).click();
    }, () => page.get_by_label("New word")],
    ["remove_profile_term", "settings store unavailable", () => page.get_by_role("button", { name: "Delete Kubernetes" }).click()],
    ["sync_dictionary_to_profile", "settings store unavailable",
     () => page.get_by_role("button", { name: "Add the dictionary’s names" }).click()],
    ["clear_adaptive_learning", "settings store unavailable", async () => {
      await page.get_by_role("button", { name: "Forget what was learned" }).click();
      await page.get_by_role("button", { name: "Confirm" }).click();
    }],
    ["set_app_context_enabled", "settings store unavailable",
     () => page.get_by_label("Adapt the writing to the application in front").click(), null,
     async () => assert.equal(await page.get_by_label("Adapt the writing to the application in front").isChecked(), true)],
    ["set_app_context_override", "invalid value for `category`", async () => {
      await page.get_by_label("Program (process name)").fill("code");
      await group(page, "App context").getByRole("button", { name: "Add", exact: true }).click();
    }, () => page.get_by_label("Program (process name)")],
    ["remove_app_context_override", "no such override", () => page.get_by_role("button", { name: "Delete obsidian" }).click()],
  ];
  for (const [command, message, act, kept, check] of table) {
    await page.refuse(command, message);
    await act();
    await page.expect_message(failure_text(command, `${message}`));
    await page.page.waitForFunction(() => !document.querySelector("#section button:disabled, #section input:disabled:not(.unavailable input)"));
    if (kept) assert.notEqual(await kept().inputValue(), "", `${command}: the typed text was lost`);
    if (check) await check();
  }
  // A blank program name is not sent at all.
  await page.get_by_label("Program (process name)").fill("  ");
  await group(page, "App context").getByRole("button", { name: "Add", exact: true }).click();
  await page.expect_message("Name the program first.");
  assert.equal((await page.calls("set_app_context_override")).filter((c) => !c.args.processName.trim()).length, 0);
  // A refused edit keeps the field open with what was typed.
  assert.equal(await page.get_by_label("Written as, for “cube ernest”").inputValue(), "K8s");
});

test("a list the core cannot read says so in place", async (page) => {
  const refuse = Object.fromEntries(Object.keys(LOADS).map((name) => [name, `${name} broke`]));
  await open_workspace(page, { refuse });
  for (const name of Object.keys(LOADS)) {
    await page.expect_message(failure_text(name, `${name} broke`));
    await page.locator("#section p.error", { hasText: `Not available: ${name} broke` }).first().waitFor();
  }
});

test("events and later answers refresh what is shown", async (page) => {
  const report = fixture("weekly_report.json");
  await open_workspace(page);
  await page.reply("get_weekly_report", { ...report, sessions_this_week: 15, insights: [] });
  await page.fire("history-updated", null);
  await group(page, "Weekly report").getByText(/Dictations this week\s*15/).waitFor();
});

// The core stores both learning switches off whatever is asked: shown as
// switches they flipped back by themselves. Off, they are unavailable and
// say why; a settings file that has one on still gets a switch to turn it off.
test("learning switches the core keeps off are unavailable and say why", async (page) => {
  await open_workspace(page);
  for (const [label, why] of [["Learn words from my corrections", "corrections are not learned from yet"],
                              ["Adapt to my voice", "does not adapt to a voice yet"]]) {
    const box = page.get_by_label(label);
    assert.equal(await box.isDisabled(), true, label);
    assert.equal(await box.isChecked(), false, label);
    await page.locator(".row.unavailable", { has: box }).getByText(why).waitFor();
    await box.click({ force: true });
  }
  assert.equal((await page.calls("change_adaptive_vocabulary_enabled_setting")).length, 0);
  assert.equal((await page.calls("change_adaptive_voice_profile_enabled_setting")).length, 0);
});

// This build detects no application (the context is always empty): the
// switch says it changes nothing, and no program is promised for later.
test("the application-context switch says this build detects no application", async (page) => {
  await open_workspace(page, { replies: { get_recent_apps: [] } });
  await page.get_by_text("This build does not detect the application you dictate into").waitFor();
  await page.get_by_text("this build does not detect programs").waitFor();
  assert.equal(await page.get_by_text("dictate into one first").count(), 0);
});

test("a learning switch a settings file left on can be turned off", async (page) => {
  page.reply("change_adaptive_vocabulary_enabled_setting", null);
  await open_workspace(page, { settings: { adaptive_vocabulary_enabled: true } });
  const box = page.get_by_label("Learn words from my corrections");
  assert.equal(await box.isDisabled(), false);
  await box.uncheck();
  await page.wait_for_call("change_adaptive_vocabulary_enabled_setting", { enabled: false });
});

test("the dictionary is usable from the keyboard", async (page) => {
  page.reply("add_dictionary_entry", null);
  page.reply("clear_dictionary", null);
  await open_workspace(page);
  await page.get_by_label("New entry: heard").fill("jay son");
  await page.get_by_label("New entry: written as").fill("JSON");
  await page.keyboard().press("Enter");
  await page.wait_for_call("add_dictionary_entry", { from: "jay son", to: "JSON" });
  // A question that is dismissed with Escape sends nothing.
  await page.get_by_role("button", { name: "Delete every entry" }).focus();
  await page.keyboard().press("Enter");
  assert.equal(await page.page.evaluate(() => document.activeElement.textContent), "Cancel");
  await page.keyboard().press("Escape");
  assert.equal(await page.page.evaluate(() => document.activeElement.textContent), "Delete every entry");
  assert.equal((await page.calls("clear_dictionary")).length, 0);
  await page.keyboard().press("Enter");
  await page.keyboard().press("Shift+Tab");
  await page.keyboard().press("Enter");
  await page.wait_for_call("clear_dictionary", {});
});

test("the workspace speaks French", async (page) => {
  page.reply("get_app_settings", { ...fixture("default_settings.json"), app_language: "fr" });
  for (const [name, file] of Object.entries(LOADS)) page.reply(name, fixture(file));
  await page.open();
  await page.fire("navigate-to-section", "workspace");
  await page.locator("h2", { hasText: "Espace de travail" }).waitFor();
  await page.get_by_text("Dictionnaire de remplacement").waitFor();
  await page.get_by_label("Nouvelle entrée : entendu").waitFor();
});

test("after a change the keyboard focus stays in the list", async (page) => {
  page.reply("update_dictionary_entry", null);
  page.reply("remove_dictionary_entry", null);
  await open_workspace(page);
  await page.get_by_role("button", { name: "Edit cube ernest" }).focus();
  await page.keyboard().press("Enter");
  await page.keyboard().type("!");
  await page.keyboard().press("Enter");
  await page.wait_for_call("update_dictionary_entry", { from: "cube ernest", to: "Kubernetes!" });
  await page.page.waitForFunction(() => document.activeElement && document.activeElement.getAttribute("aria-label") === "Edit cube ernest");
  // Escape leaves an edit without sending it.
  await page.keyboard().press("Enter");
  await page.keyboard().press("Escape");
  assert.equal((await page.calls("update_dictionary_entry")).length, 1);
  assert.equal(await page.page.evaluate(() => document.activeElement.getAttribute("aria-label")), "Edit cube ernest");
  await page.get_by_role("button", { name: "Delete post gress" }).focus();
  await page.keyboard().press("Enter");
  await page.wait_for_call("remove_dictionary_entry", { from: "post gress" });
  await page.page.waitForFunction(() => document.activeElement && document.activeElement.labels &&
    document.activeElement.labels[0] && document.activeElement.labels[0].textContent === "New entry: heard");
});

test("a dictionary file chosen on the page is imported as its text", async (page) => {
  page.reply("import_dictionary", null);
  await open_workspace(page);
  const text = JSON.stringify([{ from: "jay son", to: "JSON" }], null, 2);
  await page.locator("input[type=file]").setInputFiles({ name: "words.json", mimeType: "application/json", buffer: Buffer.from(text) });
  await page.get_by_text("words.json").waitFor();
  await page.page.waitForFunction((t) => [...document.querySelectorAll("textarea")].some((a) => a.value === t), text);
  await page.get_by_role("button", { name: "Import", exact: true }).click();
  await page.wait_for_call("import_dictionary", { json: text, replace: false });
  await page.get_by_text("No file chosen").waitFor();
});

test("a new custom word is added to the stored list, not to the one shown", async (page) => {
  page.reply("update_custom_words", null);
  await open_workspace(page, { refuse: { get_user_profile: "settings store unavailable" } });
  // The list could not be shown; the add reads it again first.
  await page.reply("get_user_profile", { learned_terms: ["Kubernetes", "Zed"], auto_synced_count: 0 });
  await page.get_by_label("New word").fill("Acme");
  await page.keyboard().press("Enter");
  await page.wait_for_call("update_custom_words", { words: ["Kubernetes", "Zed", "Acme"] });
  // A word already there (in any case) is not sent twice.
  await page.reply("get_user_profile", { learned_terms: ["Kubernetes", "Zed", "Acme"], auto_synced_count: 0 });
  await page.get_by_label("New word").fill("acme");
  await page.keyboard().press("Enter");
  await page.expect_message("“acme” is already in the list.");
  assert.equal((await page.calls("update_custom_words")).length, 1);
});

test("an import and the weekly report show they are running", async (page) => {
  await open_workspace(page);
  await page.hold("import_dictionary");
  await page.get_by_label("Dictionary to import (JSON)").fill("[]");
  await page.get_by_role("button", { name: "Import", exact: true }).click();
  await page.page.waitForFunction(() => [...document.querySelectorAll("button")].some((b) => b.textContent === "Import" && b.disabled));
  await page.release("import_dictionary", null);
  await page.expect_message("Imported: the dictionary now holds 2 entries");
  await page.hold("get_weekly_report");
  await group(page, "Weekly report").getByRole("button", { name: "Refresh" }).click();
  await group(page, "Weekly report").getByText("Loading…").waitFor();
  await page.release("get_weekly_report", fixture("weekly_report.json"));
  await group(page, "Weekly report").getByText(/Dictations this week\s*14/).waitFor();
});
