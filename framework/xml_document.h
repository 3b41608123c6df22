// The one way the game and its tools turn an XML text into a TinyXML document.
//
// TinyXML parses by recursion, one level per element, and looks up every attribute
// among those already read on its element. A text nested deep enough would overflow
// the stack, and an element with a great many attributes takes quadratic time; a
// text like that is refused before the parser sees it. TinyXML also stops, without
// an error, at text or a NUL between top-level elements; ParseXml tells such a
// document, read only in part, from one read whole.
//
// Any thread (no state is shared); TinyXML itself keeps none either.
#pragma once

#include <tinyxml.h>

#include <cstddef>
#include <cstdint>

// Far above what any of our files uses; refused texts are never parsed.
constexpr int kMaxXmlDepth = 256;
constexpr int kMaxXmlAttributes = 1000;
// The parser's duplicate search compares each new attribute with those before it on
// its element; a text whose comparisons add up to more is refused.
constexpr uint64_t kMaxXmlAttributeComparisons = uint64_t(1) << 26;

enum class XmlRead {
    Whole,    // the document holds the whole text
    Part,     // no parse error, but the parser stopped before the end (text, a NUL or a
              // broken declaration at the top level): the document holds what came before
    Broken,   // a parse error: the document holds what came before it
    Refused,  // nested deeper than kMaxXmlDepth or too many attributes: never parsed,
              // the document is empty
    Missing,  // (file loaders only) no such file, or it could not be read
};

// Parses size bytes of text into doc (cleared first) with the given encoding rule.
// The bytes need no terminator; a NUL among them ends what the parser reads.
XmlRead ParseXml(TiXmlDocument* doc, const char* text, size_t size, TiXmlEncoding encoding);

// What the parser would do with a NUL-terminated text, found without parsing it:
// whether it stays within the limits above, how deep it nests, and where the
// parser's walk over the top-level nodes would end. Exposed for tests.
struct XmlShape {
    bool fits = true;
    int depth = 0;           // up to the first limit exceeded
    int mostAttributes = 0;  // on any one element
    // Where the top-level walk ends (at the terminator, or at text the parser does not
    // take), or null when a top-level node ended it by failing.
    const char* stop = nullptr;
};
XmlShape MeasureXml(const char* text, TiXmlEncoding encoding);
