#pragma once
// The first, bit-by-bit form of the decipher routine, kept as the reference the program's
// table-driven routine is checked against.
#include <cstdint>
#include <string>

#include "foundation/des_my.h"

namespace sorvel::desref {

des::TSubKeys MakeSubKeys(const std::string& key);
des::TSubKeys Reversed(const des::TSubKeys& keys);
uint64_t FeistelBlock(uint64_t block, const des::TSubKeys& roundKeys, des::TRounds rounds);
std::string FeistelBlocks(const std::string& data, const des::TSubKeys& roundKeys,
                          des::TRounds rounds);
void DecryStrWith(const std::string& cipher, const std::string& key, std::string& plain,
                  des::TRounds rounds);

}  // namespace sorvel::desref
