#pragma once

#include <cstdint>
#include <string>
#include <string_view>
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

// How the data of a stream whose slot was encrypted for writing are to be
// encrypted: the object's key and, at the AES levels, the IV drawn when the
// slot was, so that the data can be encrypted later, on any thread, with the
// same result as if they had been encrypted then.
struct TDataCipher
{
    bool Aes = false;
    std::string Key;
    std::string Iv;

    // The encrypted form of data (the IV first at the AES levels) into out,
    // whose memory is reused.
    void Apply(std::string_view data, std::string& out) const;
    // The size of the encrypted form of size bytes.
    std::size_t EncryptedSize(std::size_t size) const;
};

// The plain bytes of each string and stream that EncryptForWriting replaced,
// in the order it met them; Taken when it marked the slot not plain. When the
// slot's stream had its data left for the writer to encrypt (see below),
// Stream is that stream and DataCipher encrypts its data.
struct TPlainBytes
{
    bool Taken = false;
    std::vector<std::pair<TPDFObject*, std::string>> Saved;
    TPDFStream* Stream = nullptr;
    TDataCipher DataCipher;
};

// EncryptForWriting that keeps the plain bytes in plain, so that
// RestorePlain can return the slot to its plain form without running the
// cipher backwards.
void EncryptForWriting(TPDFIndObj& slot, TPlainBytes& plain);
// The same for a writer that encrypts a stream's data itself: when the slot
// holds a stream, its data stay plain in memory and plain.DataCipher says how
// to encrypt them, while the stream's "Length" gives the encrypted size: the
// plain data are neither copied nor swapped out.
void EncryptForWritingDataAside(TPDFIndObj& slot, TPlainBytes& plain);
// After serialising: puts the kept bytes back (and a stream's "Length"
// whose data was encrypted aside) and marks the slot plain (the same result
// as DecryptOnAccess, which it falls back to when nothing was taken), and
// empties plain.
void RestorePlain(TPDFIndObj& slot, TPlainBytes& plain);

// The step after fetching or serialising a slot: a parsed object that is not
// plain is decrypted, when the document can decrypt, and marked plain.
void DecryptOnAccess(TPDFIndObj& slot);
