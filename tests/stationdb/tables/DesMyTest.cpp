#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "foundation/des_my.h"
#include "support/stationdb/DesReference.h"
#include "support/stationdb/Encipher.h"

using namespace sorvel;

namespace {

std::string Hex(const char* hex)
{
    std::string bytes;
    for (size_t i = 0; hex[i] && hex[i + 1]; i += 2)
        bytes.push_back(static_cast<char>(std::stoi(std::string(hex + i, 2), nullptr, 16)));
    return bytes;
}

}  // namespace

TEST(DecryStr, MatchesKnownAnswers)
{
    std::string plain;
    // Without the own additions the routine is the standard's cipher.
    des::DecryStrWith(Hex("85E813540F0AB405"), Hex("133457799BBCDFF1"), plain,
                      des::TRounds::Standard);
    EXPECT_EQ(plain, Hex("0123456789ABCDEF"));

    DecryptText(Hex("AEF0F2FE3ADDB18E"), plain);
    EXPECT_EQ(plain, "Hello");
    EXPECT_EQ(EncryptTextHex("Hello"), "AEF0F2FE3ADDB18E");
}

TEST(DecryStr, HandlesBlocksAndPadding)
{
    const std::string key = "k3y";
    const std::string twoBlocks = EncryStr("ABCDEFGHIJKLMNOP", key);
    std::string plain;

    DecryStr(twoBlocks.substr(0, 7), key, plain);  // no complete block
    EXPECT_EQ(plain, "");
    DecryStr(twoBlocks + "xyzw", key, plain);  // a short last block is ignored
    EXPECT_EQ(plain, "ABCDEFGHIJKLMNOP");

    // Trailing zero bytes go, a zero byte inside stays.
    DecryStr(EncryStr(std::string("ab\0cd\0\0", 7), key), key, plain);
    EXPECT_EQ(plain, std::string("ab\0cd", 5));

    // Short keys are zero-padded, long keys cut to 8 bytes.
    DecryStr(EncryStr("text", std::string("k3y\0\0\0\0\0", 8)), key, plain);
    EXPECT_EQ(plain, "text");
    DecryStr(EncryStr("text", "12345678"), "12345678 and more", plain);
    EXPECT_EQ(plain, "text");
}

TEST(DecryStr, RoundTripsArbitraryBytes)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 50; ++round) {
        std::string text(rng() % 200, '\0');
        for (char& c : text) c = static_cast<char>(rng());
        if (!text.empty() && text.back() == '\0') text.back() = 'z';
        EXPECT_EQ(DecryptText(EncryptText(text)), text);
    }
}

// The station reader and an update job decipher at the same time, each with its own key.
TEST(DecryStr, DeciphersOnTwoThreadsAtOnce)
{
    const std::string keys[2] = {"first key", "other"};
    const std::string text = "http://stream.example/live||http://backup.example/live";
    bool same[2] = {true, true};
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i) {
        threads.emplace_back([&, i] {
            const std::string cipher = EncryStr(text, keys[i]);
            std::string plain;
            for (int round = 0; round < 2000 && same[i]; ++round) {
                DecryStr(cipher, keys[i], plain);
                same[i] = plain == text;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_TRUE(same[0]);
    EXPECT_TRUE(same[1]);
}

// The table-driven routine gives the bytes of the bit-by-bit one it replaced, for random blocks
// under random keys with both round functions, and for random texts under the stored key.
TEST(DecryStr, TablesGiveTheReferenceRoutinesBytes)
{
    std::mt19937_64 rng(11);
    const auto randomBytes = [&](size_t n) {
        std::string s(n, '\0');
        for (char& c : s) c = static_cast<char>(rng());
        return s;
    };
    int differ = 0;
    for (int key = 0; key < 64; ++key) {
        const std::string k = randomBytes(rng() % 12);
        ASSERT_EQ(des::MakeSubKeys(k), desref::MakeSubKeys(k));
        const des::TSubKeys schedule = des::Reversed(des::MakeSubKeys(k));
        for (const auto rounds : {des::TRounds::Own, des::TRounds::Standard})
            for (int block = 0; block < 1024; ++block) {
                const uint64_t b = rng();
                differ += des::FeistelBlock(b, schedule, rounds) !=
                          desref::FeistelBlock(b, schedule, rounds);
            }
    }
    EXPECT_EQ(differ, 0) << "blocks out of 131072";

    // About 1 MB of station-line-sized texts, some ending in zero bytes.
    std::string plain, expected;
    for (int text = 0; text < 4000; ++text) {
        std::string cipher = randomBytes(rng() % 520);
        if (text % 7 == 0) cipher += EncryptText(std::string("abc\0\0", 5));
        DecryptText(cipher, plain);
        desref::DecryStrWith(cipher, des::StoredKey(), expected, des::TRounds::Own);
        ASSERT_EQ(plain, expected) << text;
    }
}
