#include "engine/security/crypto_primitives.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <mutex>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/provider.h>
#include <openssl/rand.h>

#include "engine/security/crypto_error.h"
#include "engine/security/random_source.h"

namespace {

// An algorithm fetched from the engine's library context the first time it is
// asked for, so that a run pays only for the algorithms it uses. The fetch
// runs once even when several threads ask at the same time; a failed fetch
// stays failed (nullptr).
template <typename T, T* (*Fetch)(OSSL_LIB_CTX*, const char*, const char*)>
class TFetchedAlgorithm
{
public:
    TFetchedAlgorithm(OSSL_LIB_CTX* context, const char* name) : Context(context), Name(name) {}

    T* Get()
    {
        std::call_once(Once, [this] {
            Algorithm = Context != nullptr ? Fetch(Context, Name, nullptr) : nullptr;
        });
        return Algorithm;
    }

private:
    OSSL_LIB_CTX* Context;
    const char* Name;
    std::once_flag Once;
    T* Algorithm = nullptr;
};

using TFetchedDigest = TFetchedAlgorithm<EVP_MD, EVP_MD_fetch>;
using TFetchedCipher = TFetchedAlgorithm<EVP_CIPHER, EVP_CIPHER_fetch>;

// OpenSSL would otherwise read the system's configuration file on its first
// use of the default context (which RAND_bytes_ex consults even when given a
// context of its own); the engine's context needs none of it. Nor does the
// engine ever show OpenSSL's error texts, so they are not loaded either.
OSSL_LIB_CTX* NewLibraryContext()
{
    OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG | OPENSSL_INIT_NO_LOAD_CRYPTO_STRINGS, nullptr);
    return OSSL_LIB_CTX_new();
}

// The engine keeps a library context of its own so that loading the legacy
// provider (home of RC4) does not change what the rest of the process sees.
// Its providers are loaded explicitly, so the system's OpenSSL configuration
// plays no part; the legacy provider is loaded only when RC4 is first needed.
class TCryptoLibrary
{
public:
    TCryptoLibrary()
    {
        if (Context != nullptr)
            OSSL_PROVIDER_load(Context, "default");
    }

    const EVP_CIPHER* Rc4()
    {
        std::call_once(LegacyOnce, [this] {
            if (Context != nullptr)
                OSSL_PROVIDER_load(Context, "legacy");
        });
        return Rc4Cipher.Get();
    }

    OSSL_LIB_CTX* const Context = NewLibraryContext();
    std::once_flag LegacyOnce;
    TFetchedDigest Md5{Context, "MD5"};
    TFetchedDigest Sha256{Context, "SHA256"};
    TFetchedDigest Sha384{Context, "SHA384"};
    TFetchedDigest Sha512{Context, "SHA512"};
    TFetchedCipher Rc4Cipher{Context, "RC4"};
    TFetchedCipher Aes128{Context, "AES-128-CBC"};
    TFetchedCipher Aes192{Context, "AES-192-CBC"};
    TFetchedCipher Aes256{Context, "AES-256-CBC"};
};

// Never destroyed: releasing the context, its providers and algorithms at exit
// costs about as much as locking a small file, and the process's end frees
// them anyway.
TCryptoLibrary& Library()
{
    static TCryptoLibrary* const library = new TCryptoLibrary;
    return *library;
}

template <typename T>
T* Required(T* algorithm, const char* name)
{
    if (algorithm == nullptr)
        throw ECryptoError(std::string("Crypto library does not provide ") + name);
    return algorithm;
}

std::string Digest(const EVP_MD* md, const std::string& data)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex2(ctx.get(), md, nullptr) != 1 ||
        EVP_DigestUpdate(ctx.get(), data.data(), data.size()) != 1 ||
        EVP_DigestFinal_ex(ctx.get(), out, &length) != 1)
        throw ECryptoError("Digest failed");
    return std::string(reinterpret_cast<const char*>(out), length);
}

using TCipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

TCipherContext NewCipherContext()
{
    TCipherContext ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!ctx)
        throw ECryptoError("Cipher context allocation failed");
    return ctx;
}

// Runs an initialised context over bytes in place (EVP allows the output to
// be the input for stream and CBC ciphers), in pieces small enough for the
// int-sized lengths of the EVP interface. Block ciphers run without padding,
// so the output length equals the input length.
void RunCipherInPlace(EVP_CIPHER_CTX* ctx, char* bytes, std::size_t size)
{
    constexpr std::size_t Piece = std::size_t{1} << 30;
    auto* data = reinterpret_cast<unsigned char*>(bytes);
    std::size_t done = 0;
    while (done < size) {
        const int length = static_cast<int>(std::min(Piece, size - done));
        int written = 0;
        if (EVP_CipherUpdate(ctx, data + done, &written, data + done, length) != 1 ||
            written != length)
            throw ECryptoError("Cipher failed");
        done += static_cast<std::size_t>(length);
    }
    int tail = 0;
    unsigned char none[EVP_MAX_BLOCK_LENGTH];
    if (EVP_CipherFinal_ex(ctx, none, &tail) != 1 || tail != 0)
        throw ECryptoError("Cipher failed");
}

const EVP_CIPHER* AesForKey(const std::string& key)
{
    switch (key.size()) {
    case 16:
        return Required(Library().Aes128.Get(), "AES-128-CBC");
    case 24:
        return Required(Library().Aes192.Get(), "AES-192-CBC");
    case 32:
        return Required(Library().Aes256.Get(), "AES-256-CBC");
    default:
        throw ECryptoError("AES key must be 16, 24 or 32 bytes");
    }
}

// AES-CBC without padding over size bytes at bytes, in place. false (and
// nothing changed) when size is 0 or not a whole number of blocks.
bool AesCbcInPlace(const std::string& key, const char* iv, char* bytes, std::size_t size,
                   int encrypt)
{
    const EVP_CIPHER* cipher = AesForKey(key);
    if (size == 0 || size % 16 != 0)
        return false;
    TCipherContext ctx = NewCipherContext();
    if (EVP_CipherInit_ex2(ctx.get(), cipher, reinterpret_cast<const unsigned char*>(key.data()),
                           reinterpret_cast<const unsigned char*>(iv), encrypt, nullptr) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1)
        throw ECryptoError("AES-CBC setup failed");
    RunCipherInPlace(ctx.get(), bytes, size);
    return true;
}

std::string AesCbcRaw(const std::string& key, const std::string& iv, const std::string& data,
                      int encrypt)
{
    AesForKey(key);
    if (iv.size() != 16)
        throw ECryptoError("AES-CBC needs a 16-byte IV");
    std::string out = data;
    return AesCbcInPlace(key, iv.data(), out.data(), out.size(), encrypt) ? out : std::string();
}

} // namespace

std::string SystemRandomBytes(std::size_t count)
{
    std::string out(count, '\0');
    if (count == 0)
        return out;
    OSSL_LIB_CTX* context = Library().Context;
    if (context == nullptr ||
        RAND_bytes_ex(context, reinterpret_cast<unsigned char*>(out.data()), count, 0) != 1)
        throw ECryptoError("The system random generator failed");
    return out;
}

std::string Md5Bytes(const std::string& data)
{
    return Digest(Required(Library().Md5.Get(), "MD5"), data);
}

std::string Rc4Bytes(const std::string& key, const std::string& data)
{
    const EVP_CIPHER* rc4 = Required(Library().Rc4(), "RC4 (OpenSSL legacy provider not loaded)");
    if (key.empty())
        throw ECryptoError("RC4 needs a key of at least one byte");
    TCipherContext ctx = NewCipherContext();
    if (EVP_CipherInit_ex2(ctx.get(), rc4, nullptr, nullptr, 1, nullptr) != 1 ||
        EVP_CIPHER_CTX_set_key_length(ctx.get(), static_cast<int>(key.size())) != 1 ||
        EVP_CipherInit_ex2(ctx.get(), nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                           nullptr, 1, nullptr) != 1)
        throw ECryptoError("RC4 setup failed");
    std::string out = data;
    RunCipherInPlace(ctx.get(), out.data(), out.size());
    return out;
}

std::string AesCbcEncryptRaw(const std::string& key, const std::string& iv, const std::string& data)
{
    return AesCbcRaw(key, iv, data, 1);
}

std::string AesCbcDecryptRaw(const std::string& key, const std::string& iv, const std::string& data)
{
    return AesCbcRaw(key, iv, data, 0);
}

// The IV, the data and the padding are laid out in the result first and
// encrypted there, so that large streams are copied once.
std::string AesEncryptString(const std::string& key, const std::string& data)
{
    const std::size_t padding = 16 - data.size() % 16;
    std::string sealed;
    sealed.reserve(16 + data.size() + padding);
    sealed += RandomBlock16();
    sealed += data;
    sealed.append(padding, static_cast<char>(padding));
    AesCbcInPlace(key, sealed.data(), sealed.data() + 16, sealed.size() - 16, 1);
    return sealed;
}

std::string AesDecryptString(const std::string& key, const std::string& data)
{
    if (data.size() <= 16)
        return {};
    std::string plain(data, 16);
    if (!AesCbcInPlace(key, data.data(), plain.data(), plain.size(), 0))
        return {};
    const auto padding = static_cast<unsigned char>(plain.back());
    if (padding < 1 || padding > 16)
        return {};
    const bool paddingChecks = std::all_of(plain.end() - padding, plain.end(), [padding](char c) {
        return static_cast<unsigned char>(c) == padding;
    });
    if (!paddingChecks)
        return {};
    plain.erase(plain.end() - padding, plain.end());
    return plain;
}

std::string Sha256Bytes(const std::string& data)
{
    return Digest(Required(Library().Sha256.Get(), "SHA-256"), data);
}

std::string Sha384Bytes(const std::string& data)
{
    return Digest(Required(Library().Sha384.Get(), "SHA-384"), data);
}

std::string Sha512Bytes(const std::string& data)
{
    return Digest(Required(Library().Sha512.Get(), "SHA-512"), data);
}
