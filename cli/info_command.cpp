/*
 * Gathers the facts of each input in turn through the engine factory and prints them as a text
 * block or one JSON line. A file that could not be read at all is counted as failed. The run ends
 * with a count line on the error stream, plus a JSON summary under json. The status depends only
 * on that failed count.
 */
#include "cli/info_command.h"

#include <ostream>

#include "app/document_facts.h"
#include "app/file_name_display.h"
#include "app/lock_list.h"
#include "cli/info_record.h"
#include "cli/outcome_printer.h"
#include "engine/objects/text_conversions.h"

namespace {

// A file read as far as its protection counts as described; one that could
// not be read at all, as failed.
bool Described(const TDocumentFacts& facts)
{
    // A protected file that would not open still counts, because its protection facts were read;
    // only a file that neither opened nor was found protected fails.
    return facts.Opened || facts.Protection.Protected;
}

} // namespace

int RunInfoCommand(const std::vector<TInputFile>& inputs, const std::u16string& password, bool json,
                   const TPDFEngineFactory& createEngine, TCliStreams& streams)
{
    TRunCounts counts;
    counts.Files = static_cast<int>(inputs.size());
    for (const TInputFile& input : inputs) {
        const TDocumentFacts facts = GatherDocumentFacts(input.Path, password, createEngine);
        if (!Described(facts))
            ++counts.Failed;
        if (json)
            streams.Out << InfoJson(facts) << std::endl;
        else if (Described(facts))
            streams.Out << InfoText(facts) << std::flush;
        else
            streams.Err << TextToUtf8(STATUS_FAILED) << " " << ShownName(facts.File) << ": "
                        << facts.Reason << std::endl;
    }
    // Reuses the lock command's exit codes: EXIT_ALL_LOCKED here means every file was described,
    // e.g. 3 files with 1 failed gives EXIT_SOME_FAILED.
    const int status = counts.Failed == 0 ? EXIT_ALL_LOCKED : EXIT_SOME_FAILED;
    if (json)
        streams.Out << SummaryJson(counts, status) << std::endl;
    streams.Err << "described " << counts.Files - counts.Failed << ", failed " << counts.Failed
                << " of " << counts.Files << (counts.Files == 1 ? " file" : " files") << std::endl;
    return status;
}
