#include "app/file_outcome.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/file_name_display.h"
#include "app/output_path.h"
#include "engine/engine_interface.h"
#include "engine/objects/text_conversions.h"

namespace {

void Fail(TFileOutcome& outcome, TFailure failure, const std::string& cause = std::string())
{
    outcome.Failure = failure;
    outcome.Reason = FailureText(failure);
    if (!cause.empty())
        outcome.Reason += ": " + cause;
}

// A load that fails without a code never reached the PDF data: the file is
// missing, a folder, or not readable. The system says which.
void DescribeUnopened(TFileOutcome& outcome)
{
    const std::string path = NativePath(outcome.File);
    struct stat status
    {};
    if (stat(path.c_str(), &status) != 0) {
        const int error = errno;
        if (error == ENOENT)
            Fail(outcome, TFailure::NotFound);
        else
            Fail(outcome, TFailure::Unreadable, std::strerror(error));
        return;
    }
    if (S_ISDIR(status.st_mode)) {
        Fail(outcome, TFailure::IsFolder);
        return;
    }
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const int error = errno;
    if (descriptor >= 0)
        close(descriptor);
    Fail(outcome, TFailure::Unreadable, descriptor >= 0 ? std::string() : std::strerror(error));
}

void DescribeLoadFailure(TFileOutcome& outcome, bool headerFound)
{
    switch (outcome.Code) {
    case PDF_ERROR_NOT_A_PDF:
        Fail(outcome, headerFound ? TFailure::Damaged : TFailure::NotPdf);
        break;
    case PDF_ERROR_BAD_PASSWORD:
        Fail(outcome, TFailure::PasswordRequired);
        break;
    case PDF_ERROR_OUTPUT_TOO_LARGE:
        Fail(outcome, TFailure::OutputTooLarge);
        break;
    default:
        DescribeUnopened(outcome);
    }
}

// The engine's save keeps no system error, so the output's folder is asked
// the likely ones: missing, not writable, full.
std::string WriteFailureCause(const std::u16string& output)
{
    const std::u16string folderText = output.substr(0, output.size() - FileNamePart(output).size());
    // Built in one step: assigning "." afterwards trips GCC 12's false
    // -Wrestrict at -O3.
    const std::string folder = folderText.empty() ? std::string(".") : NativePath(folderText);
    if (access(folder.c_str(), W_OK | X_OK) != 0)
        return std::strerror(errno);
    struct statvfs space
    {};
    if (statvfs(folder.c_str(), &space) == 0 && space.f_bavail == 0)
        return std::strerror(ENOSPC);
    return std::string();
}

void DescribeWriteFailure(TFileOutcome& outcome, const std::u16string& output)
{
    outcome.Failure = TFailure::WriteFailed;
    outcome.Reason = "cannot write " + ShownName(output);
    const std::string cause = WriteFailureCause(output);
    outcome.Reason +=
        cause.empty() ? " (" + FailureText(TFailure::WriteFailed) + ")" : ": " + cause;
}

void DescribeProtectFailure(TFileOutcome& outcome)
{
    switch (outcome.Code) {
    case PDF_ERROR_BAD_STRENGTH:
        Fail(outcome, TFailure::BadLevel);
        break;
    case PDF_ERROR_BAD_PERMISSION_SET:
        Fail(outcome, TFailure::BadPermissions);
        break;
    case PDF_ERROR_ALREADY_ENCRYPTED:
        Fail(outcome, TFailure::Encrypted);
        break;
    case PDF_ERROR_OUTPUT_TOO_LARGE:
        Fail(outcome, TFailure::OutputTooLarge);
        break;
    default:
        Fail(outcome, TFailure::NotProtected);
    }
}

void DescribeClashFailure(TFileOutcome& outcome, const TLockEntryResult& result)
{
    outcome.Failure = TFailure::OutputClash;
    outcome.Reason = ShownName(DescribeClash(result.Clash, result.OutputPath, result.ClashWith));
}

} // namespace

void DescribeRefusal(TFileOutcome& outcome, bool loaded, int32_t protection, bool headerFound)
{
    if (!loaded)
        DescribeLoadFailure(outcome, headerFound);
    else if (protection != 0)
        Fail(outcome, TFailure::Encrypted);
}

void DescribeJobFailure(TFileOutcome& outcome, const TLockEntryResult& result)
{
    if (result.Locked || result.Planned)
        return;
    switch (result.FailedStep) {
    case TLockStep::Clash:
        DescribeClashFailure(outcome, result);
        return;
    case TLockStep::Load:
        DescribeLoadFailure(outcome, result.LoadFoundHeader);
        return;
    case TLockStep::Signed:
        Fail(outcome, TFailure::Signed);
        return;
    case TLockStep::Protect:
        DescribeProtectFailure(outcome);
        return;
    case TLockStep::Save:
        if (result.ErrorCode == PDF_ERROR_STREAM_DATA_LOST) {
            Fail(outcome, TFailure::Damaged,
                 "the data of a stream cannot be found, and locking would lose it");
            return;
        }
        if (result.ErrorCode == PDF_ERROR_OUTPUT_TOO_LARGE) {
            Fail(outcome, TFailure::OutputTooLarge);
            return;
        }
        break;
    case TLockStep::None:
        break;
    }
    DescribeWriteFailure(outcome, result.OutputPath);
}
