#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// One-shot cryptographic primitives over byte strings, all taken from
// OpenSSL (its low-level routines, and EVP for long AES data). Failures to
// run at all raise ECryptoError (engine/security/crypto_error.h).

// count bytes from the operating system's cryptographic generator.
std::string SystemRandomBytes(std::size_t count);

// 16-byte MD5 digest (RFC 1321).
std::string Md5Bytes(const std::string& data);

// data XOR the RC4 keystream of key (at least one byte); encrypts and
// decrypts alike.
std::string Rc4Bytes(const std::string& key, std::string_view data);
// Rc4Bytes into out, whose memory is reused.
void Rc4Into(const std::string& key, std::string_view data, std::string& out);

// AES-CBC without padding; the key size (16, 24 or 32 bytes) picks AES-128,
// -192 or -256 and the IV must be 16 bytes. Empty data gives an empty result;
// data that is not a whole number of blocks gives an empty result too.
std::string AesCbcEncryptRaw(const std::string& key, const std::string& iv,
                             const std::string& data);
std::string AesCbcDecryptRaw(const std::string& key, const std::string& iv,
                             const std::string& data);

// The framing used for PDF strings and streams: a random 16-byte IV, then the
// data padded with n bytes of value n (1..16) and encrypted in CBC mode.
std::string AesEncryptString(const std::string& key, std::string_view data);
// The same with the IV given (16 bytes), for data encrypted apart from where
// its IV is drawn, into out, whose memory is reused.
void AesEncryptStringInto(const std::string& key, const std::string& iv, std::string_view data,
                          std::string& out);
// Reverses AesEncryptString. A value of 16 bytes or fewer, or one whose
// padding does not check out, decrypts to the empty string.
std::string AesDecryptString(const std::string& key, std::string_view data);

// SHA-2 digests (FIPS 180-2) of 32, 48 and 64 bytes.
std::string Sha256Bytes(const std::string& data);
std::string Sha384Bytes(const std::string& data);
std::string Sha512Bytes(const std::string& data);
