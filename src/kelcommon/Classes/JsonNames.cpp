#include "JsonNames.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace {

// Up to this many names an object's names are compared one by one; past
// it they go into a hash set of the object's own.
constexpr std::size_t FewNames = 16;

// The bytes a string's plain run ends at: its closing quote, a backslash,
// and the control characters JSON has a string write escaped.
constexpr std::array<bool, 256> plainRunEnds()
{
    std::array<bool, 256> ends{};
    for (int c = 0; c < 0x20; ++c)
        ends[std::size_t(c)] = true;
    ends['"'] = true;
    ends['\\'] = true;
    return ends;
}
constexpr std::array<bool, 256> PlainRunEnds = plainRunEnds();

struct Frame
{
    bool isObject;
    bool expectsName;
    // Where the object's names begin on the scan's stack of names.
    std::size_t firstName;
    std::unique_ptr<std::unordered_set<std::string_view>> manyNames;
};

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads four hex digits at p (end exclusive); -1 when they are not there.
int hex4(const char* p, const char* end)
{
    if (end - p < 4)
        return -1;
    int value = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = hexValue(p[i]);
        if (digit < 0)
            return -1;
        value = value << 4 | digit;
    }
    return value;
}

void appendUtf8(std::string& out, std::uint32_t code)
{
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xc0 | code >> 6);
        out += char(0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
        out += char(0xe0 | code >> 12);
        out += char(0x80 | (code >> 6 & 0x3f));
        out += char(0x80 | (code & 0x3f));
    } else {
        out += char(0xf0 | code >> 18);
        out += char(0x80 | (code >> 12 & 0x3f));
        out += char(0x80 | (code >> 6 & 0x3f));
        out += char(0x80 | (code & 0x3f));
    }
}

class Scan
{
public:
    explicit Scan(const QByteArray& text)
        : m_p(text.constData())
        , m_end(text.constData() + text.size())
    {
        // Decoded names are never longer than their text: the store never
        // moves, so the views into it stay valid.
        m_store.reserve(std::size_t(text.size()));
    }

    bool allUnique()
    {
        while (m_p < m_end) {
            const char c = *m_p++;
            switch (c) {
            case '"':
                if (!string())
                    return !m_refused;
                break;
            case '{':
            case '[':
                if (m_frames.size() >= std::size_t(JsonNames::MaxDepth))
                    return false;
                m_frames.push_back(Frame{c == '{', c == '{', m_names.size(), nullptr});
                break;
            case '}':
            case ']':
                // Unbalanced: no JSON, the parser refuses it.
                if (m_frames.empty())
                    return true;
                m_names.resize(m_frames.back().firstName);
                m_frames.pop_back();
                break;
            case ',':
                if (!m_frames.empty())
                    m_frames.back().expectsName = m_frames.back().isObject;
                break;
            default:
                break;
            }
        }
        return true;
    }

private:
    // Reads a string whose opening quote is passed; a name is remembered
    // decoded. False when the scan ends in it: the text is torn there, or
    // refused.
    bool string()
    {
        Frame* frame = m_frames.empty() ? nullptr : &m_frames.back();
        const bool isName = frame && frame->expectsName;
        if (frame)
            frame->expectsName = false;
        const char* begin = m_p;
        bool escaped = false;
        for (;; ++m_p) {
            while (m_p < m_end && !PlainRunEnds[static_cast<unsigned char>(*m_p)])
                ++m_p;
            if (m_p == m_end)
                return false;
            if (*m_p == '"')
                break;
            // The parser takes a control character as it is, yet compares
            // names that hold a NUL only up to it, so two names that differ
            // after it are one.
            if (*m_p != '\\')
                return refuse();
            escaped = true;
            if (++m_p == m_end)
                return false;
            if (!isEscapeLetter(*m_p))
                return refuse();
        }
        const char* end = m_p++;
        if (!isName)
            return true;
        // The parser refuses a string that is no UTF-8, overlong forms as
        // well, so a name written without escapes has one spelling only.
        if (!escaped)
            return remember(*frame, std::string_view(begin, std::size_t(end - begin)));
        const std::size_t offset = m_store.size();
        if (!decode(begin, end))
            return refuse();
        return remember(*frame, std::string_view(m_store.data() + offset, m_store.size() - offset));
    }

    // The parser takes a backslash before any other byte as an escape of
    // its own: before a byte from 0x80 up it makes two UTF-16 units of it,
    // the same as some other name written plainly.
    static bool isEscapeLetter(char c)
    {
        switch (c) {
        case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't': case 'u':
            return true;
        default:
            return false;
        }
    }

    // Appends the name between begin and end, its escapes decoded, to the
    // store. False for a \u escape without its four hex digits or one that
    // leaves a surrogate alone: the parser keeps a lone surrogate as it is
    // in a name it stores as UTF-16, but compares that name with one it
    // stores as UTF-8 as if the surrogate were U+FFFD, so two names written
    // differently can be one to it. With whole characters only, all its
    // comparisons agree with ours of the names' UTF-8.
    bool decode(const char* begin, const char* end)
    {
        for (const char* p = begin; p < end;) {
            if (*p != '\\') {
                m_store += *p++;
                continue;
            }
            ++p;
            switch (*p++) {
            case 'b': m_store += '\b'; break;
            case 'f': m_store += '\f'; break;
            case 'n': m_store += '\n'; break;
            case 'r': m_store += '\r'; break;
            case 't': m_store += '\t'; break;
            case 'u':
                p = appendUnicodeEscape(p, end);
                if (!p)
                    return false;
                break;
            default:
                // The quote, backslash or slash stands for itself.
                m_store += p[-1];
                break;
            }
        }
        return true;
    }

    // Appends the character of the \u escape whose hex digits are at p, with
    // the low half when it is a surrogate pair's high half; returns where
    // the name goes on, or null when the escape is no whole character.
    const char* appendUnicodeEscape(const char* p, const char* end)
    {
        const int unit = hex4(p, end);
        if (unit < 0 || (unit >= 0xdc00 && unit < 0xe000))
            return nullptr;
        p += 4;
        std::uint32_t code = std::uint32_t(unit);
        if (code >= 0xd800 && code < 0xdc00) {
            const int low = end - p >= 6 && p[0] == '\\' && p[1] == 'u' ? hex4(p + 2, end) : -1;
            if (low < 0xdc00 || low >= 0xe000)
                return nullptr;
            code = 0x10000 + ((code - 0xd800) << 10) + std::uint32_t(low - 0xdc00);
            p += 6;
        }
        appendUtf8(m_store, code);
        return p;
    }

    bool refuse()
    {
        m_refused = true;
        return false;
    }

    // False when the object already has the name.
    bool remember(Frame& frame, std::string_view name)
    {
        if (frame.manyNames)
            return frame.manyNames->insert(name).second || refuse();
        for (std::size_t i = frame.firstName; i < m_names.size(); ++i) {
            if (m_names[i] == name)
                return refuse();
        }
        m_names.push_back(name);
        if (m_names.size() - frame.firstName > FewNames) {
            frame.manyNames.reset(new std::unordered_set<std::string_view>(m_names.begin() + std::ptrdiff_t(frame.firstName),
                                                                           m_names.end()));
        }
        return true;
    }

    std::string m_store;
    // The names of the objects open, outermost first.
    std::vector<std::string_view> m_names;
    std::vector<Frame> m_frames;
    const char* m_p;
    const char* m_end;
    bool m_refused = false;
};

} // namespace

bool JsonNames::allUnique(const QByteArray& text)
{
    return Scan(text).allUnique();
}
