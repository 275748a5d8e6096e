#pragma once

#include "base/containers/Array.h"
#include "base/containers/PathString.h"
#include "base/containers/String.h"
#include "base/containers/TextLines.h"

class IniFile;

// One value line taken apart for rewriting, so that a changed line keeps its layout: the gap between key and value,
// the column of its comment and whether it was reached with tabs.
struct IniLineParts
{
    String mKey;
    // From the end of the key through the blanks after '='.
    String mGap;
    String mValue;
    bool mUseTabs = false;
    // From its ';' on; empty when there is none.
    String mComment;
    // -1 when the line had no comment.
    int mCommentColumn = -1;
    const IniFile* mFile = nullptr;

    // Takes a line apart; false unless it is a value line of the given key.
    bool TakeApart(const String& line, const String& key);
    String Rebuild() const;
};

// A settings file: "[Section]" lines and "key = value ; comment" lines, kept whole as a list of lines. Values are read
// from the current section; setting a value changes its line in place, keeping its layout, or adds a line at the
// section's end. Saving writes every line back: lines that were not changed come out as they came in.
class IniFile
{
public:
    [[nodiscard]] bool Load(const PathString& path);
    [[nodiscard]] bool Save(const PathString& path);

    // Selects a section (the name compared without regard to case). A missing one is added at the file's end unless
    // mustExist is set; then the answer is false and the current section stays.
    bool SetSection(const String& name, bool mustExist);
    // Looks a key up in the current section; the value found is left in GetFoundValue().
    bool GetValue(const String& key);
    bool GetKeys(Array<String>& keys);

    // The value of the key, or the default when the key is missing; with writeBack the default is then added.
    bool GetBool(const String& key, bool defaultValue, bool writeBack);
    int GetInt(const String& key, int defaultValue, bool writeBack);
    float GetFloat(const String& key, float defaultValue, bool writeBack);
    String GetString(const String& key, const String& defaultValue, bool writeBack);

    // A setting of a type and a range, for settings the game acts on: value becomes the key's value when that is one of
    // the kind (a decimal number in [min, max]; for a flag true, false, yes, no, 1 or 0, in any case). A value that is
    // not is reported once, with the file, the line, the value and the value kept, and value is left as it was; a
    // missing key leaves it too. True when the value was taken.
    bool ReadSetting(const String& key, float& value, float min, float max);
    bool ReadSetting(const String& key, int& value, int min, int max);
    bool ReadSetting(const String& key, bool& value);
    // Reports the lines that are no section header, value line, comment or blank (a line without '=', an unclosed
    // "[Section", bytes that are no text), each with the file and the line, at most kMaxLineReports of them and then
    // their count; the lines stay as they are. The count of such lines.
    int ReportMalformedLines() const;
    static constexpr int kMaxLineReports = 5;

    // A null comment keeps the comment a line has.
    void SetBool(const String& key, bool value, const char* comment = nullptr);
    void SetInt(const String& key, int value, const char* comment = nullptr);
    void SetFloat(const String& key, float value, const char* comment = nullptr);
    void SetString(const String& key, const String& value, const char* comment = nullptr);
    // Formats the value printf-style; false without a current section.
    bool SetValue(const String& key, const char* comment, const char* format, ...)
        __attribute__((format(printf, 4, 5)));

    const String& GetFoundValue() const { return mValue; }
    const PathString& GetFileName() const { return mFileName; }
    const String& GetLastError() const { return mLastError; }
    TextLines& GetLines() { return mLines; }
    const TextLines& GetLines() const { return mLines; }
    int GetTabWidth() const { return mTabWidth; }

private:
    bool SetFormattedValue(const String& key, const char* comment, const String& value);
    // The report of a value ReadSetting refuses: what was wanted and the value kept.
    void ReportRefusedValue(const String& key, const char* wanted, const String& kept) const;
    // The section's lines after its header, passing over empty and comment lines.
    TextLineCursor GetSectionBody() const;

    TextLineCursor mSection;
    String mValue;
    // The index of the line GetValue found the value on.
    int mValueLine = -1;
    int mTabWidth = 8;
    int mKeyColumn = 32;
    int mCommentColumn = 64;
    PathString mFileName;
    String mLastError;
    TextLines mLines;
};
