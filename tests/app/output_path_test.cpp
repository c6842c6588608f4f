/*
 * Checks OutputPathFor, which builds an output path from a folder, a source path and a suffix, and
 * checks Trim. The table pins down which dot starts an extension, that ".pdf" is always the new
 * extension, and that the folder text is joined as given.
 */
#include <string>

#include <gtest/gtest.h>

#include "app/fake_engine.h"
#include "app/output_path.h"
#include "app/text_trim.h"

namespace {

TEST(OutputPath, DropsOnlyTheLastExtensionAndAddsTheTrimmedSuffix)
{
    struct TCase
    {
        std::u16string Folder, Source, Suffix, Expected;
    };
    // Only a dot in the file name starts an extension. "report.v2.pdf" loses just ".pdf",
    // "/in.d/archive" keeps its whole name, and ".hidden" counts as all extension, which leaves
    // "-Locked.pdf". The folder is neither trimmed nor normalised ("/out/" gives "/out//"), while
    // the suffix is trimmed.
    const TCase cases[] = {
        {u"/out", u"/in/report.pdf", u"-Locked", u"/out/report-Locked.pdf"},
        {u"/out", u"/in/report.v2.pdf", u"-Locked", u"/out/report.v2-Locked.pdf"},
        {u"/out", u"/in/.hidden", u"-Locked", u"/out/-Locked.pdf"},
        {u"/out", u"/in/README", u"-Locked", u"/out/README-Locked.pdf"},
        {u"/out", u"/in.d/archive", u"_x", u"/out/archive_x.pdf"},
        {u"/out", u"/in/trailing.", u"", u"/out/trailing.pdf"},
        {u"/out", u"/in/report.pdf", u"  -Locked \t", u"/out/report-Locked.pdf"},
        {u"/out", u"/in/report.pdf", u"", u"/out/report.pdf"},
        {u"/out/", u"/in/a.pdf", u"-L", u"/out//a-L.pdf"},
        {u" /out ", u"/in/a.pdf", u"-L", u" /out /a-L.pdf"},
        {u"/out", u"plain.pdf", u"-L", u"/out/plain-L.pdf"},
        {u"/out", u"/in/\u00E9t\u00E9 \u4E2D.pdf", u"-L", u"/out/\u00E9t\u00E9 \u4E2D-L.pdf"},
#ifdef _WIN32
        {u"C:\\out", u"C:\\in\\report.v2.pdf", u"-L", u"C:\\out\\report.v2-L.pdf"},
        {u"C:\\out", u"D:report.pdf", u"-L", u"C:\\out\\report-L.pdf"},
#else
        {u"/out", u"/in/back\\slash.pdf", u"-L", u"/out/back\\slash-L.pdf"},
#endif
    };
    for (const TCase& test : cases)
        EXPECT_EQ(OutputPathFor(test.Folder, test.Source, test.Suffix), test.Expected)
            << Narrow(test.Source);
}

TEST(Trim, RemovesCharactersAtOrBelowTheSpaceAtBothEnds)
{
    EXPECT_EQ(Trim(u" \t\r\n a b \x01\x1F "), u"a b");
    // U+00A0 is a no-break space but lies above U+0020, so Trim keeps it.
    EXPECT_EQ(Trim(u"\u00A0x\u00A0"), u"\u00A0x\u00A0");
    EXPECT_EQ(Trim(u"   "), u"");
}

} // namespace
