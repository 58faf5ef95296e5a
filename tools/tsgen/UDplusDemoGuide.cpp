// The Digital+ demo guide is drawn from fixed lists with a fixed seed, so every build shows the same week. Texts
// are ISO-8859-1, written with \x escapes (split where a hexadecimal digit follows). Some carry bytes that look like
// the table ids of their PID (0xC0 'À', 0xE6 'æ' in titles, 0x96 in summaries), '&' or '<', and theme names with
// accented capitals, which a receiver shows in lower case.
#include "UDplusDemoGuide.h"

#include "UDemoSchedule.h"
#include "UDplusSections.h"

#include <array>
#include <random>
#include <string_view>

namespace {

constexpr TDemoChannel CHANNELS[] = {
    {"Cine Estreno", 0},
    {"Cine Cl\xE1sico", 0},
    {"Comedia TV", 0},
    {"Suspense", 0},
    {"Acci\xF3n", 0},
    {"Deportes 1", 1},
    {"Deportes 2", 1},
    {"F\xFAtbol Total", 1},
    {"Motor y M\xE1s", 1},
    {"Canasta", 1},
    {"Infantil", 2},
    {"Dibujos", 2},
    {"Juvenil", 2},
    {"Naturaleza", 3},
    {"Historia Viva", 3},
    {"Viajes", 3},
    {"Odisea Azul", 3},
    {"Noticias 24", 4},
    {"El Tiempo", 4},
    {"Econom\xED"
     "a",
     4},
    {"Canal Norte", 4},
    {"Canal Sur", 4},
    {"M\xFAsica Pop", 5},
    {"\xD3pera y M\xE1s", 5},
    {"Jazz & Blues", 5},
    {"\xC9xitos", 5},
    {"Series Uno", 0},
    {"Misterio", 0},
    {"Teatro <en>", 0},
    {"Cocina & Hogar", 3},
};

/// Position 0: the group's name.
constexpr TDemoTheme THEMES[] = {
    {0, 0, "Cine"},
    {0, 1, "Drama"},
    {0, 2, "Comedia"},
    {0, 3, "Suspense"},
    {0, 4, "Acci\xF3n"},
    {0, 5, "Cl\xE1sico"},
    {1, 0, "Deportes"},
    {1, 1, "F\xFAtbol"},
    {1, 2, "Motor"},
    {1, 3, "Tenis"},
    {1, 4, "Baloncesto"},
    {2, 0, "Infantil"},
    {2, 1, "Dibujos"},
    {2, 2, "Juvenil"},
    {3, 0, "Documentales"},
    {3, 1, "Naturaleza"},
    {3, 2, "Historia"},
    {3, 3, "Viajes"},
    {4, 0, "Informaci\xF3n"},
    {4, 1, "Noticias"},
    {4, 2, "\xDAltima hora"},
    {4, 3,
     "Econom\xED"
     "a"},
    {5, 0, "M\xDASICA"},
    {5, 1, "Pop"},
    {5, 2, "\xD3pera"},
    {5, 3, "Jazz"},
    {6, 0, "Otros"}, // the last group has only its name, as a receiver reads it
};
constexpr int THEMES_IN_GROUP[] = {5, 4, 2, 3, 3, 3};

constexpr std::array<const char*, 10> FILM_TITLES = {
    "El \xFAltimo tren",
    "Noche & D\xED"
    "a",
    "\xC0 la carte",
    "Sombras < Luces",
    "Amor en Par\xEDs",
    "El viaje de Ana",
    "C\xE6sar y Cleopatra",
    "Caf\xE9 con leche",
    "La \xFAltima carta",
    "\xC8re nouvelle",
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
constexpr std::array<const char*, 7> FACT_TITLES = {
    "Planeta azul",
    "Los \xED"
    "beros",
    "Rutas de Espa\xF1"
    "a",
    "Volcanes",
    "El Nilo",
    "Cocina de mercado",
    "Aves < del norte",
};
constexpr std::array<const char*, 5> NEWS_TITLES = {
    "Noticias",
    "El tiempo",
    "Econom\xED"
    "a hoy",
    "Telediario",
    "Debate & an\xE1lisis",
};
constexpr std::array<const char*, 5> MUSIC_TITLES = {
    "Top 10 < 1990", "Concierto", "La Traviata", "Jazz en vivo", "Rock & Roll",
};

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
    "Dicen: \"Nunca m\xE1s\". Un cl\xE1sico del cine negro.",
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
    "Emisi\xF3n especial \x96 en directo desde el estudio.",
};
constexpr std::array<const char*, 4> CREDITS = {
    "Director: Pedro S\xE1nchez Ruiz",
    "Int\xE9rpretes: Ana Bel\xE9n, Luis Mart\xEDn",
    "Gui\xF3n: Marta Ib\xE1\xF1"
    "ez",
    "Espa\xF1"
    "a, 2004. 95 minutos.",
};

constexpr std::uint32_t SEED = 20250302;
constexpr std::uint32_t FIRST_EVENT_ID = 0x9601; // ids hold the look-alike byte 0x96, and in turn every low byte

const char* Title(int group, std::mt19937& random)
{
    switch (group) {
    case 0:
        return PickDemoText(FILM_TITLES, random);
    case 1:
        return PickDemoText(SPORT_TITLES, random);
    case 2:
        return PickDemoText(KIDS_TITLES, random);
    case 3:
        return PickDemoText(FACT_TITLES, random);
    case 4:
        return PickDemoText(NEWS_TITLES, random);
    default:
        return PickDemoText(MUSIC_TITLES, random);
    }
}

/// One to three sentences, films now and then with credit lines; now and then a long text, and once one that
/// needs some 15 texts.
std::string Summary(std::size_t count, int group, std::mt19937& random)
{
    if (count != 100 && random() % 7 == 0) return {}; // no summary
    std::size_t size = 0;
    if (count == 100)
        size = 3500;
    else if (count % 40 == 17)
        size = 600 + random() % 1900;
    std::string text = PickDemoText(SENTENCES, random);
    const auto sentence = [&] {
        text += ' ';
        text += PickDemoText(SENTENCES, random);
    };
    if (size > 0) {
        while (text.size() + 80 < size)
            sentence();
        return text;
    }
    for (unsigned more = random() % 3; more > 0; --more)
        sentence();
    if (group == 0 && random() % 2 == 0) {
        for (const char* line : CREDITS) {
            text += '\n';
            text += line;
        }
    }
    return text;
}

} // namespace

TGuideDescription BuildDplusDemoGuide(const TDateParts& firstDay)
{
    TGuideDescription guide;
    guide.Provider = "Digital+";
    AddDemoChannels(guide, CHANNELS, 0x0420, 10, 0x7700);
    AddDemoThemes(guide, THEMES);

    TDemoScheduleRules rules;
    rules.Seed = SEED;
    rules.ThemesInGroup = THEMES_IN_GROUP;
    rules.FirstThemePosition = 1; // position 0 is the group's name
    rules.FirstProgramId = FIRST_EVENT_ID;
    rules.EventKey = [](const TGuideProgramme& p) { return DplusEventKey(p.Channel, p.Date.Day, p.Hour, p.Minute); };
    rules.Title = Title;
    rules.Summary = Summary;
    AddDemoSchedule(guide, CHANNELS, firstDay, rules);
    return guide;
}
