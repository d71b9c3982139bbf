// The translation table and its lookup: placeholders kept, the first row
// winning, English untouched, and every Spanish letter drawable.

#include "ui/font.h"
#include "text/tr.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Sets the language back to English (code 0) when a test that switched to Spanish ends. This also
// runs when a failed ASSERT returns early, so later tests always start in English.
struct Language {
    ~Language() { lang_set(0); }
};

// The printf conversions of a text, in order ("%d", "%02X", "%.30s", "%%").
// A "%" followed by a blank is prose ("1,4 % más"), not a conversion.
std::vector<std::string> conversions(const char *s) {
    // Reads each conversion from its "%" through the conversion letter: flags, then width digits
    // or "*", then an optional "." with precision, then length letters. A "%" that isn't followed
    // by this pattern is not collected.
    std::vector<std::string> out;
    for (const char *p = s; *p; p++) {
        if (*p != '%') continue;
        const char *q = p + 1;
        while (*q && std::strchr("-+#0", *q)) q++;
        while (*q && (std::isdigit(static_cast<unsigned char>(*q)) || *q == '*')) q++;
        if (*q == '.') {
            q++;
            while (*q && (std::isdigit(static_cast<unsigned char>(*q)) || *q == '*')) q++;
        }
        while (*q && std::strchr("hlLqjzt", *q)) q++;
        // Only a known conversion letter closes a match. A blank is not among the flags, so in
        // "1.4% faster" the scan stops at once and nothing is kept.
        if (*q && std::strchr("diouxXeEfFgGaAcspn%", *q)) {
            out.emplace_back(p, q + 1);
            // Jumping to the conversion letter stops the second "%" of "%%" from starting a new
            // match. "%02d" is read as flag "0", width "2", letter "d".
            p = q;
        }
    }
    return out;
}

TEST(Tr, ConversionsParser) {
    EXPECT_EQ(conversions("%d:%02d so %.30s %llu %% x"),
              (std::vector<std::string>{"%d", "%02d", "%.30s", "%llu", "%%"}));
    EXPECT_TRUE(conversions("1.4% faster").empty());
}

// Each Spanish text must hold the same conversions as its English key, in the same order, so that
// both take the same printf arguments.
TEST(Tr, EveryRowKeepsTheConversionsOfItsKey) {
    for (const TrPair &p : tr_table())
        EXPECT_EQ(conversions(p.english), conversions(p.spanish)) << p.english << " / " << p.spanish;
}

TEST(Tr, LangSet) {
    Language restore;
    struct Case {
        unsigned code;
        int stored;
    } cases[] = {{1, 1}, {0, 0}, {1, 1}, {2, 0}, {255, 0}, {0xFFFFFFFFu, 0}};
    for (const Case &c : cases) {
        EXPECT_EQ(lang_set(c.code), c.stored) << c.code;
        EXPECT_EQ(lang, c.stored);
    }
}

// tr is compared as a pointer here, so English hands back the caller's own text, known or not, and
// null stays null. The test sets English itself and needs no Language guard.
TEST(Tr, EnglishReturnsTheArgumentItself) {
    lang_set(0);
    const char *play = "Play";
    EXPECT_EQ(tr(play), play);
    const char *free_text = "no such text";
    EXPECT_EQ(tr(free_text), free_text);
    EXPECT_EQ(tr(nullptr), nullptr);
}

TEST(Tr, SpanishLookup) {
    Language restore;
    lang_set(1);
    // Clears the record of untranslated texts, so only this test's misses are counted.
    tr_missing_clear();
    EXPECT_STREQ(tr("Mission %d"), "Misi\xC3\xB3n %d");
    EXPECT_STREQ(tr("%s: menu   %s/%s: save/load game"), "%s: men\xC3\xBA   %s/%s: guardar/cargar partida");
    EXPECT_STREQ(tr("Language / Idioma"), "Idioma / Language");
    EXPECT_STREQ(tr("Your copy of the game was not found."), "No se encontro tu copia del juego.");
    EXPECT_EQ(tr(nullptr), nullptr);
    // Known texts and null leave the record empty.
    EXPECT_TRUE(tr_missing().empty());

    // Only the exact text is translated; anything else comes back as it was.
    for (const char *t : {"play", "Play ", "PLAY", "Gearhound 3", "%d / %d"}) EXPECT_EQ(tr(t), t) << t;
    tr("Gearhound 3");
    // Misses are kept in first-seen order and each only once: asking for "Gearhound 3" again adds
    // nothing. "%d / %d" comes back unchanged but is not expected in the record.
    EXPECT_EQ(tr_missing(), (std::vector<std::string>{"play", "Play ", "PLAY", "Gearhound 3"}));
    tr_missing_clear();
    EXPECT_TRUE(tr_missing().empty());
}

TEST(Tr, TableRules) {
    std::map<std::string, int> rows;
    // Counts the rows of each English key across the whole table.
    for (const TrPair &p : tr_table()) rows[p.english]++;
    // One text has two rows, with the same Spanish text; every other one.
    for (const auto &[english, n] : rows)
        EXPECT_EQ(n, english == "Back to the game" ? 2 : 1) << english;
    std::set<std::string> back;
    for (const TrPair &p : tr_table())
        if (std::strcmp(p.english, "Back to the game") == 0) back.insert(p.spanish);
    // The two rows of that key must hold one Spanish text, so whichever row the lookup reaches
    // gives the same result.
    EXPECT_EQ(back.size(), 1u);

    // Texts that Spanish keeps as they are: tr must give back equal text, whether or not a row
    // exists for them.
    const char *same[] = {"AUDIO", "EXTRAS", "Arcade", "Boss Rush", "Continues", "Scanlines",
                          "BOSS RUSH", "Xbox / XInput", "PlayStation", "Nintendo", "TV", "Run-ahead"};
    Language restore;
    lang_set(1);
    for (const char *s : same) EXPECT_STREQ(tr(s), s);
    EXPECT_STREQ(tr("Back to the game"), "Volver al juego");
}

// True on an ASCII lower-case letter, or on a two-byte UTF-8 lower-case Latin-1 letter (U+00E0 to
// U+00FE, skipping the division sign U+00F7).
bool has_lower(const char *s) {
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(s); *p; p++) {
        if (*p >= 'a' && *p <= 'z') return true;
        if (*p == 0xC3 && p[1] >= 0xA0 && p[1] <= 0xBE && p[1] != 0xB7) return true;
    }
    return false;
}

TEST(Tr, UpperCaseTitlesStayUpperCase) {
    for (const TrPair &p : tr_table()) {
        // A title is a key longer than one character that starts upper-case and holds no
        // lower-case letter, such as "AUDIO" or "TV". Its Spanish text may hold no lower-case
        // letter either.
        bool title = !has_lower(p.english) && std::strlen(p.english) > 1 &&
                     std::isupper(static_cast<unsigned char>(p.english[0]));
        if (title) {
            EXPECT_FALSE(has_lower(p.spanish)) << p.english << " / " << p.spanish;
        }
    }
}

TEST(Tr, PromptRowsFitTheDebugFont) {
    // The game-location prompt draws with SDL's 8-pixel ASCII debug font on a
    // 320-unit screen from x = 8.
    const char *prompt[] = {"Your copy of the game was not found.",
                            "Drop its folder or zip on this window,",
                            "or press ENTER to choose a folder.",
                            "It works with the GOG or Steam release",
                            "(the install folder) or a MAME set",
                            "(the game's zip + vexa.zip, or files).",
                            "It works with the MAME set",
                            "(the game's zip + vexa.zip,",
                            "or their files).",
                            "Or copy it to the \"game\" folder",
                            "next to the executable.",
                            "Loading...",
                            "ESC: quit",
                            "D: play the demo"};
    Language restore;
    lang_set(1);
    tr_missing_clear();
    for (const char *line : prompt) {
        const char *es = tr(line);
        EXPECT_NE(es, line) << line;
        // 39 characters of 8 pixels fill x = 8 up to 320. Each line must be translated (a
        // different pointer), must fit, and must use only printable ASCII, the range the debug
        // font draws.
        EXPECT_LE(std::strlen(es), 39u) << es;
        for (const char *p = es; *p; p++)
            EXPECT_TRUE(*p >= 0x20 && *p < 0x7F) << es;
    }
    // Every prompt line was found, so nothing was recorded as missing.
    EXPECT_TRUE(tr_missing().empty());
    // The bottom row holds both, the demo offer right-aligned, apart.
    for (int language : {0, 1}) {
        lang_set(language);
        // Both texts plus a two-character gap must fit in 38 characters, in English and in Spanish
        // alike.
        EXPECT_LE(std::strlen(tr("ESC: quit")) + 2 + std::strlen(tr("D: play the demo")), 38u);
    }
}

TEST(Tr, EverySpanishLetterIsInTheFonts) {
    // Drawing needs no renderer for this: the glyph slots are decided at
    // initialisation.
    ASSERT_EQ(ui_font_init(nullptr), 0);
    for (const TrPair &p : tr_table()) {
        const char *s = p.spanish;
        while (*s) {
            uint32_t code = ui_utf8_next(&s);
            // A literal "?" is skipped, because its own slot is the one the check below rejects.
            if (code == '?') continue;
            for (int f = 1; f <= 3; f++)
                EXPECT_NE(ui_glyph_slot(f, code), '?' - 0x20) << p.spanish << " U+" << std::hex << code;
        }
    }
    // Releases what ui_font_init set up.
    ui_font_destroy();
}

}  // namespace
