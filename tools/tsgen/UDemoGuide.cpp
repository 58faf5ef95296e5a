// The demo guide is drawn from fixed lists with a fixed seed, so every build shows the same week. Texts are
// ISO-8859-1: accented letters are written as \x escapes (split where a hexadecimal digit follows), and a few
// texts carry 0x90-0x92 bytes and '&' or '<', which a receiver has to pass through or clean.
#include "UDemoGuide.h"

#include "UDemoSchedule.h"

#include <array>
#include <random>
#include <string_view>

namespace {

// The number beside each name lies in 0 to 3, the range of the groups in THEMES. The same table
// goes to AddDemoChannels and AddDemoSchedule, so both see the channels in one order.
constexpr TDemoChannel CHANNELS[] = {
    {"Canal Uno", 0},
    {"Canal Dos", 3},
    {"Cin\xE9 Club", 0},
    {"Deportes 24", 1},
    {"Infantil", 2},
    {"Noticias 24h", 3},
    {"M\xFAsica Hits", 3},
    {"Documentales", 3},
    {"Series Max", 0},
    {"Cocina & Hogar", 3},
    {"Viajes", 3},
    {"Historia", 3},
    {"Natura", 3},
    {"Motor TV", 1},
    {"F\xFAtbol Plus", 1},
    {"Cine Cl\xE1sico", 0},
    {"Comedia", 0},
    {"Misterio", 0},
    {"Dibujos", 2},
    {"Ciencia", 3},
    {"Arte & Cultura", 3},
    {"Teatro", 0},
    {"Jazz & Blues", 3},
    {"Espa\xF1"
     "a Hoy",
     3},
    {"Francia 2000", 0},
    {"Aventura", 0},
    {"Familia", 2},
    {"Golf & Tenis", 1},
    {"Cl\xE1sica", 3},
    {"\xD3pera", 3},
    {"Econom\xED"
     "a",
     3},
    {"Tiempo", 3},
    {"Compras", 3},
    {"Retro", 0},
    {"Estreno", 0},
    {"Canal Demo +", 2},
};

// Within each group the second number counts up from 0 without a gap.
constexpr TDemoTheme THEMES[] = {
    {0, 0, "Cine"},     {0, 1, "Drama"},          {0, 2, "Comedia"},    {0, 3, "Suspense"},
    {1, 0, "Deportes"}, {1, 1, "F\xFAtbol"},      {1, 2, "Motor"},      {2, 0, "Infantil"},
    {2, 1, "Dibujos"},  {3, 0, "Informaci\xF3n"}, {3, 1, "Documental"}, {3, 2, "M\xFAsica"},
};
// The entries of THEMES for groups 0 to 3, counted by hand: 4 + 3 + 2 + 3 = 12. Nothing checks
// this, so a theme added above has to be counted here too.
constexpr int THEMES_IN_GROUP[] = {4, 3, 2, 3};

// The size of each of these arrays must match its texts: one text too many does not compile, but
// one too few leaves a null pointer at the end that could be drawn.
constexpr std::array<const char*, 9> FILM_TITLES = {
    "El \xFAltimo tren",
    "Noche & D\xED"
    "a",
    "La casa del lago",
    "Sombras < Luces",
    "Amor en Par\xEDs",
    "El viaje de Ana",
    "L\x92homme du jour",
    "Caf\xE9 con leche",
    "La \xFAltima carta",
};
constexpr std::array<const char*, 6> SPORT_TITLES = {
    "F\xFAtbol: Liga", "Resumen & Goles", "Gran Premio", "Tenis en directo", "Baloncesto", "Ciclismo: etapa",
};
constexpr std::array<const char*, 4> KIDS_TITLES = {
    "Dibujos animados",
    "Pepe & Lola",
    "El bosque m\xE1gico",
    "Cuentos < 5 a\xF1os",
};
constexpr std::array<const char*, 8> FACT_TITLES = {
    "Noticias",
    "El tiempo",
    "Documental: Mar",
    "M\xFAsica en vivo",
    "Rock & Roll",
    "Historia de Espa\xF1"
    "a",
    "Econom\xED"
    "a hoy",
    "Top 10 < 1990",
};

// Each text ends in a full stop without a blank, because Summary puts the blank between two
// sentences itself.
constexpr std::array<const char*, 14> SENTENCES = {
    "Una historia de amor en la costa espa\xF1ola.",
    "Un documental sobre la vida en los oc\xE9"
    "anos.",
    "Une soir\xE9"
    "e sp\xE9"
    "ciale avec des invit\xE9s.",
    "Los ni\xF1os descubren un mundo m\xE1gico.",
    "Resumen de la jornada con todos los goles & las mejores jugadas.",
    "Im\xE1genes in\xE9"
    "ditas del fondo del mar.",
    "Dicen: \x91Nunca m\xE1s\x92. Un cl\xE1sico del cine negro.",
    "Entrevistas, m\xFAsica y humor <para todos>.",
    "El pa\xEDs en directo: pol\xEDtica, econom\xED"
    "a y deporte.",
    "Con Jos\xE9 Mart\xEDnez y Mar\xED"
    "a L\xF3pez.",
    "Cocina de temporada: pi\xF1"
    "a, caf\xE9 y ma\xEDz.",
    "Un viaje por los Alpes suizos y el lago de Gen\xE8ve.",
    "La \xFAltima pel\xED"
    "cula del director, en versi\xF3n original.",
    "Emisi\xF3n especial \x90 en directo desde el estudio.",
};

// The draws follow from this seed and from their order, so another seed, or one draw more or less
// in Title or Summary, changes the programmes drawn afterwards.
constexpr std::uint32_t SEED = 20250301;
constexpr std::uint32_t FIRST_PROGRAM_ID = 0x00900001; // ids and keys hold look-alike bytes 0x90 and 0x91
constexpr std::uint32_t FIRST_EVENT_KEY = 0x91000000;

// Takes one draw from the list of the group. Group 3 has no case of its own and gets its factual
// titles through the default.
const char* Title(int group, std::mt19937& random)
{
    switch (group) {
    case 0:
        return PickDemoText(FILM_TITLES, random);
    case 1:
        return PickDemoText(SPORT_TITLES, random);
    case 2:
        return PickDemoText(KIDS_TITLES, random);
    default:
        return PickDemoText(FACT_TITLES, random);
    }
}

/// One to three sentences; now and then a long text, and once one close to the largest a section carries.
std::string Summary(std::size_t count, std::mt19937& random)
{
    if (random() % 7 == 0) return {}; // no summary
    std::size_t size = 0;
    // The long texts depend on the count, not on chance: 100 aims at 3900 bytes, while 17, 267,
    // 517 and so on aim at 1500 to 2499. A size left at 0 means a short text.
    if (count == 100)
        size = 3900;
    else if (count % 250 == 17)
        size = 1500 + random() % 1000;
    std::string text = PickDemoText(SENTENCES, random);
    if (size == 0) {
        // Adds 0, 1 or 2 sentences to the first one.
        for (unsigned more = random() % 3; more > 0; --more) {
            text += ' ';
            text += PickDemoText(SENTENCES, random);
        }
        return text;
    }
    for (;;) {
        const std::string_view sentence = PickDemoText(SENTENCES, random);
        // The 1 is the blank in between. The size is an upper limit: at 3870 bytes a sentence of
        // 44 would make 3915, above 3900, so the text ends there, even if a shorter sentence would
        // still fit.
        if (text.size() + 1 + sentence.size() > size) break;
        text += ' ';
        text += sentence;
    }
    return text;
}

} // namespace

// Only the first day comes from the caller; the names, texts, seed and first numbers are the
// constants above.
TGuideDescription BuildDemoGuide(const TDateParts& firstDay)
{
    TGuideDescription guide;
    guide.Provider = "Canal Demo";
    AddDemoChannels(guide, CHANNELS, 0x0400, 8, 0x9200);
    AddDemoThemes(guide, THEMES);

    TDemoScheduleRules rules;
    rules.Seed = SEED;
    rules.ThemesInGroup = THEMES_IN_GROUP;
    rules.FirstProgramId = FIRST_PROGRAM_ID;
    // Keys follow from the programme ids in steps of 13: the first id gives 0x91000000, the next
    // 0x9100000D, then 0x9100001A.
    rules.EventKey = [](const TGuideProgramme& p) { return FIRST_EVENT_KEY + (p.ProgramId - FIRST_PROGRAM_ID) * 13; };
    rules.Title = Title;
    // The first argument becomes the count by which Summary picks its long texts; the second is
    // not used.
    rules.Summary = [](std::size_t made, int, std::mt19937& random) { return Summary(made, random); };
    AddDemoSchedule(guide, CHANNELS, firstDay, rules);
    return guide;
}
