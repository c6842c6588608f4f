#pragma once

#include <cstdint>
#include <string>

class TPDFArray;
class TPDFDocument;

// Standard security handler protection of an open, unprotected document.
// Nothing is encrypted in memory: the document keeps its plain objects and
// the state from which the writer encrypts each object on its way out
// (engine/security/object_encryption.h).

// Gives the document an encryption dictionary (linked from the trailer as
// "Encrypt") for level 0 (RC4 40-bit), 1 (RC4 128-bit), 2 (AES-128),
// 3 (AES-256 revision 5) or 4 (AES-256 revision 6), with the permission groups A (bits 1 print, 2
// copy, 4 change, 8 comment) and B (1 fill forms, 2 accessibility, 4 assemble, 8 print high
// quality). Passwords are bytes: PDFDocEncoding at levels 0-2, UTF-8 at 3
// and 4 (engine/password_bytes.h). An empty owner password is replaced by the user
// password at every level. Always returns true.
bool SetSecurity(TPDFDocument& document, const std::string& ownerPassword,
                 const std::string& userPassword, int level, std::uint8_t groupA,
                 std::uint8_t groupB);

// PValue from PermGroupA, PermGroupB and SecurityMode; always negative.
void ComputePermissionValue(TPDFDocument& document);

// RC4 and AES-128 values: OValue (only when empty), UValue and FileKey from
// the passwords, PValue, the first ID element (empty bytes when the trailer
// has no ID; protection creates one first) and MetadataEncrypted. With
// OValue empty and UValue set, FileKey receives the owner key instead, which
// is what the owner-password check relies on.
void ComputeStandardKeys(TPDFDocument& document);

// AES-256 values: a random FileKey, UValue, UEValue, OValue, OEValue and
// PermsValue, drawing random material in a fixed order; hashed as Revision
// (5 or 6) says.
void ComputeAes256Keys(TPDFDocument& document);

// The trailer's "ID" array, first created as [H H] with a fresh 16-byte H
// when the trailer has none whose first element is a string. Protection
// makes sure of an ID at every level: encrypted files must have one.
TPDFArray* EnsureDocumentID(TPDFDocument& document);
