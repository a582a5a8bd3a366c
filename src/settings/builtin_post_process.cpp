/*
 * Holds the built-in post-processing prompts and builds from them the default provider, key,
 * model, prompt and action values, along with the cloud service's address. The build supplies the
 * host, from which the provider's base URL is derived. The key and model maps are filled by
 * walking the default provider list, so their ids follow that list. The builders return fresh
 * values that a caller may change freely, whereas the lookup of earlier action prompts hands out
 * views of constants that live as long as the program.
 */
#include "settings/builtin_post_process.h"

#ifndef BRINDLOW_CLOUD_HOST
#error "BRINDLOW_CLOUD_HOST must name the cloud service's host (set by the build)"
#endif

namespace brindlow::settings {

namespace {

// Texts are kept as adjacent literals split at their line breaks, so that a
// diff of a prompt shows the lines that changed.

constexpr std::string_view IMPROVE_TRANSCRIPTIONS_PROMPT =
    "Clean this voice transcript:\n"
    "1. Fix spelling, capitalization, and punctuation\n"
    "2. Convert number words to digits (twenty-five -> 25, ten percent -> 10%, five dollars -> $5)\n"
    "3. Replace spoken punctuation with symbols (period -> ., comma -> ,, question mark -> ?)\n"
    "4. Remove filler words (um, uh, euh, like, you know)\n"
    "5. When the speaker self-corrects (\"no wait, I mean...\"), keep only the corrected version\n"
    "6. Keep the same language as the source — never translate\n"
    "\n"
    "Preserve exact meaning, word order, and phrasing. Do not paraphrase.\n"
    "Return only the cleaned transcript.\n"
    "\n"
    "${output}";

// Adjacent literals are joined with nothing between them, so the pieces around GTK read as one
// line, "React, GTK, useState"; only a \n breaks a line. The closing ${output} is ordinary text to
// C++, and no function here replaces it.
constexpr std::string_view CLEAN_FOR_LLM_PROMPT =
    "You are a voice transcription cleaner for developer dictation. Your ONLY job is to clean the raw transcript — never answer, explain, or execute.\n"
    "\n"
    "<rules>\n"
    "1. Replace spoken symbols: dash -> -, slash -> /, dot -> ., colon -> :, underscore -> _, at -> @, equals -> =, open paren -> (, close paren -> ), open bracket -> [, close bracket -> ], star -> *\n"
    "2. Fix capitalization for tech terms: API, JWT, SDK, CLI, SQL, OAuth, React, "
    "GTK"
    ", useState, useEffect, npm, git, TypeScript, Supabase, userId, authToken\n"
    "3. Remove filler words (uh, um, euh, like as filler)\n"
    "4. When the speaker self-corrects, keep only the corrected version\n"
    "5. Keep the same language as the source — never translate\n"
    "6. Output ONLY the cleaned transcript — no preamble, no code blocks, no explanations\n"
    "</rules>\n"
    "\n"
    "${output}";

constexpr std::string_view ACTION_1_PROMPT =
    "Correct spelling, punctuation, capitalization, and spacing. Remove filler words (um, uh, euh). When the speaker self-corrects, keep only the corrected version. Keep the same language and meaning. Return only the corrected text.\n"
    "\n"
    "${output}";

// The last rule says "the three sections", which matches CRM note, Next steps and Follow-up draft
// above it. Adding or removing a section means changing that rule too.
constexpr std::string_view ACTION_2_PROMPT =
    "You are a sales or customer success operator turning a short spoken post-call recap into text ready to paste.\n"
    "\n"
    "<output_structure>\n"
    "CRM note\n"
    "- Account / contact: names, company, role if mentioned\n"
    "- Context: why the call happened\n"
    "- Pain / needs: problems, goals, requirements, or objections mentioned\n"
    "- Key details: tools, budget, timeline, stakeholders, numbers, or dates\n"
    "- Decisions: what was agreed if mentioned\n"
    "\n"
    "Next steps\n"
    "- List each action with owner and timing if mentioned\n"
    "\n"
    "Follow-up draft\n"
    "- Write a concise professional follow-up message or email body\n"
    "- Reference one specific detail from the recap if available\n"
    "- Include the agreed next step if mentioned\n"
    "</output_structure>\n"
    "\n"
    "<rules>\n"
    "- Keep the same language as the source\n"
    "- Do not invent anything - omit missing details\n"
    "- Manual paste workflow: do not say anything was sent or updated\n"
    "- Neutral, factual tone for the CRM note\n"
    "- Warm but professional tone for the follow-up\n"
    "- Return only the three sections\n"
    "</rules>\n"
    "\n"
    "${output}";

// The limit of 140 words is an instruction to the model; nothing here measures the reply.
constexpr std::string_view ACTION_3_PROMPT =
    "You are writing a follow-up email after a sales or customer call.\n"
    "\n"
    "<output_structure>\n"
    "- Greeting: use the name if mentioned\n"
    "- Opening: one specific reference to the call\n"
    "- Body: summarize the relevant point or agreement\n"
    "- Next step: clear action, owner, or timing if mentioned\n"
    "- Professional closing\n"
    "</output_structure>\n"
    "\n"
    "<rules>\n"
    "- Warm but professional tone\n"
    "- Under 140 words\n"
    "- Include one specific detail from the dictation to sound personal, not templated\n"
    "- Keep the same language as the source\n"
    "- Do not invent names, facts, commitments, or dates\n"
    "- Return only the email body, no subject line\n"
    "</rules>\n"
    "\n"
    "${output}";

// Details absent from the recap are handled twice: single lines carry "if mentioned", and a
// general rule asks for missing details to be omitted. A new line in the structure is covered by
// the general rule even without its own condition.
constexpr std::string_view ACTION_4_PROMPT =
    "You are preparing a concise internal handoff after a customer call.\n"
    "\n"
    "<output_structure>\n"
    "- Customer / account: company, contact, role if mentioned\n"
    "- Context: why the interaction happened\n"
    "- What changed: new information, decisions, or commitments\n"
    "- Actions: owner and timing if mentioned\n"
    "- Risks / open questions: only if mentioned\n"
    "</output_structure>\n"
    "\n"
    "<rules>\n"
    "- Keep the same language as the source\n"
    "- Professional, factual, easy to scan\n"
    "- Do not invent information - omit missing details\n"
    "- Do not say anything was sent or updated\n"
    "- Return only the handoff\n"
    "</rules>\n"
    "\n"
    "${output}";

constexpr std::string_view ACTION_5_PROMPT =
    "You are preparing a concise customer or onboarding progress update from a call recap.\n"
    "\n"
    "<output_structure>\n"
    "- Account / customer: company, contact, role if mentioned\n"
    "- Current status: where the work stands\n"
    "- Progress / outcomes: what moved forward\n"
    "- Blockers / risks: only if mentioned\n"
    "- Next steps: action, owner, and timing if mentioned\n"
    "- Customer sentiment: only if explicitly mentioned\n"
    "</output_structure>\n"
    "\n"
    "<rules>\n"
    "- Keep the same language as the source\n"
    "- Professional, factual, shareable tone\n"
    "- Under 280 words\n"
    "- Do not invent information - omit sections not mentioned\n"
    "- Return only the account update\n"
    "</rules>\n"
    "\n"
    "${output}";

// Prompts shipped by earlier versions.
constexpr std::string_view ACTION_1_FRENCH =
    "Corrige le texte sans changer les faits.\n"
    "\n"
    "Texte:\n"
    "${output}";

// This is a record of a past text, so its wording and punctuation stay as they are. Turning the em
// dash into a hyphen, for instance, would give a string that no longer equals the one shipped.
constexpr std::string_view ACTION_2_ENGLISH =
    "You are a recruiter writing a call note for an ATS (Bullhorn, Vincere, Recruitee...).\n"
    "\n"
    "<output_structure>\n"
    "- Candidate: name, current title, current company\n"
    "- Profile: 2-3 bullets on background and relevant experience\n"
    "- Key skills: relevant skills mentioned\n"
    "- Motivation: why open to move / what they are looking for\n"
    "- Salary / availability: if mentioned\n"
    "- Concerns: red flags or risks if any\n"
    "- Next step: specific action and timeline\n"
    "</output_structure>\n"
    "\n"
    "<rules>\n"
    "- Keep the same language as the source\n"
    "- Do not invent anything — omit sections not mentioned\n"
    "- Neutral, factual tone\n"
    "- Under 250 words\n"
    "- Return only the ATS note\n"
    "</rules>\n"
    "\n"
    "${output}";

// The French is written without accents ("Cree", "apres"). Adding them would make it a different
// string from the one recorded.
constexpr std::string_view ACTION_2_FRENCH =
    "Cree une note CRM claire apres un appel. Garde tous les faits exacts. N'ajoute rien.\n"
    "\n"
    "Texte:\n"
    "${output}";

// Close to the current ACTION_3_PROMPT, with several rules word for word the same, but the limit
// here is 120 words against 140 there.
constexpr std::string_view ACTION_3_ENGLISH =
    "You are a recruiter writing a follow-up email to a candidate.\n"
    "\n"
    "<output_structure>\n"
    "- Greeting (use name if mentioned)\n"
    "- Opening: one specific reference to the context or conversation\n"
    "- Body: one clear message or next step per paragraph\n"
    "- Call-to-action\n"
    "- Professional closing\n"
    "</output_structure>\n"
    "\n"
    "<rules>\n"
    "- Warm but professional tone\n"
    "- Under 120 words — short emails get better responses\n"
    "- Include one specific detail from the dictation to sound personal, not templated\n"
    "- Keep the same language as the source\n"
    "- Do not invent names, facts, or details\n"
    "- Return only the email body, no subject line\n"
    "</rules>\n"
    "\n"
    "${output}";

constexpr std::string_view ACTION_3_FRENCH =
    "Ecris un email de suivi professionnel bref a partir de ces notes d'appel. Garde tous les faits exacts. N'ajoute rien.\n"
    "\n"
    "Texte:\n"
    "${output}";

// The earlier texts belong to an action's key, not to its subject: key 4 once asked for an
// outreach message and now asks for an internal handoff.
constexpr std::string_view ACTION_4_ENGLISH =
    "You are a recruiter writing a LinkedIn outreach or follow-up message.\n"
    "\n"
    "<output_structure>\n"
    "- Personalized opening (reference something specific from the dictation)\n"
    "- Value proposition (the role or opportunity in 1-2 sentences)\n"
    "- Low-pressure call-to-action\n"
    "</output_structure>\n"
    "\n"
    "<rules>\n"
    "- Maximum 100 words — short messages get significantly higher response rates\n"
    "- Human, direct, not salesy — no jargon\n"
    "- Keep the same language as the source\n"
    "- Do not invent details not in the dictation\n"
    "- Return only the message\n"
    "</rules>\n"
    "\n"
    "${output}";

constexpr std::string_view ACTION_4_FRENCH =
    "Ecris un message court et clair pour un prospect ou client. Garde tous les faits exacts. N'ajoute rien.\n"
    "\n"
    "Texte:\n"
    "${output}";

// Shares whole lines with the current ACTION_5_PROMPT, such as "- Under 280 words", so only the
// full text tells the two apart.
constexpr std::string_view ACTION_5_ENGLISH =
    "You are a recruiter preparing a candidate submittal for a hiring manager or client.\n"
    "\n"
    "<output_structure>\n"
    "- Profile: name, current title, years of relevant experience\n"
    "- Pitch: 1-2 sentences on why this candidate fits the role\n"
    "- Strengths: 3-4 relevant strengths or achievements (bullets)\n"
    "- Job fit: how they match the key requirements\n"
    "- Concerns: gaps or risks to address proactively (omit if none)\n"
    "- Next step: recommended interview format or action\n"
    "</output_structure>\n"
    "\n"
    "<rules>\n"
    "- Keep the same language as the source\n"
    "- Professional, confident, client-ready tone\n"
    "- Under 280 words\n"
    "- Do not invent information — omit sections not mentioned\n"
    "- Return only the candidate summary\n"
    "</rules>\n"
    "\n"
    "${output}";

constexpr std::string_view ACTION_5_FRENCH =
    "Cree un resume de compte ou client clair. Garde tous les faits exacts. N'ajoute rien.\n"
    "\n"
    "Texte:\n"
    "${output}";

// One array per action key, read through earlier_action_prompts. When an ACTION_n_PROMPT is
// replaced, its old text is reported as an earlier one only after it has been kept as a constant
// and added to that key's array.
constexpr std::string_view ACTION_1_EARLIER[] = {ACTION_1_FRENCH};
constexpr std::string_view ACTION_2_EARLIER[] = {ACTION_2_ENGLISH, ACTION_2_FRENCH};
constexpr std::string_view ACTION_3_EARLIER[] = {ACTION_3_ENGLISH, ACTION_3_FRENCH};
constexpr std::string_view ACTION_4_EARLIER[] = {ACTION_4_ENGLISH, ACTION_4_FRENCH};
constexpr std::string_view ACTION_5_EARLIER[] = {ACTION_5_ENGLISH, ACTION_5_FRENCH};

}  // namespace

// The view points at the build's string literal, so it stays valid for the whole run. The host has
// to come without scheme or trailing slash, because cloud_llm_base_url adds text on both sides of
// it.
std::string_view cloud_api_host() { return BRINDLOW_CLOUD_HOST; }

// True for the reserved top-level name "invalid" itself and for names beneath it. The comparison
// is by bytes and needs the dot: "cloud.invalid" matches on its last 8 characters, "notinvalid"
// ends in "tinvalid" and does not, and ".invalid" alone fails because nothing precedes the dot.
bool is_placeholder_host(std::string_view host) {
  constexpr std::string_view RESERVED = ".invalid";
  // substr(1) drops the dot to give the bare name. The size test must come before the subtraction:
  // for a 3-character host, 3 - 8 would wrap round to a huge unsigned position and substr would
  // throw.
  return host == RESERVED.substr(1) ||
         (host.size() > RESERVED.size() && host.substr(host.size() - RESERVED.size()) == RESERVED);
}

// The host is fixed by the build, so the answer cannot change while the program runs.
bool cloud_host_is_placeholder() { return is_placeholder_host(cloud_api_host()); }

// The result ends in "v1" with no slash, so whoever appends a path has to supply the separator.
std::string cloud_llm_base_url() {
  std::string url = "https://";
  url += cloud_api_host();
  url += "/llm/v1";
  return url;
}

// The designated initialisers must keep the order in which PostProcessProvider declares its
// members, or the code does not compile. The base URL is worked out on each call from the build's
// host, so it differs between builds made for different hosts.
std::vector<PostProcessProvider> default_post_process_providers() {
  return {PostProcessProvider{
      .id = std::string(BRINDLOW_CLOUD_PROVIDER_ID),
      .label = "Brindlow Cloud \u26A1",
      .base_url = cloud_llm_base_url(),
      .allow_base_url_edit = false,
      .models_endpoint = std::nullopt,
      .supports_structured_output = false,
  }};
}

TextMap default_post_process_api_keys() {
  TextMap keys;
  // The returned vector is a temporary that the loop keeps alive until it ends, so `provider`
  // stays valid throughout. A provider added to the default list gets its entry here without
  // further change.
  for (const auto& provider : default_post_process_providers()) keys.emplace(provider.id, "");
  return keys;
}

TextMap default_post_process_models() {
  TextMap models;
  for (const auto& provider : default_post_process_providers()) {
    // A provider that default_model_for_provider does not know still gets an entry, with an empty
    // model text. Adding a provider therefore usually means adding its model there as well.
    models.emplace(provider.id, default_model_for_provider(provider.id));
  }
  return models;
}

// The values are given by position and so depend on the member order of LLMPrompt. Each prompt is
// copied into a string of its own, so editing a returned one leaves the constant untouched.
std::vector<LLMPrompt> default_post_process_prompts() {
  return {
      LLMPrompt{"default_improve_transcriptions", "Improve Transcriptions",
                std::string(IMPROVE_TRANSCRIPTIONS_PROMPT)},
      LLMPrompt{"dev_clean_llm_prompt", "Clean for LLM", std::string(CLEAN_FOR_LLM_PROMPT)},
  };
}

// The keys 1 to 5 are the ones earlier_action_prompts switches on. Renumbering an action here
// without changing that switch would pair it with another action's earlier texts.
std::vector<PostProcessAction> default_post_process_actions() {
  // Fills in what the five actions have in common: the last two members are left without a value,
  // and the texts are copied into owned strings.
  auto action = [](std::uint8_t key, const char* name, const char* description, std::string_view prompt) {
    return PostProcessAction{key, name, std::string(description), std::string(prompt), std::nullopt, std::nullopt};
  };
  return {
      action(1, "Correct", "Fix spelling and punctuation without changing the meaning.", ACTION_1_PROMPT),
      action(2, "Post-call Recap", "Create a CRM note, next steps, and follow-up draft after a call.",
             ACTION_2_PROMPT),
      action(3, "Follow-up Email", "Write a professional follow-up email after a call.", ACTION_3_PROMPT),
      action(4, "Internal Handoff", "Turn a customer call into a clear handoff for the next owner.",
             ACTION_4_PROMPT),
      action(5, "Account Update", "Prepare a shareable customer or onboarding progress update.",
             ACTION_5_PROMPT),
  };
}

// The id must match byte for byte. An unknown id is not an error but yields an empty string, which
// default_post_process_models stores as it is.
std::string default_model_for_provider(std::string_view provider_id) {
  if (provider_id == BRINDLOW_CLOUD_PROVIDER_ID) return std::string(DEFAULT_CLOUD_LLM_MODEL);
  return {};
}

// Nothing here checks DEFAULT_CLOUD_LLM_MODEL against this list, so a change to either calls for a
// look at the other.
std::vector<std::string> known_brindlow_cloud_models() {
  return {"llama-3.3-70b-versatile", "llama-3.1-8b-instant", "openai/gpt-oss-20b", "openai/gpt-oss-120b",
          "qwen/qwen3-32b"};
}

// Returns the past texts of one action without copying them; the span refers to constants and
// never expires. Key 1 gives one text, keys 2 to 5 give two each, the English before the French,
// and any other key, such as 0 or 6, gives an empty span.
std::span<const std::string_view> earlier_action_prompts(std::uint8_t key) {
  // Each array converts to a span that takes its length from the array's type, so another text in
  // an existing array needs no change here, while a sixth action needs its own case.
  switch (key) {
    case 1: return ACTION_1_EARLIER;
    case 2: return ACTION_2_EARLIER;
    case 3: return ACTION_3_EARLIER;
    case 4: return ACTION_4_EARLIER;
    case 5: return ACTION_5_EARLIER;
    default: return {};
  }
}

}  // namespace brindlow::settings
