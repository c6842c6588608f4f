/*
 * Tests TPDFEngine's shared logic through TFakeEngine, which records each protection step it is
 * handed in script.Calls. MakePermissionSet packs eight switches into a permission set with a
 * check byte. ProtectDocument checks the document's protection, then the strength, then that check
 * byte, before converting the passwords to bytes and handing on two groups of permission bits. A
 * protection step that throws or returns false makes ProtectDocument return 0.
 */
#include <stdexcept>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/fake_engine.h"
#include "engine/engine_interface.h"

using ::testing::ElementsAre;

namespace {

TEST(MakePermissionSet, SetsTheBitsOfSwitchesEqualToOneAndTheCheckByte)
{
    struct TCase
    {
        int32_t
            Switches[8]; // print, copy, change, comment, formFill, copyAccess, assemble, printHigh
        uint32_t Expected;
    };
    // The low byte has one bit per switch that equals exactly 1, from print at bit 0 to printHigh
    // at bit 7; for example formFill and assemble give 0x50. Values 2, -1 and 256 set nothing, and
    // bits 16-23 hold a check byte that varies with the low byte.
    const TCase cases[] = {
        {{0, 0, 0, 0, 0, 0, 0, 0}, 0x00CD0000},   {{1, 1, 0, 0, 0, 0, 0, 0}, 0x00CE0003},
        {{1, 1, 1, 1, 1, 1, 1, 1}, 0x003200FF},   {{0, 0, 0, 0, 0, 0, 0, 1}, 0x004D0080},
        {{0, 0, 0, 0, 1, 0, 1, 0}, 0x009D0050},   {{2, -1, 0, 0, 0, 0, 0, 0}, 0x00CD0000},
        {{1, 0, 256, 0, 0, 0, 0, 0}, 0x00CC0001},
    };
    for (const TCase& test : cases) {
        const int32_t* s = test.Switches;
        EXPECT_EQ(static_cast<uint32_t>(TPDFEngine::MakePermissionSet(s[0], s[1], s[2], s[3], s[4],
                                                                      s[5], s[6], s[7])),
                  test.Expected)
            << std::hex << test.Expected;
    }
}

TEST(ProtectDocument, ChecksProtectionThenStrengthThenPermissionSet)
{
    struct TCase
    {
        const char* Name;
        int32_t Protection; // IsProtected of the document being protected
        int32_t Strength;
        uint32_t PermissionSet;
        int32_t Result;
        int32_t LastError;
        std::string Groups; // groups handed on, empty when refused
    };
    // The groups split the data byte into its low four bits and its high four bits. For example,
    // 0x80 hands on "0 8" and 0xFF hands on "15 15".
    const TCase cases[] = {
        {"nothing allowed", 0, 2, 0x00CD0000, 1, 0, "0 0"},
        {"print and copy", 0, 0, 0x00CE0003, 1, 0, "3 0"},
        {"all eight", 0, 1, 0x003200FF, 1, 0, "15 15"},
        {"print high only", 0, 3, 0x004D0080, 1, 0, "0 8"},
        {"check byte of data 0 with data 1", 0, 2, 0x00CD0001, 0, 102, ""},
        {"check byte missing", 0, 2, 0x00000003, 0, 102, ""},
        {"top byte ignored", 0, 2, 0x7FCD0000, 1, 0, "0 0"},
        {"bits 8-15 ignored", 0, 2, 0x00CDFF00, 1, 0, "0 0"},
        {"strength 4: AES-256 revision 6", 0, 4, 0x00CD0000, 1, 0, "0 0"},
        {"strength 5 before bad set", 0, 5, 0x00CD0001, 0, 101, ""},
        {"strength -1 before bad set", 0, -1, 0x00CD0001, 0, 101, ""},
        {"encrypted before bad strength", 1, 7, 0x00CD0001, 0, 103, ""},
        {"unsupported encryption", 2, 2, 0x00CD0000, 0, 103, ""},
    };
    for (const TCase& test : cases) {
        TFakeEngineScript script;
        script.Default.Protection = test.Protection;
        TFakeEngine engine(script);
        ASSERT_EQ(engine.LoadDocumentFile(u"/in/a.pdf", u""), 1);

        EXPECT_EQ(engine.ProtectDocument(u"o", u"u", test.Strength,
                                         static_cast<int32_t>(test.PermissionSet)),
                  test.Result)
            << test.Name;
        EXPECT_EQ(engine.LastError(), test.LastError) << test.Name;
        // Keeps only the recorded protection steps. The passwords "o" and "u" appear as the hex
        // bytes 6F and 75, followed by the strength and the two groups.
        const std::vector<std::string> applied = StartingWith(script.Calls, "ApplyProtection");
        if (test.Groups.empty())
            EXPECT_TRUE(applied.empty()) << test.Name;
        else
            EXPECT_THAT(applied, ElementsAre("ApplyProtection 6F 75 " +
                                             std::to_string(test.Strength) + " " + test.Groups))
                << test.Name;
    }
}

TEST(ProtectDocument, ClearsAnEarlierErrorWhenItSucceeds)
{
    TFakeEngineScript script;
    // The scripted default makes the load fail with PDF_ERROR_NOT_A_PDF, which leaves an error for
    // ProtectDocument to clear.
    script.Default = {0, PDF_ERROR_NOT_A_PDF, 0, 1, 1};
    TFakeEngine engine(script);
    ASSERT_EQ(engine.LoadDocumentFile(u"/in/a.pdf", u""), 0);
    ASSERT_EQ(engine.LastError(), PDF_ERROR_NOT_A_PDF);

    EXPECT_EQ(engine.ProtectDocument(u"o", u"u", 2, 0x00CD0000), 1);
    EXPECT_EQ(engine.LastError(), PDF_ERROR_NONE);
}

TEST(ProtectDocument, PasswordsBecomeBytesForTheLevel)
{
    TFakeEngineScript script;
    TFakeEngine engine(script);
    engine.ProtectDocument(u"\u00E9", u"\u20AC", 2, 0x00CD0000);
    engine.ProtectDocument(u"\u00E9", u"\u20AC", 3, 0x00CD0000);
    engine.ProtectDocument(u"\u00E9", u"\u20AC", 4, 0x00CD0000);

    // Strength 2 hands on one byte per character, while strengths 3 and 4 hand on the UTF-8 bytes
    // of each password.
    EXPECT_THAT(StartingWith(script.Calls, "ApplyProtection"),
                ElementsAre("ApplyProtection E9 A0 2 0 0", "ApplyProtection C3A9 E282AC 3 0 0",
                            "ApplyProtection C3A9 E282AC 4 0 0"));
}

// A document that cannot be given its security must not count as protected.
TEST(ProtectDocument, FailingProtectionStepIsRefused)
{
    // Overrides the protection step to throw, so the test can check that ProtectDocument turns an
    // exception into a refusal.
    class TThrowingEngine : public TFakeEngine
    {
    public:
        using TFakeEngine::TFakeEngine;

    protected:
        bool ApplyProtection(const std::string&, const std::string&, int32_t, int32_t,
                             int32_t) override
        {
            throw std::runtime_error("no cipher");
        }
    };
    TFakeEngineScript script;
    TThrowingEngine throwing(script);
    EXPECT_EQ(throwing.ProtectDocument(u"o", u"u", 0, 0x00CD0000), 0);

    // The false result is set before refusing is built, so that engine's protection step reports
    // failure without throwing.
    script.ApplyProtectionResult = false;
    TFakeEngine refusing(script);
    EXPECT_EQ(refusing.ProtectDocument(u"o", u"u", 0, 0x00CD0000), 0);
}

} // namespace
