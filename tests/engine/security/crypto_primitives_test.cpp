#include "engine/security/crypto_primitives.h"

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/security/crypto_error.h"
#include "engine/security/hex_bytes.h"
#include "engine/security/random_source.h"

namespace {

// One run of every primitive, as hex, or the error it raised.
std::string EveryPrimitive()
{
    const std::string key(16, 'k');
    const std::string iv(16, 'i');
    const std::string block(16, 'b');
    const std::string longData(std::size_t{1} << 16, 'l');
    try {
        return ToHex(Md5Bytes(block)) + ToHex(Sha256Bytes(block)) + ToHex(Sha384Bytes(block)) +
               ToHex(Sha512Bytes(block)) + ToHex(Rc4Bytes(key, block)) +
               ToHex(AesCbcEncryptRaw(key, iv, block)) +
               ToHex(AesCbcEncryptRaw(key + key.substr(0, 8), iv, block)) +
               ToHex(AesCbcEncryptRaw(key + key, iv, block)) +
               ToHex(Md5Bytes(AesCbcEncryptRaw(key, iv, longData))) +
               std::to_string(SystemRandomBytes(16).size());
    } catch (const ECryptoError& error) {
        return error.what();
    }
}

// Algorithms are fetched on first use; threads that reach them at the same
// moment must all get working algorithms. This runs first in the suite, so
// that the fetches really do happen here.
TEST(CryptoPrimitives, FirstUseFromSeveralThreadsAtOnce)
{
    std::vector<std::string> results(8);
    std::vector<std::thread> threads;
    for (std::string& result : results)
        threads.emplace_back([&result] { result = EveryPrimitive(); });
    for (std::thread& thread : threads)
        thread.join();
    const std::string expected = EveryPrimitive();
    ASSERT_EQ(expected.size(), 2u * (16 + 32 + 48 + 64 + 5 * 16) + 2) << expected;
    for (const std::string& result : results)
        EXPECT_EQ(result, expected);
}

struct DigestCase
{
    std::string (*Function)(const std::string&);
    std::string Message;
    std::string Expected;
};

// RFC 1321 appendix A.5 and FIPS 180-2 appendices B, C and D.
TEST(CryptoPrimitives, DigestsMatchPublishedVectors)
{
    const std::string twoBlock256 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    const std::string twoBlock512 =
        "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmno"
        "ijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu";
    const DigestCase cases[] = {
        {Md5Bytes, "", "d41d8cd98f00b204e9800998ecf8427e"},
        {Md5Bytes, "a", "0cc175b9c0f1b6a831c399e269772661"},
        {Md5Bytes, "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {Md5Bytes, "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {Md5Bytes, "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {Md5Bytes, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {Md5Bytes,
         "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        {Sha256Bytes, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {Sha256Bytes, twoBlock256,
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {Sha384Bytes, "abc",
         "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca13"
         "4c825a7"},
        {Sha384Bytes, twoBlock512,
         "09330c33f71147e83d192fc782cd1b4753111b173b3b05d22fa08086e3b0f712fcc7c71a557e2db966c3e9fa9"
         "1746039"},
        {Sha512Bytes, "abc",
         "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
         "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
        {Sha512Bytes, twoBlock512,
         "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018"
         "501d289e4900f7e4331b99dec4b5433ac7d329eeb6dd26545e96e55b874be909"},
    };
    for (const DigestCase& c : cases)
        EXPECT_EQ(ToHex(c.Function(c.Message)), c.Expected) << "message \"" << c.Message << "\"";
}

// RFC 6229: keystream bytes (RC4 over zeros) at several offsets.
TEST(CryptoPrimitives, Rc4MatchesRfc6229Keystreams)
{
    struct Case
    {
        std::string Key;
        std::size_t Offset;
        std::string Expected;
    };
    const Case cases[] = {
        {"0102030405", 0, "b2396305f03dc027ccc3524a0a1118a8"},
        {"0102030405", 16, "6982944f18fc82d589c403a47a0d0919"},
        {"0102030405", 240, "28cb1132c96ce286421dcaadb8b69eae"},
        {"0102030405", 4096, "ff25b58995996707e51fbdf08b34d875"},
        {"01020304050607", 0, "293f02d47f37c9b633f2af5285feb46b"},
        {"01020304050607", 256, "d0fdb583073ce85ab83917740ec011d5"},
        {"0102030405060708090a0b0c0d0e0f10", 0, "9ac7cc9a609d1ef7b2932899cde41b97"},
        {"0102030405060708090a0b0c0d0e0f10", 16, "5248c4959014126a6e8a84f11d1a9e1c"},
        {"0102030405060708090a0b0c0d0e0f10", 4096, "a36a4c301ae8ac13610ccbc12256cacc"},
    };
    for (const Case& c : cases) {
        std::string keystream;
        ASSERT_NO_THROW(keystream = Rc4Bytes(FromHex(c.Key), std::string(c.Offset + 16, '\0')));
        EXPECT_EQ(ToHex(keystream.substr(c.Offset)), c.Expected)
            << "key " << c.Key << " offset " << c.Offset;
    }
}

TEST(CryptoPrimitives, Rc4RefusesAnEmptyKeyAndPassesEmptyData)
{
    EXPECT_THROW(Rc4Bytes("", "data"), ECryptoError);
    EXPECT_EQ(Rc4Bytes("k", ""), "");
}

// NIST SP 800-38A F.2.1 to F.2.6: CBC with the four-block example message.
TEST(CryptoPrimitives, AesCbcMatchesSp800_38a)
{
    const std::string iv = FromHex("000102030405060708090a0b0c0d0e0f");
    const std::string plain =
        FromHex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
    struct Case
    {
        std::string Key;
        std::string Cipher;
    };
    const Case cases[] = {
        {"2b7e151628aed2a6abf7158809cf4f3c",
         "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
         "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"},
        {"8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b",
         "4f021db243bc633d7178183a9fa071e8b4d9ada9ad7dedf4e5e738763f69145a"
         "571b242012fb7ae07fa9baac3df102e008b0e27988598881d920a9e64f5615cd"},
        {"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
         "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
         "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToHex(AesCbcEncryptRaw(FromHex(c.Key), iv, plain)), c.Cipher) << "key " << c.Key;
        EXPECT_EQ(AesCbcDecryptRaw(FromHex(c.Key), iv, FromHex(c.Cipher)), plain)
            << "key " << c.Key;
    }
}

// Long data takes another route through the crypto library than short data
// (one that uses the processor's AES instructions); both must give CBC's
// result, which is that of encrypting the data in pieces, each piece chained
// to the last cipher block of the one before.
TEST(CryptoPrimitives, AesCbcOfLongDataEqualsChainedShortPieces)
{
    const std::string iv = FromHex("000102030405060708090a0b0c0d0e0f");
    constexpr std::size_t PieceSize = 4096;
    std::string plain;
    for (std::size_t i = 0; i < 80 * PieceSize; ++i)
        plain.push_back(static_cast<char>(i * 7 % 251));
    for (const std::size_t keySize : {16, 24, 32}) {
        const std::string key(keySize, '\x5a');
        std::string chained;
        std::string chain = iv;
        for (std::size_t at = 0; at < plain.size(); at += PieceSize) {
            chained += AesCbcEncryptRaw(key, chain, plain.substr(at, PieceSize));
            chain = chained.substr(chained.size() - 16);
        }
        const std::string whole = AesCbcEncryptRaw(key, iv, plain);
        EXPECT_TRUE(whole == chained) << "key size " << keySize;
        EXPECT_TRUE(AesCbcDecryptRaw(key, iv, whole) == plain) << "key size " << keySize;
    }
}

TEST(CryptoPrimitives, AesCbcRawRefusesWhatItCannotProcess)
{
    const std::string key(16, 'k');
    const std::string iv(16, 'i');
    EXPECT_EQ(AesCbcEncryptRaw(key, iv, ""), "");
    EXPECT_EQ(AesCbcDecryptRaw(key, iv, ""), "");
    EXPECT_EQ(AesCbcEncryptRaw(key, iv, std::string(15, 'x')), "");
    EXPECT_EQ(AesCbcDecryptRaw(key, iv, std::string(17, 'x')), "");
    EXPECT_THROW(AesCbcEncryptRaw(std::string(15, 'k'), iv, std::string(16, 'x')), ECryptoError);
    EXPECT_THROW(AesCbcDecryptRaw(key, std::string(8, 'i'), std::string(16, 'x')), ECryptoError);
}

// The string framing: IV first, then n padding bytes of value n.
TEST(CryptoPrimitives, AesStringFramingPadsAndRoundTrips)
{
    const std::string key = FromHex("2b7e151628aed2a6abf7158809cf4f3c");
    for (std::size_t length : {0, 1, 15, 16, 17, 31, 32, 100}) {
        const std::string data(length, 'd');
        const std::string sealed = AesEncryptString(key, data);
        const std::size_t padding = 16 - length % 16;
        ASSERT_EQ(sealed.size(), 16 + length + padding) << "length " << length;
        const std::string raw = AesCbcDecryptRaw(key, sealed.substr(0, 16), sealed.substr(16));
        EXPECT_EQ(raw, data + std::string(padding, static_cast<char>(padding)))
            << "length " << length;
        EXPECT_EQ(AesDecryptString(key, sealed), data) << "length " << length;
    }
    const std::string key256(32, '\x42');
    EXPECT_EQ(AesDecryptString(key256, AesEncryptString(key256, "thirty-two byte keys work too")),
              "thirty-two byte keys work too");
}

TEST(CryptoPrimitives, AesStringWithBadPaddingDecryptsToNothing)
{
    const std::string key(16, 'k');
    const std::string iv(16, '\x01');
    auto sealWithLastBlock = [&](const std::string& lastBlock) {
        return iv + AesCbcEncryptRaw(key, iv, std::string(16, 'a') + lastBlock);
    };
    struct Case
    {
        const char* Name;
        std::string Value;
    };
    const Case cases[] = {
        {"nothing after the IV", iv},
        {"shorter than an IV", std::string(5, 'x')},
        {"ciphertext not a whole block", iv + std::string(20, 'x')},
        {"last byte 0", sealWithLastBlock(std::string(15, 'b') + '\0')},
        {"last byte 17", sealWithLastBlock(std::string(15, 'b') + '\x11')},
        {"padding bytes disagree", sealWithLastBlock(std::string(13, 'b') + "\x02\x03\x03")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AesDecryptString(key, c.Value), "") << c.Name;
    EXPECT_EQ(AesDecryptString(key, sealWithLastBlock(std::string(13, 'b') + "\x03\x03\x03")),
              std::string(16, 'a') + std::string(13, 'b'));
}

TEST(CryptoPrimitives, AesStringDrawsItsIvFromTheRandomSource)
{
    DErezaZOZLcgRandom source(777);
    DErezaZOZRandomSource* previous = SetRandomSource(&source);
    const std::string sealed = AesEncryptString(std::string(16, 'k'), "payload");
    DErezaZOZLcgRandom replay(777);
    SetRandomSource(&replay);
    const std::string iv = RandomBlock16();
    SetRandomSource(previous);
    EXPECT_EQ(sealed.substr(0, 16), iv);
}

} // namespace
