// Shared reading of the effect description files (.psi, .psb, .lfx and the plain
// particle kind): every one is a single XML element whose attributes are the values.
// Main thread only.
#pragma once

#include <tinyxml.h>

#include <cstddef>

// Loads the file through CResourceManager::LoadTextFile into doc (named with the
// engine's full path of the file, as the engine names documents) and returns its
// root element when it is named rootName. Null on any failure; *noFile tells a file
// that could not be read at all from one that did not parse or has another root.
const TiXmlElement* LoadEffectRoot(const char* path, const char* rootName, TiXmlDocument* doc, bool* noFile);

// A float field read from a double attribute. An optional one takes its preset first
// and keeps it when the attribute is absent or not a number; a required one that is
// absent or not a number ends the read.
template <typename T>
struct EffectFloatAttribute {
    const char* name;
    float T::*field;
    bool optional;
    float preset;
};

// Reads the table in order; false at the first required attribute that is missing
// (the fields read before it keep their values).
template <typename T, size_t N>
bool ReadEffectFloats(const TiXmlElement* e, T* target, const EffectFloatAttribute<T> (&table)[N]) {
    for (const auto& a : table) {
        if (a.optional) target->*a.field = a.preset;
        double value = 0;
        if (e->QueryDoubleAttribute(a.name, &value) == TIXML_SUCCESS) {
            target->*a.field = float(value);
        } else if (!a.optional) {
            return false;
        }
    }
    return true;
}
