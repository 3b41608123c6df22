/*
 * Decodes narrow text to wide code points and encodes it back, with a reserved range of surrogate
 * values carrying bytes that do not decode. Decoding checks a whole sequence before accepting it.
 * Encoding looks for escaped bytes first and hands ordinary code points to AppendUtf8.
 */
#include "engine/ansi_wide.h"

#include <cstdint>
#include <cstring>

namespace {
constexpr uint32_t kEscapeBase = 0xDC80;  // U+DC80 + byte for an undecodable byte

// The caller has already ruled out surrogates and values above 0x10FFFF. For example, 0x20AC
// becomes E2 82 AC.
void AppendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}
}  // namespace

std::wstring AnsiToWide(const char* text) {
    std::wstring out;
    if (!text) return out;
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    const size_t n = std::strlen(text);
    size_t i = 0;
    while (i < n) {
        const unsigned char b = s[i];
        size_t len = 0;
        uint32_t c = 0;
        uint32_t min = 0;
        if (b < 0x80) {
            len = 1;
            c = b;
        } else if ((b & 0xE0) == 0xC0) {
            len = 2;
            c = b & 0x1F;
            min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            len = 3;
            c = b & 0x0F;
            min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            len = 4;
            c = b & 0x07;
            min = 0x10000;
        }
        bool valid = len > 0 && i + len <= n;
        for (size_t k = 1; valid && k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) valid = false;
            else c = (c << 6) | (s[i + k] & 0x3F);
        }
        // Overlong forms and encoded surrogates must fail, or the trip back would change them: ED
        // B4 80 decodes to 0xDD00, which WideToAnsi would write as the single byte 80.
        if (valid && len > 1 && (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) valid = false;
        if (!valid) {
            out += wchar_t(kEscapeBase + b);
            // Only the lead byte is escaped, so decoding resumes at the very next byte: E2 82 41
            // gives 0xDD62, 0xDD02, then 'A'.
            ++i;
            continue;
        }
        out += wchar_t(c);
        i += len;
    }
    return out;
}

std::string WideToAnsi(const std::wstring& text) {
    std::string out;
    for (wchar_t wc : text) {
        if (wc < 0) {
            out += char(uint8_t(wc));
            continue;
        }
        const uint32_t c = uint32_t(wc);
        // This test comes before the surrogate test because the escape range 0xDD00 to 0xDD7F lies
        // inside the surrogates.
        if (c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF) {
            out += char(c - kEscapeBase);
        } else if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out += '?';
        } else {
            AppendUtf8(out, c);
        }
    }
    return out;
}
