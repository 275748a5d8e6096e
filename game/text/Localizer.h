#pragma once

#include "base/containers/HashMap.h"
#include "base/containers/String.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"

#include <cstdint>
#include <memory>

// The localized texts of one topic in one language: a table from a text's key (its in-game id) to the text shown to
// the player, read from "appdir:Localized/<language>/<topic>/SimpleText.dat". Keys are compared exactly (case
// counts); a key that is absent answers "ERROR!". The file is outside input: records up to its end, each a reserved
// little-endian word, a key length, the key's bytes, a text length and the text's bytes; a length beyond the bytes
// left ends the load with a report, keeping the complete records before it. A missing file is a warning and loads
// nothing. Loads add to the table (the first record with a key wins); ClearStrings empties it. Scripts reach the five
// operations as methods. Main thread only.
class Localizer : public CoreObject
{
    DROVMARK_DECLARE_CLASS(Localizer)

public:
    static constexpr const char* kMissingText = "ERROR!";

    Localizer();
    ~Localizer() override;

    void SetLanguageName(const String& name) { mLanguageName = name; }
    String GetLanguageName() { return mLanguageName; }
    // Adds the topic's texts in the current language. False when a record is cut short (the complete ones before it
    // stay); true otherwise, also when the file is missing.
    bool LoadStrings(const String& topic);
    // As LoadStrings, from the bytes of a file.
    bool LoadFromBytes(const uint8_t* bytes, int64_t size);
    // True and the text when the key is present; false and "ERROR!" otherwise.
    bool FindString(const String& key, String& text) const;
    String GetStringByInGameID(const String& key);
    void ClearStrings();
    int GetStringCount() const { return mTexts->GetCount(); }

    // "appdir:Localized/<language>/<topic>/SimpleText.dat".
    static String GetTopicPath(const String& language, const String& topic);

private:
    using TextTable = HashMap<String, String, HashKeyCached>;

    String mLanguageName;
    std::unique_ptr<TextTable> mTexts;
};
