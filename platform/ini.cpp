/*
 * Keeps an INI file as a list of text lines and searches that list afresh for every lookup or
 * change, with no parsed copy to keep in step. Get and Set both go through FindSection, which
 * yields a range of lines, and FindKey, which searches that range. Comments, blank lines and
 * unknown text therefore survive a rewrite. The free functions at the end load the file on each
 * call, so they hold nothing between calls.
 */
#include "platform/ini.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/ascii_case.h"
#include "platform/files.h"

namespace platform {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Borrows the lines without copying them. Line numbers found through it hold only until the vector
// is changed.
struct IniText {
    const std::vector<std::string>& lines;
};

void SplitLines(const char* data, size_t size, std::vector<std::string>* lines, bool* crlf) {
    lines->clear();
    *crlf = false;
    const std::string_view all(data, size);
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find('\n', start);
        // The last line may lack a line end. A newline at the very end of the file adds no empty
        // line, so "a\nb\n" gives two lines.
        if (end == std::string_view::npos) end = all.size();
        std::string line(all.substr(start, end - start));
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
            *crlf = true;
        }
        lines->push_back(std::move(line));
        start = end + 1;
    }
}

// The section name of a header line, or false when the line is no header.
bool SectionOf(const std::string& line, std::string_view* name) {
    std::string_view s = Trim(line);
    if (s.empty() || s.front() != '[') return false;
    const size_t close = s.find(']');
    // Text after the bracket is ignored, so "[a] note" still opens section a. The returned name
    // points into the line and lasts only as long as it does.
    if (close == std::string_view::npos) return false;
    *name = Trim(s.substr(1, close - 1));
    return true;
}

// The key and value of a pair line, or false when the line holds none.
bool PairOf(const std::string& line, std::string_view* key, std::string_view* value) {
    std::string_view s = Trim(line);
    if (s.empty() || s.front() == ';' || s.front() == '#') return false;
    // Only the first '=' divides the line: "a=b=c" has the key a and the value "b=c".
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
        // Tested before the name, so any next header closes the section, even one that repeats its
        // name. Only the first section of a name is therefore searched.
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

}  // namespace

bool IniFile::Load(const std::string& path, uint32_t maxBytes) {
    lines_.clear();
    crlf_ = false;
    uint32_t size = 0;
    char* data = static_cast<char*>(ReadWholeFile(path, &size, nullptr, maxBytes));
    if (!data) return false;
    SplitLines(data, size, &lines_, &crlf_);
    std::free(data);
    return true;
}

std::string IniFile::Get(const char* section, const char* key, const char* def) const {
    const std::string fallback = def ? def : "";
    if (!section || !key) return fallback;
    const IniText text{lines_};
    const SectionSpan span = FindSection(text, section);
    if (!span.found) return fallback;
    std::string_view value;
    if (FindKey(text, span, key, &value) == std::string::npos) return fallback;
    // Blanks were trimmed before the quotes come off, so blanks inside quotes are kept. The length
    // test stops a lone quote character from counting as a pair.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

int IniFile::GetInt(const char* section, const char* key, int def) const {
    // A marker no written value can hold tells "missing" from "present".
    static const char kMissing[] = "\x01missing\x01";
    const std::string text = Get(section, key, kMissing);
    if (text == kMissing) return def;
    errno = 0;
    char* end = nullptr;
    // Digits are read up to the first other character, so "12px" gives 12. Beyond the long long
    // range the result is that type's limit, which the tests below bring back to the int range.
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str()) return 0;
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return int(v);
}

void IniFile::Set(const char* section, const char* key, const char* value) {
    if (!section) return;
    const IniText text{lines_};
    const SectionSpan span = FindSection(text, section);
    if (!key) {
        // Removes the header and everything up to the next header, comments and blank lines
        // included.
        if (span.found) lines_.erase(lines_.begin() + long(span.header), lines_.begin() + long(span.end));
        return;
    }
    const std::string pair = std::string(key) + "=" + (value ? value : "");
    if (!span.found) {
        // Removing a key from a section that does not exist must not create the section.
        if (!value) return;
        lines_.push_back("[" + std::string(section) + "]");
        lines_.push_back(pair);
        return;
    }
    const size_t line = FindKey(text, span, key, nullptr);
    if (line != std::string::npos) {
        if (value) {
            // The key keeps the spelling it was written with.
            std::string_view k, v;
            PairOf(lines_[line], &k, &v);
            // The view k points into the line being replaced. That works because the new string is
            // complete before it is assigned.
            lines_[line] = std::string(k) + "=" + value;
        } else {
            lines_.erase(lines_.begin() + long(line));
        }
        return;
    }
    if (!value) return;
    // After the section's last non-blank line, so that a blank line before the next
    // section stays where it is.
    size_t at = span.end;
    while (at > span.header + 1 && Trim(lines_[at - 1]).empty()) --at;
    lines_.insert(lines_.begin() + long(at), pair);
}

std::string IniFile::Text() const {
    const char* end = crlf_ ? "\r\n" : "\n";
    std::string out;
    // Every line gets an end, including the last one, even if the file that was read had none
    // there.
    for (const std::string& line : lines_) out += line + end;
    return out;
}

bool IniFile::Save(const std::string& path) const {
    const std::string text = Text();
    return ReplaceFile(path, text.data(), text.size());
}

std::string GetPrivateProfileString(const char* section, const char* key, const char* def,
                                    const std::string& path) {
    IniFile file;
    file.Load(path);
    return file.Get(section, key, def);
}

int GetPrivateProfileInt(const char* section, const char* key, int def, const std::string& path) {
    IniFile file;
    file.Load(path);
    return file.GetInt(section, key, def);
}

bool WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const std::string& path) {
    if (!section) return false;
    IniFile file;
    file.Load(path);
    // Taken before the change, so that a removal which finds nothing can be recognised and the
    // write skipped.
    const std::string before = file.Text();
    file.Set(section, key, value);
    // Nothing to remove changes nothing, and needs no file.
    if (file.Text() == before && !value) return true;
    return file.Save(path);
}

}  // namespace platform
