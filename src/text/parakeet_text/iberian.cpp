/*
 * Rewrites Spanish or Portuguese transcript text by running one fixed table of pattern and
 * replacement pairs over it. Each public function only picks its table; apply_steps normalises the
 * text and then runs the steps over a single string, so a later step sees what earlier ones wrote.
 * Word repairs come before the three encoding repairs in both tables, so their patterns meet
 * letters that are still double-encoded.
 */
#include "text/parakeet_text/iberian.h"

#include <array>
#include <span>

#include "common/unicode.h"
#include "text/parakeet_text/patterns.h"

namespace brindlow::text::parakeet_text {
namespace {

// Applied in this order, each to the output of the one before.
const auto SPANISH_STEPS = std::to_array<PatternStep>({
    {I05_PATTERN, "Velázquez"},
    {I04_PATTERN, "Javier"},
    {I03_PATTERN, "Gaudí"},
    {I01_PATTERN, "Pablo Neruda"},
    {G01_PATTERN, "antincendios"},
    {C15_PATTERN, "espectroscopia"},
    {C14_PATTERN, "Picasso"},
    {C13_PATTERN, "$1%"},
    {C12_PATTERN, "Benidorm"},
    {C11_PATTERN, "Ibáñez"},
    {C10_PATTERN, "el Guadalquivir"},
    {C09_PATTERN, "Lanzarote"},
    {C08_PATTERN, "Zaragoza"},
    {C07_PATTERN, "FTIR"},
    {C06_PATTERN, "Jorge L. Borges"},
    {C05_PATTERN, "Unamuno"},
    {C04_PATTERN, "$1:$2"},
    {C03_PATTERN_1, "5.0GHz"},
    {C03_PATTERN_2, "2.4GHz"},
    {C02_PATTERN, "802.11$1"},
    {C01_PATTERN, "Iberdrola"},
    {MOJIBAKE_C_PATTERN, "c"},
    {MOJIBAKE_E_ACUTE_PATTERN, "é"},
    {MOJIBAKE_APOS_PATTERN, "'"},
    {PUNCT_SPACE_PATTERN, "$1"},
});

// "oken empatins" must become "hóquei em patins" before a lone "empatins" is
// mended.
const auto PORTUGUESE_STEPS = std::to_array<PatternStep>({
    {G03_PATTERN, "microexpressões"},
    {G02_PATTERN, "microexpressões"},
    {F03_PATTERN, "$1º"},
    {E15_PATTERN, "Saramago"},
    {E14_PATTERN, "Drummond"},
    {E12_PATTERN, "hóquei em patins"},
    {E13_PATTERN, "em patins"},
    {E11_PATTERN, "hóquei no gelo"},
    {E10_PATTERN, "presença"},
    {E09_PATTERN, "áreas remotas"},
    {E08_PATTERN, ""},
    {E07_PATTERN, "João Gilberto"},
    {E06_PATTERN, "Hospital Sant'Ana"},
    {E05_PATTERN, "Torre de Belém"},
    {E04_PATTERN, "mosassauros"},
    {E03_PATTERN, "mosassauro"},
    {E02_PATTERN, "Petrobras"},
    {E01_PATTERN, "Florianópolis"},
    {MOJIBAKE_C_PATTERN, "c"},
    {MOJIBAKE_E_ACUTE_PATTERN, "é"},
    {MOJIBAKE_APOS_PATTERN, "'"},
    {PUNCT_SPACE_PATTERN, "$1"},
});

// Normalising comes first, so the patterns meet one composed form of each accented letter. The
// result can therefore differ in bytes from the input even when no step matches.
std::string apply_steps(std::string_view input, std::span<const PatternStep> steps) {
  std::string out = unicode::to_valid_nfc(input);
  apply_pattern_steps(out, steps);
  return out;
}

}  // namespace

// Nothing here checks the language: the caller must know the text is Spanish.
std::string correct_parakeet_spanish_text(std::string_view text) { return apply_steps(text, SPANISH_STEPS); }

// E08_PATTERN has an empty replacement, so its match is deleted; the punctuation step runs last
// and sees the text left behind.
std::string correct_parakeet_portuguese_text(std::string_view text) { return apply_steps(text, PORTUGUESE_STEPS); }

}  // namespace brindlow::text::parakeet_text
