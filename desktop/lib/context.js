// What a section gets to talk to the core. Every command goes through
// `invoke`: a failure shows the command's own message in the page's message
// area and rejects, so no section can claim a success the core did not
// answer. Event listeners a section adds end with the section.

export function command_error_text(error) {
  if (typeof error === "string") return error;
  if (error && typeof error.message === "string") return error.message;
  try {
    return JSON.stringify(error);
  } catch {
    return String(error);
  }
}

export function make_context({ bridge, messages, language, translate, navigate, settings }) {
  const unlisten = [];
  const ctx = {
    lang: language,
    t: translate,
    // Resolves with the answer; on failure shows the message and rejects
    // with an Error holding it.
    async invoke(name, args) {
      try {
        return await bridge.invoke(name, args);
      } catch (error) {
        const text = command_error_text(error);
        messages.error(text, name);
        throw new Error(text);
      }
    },
    // For calls whose failure the section shows in place of its own.
    async invoke_quietly(name, args) {
      try {
        return await bridge.invoke(name, args);
      } catch (error) {
        throw new Error(command_error_text(error));
      }
    },
    listen(event, callback) {
      const stop = bridge.listen(event, (message) => callback(message.payload));
      unlisten.push(stop);
      return stop;
    },
    // Tells the core something the page did (no answer comes back).
    emit(event, payload) {
      bridge.emit(event, payload === undefined ? null : payload);
    },
    notify(text) {
      messages.notice(text);
    },
    report(text) {
      messages.error(text);
    },
    navigate,
    // Runs when the section goes (another section is shown).
    on_close(callback) {
      unlisten.push(callback);
    },
    // The settings as last read from the core, and a fresh read after a
    // change; sections read through these rather than keeping copies.
    settings: () => settings.current,
    refresh_settings: () => settings.refresh(),
    // Runs `callback` after each fresh read of the settings while the
    // section is shown, whoever asked for the read.
    follow_settings(callback) {
      unlisten.push(settings.follow(callback));
    },
    // A setter, then the settings read again, so every control shows what
    // the core stored.
    async change_setting(command, args) {
      const answer = await ctx.invoke(command, args);
      await settings.refresh();
      return answer;
    },
    _close() {
      for (const stop of unlisten.splice(0)) {
        try {
          stop();
        } catch {
          // One failing clean-up must not keep the others from running.
        }
      }
    },
  };
  return ctx;
}
