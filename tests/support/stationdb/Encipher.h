#pragma once
// The reverse of the program's decipher routine. The program itself only deciphers; enciphered
// data is produced by the build-time tools and by test fixtures through these functions.
#include <string>

namespace sorvel {

// Plain padded with zero bytes to whole 8-byte blocks and enciphered with key (raw bytes,
// zero-padded to 8 and cut to 8). DecryStr(EncryStr(p, k), k) gives p back as long as p does not
// end in zero bytes.
std::string EncryStr(const std::string& plain, const std::string& key);
// EncryStr with the stored key of DecryptText.
std::string EncryptText(const std::string& plain);
// EncryptText as upper-case hexadecimal text, two digits a byte.
std::string EncryptTextHex(const std::string& plain);

}  // namespace sorvel
