// The agent card: the question asked and the answer, or why there is none.
window.brindlow.listen("agent-response", (event) => {
  const payload = event.payload || {};
  document.getElementById("question").textContent = payload.question || "";
  const pending = payload.response == null && payload.error == null;
  document.getElementById("response").textContent = pending ? "…" : (payload.response || "");
  document.getElementById("error").textContent = payload.error || "";
});
