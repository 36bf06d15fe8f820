// Search without regard to case and diacritics.
#include "core/ManagerModel.h"
#include "core/SearchText.h"

#include <gtest/gtest.h>

namespace {

TEST(SearchText, FindsWhateverTheCaseAndTheDiacritics)
{
    const struct {
        const char *text;
        const char *search;
        bool found;
    } cases[] = {
        {"Café crème", "creme", true},
        {"Café crème", "CAFE CREME", true},
        {"cafe creme", "Café Crème", true},
        {"Dentist on Friday", "dentist", true},
        {"Straße 5", "strasse", true},
        {"Smørrebrød", "smorrebrod", true},
        {"Łódź", "lodz", true},
        {"Encyclopædia", "encyclopaedia", true},
        {"ﬁle", "file", true},                 // a ligature
        {"Ｎｏｔｅ", "note", true},            // full-width letters
        {"e\u0301tude", "étude", true},        // already decomposed
        {"naïve", "naive", true},
        {"anything", "", true},
        {"", "", true},
        {"", "a", false},
        {"Café crème", "creme brulee", false},
        {"résumé", "resumes", false},
        {"abc", "abd", false},
    };
    // Both functions must agree on each row. Some rows need more than dropping combining marks: ß
    // and æ fold to two letters apiece, so the folded text can be longer than the original, and Ł
    // and ø have no Unicode decomposition into a base letter. An empty search counts as found,
    // even in an empty text.
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const QString search = QString::fromUtf8(c.search);
        EXPECT_EQ(pv::ContainsFolded(text, search), c.found) << c.text << " / " << c.search;
        EXPECT_EQ(pv::MatchesSearch(text, search), c.found) << c.text << " / " << c.search;
    }
}

TEST(SearchText, FoldingKeepsOtherCharacters)
{
    // Only case and accent change here. Digits, colon, dash and exclamation mark come through, so
    // a search for a time such as 12:30 still finds it.
    EXPECT_EQ(pv::FoldForSearch(QString::fromUtf8("Café 12:30 — ok!")), QString::fromUtf8("cafe 12:30 — ok!"));
    EXPECT_EQ(pv::FoldForSearch(QString::fromUtf8("日本語")), QString::fromUtf8("日本語"));
}

} // namespace
