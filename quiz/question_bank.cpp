// The questions, asked in this order; the scoring answer of each is fixed
// here, not derived from its texts. Each text fits its place on the screen,
// or the program does not compile: a line too wide would run over the next.
#include "quiz/quiz.h"

namespace quiz {

using console::operator""_cp437;

namespace {

// Each entry gives the first line, a second line or std::nullopt, the five answers in menu order,
// and the number of the answer that scores. That number counts from 1, as the menu does: the 2 in
// the first entry means its second answer, at index 1. Whoever reorders the answers must change
// this number with them. The table is constexpr so that the check below can read it during
// compilation.
constexpr std::array<Question, 10> kBank = {{
    {"Tulet risteykseen vasemmalta päin. Autostasi hajoaa kesken kaiken"_cp437,
     "bensapumppu sekä oikea etutukivarsi. Mitä teet?"_cp437,
     {"Juoksen poliisiasemalle ja huudan apua"_cp437,
      "Ajan kotiin ja katson televisiosta Kauniit ja Rohkeat"_cp437,
      "Soitan myrkytyskeskukseen"_cp437,
      "Soitan Toivo Kivikalliolle ja otan nokoset"_cp437,
      "Alan pelata pasianssia ja annan ajan kulua"_cp437},
     2},
    {"Tiellä makaa kuollut hirvi. Tulet paikalle pakettiautolla. Mitä teet?"_cp437,
     std::nullopt,
     {"Pistän radiota kovempaa"_cp437,
      "Parannan asentoa"_cp437,
      "Muistelen vanhoja hyviä aikoja ja peruutan hirven päälle."_cp437,
      "Laitan hätävilkut päälle ja parkkeeraan auton poikittain tielle."_cp437,
      "Ajan ojaan ja ihmettelen tilannetta."_cp437},
     1},
    {"Olet iltalenkillä. Isäsi tulee autolla suoraan edestäpäin."_cp437,
     "Hän on unohtanut autosta valot. Mitä teet?"_cp437,
     {"Pysäytän isäni ja sanon 'jaapa onpa ilimoja pirelly'"_cp437,
      "Teen muutaman balettiliikkeen"_cp437,
      "Laulaa lurautan oodin Lummeniemen 3 sinfoniasta"_cp437,
      "Heitän kivellä auton ikkunaan."_cp437,
      "Soitan poliisille."_cp437},
     3},
    {"Tulet risteykseen jossa on STOP-merkki. Mitä teet?"_cp437,
     std::nullopt,
     {"Käännyn vasemmalle."_cp437,
      "Teen lumiukon tien reunaan niin, että se peittää STOP-merkin."_cp437,
      "Peruutan STOP-merkin nurin."_cp437,
      "Parkkeeraan auton keskelle tietä ja alan lukemaan auton ohjekirjoja."_cp437,
      "Saan raivokohtauksen ja syön autoni oikean takapyörän."_cp437},
     5},
    {"Olet ollut ostoksilla Anttilassa ja tulet parkkipaikalle."_cp437,
     "Et yhtäkkiä muistakaan mikä autoista on sinun. Mitä teet?"_cp437,
     {"Menen ostamaan lisää karkkia ja sipsejä"_cp437,
      "Potkin kaikista autoista lasit hajalle"_cp437,
      "Jään odottamaan että kaikki muut autot lähtevät paikalta"_cp437,
      "Lepään hetken lähimmässä hotellissa"_cp437,
      "Päätän että ensi kerralla teen ostokseni Citymarketissa."_cp437},
     5},
    {"Ajat autolla, jossa on automaattivaihteet. Vastaasi saapuu"_cp437,
     "kävelijä, jonka nimi on Ding Dong. Mitä teet?"_cp437,
     {"Pidän kävelijälle pitkän luennon poliitiikasta"_cp437,
      "Lähden kalaan"_cp437,
      "Laitan hanskat käteen"_cp437,
      "Päätän käydä ala-asteen uudelleen"_cp437,
      "Annan kävelijän mennä."_cp437},
     4},
    {"Ajat juuri Ivalosta Helsinkiin kun muistat yhtäkkiä, että unohdit"_cp437,
     "pipon kotiin. Mitä teet?"_cp437,
     {"Odotan kesän tuloa."_cp437,
      "Laitan kahvit tulemaan"_cp437,
      "Noudatan liikennesääntöjä ja käännyn joka risteyksestä vasempaan"_cp437,
      "Mietin maailman menoa"_cp437,
      "Syön ja lihoan."_cp437},
     1},
    {"Olet menossa autollasi futisotteluun. Mitä teet?"_cp437,
     std::nullopt,
     {"Väistän vasemmalta tulevaa autoa"_cp437,
      "Väistän oikealta tulevaa lentokonetta"_cp437,
      "Unohdan mihin olin menossa"_cp437,
      "Veisaan virsikirjan kannesta kanteen"_cp437,
      "Ostan 6 litraa jäätelöä"_cp437},
     2},
    {"Olet tekemässä ajoonlähtövalmisteluja. Mitä teet ensimmäiseksi?"_cp437,
     std::nullopt,
     {"Peruutan auton ulos tallista"_cp437,
      "Tankkaan auton ja kaadan mehua perään"_cp437,
      "Käännän radion Radio Simpsiön taajuudelle"_cp437,
      "Peilaan itseäni auton taustapeilistä"_cp437,
      "Rakennan legoista leikkitraktorin"_cp437},
     3},
    {"Tulet liikennevaloihin. Liikennevalot näyttävät vihreää valoa."_cp437,
     "Mitä teet?"_cp437,
     {"Ajan päin punaisia"_cp437,
      "Mietin, kumpi oli ensin, muna vai kana."_cp437,
      "Jään kuuntelemaan liikennevalojen piippausta"_cp437,
      "Ajan liikennevalotolppaan ja syytän poliisia tapauksesta"_cp437,
      "Painan jarrun pohjaan ja painan tööttöä 3 tuntia."_cp437},
     1},
}};

// Called, in the check below, only for a text too wide: the compiler names
// the function in its error, at the question's check.
void a_question_line_is_wider_than_kQuestionLineWidth() {}
// Must stay non-constexpr, like the function above: a constant evaluation that reaches the call is
// an error, and that error is what stops the build. With constexpr added, the empty body would let
// a wide answer pass unnoticed.
void an_answer_is_wider_than_kAnswerWidth() {}

// The result carries no news, since it can only be true. A text that is too wide shows itself by
// making the evaluation impossible, not by a false result.
consteval bool every_text_fits() {
  for (const Question& question : kBank) {
    // The limit is 80 - 5 + 1 = 76: a line of 76 characters from column 5 ends in column 80, and
    // one of 77 stops the build. size() counts bytes, which equal columns because code page 437
    // has one byte for each character.
    if (question.line1.size() > kQuestionLineWidth) a_question_line_is_wider_than_kQuestionLineWidth();
    // The presence test comes first because an empty optional must not be dereferenced.
    if (question.line2 && question.line2->size() > kQuestionLineWidth) {
      a_question_line_is_wider_than_kQuestionLineWidth();
    }
    for (const auto& answer : question.answers) {
      // The limit is 80 - 10 + 1 - 3 = 68: after the prefix an answer starts in column 13, so its
      // 68th character stands in column 80.
      if (answer.size() > kAnswerWidth) an_answer_is_wider_than_kAnswerWidth();
    }
  }
  return true;
}
// This is the one call of the check; without it no width would be tested.
static_assert(every_text_fits());

}  // namespace

// The header's extern declaration gives this copy external linkage, which a const at namespace
// scope would otherwise lack; kBank itself is visible only here.
const std::array<Question, 10> kQuestionBank = kBank;

}  // namespace quiz
