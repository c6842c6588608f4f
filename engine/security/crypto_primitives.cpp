#include "engine/security/crypto_primitives.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <memory>
#include <mutex>

#include <sys/random.h>

// The low-level routines below are deprecated in OpenSSL 3 in favour of EVP,
// but they run the same implementations without the provider machinery, whose
// first use of each kind of algorithm costs more than locking a small file.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/aes.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/md5.h>
#include <openssl/rc4.h>
#include <openssl/sha.h>

#include "engine/security/crypto_error.h"
#include "engine/security/random_source.h"

namespace {

// Once the process has run this much AES-CBC, it goes through EVP: only there
// does OpenSSL use the processor's AES instructions, several times as fast as
// the low-level routine, which pays off the one-time fetch of the cipher
// (about a millisecond) within a few hundred kilobytes. A small file never
// gets there; a large stream or the revision-6 hash (many short runs) does.
constexpr std::uint64_t EvpAesThreshold = std::uint64_t{64} << 10;

bool AesViaEvp(std::size_t size)
{
    static std::atomic<std::uint64_t> processed{0};
    return processed.fetch_add(size, std::memory_order_relaxed) + size >= EvpAesThreshold;
}

// An AES-CBC cipher fetched from the engine's library context the first time
// it is asked for. The fetch runs once even when several threads ask at the
// same time; a failed fetch stays failed (nullptr).
class TFetchedCipher
{
public:
    explicit TFetchedCipher(const char* name) : Name(name) {}

    const EVP_CIPHER* Get(OSSL_LIB_CTX* context)
    {
        std::call_once(Once, [this, context] {
            Cipher = context != nullptr ? EVP_CIPHER_fetch(context, Name, nullptr) : nullptr;
        });
        return Cipher;
    }

private:
    const char* Name;
    std::once_flag Once;
    EVP_CIPHER* Cipher = nullptr;
};

// The library context for the EVP ciphers, made on first use. OpenSSL would
// otherwise read the system's configuration file and load its error texts;
// the engine needs neither. Never destroyed: releasing the context at exit
// costs about as much as locking a small file, and the process's end frees it.
class TEvpLibrary
{
public:
    TEvpLibrary()
    {
        OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG | OPENSSL_INIT_NO_LOAD_CRYPTO_STRINGS,
                            nullptr);
        Context = OSSL_LIB_CTX_new();
    }

    const EVP_CIPHER* AesForKey(std::size_t keySize)
    {
        switch (keySize) {
        case 16:
            return Aes128.Get(Context);
        case 24:
            return Aes192.Get(Context);
        default:
            return Aes256.Get(Context);
        }
    }

private:
    OSSL_LIB_CTX* Context = nullptr;
    TFetchedCipher Aes128{"AES-128-CBC"};
    TFetchedCipher Aes192{"AES-192-CBC"};
    TFetchedCipher Aes256{"AES-256-CBC"};
};

TEvpLibrary& EvpLibrary()
{
    static TEvpLibrary* const library = new TEvpLibrary;
    return *library;
}

const unsigned char* Bytes(const std::string& text)
{
    return reinterpret_cast<const unsigned char*>(text.data());
}

template <typename Context, std::size_t Size>
std::string Digest(int (*init)(Context*), int (*update)(Context*, const void*, std::size_t),
                   int (*final)(unsigned char*, Context*), const std::string& data)
{
    Context context;
    unsigned char out[Size];
    if (init(&context) != 1 || update(&context, data.data(), data.size()) != 1 ||
        final(out, &context) != 1)
        throw ECryptoError("Digest failed");
    return std::string(reinterpret_cast<const char*>(out), Size);
}

void CheckAesKey(const std::string& key)
{
    if (key.size() != 16 && key.size() != 24 && key.size() != 32)
        throw ECryptoError("AES key must be 16, 24 or 32 bytes");
}

using TCipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// EVP AES-CBC without padding over bytes in place (EVP allows the output to
// be the input), in pieces small enough for the int-sized lengths of EVP.
void EvpAesCbcInPlace(const std::string& key, const char* iv, char* bytes, std::size_t size,
                      int encrypt)
{
    const EVP_CIPHER* cipher = EvpLibrary().AesForKey(key.size());
    if (cipher == nullptr)
        throw ECryptoError("Crypto library does not provide AES-CBC");
    TCipherContext ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!ctx ||
        EVP_CipherInit_ex2(ctx.get(), cipher, Bytes(key),
                           reinterpret_cast<const unsigned char*>(iv), encrypt, nullptr) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1)
        throw ECryptoError("AES-CBC setup failed");
    constexpr std::size_t Piece = std::size_t{1} << 30;
    auto* data = reinterpret_cast<unsigned char*>(bytes);
    for (std::size_t done = 0; done < size;) {
        const int length = static_cast<int>(std::min(Piece, size - done));
        int written = 0;
        if (EVP_CipherUpdate(ctx.get(), data + done, &written, data + done, length) != 1 ||
            written != length)
            throw ECryptoError("Cipher failed");
        done += static_cast<std::size_t>(length);
    }
}

void LowLevelAesCbcInPlace(const std::string& key, const char* iv, char* bytes, std::size_t size,
                           int encrypt)
{
    AES_KEY schedule;
    const int bits = static_cast<int>(key.size() * 8);
    const int status = encrypt != 0 ? AES_set_encrypt_key(Bytes(key), bits, &schedule)
                                    : AES_set_decrypt_key(Bytes(key), bits, &schedule);
    if (status != 0)
        throw ECryptoError("AES-CBC setup failed");
    unsigned char chain[AES_BLOCK_SIZE];
    std::copy_n(iv, AES_BLOCK_SIZE, chain);
    auto* data = reinterpret_cast<unsigned char*>(bytes);
    AES_cbc_encrypt(data, data, size, &schedule, chain, encrypt != 0 ? AES_ENCRYPT : AES_DECRYPT);
}

// AES-CBC without padding over size bytes at bytes, in place. false (and
// nothing changed) when size is 0 or not a whole number of blocks.
bool AesCbcInPlace(const std::string& key, const char* iv, char* bytes, std::size_t size,
                   int encrypt)
{
    CheckAesKey(key);
    if (size == 0 || size % AES_BLOCK_SIZE != 0)
        return false;
    if (AesViaEvp(size))
        EvpAesCbcInPlace(key, iv, bytes, size, encrypt);
    else
        LowLevelAesCbcInPlace(key, iv, bytes, size, encrypt);
    return true;
}

std::string AesCbcRaw(const std::string& key, const std::string& iv, const std::string& data,
                      int encrypt)
{
    CheckAesKey(key);
    if (iv.size() != AES_BLOCK_SIZE)
        throw ECryptoError("AES-CBC needs a 16-byte IV");
    std::string out = data;
    return AesCbcInPlace(key, iv.data(), out.data(), out.size(), encrypt) ? out : std::string();
}

} // namespace

// Straight from the kernel's generator, which is what OpenSSL's seeds from:
// no user-space generator to instantiate first.
std::string SystemRandomBytes(std::size_t count)
{
    std::string out(count, '\0');
    for (std::size_t done = 0; done < count;) {
        const ssize_t got = getrandom(out.data() + done, count - done, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            throw ECryptoError("The system random generator failed");
        done += static_cast<std::size_t>(got);
    }
    return out;
}

std::string Md5Bytes(const std::string& data)
{
    return Digest<MD5_CTX, MD5_DIGEST_LENGTH>(MD5_Init, MD5_Update, MD5_Final, data);
}

std::string Rc4Bytes(const std::string& key, std::string_view data)
{
    std::string out;
    Rc4Into(key, data, out);
    return out;
}

void Rc4Into(const std::string& key, std::string_view data, std::string& out)
{
    if (key.empty() || key.size() > INT_MAX)
        throw ECryptoError("RC4 needs a key of at least one byte");
    RC4_KEY schedule;
    RC4_set_key(&schedule, static_cast<int>(key.size()), Bytes(key));
    out.assign(data);
    auto* bytes = reinterpret_cast<unsigned char*>(out.data());
    RC4(&schedule, out.size(), bytes, bytes);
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
std::string AesEncryptString(const std::string& key, std::string_view data)
{
    std::string sealed;
    AesEncryptStringInto(key, RandomBlock16(), data, sealed);
    return sealed;
}

void AesEncryptStringInto(const std::string& key, const std::string& iv, std::string_view data,
                          std::string& out)
{
    if (iv.size() != AES_BLOCK_SIZE)
        throw ECryptoError("AES-CBC needs a 16-byte IV");
    const std::size_t padding = 16 - data.size() % 16;
    out.clear();
    out.reserve(16 + data.size() + padding);
    out += iv;
    out += data;
    out.append(padding, static_cast<char>(padding));
    AesCbcInPlace(key, out.data(), out.data() + 16, out.size() - 16, 1);
}

std::string AesDecryptString(const std::string& key, std::string_view data)
{
    if (data.size() <= 16)
        return {};
    std::string plain(data.substr(16));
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
    return Digest<SHA256_CTX, SHA256_DIGEST_LENGTH>(SHA256_Init, SHA256_Update, SHA256_Final, data);
}

std::string Sha384Bytes(const std::string& data)
{
    return Digest<SHA512_CTX, SHA384_DIGEST_LENGTH>(SHA384_Init, SHA384_Update, SHA384_Final, data);
}

std::string Sha512Bytes(const std::string& data)
{
    return Digest<SHA512_CTX, SHA512_DIGEST_LENGTH>(SHA512_Init, SHA512_Update, SHA512_Final, data);
}
