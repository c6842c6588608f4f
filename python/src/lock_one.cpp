/*
 * Locks one document for the Python package, either from a file or from bytes in memory, and turns
 * every refusal into a TLockOneOutcome that carries a code and a sentence. LockFile and LockBytes
 * run the same checks in the same order. Passwords the level cannot store are refused before the
 * engine is touched. Then the load is judged, and for files only the output is checked against the
 * source. Last come the signature check, protection and the save. Each helper returns nothing to
 * let the run go on, or the outcome that ends it.
 */
#include "python/src/lock_one.h"

#include <vector>

#include "app/failure_reason.h"
#include "app/file_outcome.h"
#include "app/output_clash.h"
#include "app/password_fit.h"
#include "engine/engine_facade.h"
#include "engine/objects/memory_stream.h"
#include "engine/objects/text_conversions.h"

namespace {

TLockOneOutcome Refused(std::string code, std::string reason)
{
    // A non-empty ReasonCode is what marks an outcome as not locked, so every refusal comes
    // through here with a code.
    TLockOneOutcome outcome;
    outcome.ReasonCode = std::move(code);
    outcome.Reason = std::move(reason);
    return outcome;
}

TLockOneOutcome Refused(TFailure failure, const std::string& reason)
{
    // An empty reason falls back to the failure's standard text, so callers pass a reason only
    // when they have a more specific one.
    return Refused(FailureCode(failure), reason.empty() ? FailureText(failure) : reason);
}

// The refusal of a document that did not load or carries encryption, in the
// command line's words; nothing when it may be locked.
std::optional<TLockOneOutcome> LoadRefusal(TPDFEngine& engine, const std::u16string& name,
                                           bool loaded)
{
    TFileOutcome outcome;
    outcome.File = name;
    outcome.Code = engine.LastError();
    // IsProtected is asked only of a loaded document. A failed load passes 0 and leaves
    // DescribeRefusal to judge by the error code and by whether a header was found.
    DescribeRefusal(outcome, loaded, loaded ? engine.IsProtected() : 0,
                    engine.LastLoadFoundHeader());
    if (outcome.Failure == TFailure::None)
        return std::nullopt;
    return Refused(outcome.Failure, outcome.Reason);
}

// Passwords a level cannot store would lock the file with other passwords
// than the caller's: refused before anything is read.
std::optional<TLockOneOutcome> PasswordRefusal(const TLockOneRequest& request)
{
    // Only Unstorable refuses; any other fit lets the run go on.
    if (PasswordPairFit(request.User, request.Owner, request.Settings.Strength) !=
        TPasswordFit::Unstorable)
        return std::nullopt;
    return Refused(
        TFailure::PasswordNotEncodable,
        TextToUtf8(UnstorablePasswordsMessage(u"this document", request.Settings.Strength)));
}

TLockOneOutcome JobFailure(const std::u16string& name, const TLockEntryResult& result)
{
    TFileOutcome outcome;
    outcome.File = name;
    outcome.Code = result.ErrorCode;
    // DescribeJobFailure fills Failure and Reason from the failed step and its error code.
    DescribeJobFailure(outcome, result);
    return Refused(outcome.Failure, outcome.Reason);
}

// Checks the loaded document for a signature and protects it.
std::optional<TLockOneOutcome> Protect(DErezaZOZ& engine, const std::u16string& name,
                                       const TLockOneRequest& request)
{
    // Only a result of exactly 1 counts as signed. With AllowSigned the signature is ignored and
    // the document is protected anyway.
    if (engine.IsSigned() == 1 && !request.AllowSigned)
        return Refused(TFailure::Signed,
                       FailureText(TFailure::Signed) + " (allow_signed=True locks it anyway)");
    // ProtectDocument reports success as 1. Any other result becomes a Protect-step failure that
    // carries the engine's last error.
    if (engine.ProtectDocument(request.Owner, request.User, request.Settings.Strength,
                               PermissionSet(request.Settings)) == 1)
        return std::nullopt;
    TLockEntryResult result;
    result.FailedStep = TLockStep::Protect;
    result.ErrorCode = engine.LastError();
    return JobFailure(name, result);
}

TLockOneOutcome SaveFailure(const std::u16string& name, const std::u16string& output, int32_t code)
{
    TLockEntryResult result;
    result.FailedStep = TLockStep::Save;
    result.ErrorCode = code;
    result.OutputPath = output;
    return JobFailure(name, result);
}

std::optional<TLockOneOutcome> OwnSourceRefusal(const std::u16string& source,
                                                const std::u16string& output)
{
    // The list holds just this source and output, so the only clash it can find is with the file's
    // own source.
    const std::vector<TOutputClash> clashes = FindOutputClashes({{source, output, true}}, false);
    if (clashes.front().Kind == TClashKind::None)
        return std::nullopt;
    return Refused(TFailure::OutputClash,
                   TextToUtf8(DescribeClash(clashes.front().Kind, output, source)));
}

} // namespace

TLockOneOutcome LockFile(const std::u16string& source, const std::u16string& output,
                         const TLockOneRequest& request)
{
    if (std::optional<TLockOneOutcome> refused = PasswordRefusal(request))
        return *refused;
    DErezaZOZ engine;
    const bool loaded = engine.LoadDocumentFile(source, u"") == 1;
    if (std::optional<TLockOneOutcome> refused = LoadRefusal(engine, source, loaded))
        return *refused;
    // The clash check runs only after a successful load, so a missing or unreadable source is
    // reported as such rather than as a clash.
    if (std::optional<TLockOneOutcome> refused = OwnSourceRefusal(source, output))
        return *refused;
    TLockOneOutcome outcome;
    // Pages is set before protecting, so the locked outcome reports it. Refusals from later steps
    // build their own outcome and carry no page count.
    outcome.Pages = engine.CountPages();
    if (std::optional<TLockOneOutcome> refused = Protect(engine, source, request))
        return *refused;
    // The output path goes into the failure, so DescribeJobFailure can name the file that was not
    // written.
    if (engine.SaveDocumentFile(output) != 1)
        return SaveFailure(source, output, engine.LastError());
    return outcome;
}

TLockOneOutcome LockBytes(const std::string& data, const TLockOneRequest& request)
{
    if (std::optional<TLockOneOutcome> refused = PasswordRefusal(request))
        return *refused;
    // Reasons name the in-memory document with this text, as LockFile names a file by its path.
    const std::u16string name = u"the document";
    DErezaZOZ engine;
    DErezaZOZMemoryStream in(data);
    const bool loaded = engine.LoadDocumentStream(in, u"") == 1;
    if (std::optional<TLockOneOutcome> refused = LoadRefusal(engine, name, loaded))
        return *refused;
    TLockOneOutcome outcome;
    outcome.Pages = engine.CountPages();
    if (std::optional<TLockOneOutcome> refused = Protect(engine, name, request))
        return *refused;
    // There is no clash check here: the locked bytes go to memory, not over any file.
    DErezaZOZMemoryStream out;
    if (engine.SaveDocumentStream(out) != 1)
        return SaveFailure(name, u"memory", engine.LastError());
    outcome.Data = out.Bytes();
    return outcome;
}
