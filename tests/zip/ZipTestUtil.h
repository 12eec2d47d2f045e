#pragma once
// Shared by the zip tests: fixture paths and a listing of what landed in a folder.
#include <filesystem>
#include <map>
#include <string>

#include "support/TempDir.h"

namespace sorvel::test {

inline std::string Fixture(const std::string& name)
{
    return std::string(ZIP_FIXTURES) + name;
}

// Every regular file below folder (relative names with "/") and its bytes.
inline std::map<std::string, std::string> FilesBelow(const std::string& folder)
{
    std::map<std::string, std::string> files;
    namespace fs = std::filesystem;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file())
            files[fs::relative(e.path(), folder).generic_string()] = ReadBytes(e.path().string());
    return files;
}

}  // namespace sorvel::test

#include <zlib.h>

#include <cstdint>
#include <vector>

namespace sorvel::test {

// A small archive built in memory: enough to state sizes, methods and attributes that no zip
// tool writes on purpose.
struct ZipEntrySpec {
    std::string name;
    std::string data;
    uint16_t method = 0;  // 0 stored, 8 deflated
    uint16_t flag = 0;
    std::string packed{};           // the stored bytes as they stand, when not empty
    int64_t declaredSize = -1;    // the uncompressed size to state; -1: the real one
    int64_t declaredPacked = -1;  // the compressed size to state; -1: the real one
    uint8_t host = 3;
    uint32_t attributes = 0;
    uint32_t dosTime = (41u << 25) | (6u << 21) | (15u << 16) | (12u << 11) | (30u << 5) | 10u;
};

// Raw deflate; windowBits 31 gives the gzip format.
inline std::string Deflate(const std::string& data, int windowBits = -15)
{
    z_stream zs{};
    deflateInit2(&zs, 9, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&zs, data.size()), '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

inline void PutLE(std::string& s, uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

inline std::string BuildZip(const std::vector<ZipEntrySpec>& entries,
                            const std::string& comment = "")
{
    std::string body, central;
    for (const auto& e : entries) {
        const std::string packed = !e.packed.empty() ? e.packed
                                   : e.method == 8   ? Deflate(e.data)
                                                     : e.data;
        const uint32_t crc = static_cast<uint32_t>(crc32(
            0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size())));
        const uint64_t usize =
            e.declaredSize >= 0 ? static_cast<uint64_t>(e.declaredSize) : e.data.size();
        const uint64_t csize =
            e.declaredPacked >= 0 ? static_cast<uint64_t>(e.declaredPacked) : packed.size();
        const size_t offset = body.size();
        PutLE(body, 0x04034B50, 4);
        PutLE(body, 20, 2);
        PutLE(body, e.flag, 2);
        PutLE(body, e.method, 2);
        PutLE(body, e.dosTime, 4);
        PutLE(body, crc, 4);
        PutLE(body, csize, 4);
        PutLE(body, usize, 4);
        PutLE(body, e.name.size(), 2);
        PutLE(body, 0, 2);
        body += e.name + packed;
        PutLE(central, 0x02014B50, 4);
        PutLE(central, (uint32_t(e.host) << 8) | 20, 2);
        PutLE(central, 20, 2);
        PutLE(central, e.flag, 2);
        PutLE(central, e.method, 2);
        PutLE(central, e.dosTime, 4);
        PutLE(central, crc, 4);
        PutLE(central, csize, 4);
        PutLE(central, usize, 4);
        PutLE(central, e.name.size(), 2);
        PutLE(central, 0, 2);
        PutLE(central, 0, 2);
        PutLE(central, 0, 2);
        PutLE(central, 0, 2);
        PutLE(central, e.attributes, 4);
        PutLE(central, offset, 4);
        central += e.name;
    }
    std::string out = body + central;
    PutLE(out, 0x06054B50, 4);
    PutLE(out, 0, 4);
    PutLE(out, entries.size(), 2);
    PutLE(out, entries.size(), 2);
    PutLE(out, central.size(), 4);
    PutLE(out, body.size(), 4);
    PutLE(out, comment.size(), 2);
    return out + comment;
}

}  // namespace sorvel::test
