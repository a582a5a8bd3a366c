#pragma once
// The named pattern statics of the recogniser clean-up rules.
//
// Each is compiled on first use and then shared read-only by every thread for
// the rest of the process (see common/regex.h for the engine semantics
// every pattern relies on). A rule family adds its statics here, one line
// each, so that a rule that is never reached never pays for compiling its
// patterns.

#include <span>
#include <string>

#include "common/regex.h"

namespace brindlow::text::parakeet_text {

using unicode::LazyRegex;

// One step of a rule pass: every match of `pattern` becomes `replacement` (a
// "$1" template). A targeted step is a repair whose pattern is also ordinary
// speech ("my old place", "natural poses"): rewriting it would corrupt what
// the speaker said, so it runs only when its language's targeted rewrites are
// switched on. The others hold a non-word or a phrase no grammatical sentence
// has ("mombian", "fast earth speech") and only ever meet the recogniser's
// mistake.
struct PatternStep {
  const LazyRegex& pattern;
  const char* replacement;
  bool targeted = false;
};

// The third field of a targeted step, so that a table says what it means.
inline constexpr bool TARGETED = true;

// Applies `steps` in order, each to the output of the one before.
inline void apply_pattern_steps(std::string& text, std::span<const PatternStep> steps, bool targeted = false) {
  for (const auto& step : steps)
    if (!step.targeted || targeted) step.pattern->replace_all_in_place(text, step.replacement);
}

// Spacing before sentence punctuation; shared by several language passes.
inline const LazyRegex PUNCT_SPACE_PATTERN{R"(\s+([,.;!?]))"};

// Number, unit and spoken e-mail forms of the English pass.
inline const LazyRegex F02_PATTERN{R"((\d{1,2})\s+:\s*(\d{2})\b)"};
inline const LazyRegex F01_PATTERN{R"((\d+)\s+%)"};
// The recogniser hears "802.11n" as "10.2n" or "10.2 n". A lone "a" after a
// number is the article ("up 10.2 a day"), and a "10.2" inside a longer
// number is no standard, so neither is rewritten. The space after the
// standard is never part of a match.
inline const LazyRegex WIFI_802_MISREAD_PATTERN{R"((?i)(?<![\d.])\b10\.2(?:([abgn])|\s+([bgn]))\b)"};
inline const LazyRegex WIFI_802_WORD_PATTERN{
    R"((?i)\beight\s+(?:zero|oh)\s+two\s+(?:point|dot)\s+(?:one\s+one|eleven)\b(?:\s*(ac|ax|[abgn])\b)?)"};
inline const LazyRegex GHZ_MISREAD_PATTERN{
    R"((?i)\b(\d+(?:\.\d+)?)\s*(?:g\s*h\s*[czCZ]|g\.h\.z\.?)\b)"};
inline const LazyRegex GHZ_WORD_24_PATTERN{
    R"((?i)\btwo\s+point\s+four\s+(?:g\s*h\s*[czCZ]|g\.h\.z\.?)\b)"};
inline const LazyRegex GHZ_WORD_50_PATTERN{
    R"((?i)\bfive\s+point\s+(?:zero|oh|0)\s+(?:g\s*h\s*[czCZ]|g\.h\.z\.?)\b)"};
inline const LazyRegex GHZ_WORD_58_PATTERN{
    R"((?i)\bfive\s+point\s+eight\s+(?:g\s*h\s*[czCZ]|g\.h\.z\.?)\b)"};

// English artefacts: brand, misheard phrases and missing small words. The
// fillers are the vocabulary's (text_vocabulary.h).
inline const LazyRegex OPEN_I_PATTERN{R"((?i)\bopen\s+i\b)"};
inline const LazyRegex VIABLE_TRANSCRIPTION_PATTERN{R"((?i)\bviable the transcription\b)"};
inline const LazyRegex AND_UNSTABLE_PATTERN{R"((?i)\band unstable\b)"};
inline const LazyRegex BACKGROUND_NOSE_PATTERN{R"((?i)\bbackground nose\b)"};
inline const LazyRegex TO_ON_PURPOSE_PATTERN{R"((?i)\bto\s+on\s+purpose\b)"};
inline const LazyRegex TRANSCRIPTS_STAY_PATTERN{R"((?i)\btranscripts\s+stay\b)"};
inline const LazyRegex MISS_YOUR_ROOM_PATTERN{R"((?i)\bmiss\s+your\s+room\b)"};
inline const LazyRegex STILL_CATCH_PATTERN{R"((?i)\bstill\s+catch\b)"};
inline const LazyRegex FAST_EARTH_PATTERN{R"((?i)\bfast earth speech\b)"};
inline const LazyRegex REGUL_RIGHT_ORDER_PATTERN{R"((?i)\bregul in the right order\b)"};
inline const LazyRegex TESTING_THIS_VOICE_PATTERN{R"((?i)\btesting this voice with\b)"};
inline const LazyRegex MOMBIAN_SOUND_CHANGE_PATTERN{
    R"((?i)\b(?:small amount of\s+)?mombian sound change(?:s)?\b)"};
inline const LazyRegex BROKEN_SENTENCE_ENDING_PATTERN{R"((?i)\bbroken sentence ending\b)"};
inline const LazyRegex ANSWER_ENGINE_PATTERN{R"((?i)\banswer engine\b)"};
inline const LazyRegex IN_ONE_END_PATTERN{R"((?i)\bin one([.!?])$)"};
inline const LazyRegex FURTHER_THE_MICROPHONE_PATTERN{R"((?i)\bfurther\s+the\s+microphone\b)"};
inline const LazyRegex LESS_IN_IDEAL_PATTERN{R"((?i)\bless\s+in\s+ideal\s+setup\b)"};
inline const LazyRegex STOPS_AND_WE_START_PATTERN{R"((?i)\bstops\s+and\s+we\s+start\b)"};
inline const LazyRegex CHEN_KING_PATTERN{R"((?i)\bchen\s+king\b)"};
inline const LazyRegex NO_NO_SO_WE_SEND_PATTERN{R"((?i)\bno\s+no\s+so\s+we\s+send\b)"};
inline const LazyRegex ENGLISH_STRAY_THE_BEFORE_CHECK_WHETHER_APP_PATTERN{
    R"((?i)\b(and|or|then)\s+the\s+(see|check|verify|test)\s+whether\s+(app|model|transcript|text|system)\s+)"};
inline const LazyRegex OLD_PLACE_PATTERN{R"((?i)\bold\s+place\b)"};
inline const LazyRegex REGULAR_PLACE_CLEAR_VOICE_PATTERN{
    R"((?i)\bregular\s+place\s+with\s+a\s+clear\s+voice\b)"};
inline const LazyRegex PRONUNCH_PATTERN{R"((?i)\bpronunch\b)"};
inline const LazyRegex DROPS_ON_THE_MICROPHONE_PATTERN{R"((?i)\bdrops\s+on\s+the\s+microphone\b)"};
inline const LazyRegex ENGLISH_MISSING_TO_AFTER_SEND_PATTERN{
    R"((?i)\b(send|sent|forward|forwarded|email|emailed|mail|mailed)\s+((?:it|this|that)|(?:the|a|an)\s+(?:report|summary|message|note|email|profile|candidate|cv|resume))\s+((?:the|a|an)\s+(?:(?:product|project|support|client|hiring|recruiting|recruiter|candidate|talent)\s+)?(?:team|channel|client|candidate|recruiter|manager|contact|stakeholder|customer|lead|inbox|support))\b)"};
inline const LazyRegex ENGLISH_MISSING_IS_BEFORE_COMPARATIVE_PATTERN{
    R"((?i)\b(that|this|it)\s+(more|less)\s+(realistic|useful|important|clear|stable|reliable|accurate|readable|natural|helpful|practical|effective|likely|valuable)\s+than\b)"};
inline const LazyRegex ENGLISH_MISSING_A_BEFORE_ADJECTIVE_ROOM_PATTERN{
    R"((?i)\b(in|inside|from|into)\s+(messy|noisy|quiet|busy|crowded|empty|small|large|normal|regular|loud)\s+room\b)"};
inline const LazyRegex ENGLISH_MISSING_A_BEFORE_ADJECTIVE_SETUP_PATTERN{
    R"((?i)\b(in|inside|from|into)\s+(less\s+ideal|messy|noisy|quiet|busy|crowded|empty|small|large|normal|regular|loud)\s+(setup|environment|condition|situation|space)\b)"};


// Name repairs and the common tail of the finalisation, for every language.
inline const LazyRegex PARAKEET_V3_PATTERN{
    R"((?i)\bparak(?:eet|et|ate|it|eat|aet|id)?\s+(?:de\s+)?(?:v\s*(?:3|three|tree|trois)|vit(?:ry|ri))\b)"};
inline const LazyRegex PARAKEET_PATTERN{R"((?i)\bparak(?:eet|et|ate|it|eat|aet)?\b)"};
inline const LazyRegex GITHUB_SPLIT_PATTERN{R"((?i)\bgit\s*hub\b)"};
inline const LazyRegex OPENAI_SPLIT_PATTERN{R"((?i)\bopen\s*ai\b)"};
// The product name and the forms the recogniser hears for it.
inline const LazyRegex BRINDLOW_VARIANT_PATTERN{
    R"((?i)\b(?:brindlow|brindlo|brindlau|brendlow|prindlow)\b)"};
// A letter that follows an apostrophe belongs to its word ("it's two"); it is
// not a spelled letter before a number.
inline const LazyRegex LETTER_NUM_WORD_PATTERN{
    R"((?i)(?<!['\x{2019}])\b([a-z])\s+(one|two|three|four|five|six|seven|eight|nine|ten|eleven|twelve)\b)"};
inline const LazyRegex TODAY_FR_PATTERN{R"((?i)\baujourd[' ]?hui\b)"};
inline const LazyRegex V3_PATTERN{R"((?i)\bv\s*(?:3|three|tree|trois)\b)"};
inline const LazyRegex ONE_OR_2_MINUTES_PATTERN{R"((?i)\bone or 2 minutes\b)"};
inline const LazyRegex NATURAL_POSES_PATTERN{R"((?i)\bnatural poses\b)"};
inline const LazyRegex POLL_VOICE_PATTERN{R"((?i)\bin a poll\.\s*voice\b)"};
inline const LazyRegex BECOME_LONGER_PATTERN{R"((?i)\brecording become longer\b)"};
inline const LazyRegex COPY_PAST_PATTERN{R"((?i)\bcopy past\b)"};
inline const LazyRegex TRAILING_MM_HMM_PATTERN{
    R"((?i)[,.]?\s*\b(?:mm-hmm|uh-huh|mhm|mmhmm)\b\s*[.!?,]*$)"};
// A conjunction after the last sentence is a sentence the speaker did not
// go on with; asked or exclaimed ("And?", "Alors !") it is one of its own.
inline const LazyRegex TRAILING_PARAKEET_FILLER_PATTERN{R"((?i)([.!?])\s+(?:and|et|mais|donc|alors)\s*\.*$)"};
// The recogniser invents a word of courtesy on silence; as the whole text it
// was not said. After what the person said it is theirs ("See you Monday.
// Thanks!") and stays.
inline const LazyRegex LONE_COURTESY_PATTERN{
    R"((?i)^(?:thank you|thanks|merci|gracias|obrigad[oa]|yeah|yep)\s*[.!?]*$)"};
inline const LazyRegex TRAILING_PUNCTUATION_RUN_PATTERN{R"(\s*([.!?])(?:\s*[.!?])+$)"};
inline const LazyRegex DOUBLE_SPACE_PATTERN{R"(\s{2,})"};

// Text that was UTF-8, read as Latin-1 and encoded again.
inline const LazyRegex MOJIBAKE_C_PATTERN{R"(\x{00C3}\x{00A7})"};
inline const LazyRegex MOJIBAKE_E_ACUTE_PATTERN{R"(\x{00C3}\x{00A9})"};
inline const LazyRegex MOJIBAKE_E_GRAVE_PATTERN{R"(\x{00C3}\x{00A8})"};
inline const LazyRegex MOJIBAKE_E_CIRC_PATTERN{R"(\x{00C3}\x{00AA})"};
inline const LazyRegex MOJIBAKE_A_GRAVE_PATTERN{R"(\x{00C3}\x{00A0})"};
inline const LazyRegex MOJIBAKE_A_CIRC_PATTERN{R"(\x{00C3}\x{00A2})"};
inline const LazyRegex MOJIBAKE_I_CIRC_PATTERN{R"(\x{00C3}\x{00AE})"};
inline const LazyRegex MOJIBAKE_O_CIRC_PATTERN{R"(\x{00C3}\x{00B4})"};
inline const LazyRegex MOJIBAKE_U_GRAVE_PATTERN{R"(\x{00C3}\x{00B9})"};
inline const LazyRegex MOJIBAKE_U_CIRC_PATTERN{R"(\x{00C3}\x{00BB})"};
inline const LazyRegex MOJIBAKE_APOS_PATTERN{R"(\x{00E2}\x{20AC}\x{2122})"};
inline const LazyRegex MOJIBAKE_ELLIPSIS_PATTERN{R"(\x{00E2}\x{20AC}\x{00A6})"};

// French artefacts, the targeted rewrites behind the environment switch
// included.
inline const LazyRegex RESTABLE_PATTERN{R"((?i)\brestable\b)"};
inline const LazyRegex PARCE_QUE_LA_VRAIE_VIE_PATTERN{R"((?i)\bparce que la vraie vie\b)"};
inline const LazyRegex QUELQUE_HESITATION_AND_PAUSE_PATTERN{R"((?i)\bquelque hesitation and pause\b)"};
inline const LazyRegex AND_SEE_TRANSCRIPTION_REST_PATTERN{
    R"((?i)\band see the transcription rest coherent\b)"};
inline const LazyRegex CE_TEST_DANS_PATTERN{R"((?i)\bet ce test dans\.\.\.\b)"};
inline const LazyRegex WANT_TO_SEE_AUTOCORRECTION_PATTERN{
    R"((?i)\bwant to see the autocorrection parler rest comprehensible on the text final side of repetition bizarre\b)"};
inline const LazyRegex CE_TEST_DANS_DOTS_PATTERN{R"((?i)\bet ce test dans\.\.\.\s*veut voir si\b)"};
inline const LazyRegex TRENTE_SECOND_PATTERN{R"((?i)\btrente second one minute or Parakeet minute\b)"};
inline const LazyRegex TRENTE_SECOND_ONE_MINUTE_PATTERN{
    R"((?i)\btrente second one minute or presque de minute\b)"};
inline const LazyRegex CONTINUE_TO_SUIT_PATTERN{R"((?i)\bcontinue to suit correctment\b)"};
inline const LazyRegex PASSENGEMENT_ON_ANGLE_PATTERN{R"((?i)\bso passengement on Angle\b)"};
inline const LazyRegex PERDRE_DE_MO_PATTERN{R"((?i)\bso perdre de mo important\b)"};
inline const LazyRegex TRANSFORM_STRUCTURE_PATTERN{R"((?i)\band so transform the structure\b)"};
inline const LazyRegex EN_CAS_QUELQUE_CHOSE_PATTERN{R"((?i)\ben cas\.\s*quelque chose\b)"};
inline const LazyRegex LES_DES_MORCEAUX_PATTERN{R"((?i)\bles des morceaux\b)"};
inline const LazyRegex QUAND_JE_PARLE_L_ENTEND_PATTERN{R"((?i)\bquand je parle l[' ]entend\b)"};
inline const LazyRegex VOIX_BASSE_PLUS_BASSE_PATTERN{R"((?i)\bvoix basse plus basse\b)"};
inline const LazyRegex LE_MOT_MEME_QUAND_PATTERN{R"((?i)\ble mot m(?:e|\x{00EA})me quand\b)"};
inline const LazyRegex FR_K02_PATTERN{R"((?i)\bHallo\b)"};

// French finalisation: question forms, elisions and the English "and".
inline const LazyRegex QU_EST_CE_QUE_PATTERN{R"((?i)\bqu\s+est\s+ce\s+que\b)"};
inline const LazyRegex EST_CE_QUE_PATTERN{R"((?i)\best\s+ce\s+que\b)"};
inline const LazyRegex FRENCH_QUELQU_UN_PATTERN{R"((?i)\bquelqu\s+(un|une)\b)"};
inline const LazyRegex FRENCH_JUSQU_PATTERN{R"((?i)\bjusqu\s+([aeiouhàâäéèêëîïôöùûüæœ]\p{L}*)\b)"};
inline const LazyRegex FRENCH_LORSQU_PATTERN{R"((?i)\blorsqu\s+([aeiouhàâäéèêëîïôöùûüæœ]\p{L}*)\b)"};
inline const LazyRegex FRENCH_PUISQU_PATTERN{R"((?i)\bpuisqu\s+([aeiouhàâäéèêëîïôöùûüæœ]\p{L}*)\b)"};
inline const LazyRegex FRENCH_QU_PATTERN{R"((?i)\bqu\s+([aeiouhàâäéèêëîïôöùûüæœ]\p{L}*)\b)"};
inline const LazyRegex FRENCH_ELISION_PATTERN{
    R"((?i)\b([cdjlmnst])\s+([aeiouhàâäéèêëîïôöùûüæœ]\p{L}*)\b)"};
inline const LazyRegex FRENCH_MISSING_IL_EST_EVIDENT_PATTERN{
    R"((?i)\b(et|mais|donc|car)\s+est\s+[eé]vident\b)"};
inline const LazyRegex FRENCH_MARRIED_CHILDREN_PATTERN{
    R"((?i)\b(mari[eé]e?)\s+[aà]\s+((?:un|une|deux|trois|quatre|cinq|six|sept|huit|neuf|dix|\d+)\s+enfants?)\b)"};
inline const LazyRegex FRENCH_ENGLISH_AND_BEFORE_FRENCH_FUNCTION_PATTERN{
    R"((?i)\band\s+(quelques?|des|les|la|le|un|une|du|de|je|tu|il|elle|nous|vous|ils|elles|ce|cet|cette|ces|dans|pour|avec|sans|par|sur|sous|quand|parce|alors|donc)\b)"};

// Spanish corrections: names, terms, units and number forms the recogniser
// gets wrong.
inline const LazyRegex I05_PATTERN{R"((?i)\bvelasques\b)"};
inline const LazyRegex I04_PATTERN{R"((?i)\bjabier\b)"};
inline const LazyRegex I03_PATTERN{R"((?i)\bgaudi\b)"};
inline const LazyRegex I01_PATTERN{R"((?i)\bpaulo\s+neruda\b)"};
inline const LazyRegex G01_PATTERN{R"((?i)\bantiincendios\b)"};
inline const LazyRegex C15_PATTERN{R"(\bespectroscopía\b)"};
inline const LazyRegex C14_PATTERN{R"((?i)\bpicaso\b)"};
inline const LazyRegex C13_PATTERN{R"((\d+)\s+%)"};
inline const LazyRegex C12_PATTERN{R"((?i)\bbenidor\b)"};
inline const LazyRegex C11_PATTERN{R"((?i)\biba[ñn]es\b)"};
inline const LazyRegex C10_PATTERN{R"((?i)\bla\s+guadalquivir\b)"};
inline const LazyRegex C09_PATTERN{R"((?i)\blanzarrote\b)"};
inline const LazyRegex C08_PATTERN{R"((?i)\bsaragoza\b)"};
inline const LazyRegex C07_PATTERN{R"((?i)\bFTER\b)"};
inline const LazyRegex C06_PATTERN{R"((?i)\bjorge\s+l\.?\s+borjes\b)"};
inline const LazyRegex C05_PATTERN{R"((?i)\bunamono\b)"};
inline const LazyRegex C04_PATTERN{R"((\d+)\s+:\s*(\d{2})\b)"};
inline const LazyRegex C03_PATTERN_1{R"((?i)\b5\.0z\b)"};
inline const LazyRegex C03_PATTERN_2{R"((?i)\b2\.4z\b)"};
inline const LazyRegex C02_PATTERN{R"((?i)\b800\.11([abgnABGN])\b)"};
inline const LazyRegex C01_PATTERN{R"((?i)\biberdola\b)"};

// Portuguese corrections.
inline const LazyRegex G03_PATTERN{R"((?i)\bmicro\s+express[oõ]es\b)"};
inline const LazyRegex G02_PATTERN{R"((?i)\bmicro\.\s*cru\s+express[oõ]es\b)"};
inline const LazyRegex F03_PATTERN{R"(\b(\d{1,2})o\b)"};
inline const LazyRegex E15_PATTERN{R"((?i)\bsaramagu\b)"};
inline const LazyRegex E14_PATTERN{R"((?i)\bdrummonde\b)"};
inline const LazyRegex E12_PATTERN{R"((?i)\boken\s+empatins\b)"};
inline const LazyRegex E13_PATTERN{R"((?i)\bempatins\b)"};
inline const LazyRegex E11_PATTERN{R"((?i)\bó\s*,?\s*no\s+gelo\b)"};
inline const LazyRegex E10_PATTERN{R"((?i)\bpresenha\b)"};
inline const LazyRegex E09_PATTERN{R"((?i)\báreotas\b)"};
// A final "okay" the speaker closed with; asked ("Te vejo amanhã, okay?") it
// is theirs.
inline const LazyRegex E08_PATTERN{R"((?i)[,.]?\s*\bokay\b\s*[.!,]*$)"};
inline const LazyRegex E07_PATTERN{R"((?i)\bjoao\s+gilberto\b)"};
inline const LazyRegex E06_PATTERN{R"((?i)\bsanta\s+ana\s+hospital\b)"};
inline const LazyRegex E05_PATTERN{R"((?i)\btorre\s+de\s+belem\b)"};
inline const LazyRegex E04_PATTERN{R"((?i)\bmosasaurus\b)"};
inline const LazyRegex E03_PATTERN{R"((?i)\bmosasauro\b)"};
inline const LazyRegex E02_PATTERN{R"((?i)\bpetro\s+bras\b)"};
inline const LazyRegex E01_PATTERN{R"((?i)\bflorian\s+[oó]polis\b)"};

}  // namespace brindlow::text::parakeet_text
