/*
 * Compares an entry name with a wildcard pattern and returns a code for how the comparison ended.
 * WildMatch lowers both strings and calls Match, which walks them in step and hands the rest over
 * to AfterStar at the first star. AfterStar then calls Match again at text positions where the
 * rest of the pattern could begin. The recursion ends because Match passes on a pattern shortened
 * by at least the star.
 */
#include "zip/ZipMatch.h"

#include <bitset>
#include <string>

#include "platform/PascalStr.h"

namespace sorvel {

namespace {

enum {
    kMatch = 1,
    kPatternEnded = 2,
    kTextEnded = 3,
    kOutsideSet = 4,
    kLiteral = 5,
    kMalformed = 6
};

// The set a star is limited to; the matcher's state lives in the call, never in globals.
struct StarSet {
    bool active = false;
    bool negated = false;
    std::bitset<256> members;
    // With "*<!a>" the set holds "a" and negated is true, so "b" gives false != true and is
    // allowed, while "a" is refused.
    bool Allows(unsigned char c) const { return !active || members.test(c) != negated; }
};

int Match(std::string_view p, std::string_view t, const StarSet& star);

// Reads the set after "*<"; p points after the "<". Returns the position after ">", or npos
// when the pattern ends before it (the empty set).
size_t ReadStarSet(std::string_view p, size_t i, StarSet& set)
{
    set.active = true;
    if (i < p.size() && (p[i] == '!' || p[i] == '^')) set.negated = true, ++i;
    while (i < p.size() && p[i] != '>') {
        const unsigned char a = p[i];
        // A "-" just before ">" is an ordinary member here, so "*<a->" allows "a" and "-"; the
        // one-character set in Match calls the same spelling malformed.
        if (i + 2 < p.size() && p[i + 1] == '-' && p[i + 2] != '>') {
            const unsigned char b = p[i + 2];
            // The counter is wider than a byte, so a range ending at 255 still ends. A reversed
            // range such as "c-a" adds nothing.
            for (unsigned c = a; c <= b; ++c) set.members.set(c);
            i += 3;
        } else {
            set.members.set(a);
            ++i;
        }
    }
    if (i >= p.size()) return std::string_view::npos;
    return i + 1;
}

int AfterStar(std::string_view p, std::string_view t, const StarSet& star)
{
    size_t pi = 0, ti = 0;
    while (pi < p.size() && (p[pi] == '*' || p[pi] == '?')) {
        if (p[pi] == '?') {
            if (ti >= t.size()) return kTextEnded;
            ++ti;
        }
        ++pi;
    }
    if (pi >= p.size()) {
        // The star takes the rest; with a set every character must belong to it.
        for (size_t k = ti; k < t.size(); ++k)
            if (!star.Allows(static_cast<unsigned char>(t[k]))) return kTextEnded;
        return kMatch;
    }
    int result = kTextEnded;
    while (ti < t.size()) {
        // For "a*bc" against "axbbc" the rest "bc" is tried at both "b"s: the first try fails on a
        // literal, the second matches.
        if (p[pi] == t[ti] || p[pi] == '<') {
            result = Match(p.substr(pi), t.substr(ti), StarSet{});
            if (result == kMatch) return kMatch;
        }
        // A character the star may not swallow ends the search, since any later start would have
        // to swallow it too.
        if (!star.Allows(static_cast<unsigned char>(t[ti]))) return kTextEnded;
        ++ti;
    }
    return result == kMatch ? kMatch : kTextEnded;
}

int Match(std::string_view p, std::string_view t, const StarSet&)
{
    if (p == "*") return kMatch;
    size_t pi = 0, ti = 0;
    while (pi < p.size()) {
        // With the text used up only a single closing star still matches: "a*" fits "a", but "a?"
        // does not.
        if (ti >= t.size()) return (p[pi] == '*' && pi + 1 == p.size()) ? kMatch : kTextEnded;
        const char pc = p[pi];
        if (pc == '*') {
            StarSet set;
            size_t rest = pi + 1;
            if (rest < p.size() && p[rest] == '<') {
                rest = ReadStarSet(p, rest + 1, set);
                if (rest == std::string_view::npos || set.members.none()) return kTextEnded;
            }
            return AfterStar(p.substr(rest), t.substr(ti), set);
        }
        if (pc == '<') {
            size_t i = pi + 1;
            bool negated = false;
            if (i < p.size() && (p[i] == '!' || p[i] == '^')) negated = true, ++i;
            if (i >= p.size() || p[i] == '>') return kMalformed;
            const unsigned char c = t[ti];
            bool member = false;
            while (i < p.size() && p[i] != '>') {
                const unsigned char a = p[i];
                if (i + 1 < p.size() && p[i + 1] == '-') {
                    if (i + 2 >= p.size() || p[i + 2] == '>') return kMalformed;
                    const unsigned char b = p[i + 2];
                    if (c >= a && c <= b) member = true;
                    i += 3;
                } else {
                    if (c == a) member = true;
                    ++i;
                }
            }
            if (i >= p.size()) return kMalformed;
            // Fails both for a non-member of a plain set and for a member of a negated one.
            if (member == negated) return kOutsideSet;
            pi = i;  // at ">"
        } else if (pc != '?' && pc != t[ti]) {
            return kLiteral;
        }
        ++pi;
        ++ti;
    }
    return ti < t.size() ? kPatternEnded : kMatch;
}

}  // namespace

int WildMatch(std::string_view pattern, std::string_view text)
{
    return Match(LowerCase(std::string(pattern)), LowerCase(std::string(text)), StarSet{});
}

}  // namespace sorvel
