#include "foundation/des_my.h"

#include <algorithm>
#include <cstring>

namespace sorvel {
namespace des {
namespace {

// Tables of the DES standard; bit 1 is the most significant bit of the input.
constexpr uint8_t kIP[64] = {58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
                             62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
                             57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
                             61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};

constexpr uint8_t kIPInv[64] = {40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
                                38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
                                36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
                                34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25};

constexpr uint8_t kE[48] = {32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
                            12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
                            22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};

constexpr uint8_t kP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                            2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};

constexpr uint8_t kPC1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
                              10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
                              63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
                              14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};

constexpr uint8_t kPC2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                              26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                              51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};

constexpr uint8_t kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

constexpr uint8_t kS[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8, 3, 10, 6, 12, 5,  9,  0,  7,  0,  15, 7,  4,  14, 2,
     13, 1,  10, 6, 12, 11, 9,  5, 3, 8,  4, 1,  14, 8,  13, 6,  2,  11, 15, 12, 9,  7,
     3,  10, 5,  0, 15, 12, 8,  2, 4, 9,  1, 7,  5,  11, 3,  14, 10, 0,  6,  13},
    {15, 1,  8,  14, 6,  11, 3,  4, 9,  7,  2, 13, 12, 0,  5,  10, 3,  13, 4,  7, 15, 2,
     8,  14, 12, 0,  1,  10, 6,  9, 11, 5,  0, 14, 7,  11, 10, 4,  13, 1,  5,  8, 12, 6,
     9,  3,  2,  15, 13, 8,  10, 1, 3,  15, 4, 2,  11, 6,  7,  12, 0,  5,  14, 9},
    {10, 0,  9,  14, 6, 3,  15, 5,  1,  13, 12, 7, 11, 4,  2,  8,  13, 7, 0,  9, 3, 4,
     6,  10, 2,  8,  5, 14, 12, 11, 15, 1,  13, 6, 4,  9,  8,  15, 3,  0, 11, 1, 2, 12,
     5,  10, 14, 7,  1, 10, 13, 0,  6,  9,  8,  7, 4,  15, 14, 3,  11, 5, 2,  12},
    {7, 13, 14, 3, 0, 6,  9, 10, 1,  2, 8,  5, 11, 12, 4,  15, 13, 8,  11, 5, 6, 15,
     0, 3,  4,  7, 2, 12, 1, 10, 14, 9, 10, 6, 9,  0,  12, 11, 7,  13, 15, 1, 3, 14,
     5, 2,  8,  4, 3, 15, 0, 6,  10, 1, 13, 8, 9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4, 1,  7,  10, 11, 6, 8, 5,  3, 15, 13, 0,  14, 9,  14, 11, 2,  12, 4,  7,
     13, 1,  5, 0,  15, 10, 3,  9, 8, 6,  4, 2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,
     6,  3,  0, 14, 11, 8,  12, 7, 1, 14, 2, 13, 6,  15, 0,  9,  10, 4,  5,  3},
    {12, 1,  10, 15, 9,  2,  6, 8,  0, 13, 3,  4,  14, 7,  5, 11, 10, 15, 4, 2, 7, 12,
     9,  5,  6,  1,  13, 14, 0, 11, 3, 8,  9,  14, 15, 5,  2, 8,  12, 3,  7, 0, 4, 10,
     1,  13, 11, 6,  4,  3,  2, 12, 9, 5,  15, 10, 11, 14, 1, 7,  6,  0,  8, 13},
    {4, 11, 2,  14, 15, 0,  8,  13, 3, 12, 9,  7, 5,  10, 6,  1,  13, 0,  11, 7,  4, 9,
     1, 10, 14, 3,  5,  12, 2,  15, 8, 6,  1,  4, 11, 13, 12, 3,  7,  14, 10, 15, 6, 8,
     0, 5,  9,  2,  6,  11, 13, 8,  1, 4,  10, 7, 9,  5,  0,  15, 14, 2,  3,  12},
    {13, 2, 8,  4, 6, 15, 11, 1,  10, 9,  3, 14, 5,  0,  12, 7,  1,  15, 13, 8, 10, 3,
     7,  4, 12, 5, 6, 11, 0,  14, 9,  2,  7, 11, 4,  1,  9,  12, 14, 2,  0,  6, 10, 13,
     15, 3, 5,  8, 2, 1,  14, 7,  4,  10, 8, 13, 15, 12, 9,  0,  3,  5,  6,  11}};

// The additions of the own round function: a six-byte round constant and the byte 27.
constexpr uint8_t kRoundConstant[6] = {'t', 'o', 'l', 'v', 'e', 'k'};
constexpr uint8_t kFixedByte = 27;

constexpr uint8_t kStoredKey[8] = {0xC9, 0xA4, 0xE1, 0xB3, 0xD8, 0xF2, 0xA6, 0x6B};

// Output bit i (1 = most significant of outBits) is input bit table[i] (1 = most significant of
// inBits). Used only to build the tables below and the key schedule.
template <size_t N>
constexpr uint64_t Permute(uint64_t in, int inBits, const uint8_t (&table)[N])
{
    uint64_t out = 0;
    for (size_t i = 0; i < N; ++i) out = (out << 1) | ((in >> (inBits - table[i])) & 1u);
    return out;
}

constexpr uint32_t Rotate28(uint32_t v, int n)
{
    return ((v << n) | (v >> (28 - n))) & 0x0FFFFFFFu;
}

constexpr uint64_t SixBytes(const uint8_t (&b)[6])
{
    uint64_t v = 0;
    for (uint8_t x : b) v = (v << 8) | x;
    return v;
}

// IP and its inverse as five exchanges of bit groups between the halves: bits of a selected
// under mask m after shifting by n trade places with the bits of b under m.
constexpr void Exchange(uint32_t& a, uint32_t& b, int n, uint32_t m)
{
    const uint32_t t = ((a >> n) ^ b) & m;
    b ^= t;
    a ^= t << n;
}

constexpr void InitialPermutation(uint32_t& l, uint32_t& r)
{
    Exchange(l, r, 4, 0x0F0F0F0Fu);
    Exchange(l, r, 16, 0x0000FFFFu);
    Exchange(r, l, 2, 0x33333333u);
    Exchange(r, l, 8, 0x00FF00FFu);
    Exchange(l, r, 1, 0x55555555u);
}

constexpr void FinalPermutation(uint32_t& l, uint32_t& r)
{
    Exchange(l, r, 1, 0x55555555u);
    Exchange(r, l, 8, 0x00FF00FFu);
    Exchange(r, l, 2, 0x33333333u);
    Exchange(l, r, 16, 0x0000FFFFu);
    Exchange(l, r, 4, 0x0F0F0F0Fu);
}

// The exchanges are the standard's tables: checked by the compiler on a few blocks.
constexpr bool ExchangesMatchTables(uint64_t block)
{
    uint32_t l = static_cast<uint32_t>(block >> 32), r = static_cast<uint32_t>(block);
    InitialPermutation(l, r);
    const bool ip = ((uint64_t{l} << 32) | r) == Permute(block, 64, kIP);
    l = static_cast<uint32_t>(block >> 32);
    r = static_cast<uint32_t>(block);
    FinalPermutation(l, r);
    return ip && ((uint64_t{l} << 32) | r) == Permute(block, 64, kIPInv);
}
static_assert(ExchangesMatchTables(0x0123456789ABCDEFull) &&
              ExchangesMatchTables(0x8000000000000001ull) &&
              ExchangesMatchTables(0xF0E1D2C3B4A59687ull));

// Each S-box with the P permutation behind it: entry [i][b] is P of S-box i's output for the six
// bits b, in S-box i's place. P moves bits, so the round's output is the OR of the eight entries.
using TSPTable = std::array<std::array<uint32_t, 64>, 8>;

constexpr TSPTable MakeSPTable()
{
    TSPTable t{};
    for (int i = 0; i < 8; ++i) {
        for (uint32_t b = 0; b < 64; ++b) {
            const uint32_t row = ((b >> 4) & 2u) | (b & 1u);
            const uint32_t col = (b >> 1) & 0x0Fu;
            const uint64_t s = static_cast<uint64_t>(kS[i][row * 16 + col]) << (28 - 4 * i);
            t[i][b] = static_cast<uint32_t>(Permute(s, 32, kP));
        }
    }
    return t;
}

constexpr TSPTable kSPTable = MakeSPTable();

// The own round function's additions that go into the S-boxes' input: the round constant on all
// 48 bits and the fixed byte on the fifth six bits. They are XORed into the round key.
constexpr uint64_t kOwnKeyAddition = SixBytes(kRoundConstant) ^ (uint64_t{kFixedByte} << 18);
// ... and on the round's output, the fixed byte on each of the four bytes.
constexpr uint32_t kOwnOutputAddition = 0x1B1B1B1Bu;

// E spreads r over 34 bits: r's last bit in front, its first bit behind. Six-bit group i of the
// S-boxes' input is then the six bits of x at 28 - 4i; the even groups do not overlap each other,
// nor do the odd ones, so each set takes its round-key bits with one XOR.
constexpr int GroupShift(int i)
{
    return 28 - 4 * i;
}

// One round's key as two words, the even groups' bits and the odd groups' bits where E puts
// them, the own additions already in.
using TRoundKeys = std::array<std::array<uint64_t, 2>, 16>;

constexpr TRoundKeys PrepareKeys(const TSubKeys& keys, TRounds rounds)
{
    TRoundKeys prepared{};
    for (size_t r = 0; r < keys.size(); ++r) {
        const uint64_t k = keys[r] ^ (rounds == TRounds::Own ? kOwnKeyAddition : 0);
        for (int i = 0; i < 8; ++i)
            prepared[r][i % 2] |= ((k >> (42 - 6 * i)) & 0x3Fu) << GroupShift(i);
    }
    return prepared;
}

uint32_t RoundFunction(uint32_t r, const std::array<uint64_t, 2>& k)
{
    const uint64_t x = (uint64_t{r & 1u} << 33) | (uint64_t{r} << 1) | (r >> 31);
    const uint64_t even = x ^ k[0], odd = x ^ k[1];
    const auto sp = [](int i, uint64_t v) { return kSPTable[i][(v >> GroupShift(i)) & 0x3Fu]; };
    return (sp(0, even) | sp(1, odd)) | (sp(2, even) | sp(3, odd)) |
           ((sp(4, even) | sp(5, odd)) | (sp(6, even) | sp(7, odd)));
}

// N blocks through the rounds side by side: each round waits on the one before, so the blocks'
// rounds fill each other's waits.
template <size_t N>
void SideBySide(uint64_t (&blocks)[N], const TRoundKeys& keys, uint32_t outputAddition)
{
    uint32_t l[N], r[N];
    for (size_t j = 0; j < N; ++j) {
        l[j] = static_cast<uint32_t>(blocks[j] >> 32);
        r[j] = static_cast<uint32_t>(blocks[j]);
        InitialPermutation(l[j], r[j]);
    }
    for (const auto& k : keys) {
        for (size_t j = 0; j < N; ++j) {
            const uint32_t next = l[j] ^ RoundFunction(r[j], k) ^ outputAddition;
            l[j] = r[j];
            r[j] = next;
        }
    }
    // The halves leave swapped.
    for (size_t j = 0; j < N; ++j) {
        FinalPermutation(r[j], l[j]);
        blocks[j] = (static_cast<uint64_t>(r[j]) << 32) | l[j];
    }
}

uint64_t Block(uint64_t block, const TRoundKeys& keys, uint32_t outputAddition)
{
    uint64_t one[1] = {block};
    SideBySide(one, keys, outputAddition);
    return one[0];
}

constexpr uint64_t LoadBlock(const char* p)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 8) | static_cast<uint8_t>(p[i]);
    return v;
}

constexpr uint64_t KeyBlock(const uint8_t (&key)[8])
{
    uint64_t v = 0;
    for (uint8_t b : key) v = (v << 8) | b;
    return v;
}

constexpr TSubKeys SubKeysOf(uint64_t key)
{
    const uint64_t cd = Permute(key, 64, kPC1);
    uint32_t c = static_cast<uint32_t>(cd >> 28) & 0x0FFFFFFFu;
    uint32_t d = static_cast<uint32_t>(cd) & 0x0FFFFFFFu;
    TSubKeys keys{};
    for (int r = 0; r < 16; ++r) {
        c = Rotate28(c, kShifts[r]);
        d = Rotate28(d, kShifts[r]);
        keys[r] = Permute((static_cast<uint64_t>(c) << 28) | d, 56, kPC2);
    }
    return keys;
}

constexpr TSubKeys ReversedKeys(TSubKeys keys)
{
    for (size_t i = 0; i < keys.size() / 2; ++i) std::swap(keys[i], keys[keys.size() - 1 - i]);
    return keys;
}

// The stored key's schedule, reversed for deciphering, computed once by the compiler.
constexpr TRoundKeys kStoredDecipherKeys =
    PrepareKeys(ReversedKeys(SubKeysOf(KeyBlock(kStoredKey))), TRounds::Own);

void StoreBlock(uint64_t v, char* out)
{
    for (int b = 7; b >= 0; --b, v >>= 8) out[b] = static_cast<char>(v & 0xFFu);
}

// Every complete block of data deciphered into out, which keeps its capacity between calls.
void BlocksInto(std::string_view data, const TRoundKeys& keys, uint32_t outputAddition,
                std::string& out)
{
    const size_t blocks = data.size() / 8;
    out.resize(blocks * 8);
    size_t i = 0;
    for (; i + 4 <= blocks; i += 4) {
        uint64_t four[4];
        for (size_t j = 0; j < 4; ++j) four[j] = LoadBlock(data.data() + 8 * (i + j));
        SideBySide(four, keys, outputAddition);
        for (size_t j = 0; j < 4; ++j) StoreBlock(four[j], out.data() + 8 * (i + j));
    }
    for (; i < blocks; ++i)
        StoreBlock(Block(LoadBlock(data.data() + 8 * i), keys, outputAddition), out.data() + 8 * i);
}

std::string Blocks(std::string_view data, const TRoundKeys& keys, uint32_t outputAddition)
{
    std::string out;
    BlocksInto(data, keys, outputAddition, out);
    return out;
}

// Every complete block of data deciphered into plain, trailing zero bytes removed.
void Decipher(std::string_view data, const TRoundKeys& keys, TRounds rounds, std::string& plain)
{
    BlocksInto(data, keys, rounds == TRounds::Own ? kOwnOutputAddition : 0, plain);
    const size_t end = plain.find_last_not_of('\0');
    plain.resize(end == std::string::npos ? 0 : end + 1);
}

}  // namespace

std::string StoredKey()
{
    return std::string(reinterpret_cast<const char*>(kStoredKey), 8);
}

TSubKeys MakeSubKeys(const std::string& key)
{
    char k[8] = {};
    std::memcpy(k, key.data(), std::min<size_t>(key.size(), 8));
    return SubKeysOf(LoadBlock(k));
}

TSubKeys Reversed(const TSubKeys& keys)
{
    return ReversedKeys(keys);
}

uint64_t FeistelBlock(uint64_t block, const TSubKeys& roundKeys, TRounds rounds)
{
    return Block(block, PrepareKeys(roundKeys, rounds),
                 rounds == TRounds::Own ? kOwnOutputAddition : 0);
}

std::string FeistelBlocks(const std::string& data, const TSubKeys& roundKeys, TRounds rounds)
{
    return Blocks(data, PrepareKeys(roundKeys, rounds),
                  rounds == TRounds::Own ? kOwnOutputAddition : 0);
}

void DecryStrWith(const std::string& cipher, const std::string& key, std::string& plain,
                  TRounds rounds)
{
    Decipher(cipher, PrepareKeys(Reversed(MakeSubKeys(key)), rounds), rounds, plain);
}

}  // namespace des

void DecryStr(const std::string& cipher, const std::string& key, std::string& plain)
{
    des::DecryStrWith(cipher, key, plain, des::TRounds::Own);
}

void DecryptText(std::string_view cipher, std::string& plain)
{
    des::Decipher(cipher, des::kStoredDecipherKeys, des::TRounds::Own, plain);
}

std::string DecryptText(const std::string& cipher)
{
    std::string plain;
    DecryptText(cipher, plain);
    return plain;
}

}  // namespace sorvel
