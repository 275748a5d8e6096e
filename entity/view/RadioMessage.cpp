/*
 * Plays a chain of radio messages, moved on by one Update call per frame. Play looks up the first
 * message by name, Update starts it or watches its sound, and Advance reports it to the script
 * queue and moves to the next. The handle carries the state: -1 with a current message means that
 * message has yet to start.
 */
#include "entity/view/RadioMessage.h"

#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "core/script/ScriptMessage.h"
#include "core/world/GameSoundPlayerService.h"
#include "entity/services/GameSystemService.h"
#include "sound/SoundResource.h"

DROVMARK_DEFINE_CLASS(RadioMessage, Resource)
{
    DROVMARK_ATTRIBUTE_DEFAULT("General.Name is identifier", true);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_BOOL_ATTRIBUTE("ShowSubtitles", mShowSubtitles, false);
    DROVMARK_ATTRIBUTE(StringAttribute, "Subtitle", DROVMARK_MEMBER(mSubtitle), String());
    DROVMARK_ATTRIBUTE(StringAttribute, "Soundname", DROVMARK_MEMBER(mSoundName), String());
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Next State", RadioMessage, DROVMARK_MEMBER(mNext));
}

RadioMessage::~RadioMessage() = default;

RadioMessagePlayer::RadioMessagePlayer(const String& label) : mLabel(label) {}

RadioMessagePlayer::~RadioMessagePlayer()
{
    Stop();
}

void RadioMessagePlayer::Play(const String& name)
{
    // The old handle must go before a new message is set, or Update would take the old speech for
    // the new message's and not start the new one.
    Stop();
    mNonPositional = true;
    mCurrent = nullptr;
    ObjectDatabase* database = gGlobalContext.mDatabase;
    if (name.GetLength() != 0 && database != nullptr)
    {
        mCurrent.Reset(
            RttiCast<RadioMessage>(database->FindObject(&RadioMessage::StaticClassDescriptor, name, String(), false)));
    }
}

void RadioMessagePlayer::Update(CoreObject* sender)
{
    RadioMessage* message = mCurrent.Get();
    if (message == nullptr)
    {
        return;
    }
    GameSoundPlayerService* sounds = GameSoundPlayerService::Get();
    if (mHandle == -1)
    {
        ObjectDatabase* database = gGlobalContext.mDatabase;
        auto* sound = database != nullptr && message->mSoundName.GetLength() != 0
                          ? RttiCast<SoundResource>(database->FindObject(&SoundResource::StaticClassDescriptor,
                                                                         message->mSoundName, String(), false))
                          : nullptr;
        if (sound != nullptr && sounds != nullptr)
        {
            mHandle = sounds->CreateInstance(nullptr, mNonPositional ? Matrix4x4::Identity : mPlacement, sound,
                                             kSpeechGroup, false);
        }
        // Runs whether or not a sound was found, so a message without speech still shows its text.
        if (GameSystemService* game = GameSystemService::Get())
        {
            game->SetSubtitleText(message->mSubtitle);
        }
        // With no instance there is nothing to watch, so the message ends at once.
        if (mHandle == -1)
        {
            Advance(sender);
        }
        return;
    }
    // A vanished sound player counts as the end of the speech, so the chain cannot hang on it.
    if (sounds == nullptr || !sounds->IsInstanceActive(mHandle))
    {
        Advance(sender);
    }
}

// Leaves mCurrent in place: Play and Advance choose what follows, and an Update after a bare Stop
// starts the same message over.
void RadioMessagePlayer::Stop()
{
    if (mHandle == -1)
    {
        return;
    }
    if (GameSoundPlayerService* sounds = GameSoundPlayerService::Get())
    {
        sounds->DestroyInstance(mHandle);
    }
    mHandle = -1;
}

void RadioMessagePlayer::Advance(CoreObject* sender)
{
    // This extra reference keeps the message alive while mCurrent is overwritten from its own
    // mNext; mCurrent might hold the last one.
    Counted<RadioMessage> finished = mCurrent;
    GameSystemService* game = GameSystemService::Get();
    if (ScriptMessageQueue* queue = game != nullptr ? game->GetScriptMessageQueue() : nullptr)
    {
        queue->PostMessage(finished->GetName(), sender, nullptr, String());
    }
    Stop();
    // At the end of the chain this is null, and Update then returns at once until Play is called.
    mCurrent = finished->mNext;
}
