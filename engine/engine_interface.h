#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/objects/byte_stream.h"
#include "engine/security/protection_facts.h"

// Codes an engine leaves in LastError.
constexpr int32_t PDF_ERROR_NONE = 0;
constexpr int32_t PDF_ERROR_BAD_STRENGTH = 101;       // strength outside 0 to 4
constexpr int32_t PDF_ERROR_BAD_PERMISSION_SET = 102; // permission set fails its check byte
constexpr int32_t PDF_ERROR_ALREADY_ENCRYPTED = 103;  // selected document carries encryption
constexpr int32_t PDF_ERROR_NOT_A_PDF = 401;          // data could not be read as a PDF document
constexpr int32_t PDF_ERROR_STREAM_DATA_LOST = 402;   // a stream's data cannot be found: not saved
constexpr int32_t PDF_ERROR_OUTPUT_TOO_LARGE = 403;   // the output would pass 2 GiB: not saved
constexpr int32_t PDF_ERROR_BAD_PASSWORD = 404;       // encrypted, and no password given opens it
constexpr int32_t PDF_ERROR_NOT_OWNER = 405;          // the password is not the owner password

// The operations the application drives a PDF engine through. An instance
// holds a list of documents, one of them selected; document operations act
// on the selected one. No operation throws: failures are 0 results, with a
// code in LastError where one is defined.
//
// MakePermissionSet and the checks of ProtectDocument are the same for every
// engine and live here; an engine supplies the document operations and the
// ApplyProtection hook.
class TPDFEngine
{
public:
    virtual ~TPDFEngine() = default;

    virtual int32_t LoadDocumentFile(const std::u16string& fileName,
                                     const std::u16string& password) = 0;
    virtual int32_t LoadDocumentStream(DErezaZOZStream& stream, const std::u16string& password) = 0;
    virtual int32_t IsProtected() = 0;
    // 1 when the selected document is digitally signed (a signature field
    // whose value has "ByteRange" and "Contents"): locking rewrites the file,
    // which invalidates every signature in it. 0 otherwise.
    virtual int32_t IsSigned() = 0;
    // 1 when the selected document's own cross-reference data were unusable
    // and it was loaded from data rebuilt by scanning the file: it may lack
    // objects the damage took. 0 otherwise, and from engines that never repair.
    virtual int32_t IsRepaired() { return 0; }
    // Takes the protection off the selected document when ownerPassword is
    // its owner password (a document protected with a user password alone
    // takes it as owner password too): every object is held decrypted and
    // the encryption dictionary goes, so that the document is saved
    // unprotected or protected afresh. 1 done (also when it was not
    // protected), 0 refused with PDF_ERROR_NOT_OWNER.
    virtual int32_t RemoveProtection(const std::u16string& ownerPassword)
    {
        (void)ownerPassword;
        SetLastError(PDF_ERROR_NOT_OWNER);
        return 0;
    }
    // The selected document's producer: its information dictionary's
    // "Producer", else its XMP metadata's; empty when it names none.
    virtual std::u16string Producer() { return {}; }
    // The selected document's header version ("1.7"); empty where the
    // engine does not tell it.
    virtual std::string HeaderVersion() { return {}; }
    virtual int32_t CountPages() = 0;
    virtual int32_t SaveDocumentFile(const std::u16string& fileName) = 0;
    virtual int32_t CurrentDocument() = 0;
    virtual int32_t DiscardDocument(int32_t handle) = 0;
    virtual int32_t AddBlankDocument() = 0;
    virtual int32_t UseDocument(int32_t handle) = 0;

    // Bits 0-7 hold the switches that equal exactly 1, bits 16-23 a check byte.
    static int32_t MakePermissionSet(int32_t print, int32_t copy, int32_t change, int32_t comment,
                                     int32_t formFill, int32_t copyAccess, int32_t assemble,
                                     int32_t printHigh);

    // Checks the selected document, the strength and the permission set (in
    // that order, first failure wins) and hands the passwords as bytes and the
    // two 4-bit permission groups to ApplyProtection. 1 done, 0 refused.
    int32_t ProtectDocument(const std::u16string& ownerPassword, const std::u16string& userPassword,
                            int32_t strength, int32_t permissionSet);

    int32_t LastError() const { return FLastError; }
    // After a load that set PDF_ERROR_NOT_A_PDF: false when the data hold no
    // "%PDF-" header at all (not a PDF), true when a PDF is damaged.
    bool LastLoadFoundHeader() const { return FLastLoadFoundHeader; }
    // The protection of the file last loaded, also when it was refused for
    // want of its password; none after any other failure.
    const TProtectionFacts& LastLoadProtection() const { return FLastLoadProtection; }

protected:
    void SetLastError(int32_t code) { FLastError = code; }
    void SetLastLoadFoundHeader(bool found) { FLastLoadFoundHeader = found; }
    void SetLastLoadProtection(const TProtectionFacts& facts) { FLastLoadProtection = facts; }

    // Prepares the selected document to be written encrypted at the given
    // strength (0 to 4): raises its header version to 1.6 at strength 2 and
    // 1.7 at strengths 3 and 4 (never lowering it), declares the AES-256
    // developer extension at strength 4, then sets its security. groupA: print 1, copy 2, change 4,
    // comment 8; groupB: formFill 1, copyAccess 2, assemble 4, printHigh 8. false, or an exception
    // derived from std::exception, makes ProtectDocument return 0.
    virtual bool ApplyProtection(const std::string& ownerPassword, const std::string& userPassword,
                                 int32_t strength, int32_t groupA, int32_t groupB) = 0;

private:
    int32_t FLastError = PDF_ERROR_NONE;
    bool FLastLoadFoundHeader = true;
    TProtectionFacts FLastLoadProtection;
};

// Creates a fresh engine instance holding one blank, selected document;
// destroying the instance releases it with every document it holds.
using TPDFEngineFactory = std::function<std::unique_ptr<TPDFEngine>()>;
