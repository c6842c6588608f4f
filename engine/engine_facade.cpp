#include "engine/engine_facade.h"

#include <algorithm>
#include <cstdint>
#include <exception>

#include "engine/blank_document.h"
#include "engine/document/document_loader.h"
#include "engine/document/pdf_document.h"
#include "engine/document/signature_fields.h"
#include "engine/document_info.h"
#include "engine/document_producer.h"
#include "engine/engine_version.h"
#include "engine/objects/text_conversions.h"
#include "engine/objects/wide_file_stream.h"
#include "engine/password_bytes.h"
#include "engine/security/developer_extension.h"
#include "engine/security/opening.h"
#include "engine/security/protection.h"
#include "engine/security/unprotection.h"
#include "engine/writer/document_writer.h"

namespace {

constexpr int32_t HandleIndexMask = 0x07FFFFFF;

// Read access for the loader; other writers are refused by the mode's
// sharing bits.
constexpr std::uint16_t ModeReadDenyWrite = 0x20;

std::u16string Identification()
{
    return Utf8ToText(EngineIdentification());
}

} // namespace

// The blank document is set up on first use (see Filled); until then it is an
// empty document that already holds its place in the list and handle table.
DErezaZOZ::DErezaZOZ()
{
    FDocuments.push_back(std::make_unique<TPDFDocument>());
    FPendingBlank = FDocuments.back().get();
    Select(FPendingBlank);
}

DErezaZOZ::~DErezaZOZ() = default;

bool DErezaZOZ::FillBlank(TPDFDocument& document) const
{
    try {
        InitBlank(document);
        SetInfo(document, "Producer", Identification(), false);
        SetInfo(document, "Creator", Identification(), false);
        SetInfo(document, "CreationDate", BytesToText(PDFDateNow()), false);
        SetInfo(document, "ModDate", BytesToText(PDFDateNow()), false);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::unique_ptr<TPDFDocument> DErezaZOZ::NewBlankDocument() const
{
    try {
        auto document = std::make_unique<TPDFDocument>();
        return FillBlank(*document) ? std::move(document) : nullptr;
    } catch (const std::exception&) {
        return nullptr;
    }
}

// The instance must never be without a document: should the blank set-up
// fail, the document is left empty.
TPDFDocument& DErezaZOZ::Filled(TPDFDocument& document)
{
    if (&document != FPendingBlank)
        return document;
    FPendingBlank = nullptr;
    try {
        if (!FillBlank(document))
            document.Clear();
        document.PageTree->SetCurrentPage(1);
    } catch (const std::exception&) {
    }
    return document;
}

int32_t DErezaZOZ::ObjectHandle(TPDFDocument* document)
{
    if (document == nullptr)
        return 0;
    for (size_t i = 0; i < FHandles.size(); ++i) {
        if (FHandles[i] == document)
            return HandleBase + static_cast<int32_t>(i);
    }
    FHandles.push_back(document);
    return HandleBase + static_cast<int32_t>(FHandles.size() - 1);
}

TPDFDocument* DErezaZOZ::LookupDocument(int32_t handle)
{
    TPDFDocument* document = HandleTarget(handle);
    return document != nullptr ? &Filled(*document) : nullptr;
}

TPDFDocument* DErezaZOZ::HandleTarget(int32_t handle) const
{
    if ((handle & HandleBase) != HandleBase)
        return nullptr;
    const auto index = static_cast<size_t>(handle & HandleIndexMask);
    return index < FHandles.size() ? FHandles[index] : nullptr;
}

int32_t DErezaZOZ::IndexOf(const TPDFDocument* document) const
{
    for (size_t i = 0; i < FDocuments.size(); ++i) {
        if (FDocuments[i].get() == document)
            return static_cast<int32_t>(i);
    }
    return -1;
}

void DErezaZOZ::Select(TPDFDocument* document)
{
    FSelected = document;
    ObjectHandle(document);
}

int32_t DErezaZOZ::UseDocument(int32_t handle)
{
    TPDFDocument* document = HandleTarget(handle);
    if (document == nullptr || IndexOf(document) < 0)
        return 0;
    FSelected = document;
    return 1;
}

int32_t DErezaZOZ::CurrentDocument()
{
    return ObjectHandle(FSelected);
}

int32_t DErezaZOZ::MakePageCurrent(int32_t n)
{
    try {
        TPDFDocument& document = Filled(*FSelected);
        document.PageTree->SetCurrentPage(n);
        return document.PageTree->CurrentPage() == n ? 1 : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

int32_t DErezaZOZ::AddBlankDocument()
{
    SetLastError(PDF_ERROR_NONE);
    try {
        std::unique_ptr<TPDFDocument> blank = NewBlankDocument();
        if (!blank)
            return 0;
        FDocuments.push_back(std::move(blank));
        TPDFDocument* document = FDocuments.back().get();
        Select(document);
        MakePageCurrent(1);
        return ObjectHandle(document);
    } catch (const std::exception&) {
        return 0;
    }
}

int32_t DErezaZOZ::DiscardDocument(int32_t handle)
{
    TPDFDocument* document = HandleTarget(handle);
    const int32_t index = IndexOf(document);
    if (document == nullptr || index < 0)
        return 0;
    if (FDocuments.size() == 1 && AddBlankDocument() == 0)
        return 0;
    if (FSelected == document)
        Select(FDocuments[static_cast<size_t>(index == 0 ? 1 : index - 1)].get());
    FHandles[static_cast<size_t>(handle & HandleIndexMask)] = nullptr;
    if (document == FPendingBlank)
        FPendingBlank = nullptr;
    FDocuments.erase(FDocuments.begin() + index);
    return 1;
}

int32_t DErezaZOZ::LoadDocumentFile(const std::u16string& fileName, const std::u16string& password)
{
    try {
        if (!WideFileExists(fileName))
            return 0;
        std::unique_ptr<DErezaZOZWideFileStream> stream =
            OpenWideFileStream(fileName, ModeReadDenyWrite);
        if (LoadDocumentStream(*stream, password) == 0)
            return 0;
        FSelected->FileName = fileName;
        return 1;
    } catch (const std::exception&) {
        return 0;
    }
}

int32_t DErezaZOZ::LoadDocumentStream(DErezaZOZStream& stream, const std::u16string& password)
{
    SetLastError(PDF_ERROR_NONE);
    try {
        auto document = std::make_unique<TPDFDocument>();
        bool headerFound = true;
        TProtectionFacts protection;
        const int result = ReadFromStream(*document, stream, password, &headerFound, &protection);
        SetLastLoadFoundHeader(headerFound);
        SetLastLoadProtection(protection);
        if (result != LoadOk) {
            SetLastError(result == LoadBadPassword    ? PDF_ERROR_BAD_PASSWORD
                         : result == LoadNoNumberLeft ? PDF_ERROR_OUTPUT_TOO_LARGE
                                                      : PDF_ERROR_NOT_A_PDF);
            return 0;
        }
        FDocuments.push_back(std::move(document));
        Select(FDocuments.back().get());
        return 1;
    } catch (const std::exception&) {
        SetLastError(PDF_ERROR_NOT_A_PDF);
        return 0;
    }
}

int32_t DErezaZOZ::IsProtected()
{
    try {
        return ::IsProtected(Filled(*FSelected)) & ~0x80;
    } catch (const std::exception&) {
        return 0;
    }
}

int32_t DErezaZOZ::IsSigned()
{
    try {
        return HasDigitalSignature(Filled(*FSelected)) ? 1 : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

int32_t DErezaZOZ::IsRepaired()
{
    return FSelected->Repaired ? 1 : 0;
}

int32_t DErezaZOZ::RemoveProtection(const std::u16string& ownerPassword)
{
    SetLastError(PDF_ERROR_NONE);
    try {
        TPDFDocument& document = Filled(*FSelected);
        if (::IsProtected(document) == 0)
            return 1;
        if (!AuthenticateAsOwner(document,
                                 PasswordBytesForRevision(ownerPassword, document.Revision))) {
            SetLastError(PDF_ERROR_NOT_OWNER);
            return 0;
        }
        RemoveSecurity(document);
        return 1;
    } catch (const std::exception&) {
        return 0;
    }
}

std::u16string DErezaZOZ::Producer()
{
    try {
        return DocumentProducer(Filled(*FSelected));
    } catch (const std::exception&) {
        return {};
    }
}

std::string DErezaZOZ::HeaderVersion()
{
    try {
        return Filled(*FSelected).HeaderVersion;
    } catch (const std::exception&) {
        return {};
    }
}

int32_t DErezaZOZ::CountPages()
{
    try {
        return Filled(*FSelected).PageTree->PageTotal();
    } catch (const std::exception&) {
        return 0;
    }
}

int32_t DErezaZOZ::SaveDocumentFile(const std::u16string& fileName)
{
    return SaveDocument([&](TPDFDocument& document) { return WriteToFile(document, fileName); });
}

int32_t DErezaZOZ::SaveDocumentStream(DErezaZOZStream& stream)
{
    return SaveDocument([&](TPDFDocument& document) { return WriteToStream(document, stream); });
}

int32_t DErezaZOZ::SaveDocument(const std::function<bool(TPDFDocument&)>& write)
{
    SetLastError(PDF_ERROR_NONE);
    TPDFDocument& document = Filled(*FSelected);
    SetInfo(document, "ModDate", BytesToText(PDFDateNow()), false);
    if (write(document))
        return 1;
    if (document.UndelimitedStream != 0)
        SetLastError(PDF_ERROR_STREAM_DATA_LOST);
    else if (document.OutputTooLarge)
        SetLastError(PDF_ERROR_OUTPUT_TOO_LARGE);
    return 0;
}

bool DErezaZOZ::ApplyProtection(const std::string& ownerPassword, const std::string& userPassword,
                                int32_t strength, int32_t groupA, int32_t groupB)
{
    TPDFDocument& document = Filled(*FSelected);
    // The encryption dictionary takes the number above the highest; refused
    // here, before anything changes, when the table would then pass 2 GiB.
    std::int64_t highest = 0;
    for (const TPDFIndObj* slot : document.Slots)
        highest = std::max<std::int64_t>(highest, slot->ObjectNumber);
    if (!TableFitsOutputLimit(highest + 1)) {
        SetLastError(PDF_ERROR_OUTPUT_TOO_LARGE);
        return false;
    }
    if (strength == 2)
        document.SetVersion("1.6");
    else if (strength >= 3)
        document.SetVersion("1.7");
    if (strength == 4)
        DeclareAes256Extension(document);
    return SetSecurity(document, ownerPassword, userPassword, strength,
                       static_cast<std::uint8_t>(groupA), static_cast<std::uint8_t>(groupB));
}
