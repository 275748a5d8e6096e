#pragma once

#include "base/containers/String.h"

class CoreStreamReader;

// The fault of a navigation block that was refused while it was read: reported once, naming the level's file and the
// block, and kept by the block so that the terrain manager runs the level without navigation.
class AINavigationFault
{
public:
    bool IsSet() const { return mText.GetLength() > 0; }
    const String& GetText() const { return mText; }
    void Clear() { mText = String(); }

    // Sets and reports the fault: "<file>: navigation block <block>: <why>".
    void Refuse(const CoreStreamReader& reader, const char* block, const char* format, ...)
        __attribute__((format(printf, 4, 5)));

private:
    String mText;
};

// The report of a navigation that cannot run: "<level>: navigation block <block>: <why>; the level runs without
// navigation".
void ReportNavigationFault(const String& level, const char* block, const String& why);
