#include "python/src/lock_one.h"

#include <filesystem>
#include <fstream>
#include <memory>

#include "app/output_clash.h"
#include "app/password_fit.h"
#include "cli/file_outcome.h"
#include "engine/document/pdf_document.h"
#include "engine/document_info.h"
#include "engine/engine_facade.h"
#include "engine/objects/memory_stream.h"
#include "engine/objects/text_conversions.h"
#include "engine/writer/document_writer.h"

namespace {

TLockOneOutcome Refused(std::string code, std::string reason)
{
    TLockOneOutcome outcome;
    outcome.ReasonCode = std::move(code);
    outcome.Reason = std::move(reason);
    return outcome;
}

// Data that does not start like a PDF within its first kilobyte is no PDF;
// data that does but will not load is a damaged one.
bool LooksLikePdf(const std::string& head)
{
    return head.substr(0, 1024).find("%PDF-") != std::string::npos;
}

std::string FileHead(const std::u16string& path)
{
    std::ifstream in(std::filesystem::path(TextToUtf8(path)), std::ios::binary);
    std::string head(1024, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<size_t>(in.gcount()));
    return head;
}

// The refusal of a document that did not load or carries encryption; nothing
// when it may be locked.
std::optional<TLockOneOutcome> LoadRefusal(TPDFEngine& engine, const std::u16string& name,
                                           bool loaded, const std::string& head)
{
    const int32_t code = engine.LastError();
    const int32_t protection = loaded ? engine.IsProtected() : 0;
    const std::string reason = AddRefusalReason(name, loaded, protection, code);
    if (reason.empty())
        return std::nullopt;
    if (loaded)
        return Refused("encrypted", reason);
    if (code == PDF_ERROR_BAD_PASSWORD)
        return Refused("password_required", reason);
    if (code == PDF_ERROR_NOT_A_PDF)
        return Refused(LooksLikePdf(head) ? "damaged" : "not_pdf", reason);
    return Refused("unreadable", reason);
}

std::optional<TLockOneOutcome> PasswordRefusal(const TLockOneRequest& request)
{
    if (PasswordPairFit(request.User, request.Owner, request.Level) != TPasswordFit::Unstorable)
        return std::nullopt;
    return Refused("password_not_encodable",
                   TextToUtf8(UnstorablePasswordsMessage(u"this document", request.Level)));
}

// Checks the loaded document for a signature and protects it.
std::optional<TLockOneOutcome> Protect(DErezaZOZ& engine, const std::u16string& name,
                                       const TLockOneRequest& request)
{
    TLockEntryResult result;
    if (engine.IsSigned() == 1 && !request.AllowSigned) {
        result.FailedStep = TLockStep::Signed;
        return Refused("signed", JobFailureReason(name, result));
    }
    const int32_t permissions = TPDFEngine::MakePermissionSet(
        request.Print, request.Copy, request.Change, request.Comment, request.FormFill,
        request.CopyAccess, request.Assemble, request.PrintHigh);
    if (engine.ProtectDocument(request.Owner, request.User, request.Level, permissions) == 1)
        return std::nullopt;
    result.FailedStep = TLockStep::Protect;
    result.ErrorCode = engine.LastError();
    return Refused("lock_failed", JobFailureReason(name, result));
}

TLockOneOutcome SaveFailure(const std::u16string& name, int32_t code)
{
    TLockEntryResult result;
    result.FailedStep = TLockStep::Save;
    result.ErrorCode = code;
    return Refused(code == PDF_ERROR_STREAM_DATA_LOST ? "damaged" : "write_failed",
                   JobFailureReason(name, result));
}

std::optional<TLockOneOutcome> OwnSourceRefusal(const std::u16string& source,
                                                const std::u16string& output)
{
    const std::vector<TOutputClash> clashes = FindOutputClashes({{source, output, true}}, false);
    if (clashes.front().Kind == TClashKind::None)
        return std::nullopt;
    return Refused("output_clash", TextToUtf8(DescribeClash(clashes.front().Kind, output, source)));
}

} // namespace

TLockOneOutcome LockFile(const std::u16string& source, const std::u16string& output,
                         const TLockOneRequest& request)
{
    std::error_code error;
    const std::filesystem::path path(TextToUtf8(source));
    if (std::filesystem::is_directory(path, error))
        return Refused("is_folder", "a folder, not a file");
    if (!std::filesystem::exists(path, error))
        return Refused("not_found", AddRefusalReason(source, false, 0, 0));
    if (std::optional<TLockOneOutcome> refused = PasswordRefusal(request))
        return *refused;
    if (std::optional<TLockOneOutcome> refused = OwnSourceRefusal(source, output))
        return *refused;
    DErezaZOZ engine;
    const bool loaded = engine.LoadDocumentFile(source, u"") == 1;
    if (std::optional<TLockOneOutcome> refused =
            LoadRefusal(engine, source, loaded, loaded ? std::string() : FileHead(source)))
        return *refused;
    TLockOneOutcome outcome;
    outcome.Pages = engine.CountPages();
    if (std::optional<TLockOneOutcome> refused = Protect(engine, source, request))
        return *refused;
    if (engine.SaveDocumentFile(output) != 1)
        return SaveFailure(source, engine.LastError());
    return outcome;
}

TLockOneOutcome LockBytes(const std::string& data, const TLockOneRequest& request)
{
    if (std::optional<TLockOneOutcome> refused = PasswordRefusal(request))
        return *refused;
    const std::u16string name = u"the document";
    DErezaZOZ engine;
    DErezaZOZMemoryStream in(data);
    const bool loaded = engine.LoadDocumentStream(in, u"") == 1;
    if (std::optional<TLockOneOutcome> refused = LoadRefusal(engine, name, loaded, data))
        return *refused;
    TLockOneOutcome outcome;
    outcome.Pages = engine.CountPages();
    if (std::optional<TLockOneOutcome> refused = Protect(engine, name, request))
        return *refused;
    TPDFDocument& document = engine.SelectedDocument();
    SetInfo(document, "ModDate", BytesToText(PDFDateNow()), false);
    DErezaZOZMemoryStream out;
    if (!WriteToStream(document, out))
        return SaveFailure(name, document.UndelimitedStream != 0 ? PDF_ERROR_STREAM_DATA_LOST : 0);
    outcome.Data = out.Bytes();
    return outcome;
}

namespace {

TDocumentFacts Facts(DErezaZOZ& engine, const std::u16string& name, bool loaded,
                     const std::string& head)
{
    TDocumentFacts facts;
    if (!loaded) {
        if (std::optional<TLockOneOutcome> refused = LoadRefusal(engine, name, false, head))
            facts.Open = *refused;
        return facts;
    }
    facts.Pages = engine.CountPages();
    facts.Encrypted = engine.IsProtected() != 0;
    facts.Signed = engine.IsSigned() == 1;
    facts.Version = engine.SelectedDocument().HeaderVersion;
    return facts;
}

} // namespace

TDocumentFacts FileFacts(const std::u16string& path, const std::u16string& password)
{
    std::error_code error;
    const std::filesystem::path file(TextToUtf8(path));
    TDocumentFacts facts;
    if (std::filesystem::is_directory(file, error))
        facts.Open = Refused("is_folder", "a folder, not a file");
    else if (!std::filesystem::exists(file, error))
        facts.Open = Refused("not_found", AddRefusalReason(path, false, 0, 0));
    if (!facts.Open.Locked())
        return facts;
    DErezaZOZ engine;
    const bool loaded = engine.LoadDocumentFile(path, password) == 1;
    return Facts(engine, path, loaded, loaded ? std::string() : FileHead(path));
}

TDocumentFacts BytesFacts(const std::string& data, const std::u16string& password)
{
    DErezaZOZ engine;
    DErezaZOZMemoryStream in(data);
    const bool loaded = engine.LoadDocumentStream(in, password) == 1;
    return Facts(engine, u"the document", loaded, data);
}
