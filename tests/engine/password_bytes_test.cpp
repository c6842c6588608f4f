#include <string>

#include <gtest/gtest.h>

#include "engine/password_bytes.h"

namespace {

struct TPasswordCase
{
    const char* Name;
    std::u16string Password;
    std::string PdfDocBytes; // revisions 2 to 4
    std::string Utf8Bytes;   // revisions 5 and 6
};

const TPasswordCase PASSWORD_CASES[] = {
    {"empty", u"", "", ""},
    {"ascii", u"Secret 1!", "Secret 1!", "Secret 1!"},
    {"e acute", u"caf\u00E9", "caf\xE9", "caf\xC3\xA9"},
    {"euro sign", u"\u20AC5",
     "\xA0"
     "5",
     "\xE2\x82\xAC"
     "5"},
    {"bullet", u"\u2022", "\x80", "\xE2\x80\xA2"},
    {"cjk", u"\u4E2D", "?", "\xE4\xB8\xAD"},
    {"soft hyphen has no code", u"\u00AD", "?", "\xC2\xAD"},
    {"replacement character has no code", u"\uFFFD", "?", "\xEF\xBF\xBD"},
    {"surrogate pair is one character", u"\U0001F600x", "?x", "\xF0\x9F\x98\x80x"},
    {"unpaired high surrogate", std::u16string{char16_t(0xD800), u'A'}, "?A",
     "\xEF\xBF\xBD"
     "A"},
    {"unpaired low surrogate", std::u16string{char16_t(0xDC00)}, "?", "\xEF\xBF\xBD"},
};

TEST(PasswordBytes, RevisionsTwoToFourUsePdfDocEncodingFiveAndSixUtf8)
{
    for (const TPasswordCase& test : PASSWORD_CASES) {
        for (int revision : {2, 3, 4})
            EXPECT_EQ(PasswordBytesForRevision(test.Password, revision), test.PdfDocBytes)
                << test.Name << " R" << revision;
        for (int revision : {5, 6})
            EXPECT_EQ(PasswordBytesForRevision(test.Password, revision), test.Utf8Bytes)
                << test.Name << " R" << revision;
    }
}

TEST(PasswordBytes, LevelsThreeAndFourAreUtf8AndEveryOtherLevelPdfDocEncoding)
{
    const std::u16string password = u"\u00E9\u4E2D";
    for (int level : {0, 1, 2, 5, -1, 2147483647})
        EXPECT_EQ(PasswordBytesForLevel(password, level), "\xE9?") << level;
    for (int level : {3, 4})
        EXPECT_EQ(PasswordBytesForLevel(password, level), "\xC3\xA9\xE4\xB8\xAD") << level;
}

TEST(PasswordBytes, FitTellsWhichPasswordsTheRc4AndAes128LevelsCannotStore)
{
    const struct
    {
        const char* Name;
        std::u16string Password;
        TPasswordFit Fit; // at levels 0-2
    } cases[] = {
        {"ascii with question mark", u"why? 1~", TPasswordFit::Exact},
        {"e acute, sharp s, euro", u"\u00E9\u00DF\u20AC", TPasswordFit::Converted},
        {"cyrillic", u"\u0441\u0435\u043A\u0440\u0435\u0442", TPasswordFit::Unstorable},
        {"cjk after latin-1", u"\u00E9\u4E2D", TPasswordFit::Unstorable},
        {"emoji", u"\U0001F600", TPasswordFit::Unstorable},
        {"unpaired surrogate", std::u16string{char16_t(0xD800)}, TPasswordFit::Unstorable},
    };
    for (const auto& test : cases) {
        for (int level : {0, 1, 2})
            EXPECT_EQ(PasswordFitForLevel(test.Password, level), test.Fit)
                << test.Name << " level " << level;
        for (int level : {3, 4})
            EXPECT_EQ(PasswordFitForLevel(test.Password, level), TPasswordFit::Exact) << test.Name;
    }
}

} // namespace
