#pragma once

#include "base/containers/Array.h"
#include "base/containers/String.h"

#include <cstdint>

// Which edition of the game is running: the disc's product code, the sales region, the edition within the region and
// the language of the texts. The online code chooses its lobby by region and edition, the renderer its display
// standard by region, the menus their confirm button and name-entry rules by region, and the localisation loads its
// texts from the language's directory.
class ApplicationVersion
{
public:
    // The disc's start-up configuration file.
    static constexpr const char* kSystemConfigPath = "cdrom0:SYSTEM.CNF";

    ApplicationVersion();

    // Takes the product code from the BOOT2 line of the disc's start-up configuration and derives the rest from it.
    // A disc without a readable configuration (or without a BOOT2 line) leaves everything as it was, with a report.
    void ReadSystemConfig();
    // Derives language, region, edition and language name from the product code and the console's language. A product
    // code of another product is fatal.
    void SetConfiguration();

    // "INV" until read.
    String mProductCode;
    // 0 not set, 1 Europe, 2 America.
    int32_t mRegion = 0;
    // 1 Japanese, 2 English, 3 American English, 4 French, 5 Spanish, 6 German, 7 Italian, 8 Dutch, 9 Portuguese;
    // 0 until set.
    int32_t mLanguage = 0;
    // The directory of the language's texts ("English", "English_US", "French", ...).
    String mLanguageName;
    // '*' not set, 'E' Europe, 'A' America.
    char mRegionLetter = '*';
    // 0 not set, 1 the region's main edition, 2 its variant.
    int32_t mEdition = 0;
};

extern ApplicationVersion gApplicationVersion;

// The game's screen modes (width and height pairs) with the index of the current one. They belong to the game system;
// until it exists this record stands in for its table.
struct ScreenModeTable
{
    int32_t mCurrent = 0;
    // Width, height, width, height, ...
    Array<float> mSizes;
};
extern ScreenModeTable gScreenModes;

// The renderer's display size. It belongs to the renderer; until that exists this record stands in for its fields.
struct DisplaySize
{
    int32_t mWidth = 0;
    int32_t mHeight = 0;
};
extern DisplaySize gDisplaySize;

// Called by the menus after a video setting changed: the current screen mode becomes the display size, and the system
// object is told. A current mode outside the table changes nothing.
void ApplyScreenMode();
// Called before the display list is sent; nothing to do.
void ApplyDisplaySettings();
