#include "platform/Format.h"

namespace sorvel {

namespace {

// Walks text: literal runs go to out (when given), each placeholder takes the next argument.
// False when a placeholder is unknown, unterminated or of the wrong kind, or the count differs.
bool Render(std::string_view text, std::initializer_list<FormatArg> args, std::string* out)
{
    auto arg = args.begin();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            if (out) out->push_back(text[i]);
            continue;
        }
        if (++i == text.size()) return false;
        const char kind = text[i];
        if (kind == '%') {
            if (out) out->push_back('%');
            continue;
        }
        if (arg == args.end()) return false;
        if (kind == 's' || kind == 'S') {
            const auto* s = std::get_if<std::string>(&*arg);
            if (!s) return false;
            if (out) out->append(*s);
        } else if (kind == 'd' || kind == 'D') {
            const auto* d = std::get_if<int64_t>(&*arg);
            if (!d) return false;
            if (out) out->append(std::to_string(*d));
        } else {
            return false;
        }
        ++arg;
    }
    return arg == args.end();
}

}  // namespace

bool FormatFits(std::string_view text, std::initializer_list<FormatArg> args)
{
    return Render(text, args, nullptr);
}

std::string FormatUI(std::string_view text, std::initializer_list<FormatArg> args,
                     std::string_view fallback)
{
    std::string out;
    if (Render(text, args, &out)) return out;
    out.clear();
    if (Render(fallback, args, &out)) return out;
    return std::string(fallback);
}

}  // namespace sorvel
