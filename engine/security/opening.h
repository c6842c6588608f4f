#pragma once

#include <cstdint>
#include <string>

class TPDFDocument;

// Reading a document's "Encrypt" dictionary and checking passwords.

// Reads the trailer's "Encrypt" entry into the document's security state
// (Encrypted, HandlerVersion, Revision, KeyLength, Stored*, PValue,
// CryptMethod, ...). Only supported Standard handler configurations record
// their version, so HandlerVersion 0 means unsupported.
void ReadSecurity(TPDFDocument& document);

// 0 not encrypted, 1 encrypted with a supported handler, 2 encrypted with a
// handler this engine does not support. Reads the dictionary on first use.
int IsProtected(TPDFDocument& document);

// Tries password as user, then as owner password, and records the outcome in
// UserAuthenticated / OwnerAuthenticated and ObjectKeyBase (cleared on
// failure). The text form converts the password to the bytes of the file's
// revision first: PDFDocEncoding for revisions 2-4, UTF-8 for 5 and 6.
void Authenticate(TPDFDocument& document, const std::string& password);
void Authenticate(TPDFDocument& document, const std::u16string& password);

// Whether password (bytes) is the user / owner password; on success the file
// key is left in FileKey.
bool CheckUserPassword(TPDFDocument& document, const std::string& password);
bool CheckOwnerPassword(TPDFDocument& document, const std::string& password);

// The revision 6 password hash (32 bytes): SHA-256 of password + salt +
// extra, then at least 64 rounds of AES-128 and SHA-256/384/512.
std::string ComputeR6Hash(const std::string& password, const std::string& salt,
                          const std::string& extra);
