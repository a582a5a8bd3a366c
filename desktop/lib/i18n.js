// The page's texts follow the interface language the tray menu follows:
// French when `app_language` names it, English otherwise.
export const LANGUAGES = ["en", "fr"];

export function page_language(app_language) {
  const code = String(app_language || "").toLowerCase().split(/[-_]/)[0];
  return LANGUAGES.includes(code) ? code : "en";
}

// texts: { en: { key: "…{name}…" }, fr: { … } }. A key missing in French
// falls back to English, a key missing everywhere shows itself, so a gap is
// visible rather than blank.
export function translator(texts, language) {
  return (key, params = {}) => {
    const template = (texts[language] && texts[language][key]) ?? (texts.en && texts.en[key]) ?? key;
    return template.replace(/\{(\w+)\}/g, (whole, name) => (name in params ? String(params[name]) : whole));
  };
}
