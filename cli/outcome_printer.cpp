#include "cli/outcome_printer.h"

#include <cstdio>
#include <ostream>

#include "app/lock_list.h"
#include "engine/objects/text_conversions.h"

namespace {

// A JSON string of UTF-8 text, control characters escaped.
std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string Status(const TFileOutcome& outcome)
{
    return TextToUtf8(outcome.Locked ? STATUS_LOCKED : STATUS_FAILED);
}

std::string TextLine(const TFileOutcome& outcome)
{
    const std::string file = TextToUtf8(outcome.File);
    if (outcome.Locked)
        return Status(outcome) + " " + file + " -> " + TextToUtf8(outcome.Output);
    return Status(outcome) + " " + file + ": " + outcome.Reason;
}

} // namespace

std::string OutcomeJson(const TFileOutcome& outcome)
{
    std::string json = "{\"file\":" + JsonString(TextToUtf8(outcome.File));
    json += ",\"status\":" + JsonString(Status(outcome));
    json +=
        ",\"output\":" + (outcome.Output.empty() ? "null" : JsonString(TextToUtf8(outcome.Output)));
    json += ",\"pages\":" + (outcome.Pages ? std::to_string(*outcome.Pages) : "null");
    json += ",\"code\":" + std::to_string(outcome.Code);
    json += ",\"reason\":" + (outcome.Reason.empty() ? "null" : JsonString(outcome.Reason));
    return json + "}";
}

TOutcomePrinter::TOutcomePrinter(size_t fileCount, bool json, bool progress, std::ostream& out,
                                 std::ostream& err)
    : FOutcomes(fileCount), FKnown(fileCount, false), FJson(json), FProgress(progress), FOut(out),
      FErr(err)
{
}

void TOutcomePrinter::Record(size_t fileIndex, TFileOutcome outcome)
{
    FOutcomes.at(fileIndex) = std::move(outcome);
    FKnown.at(fileIndex) = true;
    PrintReady();
}

void TOutcomePrinter::PrintReady()
{
    for (; FPrinted < FOutcomes.size() && FKnown[FPrinted]; ++FPrinted) {
        ClearProgress();
        const TFileOutcome& outcome = FOutcomes[FPrinted];
        FOut << (FJson ? OutcomeJson(outcome) : TextLine(outcome)) << std::endl;
    }
}

void TOutcomePrinter::ShowProgress(const std::string& text)
{
    if (!FProgress)
        return;
    FErr << "\r" << text << "\x1b[K" << std::flush;
    FProgressShown = true;
}

void TOutcomePrinter::ClearProgress()
{
    if (!FProgressShown)
        return;
    FErr << "\r\x1b[K" << std::flush;
    FProgressShown = false;
}

void TOutcomePrinter::Finish()
{
    ClearProgress();
}

bool TOutcomePrinter::AllLocked() const
{
    for (size_t i = 0; i < FOutcomes.size(); ++i) {
        if (!FKnown[i] || !FOutcomes[i].Locked)
            return false;
    }
    return true;
}
