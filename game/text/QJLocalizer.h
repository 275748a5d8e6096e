#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"
#include "game/text/Localizer.h"
#include "weapons/objects/QJLocalizerService.h"

// The game's one localizer: the current language and one Localizer per topic loaded so far, in loading order. Topic
// names are matched without regard to case, the language name exactly; a language change reloads every loaded topic
// in the new language. Texts refer to localized texts as "$topic.key$": ExpandLocalizedText replaces the references,
// EscapeMenuText makes any text show literally. The application creates the one instance and publishes it to scripts
// as "gLocalizer". Main thread only.
class QJLocalizer : public CoreObject
{
    DROVMARK_DECLARE_CLASS(QJLocalizer)

public:
    static constexpr const char* kTopicNotFound = "Localization topic not found.";

    struct LocalizerTopic
    {
        String mTopic;
        Counted<Localizer> mTable;
    };

    QJLocalizer();
    ~QJLocalizer() override;

    // The first loaded topic whose name equals the topic ignoring case; null when none.
    Localizer* FindTopic(const String& topic) const;
    // Loads the topic, or empties and reloads it when it is loaded (it keeps the language it was made with). The
    // result is the table's load result; a failed load keeps the entry.
    bool LoadStrings(const String& topic);
    // A new name (compared exactly) reloads every loaded topic in it, in the old order.
    void SetLanguageName(const String& name);
    String GetLanguageName() { return mLanguageName; }
    // The key's text in the topic, or kTopicNotFound when the topic is not loaded.
    String GetStringByInGameID(const String& topic, const String& key) const;
    // The text with its references expanded (script method "GetStringByInGameID2").
    String GetStringByInGameID2(const String& text) const;
    void ClearStrings();
    const Array<LocalizerTopic>& GetTopics() const { return mTopics; }

private:
    String mLanguageName;
    Array<LocalizerTopic> mTopics;
};

// The text with every "$topic.key$" replaced by the localizer's text ("\n" pairs taken out of it; the inserted text is
// not expanded again) and every "$$" by "$". A reference without its closing "$" runs to the end of the text. With no
// localizer every reference gives "Localization topic not found.".
String ExpandLocalizedText(const String& text, const QJLocalizer* localizer);
// As above, through the application's localizer.
String ExpandLocalizedText(const String& text);
// The text with its markup characters escaped and every "$" doubled, so that neither the markup parser nor
// ExpandLocalizedText changes it.
String EscapeMenuText(const String& text);

// The text a reference names, the topic and the key joined by the first dot, through the localizer: "Localization
// topic not found." without a localizer or when the topic is not loaded; a reference without a dot names no text.
String GetStringByReference(const QJLocalizer* localizer, const String& reference);
// The localizer as the objects of play ask it for their notices: the application's localizer at the moment of each
// call (so the service outlives any one localizer), "Localization topic not found." while there is none; references
// as GetStringByReference reads them. The start-up table installs it.
QJLocalizerService& GetQJLocalizerService();
