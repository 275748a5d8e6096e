/*
 * Loads key and text records from a topic's file into a hash table and answers lookups from it.
 * LoadStrings builds the path from the current language, reads the whole file into memory and
 * hands the bytes to LoadFromBytes, which walks them with a bounds-checked reader. The language
 * therefore has to be set before a load; changing it later leaves the loaded texts as they are.
 */
#include "game/text/Localizer.h"

#include "base/containers/PathString.h"
#include "base/files/File.h"
#include "base/system/Report.h"

#include <limits>
#include <vector>

DROVMARK_DEFINE_CLASS(Localizer, CoreObject)
{
    // The first string gives the argument types and the second the result type.
    DROVMARK_SCRIPT_METHOD(SetLanguageName, "s", "");
    DROVMARK_SCRIPT_METHOD(GetLanguageName, "", "s");
    DROVMARK_SCRIPT_METHOD(LoadStrings, "s", "b");
    DROVMARK_SCRIPT_METHOD(GetStringByInGameID, "s", "s");
    DROVMARK_SCRIPT_METHOD(ClearStrings, "", "");
}

namespace
{
constexpr const char* kReportCategory = "Localizer";
// The table starts with two slots, grows at 80 percent full.
constexpr int kInitialSlots = 2;

// Reads the records one field at a time, each length checked against the bytes left.
class RecordReader
{
public:
    RecordReader(const uint8_t* bytes, int64_t size) : mBytes(bytes), mSize(size) {}

    int64_t GetLeft() const { return mSize - mPosition; }
    bool AtEnd() const { return mPosition >= mSize; }

    // Puts the word together byte by byte, so neither the host's byte order nor the alignment
    // matters: 05 01 00 00 gives 5 + 256 = 261.
    bool ReadWord(uint32_t& value)
    {
        if (GetLeft() < 4)
        {
            // Moving to the end makes AtEnd true, so the leftover bytes are not tried again.
            mPosition = mSize;
            return false;
        }
        const uint8_t* p = mBytes + mPosition;
        value = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
                static_cast<uint32_t>(p[3]) << 24;
        mPosition += 4;
        return true;
    }

    bool ReadText(uint32_t length, String& text)
    {
        // The comparison is made in 64 bits, so a length of 0xFFFFFFFF stays a large number
        // instead of turning negative. The second test keeps the cast to int below in range.
        if (static_cast<int64_t>(length) > GetLeft() || length > static_cast<uint32_t>(std::numeric_limits<int>::max()))
        {
            return false;
        }
        text = String(reinterpret_cast<const char*>(mBytes + mPosition), static_cast<int>(length));
        mPosition += length;
        return true;
    }

private:
    const uint8_t* mBytes;
    int64_t mSize;
    int64_t mPosition = 0;
};
} // namespace

Localizer::Localizer() : mTexts(std::make_unique<TextTable>(kInitialSlots)) {}

Localizer::~Localizer() = default;

String Localizer::GetTopicPath(const String& language, const String& topic)
{
    String path;
    path.Format("appdir:Localized/%s/%s/SimpleText.dat", language.GetText(), topic.GetText());
    return path;
}

bool Localizer::LoadStrings(const String& topic)
{
    const String path = GetTopicPath(mLanguageName, topic);
    File file;
    if (!file.Open(PathString(path), FileModeRead))
    {
        // A missing topic leaves its texts to answer "ERROR!"; the game goes on.
        ReportUnder(kReportCategory, "Warning: Can't open localizer file '%s'", path.GetText());
        return true;
    }
    const uint64_t length = file.GetLength();
    // This limit also keeps the length within the 32-bit count that Read takes.
    if (length > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
    {
        ReportUnder(kReportCategory, "The localizer file '%s' is too large (%llu bytes)", path.GetText(),
                    static_cast<unsigned long long>(length));
        file.Close();
        return false;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    // An empty file skips the read and loads as zero records, which counts as success.
    if (length != 0 && !file.Read(bytes.data(), static_cast<uint32_t>(length)))
    {
        ReportUnder(kReportCategory, "The localizer file '%s' could not be read", path.GetText());
        file.Close();
        return false;
    }
    file.Close();
    const bool whole = LoadFromBytes(bytes.data(), static_cast<int64_t>(bytes.size()));
    if (!whole)
    {
        ReportUnder(kReportCategory, "The localizer file '%s' ends inside a record; the texts before it are kept",
                    path.GetText());
    }
    return whole;
}

// A record with key "A" and text "Hi" takes 4 + 4 + 1 + 4 + 2 = 15 bytes.
bool Localizer::LoadFromBytes(const uint8_t* bytes, int64_t size)
{
    RecordReader reader(bytes, size);
    while (!reader.AtEnd())
    {
        uint32_t reserved = 0;
        if (!reader.ReadWord(reserved))
        {
            // A few bytes after the last record are no record: what came before is whole.
            return true;
        }
        uint32_t keyLength = 0;
        String key;
        uint32_t textLength = 0;
        String text;
        // The fields must be read in this order, and the insert waits for all four, so a record
        // cut short leaves nothing in the table.
        if (!reader.ReadWord(keyLength) || !reader.ReadText(keyLength, key) || !reader.ReadWord(textLength) ||
            !reader.ReadText(textLength, text))
        {
            return false;
        }
        // The first record with a key wins.
        (void)mTexts->Insert(key, text);
    }
    return true;
}

bool Localizer::FindString(const String& key, String& text) const
{
    if (const String* found = mTexts->Find(key))
    {
        text = *found;
        return true;
    }
    // The out text is overwritten on a miss too, so a caller cannot keep a default in it.
    text = kMissingText;
    return false;
}

String Localizer::GetStringByInGameID(const String& key)
{
    String text;
    (void)FindString(key, text);
    return text;
}

void Localizer::ClearStrings()
{
    // The table is replaced, never left null, because the lookups and GetStringCount use it
    // without a check.
    mTexts = std::make_unique<TextTable>(kInitialSlots);
}
