/*
 * Runs tables of misrecognised Spanish and Portuguese phrases through the corrector for each
 * language and compares the whole returned string. A row therefore pins the untouched words and
 * spacing as well as the repaired part. Rows whose two strings are equal mark where a rule must
 * not fire, such as "gaudinez", which merely begins with a listed name. The two languages have
 * separate tables because the same damage can be mended differently in each.
 */
#include <gtest/gtest.h>

#include "text/parakeet_text/iberian.h"

namespace brindlow::text::parakeet_text {
namespace {

// One table row: the raw text, which also labels a failure, and the exact text expected back.
struct IberianCase {
  const char* in;
  const char* out;
};

TEST(SpanishCorrections, EveryRowInOrder) {
  // Case handling differs by rule: "JABIER" is corrected despite its capitals, while
  // "Espectroscopía" stays although its lower-case form loses the accent. Literals are split after
  // a hex escape when the next letter is a hex digit; unsplit, "\xA2agua" would read the "a" as
  // part of the escape.
  const IberianCase cases[] = {
      // Names, whole words, any case.
      {"el cuadro de velasques", "el cuadro de Velázquez"},
      {"hola JABIER", "hola Javier"},
      {"la obra de gaudi", "la obra de Gaudí"},
      {"gaudinez", "gaudinez"},
      {"un poema de paulo  neruda", "un poema de Pablo Neruda"},
      {"un cuadro de picaso", "un cuadro de Picasso"},
      {"el pueblo de benidor", "el pueblo de Benidorm"},
      {"ibañes o ibanes", "Ibáñez o Ibáñez"},
      {"el río la guadalquivir", "el río el Guadalquivir"},
      {"viaje a lanzarrote y saragoza", "viaje a Lanzarote y Zaragoza"},
      {"un cuento de jorge l borjes", "un cuento de Jorge L. Borges"},
      {"un cuento de Jorge L. Borjes", "un cuento de Jorge L. Borges"},
      {"leer a unamono", "leer a Unamuno"},
      {"la factura de iberdola", "la factura de Iberdrola"},
      // Terms, units and number forms.
      {"sistema antiincendios", "sistema antincendios"},
      {"la espectroscopía", "la espectroscopia"},
      {"Espectroscopía", "Espectroscopía"},
      {"un espectro fter", "un espectro FTIR"},
      {"un 30 %", "un 30%"},
      {"a las 10 : 30", "a las 10:30"},
      {"a las 10 :30", "a las 10:30"},
      {"la banda 2.4z y 5.0Z", "la banda 2.4GHz y 5.0GHz"},
      {"el estándar 800.11n", "el estándar 802.11n"},
      {"el estándar 800.11 n", "el estándar 800.11 n"},
      // Encoding repairs and spaces before punctuation.
      {"cora\xC3\x83\xC2\xA7\xC3\x83\xC2\xA9n", "coracén"},
      {"l\xC3\xA2\xE2\x82\xAC\xE2\x84\xA2" "agua", "l'agua"},
      {"hola , qué tal ?", "hola, qué tal?"},
      {"", ""},
  };
  // EXPECT_EQ lets the loop carry on after a mismatch, so one run reports every failing row.
  for (const auto& c : cases) EXPECT_EQ(correct_parakeet_spanish_text(c.in), c.out) << c.in;
}

TEST(PortugueseCorrections, EveryRowInOrder) {
  // Rule order shows in "oken empatins": splitting "empatins" first would leave "oken em patins",
  // which the longer phrase no longer matches. A closing ", okay." is dropped with its
  // punctuation, but an opening "okay," stays.
  const IberianCase cases[] = {
      {"micro expressoes", "microexpressões"},
      {"micro. cru expressões", "microexpressões"},
      {"MICRO EXPRESSÕES", "microexpressões"},
      // The ordinal wants a lower-case o after one or two digits.
      {"o 1o lugar", "o 1º lugar"},
      {"o 1O lugar", "o 1O lugar"},
      {"o 12o e o 123o", "o 12º e o 123o"},
      {"um livro de saramagu", "um livro de Saramago"},
      {"um poema de drummonde", "um poema de Drummond"},
      // The phrase before the lone word.
      {"oken empatins", "hóquei em patins"},
      {"patinar empatins", "patinar em patins"},
      {"ó, no gelo e ó no gelo", "hóquei no gelo e hóquei no gelo"},
      {"a presenha dele", "a presença dele"},
      {"as áreotas", "as áreas remotas"},
      {"Foi ótimo, okay.", "Foi ótimo"},
      {"okay, vamos", "okay, vamos"},
      {"ouvir joao gilberto", "ouvir João Gilberto"},
      {"no santa ana hospital", "no Hospital Sant'Ana"},
      {"visitar a torre de belem", "visitar a Torre de Belém"},
      {"os mosasaurus e um mosasauro", "os mosassauros e um mosassauro"},
      {"a petro bras", "a Petrobras"},
      {"em florian ópolis", "em Florianópolis"},
      // Only the three listed double encodings are mended here.
      {"cora\xC3\x83\xC2\xA7\xC3\x83\xC2\xA3o", "corac\xC3\x83\xC2\xA3o"},
      {"caf\xC3\x83\xC2\xA9 d\xC3\xA2\xE2\x82\xAC\xE2\x84\xA2" "antes", "café d'antes"},
      {"tudo bem ?", "tudo bem?"},
  };
  for (const auto& c : cases) EXPECT_EQ(correct_parakeet_portuguese_text(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace brindlow::text::parakeet_text
