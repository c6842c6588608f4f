#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "app/failure_reason.h"
#include "cli/info_record.h"
#include "cli/outcome_printer.h"

namespace {

std::string ManualPage()
{
    std::ifstream in(DAVOVA_SOURCE_DIR "/doc/davova-lock.1");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The terms (".TP" then ".B term") of each ".SS" section of the page.
std::map<std::string, std::set<std::string>> DocumentedTerms(const std::string& page)
{
    std::map<std::string, std::set<std::string>> terms;
    std::istringstream lines(page);
    std::string section;
    bool term = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(".SS ", 0) == 0 || line.rfind(".SH ", 0) == 0)
            section = line.rfind(".SS ", 0) == 0 ? line.substr(4) : std::string();
        else if (term && line.rfind(".B ", 0) == 0 && !section.empty())
            terms[section].insert(line.substr(3));
        term = line == ".TP";
    }
    return terms;
}

// The keys of a flat JSON object: the strings followed by a colon.
std::set<std::string> Keys(const std::string& json)
{
    std::set<std::string> keys;
    for (size_t at = json.find("\":"); at != std::string::npos; at = json.find("\":", at + 2)) {
        const size_t start = json.rfind('"', at - 1);
        keys.insert(json.substr(start + 1, at - start - 1));
    }
    return keys;
}

// The manual page documents the JSON records the program writes: the same
// keys, and every reason code.
TEST(ManualPage, DocumentsTheJsonFormat)
{
    const std::map<std::string, std::set<std::string>> documented = DocumentedTerms(ManualPage());
    TFileOutcome failed;
    failed.File = u"a.pdf";
    failed.Failure = TFailure::Damaged;
    failed.Reason = "damaged";
    // Written only when true.
    failed.Repaired = true;
    EXPECT_EQ(documented.at("\"File records\""), Keys(OutcomeJson(failed)));
    EXPECT_EQ(documented.at("\"Summary record\""), Keys(SummaryJson(TRunCounts{}, 0)));
    TDocumentFacts described;
    described.File = u"b.pdf";
    described.Protection.Protected = true;
    described.Protection.Supported = true;
    described.Protection.Revision = 6;
    described.Opened = true;
    described.Producer = u"a producer";
    EXPECT_EQ(documented.at("\"Info records\""), Keys(InfoJson(described)));
    std::set<std::string> codes;
    for (const TFailureName& name : FailureNames())
        codes.insert(name.Code);
    EXPECT_EQ(documented.at("\"Reason codes\""), codes);
}

} // namespace
