// The entry decoders of TZipReader: stored, shrunk, reduced, imploded and deflated data, with
// the input source and the output sink they share.
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <vector>

#include "zip/ZipLib.h"
#include "zip/ZipReader.h"

namespace sorvel {

namespace {

// Size of the circular output window, and the most input fetched at once. Raw deflate opened with
// 15 window bits uses the same 32768 bytes.
constexpr size_t kWindow = 32768;
const char* const kPremature = "Premature end of file reached";

}  // namespace

// Every decoder's output ends here. Both limits are tested before the write, so a block that would
// pass the entry's declared size or the run's total is refused whole. The CRC and the counters
// move only after all k bytes are written.
void TZipReader::FlushOutput(const unsigned char* data, size_t k)
{
    if (k == 0) return;
    const int64_t n = static_cast<int64_t>(k);
    if (written_ + n > declaredSize_)
        throw EBiggerThanUncompressed("File is larger than uncompressed size!");
    if (runWritten_ + n > MaxTotalBytes)
        throw EDamagedEntry("The archive's output passes the limit set for it");
    size_t done = 0;
    while (done < k) {
        const ssize_t w = ::write(outFd_, data + done, k - done);
        // An interrupted write is tried again; a short write goes on from done.
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) throw ECantWriteUCF("Cant write uncompressed file");
        done += static_cast<size_t>(w);
    }
    crc_ = static_cast<uint32_t>(::crc32(crc_, data, static_cast<uInt>(k)));
    written_ += n;
    runWritten_ += n;
    if (OnFilePercentDone) OnFilePercentDone(*this, Percent(declaredSize_, written_));
    if (OnTotalPercentDone) {
        totalDone_ += n;
        OnTotalPercentDone(*this, Percent(totalBytes_, totalDone_));
    }
}

// Fills dest with exactly n bytes or throws. A negative read result counts as zero bytes, so it
// cannot move got backwards.
void TZipReader::ReadBlock(unsigned char* dest, int64_t n)
{
    int64_t got = std::max<int64_t>(stream_->Read(dest, n), 0);
    while (got < n) {
        // A block cut short by the end of one split part goes on in the next part.
        if (partMode_ == 0 || partNow_ + 1 >= numParts_) throw EFatalUnzipError(kPremature);
        // partNow_ counts from 0 and SwapDisk is given a number counting from 1: in part 0 of 3,
        // the next part is asked for as 2.
        SwapDisk(partNow_ + 2);
        got += std::max<int64_t>(stream_->Read(dest + got, n - got), 0);
    }
}

// Loads the next block for ReadInput and decrypts it in place. csLeft_ counts compressed bytes not
// yet fetched, while inputLeft_ counts bytes not yet handed to a decoder, so the two differ by
// what is still in the block.
bool TZipReader::RefillInput()
{
    YieldToMessages();
    const int64_t n = std::min<int64_t>(static_cast<int64_t>(kWindow), csLeft_);
    // Emptied before the early return, so a later read cannot hand out old bytes again.
    inPos_ = inCount_ = 0;
    if (n <= 0) return false;
    csLeft_ -= n;
    ReadBlock(inBlock_.data(), n);
    if (scratch_.Encrypted()) {
        if (OnDecrypt && scratch_.CompressionMethod != 0)
            OnDecrypt(*this, inBlock_.data(), static_cast<int>(n), Password);
        else
            DecryptBuffer(inBlock_.data(), static_cast<size_t>(n));
    }
    inCount_ = static_cast<size_t>(n);
    return true;
}

bool TZipReader::ReadInput(uint8_t& b)
{
    if (inputLeft_ <= 0) return false;
    --inputLeft_;
    if (inPos_ >= inCount_ && !RefillInput()) return false;
    b = inBlock_[inPos_++];
    return true;
}

// Takes n bits, lowest first. For n = 9 and bytes 0x41, 0x01 the buffer holds 0x0141, the result
// is 321 and 7 bits stay for the next call. When input runs out, inputEnded_ is set and the absent
// high bits read as 0, so callers must test the flag before they use the value.
uint32_t TZipReader::GetBits(int n)
{
    while (bitCount_ < n) {
        uint8_t b = 0;
        if (!ReadInput(b)) {
            inputEnded_ = true;
            break;
        }
        bitBuf_ |= static_cast<uint32_t>(b) << bitCount_;
        bitCount_ += 8;
    }
    const uint32_t r = bitBuf_ & ((1u << n) - 1);
    bitBuf_ >>= n;
    bitCount_ = std::max(bitCount_ - n, 0);
    return r;
}

// Leaves outputLeft_ alone: a decoder that stops on that counter lowers it itself, and CopyMatch
// does so for its own bytes.
void TZipReader::PutByte(uint8_t b)
{
    window_[winPos_++] = b;
    if (winPos_ == kWindow) FlushWindow();
}

// Writes the bytes since the last flush without clearing them, so later matches can still reach
// back into them.
void TZipReader::FlushWindow()
{
    FlushOutput(window_.data(), winPos_);
    winPos_ = 0;
}

// Copies length bytes from distance back in the circular window; positions before the entry's
// first byte read as zeros (the window starts zeroed for each entry).
void TZipReader::CopyMatch(uint64_t distance, int64_t length)
{
    // Cuts a match that would run past the end of the entry.
    length = std::min(length, outputLeft_);
    // Adding kWindow keeps the unsigned subtraction from going below zero: at winPos_ 5 a distance
    // of 10 gives 32763.
    size_t src = (winPos_ + kWindow - static_cast<size_t>(distance % kWindow)) % kWindow;
    // Copied byte by byte because source and target may overlap: distance 1 with length 4 repeats
    // the last byte four times.
    for (int64_t i = 0; i < length; ++i) {
        const uint8_t b = window_[src];
        src = (src + 1) % kWindow;
        PutByte(b);
    }
    outputLeft_ -= length;
}

void TZipReader::Decode()
{
    switch (scratch_.CompressionMethod) {
        case 0:
            UnStore();
            break;
        case 1:
            UnShrink();
            break;
        case 2:
        case 3:
        case 4:
        case 5:
            // Methods 2 to 5 become factors 1 to 4.
            UnReduce(scratch_.CompressionMethod - 1);
            break;
        case 6:
            Explode();
            break;
        case 8:
            Inflate();
            break;
        default:
            HandleMessage(197, "Unknown Compression Method", MB_OK, "Zip Error");
            // Nothing was produced: the entry fails, the old file stays.
            throw EDamagedEntry("Unknown Compression Method");
    }
}

void TZipReader::UnStore()
{
    // Stored data skips the bit reader and uses window_ as a plain buffer, so it counts down
    // csLeft_ itself and must decrypt here, not in RefillInput.
    while (csLeft_ > 0) {
        YieldToMessages();
        const int64_t n = std::min<int64_t>(static_cast<int64_t>(kWindow), csLeft_);
        csLeft_ -= n;
        ReadBlock(window_.data(), n);
        if (scratch_.Encrypted()) DecryptBuffer(window_.data(), static_cast<size_t>(n));
        FlushOutput(window_.data(), static_cast<size_t>(n));
    }
}

void TZipReader::Inflate()
{
    z_stream zs{};
    // Negative window bits mean raw deflate data, without a zlib header or checksum.
    if (inflateInit2(&zs, -15) < 0) throw EZCompressionError("error");
    // Frees zlib's state on every way out, including a throw from FlushOutput or ReadInput.
    struct End {
        z_stream& zs;
        ~End() { inflateEnd(&zs); }
    } end{zs};
    zs.next_out = window_.data();
    zs.avail_out = kWindow;
    for (;;) {
        if (zs.avail_in == 0) {
            uint8_t b = 0;
            if (ReadInput(b)) {
                // The byte handed out and the rest of the block go to zlib at once.
                zs.next_in = &inBlock_[inPos_ - 1];
                // ReadInput has already counted its one byte, so only the rest is taken off
                // inputLeft_. With a fresh block of 100 bytes, zlib gets 100 and inputLeft_ drops
                // by 99 more.
                zs.avail_in = static_cast<uInt>(inCount_ - inPos_ + 1);
                inputLeft_ -= static_cast<int64_t>(inCount_ - inPos_);
                inPos_ = inCount_;
            }
        }
        // With the input used up and the stream unfinished, zlib can make no progress and returns
        // a negative code, so truncated data throws instead of looping.
        const int r = inflate(&zs, Z_NO_FLUSH);
        if (r < 0 || r == Z_NEED_DICT) throw EZCompressionError("error");
        if (zs.avail_out == 0 || r == Z_STREAM_END) {
            FlushOutput(window_.data(), kWindow - zs.avail_out);
            // The buffer can be reused at once because zlib keeps its own history.
            zs.next_out = window_.data();
            zs.avail_out = kWindow;
        }
        if (r == Z_STREAM_END) break;
    }
}

// Dynamic LZW with 9- to 13-bit codes and partial clearing.
void TZipReader::UnShrink()
{
    constexpr uint16_t kFree = 0xFFFF;
    constexpr int kMaxCode = 8192;
    std::vector<uint16_t> prefix(kMaxCode + 1, kFree);
    std::vector<uint8_t> suffix(kMaxCode + 1, 0);
    // Room for the longest chain: one byte pushed before the walk, up to kMaxCode during it and
    // one after it.
    std::vector<uint8_t> stack(kMaxCode + 2);
    // Single bytes get prefix 0 so that they never look free. Code 256 stays kFree, as it is the
    // control code and no string.
    for (int c = 0; c < 256; ++c) prefix[c] = 0, suffix[c] = static_cast<uint8_t>(c);
    int codeSize = 9, nextFree = 257;

    // Frees the entries that no other entry builds on. All leaves are marked before any is freed,
    // so a parent outlives its child until the next clear: with 258 built on 257, only 258 goes,
    // and nextFree becomes 258.
    auto partialClear = [&]() {
        std::vector<bool> leaf(kMaxCode, false);
        for (int c = 257; c < kMaxCode; ++c)
            if (prefix[c] != kFree) leaf[c] = true;
        for (int c = 257; c < kMaxCode; ++c)
            if (prefix[c] != kFree && prefix[c] >= 257) leaf[prefix[c]] = false;
        for (int c = 257; c < kMaxCode; ++c)
            if (leaf[c]) prefix[c] = kFree;
        nextFree = 257;
        while (nextFree < kMaxCode && prefix[nextFree] != kFree) ++nextFree;
    };

    uint32_t code = GetBits(codeSize);
    if (inputEnded_) return FlushWindow();
    if (code > 255) throw EDamagedEntry("Damaged shrunk data");
    // The first code has no string before it, so it must be a plain byte and adds no table entry.
    uint32_t oldCode = code;
    uint8_t lastByte = static_cast<uint8_t>(code);
    PutByte(lastByte);
    for (;;) {
        code = GetBits(codeSize);
        // Shrunk data ends with its input; bits too few for a whole code are dropped.
        if (inputEnded_) break;
        while (code == 256) {
            const uint32_t control = GetBits(codeSize);
            if (inputEnded_) return FlushWindow();
            if (control == 1) {
                // The width grows only on this control code, not when the table fills.
                if (++codeSize > 13) throw EDamagedEntry("Damaged shrunk data");
            } else if (control == 2) {
                partialClear();
            } else {
                throw EDamagedEntry("Damaged shrunk data");
            }
            code = GetBits(codeSize);
            if (inputEnded_) return FlushWindow();
        }
        if (code >= static_cast<uint32_t>(kMaxCode)) throw EDamagedEntry("Damaged shrunk data");
        const uint32_t kept = code;
        size_t sp = 0;
        int steps = 0;
        // The code may name the entry about to be made: the previous string plus its own first
        // byte. After a first code of 65, code 257 is still free, so this gives 65, 65, and entry
        // 257 is then stored as just that.
        if (prefix[code] == kFree) {
            stack[sp++] = lastByte;
            code = oldCode;
        }
        while (code >= 257) {
            // Bounds the walk, since a partial clear can leave chains that run in a circle.
            if (++steps > kMaxCode) throw EDamagedEntry("Damaged shrunk data");
            if (prefix[code] == kFree) {
                stack[sp++] = lastByte;
                code = oldCode;
            } else {
                stack[sp++] = suffix[code];
                code = prefix[code];
            }
        }
        // The walk goes from the last byte to the first, so the stack reverses it. The string's
        // first byte also ends the new entry, which extends the previous string.
        lastByte = static_cast<uint8_t>(code);
        stack[sp++] = lastByte;
        while (sp > 0) PutByte(stack[--sp]);
        if (nextFree < kMaxCode) {
            prefix[nextFree] = static_cast<uint16_t>(oldCode);
            suffix[nextFree] = lastByte;
            while (nextFree < kMaxCode && prefix[nextFree] != kFree) ++nextFree;
        }
        oldCode = kept;
    }
    FlushWindow();
}

// Probabilistic follower sets in front of a run-length/LZ state machine (factors 1 to 4).
void TZipReader::UnReduce(int factor)
{
    // Indexed by factor. A higher factor gives more bits of V to the distance and fewer to the
    // length: factor 1 splits them 1 and 7, factor 4 splits them 4 and 4.
    static const uint8_t lengthMask[5] = {0, 0x7F, 0x3F, 0x1F, 0x0F};
    static const uint8_t distanceShift[5] = {0, 7, 6, 5, 4};
    static const uint8_t distanceMask[5] = {0, 1, 3, 7, 15};
    // Bits needed to pick one of n followers: 5 followers take 3 bits. The top value of 6 bits
    // still fits the 64 places of a set.
    auto followerBits = [](int n) {
        return n <= 2 ? 1 : n <= 4 ? 2 : n <= 8 ? 3 : n <= 16 ? 4 : n <= 32 ? 5 : 6;
    };
    std::array<uint8_t, 256> count{};
    std::vector<std::array<uint8_t, 64>> followers(256);
    // The sets are stored from byte 255 down to byte 0.
    for (int x = 255; x >= 0; --x) {
        count[x] = static_cast<uint8_t>(GetBits(6));
        for (int j = 0; j < count[x]; ++j) followers[x][j] = static_cast<uint8_t>(GetBits(8));
        if (inputEnded_) return FlushWindow();
    }
    const uint8_t L = lengthMask[factor];
    int state = 0;
    uint32_t last = 0, V = 0, len = 0;
    auto emit = [this](uint8_t b) {
        PutByte(b);
        --outputLeft_;
    };
    while (outputLeft_ > 0) {
        uint32_t c;
        // A byte without followers is followed by a plain 8-bit value with no flag bit in front;
        // otherwise a 1 bit announces a plain value and a 0 bit an index into the set.
        if (count[last] == 0)
            c = GetBits(8);
        else if (GetBits(1))
            c = GetBits(8);
        else
            c = followers[last][GetBits(followerBits(count[last]))];
        if (inputEnded_) break;
        last = c;
        switch (state) {
            case 0:
                if (c == 144)
                    state = 1;
                else
                    emit(static_cast<uint8_t>(c));
                break;
            case 1:
                // 144 starts a match, so a literal 144 is written as 144, 0.
                if (c == 0) {
                    emit(144);
                    state = 0;
                } else {
                    V = c;
                    len = c & L;
                    // A length field with all bits set means one more length byte comes before the
                    // distance byte.
                    state = len == L ? 2 : 3;
                }
                break;
            case 2:
                len += c;
                state = 3;
                break;
            default: {
                const uint64_t distance =
                    ((V >> distanceShift[factor]) & distanceMask[factor]) * 256 + c + 1;
                // At factor 2, V = 0x45 and c = 9 give length 5 + 3 = 8 and distance 1 * 256 + 9 +
                // 1 = 266.
                CopyMatch(distance, static_cast<int64_t>(len) + 3);
                state = 0;
            }
        }
    }
    FlushWindow();
}

namespace {

// A Shannon-Fano tree as canonical counts and symbols: the stored codes are the complement of
// the canonical Huffman codes of the same bit lengths, read most significant bit first.
struct ShannonFano {
    std::array<uint16_t, 17> count{};
    std::vector<uint16_t> symbol;
};

}  // namespace

void TZipReader::Explode()
{
    // The entry's flags choose 7 or 6 plain distance bits, and whether literals have a tree of
    // their own, which also raises the shortest match from 2 to 3.
    const bool bigWindow = scratch_.Flag & 2, threeTrees = scratch_.Flag & 4;
    const int lowBits = bigWindow ? 7 : 6;
    const int minLength = threeTrees ? 3 : 2;

    auto readTree = [this](int n, ShannonFano& tree) {
        std::vector<uint8_t> lengths(static_cast<size_t>(n));
        const int k = static_cast<int>(GetBits(8)) + 1;
        int index = 0;
        for (int i = 0; i < k; ++i) {
            const uint32_t b = GetBits(8);
            // Each byte describes a run: 0x35 gives the next 4 symbols a length of 6 bits.
            const int length = static_cast<int>(b & 15) + 1, run = static_cast<int>(b >> 4) + 1;
            if (index + run > n) return false;
            for (int j = 0; j < run; ++j)
                lengths[static_cast<size_t>(index++)] = static_cast<uint8_t>(length);
        }
        if (index != n || inputEnded_) return false;
        for (uint8_t l : lengths) ++tree.count[l];
        // Counts the codes still unused at each length; a full tree ends at exactly 0.
        int left = 1;
        for (int len = 1; len <= 16; ++len) {
            left <<= 1;
            left -= tree.count[len];
            if (left < 0) return false;  // over-subscribed
        }
        if (left != 0) return false;  // incomplete
        std::array<uint16_t, 17> offs{};
        // offs holds where each length's symbols start, so the pass below sorts them by length,
        // then by value.
        for (int len = 1; len < 16; ++len) offs[len + 1] = offs[len] + tree.count[len];
        tree.symbol.assign(static_cast<size_t>(n), 0);
        for (int s = 0; s < n; ++s) tree.symbol[offs[lengths[s]]++] = static_cast<uint16_t>(s);
        return true;
    };
    auto decode = [this](const ShannonFano& tree) -> int {
        int code = 0, first = 0, index = 0;
        for (int len = 1; len <= 16; ++len) {
            // Flipping each bit turns the stored complement into the canonical code.
            code |= static_cast<int>(GetBits(1) ^ 1);
            const int count = tree.count[len];
            // first is the lowest code of this length and index the place of its symbol; a code
            // past this length's range needs another bit.
            if (code - count < first)
                return tree.symbol[static_cast<size_t>(index + (code - first))];
            index += count;
            first += count;
            first <<= 1;
            code <<= 1;
        }
        return -1;
    };

    ShannonFano literals, lengths, distances;
    if ((threeTrees && !readTree(256, literals)) || !readTree(64, lengths) ||
        !readTree(64, distances))
        return;  // a damaged tree: no output, the CRC check fails the entry
    while (outputLeft_ > 0) {
        const uint32_t isLiteral = GetBits(1);
        if (inputEnded_) break;
        if (isLiteral) {
            const int lit = threeTrees ? decode(literals) : static_cast<int>(GetBits(8));
            if (inputEnded_ || lit < 0) break;
            PutByte(static_cast<uint8_t>(lit));
            --outputLeft_;
        } else {
            const uint32_t low = GetBits(lowBits);
            const int dcode = decode(distances);
            const int lcode = decode(lengths);
            if (inputEnded_ || dcode < 0 || lcode < 0) break;
            int64_t length = lcode + minLength;
            // Length code 63 carries an extra byte: with minLength 2 and an extra 10, the match is
            // 75 bytes.
            if (lcode == 63) length += GetBits(8);
            if (inputEnded_) break;
            // With 6 low bits, dcode 2 and low 5 give 128 + 5 + 1 = 134.
            const uint64_t distance = ((static_cast<uint64_t>(dcode) << lowBits) | low) + 1;
            CopyMatch(distance, length);
        }
    }
    FlushWindow();
}

}  // namespace sorvel
