#pragma once
// The decipher routine for stored station lines and update site entries: a DES-shaped block
// cipher (64-bit blocks, 16 Feistel rounds, the standard's tables) whose round function adds
// fixed XORs. Data enciphered for it cannot be read by a standard DES implementation.
//
// The permutations and S-boxes work through byte-indexed tables, and the stored key's subkeys are
// constant data, all built by the compiler. Everything here is reentrant (nothing is kept between
// calls), so the main thread and an update job may decipher at the same time.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace sorvel {

// Cipher and Key are raw bytes. Key is padded with zero bytes to 8 and cut to 8. Every complete
// 8-byte block is deciphered on its own (a short last block is ignored); trailing zero bytes of
// the result are removed.
void DecryStr(const std::string& cipher, const std::string& key, std::string& plain);
// DecryStr with the stored key; plain keeps its capacity, so a reader that deciphers one text
// after another allocates only for a longer one.
void DecryptText(std::string_view cipher, std::string& plain);
std::string DecryptText(const std::string& cipher);

namespace des {

// The stored key of DecryptText (8 raw bytes).
std::string StoredKey();

// Sixteen 48-bit round keys, in the order the key schedule produces them.
using TSubKeys = std::array<uint64_t, 16>;

// Standard: the plain DES round function, kept for checks against the standard's published
// answers. Own: the round function every stored text uses.
enum class TRounds { Own, Standard };

// Key schedule of the first 8 bytes of key (zero-padded when shorter).
TSubKeys MakeSubKeys(const std::string& key);

// One block through IP, sixteen rounds using the round keys in the order given, and IP^-1.
// Deciphering passes the schedule reversed; the data tools pass it as produced.
uint64_t FeistelBlock(uint64_t block, const TSubKeys& roundKeys, TRounds rounds);

// Every complete 8-byte block of data through FeistelBlock (big-endian blocks, no chaining).
std::string FeistelBlocks(const std::string& data, const TSubKeys& roundKeys, TRounds rounds);

// The schedule reversed, as deciphering uses it.
TSubKeys Reversed(const TSubKeys& keys);

// DecryStr with a choice of round function; trailing zero bytes are removed as in DecryStr.
void DecryStrWith(const std::string& cipher, const std::string& key, std::string& plain,
                  TRounds rounds);

}  // namespace des
}  // namespace sorvel
