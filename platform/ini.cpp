#include "platform/ini.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/ascii_case.h"

namespace platform {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

struct IniText {
    std::vector<std::string> lines;  // without their line ends
    bool crlf = false;               // the file ends its lines with CR LF
    bool exists = false;
};

IniText ReadLines(const std::string& path) {
    IniText text;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return text;
    text.exists = true;
    std::string all;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) all.append(buf, n);
    std::fclose(f);
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find('\n', start);
        if (end == std::string::npos) end = all.size();
        std::string line = all.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
            text.crlf = true;
        }
        text.lines.push_back(std::move(line));
        start = end + 1;
    }
    return text;
}

// The section name of a header line, or false when the line is no header.
bool SectionOf(const std::string& line, std::string_view* name) {
    std::string_view s = Trim(line);
    if (s.empty() || s.front() != '[') return false;
    const size_t close = s.find(']');
    if (close == std::string_view::npos) return false;
    *name = Trim(s.substr(1, close - 1));
    return true;
}

// The key and value of a pair line, or false when the line holds none.
bool PairOf(const std::string& line, std::string_view* key, std::string_view* value) {
    std::string_view s = Trim(line);
    if (s.empty() || s.front() == ';' || s.front() == '#') return false;
    const size_t eq = s.find('=');
    if (eq == std::string_view::npos) return false;
    *key = Trim(s.substr(0, eq));
    *value = Trim(s.substr(eq + 1));
    return !key->empty();
}

struct SectionSpan {
    size_t header = 0;  // line of the header
    size_t end = 0;     // one past the section's last line
    bool found = false;
};

SectionSpan FindSection(const IniText& text, const char* section) {
    SectionSpan span;
    for (size_t i = 0; i < text.lines.size(); ++i) {
        std::string_view name;
        if (!SectionOf(text.lines[i], &name)) continue;
        if (span.found) {
            span.end = i;
            return span;
        }
        if (EqualNoCase(name, section)) {
            span.header = i;
            span.found = true;
        }
    }
    if (span.found) span.end = text.lines.size();
    return span;
}

// The line of the key inside the section, or npos.
size_t FindKey(const IniText& text, const SectionSpan& span, const char* key, std::string_view* value) {
    for (size_t i = span.header + 1; i < span.end; ++i) {
        std::string_view k, v;
        if (PairOf(text.lines[i], &k, &v) && EqualNoCase(k, key)) {
            if (value) *value = v;
            return i;
        }
    }
    return std::string::npos;
}

bool WriteLines(const IniText& text, const std::string& path) {
    const std::string temp = path + ".tmp";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return false;
    const char* end = text.crlf ? "\r\n" : "\n";
    bool ok = true;
    for (const std::string& line : text.lines) {
        ok = ok && std::fwrite(line.data(), 1, line.size(), f) == line.size();
        ok = ok && std::fputs(end, f) >= 0;
    }
    ok = (std::fclose(f) == 0) && ok;
    if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) std::remove(temp.c_str());
    return ok;
}

}  // namespace

std::string GetPrivateProfileString(const char* section, const char* key, const char* def,
                                    const std::string& path) {
    const std::string fallback = def ? def : "";
    if (!section || !key) return fallback;
    const IniText text = ReadLines(path);
    const SectionSpan span = FindSection(text, section);
    if (!span.found) return fallback;
    std::string_view value;
    if (FindKey(text, span, key, &value) == std::string::npos) return fallback;
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

int GetPrivateProfileInt(const char* section, const char* key, int def, const std::string& path) {
    // A marker no written value can hold tells "missing" from "present".
    static const char kMissing[] = "\x01missing\x01";
    const std::string text = GetPrivateProfileString(section, key, kMissing, path);
    if (text == kMissing) return def;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str()) return 0;
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return int(v);
}

bool WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const std::string& path) {
    if (!section) return false;
    IniText text = ReadLines(path);
    SectionSpan span = FindSection(text, section);
    if (!key) {
        if (!span.found) return true;
        text.lines.erase(text.lines.begin() + long(span.header), text.lines.begin() + long(span.end));
        return WriteLines(text, path);
    }
    const std::string pair = std::string(key) + "=" + (value ? value : "");
    if (!span.found) {
        if (!value) return true;
        text.lines.push_back("[" + std::string(section) + "]");
        text.lines.push_back(pair);
        return WriteLines(text, path);
    }
    const size_t line = FindKey(text, span, key, nullptr);
    if (line != std::string::npos) {
        if (value) {
            // The key keeps the spelling it was written with.
            std::string_view k, v;
            PairOf(text.lines[line], &k, &v);
            text.lines[line] = std::string(k) + "=" + value;
        } else text.lines.erase(text.lines.begin() + long(line));
        return WriteLines(text, path);
    }
    if (!value) return true;
    // After the section's last non-blank line, so that a blank line before the next
    // section stays where it is.
    size_t at = span.end;
    while (at > span.header + 1 && Trim(text.lines[at - 1]).empty()) --at;
    text.lines.insert(text.lines.begin() + long(at), pair);
    return WriteLines(text, path);
}

}  // namespace platform
