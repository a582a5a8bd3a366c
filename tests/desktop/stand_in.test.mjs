// The stand-in itself: it answers only what the core serves, so a page that
// misspells a command or an argument key fails its test instead of passing
// against an answer the running application would never give.
import { readFileSync } from "node:fs";
import { test, assert, contract_commands } from "./harness.mjs";

test("the contract's commands and keys are read from its table rows", async () => {
  const commands = contract_commands();
  // Every line of the section is one row: none is dropped or merged.
  const lines = readFileSync(new URL("../app/data/command_contract.txt", import.meta.url), "utf8").split("\n");
  const start = lines.indexOf("# table rows");
  const end = lines.findIndex((line, i) => i > start && line.startsWith("#"));
  const rows = lines.slice(start + 1, end).filter((line) => line.trim());
  assert.equal(Object.keys(commands).length, rows.length);
  assert.ok(rows.length > 0);
  assert.deepEqual(commands.change_post_process_api_key_setting, ["providerId", "apiKey"]);
  assert.deepEqual(commands.change_audio_feedback_volume_setting, ["volume"]);
  assert.deepEqual(commands.get_history_entries, []);
});

test("a name or key the core lacks is refused and recorded; a known one is answered", async (page) => {
  page.reply("reset_binding", null);
  await page.open();
  const outcomes = await page.page.evaluate(async () => {
    const settle = (p) => p.then((value) => ({ value }), (error) => ({ error: String(error) }));
    return [
      await settle(window.brindlow.invoke("get_histroy_entries", {})),
      await settle(window.brindlow.invoke("reset_binding", { bindingId: "x" })),
      await settle(window.brindlow.invoke("reset_binding", { id: "x" })),
    ];
  });
  assert.deepEqual(outcomes, [
    { error: "unknown to the core: get_histroy_entries: no such command" },
    { error: "unknown to the core: reset_binding: no argument bindingId" },
    { value: null },
  ]);
  assert.deepEqual(await page.unknown_to_core(),
                   ["get_histroy_entries: no such command", "reset_binding: no argument bindingId"]);
  // Seen: the run's own check after the test must not count them again.
  await page.page.evaluate(() => { window.__unknown.length = 0; });
});

test("a test that sets up an answer for a name the core lacks stops at once", async (page) => {
  assert.throws(() => page.reply("get_histroy_entries", []), /get_histroy_entries, which the core does not serve/);
  assert.throws(() => page.hold("no_such_command"), /no_such_command/);
});
