#pragma once
// The named pattern statics of the recogniser clean-up rules.
//
// Each is compiled on first use and then shared read-only by every thread for
// the rest of the process (see common/text/regex.h for the engine semantics
// every pattern relies on). A rule family adds its statics here, one line
// each, so that a rule that is never reached never pays for compiling its
// patterns.

#include "common/text/regex.h"

namespace brindlow::runtime::parakeet_text {

using text::LazyRegex;

// Spacing before sentence punctuation; shared by several language passes.
inline const LazyRegex PUNCT_SPACE_PATTERN{R"(\s+([,.;!?]))"};

// Number, unit and spoken e-mail forms of the English pass.
inline const LazyRegex F02_PATTERN{R"((\d{1,2})\s+:\s*(\d{2})\b)"};
inline const LazyRegex F01_PATTERN{R"((\d+)\s+%)"};
// The recogniser writes this domain and this name pair with a dot; the e-mail
// layout rules downstream rebuild addresses from the spoken " dot " form.
inline const LazyRegex SPOKEN_EMAIL_DOMAIN_PATTERN{R"((?i)\bbrindlow\s*\.\s*com\b)"};
inline const LazyRegex SPOKEN_EMAIL_NAME_PATTERN{R"((?i)\bjohn\s*\.\s*smith\b)"};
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

// English artefacts: brand, stray letters, misheard phrases, missing small
// words and fillers.
inline const LazyRegex OPEN_I_PATTERN{R"((?i)\bopen\s+i\b)"};
inline const LazyRegex SINGLE_LETTER_NOISE_PATTERN{R"((?i)(^|\s)[fmwp]\s+)"};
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
inline const LazyRegex STANDALONE_FILLER_PATTERN{
    R"((?i)(^|[\s,.;!?])(?:uh|um|erm|hmm|mm)([\s,.;!?]|$))"};

}  // namespace brindlow::runtime::parakeet_text
