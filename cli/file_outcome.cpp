/*
 * Turns engine error codes and locking job results into the one-line reasons the command line
 * prints for a file, with an empty string meaning no failure. AddRefusalReason judges a file as it
 * is first loaded, and JobFailureReason judges a finished lock job by the step that failed. Both
 * hand load failures to LoadFailureReason.
 */
#include "cli/file_outcome.h"

#include "engine/engine_interface.h"
#include "engine/objects/text_conversions.h"
#include "engine/objects/wide_file_stream.h"

namespace {

const char REASON_NOT_FOUND[] = "file not found";
const char REASON_UNREADABLE[] = "file could not be opened";
const char REASON_NOT_PDF[] = "not a PDF or damaged beyond repair";
const char REASON_PASSWORD[] = "password required to open it";
const char REASON_ENCRYPTED[] = "already encrypted";
const char REASON_LEVEL[] = "encryption level not supported (0 to 4)";
const char REASON_PERMISSIONS[] = "permission set rejected";
const char REASON_NOT_PROTECTED[] = "protection could not be applied";
const char REASON_NOT_WRITTEN[] = "output could not be written";
const char REASON_STREAM_DATA_LOST[] =
    "damaged: the data of a stream cannot be found, and locking would lose it";
const char REASON_SIGNED[] =
    "digitally signed: locking would invalidate its signatures (--allow-signed locks it anyway)";

// A load that fails without a code never reached the PDF data: the file is
// missing, a folder, or not readable.
std::string LoadFailureReason(const std::u16string& file, int32_t code)
{
    // Codes other than not-a-PDF and bad password fall back to the file system: a file that exists
    // but failed to load is unreadable, and otherwise it is not found.
    switch (code) {
    case PDF_ERROR_NOT_A_PDF:
        return REASON_NOT_PDF;
    case PDF_ERROR_BAD_PASSWORD:
        return REASON_PASSWORD;
    default:
        return WideFileExists(file) ? REASON_UNREADABLE : REASON_NOT_FOUND;
    }
}

std::string ProtectFailureReason(int32_t code)
{
    switch (code) {
    case PDF_ERROR_BAD_STRENGTH:
        return REASON_LEVEL;
    case PDF_ERROR_BAD_PERMISSION_SET:
        return REASON_PERMISSIONS;
    case PDF_ERROR_ALREADY_ENCRYPTED:
        return REASON_ENCRYPTED;
    default:
        return REASON_NOT_PROTECTED;
    }
}

} // namespace

std::string AddRefusalReason(const std::u16string& file, bool loaded, int32_t protection,
                             int32_t code)
{
    if (!loaded)
        return LoadFailureReason(file, code);
    // A loaded file with any nonzero protection value is refused as already encrypted; zero gives
    // the empty reason, so the file is accepted.
    return protection != 0 ? REASON_ENCRYPTED : std::string();
}

namespace {

std::string ClashReason(const TLockEntryResult& result)
{
    const std::string reason =
        TextToUtf8(DescribeClash(result.Clash, result.OutputPath, result.ClashWith));
    // Only a clash with the file's own source gets the --in-place hint, since that option allows
    // only that case.
    return result.Clash == TClashKind::OwnSource ? reason + " (give --in-place to allow it)"
                                                 : reason;
}

} // namespace

std::string JobFailureReason(const std::u16string& file, const TLockEntryResult& result)
{
    switch (result.FailedStep) {
    case TLockStep::Clash:
        return ClashReason(result);
    case TLockStep::Load:
        return LoadFailureReason(file, result.ErrorCode);
    case TLockStep::Signed:
        return REASON_SIGNED;
    case TLockStep::Protect:
        return ProtectFailureReason(result.ErrorCode);
    case TLockStep::Save:
        // A save failure is reported as lost stream data only for that one code; every other save
        // error is a generic write failure.
        return result.ErrorCode == PDF_ERROR_STREAM_DATA_LOST ? REASON_STREAM_DATA_LOST
                                                              : REASON_NOT_WRITTEN;
    case TLockStep::None:
        break;
    }
    // With no failed step, a result not marked Locked still counts as a write failure.
    return result.Locked ? std::string() : REASON_NOT_WRITTEN;
}
