#pragma once
// Sentence punctuation for dictated text: spacing tidied, a final full stop
// or question mark where the speaker really finished, a capital first
// letter, and for e-mail the salutation and the closing formula on lines of
// their own.
//
// The only audio cue is the recording's trailing silence; no word timings
// are used. Pure and thread-safe; never fails. Input that is not valid UTF-8
// is read with U+FFFD in place of each bad sequence.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/regex.h"
#include "context/app_context_category.h"

namespace brindlow::text::punctuation {

using context::AppContextCategory;

inline const unicode::LazyRegex MULTI_SPACE{R"( {2,})"};
inline const unicode::LazyRegex SPACE_BEFORE_PUNCT{R"( +([.!?,;:…]))"};

// The word or words that open a salutation ("Bonjour", "Good morning",
// "Estimada"), followed by a comma or a space. The salutation itself runs on
// to its comma ("Bonjour à tous,", "Dear Sir or Madam,").
inline const unicode::LazyRegex EMAIL_SALUTATION_RE{
    R"((?i)^(?:Bonjour|Bonsoir|Salut|Cher|Chère|Madame|Monsieur|Hello|Hi|Hey|Dear|Good\s+(?:morning|afternoon|evening)|Hallo|Hej|Liebe[rs]?|Sehr\s+geehrte[rsm]?|Guten\s+(?:Morgen|Tag|Abend)|Hola|Estimad[ao]|Querid[ao]|Buenos\s+d[íi]as|Buenas\s+(?:tardes|noches)|Ciao|Salve|Gentile|Egregio|Egregia|Buongiorno|Buonasera|Olá|Car[ao]|Prezad[ao]|Bom\s+dia|Boa\s+(?:tarde|noite)|Cześć|Witaj(?:cie)?|Szanowny|Szanowna|Drogi|Droga|Ahoj|Dobr[yý]\s+den|Vážený|Vážená|Milý|Milá|Merhaba|Say[ıi]n|Привет|Здравствуйте|Уважаемый|Уважаемая|Дорогой|Дорогая|Добрый\s+(?:день|вечер|утро)|Привіт|Вітаю|Шановний|Шановна|Добрий\s+день|Доброго\s+дня|مرحبا|السلام\s+عليكم|عزيزي|عزيزتي|안녕하세요|こんにちは|お世話になっております|你好|您好|亲爱的)(?=[\s,]))"};

// A closing formula at the very end, with an optional comma or full stop.
// Longer formulas are listed before their prefixes ("Best regards" before
// "Best"), since the first alternative that matches wins.
inline const unicode::LazyRegex EMAIL_CLOSING_RE{
    R"((?i)\s+(Cordialement|Bien\s+à\s+vous|Bonne\s+journ[ée]e|[AÀ]\s+bient[oô]t|Amicalement|Bien\s+cordialement|Best\s+regards|Kind\s+regards|Warm\s+regards|Sincerely(?:\s+yours)?|Yours\s+(?:sincerely|truly|faithfully)|Regards|Cheers|Best|Mit\s+freundlichen\s+Gr[üu][ßs]en|Viele\s+Gr[üu][ßs]e|Liebe\s+Gr[üu][ßs]e|Freundliche\s+Gr[üu][ßs]e|Hochachtungsvoll|MfG|Atentamente|Cordialmente|Saludos\s+cordiales|Un\s+saludo|Saludos|Con\s+cari[ñn]o|Cordiali\s+saluti|Distinti\s+saluti|A\s+presto|Saluti|Atenciosamente|Abra[çc]os|Com\s+os\s+melhores\s+cumprimentos|Sauda[çc][õo]es|Z\s+powa[żz]aniem|Pozdrawiam|Serdecznie\s+pozdrawiam|Z\s+wyrazami\s+szacunku|S\s+pozdravem|S\s+[uú]ctou|Se\s+srde[čc]n[yý]m\s+pozdravem|Sayg[ıi]lar[ıi]mla|Sayg[ıi]lar[ıi]m[ıi]zla|Selamlar[ıi]mla|С\s+уважением|Всего\s+хорошего|С\s+наилучшими\s+пожеланиями|Искренне\s+ваш|З\s+повагою|З\s+найкращими\s+побажаннями|Щиро\s+ваш|مع\s+التحية|تحياتي|مع\s+خالص\s+التحيات|بكل\s+احترام|Trân\s+trọng|Thân\s+ái|Kính\s+thư|감사합니다|よろしくお願いいたします|此致)[,.]?\s*$)"};

// Samples are 16 kHz mono; pass none when the audio should not decide (the
// caller passes them only for prose contexts and long enough recordings).
// Code: the text unchanged. Chat: spacing only. Other categories: spacing,
// final mark, capital; Email also gets its layout. `language` is the code of
// the text road's language ("en", "fr", "es", "pt"): the question forms and
// the words that leave a sentence open are read in it; with any other code,
// those of all four.
std::string fix_punctuation_with_audio(std::string_view text, AppContextCategory category,
                                       std::optional<std::span<const float>> samples,
                                       std::string_view language = {});

// What the punctuation step should pass as `samples`: the recording only for
// prose contexts (Document, Notes, Browser, Unknown), a text of at least 7
// words and at least 3 s of audio; nothing otherwise, so a short or
// conversational dictation never loses its final mark to a quick stop.
std::optional<std::span<const float>> punctuation_audio_cue(std::string_view text, AppContextCategory category,
                                                            std::span<const float> samples);

// The first character replaced by its full upper-case mapping ("ß" gives
// "SS"); the rest unchanged.
std::string capitalize_first(std::string_view text);

}  // namespace brindlow::text::punctuation
