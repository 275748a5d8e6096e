/*
 * Keeps one Localizer per loaded topic and answers lookups by topic and key. The free functions
 * build on it: they expand "$topic.key$" references inside a text, escape a text against that
 * expansion, and read a single bare reference. The service at the end forwards to the
 * application's localizer, looked up anew on each call. The topic entries own their tables, so
 * clearing the topics or changing the language ends the life of pointers got from FindTopic.
 */
#include "game/text/QJLocalizer.h"

#include "base/containers/TextUtilities.h"
#include "core/object/ClassRegistry.h"
#include "game/system/GameSystem.h"

#include <cstring>

DROVMARK_DEFINE_CLASS(QJLocalizer, CoreObject)
{
    DROVMARK_SCRIPT_METHOD(SetLanguageName, "s", "");
    DROVMARK_SCRIPT_METHOD(GetLanguageName, "", "s");
    DROVMARK_SCRIPT_METHOD(LoadStrings, "s", "b");
    DROVMARK_SCRIPT_METHOD(GetStringByInGameID, "ss", "s");
    DROVMARK_SCRIPT_METHOD(GetStringByInGameID2, "s", "s");
    DROVMARK_SCRIPT_METHOD(ClearStrings, "", "");
}

QJLocalizer::QJLocalizer() = default;

QJLocalizer::~QJLocalizer() = default;

// The pointer is borrowed from the entry's counted reference.
Localizer* QJLocalizer::FindTopic(const String& topic) const
{
    for (const LocalizerTopic& entry : mTopics)
    {
        if (entry.mTopic.EqualsNoCase(topic))
        {
            return entry.mTable.Get();
        }
    }
    return nullptr;
}

bool QJLocalizer::LoadStrings(const String& topic)
{
    Localizer* table = FindTopic(topic);
    if (table == nullptr)
    {
        SendCreateInitCallback createAlone(nullptr);
        Counted<Localizer> created(
            RttiCast<Localizer>(ClassRegistry::CreateObject(&Localizer::StaticClassDescriptor, createAlone)));
        if (!created)
        {
            // Without the class registered there is no table to load into.
            return false;
        }
        // The table builds its file path from its own language name, so this has to come before
        // the load.
        created->SetLanguageName(mLanguageName);
        // The plain pointer is taken first because the move below empties `created`.
        table = created.Get();
        mTopics.Add(LocalizerTopic{topic, std::move(created)});
    }
    else
    {
        // Without this the old texts would survive the reload, since a table keeps the first text
        // it gets for a key.
        table->ClearStrings();
    }
    return table->LoadStrings(topic);
}

void QJLocalizer::SetLanguageName(const String& name)
{
    if (name == mLanguageName)
    {
        return;
    }
    // Set before the reload, because LoadStrings gives this name to the tables it makes.
    mLanguageName = name;
    // The names are copied out because clearing the entries destroys them.
    Array<String> topics;
    for (const LocalizerTopic& entry : mTopics)
    {
        topics.Add(entry.mTopic);
    }
    // With the entries gone LoadStrings makes new tables in the new language; an entry left here
    // would be reloaded in its old one.
    mTopics.Clear(true);
    for (const String& topic : topics)
    {
        // A topic that fails in the new language has said so and keeps its entry.
        (void)LoadStrings(topic);
    }
}

String QJLocalizer::GetStringByInGameID(const String& topic, const String& key) const
{
    if (Localizer* table = FindTopic(topic))
    {
        return table->GetStringByInGameID(key);
    }
    return String(kTopicNotFound);
}

String QJLocalizer::GetStringByInGameID2(const String& text) const
{
    return ExpandLocalizedText(text, this);
}

// The language name stays, so topics loaded afterwards still use it.
void QJLocalizer::ClearStrings()
{
    mTopics.Clear(true);
}

// Works in place from left to right. In "Hi $menu.ok$!" the signs are at 3 and 11; with the text
// "OK" the nine characters become two, giving "Hi OK!", and the search goes on from 5.
String ExpandLocalizedText(const String& text, const QJLocalizer* localizer)
{
    String s = text;
    int position = 0;
    for (;;)
    {
        const int i = s.Find('$', position);
        if (i < 0)
        {
            break;
        }
        position = i + 1;
        if (i + 1 < s.GetLength() && s.GetText()[i + 1] == '$')
        {
            // One sign of the pair goes, and `position` already lies behind the one that stays, so
            // it cannot open a reference.
            s.Delete(i, 1);
            continue;
        }
        const int j = s.Find('$', i + 1);
        const int end = j >= 0 ? j : s.GetLength();
        const String reference = s.Mid(i + 1, end - i - 1);
        String topic;
        String key;
        // Without a dot both names stay empty, and the lookup is made with an empty topic.
        const int dot = reference.Find('.');
        if (dot >= 0)
        {
            topic = reference.Left(dot);
            key = reference.Mid(dot + 1);
        }
        String value =
            localizer != nullptr ? localizer->GetStringByInGameID(topic, key) : String(QJLocalizer::kTopicNotFound);
        // The pair is a backslash followed by the letter n, not a line break character.
        value.ReplaceAll(String("\\n"), String());
        const int spanEnd = j >= 0 ? j + 1 : s.GetLength();
        s.Replace(i, spanEnd - i, value);
        // Going on behind the inserted text keeps a "$" inside it from being read as a reference.
        position = i + value.GetLength();
    }
    return s;
}

String ExpandLocalizedText(const String& text)
{
    GameSystem* application = GetApplication();
    return ExpandLocalizedText(text, application != nullptr ? application->GetLocalizer() : nullptr);
}

String EscapeMenuText(const String& text)
{
    // Most texts (names, numbers) hold nothing to escape: they are given back as they are, without a copy.
    if (std::strpbrk(text.GetText(), "&<>\"\r\n$") == nullptr &&
        static_cast<int>(std::strlen(text.GetText())) == text.GetLength())
    {
        // The length test above matters for a text with a zero byte inside: strpbrk stops there
        // and would miss characters behind it, so such a text takes the full path.
        return text;
    }
    String escaped;
    EscapeMarkup(text, escaped);
    // "Cost $5" becomes "Cost $$5", which ExpandLocalizedText turns back into "Cost $5".
    escaped.ReplaceAll(String("$"), String("$$"));
    return escaped;
}

// The split is at the first dot, so "a.b.c" asks topic "a" for key "b.c". The dot is checked
// before the localizer, so a reference without one gives an empty text in either case.
String GetStringByReference(const QJLocalizer* localizer, const String& reference)
{
    const int dot = reference.Find('.');
    if (dot < 0)
    {
        return String();
    }
    if (localizer == nullptr)
    {
        return String(QJLocalizer::kTopicNotFound);
    }
    return localizer->GetStringByInGameID(reference.Left(dot), reference.Mid(dot + 1));
}

namespace
{

const QJLocalizer* ApplicationLocalizer()
{
    GameSystem* application = GetApplication();
    return application != nullptr ? application->GetLocalizer() : nullptr;
}

class ApplicationLocalizerService final : public QJLocalizerService
{
public:
    String GetStringByInGameID(const String& topic, const String& key) const override
    {
        const QJLocalizer* localizer = ApplicationLocalizer();
        return localizer != nullptr ? localizer->GetStringByInGameID(topic, key) : String(QJLocalizer::kTopicNotFound);
    }
    // Takes a bare "topic.key", unlike the QJLocalizer method of the same name, which expands
    // references marked with "$" inside a text.
    String GetStringByInGameID2(const String& reference) const override
    {
        return GetStringByReference(ApplicationLocalizer(), reference);
    }
};

} // namespace

QJLocalizerService& GetQJLocalizerService()
{
    static ApplicationLocalizerService service;
    return service;
}
