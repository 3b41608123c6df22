#include "framework/xml_document.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

// How TinyXML steps over characters: one byte at a time, or by the length a UTF-8
// lead byte announces (it reads the following bytes without looking at them).
enum class Stepping { Bytes, Utf8 };

// The parser reads the first bytes of a sequence a UTF-8 lead byte announces past
// the terminator when the text ends inside one; padding keeps those reads in bounds.
constexpr size_t kPadding = 4;

int Utf8Length(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 1;
}

bool IsWhite(char c) { return std::isspace(static_cast<unsigned char>(c)) || c == '\n' || c == '\r'; }
// Every byte above the ASCII letters counts as a letter, as the parser has it.
bool IsAlpha(unsigned char c) { return c < 127 ? std::isalpha(c) != 0 : true; }
bool IsAlphaNum(unsigned char c) { return c < 127 ? std::isalnum(c) != 0 : true; }

bool StartsWith(const char* p, const char* tag) {
    while (*p && *tag && *p == *tag) {
        ++p;
        ++tag;
    }
    return *tag == 0;
}

// The mirror of TinyXML's parse, without building anything: where each of its steps
// would end, how deep its recursion goes and how many attributes each element has.
// Wherever the parser would stop with an error the measure stops too, since nothing
// after that point is read.
class Measure {
public:
    // With detect set, the first top-level declaration decides the reading of the rest,
    // as it does for the parser when no encoding is given.
    Measure(Stepping stepping, bool detect) : stepping_(stepping), detect_(detect) {}

    XmlShape Run(const char* text) {
        shape_.stop = text;
        if (!*text) return shape_;
        const char* p = SkipWhite(text);
        while (p && *p) {
            if (*p != '<') break;  // top-level text: the parser stops
            const Node kind = Identify(p);
            const char* end = kind == Node::Element ? Element(p) : Other(kind, p);
            if (!shape_.fits) return shape_;
            if (!end) {
                shape_.stop = nullptr;
                return shape_;
            }
            if (detect_ && kind == Node::Declaration) {
                // The parser's rule: no encoding, or UTF-8, reads the rest as UTF-8.
                const std::string& e = declaredEncoding_;
                const bool utf8 = e.empty() || StartsWithNoCase(e.c_str(), "UTF-8") || StartsWithNoCase(e.c_str(), "UTF8");
                stepping_ = utf8 ? Stepping::Utf8 : Stepping::Bytes;
                detect_ = false;
            }
            if (!*end) {
                shape_.stop = end;
                return shape_;
            }
            p = SkipWhite(end);
        }
        shape_.stop = p;
        return shape_;
    }

private:
    enum class Node { Declaration, Comment, CData, Unknown, Element };

    const char* SkipWhite(const char* p) const {
        if (!p || !*p) return nullptr;
        if (stepping_ == Stepping::Utf8) {
            while (*p) {
                const auto* u = reinterpret_cast<const unsigned char*>(p);
                // Byte order marks and the two non-characters after them are passed over.
                if (u[0] == 0xEF && ((u[1] == 0xBB && u[2] == 0xBF) || (u[1] == 0xBF && (u[2] == 0xBE || u[2] == 0xBF)))) {
                    p += 3;
                    continue;
                }
                if (!IsWhite(*p)) break;
                ++p;
            }
            return p;
        }
        while (*p && IsWhite(*p)) ++p;
        return p;
    }

    static bool StartsWithNoCase(const char* p, const char* tag) {
        while (*p && *tag &&
               std::tolower(static_cast<unsigned char>(*p)) == std::tolower(static_cast<unsigned char>(*tag))) {
            ++p;
            ++tag;
        }
        return *tag == 0;
    }

    static Node Identify(const char* p) {
        if (StartsWithNoCase(p, "<?xml")) return Node::Declaration;
        if (StartsWith(p, "<!--")) return Node::Comment;
        if (StartsWith(p, "<![CDATA[")) return Node::CData;
        if (StartsWith(p, "<!")) return Node::Unknown;
        if (IsAlpha(static_cast<unsigned char>(p[1])) || p[1] == '_') return Node::Element;
        return Node::Unknown;
    }

    static const char* ReadName(const char* p) {
        if (!p || !*p || !(IsAlpha(static_cast<unsigned char>(*p)) || *p == '_')) return nullptr;
        while (*p && (IsAlphaNum(static_cast<unsigned char>(*p)) || *p == '_' || *p == '-' || *p == '.' || *p == ':'))
            ++p;
        return p;
    }

    // An entity reference: a numeric one reaches to the next ';' when the characters
    // just before it are digits back to the '#' or 'x', whatever lies before those.
    // Appends the byte it stands for in a byte-wise reading (none for an unknown one).
    static const char* Entity(const char* p, std::string* value) {
        if (p[1] == '#' && p[2]) {
            const bool hex = p[2] == 'x';
            if (hex && !p[3]) return nullptr;
            const char* semicolon = std::strchr(p + (hex ? 3 : 2), ';');
            if (!semicolon) return nullptr;
            unsigned long code = 0, scale = 1;
            for (const char* q = semicolon - 1; *q != (hex ? 'x' : '#'); --q) {
                int digit = -1;
                if (*q >= '0' && *q <= '9') digit = *q - '0';
                if (hex && *q >= 'a' && *q <= 'f') digit = *q - 'a' + 10;
                if (hex && *q >= 'A' && *q <= 'F') digit = *q - 'A' + 10;
                if (digit < 0) return nullptr;
                code += scale * unsigned(digit);
                scale *= hex ? 16 : 10;
            }
            if (value) *value += char(code);
            return semicolon + 1;
        }
        static const std::pair<const char*, char> kNamed[] = {
            {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
        for (const auto& [named, c] : kNamed)
            if (std::strncmp(named, p, std::strlen(named)) == 0) {
                if (value) *value += c;
                return p + std::strlen(named);
            }
        return p + 1;
    }

    const char* Char(const char* p, std::string* value = nullptr) const {
        const int length = stepping_ == Stepping::Utf8 ? Utf8Length(static_cast<unsigned char>(*p)) : 1;
        if (length == 1) {
            if (*p == '&') return Entity(p, value);
            if (value) *value += *p;
            return p + 1;
        }
        return p + length;
    }

    // Text up to the end mark; null when the mark is missing or ends the text.
    const char* ReadText(const char* p, const char* end, bool skipLeadingWhite, std::string* value = nullptr) const {
        if (skipLeadingWhite) p = SkipWhite(p);
        while (p && *p && !StartsWith(p, end)) p = Char(p, value);
        if (p && *p) p += std::strlen(end);
        return p && *p ? p : nullptr;
    }

    // One name="value" pair; the value is decoded only when asked for (in a byte-wise
    // reading).
    const char* Attribute(const char* p, std::string* value = nullptr) const {
        p = SkipWhite(p);
        if (!p || !*p) return nullptr;
        p = ReadName(p);
        if (!p || !*p) return nullptr;
        p = SkipWhite(p);
        if (!p || !*p || *p != '=') return nullptr;
        p = SkipWhite(p + 1);
        if (!p || !*p) return nullptr;
        if (value) value->clear();
        if (*p == '\'' || *p == '"') return ReadText(p + 1, *p == '\'' ? "'" : "\"", false, value);
        while (*p && !IsWhite(*p) && *p != '/' && *p != '>') {
            if (*p == '\'' || *p == '"') return nullptr;
            if (value) *value += *p;
            ++p;
        }
        return p;
    }

    // Every node but an element; p is at its '<'.
    const char* Other(Node kind, const char* p) {
        switch (kind) {
            case Node::Declaration:
                p += 5;
                declaredEncoding_.clear();
                while (p && *p) {
                    if (*p == '>') return p + 1;
                    p = SkipWhite(p);
                    if (!p || !*p) break;
                    if (StartsWithNoCase(p, "encoding")) {
                        p = Attribute(p, &declaredEncoding_);
                    } else if (StartsWithNoCase(p, "version") || StartsWithNoCase(p, "standalone")) {
                        p = Attribute(p);
                    } else {
                        while (*p && *p != '>' && !IsWhite(*p)) ++p;
                    }
                }
                return nullptr;
            case Node::Comment:
                p += 4;
                while (*p && !StartsWith(p, "-->")) ++p;
                return *p ? p + 3 : p;
            case Node::CData:
                p += 9;
                while (*p && !StartsWith(p, "]]>")) ++p;
                return ReadText(p, "]]>", false);
            case Node::Unknown:
                ++p;
                while (*p && *p != '>') ++p;
                return *p == '>' ? p + 1 : p;
            case Node::Element: break;
        }
        return nullptr;
    }

    // Character data inside an element, up to the next '<' (which it leaves).
    const char* Text(const char* p) const {
        p = ReadText(p, "<", true);
        return p ? p - 1 : nullptr;
    }

    // One element with everything inside it; p is at its '<'. The parser recurses
    // into each child; here the open elements are a stack.
    const char* Element(const char* p) {
        struct Open {
            const char* name;
            size_t length;
        };
        std::vector<Open> open;
    start:
        // The parser's recursion holds every open element and this one.
        shape_.depth = std::max(shape_.depth, int(open.size()) + 1);
        if (int(open.size()) + 1 > kMaxXmlDepth) return Refuse();
        p = SkipWhite(p);
        if (!p || !*p || *p != '<') return nullptr;
        p = SkipWhite(p + 1);
        {
            const char* name = p;
            p = ReadName(p);
            if (!p || !*p) return nullptr;
            const Open element{name, size_t(p - name)};
            int attributes = 0;
            for (;;) {
                p = SkipWhite(p);
                if (!p || !*p) return nullptr;
                if (*p == '/') {
                    if (p[1] != '>') return nullptr;
                    p += 2;
                    goto closed;
                }
                if (*p == '>') {
                    ++p;
                    open.push_back(element);
                    goto content;
                }
                p = Attribute(p);
                if (!p || !*p) return nullptr;
                comparisons_ += uint64_t(attributes);
                ++attributes;
                shape_.mostAttributes = std::max(shape_.mostAttributes, attributes);
                if (attributes > kMaxXmlAttributes || comparisons_ > kMaxXmlAttributeComparisons) return Refuse();
            }
        }
    content:
        p = SkipWhite(p);
        while (p && *p) {
            if (*p != '<') {
                p = Text(p);
            } else if (StartsWith(p, "</")) {
                const Open& element = open.back();
                if (std::strncmp(p + 2, element.name, element.length) != 0) return nullptr;
                p = SkipWhite(p + 2 + element.length);
                if (!p || *p != '>') return nullptr;
                ++p;
                open.pop_back();
                goto closed;
            } else {
                const Node kind = Identify(p);
                if (kind == Node::Element) goto start;
                p = Other(kind, p);
            }
            p = SkipWhite(p);
        }
        return nullptr;  // no end tag
    closed:
        if (open.empty()) return p;
        goto content;
    }

    const char* Refuse() {
        shape_.fits = false;
        return nullptr;
    }

    Stepping stepping_;
    bool detect_;
    std::string declaredEncoding_;
    uint64_t comparisons_ = 0;
    XmlShape shape_;
};

bool HasByteOrderMark(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return u[0] == 0xEF && u[1] == 0xBB && u[2] == 0xBF;
}

}  // namespace

XmlShape MeasureXml(const char* text, TiXmlEncoding encoding) {
    if (!text) return {};
    if (encoding == TIXML_ENCODING_LEGACY) return Measure(Stepping::Bytes, false).Run(text);
    if (encoding == TIXML_ENCODING_UTF8 || HasByteOrderMark(text)) return Measure(Stepping::Utf8, false).Run(text);
    return Measure(Stepping::Bytes, true).Run(text);
}

XmlRead ParseXml(TiXmlDocument* doc, const char* text, size_t size, TiXmlEncoding encoding) {
    doc->Clear();
    doc->ClearError();
    std::string padded(text ? text : "", text ? size : 0);
    const size_t length = std::strlen(padded.c_str());
    padded.append(kPadding, '\0');
    const char* start = padded.c_str();
    const XmlShape shape = MeasureXml(start, encoding);
    if (!shape.fits) return XmlRead::Refused;
    const char* end = doc->Parse(start, nullptr, encoding);
    if (doc->Error()) return XmlRead::Broken;
    // The parser answers null both at the end and when a top-level node gave up
    // without an error (a broken declaration); the measure tells them apart.
    const char* limit = start + length;
    if ((end && end < limit) || !shape.stop || shape.stop < limit || length < size) return XmlRead::Part;
    return XmlRead::Whole;
}
