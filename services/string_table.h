// CStringTable: the texts to show, keyed by their English text.
//
// Loaded once from "strings.xml" before the engine starts and kept until the process
// ends (g_stringTable). Keys compare byte for byte, case included; the first entry of
// a key wins. Texts are kept as the file's bytes (no re-encoding). Returned texts
// point into the table and stay valid until the next Load. Main thread only.
#pragma once

#include <map>
#include <string>
#include <string_view>

class CStringTable {
public:
    struct Entry {
        std::string translation;
        std::string picture;  // picture file name, empty when none
        double scale = 0;
        int lineSpacing = 0;
        int dx = 0;
        int dy = 0;
    };

    // Empties the table and reads "strings.xml" (archive first, then disk). A
    // missing, unreadable or broken file leaves the table empty.
    void Load();
    // Empties the table and reads the entries from an XML text: every top-level
    // "String" element with an "en" attribute; other elements are skipped. A text
    // that does not parse leaves the table empty.
    void LoadFromText(std::string_view text);

    // The translation (possibly empty) when the key is present, else the key itself.
    const char* Translate(const char* key) const;
    // When the key is present with a non-empty translation: *key becomes the
    // translation, the scale and line spacing are stored, true. Else false and
    // nothing changes.
    bool GetText(const char** key, double* scale, int* lineSpacing) const;
    // When the key is present: dx, dy stored and the picture name returned (empty
    // when the entry has none). Else null.
    const char* GetPicture(const char* key, int* dx, int* dy) const;

    size_t Size() const { return entries_.size(); }

private:
    const Entry* Find(const char* key) const;
    std::map<std::string, Entry> entries_;
};

// Created and loaded by the program entry; never deleted.
extern CStringTable* g_stringTable;
