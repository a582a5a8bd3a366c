const out = document.getElementById("out");
window.brindlow.listen("ping", (event) => window.brindlow.emit("pong", event.payload));
// Whether the event came in a program compiled for it alone: then the
// engine's stack ends in that program's "global code".
window.brindlow.listen("how-delivered", (event) => window.brindlow.emit("delivered", {
  payload: event.payload, own_program: new Error().stack.includes("global code") }));
(async () => {
  try {
    const answer = await window.brindlow.invoke("echo", { text: "h\u00e9llo" });
    out.textContent = "answer: " + JSON.stringify(answer);
    window.brindlow.emit("answered", { answer });
  } catch (error) {
    window.brindlow.emit("answered", { error });
  }
  try {
    await window.brindlow.invoke("echo", { text: 5 });
  } catch (error) {
    window.brindlow.emit("rejected", { error });
  }
  try {
    await window.brindlow.invoke("no_such_command");
  } catch (error) {
    window.brindlow.emit("unknown", { error });
  }
  try {
    // Half of an emoji, as a slice of the text leaves it.
    const answer = await window.brindlow.invoke("echo", { text: "cut " + "\u{1F600}".slice(0, 1) });
    window.brindlow.emit("cut", { answer });
  } catch (error) {
    window.brindlow.emit("cut", { error });
  }
  try {
    await window.brindlow.invoke("fail_badly");
  } catch (error) {
    window.brindlow.emit("failed_badly", { error });
  }
  document.title = "bridge ready";
})();
