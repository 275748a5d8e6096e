#pragma once

#include "base/containers/HashMap.h"
#include "base/containers/String.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"

#include <cstdint>

// Named values that outlive a menu: every menu runs a script of its own, and what one menu leaves for the next (the
// menu to open first, choices made before a lobby request) is kept here, published to the menu scripts as
// "gGlobals". A name holds one value, a text or an integer; names are case-sensitive. A value read as the other kind
// than it was stored as is absent, so a script that mixes the two gets "" or 0 rather than the other kind's bytes.
// Main thread only.
class PersistentScriptGlobals : public CoreObject
{
    DROVMARK_DECLARE_CLASS(PersistentScriptGlobals)

public:
    static constexpr uint32_t kClassFlags = 0x100;

    PersistentScriptGlobals();

    // The text of the name; "" when the name is absent or holds an integer.
    String GetString(const String& name) const;
    // Replaces any value of the name with the text.
    void SetString(const String& name, const String& text);
    // The integer of the name; 0 when the name is absent or holds a text.
    int32_t GetInt(const String& name) const;
    // Replaces any value of the name with the integer.
    void SetInt(const String& name, int32_t value);
    // Forgets the name; nothing when it is absent.
    void Remove(const String& name);

    int GetCount() const { return mValues.GetCount(); }
    // The slots of the map: a new object has 2, doubling when an insertion fills 80 percent of them.
    int GetSlotCount() const { return mValues.GetCapacity(); }

private:
    struct Value
    {
        bool mIsText = false;
        int32_t mInt = 0;
        String mText;
    };

    HashMap<String, Value, HashKeyCached> mValues;
};
