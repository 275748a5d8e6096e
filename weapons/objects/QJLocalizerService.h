#pragma once

#include "base/containers/String.h"
#include "core/world/InstalledService.h"

// The game's localizer as the objects of play call it for their notices: the text of a key in a topic, and the text
// a localization reference names. game/ implements it (QJLocalizer) and the start-up table installs it; callers show
// their notices without text while none is. Main thread only.
class QJLocalizerService : public InstalledService<QJLocalizerService>
{
public:
    virtual ~QJLocalizerService() = default;

    // The key's text in the topic; "Localization topic not found." when the topic is not loaded.
    virtual String GetStringByInGameID(const String& topic, const String& key) const = 0;
    // The text a reference names: the topic and the key joined by a dot.
    virtual String GetStringByInGameID2(const String& reference) const = 0;

protected:
    QJLocalizerService() = default;
};
