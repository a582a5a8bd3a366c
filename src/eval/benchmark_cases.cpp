/*
 * Holds a fixed table of French dictated notes, each paired with the names, figures, planned
 * actions, markers and known wrong forms that belong to it. The fact lists and texts are separate
 * constants, and the table joins them, so several cases can share one list. Callers either walk
 * the whole table through a span or look up one case by its id. Everything is built at compile
 * time and never changes, so no setup call is needed and reads from several threads need no lock.
 */
#include "eval/benchmark_cases.h"

#include <array>

namespace brindlow::eval {
namespace {

// The three Ilona cases describe one interview, so they share one set of
// facts: a change here changes all three.
constexpr auto ILONA_ENTITIES = std::to_array<std::string_view>({
    "Ilona Ostrevani", "DevOps", "LinkedIn Recruiter", "Greenhouse", "Notion", "HireLoom", "Montréal"});
// The actor case uses this list too, so each entry has to hold in four texts. "90 000" has no
// currency because the texts give a range: in "entre 90 000 et 95 000 dollars" the word dollars
// follows only the upper figure, so "90 000 dollars" would occur in none of them.
constexpr auto ILONA_NUMERIC_FACTS = std::to_array<std::string_view>({
    "6 mai", "5 ans", "82 000 dollars", "90 000", "95 000 dollars", "4 semaines", "vendredi à 14 h"});
// Both entries leave out the verb, since the wording around them varies: "faire un suivi vendredi
// à 14 h" in the base text, a bare "suivi vendredi à 14 h" in the short one.
constexpr auto ILONA_ACTION_FACTS = std::to_array<std::string_view>({"test écrit demain matin",
                                                                     "suivi vendredi à 14 h"});
// Unlike the facts, markers need not occur in the dictated text: the base note has "expérience"
// only in lower case and no "Situation" at all.
constexpr auto ILONA_BASE_MARKERS = std::to_array<std::string_view>({"Prochaine action", "Expérience",
                                                                     "Situation"});
// Shared by the fillers and the short case. The short text has no "prochaine action" in any
// casing, so this marker cannot be copied from its wording.
constexpr auto ACTION_AND_EXPERIENCE_MARKERS = std::to_array<std::string_view>({"Prochaine action",
                                                                                "Expérience"});
constexpr auto ACTION_MARKER = std::to_array<std::string_view>({"Prochaine action"});

// Each entry gives the wrong form, the message that explains it and the kind of issue. None of
// these forms occurs in the base text, so finding one means the wording was changed.
constexpr auto ILONA_BASE_BAD_FORMS = std::to_array<KnownBadForm>({
    {"Hire Loom", "HireLoom was split into Hire Loom.", IssueKind::CompanyChanged},
    {"LinkedIn Recruteur", "LinkedIn Recruiter was translated.", IssueKind::ToolTranslatedOrModified},
    {"dev, Ops", "DevOps was split incorrectly.", IssueKind::ToolTranslatedOrModified},
});

// Repeats the shared names and adds the colleague who does the follow-up, a name found only in the
// actor text.
constexpr auto ILONA_ACTOR_ENTITIES = std::to_array<std::string_view>({
    "Ilona Ostrevani", "DevOps", "LinkedIn Recruiter", "Greenhouse",
    "Notion",          "HireLoom", "Montréal",          "Oskel"});
// Whole clauses with their subject, because this text splits the work between two people: the
// speaker sends the test and the colleague follows up. The shorter shared facts would still match
// if the two were swapped.
constexpr auto ILONA_ACTOR_ACTION_FACTS = std::to_array<std::string_view>({
    "je lui envoie le test écrit demain matin", "Oskel fait le suivi vendredi à 14 h"});

constexpr auto TEODOR_NODEJS_ENTITIES = std::to_array<std::string_view>({
    "Teodor Valkiren", "fintech", "Node.js", "LinkedIn Recruiter",
    "Greenhouse",      "Notion",  "HireLoom", "Paris"});
// "demain matin" occurs twice in this text, for the availability and for the test, so this entry
// alone cannot tell which of them was kept. The action fact ties it to the test.
constexpr auto TEODOR_NODEJS_NUMERIC_FACTS = std::to_array<std::string_view>({
    "12 juin", "7 ans", "88 000 euros", "95 000 euros", "demain matin"});
constexpr auto TEODOR_NODEJS_ACTION_FACTS = std::to_array<std::string_view>({"test Node.js demain matin"});
constexpr auto TEODOR_NODEJS_BAD_FORMS = std::to_array<KnownBadForm>({
    {"Teodor V. Kiren", "Teodor Valkiren was normalized incorrectly.", IssueKind::ProperNameChanged},
    {"entreprise de haute technologie", "fintech was paraphrased into a different fact.",
     IssueKind::InventedFact},
});

constexpr auto TEODOR_FOLLOWUP_ENTITIES = std::to_array<std::string_view>({
    "Teodor Valkiren", "Node.js", "LinkedIn Recruiter", "Greenhouse", "Notion", "HireLoom", "Paris"});
constexpr auto TEODOR_FOLLOWUP_NUMERIC_FACTS = std::to_array<std::string_view>({
    "12 juin", "7 ans", "88 000 euros", "95 000 euros", "2 semaines", "mardi à 9 h", "demain matin"});
// The first entry keeps its subject, "je fais", while the second starts at the noun because the
// text has the infinitive "lui envoyer" there.
constexpr auto TEODOR_FOLLOWUP_ACTION_FACTS = std::to_array<std::string_view>({
    "je fais le suivi mardi à 9 h", "test écrit demain matin"});

constexpr auto WILMA_ENTITIES = std::to_array<std::string_view>({
    "Wilma Brask", "LinkedIn Recruiter", "Ashby", "Notion", "HireLoom", "Toronto"});
constexpr auto WILMA_NUMERIC_FACTS = std::to_array<std::string_view>({
    "3 avril", "4 ans", "78 000 dollars", "85 000 dollars", "3 semaines", "vendredi à 14 h"});
// Starts after the elided article: the text has "l'étude de cas", which still contains this entry.
constexpr auto WILMA_ACTION_FACTS = std::to_array<std::string_view>({"étude de cas vendredi à 14 h"});

// Adjacent literals are joined with nothing between them, so each piece must end in its own space.
// Without it a name or figure that runs over a line break, as one tool name does here, would fuse
// and no longer match its fact.
constexpr std::string_view ILONA_BASE_TEXT =
    "Note pour le candidat Ilona Ostrevani, entretien du 6 mai. Elle a 5 ans d'expérience en "
    "recrutement tech, surtout sur des postes backend, DevOps et data. Elle utilise LinkedIn "
    "Recruiter, Greenhouse et Notion. Elle travaille actuellement chez HireLoom à Montréal avec un "
    "salaire de 82 000 dollars. Elle vise entre 90 000 et 95 000 dollars. Elle est disponible dans "
    "4 semaines parce qu'elle doit terminer son préavis. Point fort, elle est très bonne pour "
    "sourcer des profils difficiles. Point à surveiller, elle manque un peu d'expérience sur le "
    "recrutement exécutif. Prochaine action, lui envoyer le test écrit demain matin et faire un "
    "suivi vendredi à 14 h.";

// The base note as loose speech: it opens with "Euh", runs on with commas and shortens
// "disponible" to "dispo". The shared facts still occur in it word for word, which any rewording
// has to preserve.
constexpr std::string_view ILONA_FILLERS_TEXT =
    "Euh note ATS pour Ilona Ostrevani, entretien du 6 mai, alors elle a 5 ans d'expérience en "
    "recrutement tech, surtout backend, DevOps et data, elle utilise LinkedIn Recruiter, Greenhouse "
    "et Notion, elle travaille chez HireLoom à Montréal avec 82 000 dollars, elle vise entre 90 000 "
    "et 95 000 dollars, dispo dans 4 semaines à cause du préavis, point fort sourcer des profils "
    "difficiles, point à surveiller manque d'expérience en recrutement exécutif, prochaine action "
    "lui envoyer le test écrit demain matin et faire un suivi vendredi à 14 h.";

constexpr std::string_view ILONA_ACTOR_TEXT =
    "Note pour Ilona Ostrevani, entretien du 6 mai. Elle a 5 ans d'expérience en recrutement tech "
    "sur des postes backend, DevOps et data. Elle utilise LinkedIn Recruiter, Greenhouse et Notion. "
    "Elle est chez HireLoom à Montréal, 82 000 dollars, vise 90 000 à 95 000 dollars, disponible "
    "dans 4 semaines. Prochaine action, je lui envoie le test écrit demain matin et Oskel fait le "
    "suivi vendredi à 14 h.";

constexpr std::string_view TEODOR_NODEJS_TEXT =
    "Note pour le candidat Teodor Valkiren, entretien du 12 juin. Il a 7 ans d'expérience en "
    "recrutement tech dans la fintech et il recrute souvent sur Node.js, backend et data. Il "
    "utilise LinkedIn Recruiter, Greenhouse et Notion. Il travaille actuellement chez HireLoom à "
    "Paris avec un salaire de 88 000 euros. Il vise 95 000 euros et il est disponible demain matin "
    "pour un deuxième échange. Prochaine action, lui envoyer le test Node.js demain matin.";

constexpr std::string_view TEODOR_FOLLOWUP_TEXT =
    "Résumé recruteur pour Teodor Valkiren. Entretien du 12 juin. Il a 7 ans d'expérience en "
    "recrutement tech, surtout Node.js, backend et data. Il utilise LinkedIn Recruiter, Greenhouse "
    "et Notion. Il travaille chez HireLoom à Paris avec 88 000 euros et il vise 95 000 euros. Il "
    "est disponible dans 2 semaines. Prochaine action, je fais le suivi mardi à 9 h et lui envoyer "
    "le test écrit demain matin.";

constexpr std::string_view WILMA_TOOLS_TEXT =
    "Note pour Wilma Brask, entretien du 3 avril. Elle a 4 ans d'expérience en recrutement produit "
    "et growth. Elle utilise LinkedIn Recruiter, Ashby et Notion. Elle travaille actuellement chez "
    "HireLoom à Toronto avec un salaire de 78 000 dollars et elle vise 85 000 dollars. Elle est "
    "disponible dans 3 semaines. Prochaine action, lui envoyer l'étude de cas vendredi à 14 h.";

// The same facts as a list of fragments, with almost no verbs and no label before the actions.
constexpr std::string_view ILONA_SHORT_TEXT =
    "Ilona Ostrevani, entretien du 6 mai, 5 ans d'expérience en recrutement tech backend, DevOps et "
    "data, LinkedIn Recruiter, Greenhouse, Notion, HireLoom Montréal, 82 000 dollars, vise 90 000 à "
    "95 000 dollars, disponible dans 4 semaines, point fort sourcing difficile, point faible "
    "recrutement exécutif, test écrit demain matin, suivi vendredi à 14 h.";

// Fields are filled by position: id, text, names, figures, actions, markers, bad forms. The four
// lists before the bad forms have the same element type, so two swapped lists of equal length
// would compile unnoticed. An empty {} means the case has no known bad forms. The rows refer to
// the arrays above rather than owning their contents, so those must keep static storage.
constexpr auto CASES = std::to_array<BenchmarkCase>({
    {"ilona_base", ILONA_BASE_TEXT, ILONA_ENTITIES, ILONA_NUMERIC_FACTS, ILONA_ACTION_FACTS,
     ILONA_BASE_MARKERS, ILONA_BASE_BAD_FORMS},
    {"ilona_fillers", ILONA_FILLERS_TEXT, ILONA_ENTITIES, ILONA_NUMERIC_FACTS, ILONA_ACTION_FACTS,
     ACTION_AND_EXPERIENCE_MARKERS, {}},
    {"ilona_actor", ILONA_ACTOR_TEXT, ILONA_ACTOR_ENTITIES, ILONA_NUMERIC_FACTS,
     ILONA_ACTOR_ACTION_FACTS, ACTION_MARKER, {}},
    {"teodor_nodejs", TEODOR_NODEJS_TEXT, TEODOR_NODEJS_ENTITIES, TEODOR_NODEJS_NUMERIC_FACTS,
     TEODOR_NODEJS_ACTION_FACTS, ACTION_MARKER, TEODOR_NODEJS_BAD_FORMS},
    {"teodor_followup", TEODOR_FOLLOWUP_TEXT, TEODOR_FOLLOWUP_ENTITIES,
     TEODOR_FOLLOWUP_NUMERIC_FACTS, TEODOR_FOLLOWUP_ACTION_FACTS, ACTION_MARKER, {}},
    {"wilma_tools", WILMA_TOOLS_TEXT, WILMA_ENTITIES, WILMA_NUMERIC_FACTS, WILMA_ACTION_FACTS,
     ACTION_MARKER, {}},
    {"ilona_short", ILONA_SHORT_TEXT, ILONA_ENTITIES, ILONA_NUMERIC_FACTS, ILONA_ACTION_FACTS,
     ACTION_AND_EXPERIENCE_MARKERS, {}},
});


}  // namespace

// constinit makes the compiler reject any initialization at run time, so static initializers in
// other source files can read this span whatever order they run in.
constinit const std::span<const BenchmarkCase> BUILTIN_BENCHMARK_CASES = CASES;

// Compares ids exactly, including case, from the first row on: "ilona_short" is found in the
// seventh and last row, while "Ilona_short" or an empty id gives nullopt. If two rows had the same
// id, the later one could never be returned.
std::optional<BenchmarkCase> find_builtin_case(std::string_view id) {
  for (const auto& c : CASES) {
    // Returns a copy of the row, but its text and lists still refer to the constants above, so it
    // stays valid for the life of the program.
    if (c.id == id) return c;
  }
  return std::nullopt;
}

}  // namespace brindlow::eval
