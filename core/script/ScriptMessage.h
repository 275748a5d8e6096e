#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "core/object/CoreObject.h"

// Named events between engine objects and the level scripts. Triggers, entities and other game objects post a message
// with a name, a sender and an object; scripts add messages that arrive after a delay. Each frame the game system lets
// the delayed messages that are due become ready (Update), calls the level scripts' "OnUpdate", in which the scripts
// read the ready messages through the queue's script methods, and then empties the ready list.

// One message. It holds a reference on its sender and its object.
class ScriptMessage : public CoreObject
{
    DROVMARK_DECLARE_CLASS(ScriptMessage)

public:
    ScriptMessage() = default;
    ~ScriptMessage() override;

    ScriptMessage(const ScriptMessage&) = delete;
    ScriptMessage& operator=(const ScriptMessage&) = delete;

    // The script methods.
    String GetID() const { return mId; }
    CoreObject* GetSender() const { return mSender.Get(); }
    CoreObject* GetObject() const { return mObject.Get(); }
    // The sender's or object's name; the empty text without one.
    String GetSenderName() const;
    String GetObjectName() const;
    String GetCustomData() const { return mCustomData; }

    void SetID(const String& id) { mId = id; }
    // Each takes a reference on the new object and drops the one on the old.
    void SetSender(CoreObject* sender);
    void SetObject(CoreObject* object);
    void SetCustomData(const String& data) { mCustomData = data; }

private:
    String mId;
    Counted<CoreObject> mSender;
    Counted<CoreObject> mObject;
    String mCustomData;
};

// A message that becomes ready when its delay has run out.
class DelayedScriptMessage : public ScriptMessage
{
    DROVMARK_DECLARE_CLASS(DelayedScriptMessage)

public:
    DelayedScriptMessage() = default;

    float GetDelay() const { return mDelay; }
    void SetDelay(float delay) { mDelay = delay; }

private:
    float mDelay = 0.0f; // seconds left
};

// The game system's queue of script messages: the ready ones in the order they became ready, and the delayed ones in
// the order they were added. Each list holds a reference on its messages.
class ScriptMessageQueue : public CoreObject
{
    DROVMARK_DECLARE_CLASS(ScriptMessageQueue)

public:
    ScriptMessageQueue() = default;
    ~ScriptMessageQueue() override;

    ScriptMessageQueue(const ScriptMessageQueue&) = delete;
    ScriptMessageQueue& operator=(const ScriptMessageQueue&) = delete;

    // A new ready message (it receives MsgCreate and MsgInit for the current database, and enters no database).
    void PostMessage(const String& id, CoreObject* sender, CoreObject* object, const String& customData);
    // A new delayed message with that delay in seconds.
    void AddDelayedMessage(const String& id, CoreObject* sender, CoreObject* object, const String& customData,
                           float delay);
    // Counts the delayed messages down by the elapsed seconds, from the last one to the first; each whose delay falls
    // to 0 or below becomes ready. Messages that fall due in one update therefore become ready in the reverse order
    // of their addition.
    void Update(float elapsed);
    // Releases every ready message and frees the list; the game system calls it after the scripts' "OnUpdate".
    void ClearReadyMessages();

    // The CoreObject behaviour, then every sender or object of a ready or delayed message that is the old object
    // becomes the new one (references moved along).
    void ReplaceReferences(CoreObject* oldObject, CoreObject* newObject) override;

    const Array<Counted<ScriptMessage>>& GetReadyMessages() const { return mReady; }
    const Array<Counted<DelayedScriptMessage>>& GetDelayedMessages() const { return mDelayed; }

    // The script methods.
    void ScriptAddDelayedMessage(float delay, const String& id, CoreObject* sender, CoreObject* object);
    void ScriptAddDelayedMessageCustom(float delay, const String& id, CoreObject* sender, CoreObject* object,
                                       const String& customData);
    int GetMessageCount() const { return mReady.GetCount(); }
    // The ready message at the index (from 0); null outside the list.
    ScriptMessage* GetMessage(int index) const;

private:
    Array<Counted<ScriptMessage>> mReady;
    Array<Counted<DelayedScriptMessage>> mDelayed;
};
