#pragma once

#include <string>

class TPDFDocument;

// Taking the protection off a document that a password has opened.

// Whether password (bytes of the file's revision) is the owner password of
// the open, protected document. A document protected with a user password
// alone takes its owner key from that password, so the user password passes
// there. On success the document counts as opened by its owner; on failure
// the key it is open with is kept.
bool AuthenticateAsOwner(TPDFDocument& document, const std::string& password);

// Reads every object of a document opened as owner, so that each is held
// decrypted, then drops the encryption dictionary and the security state:
// the document is written unprotected, or protected afresh under new keys.
// Objects are never parsed from the file again afterwards, since its bytes
// stay encrypted under the old key.
void RemoveSecurity(TPDFDocument& document);
