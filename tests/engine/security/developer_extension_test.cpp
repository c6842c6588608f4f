#include "engine/security/developer_extension.h"

#include <gtest/gtest.h>

#include "engine/document/pdf_document.h"

namespace {

// The catalog's "Extensions" after declaring the AES-256 extension in a
// document whose catalog had the given entry (none when empty).
std::string ExtensionsAfterDeclaring(const std::string& header, const std::string& extensions)
{
    TPDFDocument document;
    document.HeaderVersion = header;
    TPDFDictionary* catalog = document.Catalog();
    if (!extensions.empty())
        catalog->SetValue("Extensions", document.ObjectStore.ParseObject(extensions).Object);
    DeclareAes256Extension(document);
    TPDFObject* written = catalog->GetValue("Extensions", true);
    return written != nullptr ? written->WriteText() : "(none)";
}

TEST(DeveloperExtension, Aes256ExtensionJoinsOrKeepsTheCatalogsExtensions)
{
    const struct
    {
        const char* Name;
        const char* Header;
        const char* Before;
        const char* After;
    } cases[] = {
        {"none before", "1.7", "", "<</ADBE<</BaseVersion/1.7/ExtensionLevel 8>>>>"},
        {"lower ADBE level replaced", "1.7", "<</ADBE<</BaseVersion/1.7/ExtensionLevel 3>>>>",
         "<</ADBE<</BaseVersion/1.7/ExtensionLevel 8>>>>"},
        {"higher ADBE level kept", "1.7", "<</ADBE<</BaseVersion/1.7/ExtensionLevel 11>>>>",
         "<</ADBE<</BaseVersion/1.7/ExtensionLevel 11>>>>"},
        {"other developers kept", "1.7", "<</XYZW<</BaseVersion/1.7/ExtensionLevel 2>>>>",
         "<</XYZW<</BaseVersion/1.7/ExtensionLevel 2>>/ADBE<</BaseVersion/1.7/ExtensionLevel "
         "8>>>>"},
        {"PDF 2.0 has it built in", "2.0", "", "(none)"},
    };
    for (const auto& c : cases) {
        TPDFDocument written;
        const std::string after =
            c.After == std::string("(none)")
                ? c.After
                : written.ObjectStore.ParseObject(c.After).Object->WriteText();
        EXPECT_EQ(ExtensionsAfterDeclaring(c.Header, c.Before), after) << c.Name;
    }
}

} // namespace
