/*
 * Identifies the edition from the disc's start-up configuration and turns the current screen mode
 * into a display size. ReadSystemConfig extracts the product code and calls SetConfiguration,
 * which looks it up in kProducts, combines the record with the console's language and reports when
 * the two disagree. gSystem supplies that language and ends the program on an unknown code, so it
 * should exist before the configuration is read. ApplyScreenMode is independent of this and works
 * only on the global mode table and display size.
 */
#include "base/system/ApplicationVersion.h"

#include "base/containers/PathString.h"
#include "base/containers/TextLines.h"
#include "base/containers/TextUtilities.h"
#include "base/system/ConsoleSystem.h"

#include <cstdlib>
#include <cstring>

ApplicationVersion gApplicationVersion;
ScreenModeTable gScreenModes;
DisplaySize gDisplaySize;

namespace
{

// A non-zero mLanguage replaces the console's setting, whatever that is.
struct ProductRecord
{
    const char* mCode;
    int32_t mRegion;
    char mRegionLetter;
    int32_t mEdition;
    // 0: the console's language.
    int32_t mLanguage;
};

constexpr ProductRecord kProducts[] = {
    {"GQWT-61830", 1, 'E', 1, 0},
    {"HQWT-61830", 1, 'E', 2, 0},
    {"MPVR-72915", 2, 'A', 1, 3},
    {"MPVR-72946", 2, 'A', 2, 3},
};

// By language number, from 2 on.
constexpr const char* kLanguageNames[] = {"English", "English_US", "French", "Spanish",
                                          "German",  "Italian",    "Dutch",  "Portuguese"};
// kLanguageNames is indexed by language number minus this, so the constants and the order of the
// names must change together.
constexpr int32_t kFirstNamedLanguage = 2;
constexpr int32_t kJapanese = 1;
constexpr int32_t kEnglish = 2;
constexpr int32_t kAmericanEnglish = 3;

void ReportConfig(const char* text)
{
    // The text goes in as an argument and not as the format, so a percent sign in it is printed as
    // it stands.
    ReportUnder("ApplicationVersion", "%s", text);
}

// True for 2 to 9, the numbers that may index kLanguageNames. Both 0 (no usable setting) and 1
// (Japanese) fail.
bool IsNamedLanguage(int32_t language)
{
    return language >= kFirstNamedLanguage &&
           language < kFirstNamedLanguage + int32_t(sizeof(kLanguageNames) / sizeof(kLanguageNames[0]));
}

// The console's language setting was asked for; when the edition gives another, the player is told which and why.
void ReportLanguageChoice(int32_t console, int32_t chosen, const char* chosenName)
{
    // An English console running an American English edition is close enough to pass without a
    // report.
    if (console == chosen || (console == kEnglish && chosen == kAmericanEnglish))
    {
        return;
    }
    String text;
    if (console == kJapanese)
    {
        text.Format("The console's language is Japanese, which this edition has no texts in; %s is used instead",
                    chosenName);
    }
    else if (!IsNamedLanguage(console))
    {
        text.Format("The console's language setting (%d) is not one the game knows; %s is used instead", console,
                    chosenName);
    }
    else
    {
        // Only the American editions override a language they have, with their own.
        text.Format("The console's language is %s, but this edition has its texts in %s only; %s is used",
                    kLanguageNames[console - kFirstNamedLanguage], chosenName, chosenName);
    }
    ReportConfig(text.GetText());
}

// The product code of a BOOT2 line's value: "cdrom0:\ABCD_123.45;1" -> "ABCD-12345".
String ProductCodeOf(const String& value)
{
    String text(value);
    // The equals sign goes before the trim: the blanks after it reach the start of the text only
    // once it is gone.
    text.ReplaceAll('=', String::Empty);
    text.Trim(" \t");
    String code = PathString::GetFileName(text);
    code.ReplaceChar('_', '-');
    // Only this suffix is removed. Any other would stay in the code, which would then match no
    // record.
    code.ReplaceAll(String(";1"), String::Empty);
    code.ReplaceAll('.', String::Empty);
    code.ReplaceAll('\\', String::Empty);
    return code;
}

int32_t ToScreenSize(float value)
{
    // Outside this range (or not a number) the conversion would be undefined.
    if (!(value > -2147483648.0f && value < 2147483648.0f))
    {
        // The test above is a negated "inside", so a NaN, for which both comparisons are false,
        // ends here too.
        return 0;
    }
    // The fraction is cut off toward zero: 447.9 becomes 447.
    return int32_t(value);
}

} // namespace

ApplicationVersion::ApplicationVersion() : mProductCode("INV") {}

void ApplicationVersion::ReadSystemConfig()
{
    TextLines lines;
    if (!lines.ReadLines(kSystemConfigPath))
    {
        String text;
        text.Format("ApplicationVersion::ReadSystemConfig, can't read %s (%s)", kSystemConfigPath,
                    lines.GetLastError().GetText());
        ReportConfig(text.GetText());
        return;
    }
    bool found = false;
    for (const String& line : lines.GetLines())
    {
        // The length is checked first so that the comparison stays inside the line. The key must
        // stand at the very start of the line, in capitals.
        if (line.GetLength() >= 5 && std::memcmp(line.GetText(), "BOOT2", 5) == 0)
        {
            mProductCode = ProductCodeOf(line.Mid(5));
            // Works from mProductCode, so it has to follow the assignment. The loop goes on after
            // a match, and a later BOOT2 line would replace this result.
            SetConfiguration();
            found = true;
        }
    }
    if (!found)
    {
        String text;
        text.Format("ApplicationVersion::ReadSystemConfig, no BOOT2 line in %s", kSystemConfigPath);
        ReportConfig(text.GetText());
    }
}

void ApplicationVersion::SetConfiguration()
{
    // Without a system object the setting counts as 0, which names no language and so leads to
    // English below unless the product fixes its own.
    const int32_t consoleLanguage = gSystem ? gSystem->GetSystemLanguage() : 0;
    mLanguage = consoleLanguage;
    const ProductRecord* product = nullptr;
    for (const ProductRecord& record : kProducts)
    {
        if (mProductCode == record.mCode)
        {
            product = &record;
            break;
        }
    }
    if (!product)
    {
        if (!gSystem)
        {
            // Nothing can report it; the program must not go on as an unknown product either.
            std::abort();
        }
        // The code comes from the disc: printed made safe.
        gSystem->FatalErrorF("ApplicationVersion::SetConfiguration, unknown product code : %s",
                             PrintableText(mProductCode).GetText());
    }
    mRegion = product->mRegion;
    mRegionLetter = product->mRegionLetter;
    mEdition = product->mEdition;
    if (product->mLanguage != 0)
    {
        mLanguage = product->mLanguage;
    }
    if (!IsNamedLanguage(mLanguage))
    {
        // Reached for a Japanese or unknown setting when the product has no language of its own.
        // It also keeps the index below in range.
        mLanguage = kEnglish;
    }
    // A console set to French (4) reads index 2, "French"; a product fixed to 3 reads index 1,
    // "English_US".
    mLanguageName = kLanguageNames[mLanguage - kFirstNamedLanguage];
    ReportLanguageChoice(consoleLanguage, mLanguage, mLanguageName.GetText());
}

void ApplyScreenMode()
{
    int32_t mode = gScreenModes.mCurrent;
    // Integer division counts complete pairs only: five values make two modes, 0 and 1.
    if (mode < 0 || mode >= gScreenModes.mSizes.GetCount() / 2)
    {
        return;
    }
    // Mode 1 reads entries 2 and 3.
    gDisplaySize.mWidth = ToScreenSize(gScreenModes.mSizes[2 * mode]);
    gDisplaySize.mHeight = ToScreenSize(gScreenModes.mSizes[2 * mode + 1]);
    if (gSystem)
    {
        // Called after both sizes are stored, so the system object never runs with a new width and
        // an old height.
        gSystem->Update();
    }
}

void ApplyDisplaySettings() {}
