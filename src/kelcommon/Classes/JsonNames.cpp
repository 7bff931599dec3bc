#include "JsonNames.h"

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
        // A lone surrogate keeps its own three bytes, as the parser keeps
        // its unit: two names differ exactly when their units do.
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
                    return true;
                if (m_refused)
                    return false;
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
    // decoded. False when the text ends inside it.
    bool string()
    {
        Frame* frame = m_frames.empty() ? nullptr : &m_frames.back();
        const bool isName = frame && frame->expectsName;
        if (frame)
            frame->expectsName = false;
        const char* begin = m_p;
        bool escaped = false;
        while (m_p < m_end && *m_p != '"') {
            if (*m_p == '\\') {
                escaped = true;
                if (++m_p == m_end)
                    return false;
            }
            ++m_p;
        }
        if (m_p == m_end)
            return false;
        const char* end = m_p++;
        if (isName)
            remember(*frame, escaped ? decoded(begin, end) : std::string_view(begin, std::size_t(end - begin)));
        return true;
    }

    // The name between begin and end with its escapes decoded, in the store.
    std::string_view decoded(const char* begin, const char* end)
    {
        const std::size_t offset = m_store.size();
        for (const char* p = begin; p < end;) {
            if (*p != '\\') {
                m_store += *p++;
                continue;
            }
            ++p;
            p = appendEscaped(p, end);
        }
        return std::string_view(m_store.data() + offset, m_store.size() - offset);
    }

    // Appends the character of the escape whose letter is at p; returns
    // where the text goes on. An unknown letter stands for itself, as the
    // parser takes it.
    const char* appendEscaped(const char* p, const char* end)
    {
        const char letter = *p++;
        switch (letter) {
        case 'b': m_store += '\b'; return p;
        case 'f': m_store += '\f'; return p;
        case 'n': m_store += '\n'; return p;
        case 'r': m_store += '\r'; return p;
        case 't': m_store += '\t'; return p;
        case 'u': break;
        default: m_store += letter; return p;
        }
        const int unit = hex4(p, end);
        if (unit < 0) {
            // The parser reads such a name its own way: two names written
            // differently might be one to it, so the text is refused.
            m_refused = true;
            return end;
        }
        p += 4;
        std::uint32_t code = std::uint32_t(unit);
        // A surrogate pair written as two escapes is the character that
        // UTF-8 writes in four bytes.
        if (code >= 0xd800 && code < 0xdc00 && end - p >= 6 && p[0] == '\\' && p[1] == 'u') {
            const int low = hex4(p + 2, end);
            if (low >= 0xdc00 && low < 0xe000) {
                code = 0x10000 + ((code - 0xd800) << 10) + std::uint32_t(low - 0xdc00);
                p += 6;
            }
        }
        appendUtf8(m_store, code);
        return p;
    }

    void remember(Frame& frame, std::string_view name)
    {
        if (frame.manyNames) {
            if (!frame.manyNames->insert(name).second)
                m_refused = true;
            return;
        }
        for (std::size_t i = frame.firstName; i < m_names.size(); ++i) {
            if (m_names[i] == name) {
                m_refused = true;
                return;
            }
        }
        m_names.push_back(name);
        if (m_names.size() - frame.firstName > FewNames) {
            frame.manyNames.reset(new std::unordered_set<std::string_view>(m_names.begin() + std::ptrdiff_t(frame.firstName),
                                                                           m_names.end()));
        }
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
