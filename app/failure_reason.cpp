#include "app/failure_reason.h"

const std::vector<TFailureName>& FailureNames()
{
    static const std::vector<TFailureName> names = {
        {TFailure::NotFound, "not_found", "file not found"},
        {TFailure::IsFolder, "is_folder", "is a folder"},
        {TFailure::Unreadable, "unreadable", "file could not be opened"},
        {TFailure::NotPdf, "not_pdf", "not a PDF file (no \"%PDF-\" header)"},
        {TFailure::Damaged, "damaged", "PDF file damaged beyond repair"},
        {TFailure::PasswordRequired, "password_required", "password required to open it"},
        {TFailure::OwnerPasswordRequired, "owner_password_required",
         "the password opens it only as user: changing its protection needs the owner password"},
        {TFailure::Encrypted, "encrypted", "already encrypted"},
        {TFailure::Signed, "signed", "digitally signed: locking would invalidate its signatures"},
        {TFailure::OutputClash, "output_clash", "its output would replace another file"},
        {TFailure::WriteFailed, "write_failed", "output could not be written"},
        {TFailure::BadLevel, "bad_level", "encryption level not supported (0 to 4)"},
        {TFailure::BadPermissions, "bad_permissions", "permission set rejected"},
        {TFailure::NotProtected, "not_protected", "protection could not be applied"},
        {TFailure::TaskFailed, "task_failed", "the task that held this file failed on every try"},
        {TFailure::PasswordNotEncodable, "password_not_encodable",
         "a password has characters the encryption level cannot store"},
        {TFailure::OutputTooLarge, "output_too_large",
         "output would pass 2 GiB, the limit of a PDF file's cross-reference table"},
    };
    return names;
}

namespace {

const TFailureName* Find(TFailure failure)
{
    for (const TFailureName& name : FailureNames()) {
        if (name.Failure == failure)
            return &name;
    }
    return nullptr;
}

} // namespace

std::string FailureCode(TFailure failure)
{
    const TFailureName* name = Find(failure);
    return name ? name->Code : "";
}

std::string FailureText(TFailure failure)
{
    const TFailureName* name = Find(failure);
    return name ? name->Text : "";
}
