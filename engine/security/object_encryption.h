#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class TPDFDocument;
class TPDFIndObj;
class TPDFObject;
class TPDFStream;

// Encryption and decryption of the strings and streams of one indirect
// object at a time, and the Plain flag that records which form a slot holds.

// The key for object (number, generation): empty for the encryption
// dictionary itself, the file key at AES-256, otherwise the MD5-derived
// per-object key (with the "sAlT" suffix at AES-128).
std::string GetObjectKey(const TPDFDocument& document, std::int32_t objectNumber,
                         std::int32_t generation);

// Transform every string and stream (data and dictionary) inside value in
// place, with RC4 or AES as the document's CryptMethod says. References are
// not followed; an object reached twice is transformed once.
// DecryptObjectValue does nothing unless a password opened the document.
void EncryptObjectValue(const TPDFDocument& document, const std::string& key, TPDFObject* value);
void DecryptObjectValue(const TPDFDocument& document, const std::string& key, TPDFObject* value);

// The document is protected with a supported handler and a password opened
// it (protecting counts as opening with the owner password).
bool CanDecrypt(TPDFDocument& document);

// The writer's step before serialising a slot of a protected document: a
// plain object is encrypted and the slot marked not plain. Does nothing for
// an unprotected document.
void EncryptForWriting(TPDFIndObj& slot);

// The plain bytes of each string and stream that EncryptForWriting replaced,
// in the order it met them; Taken when it marked the slot not plain. When the
// slot's stream had its data encrypted aside (see below), Stream is that
// stream and StreamData its encrypted data.
struct TPlainBytes
{
    bool Taken = false;
    std::vector<std::pair<TPDFObject*, std::string>> Saved;
    TPDFStream* Stream = nullptr;
    std::string StreamData;
};

// EncryptForWriting that keeps the plain bytes in plain, so that
// RestorePlain can return the slot to its plain form without running the
// cipher backwards.
void EncryptForWriting(TPDFIndObj& slot, TPlainBytes& plain);
// The same for a writer that writes a stream's data itself: when the slot
// holds a stream, its data stays plain in memory and the encrypted data goes
// to plain.StreamData instead, while the stream's "Length" gives the
// encrypted size: the plain data is neither copied nor swapped out.
void EncryptForWritingDataAside(TPDFIndObj& slot, TPlainBytes& plain);
// After serialising: puts the kept bytes back (and a stream's "Length"
// whose data was encrypted aside) and marks the slot plain (the same result
// as DecryptOnAccess, which it falls back to when nothing was taken), and
// empties plain.
void RestorePlain(TPDFIndObj& slot, TPlainBytes& plain);

// The step after fetching or serialising a slot: a parsed object that is not
// plain is decrypted, when the document can decrypt, and marked plain.
void DecryptOnAccess(TPDFIndObj& slot);
